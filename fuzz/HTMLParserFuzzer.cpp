// Feeds arbitrary bytes to the HTML parser, then walks the tree it built: every parent, child
// and sibling link must agree, the depth must stay within the parser's limit, and the
// serialiser, a node iterator and a tree walker must reach the end of the tree.

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/NodeIterator.h"
#include "Platform/DOM/TreeWalker.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Platform::DOM;

namespace {

void checkLinks(const Document &document)
{
    qsizetype visited = 0;
    int depth = 0;
    const Node *node = &document;
    while (node) {
        ++visited;
        if (depth > HTMLParser::maximumTreeDepth + 2)
            std::abort();
        qsizetype children = 0;
        const Node *previous = nullptr;
        for (const Node *child = node->firstChild(); child; child = child->nextSibling()) {
            if (child->parentNode() != node || child->previousSibling() != previous)
                std::abort();
            if (child->isText() && previous && previous->isText())
                std::abort();
            previous = child;
            ++children;
        }
        if (children != node->childCount() || previous != node->lastChild())
            std::abort();
        if (node->firstChild()) {
            node = node->firstChild();
            ++depth;
            continue;
        }
        while (node && !node->nextSibling()) {
            node = node->parentNode();
            --depth;
        }
        node = node ? node->nextSibling() : nullptr;
    }
    if (visited > document.nodeCount() + 1)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto document = HTMLParser::parseDocument(bytes);
    checkLinks(*document);
    HTMLSerializer::outerHTML(document.get());
    if (Element *body = document->body()) {
        auto iterator = document->createNodeIterator(body);
        while (iterator->nextNode()) { }
        auto walker = document->createTreeWalker(body, NodeFilter::ShowElement);
        while (walker->nextNode()) { }
        while (walker->previousNode()) { }
    }
    return 0;
}

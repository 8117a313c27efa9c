// The merge report: arbitrary bytes become a tree of change nodes with titles of any text
// (read as UTF-8 and as UTF-16, lone surrogates and control characters included). Whatever the
// titles, the report must parse as XML and hold one list item per node.

#include "ProjectMerge/VKTObjectChangeNode.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

struct FuzzReader
{
    const QByteArray &bytes;
    qsizetype position = 0;

    bool atEnd() const { return position >= bytes.size(); }
    quint8 next() { return atEnd() ? 0 : quint8(bytes.at(position++)); }
    QString title()
    {
        const qsizetype length = next() % 24;
        const QByteArray chunk = bytes.mid(position, length);
        position += chunk.size();
        if (next() % 2)
            return QString::fromUtf8(chunk);
        return QString(reinterpret_cast<const QChar *>(chunk.constData()), chunk.size() / 2);
    }
};

// Nodes of up to four children, four levels deep; \a count counts them.
QList<VKTObjectChangeNodePtr> fuzzNodes(FuzzReader &reader, int depth, int &count)
{
    QList<VKTObjectChangeNodePtr> nodes;
    const int children = depth > 3 ? 0 : reader.next() % 5;
    for (int i = 0; i < children && !reader.atEnd(); ++i) {
        auto node = std::make_shared<VKTObjectChangeNode>();
        ++count;
        node->setTitle(reader.title());
        node->setChildren(fuzzNodes(reader, depth + 1, count));
        nodes.append(node);
    }
    return nodes;
}

int countItems(xmlNodePtr node)
{
    int items = 0;
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST "li"))
            ++items;
        items += countItems(node->children);
    }
    return items;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    FuzzReader reader { bytes };
    int count = 0;
    const QList<VKTObjectChangeNodePtr> nodes = fuzzNodes(reader, 0, count);
    const QByteArray report = VKTObjectChangeNode::generateReportForNodes(nodes).toUtf8();
    xmlDocPtr document
        = xmlReadMemory(report.constData(), int(report.size()), "report.html", "UTF-8",
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document)
        std::abort();
    const int items = countItems(xmlDocGetRootElement(document));
    xmlFreeDoc(document);
    if (items != count)
        std::abort();
    return 0;
}

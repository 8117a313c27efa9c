#pragma once

#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

namespace TavrelTest {

// The script that lists a web page's tree as domListing() lists a native one.
inline QString pageDOMListingScript()
{
    return QStringLiteral(R"((function () {
    var out = [], stack = [[document, 0]];
    while (stack.length) {
        var entry = stack.pop(), node = entry[0], depth = entry[1];
        var id = node.nodeType === 1 && node.hasAttribute('id') ? node.getAttribute('id') : null;
        var text = node.nodeType === 3 || node.nodeType === 8 ? node.data : null;
        out.push(JSON.stringify([depth, node.nodeType, node.nodeName, id, text]));
        for (var i = node.childNodes.length - 1; i >= 0; --i) stack.push([node.childNodes[i], depth + 1]);
    }
    return out.join('\n');
})())");
}

// The nodes of \a document in tree order, one compact JSON line each: [depth, node type, node
// name, "id" or null, text or null]. Web-view tests list the page's tree the same way, so the
// first line where the two differ names the first node where the trees part.
inline QStringList domListing(const Platform::DOM::Document &document)
{
    QStringList lines;
    int depth = 0;
    const Platform::DOM::Node *node = &document;
    while (node) {
        QJsonArray entry { depth, int(node->nodeType()), node->nodeName() };
        const Platform::DOM::Element *element = node->asElement();
        entry.append(element && element->hasAttribute(QStringLiteral("id"))
                         ? QJsonValue(element->id())
                         : QJsonValue());
        entry.append(node->isCharacterData() ? QJsonValue(node->asCharacterData()->data())
                                             : QJsonValue());
        lines.append(QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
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
    return lines;
}

} // namespace TavrelTest

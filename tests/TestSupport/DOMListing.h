#pragma once

#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

namespace TavrelTest {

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

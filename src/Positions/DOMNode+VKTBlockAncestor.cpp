/*
 * Finds the block that encloses a node by walking up its parents until a name from a fixed set
 * turns up. One function collects the whole path and the other takes just its end.
 */
#include "Positions/DOMNode+VKTBlockAncestor.h"

#include "Platform/DOM/Node.h"

#include <QSet>
#include <QString>

namespace VKTBlockAncestor {

namespace {

// The converter's QHTML2 block elements plus the blocks that may hold a line themselves.
const QSet<QString> &validBlockAncestorNames()
{
    // Names are in lower case to match the lowered node name in the climb. TR and the table
    // sections are absent, so a climb that starts at a row goes on to the TABLE.
    static const QSet<QString> names
        = { QStringLiteral("p"),   QStringLiteral("h1"),  QStringLiteral("h2"),
            QStringLiteral("h3"),  QStringLiteral("h4"),  QStringLiteral("h5"),
            QStringLiteral("h6"),  QStringLiteral("div"), QStringLiteral("table"),
            QStringLiteral("ol"),  QStringLiteral("ul"),  QStringLiteral("blockquote"),
            QStringLiteral("pre"), QStringLiteral("hr"),  QStringLiteral("li"),
            QStringLiteral("td"),  QStringLiteral("th"),  QStringLiteral("body") };
    return names;
}

} // namespace

QList<Platform::DOM::Node *> vkt_closestBlockAncestorHierarchy(Platform::DOM::Node *node)
{
    QList<Platform::DOM::Node *> hierarchy;
    if (!node)
        return hierarchy;
    hierarchy.append(node);
    for (Platform::DOM::Node *ancestor = node->parentNode(); ancestor;
         ancestor = ancestor->parentNode()) {
        // The ancestor is added before it is tested, so the block itself closes the list: text
        // directly in a TD gives the text and then the TD.
        hierarchy.append(ancestor);
        if (validBlockAncestorNames().contains(ancestor->nodeName().toLower()))
            break;
    }
    return hierarchy;
}

Platform::DOM::Node *vkt_closestBlockAncestor(Platform::DOM::Node *node)
{
    const QList<Platform::DOM::Node *> hierarchy = vkt_closestBlockAncestorHierarchy(node);
    // With no named block above, the last entry is the topmost node, so a non-null answer need not
    // be a block.
    return hierarchy.size() > 1 ? hierarchy.last() : nullptr;
}

} // namespace VKTBlockAncestor

#pragma once

#include "Platform/DOM/Document.h"

#include <QString>

namespace DOMTestShapes {

// A one-line picture of a subtree: elements as NAME(children) (with #id when they have one),
// text as "text", comments as <!--text-->, the doctype as !DOCTYPE name.
inline QString shapeOf(const Platform::DOM::Node *node)
{
    using Platform::DOM::Node;
    QString out;
    switch (node->nodeType()) {
    case Node::TextNode:
        return u'"' + node->asText()->data() + u'"';
    case Node::CommentNode:
        return u"<!--" + node->asCharacterData()->data() + u"-->";
    case Node::DocumentTypeNode:
        return u"!DOCTYPE " + node->nodeName();
    case Node::ElementNode:
        out = node->nodeName();
        if (node->asElement()->hasAttribute(QStringLiteral("id")))
            out += u'#' + node->asElement()->id();
        break;
    case Node::DocumentNode:
        out = QStringLiteral("#document");
        break;
    }
    if (node->hasChildNodes()) {
        out += u'(';
        for (const Node *child = node->firstChild(); child; child = child->nextSibling()) {
            if (child != node->firstChild())
                out += u' ';
            out += shapeOf(child);
        }
        out += u')';
    }
    return out;
}

} // namespace DOMTestShapes

/*
 * Turns a node tree into HTML text. Both public calls end in serializeTree, one loop that follows
 * the child, sibling and parent links and appends to a single string. An element's start tag is
 * written on the way down and its end tag on the way up, while appendLeaf writes the nodes that
 * are not elements.
 */
#include "Platform/DOM/HTMLSerializer.h"

#include "Platform/DOM/Document.h"

namespace Platform::DOM {

namespace {

// Names count for HTML elements alone: an element of another namespace that shares a listed name
// still gets its end tag and its children.
bool isVoidElement(const Element *element)
{
    static const QStringList names
        = { QStringLiteral("area"),    QStringLiteral("base"),  QStringLiteral("basefont"),
            QStringLiteral("bgsound"), QStringLiteral("br"),    QStringLiteral("col"),
            QStringLiteral("embed"),   QStringLiteral("frame"), QStringLiteral("hr"),
            QStringLiteral("img"),     QStringLiteral("input"), QStringLiteral("keygen"),
            QStringLiteral("link"),    QStringLiteral("meta"),  QStringLiteral("param"),
            QStringLiteral("source"),  QStringLiteral("track"), QStringLiteral("wbr") };
    return element->isHTML() && names.contains(element->localName());
}

bool holdsRawText(const Node *node)
{
    static const QStringList names
        = { QStringLiteral("style"),     QStringLiteral("script"),  QStringLiteral("xmp"),
            QStringLiteral("iframe"),    QStringLiteral("noembed"), QStringLiteral("noframes"),
            QStringLiteral("plaintext"), QStringLiteral("noscript") };
    // A detached text node has no parent, so a null node is accepted here and its text is then
    // escaped.
    const Element *element = node ? node->asElement() : nullptr;
    return element && element->isHTML() && names.contains(element->localName());
}

// Angle brackets are replaced in text and double quotes in attribute values, so a<b becomes a&lt;b
// in text but stays unchanged in an attribute.
void appendEscaped(QString &out, const QString &text, bool attributeMode)
{
    out.reserve(out.size() + text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;";
            break;
        case 0x00A0:
            out += u"&nbsp;";
            break;
        case u'"':
            out += attributeMode ? QStringView(u"&quot;") : QStringView(u"\"");
            break;
        case u'<':
            out += attributeMode ? QStringView(u"<") : QStringView(u"&lt;");
            break;
        case u'>':
            out += attributeMode ? QStringView(u">") : QStringView(u"&gt;");
            break;
        default:
            out += c;
        }
    }
}

void appendStartTag(QString &out, const Element *element)
{
    out += u'<';
    out += element->localName();
    for (const Element::Attribute &attribute : element->attributes()) {
        out += u' ';
        out += attribute.name;
        out += u"=\"";
        appendEscaped(out, attribute.value, true);
        out += u'"';
    }
    out += u'>';
}

void appendEndTag(QString &out, const Element *element)
{
    out += u"</";
    out += element->localName();
    out += u'>';
}

void appendLeaf(QString &out, const Node *node)
{
    switch (node->nodeType()) {
    case Node::TextNode:
        if (holdsRawText(node->parentNode()))
            out += node->asText()->data();
        else
            appendEscaped(out, node->asText()->data(), false);
        break;
    case Node::CommentNode:
        out += u"<!--";
        out += node->asCharacterData()->data();
        out += u"-->";
        break;
    case Node::DocumentTypeNode:
        out += u"<!DOCTYPE ";
        out += node->nodeName();
        out += u'>';
        break;
    default:
        break;
    }
}

// Serialises the children of `root`, and `root` itself when `includeRoot`.
QString serializeTree(const Node *root, bool includeRoot)
{
    QString out;
    const Node *node = includeRoot ? root : root->firstChild();
    if (!node)
        return out;
    while (node) {
        const Element *element = node->asElement();
        if (element) {
            appendStartTag(out, element);
            // A void element has no end tag to close its contents, so children it may hold are
            // skipped.
            if (!isVoidElement(element) && node->firstChild()) {
                node = node->firstChild();
                continue;
            }
            if (!isVoidElement(element))
                appendEndTag(out, element);
        } else {
            appendLeaf(out, node);
        }
        // Close the elements that end here, up to the root.
        while (node) {
            // Tested before the sibling step: a root written by itself may have siblings, and they
            // must not follow it into the output.
            if (node == root)
                return out;
            if (node->nextSibling()) {
                node = node->nextSibling();
                break;
            }
            node = node->parentNode();
            if (node == root && !includeRoot)
                return out;
            // The climb came from a last child, so the parent's contents are complete. With a P
            // holding a B that holds y, climbing from y closes B first, then P.
            if (const Element *parent = node->asElement())
                appendEndTag(out, parent);
            if (node == root)
                return out;
        }
    }
    return out;
}

} // namespace

QString HTMLSerializer::innerHTML(const Node *node)
{
    return node ? serializeTree(node, false) : QString();
}

QString HTMLSerializer::outerHTML(const Node *node)
{
    if (!node)
        return {};
    // A document has no tag of its own; as the included root it would go to appendLeaf, which
    // writes nothing, and its children would not be visited.
    if (node->nodeType() == Node::DocumentNode)
        return serializeTree(node, false);
    return serializeTree(node, true);
}

} // namespace Platform::DOM

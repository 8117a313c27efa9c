/*
 * Parses bytes into a libxml2 tree, gives access to it through light node handles, and writes it
 * back as UTF-8. XMLDocument owns the tree through its private class; XMLNode merely points into
 * it, so handles end with the document or with the removal of their node. Parsing sets its
 * callbacks on a parser context, collects the first error, and puts the finished tree into a new
 * document only after the refusal and well-formedness checks. Root attribute methods share one
 * lookup, which handles names bound to a namespace as well as names that carry their prefix as
 * plain text.
 */
#include "Platform/XML/XMLDocument.h"

#include "Platform/XML/XMLSchema.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>

using namespace Qt::StringLiterals;

namespace Platform {

// Owns the libxml2 document and frees it with all its nodes. Node and attribute pointers obtained
// from it are borrowed.
class XMLDocumentPrivate
{
public:
    xmlDocPtr document = nullptr;
    ~XMLDocumentPrivate()
    {
        if (document)
            xmlFreeDoc(document);
    }

    xmlNodePtr root() const { return document ? xmlDocGetRootElement(document) : nullptr; }

    // The attribute node of \a qualifiedName on the root, or null.
    xmlAttrPtr attribute(const QString &qualifiedName) const
    {
        xmlNodePtr node = root();
        if (!node)
            return nullptr;
        const QByteArray name = qualifiedName.toUtf8();
        const qsizetype colon = name.indexOf(':');
        // For "xsi:type" the prefix "xsi" is looked up in scope and "type" is then sought under
        // its URI, so an attribute written with another prefix for the same URI is found too. A
        // colon in first place gives no prefix and skips this.
        if (colon > 0) {
            const QByteArray prefix = name.left(colon);
            const QByteArray local = name.mid(colon + 1);
            if (xmlNsPtr ns = xmlSearchNs(document, node, BAD_CAST prefix.constData()))
                if (xmlAttrPtr found = xmlHasNsProp(node, BAD_CAST local.constData(), ns->href))
                    return found;
        }
        // An attribute set without its namespace in scope carries the qualified name itself.
        for (xmlAttrPtr a = node->properties; a; a = a->next)
            if (!a->ns && a->name && name == reinterpret_cast<const char *>(a->name))
                return a;
        return nullptr;
    }
};

namespace {

// The first error of a parse; an empty message means that none has been recorded yet.
struct XMLDocumentProblem
{
    QString message;
    int line = 0;
};

void xmlDocumentCollectProblem(void *context, xmlErrorPtr problem)
{
    auto *first = static_cast<XMLDocumentProblem *>(context);
    // Later errors are often consequences of the first, so only the first is kept. Warnings must
    // not take its place.
    if (!problem || problem->level == XML_ERR_WARNING || !first->message.isEmpty())
        return;
    first->message = QString::fromUtf8(problem->message ? problem->message : "").trimmed();
    first->line = problem->line;
}

// The count is fixed at 1 because a parse keeps a single problem.
Error xmlDocumentError(const QString &message, int line)
{
    return Error(XMLErrorDomain, XMLNotWellFormedError,
                 { { LocalizedDescriptionKey, message },
                   { XMLErrorMessageKey, message },
                   { XMLErrorLineKey, line },
                   { XMLErrorCountKey, 1 } });
}

} // namespace

XMLDocument::XMLDocument()
    : d(std::make_unique<XMLDocumentPrivate>())
{
    // Comes before the first libxml2 call of this object.
    XML::initializeParser();
    d->document = xmlNewDoc(BAD_CAST "1.0");
}

// Defaulted here, where XMLDocumentPrivate is complete, as the unique_ptr needs the full type to
// delete it.
XMLDocument::~XMLDocument() = default;

std::unique_ptr<XMLDocument> XMLDocument::fromData(const QByteArray &bytes, Error *error)
{
    return fromData(bytes, XMLDocumentOptions(), error);
}

namespace {

// What a parse saw of a document type declaration: the parse stops at it.
struct XMLDocumentParseState
{
    bool sawDocumentType = false;
};

// Stands in for the parser's subset callbacks. The flag is set before the stop so that fromData()
// can tell this refusal from a syntax error.
void xmlDocumentStopAtDocumentType(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
{
    auto *parser = static_cast<xmlParserCtxtPtr>(context);
    if (auto *state = static_cast<XMLDocumentParseState *>(parser->_private))
        state->sawDocumentType = true;
    xmlStopParser(parser);
}

// No entity is ever loaded from outside the document.
xmlParserInputPtr xmlDocumentRefuseEntity(void *, const xmlChar *, const xmlChar *)
{
    return nullptr;
}

} // namespace

std::unique_ptr<XMLDocument> XMLDocument::fromData(const QByteArray &bytes,
                                                   const XMLDocumentOptions &options, Error *error)
{
    XML::initializeParser();
    // libxml2 takes the length as an int, so the size is checked before the cast below.
    if (bytes.size() > INT_MAX) {
        setError(error, xmlDocumentError(u"The document is too large."_s, 0));
        return {};
    }
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser) {
        setError(error, xmlDocumentError(u"No parser."_s, 0));
        return {};
    }
    XMLDocumentParseState state;
    // The callbacks receive only the parser context, so the state travels in its _private field.
    // It is a local of this function and outlives the context, which is freed further down.
    parser->_private = &state;
    // A document type declaration ends the parse before its subset is read; entities the
    // parser would resolve from outside are refused.
    parser->sax->internalSubset = xmlDocumentStopAtDocumentType;
    parser->sax->externalSubset = xmlDocumentStopAtDocumentType;
    parser->sax->resolveEntity = xmlDocumentRefuseEntity;
    XMLDocumentProblem problem;
    // This handler is not tied to the parser context and holds the address of a local, so it has
    // to be reset before the function returns.
    xmlSetStructuredErrorFunc(&problem, xmlDocumentCollectProblem);
    // No network, no DTD loaded, no entity substituted, no default attributes from a DTD.
    int flags = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (options.recover)
        flags |= XML_PARSE_RECOVER;
    if (options.huge)
        flags |= XML_PARSE_HUGE;
    xmlDocPtr parsed = xmlCtxtReadMemory(parser, bytes.constData(), int(bytes.size()),
                                         "document.xml", nullptr, flags);
    // Read now, since the context is freed two steps later.
    const bool wellFormed = parser->wellFormed != 0;
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlFreeParserCtxt(parser);
    // Tested before well-formedness, so a stopped parse is reported as a refused document type,
    // and is refused with options.recover too, where a partial tree could otherwise pass. The
    // tree's own subsets are checked as well as the flag.
    if (state.sawDocumentType || (parsed && (parsed->intSubset || parsed->extSubset))) {
        if (parsed)
            xmlFreeDoc(parsed);
        setError(error,
                 xmlDocumentError(u"Document type declarations are not read."_s, 0)
                     .withUserInfoValue(XMLDocumentTypeRefusedKey, true));
        return {};
    }
    // With recover set, a tree from malformed input is accepted; with no tree at all the parse
    // fails either way.
    if (!parsed || (!wellFormed && !options.recover)) {
        if (parsed)
            xmlFreeDoc(parsed);
        setError(error,
                 xmlDocumentError(problem.message.isEmpty() ? u"The document is not well-formed."_s
                                                            : problem.message,
                                  problem.line));
        return {};
    }
    auto document = std::make_unique<XMLDocument>();
    // The constructor made an empty tree, which must be freed before the parsed one takes its
    // place. From then on the new document owns the parsed tree.
    xmlFreeDoc(document->d->document);
    document->d->document = parsed;
    return document;
}

std::unique_ptr<XMLDocument> XMLDocument::fromElement(const XMLNode &element)
{
    auto document = std::make_unique<XMLDocument>();
    // A null or non-element node yields a document without a root, not a null pointer.
    if (!element.isElement())
        return document;
    // The last argument asks for a recursive copy with attributes and namespaces. The source tree
    // keeps its own nodes, so either document can be destroyed first.
    xmlNodePtr copy = xmlDocCopyNode(element.native(), document->d->document, 1);
    if (copy) {
        xmlDocSetRootElement(document->d->document, copy);
        // Namespaces the element used from its ancestors are declared on the copy.
        xmlReconciliateNs(document->d->document, copy);
    }
    return document;
}

XMLNode XMLDocument::root() const
{
    return XMLNode(d->root());
}

// --- XMLNode ---

namespace {

// A null pointer gives a null text. Callers that must tell an empty value from an absent one put
// an empty, non-null text in its place themselves.
QString xmlNodeText(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

} // namespace

XMLNode::Kind XMLNode::kind() const
{
    if (!m_node)
        return Kind::None;
    switch (m_node->type) {
    case XML_ELEMENT_NODE:
        return Kind::Element;
    case XML_TEXT_NODE:
    // CDATA sections count as text, so callers need not tell the two apart.
    case XML_CDATA_SECTION_NODE:
        return Kind::Text;
    default:
        return Kind::Other;
    }
}

QString XMLNode::localName() const
{
    return isElement() ? xmlNodeText(m_node->name) : QString();
}

QString XMLNode::qualifiedName() const
{
    if (!isElement())
        return {};
    const QString local = xmlNodeText(m_node->name);
    if (m_node->ns && m_node->ns->prefix)
        return xmlNodeText(m_node->ns->prefix) + u':' + local;
    return local;
}

QString XMLNode::namespaceURI() const
{
    return isElement() && m_node->ns ? xmlNodeText(m_node->ns->href) : QString();
}

QList<std::pair<QString, QString>> XMLNode::declaredNamespaces() const
{
    QList<std::pair<QString, QString>> namespaces;
    if (!isElement())
        return namespaces;
    // nsDef lists just the declarations made on this element; those inherited from ancestors are
    // not in it.
    for (xmlNsPtr ns = m_node->nsDef; ns; ns = ns->next)
        namespaces.append({ ns->prefix ? xmlNodeText(ns->prefix) : u""_s, xmlNodeText(ns->href) });
    return namespaces;
}

int XMLNode::line() const
{
    return m_node ? int(xmlGetLineNo(m_node)) : 0;
}

std::optional<QString> XMLNode::attribute(const QString &name) const
{
    if (!isElement())
        return std::nullopt;
    const QByteArray utf8 = name.toUtf8();
    const qsizetype colon = utf8.indexOf(':');
    xmlAttrPtr found = nullptr;
    // A prefixed name is resolved through the namespaces in scope at this element, not at the
    // root.
    if (colon > 0) {
        const QByteArray prefix = utf8.left(colon);
        if (xmlNsPtr ns = xmlSearchNs(m_node->doc, m_node, BAD_CAST prefix.constData()))
            found = xmlHasNsProp(m_node, BAD_CAST utf8.mid(colon + 1).constData(), ns->href);
    }
    // Without a colon, an attribute in a namespace matches by its local name too, but one without
    // a namespace ends the search and wins: for a:id="1" id="2" the name "id" gives "2". With a
    // colon, only an attribute that has the whole name as plain text matches here.
    if (!found) {
        for (xmlAttrPtr a = m_node->properties; a; a = a->next) {
            if (a->name && utf8 == reinterpret_cast<const char *>(a->name)
                && (!a->ns || colon < 0)) {
                found = a;
                if (!a->ns)
                    break;
            }
        }
    }
    if (!found)
        return std::nullopt;
    xmlChar *value = xmlNodeListGetString(m_node->doc, found->children, 1);
    // An attribute with no content may give a null value; it becomes an empty text, so that it
    // still differs from nullopt.
    const QString text = value ? xmlNodeText(value) : u""_s;
    xmlFree(value);
    return text;
}

void XMLNode::setAttribute(const QString &name, const QString &value)
{
    if (!isElement())
        return;
    // The toUtf8() temporaries live until the end of this statement, so the pointers hold during
    // the call.
    xmlSetProp(m_node, BAD_CAST name.toUtf8().constData(), BAD_CAST value.toUtf8().constData());
}

void XMLNode::removeAttribute(const QString &localName)
{
    if (!isElement())
        return;
    const QByteArray utf8 = localName.toUtf8();
    xmlAttrPtr a = m_node->properties;
    while (a) {
        // Taken first, because xmlRemoveProp() frees the attribute.
        xmlAttrPtr next = a->next;
        if (a->name && utf8 == reinterpret_cast<const char *>(a->name))
            xmlRemoveProp(a);
        a = next;
    }
}

void XMLNode::removeFromDocument()
{
    // The document node belongs to XMLDocument, which frees it, so it is left alone.
    if (!m_node || m_node->type == XML_DOCUMENT_NODE)
        return;
    // Unlinking comes first: freeing alone would leave the parent and siblings pointing at freed
    // memory. A walk that is to go on must fetch the next sibling before this call, as the handle
    // is null afterwards.
    xmlUnlinkNode(m_node);
    xmlFreeNode(m_node);
    m_node = nullptr;
}

QString XMLNode::stringValue() const
{
    if (!m_node)
        return {};
    xmlChar *content = xmlNodeGetContent(m_node);
    const QString text = content ? xmlNodeText(content) : u""_s;
    xmlFree(content);
    return text;
}

XMLNode XMLNode::parent() const
{
    // The document node is hidden, so a climb through parent() ends with a null node after the
    // root element.
    if (!m_node || !m_node->parent || m_node->parent->type == XML_DOCUMENT_NODE)
        return {};
    return XMLNode(m_node->parent);
}

XMLNode XMLNode::firstChild() const
{
    return m_node && m_node->type == XML_ELEMENT_NODE ? XMLNode(m_node->children) : XMLNode();
}

XMLNode XMLNode::nextSibling() const
{
    return m_node ? XMLNode(m_node->next) : XMLNode();
}

XMLNode XMLNode::nextInDocumentOrder(const XMLNode &scope) const
{
    if (!m_node)
        return {};
    if (m_node->type == XML_ELEMENT_NODE && m_node->children)
        return XMLNode(m_node->children);
    // Climbs until a node has a next sibling. In a(b(c), d) with scope a, the node c has none, its
    // parent b leads to d, and from d the climb reaches a and ends with null. The scope's own
    // siblings are therefore not visited.
    for (xmlNodePtr node = m_node; node && node != scope.m_node; node = node->parent) {
        if (node->next)
            return XMLNode(node->next);
    }
    return {};
}

QList<XMLNode> XMLNode::childElements(const QString &localName) const
{
    QList<XMLNode> children;
    if (!isElement())
        return children;
    const QByteArray name = localName.toUtf8();
    for (xmlNodePtr child = m_node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // An empty name takes every child element, whereas firstChildElement() finds nothing for
        // one.
        if (name.isEmpty() || name == reinterpret_cast<const char *>(child->name))
            children.append(XMLNode(child));
    }
    return children;
}

XMLNode XMLNode::firstChildElement(const QString &localName) const
{
    if (!isElement())
        return {};
    const QByteArray name = localName.toUtf8();
    for (xmlNodePtr child = m_node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char *>(child->name))
            return XMLNode(child);
    }
    return {};
}

XMLNode XMLNode::firstDescendantElement(const QString &localName) const
{
    if (!isElement())
        return {};
    const QByteArray name = localName.toUtf8();
    // The walk starts after this element, so it does not match itself, and passing itself as scope
    // keeps the search inside its subtree.
    for (XMLNode node = nextInDocumentOrder(*this); !node.isNull();
         node = node.nextInDocumentOrder(*this)) {
        if (node.isElement() && name == reinterpret_cast<const char *>(node.m_node->name))
            return node;
    }
    return {};
}

bool XMLDocument::hasRootElement() const
{
    return d->root() != nullptr;
}

QString XMLDocument::rootName() const
{
    xmlNodePtr node = d->root();
    if (!node)
        return {};
    const QString local = QString::fromUtf8(reinterpret_cast<const char *>(node->name));
    if (node->ns && node->ns->prefix)
        return QString::fromUtf8(reinterpret_cast<const char *>(node->ns->prefix)) + u':' + local;
    return local;
}

QString XMLDocument::rootAttribute(const QString &qualifiedName) const
{
    xmlAttrPtr attribute = d->attribute(qualifiedName);
    if (!attribute)
        return {};
    xmlChar *value = xmlNodeListGetString(d->document, attribute->children, 1);
    // An attribute that is present but empty gives an empty text, while a missing one gives a null
    // text above.
    const QString text = value ? QString::fromUtf8(reinterpret_cast<const char *>(value)) : u""_s;
    xmlFree(value);
    return text;
}

void XMLDocument::removeRootAttribute(const QString &qualifiedName)
{
    // Repeats because the root can hold the same name twice, once bound to its namespace and once
    // as plain text. The lookup finds one at a time, and each round frees what it found.
    while (xmlAttrPtr attribute = d->attribute(qualifiedName))
        xmlRemoveProp(attribute);
}

void XMLDocument::setRootAttribute(const QString &qualifiedName, const QString &value)
{
    xmlNodePtr node = d->root();
    if (!node)
        return;
    // Both forms of the name are cleared first, so the new value cannot end up beside an old one
    // that the lookup would find instead.
    removeRootAttribute(qualifiedName);
    const QByteArray name = qualifiedName.toUtf8();
    const QByteArray text = value.toUtf8();
    const qsizetype colon = name.indexOf(':');
    if (colon > 0) {
        const QByteArray prefix = name.left(colon);
        xmlNsPtr ns = xmlSearchNs(d->document, node, BAD_CAST prefix.constData());
        // The schema-instance prefix is declared where a document lacks it, so that the
        // serialised document stays namespace-well-formed.
        if (!ns && prefix == "xsi")
            ns = xmlNewNs(node, BAD_CAST "http://www.w3.org/2001/XMLSchema-instance",
                          BAD_CAST "xsi");
        if (ns) {
            xmlSetNsProp(node, ns, BAD_CAST name.mid(colon + 1).constData(),
                         BAD_CAST text.constData());
            return;
        }
    }
    // Takes names without a prefix and those whose prefix is not declared. With p undeclared,
    // "p:x" is stored under that whole name, which the plain-text search in the lookup finds
    // again.
    xmlSetProp(node, BAD_CAST name.constData(), BAD_CAST text.constData());
}

QByteArray XMLDocument::serialized() const
{
    xmlChar *memory = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(d->document, &memory, &size, "UTF-8");
    // Copies the bytes by the reported size, so libxml2's buffer can be freed with xmlFree() right
    // after.
    const QByteArray bytes(reinterpret_cast<const char *>(memory), size);
    xmlFree(memory);
    return bytes;
}

} // namespace Platform

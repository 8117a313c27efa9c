#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QString>

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

struct _xmlNode;

namespace Platform {

class XMLDocumentPrivate;

/*!
    \brief One node of an XMLDocument's tree (an element, a text or another kind), a handle that
    is valid as long as its document is and the node is not removed. A null node answers
    nothing.

    Elements are named by their local name and namespace ("qda:Users" and "Users" of the same
    namespace are the same element); attributes are told apart absent (nullopt) and empty.
*/
class XMLNode
{
public:
    enum class Kind { None, Element, Text, Other };

    XMLNode() = default;
    explicit XMLNode(_xmlNode *node)
        : m_node(node)
    { }

    bool isNull() const { return m_node == nullptr; }
    Kind kind() const;
    bool isElement() const { return kind() == Kind::Element; }
    bool isText() const { return kind() == Kind::Text; }

    // The element's local name; empty for other nodes.
    QString localName() const;
    // The element's name as written ("prefix:local" or "local").
    QString qualifiedName() const;
    // The namespace of the element; empty without one.
    QString namespaceURI() const;
    // The namespaces this element declares itself, (prefix, URI) in document order; the default
    // namespace has an empty prefix.
    QList<std::pair<QString, QString>> declaredNamespaces() const;
    // The line of the node in its source, 0 when unknown.
    int line() const;

    // The attribute of that name without a namespace, or of that qualified name
    // ("xsi:schemaLocation"); nullopt when the element has none.
    std::optional<QString> attribute(const QString &name) const;
    bool hasAttribute(const QString &name) const { return attribute(name).has_value(); }
    // The attribute's value; an empty text when it is absent.
    QString attributeValue(const QString &name) const
    {
        return attribute(name).value_or(QString());
    }
    // Sets an attribute without a namespace.
    void setAttribute(const QString &name, const QString &value);
    // Removes every attribute of local name \a localName, of any namespace, and frees it.
    void removeAttribute(const QString &localName);
    // Takes the node with its subtree out of its document and frees it: a reader done with a
    // part of a large document gives its memory back. This node becomes null; other XMLNodes
    // of the removed subtree must not be used any more.
    void removeFromDocument();

    // The text of the node and of all its descendants.
    QString stringValue() const;

    XMLNode parent() const;
    XMLNode firstChild() const;
    XMLNode nextSibling() const;
    // The node after this one in document order (its first child, else the next sibling of it
    // or of its nearest ancestor that has one), staying below \a scope; null at the end.
    XMLNode nextInDocumentOrder(const XMLNode &scope) const;

    // The child elements, in document order; only those of local name \a localName when given.
    QList<XMLNode> childElements(const QString &localName = QString()) const;
    // The first child element of that local name; null without one.
    XMLNode firstChildElement(const QString &localName) const;
    // The first descendant element of that local name, in document order; null without one.
    XMLNode firstDescendantElement(const QString &localName) const;

    _xmlNode *native() const { return m_node; }
    friend bool operator==(const XMLNode &a, const XMLNode &b) { return a.m_node == b.m_node; }

private:
    _xmlNode *m_node = nullptr;
};

// How XMLDocument::fromData reads.
struct XMLDocumentOptions
{
    // libxml2's recovery: a document that is not well-formed is repaired where the parser can.
    bool recover = false;
    // Lift the parser's limits on depth and text sizes (XML_PARSE_HUGE).
    bool huge = false;
};

/*!
    \brief An XML document held as a tree (libxml2), for input of outside origin that is read
    whole: parsed from bytes, its root element's attributes read, set and removed, serialised.

    Parsing never touches the network, never loads a DTD and never substitutes entities; a
    document that declares a document type is refused as soon as the parser meets the
    declaration (its internal subset is never read), so no entity of any kind is expanded, and
    no external entity is ever resolved.
    A failure is an Error of XMLErrorDomain, XMLNotWellFormedError, with the parser's first
    message and line (XMLErrorMessageKey, XMLErrorLineKey).

    \note One thread at a time.
*/
class XMLDocument
{
public:
    // An empty document: no root element.
    XMLDocument();
    ~XMLDocument();
    XMLDocument(const XMLDocument &) = delete;
    XMLDocument &operator=(const XMLDocument &) = delete;

    // The document of \a bytes; null with the error when they are not a well-formed document
    // or declare a document type.
    [[nodiscard]] static std::unique_ptr<XMLDocument> fromData(const QByteArray &bytes,
                                                               Error *error = nullptr);
    [[nodiscard]] static std::unique_ptr<XMLDocument>
    fromData(const QByteArray &bytes, const XMLDocumentOptions &options, Error *error = nullptr);
    // A new document whose root is a deep copy of \a element (its namespaces kept).
    [[nodiscard]] static std::unique_ptr<XMLDocument> fromElement(const XMLNode &element);

    // The root element; null without one.
    XMLNode root() const;

    bool hasRootElement() const;
    // The root's name as written ("prefix:local" or "local"); empty without a root.
    QString rootName() const;
    // The value of the root's attribute \a qualifiedName ("xsi:schemaLocation" finds the
    // attribute of the namespace that the prefix names in scope); a null text without it.
    QString rootAttribute(const QString &qualifiedName) const;
    // Replaces the root's attribute \a qualifiedName: any attribute of that name is removed
    // first; the prefix "xsi" is declared (the schema-instance namespace) where it is not in
    // scope. Nothing happens without a root.
    void setRootAttribute(const QString &qualifiedName, const QString &value);
    void removeRootAttribute(const QString &qualifiedName);

    // The document as UTF-8 text, with its declaration.
    QByteArray serialized() const;

private:
    friend class XMLSchema;
    std::unique_ptr<XMLDocumentPrivate> d;
};

} // namespace Platform

#pragma once

#include <QList>
#include <QString>

namespace Platform::DOM {

class CharacterData;
class Document;
class HTMLParser;
class Element;
class Text;

/*!
    \brief A node of a `Platform::DOM` document: the tree links every node kind shares.

    Nodes are made by their document and owned by it until it is destroyed: removing a node
    from the tree detaches it (it keeps its own subtree and may be inserted again) but never
    frees it, so a pointer to a node stays valid for the document's lifetime. A node can only
    be inserted into the tree of the document that made it (WrongDocumentError otherwise).

    Every walk is iterative, so arbitrarily deep trees cost no stack. Child indexes are found by
    walking the sibling list.
*/
class Node
{
public:
    // The DOM's node type numbers.
    enum Type : unsigned short {
        ElementNode = 1,
        TextNode = 3,
        CommentNode = 8,
        DocumentNode = 9,
        DocumentTypeNode = 10,
    };

    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;
    virtual ~Node();

    Type nodeType() const { return m_type; }
    // "#text", "#comment", "#document", the doctype's name, or an element's tag name (upper
    // case for HTML elements).
    virtual QString nodeName() const = 0;
    // The document that made the node; none for the document itself, as in the DOM.
    Document *ownerDocument() const;
    // The document that made the node, the document itself included.
    Document *document() const { return m_document; }

    bool isElement() const { return m_type == ElementNode; }
    bool isText() const { return m_type == TextNode; }
    bool isCharacterData() const { return m_type == TextNode || m_type == CommentNode; }
    Element *asElement();
    const Element *asElement() const;
    Text *asText();
    const Text *asText() const;
    CharacterData *asCharacterData();
    const CharacterData *asCharacterData() const;

    Node *parentNode() const { return m_parent; }
    Element *parentElement() const;
    Node *firstChild() const { return m_firstChild; }
    Node *lastChild() const { return m_lastChild; }
    Node *previousSibling() const { return m_previous; }
    Node *nextSibling() const { return m_next; }
    bool hasChildNodes() const { return m_firstChild != nullptr; }
    qsizetype childCount() const { return m_childCount; }
    // The child at an index, or none past the end.
    Node *childAt(qsizetype index) const;
    QList<Node *> childNodes() const;
    // The position among the parent's child nodes (0 without a parent).
    qsizetype index() const;

    Element *firstElementChild() const;
    Element *lastElementChild() const;
    Element *previousElementSibling() const;
    Element *nextElementSibling() const;
    qsizetype childElementCount() const;

    // The DOM's node length: the text length of character data, else the child count.
    qsizetype length() const;
    // The text of every descendant text node in tree order (the data of character data).
    QString textContent() const;
    // The DOM's setter: character data takes the text as its data; an element loses its
    // children and gets one text node holding the text (none for the empty text); a document
    // or doctype is left alone.
    void setTextContent(const QString &text);

    // A copy of the node made by the same document and not in the tree: an element with its
    // attributes (its "id" too), character data with its data, a doctype with its names; with
    // `deep`, the copies of all descendants in their order. Copying a document raises
    // NotSupportedError. Iterative, so deep trees cost no stack.
    Node *cloneNode(bool deep = false) const;
    // The DOM's normalize(): removes the empty text nodes among the descendants and merges
    // each run of adjacent text nodes into the first of them; live ranges follow the merge.
    void normalize();
    // A snapshot of the descendant elements in tree order whose name matches: "*" all; an HTML
    // element by its local name against the name in lower case, other elements exactly.
    QList<Element *> getElementsByTagName(const QString &qualifiedName) const;

    // True when `other` is this node or one of its descendants.
    bool contains(const Node *other) const;
    Node *root() const;
    // True when the node's root is its document.
    bool isConnected() const;

    // The next and previous node in tree order, staying inside `within` (none when it would
    // leave it; none for no bound means the whole tree).
    Node *nextInTree(const Node *within = nullptr) const;
    Node *previousInTree(const Node *within = nullptr) const;
    // The last inclusive descendant in tree order.
    Node *lastInclusiveDescendant() const;
    // -1, 0 or 1: this node before, equal to or after `other` in tree order. Nodes of
    // different trees compare by their roots' addresses (a consistent but arbitrary order).
    int compareTreeOrder(const Node *other) const;

    // Mutation, with the DOM's checks (DOMException) and its updates of live ranges and node
    // iterators. Each answers the node inserted or removed.
    Node *appendChild(Node *node);
    Node *insertBefore(Node *node, Node *child);
    Node *removeChild(Node *child);
    Node *replaceChild(Node *node, Node *child);
    // Removes the node from its parent; nothing without one.
    void remove();

protected:
    Node(Type type, Document *document);

private:
    friend class Document;
    friend class CharacterData;
    friend class Text;

    void ensurePreInsertionValidity(Node *node, Node *child, const Node *replaced = nullptr) const;
    // `moving`: the node goes from one place of the connected tree to another, so the
    // bookkeeping of its subtree (IDs, connection) stays as it is.
    void insertNode(Node *node, Node *child, bool moving = false);
    void removeNode(Node *node, bool moving = false);
    // Whether the node moves from a place in the connected tree to another under this node.
    bool movesWithinTree(const Node *node) const;

    Document *m_document;
    Node *m_parent = nullptr;
    Node *m_firstChild = nullptr;
    Node *m_lastChild = nullptr;
    Node *m_previous = nullptr;
    Node *m_next = nullptr;
    qsizetype m_childCount = 0;
    Type m_type;
    // In the tree of its document: kept by the document when subtrees join or leave it.
    bool m_connected = false;
};

// The name with A-Z in lower case and every other character as it is: the DOM and the HTML
// parser lower the case of HTML names this way (Unicode's rules would turn "onmouse\u00D6ver"
// into another name than the parser keeps).
QString asciiLowercase(const QString &name);

// The namespace of an element.
enum class Namespace : unsigned char { HTML, SVG, MathML };

/*!
    \brief An element: local name, namespace and attributes in their source order.

    Attribute names of HTML elements are compared and stored in ASCII lower case, as the DOM does
    for elements of an HTML document.
*/
class Element final : public Node
{
public:
    struct Attribute
    {
        QString name;
        QString value;
        bool operator==(const Attribute &) const = default;
    };

    // The tag name: upper case for HTML elements, the local name as written otherwise.
    QString nodeName() const override;
    QString tagName() const { return nodeName(); }
    const QString &localName() const { return m_localName; }
    Namespace elementNamespace() const { return m_namespace; }
    bool isHTML() const { return m_namespace == Namespace::HTML; }
    // True for an HTML element of this lower-case local name.
    bool hasHTMLName(QStringView localName) const;

    const QList<Attribute> &attributes() const { return m_attributes; }
    bool hasAttribute(const QString &name) const;
    // The value, or a null string when the attribute is absent.
    QString attribute(const QString &name) const;
    void setAttribute(const QString &name, const QString &value);
    void removeAttribute(const QString &name);
    QString id() const { return attribute(QStringLiteral("id")); }

private:
    friend class Document;
    friend class HTMLParser;
    Element(Document *document, const QString &localName, Namespace ns);
    // For the parser, whose attributes are already unique and lower case.
    void appendParsedAttribute(const QString &name, const QString &value)
    {
        m_attributes.append({ name, value });
    }
    QString attributeName(const QString &name) const;

    QString m_localName;
    QList<Attribute> m_attributes;
    Namespace m_namespace;
};

/*!
    \brief Text and comments: a string of UTF-16 code units with the DOM's edit operations.

    Offsets count UTF-16 code units; an offset past the length raises IndexSizeError, a count
    past the end is cut at the end.
*/
class CharacterData : public Node
{
public:
    const QString &data() const { return m_data; }
    void setData(const QString &data);
    qsizetype dataLength() const { return m_data.size(); }
    QString substringData(qsizetype offset, qsizetype count) const;
    void appendData(const QString &data);
    void insertData(qsizetype offset, const QString &data);
    void deleteData(qsizetype offset, qsizetype count);
    void replaceData(qsizetype offset, qsizetype count, const QString &data);

protected:
    CharacterData(Type type, Document *document, const QString &data);

private:
    friend class Document;
    QString m_data;
};

class Text final : public CharacterData
{
public:
    QString nodeName() const override { return QStringLiteral("#text"); }
    // Splits the node at an offset; the new node holds the rest and follows it.
    Text *splitText(qsizetype offset);

private:
    friend class Document;
    Text(Document *document, const QString &data);
};

class Comment final : public CharacterData
{
public:
    QString nodeName() const override { return QStringLiteral("#comment"); }

private:
    friend class Document;
    Comment(Document *document, const QString &data);
};

class DocumentType final : public Node
{
public:
    QString nodeName() const override { return m_name; }
    const QString &name() const { return m_name; }
    const QString &publicId() const { return m_publicId; }
    const QString &systemId() const { return m_systemId; }

private:
    friend class Document;
    DocumentType(Document *document, const QString &name, const QString &publicId,
                 const QString &systemId);

    QString m_name;
    QString m_publicId;
    QString m_systemId;
};

} // namespace Platform::DOM

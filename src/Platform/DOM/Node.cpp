/*
 * Implements the node tree: the links between nodes, the walks over them, and the attributes and
 * character data that nodes carry. Public changes such as insertBefore and replaceChild first
 * check the request, then go through removeNode and insertNode, which keep the links and the child
 * count in step. Those two, and the changes of data and attributes, report to the document. The
 * order of a report against its change matters, since some are sent while the old links still
 * stand.
 */
#include "Platform/DOM/Node.h"

#include "Platform/DOM/DOMException.h"
#include "Platform/DOM/Document.h"

#include <algorithm>

namespace Platform::DOM {

Node::Node(Type type, Document *document)
    : m_document(document)
    , m_type(type)
{ }

Node::~Node() = default;

// A document gives null here, though m_document is set for it too: insertNode and removeNode reach
// through that pointer when the parent is a document.
Document *Node::ownerDocument() const
{
    return m_type == DocumentNode ? nullptr : m_document;
}

Element *Node::asElement()
{
    return m_type == ElementNode ? static_cast<Element *>(this) : nullptr;
}

const Element *Node::asElement() const
{
    return m_type == ElementNode ? static_cast<const Element *>(this) : nullptr;
}

Text *Node::asText()
{
    return m_type == TextNode ? static_cast<Text *>(this) : nullptr;
}

const Text *Node::asText() const
{
    return m_type == TextNode ? static_cast<const Text *>(this) : nullptr;
}

CharacterData *Node::asCharacterData()
{
    return isCharacterData() ? static_cast<CharacterData *>(this) : nullptr;
}

const CharacterData *Node::asCharacterData() const
{
    return isCharacterData() ? static_cast<const CharacterData *>(this) : nullptr;
}

Element *Node::parentElement() const
{
    return m_parent ? m_parent->asElement() : nullptr;
}

// Gives null for an index outside the list. With five children the split is at 5 / 2 = 2: index 2
// takes two steps from the front, index 3 one step from the back.
Node *Node::childAt(qsizetype index) const
{
    if (index < 0 || index >= m_childCount)
        return nullptr;
    // Walk from the nearer end.
    if (index <= m_childCount / 2) {
        Node *child = m_firstChild;
        for (qsizetype i = 0; i < index; ++i)
            child = child->m_next;
        return child;
    }
    Node *child = m_lastChild;
    for (qsizetype i = m_childCount - 1; i > index; --i)
        child = child->m_previous;
    return child;
}

QList<Node *> Node::childNodes() const
{
    QList<Node *> children;
    children.reserve(m_childCount);
    for (Node *child = m_firstChild; child; child = child->m_next)
        children.append(child);
    return children;
}

qsizetype Node::index() const
{
    qsizetype index = 0;
    for (const Node *sibling = m_previous; sibling; sibling = sibling->m_previous)
        ++index;
    return index;
}

Element *Node::firstElementChild() const
{
    for (Node *child = m_firstChild; child; child = child->m_next) {
        if (child->isElement())
            return child->asElement();
    }
    return nullptr;
}

Element *Node::lastElementChild() const
{
    for (Node *child = m_lastChild; child; child = child->m_previous) {
        if (child->isElement())
            return child->asElement();
    }
    return nullptr;
}

Element *Node::previousElementSibling() const
{
    for (Node *sibling = m_previous; sibling; sibling = sibling->m_previous) {
        if (sibling->isElement())
            return sibling->asElement();
    }
    return nullptr;
}

Element *Node::nextElementSibling() const
{
    for (Node *sibling = m_next; sibling; sibling = sibling->m_next) {
        if (sibling->isElement())
            return sibling->asElement();
    }
    return nullptr;
}

qsizetype Node::childElementCount() const
{
    qsizetype count = 0;
    for (Node *child = m_firstChild; child; child = child->m_next)
        count += child->isElement() ? 1 : 0;
    return count;
}

qsizetype Node::length() const
{
    switch (m_type) {
    case DocumentTypeNode:
        return 0;
    case TextNode:
    case CommentNode:
        return static_cast<const CharacterData *>(this)->dataLength();
    default:
        return m_childCount;
    }
}

QString Node::textContent() const
{
    if (const CharacterData *data = asCharacterData())
        return data->data();
    if (m_type == DocumentNode || m_type == DocumentTypeNode)
        return {};
    QString text;
    // Comments below the node add nothing, because asText() is null for them; a comment asked
    // directly has already returned its data above.
    for (const Node *node = nextInTree(this); node; node = node->nextInTree(this)) {
        if (const Text *textNode = node->asText())
            text += textNode->data();
    }
    return text;
}

bool Node::contains(const Node *other) const
{
    for (const Node *node = other; node; node = node->m_parent) {
        if (node == this)
            return true;
    }
    return false;
}

Node *Node::root() const
{
    const Node *node = this;
    while (node->m_parent)
        node = node->m_parent;
    return const_cast<Node *>(node);
}

bool Node::isConnected() const
{
    return m_connected;
}

// Pre-order step: the first child, else the next sibling of the nearest node on the way up that
// has one. The climb stops at `within` before its siblings are looked at, so a walk that starts
// with nextInTree(this) stays among the descendants, and for a leaf it ends at once with null.
Node *Node::nextInTree(const Node *within) const
{
    if (m_firstChild)
        return m_firstChild;
    for (const Node *node = this; node && node != within; node = node->m_parent) {
        if (node->m_next)
            return node->m_next;
    }
    return nullptr;
}

// Steps back in the same order, but here `within` itself is visited: going back from its first
// child returns it, and the next call gives null.
Node *Node::previousInTree(const Node *within) const
{
    if (this == within)
        return nullptr;
    if (m_previous)
        return m_previous->lastInclusiveDescendant();
    return m_parent;
}

Node *Node::lastInclusiveDescendant() const
{
    const Node *node = this;
    while (node->m_lastChild)
        node = node->m_lastChild;
    return const_cast<Node *>(node);
}

// Negative when this node comes first, positive when the other does. Both paths run from the root
// down, so the first place where they differ lies just below the deepest common ancestor.
int Node::compareTreeOrder(const Node *other) const
{
    if (this == other)
        return 0;
    QList<const Node *> mine;
    QList<const Node *> theirs;
    for (const Node *node = this; node; node = node->m_parent)
        mine.prepend(node);
    for (const Node *node = other; node; node = node->m_parent)
        theirs.prepend(node);
    // Nodes of separate trees have no tree order, so the root addresses decide, which gives the
    // same answer for any pair from the same two trees. std::less is used because a plain < on
    // unrelated pointers has no guaranteed order.
    if (mine.first() != theirs.first())
        return std::less<const Node *>()(mine.first(), theirs.first()) ? -1 : 1;
    // For the paths html, body, p and html, body, div, b the loop stops at depth 2, and p and div
    // are compared as siblings.
    qsizetype depth = 0;
    while (depth < mine.size() && depth < theirs.size() && mine[depth] == theirs[depth])
        ++depth;
    // An ancestor comes before its descendants.
    if (depth == mine.size())
        return -1;
    if (depth == theirs.size())
        return 1;
    // Siblings below the common ancestor: whichever comes first in the sibling list.
    for (const Node *sibling = mine[depth]->m_next; sibling; sibling = sibling->m_next) {
        if (sibling == theirs[depth])
            return -1;
    }
    return 1;
}

// Throws before anything is changed, so a refused insertion leaves the tree as it was. `child` is
// the reference node, null for an append; `replaced` is a child about to go away.
void Node::ensurePreInsertionValidity(Node *node, Node *child, const Node *replaced) const
{
    if (!node)
        throw DOMException(DOMException::NotFoundError, QStringLiteral("No node to insert."));
    if (m_type != DocumentNode && m_type != ElementNode) {
        throw DOMException(DOMException::HierarchyRequestError,
                           QStringLiteral("This node type cannot have children."));
    }
    if (node->m_document != m_document) {
        throw DOMException(DOMException::WrongDocumentError,
                           QStringLiteral("The node belongs to another document."));
    }
    // contains() counts the node itself, so this also refuses to insert a node into itself.
    // Without the test the parent links could form a cycle, and walks such as root() would not
    // end.
    if (node->contains(this)) {
        throw DOMException(DOMException::HierarchyRequestError,
                           QStringLiteral("The new child contains the parent."));
    }
    if (child && child->m_parent != this) {
        throw DOMException(DOMException::NotFoundError,
                           QStringLiteral("The reference node is not a child of this node."));
    }
    if (node->m_type == DocumentNode) {
        throw DOMException(DOMException::HierarchyRequestError,
                           QStringLiteral("A document cannot be inserted."));
    }
    if ((node->m_type == TextNode && m_type == DocumentNode)
        || (node->m_type == DocumentTypeNode && m_type != DocumentNode)) {
        throw DOMException(DOMException::HierarchyRequestError,
                           QStringLiteral("This node type cannot be inserted here."));
    }
    if (m_type == DocumentNode) {
        for (const Node *existing = m_firstChild; existing; existing = existing->m_next) {
            // The node itself is skipped so that the document's element can be moved among the
            // document's children. Comments may repeat.
            if (existing != node && existing != replaced && existing->m_type == node->m_type
                && (node->m_type == ElementNode || node->m_type == DocumentTypeNode)) {
                throw DOMException(
                    DOMException::HierarchyRequestError,
                    QStringLiteral("A document has only one element and one doctype."));
            }
        }
    }
}

Node *Node::appendChild(Node *node)
{
    return insertBefore(node, nullptr);
}

Node *Node::insertBefore(Node *node, Node *child)
{
    ensurePreInsertionValidity(node, child);
    // The node is about to be unlinked, so it cannot be its own reference. In a, b, c,
    // insertBefore(b, b) takes c as the reference and b lands where it was.
    if (child == node)
        child = node->m_next;
    // Asked before the removal, which clears the parent the test needs. The same answer goes to
    // both calls below, so that subtreeWillMove is paired with subtreeMoved.
    const bool moving = movesWithinTree(node);
    if (node->m_parent)
        node->m_parent->removeNode(node, moving);
    insertNode(node, child, moving);
    return node;
}

Node *Node::removeChild(Node *child)
{
    if (!child || child->m_parent != this) {
        throw DOMException(DOMException::NotFoundError,
                           QStringLiteral("The node is not a child of this node."));
    }
    removeNode(child);
    return child;
}

Node *Node::replaceChild(Node *node, Node *child)
{
    if (!child || child->m_parent != this) {
        throw DOMException(DOMException::NotFoundError,
                           QStringLiteral("The node is not a child of this node."));
    }
    if (node != child) {
        // The document's single element and doctype: the child that goes away does not count.
        ensurePreInsertionValidity(node, nullptr, child);
    }
    // Found while the child is still linked. If the node to insert is the next sibling, it will
    // leave that place too, so the one after it serves: replacing a by b in a, b, c uses c as the
    // reference and gives b, c.
    Node *reference = child->m_next;
    if (reference == node)
        reference = node->m_next;
    if (node == child)
        return child;
    removeNode(child);
    // Asked after the child has left, because the node may lie inside the child's subtree, which
    // went out with it.
    const bool moving = movesWithinTree(node);
    if (node->m_parent)
        node->m_parent->removeNode(node, moving);
    insertNode(node, reference, moving);
    return child;
}

void Node::setTextContent(const QString &text)
{
    if (CharacterData *data = asCharacterData()) {
        data->setData(text);
        return;
    }
    if (m_type != ElementNode)
        return;
    while (m_lastChild)
        removeChild(m_lastChild);
    if (!text.isEmpty())
        appendChild(m_document->createTextNode(text));
}

// A deep copy keeps `source` and `copyParent` in step: one level down in the source moves
// copyParent to the new child, one level up moves it back to its parent.
Node *Node::cloneNode(bool deep) const
{
    if (m_type == DocumentNode)
        throw DOMException(DOMException::NotSupportedError,
                           QStringLiteral("A document cannot be copied."));
    Node *copy = m_document->shallowCopy(this);
    if (!deep)
        return copy;
    // Walk the source in tree order, keeping the copy of the current source node's parent.
    const Node *source = m_firstChild;
    Node *copyParent = copy;
    while (source) {
        Node *child = m_document->shallowCopy(source);
        // The copy is not connected: link it directly, without the checks and the index.
        child->m_parent = copyParent;
        child->m_previous = copyParent->m_lastChild;
        if (copyParent->m_lastChild)
            copyParent->m_lastChild->m_next = child;
        else
            copyParent->m_firstChild = child;
        copyParent->m_lastChild = child;
        // Linking by hand bypasses insertNode, so the count must be raised here; childAt() and
        // length() rely on it.
        ++copyParent->m_childCount;
        if (source->m_firstChild) {
            copyParent = child;
            source = source->m_firstChild;
            continue;
        }
        while (source != this && !source->m_next) {
            source = source->m_parent;
            copyParent = copyParent->m_parent;
        }
        source = source == this ? nullptr : source->m_next;
    }
    return copy;
}

void Node::normalize()
{
    Node *node = nextInTree(this);
    while (node) {
        Text *text = node->asText();
        if (!text) {
            node = node->nextInTree(this);
            continue;
        }
        if (text->dataLength() == 0) {
            // The successor is taken first, since remove() clears the links that nextInTree needs.
            Node *next = text->nextInTree(this);
            text->remove();
            node = next;
            continue;
        }
        QString merged = text->data();
        QList<Text *> followers;
        for (Node *sibling = text->m_next; sibling && sibling->isText(); sibling = sibling->m_next)
            followers.append(sibling->asText());
        if (!followers.isEmpty()) {
            for (Text *follower : std::as_const(followers))
                merged += follower->data();
            const qsizetype oldLength = text->dataLength();
            // The joined text is added in one step, then each follower is reported, while still
            // linked, with the offset at which its text now starts. For ab, c and de, cde is
            // inserted at 2 and the followers are reported at 2 and 3.
            text->replaceData(oldLength, 0, merged.mid(oldLength));
            qsizetype offset = oldLength;
            for (Text *follower : std::as_const(followers)) {
                m_document->textWillMerge(text, follower, offset);
                offset += follower->dataLength();
                follower->remove();
            }
        }
        node = text->nextInTree(this);
    }
}

// Returns a snapshot in tree order, without this node itself. HTML elements are matched against
// the lowercased name, others exactly: linearGradient finds an SVG element of that name, but an
// HTML element only as lineargradient.
QList<Element *> Node::getElementsByTagName(const QString &qualifiedName) const
{
    QList<Element *> found;
    const bool all = qualifiedName == u"*";
    const QString lower = asciiLowercase(qualifiedName);
    for (Node *node = nextInTree(this); node; node = node->nextInTree(this)) {
        Element *element = node->asElement();
        if (!element)
            continue;
        if (all
            || (element->isHTML() ? element->localName() == lower
                                  : element->localName() == qualifiedName))
            found.append(element);
    }
    return found;
}

void Node::remove()
{
    if (m_parent)
        m_parent->removeNode(this);
}

// True when the node leaves one connected place for another, which the document is told of as a
// move instead of a disconnection followed by a connection.
bool Node::movesWithinTree(const Node *node) const
{
    return m_connected && node->m_parent && node->m_connected;
}

// Does no checks: the node must already be unlinked, and `child`, if given, must be a child of
// this node.
void Node::insertNode(Node *node, Node *child, bool moving)
{
    // The child's index is counted only for live ranges to move: counting it for every change
    // made wide trees quadratic to build or empty.
    const bool hasRanges = !m_document->m_ranges.empty();
    const qsizetype index = !hasRanges ? 0 : child ? child->index() : m_childCount;
    // Sent before the links change, with the index the node is about to take: the child's own
    // index, or m_childCount for an append.
    m_document->nodeWasInserted(this, index);
    node->m_parent = this;
    node->m_next = child;
    node->m_previous = child ? child->m_previous : m_lastChild;
    if (node->m_previous)
        node->m_previous->m_next = node;
    else
        m_firstChild = node;
    if (child)
        child->m_previous = node;
    else
        m_lastChild = node;
    ++m_childCount;
    if (moving)
        m_document->subtreeMoved(node);
    else if (m_connected)
        m_document->subtreeConnected(node);
}

void Node::removeNode(Node *node, bool moving)
{
    const bool wasConnected = node->m_connected;
    // The reports come before the links are cut, while the node's parent and index can still be
    // read.
    m_document->nodeWillBeRemoved(node, this, m_document->m_ranges.empty() ? 0 : node->index());
    if (moving)
        m_document->subtreeWillMove(node);
    else if (wasConnected)
        m_document->subtreeDisconnected(node);
    if (node->m_previous)
        node->m_previous->m_next = node->m_next;
    else
        m_firstChild = node->m_next;
    if (node->m_next)
        node->m_next->m_previous = node->m_previous;
    else
        m_lastChild = node->m_previous;
    node->m_parent = nullptr;
    node->m_previous = nullptr;
    node->m_next = nullptr;
    --m_childCount;
}

// Changes A to Z alone; QString::toLower() would also turn the Kelvin sign into k. A name without
// capitals is returned as it is, sharing its data.
QString asciiLowercase(const QString &name)
{
    const auto upper = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    if (std::none_of(name.cbegin(), name.cend(), upper))
        return name;
    QString lower = name;
    for (QChar &c : lower) {
        if (upper(c))
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lower;
}

// Element

Element::Element(Document *document, const QString &localName, Namespace ns)
    : Node(ElementNode, document)
    , m_localName(localName)
    , m_namespace(ns)
{ }

QString Element::nodeName() const
{
    return m_namespace == Namespace::HTML ? m_localName.toUpper() : m_localName;
}

bool Element::hasHTMLName(QStringView localName) const
{
    return m_namespace == Namespace::HTML && m_localName == localName;
}

// HTML elements fold the name, so ID and id reach the same attribute; elsewhere viewBox and
// viewbox stay two names.
QString Element::attributeName(const QString &name) const
{
    return m_namespace == Namespace::HTML ? asciiLowercase(name) : name;
}

bool Element::hasAttribute(const QString &name) const
{
    const QString key = attributeName(name);
    for (const Attribute &attribute : m_attributes) {
        if (attribute.name == key)
            return true;
    }
    return false;
}

// A missing attribute gives a null string and a present but empty one a non-null empty string, so
// callers can tell them apart with isNull().
QString Element::attribute(const QString &name) const
{
    const QString key = attributeName(name);
    for (const Attribute &attribute : m_attributes) {
        if (attribute.name == key)
            return attribute.value.isNull() ? QStringLiteral("") : attribute.value;
    }
    return {};
}

void Element::setAttribute(const QString &name, const QString &value)
{
    const QString key = attributeName(name);
    const QString stored = value.isNull() ? QStringLiteral("") : value;
    for (Attribute &attribute : m_attributes) {
        if (attribute.name == key) {
            const QString old = attribute.value;
            attribute.value = stored;
            if (key == u"id" && isConnected())
                document()->idChanged(this, old, stored);
            document()->nodeChanged(this);
            return;
        }
    }
    m_attributes.append({ key, stored });
    // A new id is reported with a null old value, and only for a connected element; nodeChanged
    // follows in either case.
    if (key == u"id" && isConnected())
        document()->idChanged(this, {}, stored);
    document()->nodeChanged(this);
}

void Element::removeAttribute(const QString &name)
{
    const QString key = attributeName(name);
    for (qsizetype i = 0; i < m_attributes.size(); ++i) {
        if (m_attributes[i].name == key) {
            const QString old = m_attributes[i].value;
            m_attributes.removeAt(i);
            if (key == u"id" && isConnected())
                document()->idChanged(this, old, {});
            document()->nodeChanged(this);
            return;
        }
    }
}

// Character data

CharacterData::CharacterData(Type type, Document *document, const QString &data)
    : Node(type, document)
    , m_data(data)
{ }

void CharacterData::setData(const QString &data)
{
    replaceData(0, m_data.size(), data);
}

// A negative or too large count means up to the end: for hello, offset 1 with count -1 gives ello.
// An offset equal to the length is allowed and gives an empty string.
QString CharacterData::substringData(qsizetype offset, qsizetype count) const
{
    if (offset < 0 || offset > m_data.size())
        throw DOMException(DOMException::IndexSizeError, QStringLiteral("Offset out of range."));
    if (count < 0 || count > m_data.size() - offset)
        count = m_data.size() - offset;
    return m_data.mid(offset, count);
}

void CharacterData::appendData(const QString &data)
{
    replaceData(m_data.size(), 0, data);
}

void CharacterData::insertData(qsizetype offset, const QString &data)
{
    replaceData(offset, 0, data);
}

void CharacterData::deleteData(qsizetype offset, qsizetype count)
{
    replaceData(offset, count, {});
}

void CharacterData::replaceData(qsizetype offset, qsizetype count, const QString &data)
{
    if (offset < 0 || offset > m_data.size())
        throw DOMException(DOMException::IndexSizeError, QStringLiteral("Offset out of range."));
    // Compared with the room left instead of adding offset and count, which could overflow for a
    // huge count. For hello, offset 3 with count 10 becomes count 2, and the document is told the
    // clamped value.
    if (count < 0 || count > m_data.size() - offset)
        count = m_data.size() - offset;
    m_data.replace(offset, count, data);
    document()->dataWasReplaced(this, offset, count, data.size());
    document()->nodeChanged(this);
}

Text::Text(Document *document, const QString &data)
    : CharacterData(TextNode, document, data)
{ }

// Keeps the first part here and returns the rest: hello split at 2 leaves he and returns llo.
// Without a parent the new node is not linked to this one.
Text *Text::splitText(qsizetype offset)
{
    if (offset < 0 || offset > dataLength())
        throw DOMException(DOMException::IndexSizeError, QStringLiteral("Offset out of range."));
    Text *newNode = document()->createTextNode(data().mid(offset));
    if (Node *parent = parentNode()) {
        parent->insertNode(newNode, nextSibling());
        // Sent before the tail is cut off below, while this node still holds the full text; once
        // replaceData has run, positions past the offset no longer exist in it.
        document()->textWasSplit(this, newNode, offset);
    }
    replaceData(offset, dataLength() - offset, {});
    return newNode;
}

Comment::Comment(Document *document, const QString &data)
    : CharacterData(CommentNode, document, data)
{ }

DocumentType::DocumentType(Document *document, const QString &name, const QString &publicId,
                           const QString &systemId)
    : Node(DocumentTypeNode, document)
    , m_name(name)
    , m_publicId(publicId)
    , m_systemId(systemId)
{ }

} // namespace Platform::DOM

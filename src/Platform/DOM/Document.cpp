/*
 * Owns the nodes of one DOM tree and keeps what depends on the tree in step with it: the ID index,
 * the list of connected STYLE elements, two generation counters, and the registered ranges,
 * iterators and observers. The create methods hand out raw pointers to nodes that the document
 * holds. Changes to the tree are reported through hooks, which correct range boundaries, update
 * the indexes and counters and tell the observers. Several hooks read a node's parent or index, so
 * they depend on being called while the node is linked.
 */
#include "Platform/DOM/Document.h"

#include "Platform/DOM/DOMException.h"
#include "Platform/DOM/NodeIterator.h"
#include "Platform/DOM/Range.h"
#include "Platform/DOM/TreeWalker.h"

#include <algorithm>

namespace Platform::DOM {

Document::Document()
    : Node(DocumentNode, this)
{
    // The document is where connectedness starts: appendParsedChild copies the flag from parent to
    // child, so it has to be set here before anything is added.
    m_connected = true;
}

Document::~Document()
{
    // Loops over a copy of the list, so that an observer may remove itself from within the call.
    for (TreeObserver *observer : std::vector<TreeObserver *>(m_treeObservers))
        observer->documentDestroyed();
    // This loop and the next run over the lists themselves, so documentDestroyed must not
    // unregister the range or iterator.
    for (Range *range : m_ranges)
        range->documentDestroyed();
    for (NodeIterator *iterator : m_iterators)
        iterator->documentDestroyed();
    // Unlink first: the nodes are freed in creation order, and no destructor follows links.
    m_nodes.clear();
}

template<typename T> T *Document::adopt(T *node)
{
    // The document takes ownership here, whether or not the node is ever put in the tree; callers
    // must not delete the pointer they get back.
    m_nodes.emplace_back(node);
    return node;
}

Element *Document::createElement(const QString &localName, Namespace ns)
{
    // HTML names are lowered, so "DIV" becomes "div"; in other namespaces the case is kept.
    return adopt(
        new Element(this, ns == Namespace::HTML ? asciiLowercase(localName) : localName, ns));
}

Text *Document::createTextNode(const QString &data)
{
    return adopt(new Text(this, data));
}

Comment *Document::createComment(const QString &data)
{
    return adopt(new Comment(this, data));
}

DocumentType *Document::createDocumentType(const QString &name, const QString &publicId,
                                           const QString &systemId)
{
    return adopt(new DocumentType(this, name, publicId, systemId));
}

DocumentType *Document::doctype() const
{
    for (Node *child = firstChild(); child; child = child->nextSibling()) {
        if (child->nodeType() == DocumentTypeNode)
            return static_cast<DocumentType *>(child);
    }
    return nullptr;
}

Element *Document::documentElement() const
{
    return firstElementChild();
}

Element *Document::head() const
{
    Element *html = documentElement();
    if (!html || !html->hasHTMLName(u"html"))
        return nullptr;
    for (Element *child = html->firstElementChild(); child; child = child->nextElementSibling()) {
        if (child->hasHTMLName(u"head"))
            return child;
    }
    return nullptr;
}

Element *Document::body() const
{
    Element *html = documentElement();
    if (!html || !html->hasHTMLName(u"html"))
        return nullptr;
    for (Element *child = html->firstElementChild(); child; child = child->nextElementSibling()) {
        if (child->hasHTMLName(u"body") || child->hasHTMLName(u"frameset"))
            return child;
    }
    return nullptr;
}

Element *Document::getElementById(const QString &elementId) const
{
    if (elementId.isEmpty())
        return nullptr;
    const auto found = m_elementsById.constFind(elementId);
    if (found == m_elementsById.cend() || found->isEmpty())
        return nullptr;
    // Several elements may share an ID; the first in tree order wins.
    Element *first = found->first();
    // The list is in the order in which the elements were registered, which need not be tree
    // order, so all of them are compared.
    for (Element *element : *found) {
        if (element->compareTreeOrder(first) < 0)
            first = element;
    }
    return first;
}

std::unique_ptr<Range> Document::createRange()
{
    return std::unique_ptr<Range>(new Range(this));
}

std::unique_ptr<TreeWalker> Document::createTreeWalker(Node *root, unsigned whatToShow,
                                                       std::shared_ptr<const NodeFilter> filter)
{
    return std::make_unique<TreeWalker>(root, whatToShow, std::move(filter));
}

std::unique_ptr<NodeIterator> Document::createNodeIterator(Node *root, unsigned whatToShow,
                                                           std::shared_ptr<const NodeFilter> filter)
{
    return std::unique_ptr<NodeIterator>(
        new NodeIterator(this, root, whatToShow, std::move(filter)));
}

// Links a child as the last one without moving ranges, counting a generation or telling observers.
// The child must not be linked anywhere yet. Only the child itself is flagged and indexed, not its
// descendants, and its ID is read here, so its attributes should be set beforehand.
void Document::appendParsedChild(Node *parent, Node *child)
{
    child->m_parent = parent;
    child->m_previous = parent->m_lastChild;
    if (parent->m_lastChild)
        parent->m_lastChild->m_next = child;
    else
        parent->m_firstChild = child;
    parent->m_lastChild = child;
    ++parent->m_childCount;
    child->m_connected = parent->m_connected;
    if (Element *element = child->asElement()) {
        const QString elementId = element->id();
        if (!elementId.isEmpty())
            m_elementsById[elementId].append(element);
        if (element->hasHTMLName(u"style"))
            m_connectedStyleElements.push_back(element);
    }
}

// The observer is not owned. One that is destroyed before the document has to remove itself first,
// or later changes would call a dangling pointer.
void Document::addTreeObserver(TreeObserver *observer) const
{
    m_treeObservers.push_back(observer);
}

void Document::removeTreeObserver(TreeObserver *observer) const
{
    std::erase(m_treeObservers, observer);
}

void Document::registerRange(Range *range)
{
    m_ranges.push_back(range);
}

void Document::unregisterRange(Range *range)
{
    m_ranges.erase(std::remove(m_ranges.begin(), m_ranges.end(), range), m_ranges.end());
}

void Document::registerIterator(NodeIterator *iterator)
{
    m_iterators.push_back(iterator);
}

void Document::unregisterIterator(NodeIterator *iterator)
{
    m_iterators.erase(std::remove(m_iterators.begin(), m_iterators.end(), iterator),
                      m_iterators.end());
}

// Expects the node still in place at the index given. A boundary inside the subtree moves to the
// parent at that index; one in the parent behind the node moves down by one. With index 2, offset
// 5 becomes 4 and offset 2 stays.
void Document::nodeWillBeRemoved(Node *node, Node *parent, qsizetype index)
{
    for (Range *range : m_ranges) {
        if (node->contains(range->m_startNode)) {
            range->m_startNode = parent;
            range->m_startOffset = index;
        }
        if (node->contains(range->m_endNode)) {
            range->m_endNode = parent;
            range->m_endOffset = index;
        }
        if (range->m_startNode == parent && range->m_startOffset > index)
            --range->m_startOffset;
        if (range->m_endNode == parent && range->m_endOffset > index)
            --range->m_endOffset;
    }
    for (NodeIterator *iterator : m_iterators)
        iterator->nodeWillBeRemoved(node);
}

// A boundary exactly at the index stays, so the new child comes after it: with index 2, offset 3
// becomes 4 and offset 2 stays.
void Document::nodeWasInserted(Node *parent, qsizetype index)
{
    for (Range *range : m_ranges) {
        if (range->m_startNode == parent && range->m_startOffset > index)
            ++range->m_startOffset;
        if (range->m_endNode == parent && range->m_endOffset > index)
            ++range->m_endOffset;
    }
}

// Boundaries behind the replaced part shift by the change in length, and those within it or at its
// end fall back to its start. When 3 characters at offset 2 give way to 1, offset 9 becomes 7,
// while 4 and 5 become 2.
void Document::dataWasReplaced(CharacterData *node, qsizetype offset, qsizetype count,
                               qsizetype insertedLength)
{
    for (Range *range : m_ranges) {
        if (range->m_startNode == node) {
            if (range->m_startOffset > offset + count)
                range->m_startOffset += insertedLength - count;
            else if (range->m_startOffset > offset)
                range->m_startOffset = offset;
        }
        if (range->m_endNode == node) {
            if (range->m_endOffset > offset + count)
                range->m_endOffset += insertedLength - count;
            else if (range->m_endOffset > offset)
                range->m_endOffset = offset;
        }
    }
}

void Document::textWasSplit(Text *node, Text *newNode, qsizetype offset)
{
    const qsizetype after = node->index() + 1;
    Node *parent = node->parentNode();
    for (Range *range : m_ranges) {
        // Split at 3, a boundary at 5 moves to offset 2 of the new node, while one at 3 stays at
        // the end of the old.
        if (range->m_startNode == node && range->m_startOffset > offset) {
            range->m_startNode = newNode;
            range->m_startOffset -= offset;
        }
        if (range->m_endNode == node && range->m_endOffset > offset) {
            range->m_endNode = newNode;
            range->m_endOffset -= offset;
        }
        // A boundary in the parent just behind the old node would now lie between the two halves;
        // moving it on by one keeps it behind the whole text. nodeWasInserted does not cover this
        // case, as it moves only offsets greater than the index.
        if (range->m_startNode == parent && range->m_startOffset == after)
            ++range->m_startOffset;
        if (range->m_endNode == parent && range->m_endOffset == after)
            ++range->m_endOffset;
    }
}

void Document::subtreeConnected(Node *root)
{
    ++m_generation;
    // Text put into a STYLE element changes a sheet although the subtree holds no STYLE element
    // itself; the root must already have its parent for this to be seen.
    if (isStyleSheetText(root))
        ++m_styleSheetGeneration;
    for (Node *node = root; node; node = node->nextInTree(root)) {
        node->m_connected = true;
        if (Element *element = node->asElement()) {
            const QString elementId = element->id();
            if (!elementId.isEmpty())
                m_elementsById[elementId].append(element);
            if (element->hasHTMLName(u"style")) {
                m_connectedStyleElements.push_back(element);
                ++m_styleSheetGeneration;
            }
        }
    }
    // Told last, so that observers find the flags, the ID index and the counters up to date.
    for (TreeObserver *observer : m_treeObservers)
        observer->nodeInserted(*root);
}

void Document::subtreeDisconnected(Node *root)
{
    // Told first, while the subtree still counts as connected and its IDs can be looked up.
    for (TreeObserver *observer : m_treeObservers)
        observer->nodeWillBeRemoved(*root);
    ++m_generation;
    if (isStyleSheetText(root))
        ++m_styleSheetGeneration;
    for (Node *node = root; node; node = node->nextInTree(root)) {
        node->m_connected = false;
        if (Element *element = node->asElement()) {
            // With an empty new ID this only takes the element out of the index.
            if (!m_elementsById.isEmpty())
                idChanged(element, element->id(), {});
            if (element->hasHTMLName(u"style")) {
                std::erase(m_connectedStyleElements, element);
                ++m_styleSheetGeneration;
            }
        }
    }
}

// A move keeps every node of the subtree connected, under the same IDs: only the order of the
// style sheets may change, and the observers are told.
void Document::subtreeWillMove(Node *root)
{
    for (TreeObserver *observer : m_treeObservers)
        observer->nodeWillBeRemoved(*root);
    // Counted here and again in subtreeMoved, so that a result stored under the number between the
    // two calls is not taken as current after the move.
    ++m_generation;
    if (holdsStyleSheet(root))
        ++m_styleSheetGeneration;
}

void Document::subtreeMoved(Node *root)
{
    ++m_generation;
    if (holdsStyleSheet(root))
        ++m_styleSheetGeneration;
    for (TreeObserver *observer : m_treeObservers)
        observer->nodeInserted(*root);
}

bool Document::holdsStyleSheet(const Node *root) const
{
    if (isStyleSheetText(root))
        return true;
    // Searches the list of connected STYLE elements instead of walking the subtree. That works
    // because a move leaves its elements in the list.
    return std::any_of(m_connectedStyleElements.cbegin(), m_connectedStyleElements.cend(),
                       [root](const Element *style) { return root->contains(style); });
}

// Copies a node without its children. The copy belongs to this document, even if the node is from
// another one, and has no parent. Its attributes are assigned directly, so an ID among them enters
// the index only when the copy is connected.
Node *Document::shallowCopy(const Node *node)
{
    switch (node->nodeType()) {
    case ElementNode: {
        const Element *element = node->asElement();
        Element *copy = createElement(element->localName(), element->elementNamespace());
        copy->m_attributes = element->m_attributes;
        return copy;
    }
    case TextNode:
        return createTextNode(node->asText()->data());
    case CommentNode:
        return createComment(static_cast<const Comment *>(node)->data());
    case DocumentTypeNode: {
        const auto *doctype = static_cast<const DocumentType *>(node);
        return createDocumentType(doctype->name(), doctype->publicId(), doctype->systemId());
    }
    case DocumentNode:
        break;
    }
    throw DOMException(DOMException::NotSupportedError,
                       QStringLiteral("A document cannot be copied."));
}

// Must run before the second node is taken out, since it needs that node's parent and index, and
// nodeWillBeRemoved would move its boundaries to the parent. With an offset of 4, a boundary at 2
// in the second node becomes 6 in the first, and one in the parent just before the second node
// becomes 4 in the first.
void Document::textWillMerge(Text *into, Text *from, qsizetype offset)
{
    if (m_ranges.empty())
        return;
    Node *parent = from->parentNode();
    const qsizetype index = from->index();
    for (Range *range : m_ranges) {
        if (range->m_startNode == from) {
            range->m_startNode = into;
            range->m_startOffset += offset;
        } else if (range->m_startNode == parent && range->m_startOffset == index) {
            range->m_startNode = into;
            range->m_startOffset = offset;
        }
        if (range->m_endNode == from) {
            range->m_endNode = into;
            range->m_endOffset += offset;
        } else if (range->m_endNode == parent && range->m_endOffset == index) {
            range->m_endNode = into;
            range->m_endOffset = offset;
        }
    }
}

// Looks at the direct parent only and accepts any node but an element, so a comment in a STYLE
// element counts too.
bool Document::isStyleSheetText(const Node *node)
{
    const Element *parent = node->parentElement();
    return !node->isElement() && parent && parent->hasHTMLName(u"style");
}

void Document::nodeChanged(const Node *node)
{
    // Changes in a detached subtree affect neither the counters nor the observers.
    if (!node->isConnected())
        return;
    ++m_generation;
    if (isStyleSheetText(node) || (node->isElement() && node->asElement()->hasHTMLName(u"style")))
        ++m_styleSheetGeneration;
    // Observers hear of changed elements only; a change of character data shows here in the
    // counters alone.
    if (const Element *element = node->asElement()) {
        for (TreeObserver *observer : m_treeObservers)
            observer->attributeChanged(*element);
    }
}

// An empty string stands for no ID on either side. Lists that run empty are erased, so the index
// holds only IDs in use and its being empty means that there are none.
void Document::idChanged(Element *element, const QString &oldId, const QString &newId)
{
    if (!oldId.isEmpty()) {
        auto found = m_elementsById.find(oldId);
        if (found != m_elementsById.end()) {
            found->removeOne(element);
            if (found->isEmpty())
                m_elementsById.erase(found);
        }
    }
    if (!newId.isEmpty())
        m_elementsById[newId].append(element);
}

} // namespace Platform::DOM

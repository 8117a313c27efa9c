/*
 * Keeps two boundary points, each a container node and an offset, and reads the text between them.
 * The public setters turn their arguments into such a point and pass it to setBoundary(), which
 * validates it and keeps the start from lying after the end. compareBoundaryPoints() supplies the
 * ordering for that and for toString(). A new range is collapsed at offset 0 of its document, with
 * which it stays registered until either of the two is destroyed.
 */
#include "Platform/DOM/Range.h"

#include "Platform/DOM/DOMException.h"
#include "Platform/DOM/Document.h"

namespace Platform::DOM {

Range::Range(Document *document)
    : m_document(document)
    , m_startNode(document)
    , m_endNode(document)
{
    m_document->registerRange(this);
}

Range::~Range()
{
    if (m_document)
        m_document->unregisterRange(this);
}

// Clearing the document keeps the destructor from unregistering and makes setBoundary() throw; the
// null containers make toString() return an empty string.
void Range::documentDestroyed()
{
    m_document = nullptr;
    m_startNode = nullptr;
    m_endNode = nullptr;
    m_startOffset = 0;
    m_endOffset = 0;
}

// Climbs from the start container until an ancestor also holds the end container; contains() is
// inclusive, so a range within one node yields that node.
Node *Range::commonAncestorContainer() const
{
    Node *container = m_startNode;
    while (container && !container->contains(m_endNode))
        container = container->parentNode();
    return container;
}

int Range::compareBoundaryPoints(const Node *a, qsizetype offsetA, const Node *b, qsizetype offsetB)
{
    if (a == b)
        return offsetA < offsetB ? -1 : (offsetA > offsetB ? 1 : 0);
    // Swapping the points leaves one case below, where a comes first in tree order. The swap
    // happens at most once.
    if (a->compareTreeOrder(b) > 0)
        return -compareBoundaryPoints(b, offsetB, a, offsetA);
    // When a is an ancestor of b, a's offset is compared with the index of the child of a that
    // leads to b. If that child has index 1, the point (a, 2) lies after b's point and the result
    // is 1, while (a, 1) lies before it and gives -1.
    if (a->contains(b)) {
        const Node *child = b;
        while (child->parentNode() != a)
            child = child->parentNode();
        if (child->index() < offsetA)
            return 1;
    }
    return -1;
}

void Range::setBoundary(Node *node, qsizetype offset, bool start)
{
    if (!m_document)
        throw DOMException(DOMException::InvalidStateError, QStringLiteral("No document."));
    if (!node || node->document() != m_document) {
        throw DOMException(DOMException::WrongDocumentError,
                           QStringLiteral("The node belongs to another document."));
    }
    if (node->nodeType() == Node::DocumentTypeNode) {
        throw DOMException(DOMException::InvalidNodeTypeError,
                           QStringLiteral("A range cannot lie in a doctype."));
    }
    if (offset < 0 || offset > node->length()) {
        throw DOMException(DOMException::IndexSizeError,
                           QStringLiteral("There is no offset %1 in the node.").arg(offset));
    }
    // The comparisons below need both points in one tree, so a different root short-circuits them
    // and collapses the range at the new point. Within one node, a range from 2 to 5 whose start
    // is set to 7 becomes 7 to 7.
    const bool sameRoot = node->root() == m_startNode->root();
    if (start) {
        if (!sameRoot || compareBoundaryPoints(node, offset, m_endNode, m_endOffset) > 0) {
            m_endNode = node;
            m_endOffset = offset;
        }
        m_startNode = node;
        m_startOffset = offset;
    } else {
        if (!sameRoot || compareBoundaryPoints(node, offset, m_startNode, m_startOffset) < 0) {
            m_startNode = node;
            m_startOffset = offset;
        }
        m_endNode = node;
        m_endOffset = offset;
    }
}

void Range::setStart(Node *node, qsizetype offset)
{
    setBoundary(node, offset, true);
}

void Range::setEnd(Node *node, qsizetype offset)
{
    setBoundary(node, offset, false);
}

namespace {

// Called before node->index() in the setters below, so a null node raises the exception instead of
// being dereferenced.
Node *rangeParentOf(Node *node)
{
    Node *parent = node ? node->parentNode() : nullptr;
    if (!parent) {
        throw DOMException(DOMException::InvalidNodeTypeError,
                           QStringLiteral("The node has no parent."));
    }
    return parent;
}

} // namespace

void Range::setStartBefore(Node *node)
{
    Node *parent = rangeParentOf(node);
    setBoundary(parent, node->index(), true);
}

void Range::setStartAfter(Node *node)
{
    Node *parent = rangeParentOf(node);
    // The offset after a child is its index plus one; for the last of three children that is 3,
    // equal to the parent's length and still accepted.
    setBoundary(parent, node->index() + 1, true);
}

void Range::setEndBefore(Node *node)
{
    Node *parent = rangeParentOf(node);
    setBoundary(parent, node->index(), false);
}

void Range::setEndAfter(Node *node)
{
    Node *parent = rangeParentOf(node);
    setBoundary(parent, node->index() + 1, false);
}

void Range::collapse(bool toStart)
{
    if (toStart) {
        m_endNode = m_startNode;
        m_endOffset = m_startOffset;
    } else {
        m_startNode = m_endNode;
        m_startOffset = m_endOffset;
    }
}

void Range::selectNode(Node *node)
{
    Node *parent = rangeParentOf(node);
    const qsizetype index = node->index();
    setBoundary(parent, index, true);
    setBoundary(parent, index + 1, false);
}

void Range::selectNodeContents(Node *node)
{
    if (node && node->nodeType() == Node::DocumentTypeNode) {
        throw DOMException(DOMException::InvalidNodeTypeError,
                           QStringLiteral("A range cannot lie in a doctype."));
    }
    // A null node is turned away by this first call, so node->length() below is reached only with
    // a real node.
    setBoundary(node, 0, true);
    setBoundary(node, node->length(), false);
}

QString Range::toString() const
{
    if (!m_startNode)
        return {};
    // A single text container is cut once here; the general path below would add its tail and its
    // head separately.
    if (m_startNode == m_endNode && m_startNode->isText())
        return m_startNode->asText()->data().mid(m_startOffset, m_endOffset - m_startOffset);
    QString text;
    if (const Text *startText = m_startNode->asText())
        text += startText->data().mid(m_startOffset);
    // The text nodes wholly inside: their start after the start point, their end before the
    // end point.
    for (Node *node = m_startNode->nextInTree(); node; node = node->nextInTree()) {
        // Tree order means that once a node starts at or after the end point, no later node can
        // lie inside.
        if (compareBoundaryPoints(node, 0, m_endNode, m_endOffset) >= 0)
            break;
        const Text *inner = node->asText();
        // The start test matters when the start container is an element: with start offset 2, the
        // walk still enters children 0 and 1, whose text lies before the range. The end container
        // is left out because its cut text is appended after the loop.
        if (inner && node != m_endNode
            && compareBoundaryPoints(node, 0, m_startNode, m_startOffset) > 0
            && compareBoundaryPoints(node, inner->dataLength(), m_endNode, m_endOffset) < 0)
            text += inner->data();
    }
    if (const Text *endText = m_endNode->asText())
        text += endText->data().left(m_endOffset);
    return text;
}

} // namespace Platform::DOM

/*
 * Moves a current node through the tree below a root, showing only the nodes that the mask and the
 * optional filter accept. Each movement method searches from m_current, asks filterNode() about
 * the candidates and stores a new current node only on Accept, so a move that returns null leaves
 * the walker in place. Unlike a node iterator, the walker registers with no document, and removals
 * do not adjust its position.
 */
#include "Platform/DOM/TreeWalker.h"

#include "Platform/DOM/DOMException.h"
#include "Platform/DOM/Node.h"

namespace Platform::DOM {

namespace {

// Marks a traversal as running for as long as a filter may be called.
class TreeWalkerActiveScope
{
public:
    explicit TreeWalkerActiveScope(bool &active)
        : m_active(active)
    {
        // Throwing here means this scope's destructor does not run, so the flag set by the outer,
        // still running call stays set.
        if (m_active) {
            throw DOMException(DOMException::InvalidStateError,
                               QStringLiteral("The filter is already running."));
        }
        m_active = true;
    }
    ~TreeWalkerActiveScope() { m_active = false; }

private:
    bool &m_active;
};

} // namespace

TreeWalker::TreeWalker(Node *root, unsigned whatToShow, std::shared_ptr<const NodeFilter> filter)
    : m_root(root)
    , m_current(root)
    , m_whatToShow(whatToShow)
    , m_filter(std::move(filter))
{
    if (!root)
        throw DOMException(DOMException::NotSupportedError, QStringLiteral("No root node."));
}

// The node is not checked against the root, so the movement methods must also cope with climbing
// to a null parent.
void TreeWalker::setCurrentNode(Node *node)
{
    if (!node)
        throw DOMException(DOMException::NotSupportedError, QStringLiteral("No current node."));
    m_current = node;
}

NodeFilter::Result TreeWalker::filterNode(Node *node)
{
    // A type hidden by the mask counts as Skip rather than Reject, so its children can still be
    // visited. The filter is not asked about it.
    if (!(m_whatToShow & (1u << (unsigned(node->nodeType()) - 1))))
        return NodeFilter::Skip;
    if (!m_filter)
        return NodeFilter::Accept;
    // The scope resets the flag on return and also when the filter throws, so the walker stays
    // usable afterwards.
    TreeWalkerActiveScope scope(m_active);
    return m_filter->acceptNode(*node);
}

Node *TreeWalker::parentNode()
{
    Node *node = m_current;
    // The root itself can be returned, since the bound is tested before each step up and not after
    // it.
    while (node && node != m_root) {
        node = node->parentNode();
        if (node && filterNode(node) == NodeFilter::Accept) {
            m_current = node;
            return node;
        }
    }
    return nullptr;
}

Node *TreeWalker::traverseChildren(bool first)
{
    Node *node = first ? m_current->firstChild() : m_current->lastChild();
    while (node) {
        const NodeFilter::Result result = filterNode(node);
        if (result == NodeFilter::Accept) {
            m_current = node;
            return node;
        }
        // A skipped node is replaced by its children: if the first child S is skipped and holds x,
        // the search goes on with x. A rejected node falls through to its sibling.
        if (result == NodeFilter::Skip) {
            if (Node *child = first ? node->firstChild() : node->lastChild()) {
                node = child;
                continue;
            }
        }
        // Climbs out of exhausted skipped nodes to find the next sibling. Reaching the current
        // node or the root means all candidates have been tried.
        while (node) {
            if (Node *sibling = first ? node->nextSibling() : node->previousSibling()) {
                node = sibling;
                break;
            }
            Node *parent = node->parentNode();
            if (!parent || parent == m_root || parent == m_current)
                return nullptr;
            node = parent;
        }
    }
    return nullptr;
}

Node *TreeWalker::firstChild()
{
    return traverseChildren(true);
}

Node *TreeWalker::lastChild()
{
    return traverseChildren(false);
}

Node *TreeWalker::traverseSiblings(bool next)
{
    Node *node = m_current;
    if (node == m_root)
        return nullptr;
    while (true) {
        Node *sibling = next ? node->nextSibling() : node->previousSibling();
        while (sibling) {
            node = sibling;
            const NodeFilter::Result result = filterNode(node);
            if (result == NodeFilter::Accept) {
                m_current = node;
                return node;
            }
            // Descends into a skipped node as if its children were siblings; a rejected or
            // childless node leads to its own sibling instead.
            sibling = next ? node->firstChild() : node->lastChild();
            if (result == NodeFilter::Reject || !sibling)
                sibling = next ? node->nextSibling() : node->previousSibling();
        }
        node = node->parentNode();
        if (!node || node == m_root)
            return nullptr;
        // An accepted parent is visible, so its own siblings are not siblings of the current node.
        // A parent that is not accepted is looked through: with S skipped, holding only a and
        // followed by b, nextSibling() from a gives b.
        if (filterNode(node) == NodeFilter::Accept)
            return nullptr;
    }
}

Node *TreeWalker::previousSibling()
{
    return traverseSiblings(false);
}

Node *TreeWalker::nextSibling()
{
    return traverseSiblings(true);
}

Node *TreeWalker::previousNode()
{
    Node *node = m_current;
    while (node != m_root) {
        Node *sibling = node->previousSibling();
        while (sibling) {
            node = sibling;
            NodeFilter::Result result = filterNode(node);
            // Goes down to the last descendant first, because in reverse tree order children come
            // before their parent. An accepted node with children is therefore passed here and
            // returned later, on the climb. A rejected node stops the descent.
            while (result != NodeFilter::Reject && node->hasChildNodes()) {
                node = node->lastChild();
                result = filterNode(node);
            }
            if (result == NodeFilter::Accept) {
                m_current = node;
                return node;
            }
            sibling = node->previousSibling();
        }
        if (node == m_root || !node->parentNode())
            return nullptr;
        node = node->parentNode();
        if (filterNode(node) == NodeFilter::Accept) {
            m_current = node;
            return node;
        }
    }
    return nullptr;
}

Node *TreeWalker::nextNode()
{
    Node *node = m_current;
    // Starts as Accept so that the current node's children are entered without asking the filter
    // about the current node again.
    NodeFilter::Result result = NodeFilter::Accept;
    while (true) {
        while (result != NodeFilter::Reject && node->hasChildNodes()) {
            node = node->firstChild();
            result = filterNode(node);
            if (result == NodeFilter::Accept) {
                m_current = node;
                return node;
            }
        }
        Node *sibling = nullptr;
        // Finds the next node outside the finished subtree: the nearest following sibling of the
        // node or of an ancestor, ending at the root. If a is rejected and c follows it, the
        // search goes from a to c without seeing a's children.
        for (Node *temporary = node; temporary; temporary = temporary->parentNode()) {
            if (temporary == m_root)
                return nullptr;
            sibling = temporary->nextSibling();
            if (sibling)
                break;
        }
        if (!sibling)
            return nullptr;
        node = sibling;
        result = filterNode(node);
        if (result == NodeFilter::Accept) {
            m_current = node;
            return node;
        }
    }
}

} // namespace Platform::DOM

/*
 * Walks a root and its descendants as one flat list in tree order, forwards or backwards. The
 * position is a reference node plus a flag saying whether the pointer stands before or after it;
 * traverse() moves both, and nodeWillBeRemoved() repairs them when the reference is about to leave
 * the tree. The iterator registers with its document on construction and unregisters on
 * destruction, unless documentDestroyed() has cut the link first.
 */
#include "Platform/DOM/NodeIterator.h"

#include "Platform/DOM/DOMException.h"
#include "Platform/DOM/Document.h"

namespace Platform::DOM {

NodeIterator::NodeIterator(Document *document, Node *root, unsigned whatToShow,
                           std::shared_ptr<const NodeFilter> filter)
    : m_document(document)
    , m_root(root)
    , m_reference(root)
    , m_whatToShow(whatToShow)
    , m_filter(std::move(filter))
{
    // Checked before registering: a throwing constructor runs no destructor, so nothing would
    // unregister the failed iterator.
    if (!root || root->document() != document)
        throw DOMException(DOMException::NotSupportedError, QStringLiteral("No root node."));
    m_document->registerIterator(this);
}

NodeIterator::~NodeIterator()
{
    if (m_document)
        m_document->unregisterIterator(this);
}

void NodeIterator::documentDestroyed()
{
    m_document = nullptr;
    m_root = nullptr;
    m_reference = nullptr;
}

Node *NodeIterator::traverse(bool next)
{
    if (!m_document)
        return nullptr;
    if (m_active) {
        throw DOMException(DOMException::InvalidStateError,
                           QStringLiteral("The filter is already running."));
    }
    // Works on copies, so running out of nodes or a throwing filter leaves the iterator's place
    // unchanged.
    Node *node = m_reference;
    bool beforeNode = m_pointerBeforeReference;
    while (true) {
        if (next) {
            // With the pointer before the reference, a forward step only crosses it and tests that
            // same node. So the first nextNode() of a new iterator tests the root itself.
            if (!beforeNode) {
                node = node->nextInTree(m_root);
                if (!node)
                    return nullptr;
            } else {
                beforeNode = false;
            }
        } else {
            if (beforeNode) {
                node = node->previousInTree(m_root);
                if (!node)
                    return nullptr;
            } else {
                beforeNode = true;
            }
        }
        NodeFilter::Result result = NodeFilter::Skip;
        // A text node has type 3, so its bit is 1 << 2 = 0x4, ShowText. A node whose bit is unset
        // stays at Skip and never reaches the filter.
        if (m_whatToShow & (1u << (unsigned(node->nodeType()) - 1))) {
            if (m_filter) {
                m_active = true;
                try {
                    result = m_filter->acceptNode(*node);
                } catch (...) {
                    m_active = false;
                    throw;
                }
                m_active = false;
            } else {
                result = NodeFilter::Accept;
            }
        }
        if (result == NodeFilter::Accept)
            break;
    }
    m_reference = node;
    m_pointerBeforeReference = beforeNode;
    return node;
}

Node *NodeIterator::nextNode()
{
    return traverse(true);
}

Node *NodeIterator::previousNode()
{
    return traverse(false);
}

// Has to run while the node is still linked, because the new reference is found through its
// siblings and parent.
void NodeIterator::nodeWillBeRemoved(Node *node)
{
    // Only removals inside the root move the reference: when the root goes with its
    // ancestor, the iterator keeps walking the detached subtree (as the web engines do)
    // instead of moving to a node outside its root.
    if (!m_document || node == m_root || !m_root->contains(node) || !node->contains(m_reference))
        return;
    if (m_pointerBeforeReference) {
        // The first node after the removed subtree that is still inside the root.
        Node *next = nullptr;
        for (const Node *current = node; current && current != m_root;
             current = current->parentNode()) {
            if (current->nextSibling()) {
                next = current->nextSibling();
                break;
            }
        }
        if (next && m_root->contains(next)) {
            m_reference = next;
            return;
        }
        m_pointerBeforeReference = false;
    }
    // The node just before the removed subtree in tree order: the deepest last node of the
    // previous sibling, or the parent when there is no such sibling. The pointer stands after it,
    // so the next forward step continues behind the gap.
    m_reference = node->previousSibling() ? node->previousSibling()->lastInclusiveDescendant()
                                          : node->parentNode();
}

} // namespace Platform::DOM

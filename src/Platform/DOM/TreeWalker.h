#pragma once

#include "Platform/DOM/NodeFilter.h"

#include <memory>

namespace Platform::DOM {

class Node;

/*!
    \brief The DOM's tree walker: moves a current node over the filtered tree below a root.

    A rejected node is passed over with its whole subtree; a skipped node is passed over but its
    children are still seen. The current node may be set to any node, also outside the root.
    A filter that moves the same walker again raises InvalidStateError.
*/
class TreeWalker
{
public:
    TreeWalker(Node *root, unsigned whatToShow = NodeFilter::ShowAll,
               std::shared_ptr<const NodeFilter> filter = {});

    Node *root() const { return m_root; }
    unsigned whatToShow() const { return m_whatToShow; }
    Node *currentNode() const { return m_current; }
    void setCurrentNode(Node *node);

    Node *parentNode();
    Node *firstChild();
    Node *lastChild();
    Node *previousSibling();
    Node *nextSibling();
    Node *previousNode();
    Node *nextNode();

private:
    NodeFilter::Result filterNode(Node *node);
    Node *traverseChildren(bool first);
    Node *traverseSiblings(bool next);

    Node *m_root;
    Node *m_current;
    unsigned m_whatToShow;
    std::shared_ptr<const NodeFilter> m_filter;
    bool m_active = false;
};

} // namespace Platform::DOM

#pragma once

#include "Platform/DOM/NodeFilter.h"

#include <memory>

namespace Platform::DOM {

class Document;
class Node;

/*!
    \brief The DOM's node iterator: the filtered nodes below a root as a flat list.

    Reject acts like skip (descendants are still visited). The iterator keeps its place when
    nodes are removed, by the DOM's rules: removing the reference node moves the reference to
    the node the iterator would reach next (or the one before). Made by
    `Document::createNodeIterator`, which registers it for those updates.
*/
class NodeIterator
{
public:
    NodeIterator(const NodeIterator &) = delete;
    NodeIterator &operator=(const NodeIterator &) = delete;
    ~NodeIterator();

    Node *root() const { return m_root; }
    unsigned whatToShow() const { return m_whatToShow; }
    Node *referenceNode() const { return m_reference; }
    bool pointerBeforeReferenceNode() const { return m_pointerBeforeReference; }

    Node *nextNode();
    Node *previousNode();

private:
    friend class Document;
    NodeIterator(Document *document, Node *root, unsigned whatToShow,
                 std::shared_ptr<const NodeFilter> filter);
    Node *traverse(bool next);
    void nodeWillBeRemoved(Node *node);
    void documentDestroyed();

    Document *m_document;
    Node *m_root;
    Node *m_reference;
    unsigned m_whatToShow;
    std::shared_ptr<const NodeFilter> m_filter;
    bool m_pointerBeforeReference = true;
    bool m_active = false;
};

} // namespace Platform::DOM

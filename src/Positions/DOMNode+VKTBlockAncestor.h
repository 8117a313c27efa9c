#pragma once

#include <QList>

namespace Platform::DOM {
class Node;
}

namespace VKTBlockAncestor {

// The node, then each parent upward, ending with the first ancestor whose lower-case name is a
// block of QHTML2 (its block elements, "li", "td", "th" or "body"); up to the top of the tree
// when there is none. The node itself is never tested.
QList<Platform::DOM::Node *> vkt_closestBlockAncestorHierarchy(Platform::DOM::Node *node);
// The last node of that list, or none when it holds only the node.
Platform::DOM::Node *vkt_closestBlockAncestor(Platform::DOM::Node *node);

} // namespace VKTBlockAncestor

#pragma once

namespace Platform::DOM {
class Node;
}

namespace VKTDeepestChild {

// The first content node under the receiver: a text node answers itself; otherwise the first
// node, in document order from the receiver (COLGROUP and formatting white space passed over),
// that is an element's first child where that element has no element children, a text node,
// or an element that normally has no children. An element receiver must not be a COLGROUP or
// COL ("HTML element must not be COLGROUP or COL.").
Platform::DOM::Node *vkt_deepestFirstNonEmptyChild(Platform::DOM::Node *node);
// The same from the end, with last element children and last child nodes.
Platform::DOM::Node *vkt_deepestLastNonEmptyChild(Platform::DOM::Node *node);

} // namespace VKTDeepestChild

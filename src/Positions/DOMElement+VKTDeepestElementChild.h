#pragma once

namespace Platform::DOM {
class Element;
}

namespace VKTDeepestElementChild {

// The four deepest-child operations refuse a COLGROUP or COL receiver with the hard assertion
// "HTML element must not be COLGROUP or COL.".

// Down through first element children (past a COLGROUP to the element after it) to an element
// without element children; none without element children (or after a last COLGROUP).
Platform::DOM::Element *vkt_deepestFirstElementChild(const Platform::DOM::Element *element);
// Down through last element children to an element without element children.
Platform::DOM::Element *vkt_deepestLastElementChild(const Platform::DOM::Element *element);
// The first element under the receiver (the receiver included, COLGROUP passed over) without
// element children that holds a child node or normally has none.
Platform::DOM::Element *vkt_deepestFirstNonEmptyElementChild(Platform::DOM::Element *element);
// The same from the end: the last such element, testing the last child nodes.
Platform::DOM::Element *vkt_deepestLastNonEmptyElementChild(Platform::DOM::Element *element);
bool vkt_hasFirstTextNodeChild(const Platform::DOM::Element *element);
bool vkt_hasLastTextNodeChild(const Platform::DOM::Element *element);
// YES for BR, HR, IMG and INPUT.
bool vkt_shouldNormallyNotHaveChildren(const Platform::DOM::Element *element);

} // namespace VKTDeepestElementChild

#pragma once

namespace Platform::DOM {
class Element;
}

namespace VKTElementNeighbour {

// The previous element sibling; else the element before the receiver in document order among
// the elements under the body (for a first element child its parent); none for the body.
Platform::DOM::Element *vkt_previousElementNeighbour(Platform::DOM::Element *element);
// The next element sibling; else the element that follows the receiver's last element child (or
// the receiver) in document order among the elements under the body.
Platform::DOM::Element *vkt_nextElementNeighbour(Platform::DOM::Element *element);
// The previous (next) element sibling on the same line; else the nearest ancestor's below the
// closest block; none at the block.
Platform::DOM::Element *vkt_previousElementNeighbourOnSameLine(Platform::DOM::Element *element);
Platform::DOM::Element *vkt_nextElementNeighbourOnSameLine(Platform::DOM::Element *element);

} // namespace VKTElementNeighbour

#pragma once

namespace Platform::DOM {
class Element;
}

namespace VKTBRElementNeighbour {

// The line break before a BR on its line: the previous element sibling on the same line when it
// is a BR or its deepest last element child is; else the previous sibling on the same line of
// the nearest ancestor below the closest block, or its deepest last element child, when that is
// a BR; none otherwise.
Platform::DOM::Element *vkt_previousBRElementNeighbourOnSameLine(Platform::DOM::Element *br);

} // namespace VKTBRElementNeighbour

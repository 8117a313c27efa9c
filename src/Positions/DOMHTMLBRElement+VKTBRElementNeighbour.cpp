/*
 * Finds the line break that comes just before a given one on the same line, looking first beside
 * it and then beside its ancestors below the closest block. The nearest same-line sibling found
 * decides the result, and the search does not go past it when it holds no break at its end.
 */
#include "Positions/DOMHTMLBRElement+VKTBRElementNeighbour.h"

#include "Platform/DOM/Node.h"
#include "Positions/DOMElement+VKTDeepestElementChild.h"
#include "Positions/DOMElement+VKTSameLine.h"
#include "Positions/DOMNode+VKTBlockAncestor.h"

namespace VKTBRElementNeighbour {

namespace {

bool isBRElementNeighbour(const Platform::DOM::Element *element)
{
    return element && element->hasHTMLName(u"br");
}

} // namespace

Platform::DOM::Element *vkt_previousBRElementNeighbourOnSameLine(Platform::DOM::Element *br)
{
    if (Platform::DOM::Element *sibling = VKTSameLine::vkt_previousElementSiblingOnSameLine(br)) {
        if (isBRElementNeighbour(sibling))
            return sibling;
        Platform::DOM::Element *deepest
            = VKTDeepestElementChild::vkt_deepestLastElementChild(sibling);
        // The deepest child is null when the sibling has no element children, and the helper turns
        // that into no neighbour.
        return isBRElementNeighbour(deepest) ? deepest : nullptr;
    }
    Platform::DOM::Node *block = VKTBlockAncestor::vkt_closestBlockAncestor(br);
    Platform::DOM::Element *ancestor = br->parentElement();
    if (!block || !ancestor)
        return nullptr;
    Platform::DOM::Element *sibling = VKTSameLine::vkt_previousElementSiblingOnSameLine(ancestor);
    while (!sibling && ancestor != block) {
        ancestor = ancestor->parentElement();
        if (!ancestor)
            return nullptr;
        sibling = VKTSameLine::vkt_previousElementSiblingOnSameLine(ancestor);
    }
    if (ancestor == block || !sibling)
        return nullptr;
    Platform::DOM::Element *deepest = VKTDeepestElementChild::vkt_deepestLastElementChild(sibling);
    if (!deepest)
        deepest = sibling;
    return isBRElementNeighbour(deepest) ? deepest : nullptr;
}

} // namespace VKTBRElementNeighbour

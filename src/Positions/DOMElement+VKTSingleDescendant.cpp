/*
 * Climbs parent elements to tell whether an element is the sole content of some ancestor, chosen
 * by name or by identity. A null start gives false.
 */
#include "Positions/DOMElement+VKTSingleDescendant.h"

#include "Platform/DOM/Node.h"

namespace VKTSingleDescendant {

bool vkt_isSingleDescendantOfBlockElementInList(const Platform::DOM::Element *element,
                                                const QStringList &names)
{
    for (const Platform::DOM::Element *current = element; current;
         current = current->parentElement()) {
        // The name is tested before the siblings, so the matching block may have siblings of its
        // own, and a receiver that is itself in the list matches at once.
        if (names.contains(current->nodeName()))
            return true;
        if (current->previousSibling() || current->nextSibling())
            return false;
    }
    return false;
}

bool vkt_isSingleDescendantOfElement(const Platform::DOM::Element *element,
                                     const Platform::DOM::Element *ancestor)
{
    for (const Platform::DOM::Element *current = element; current;
         current = current->parentElement()) {
        // A null ancestor gives false, since the loop ends before current is null.
        if (current == ancestor)
            return true;
        if (current->previousSibling() || current->nextSibling())
            return false;
    }
    return false;
}

} // namespace VKTSingleDescendant

/*
 * Reads stored locations by checked index or in insertion order.
 */
#include "Positions/VKTEncodedDOMLocationArray.h"

#include "Platform/Foundation/Assertions.h"

VKTEncodedDOMLocation VKTEncodedDOMLocationArray::locationAtIndex(quint64 index) const
{
    TAVREL_PARAMETER_ASSERT(index < m_locations.size());
    return m_locations[index];
}

void VKTEncodedDOMLocationArray::enumerateLocationsWithBlock(
    const std::function<void(VKTEncodedDOMLocation)> &block) const
{
    // The block must not add locations: growing the vector would invalidate this loop's iterators.
    for (const VKTEncodedDOMLocation &location : m_locations)
        block(location);
}

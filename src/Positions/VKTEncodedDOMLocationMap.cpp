/*
 * Wraps a std::map whose values are overwritten on a repeated key and whose misses read as the
 * none location.
 */
#include "Positions/VKTEncodedDOMLocationMap.h"

void VKTEncodedDOMLocationMap::setLocationValue(VKTEncodedDOMLocation value,
                                                VKTEncodedDOMLocation key)
{
    m_locations.insert_or_assign(key, value);
}

VKTEncodedDOMLocation
VKTEncodedDOMLocationMap::locationValueForLocationKey(VKTEncodedDOMLocation key) const
{
    const auto found = m_locations.find(key);
    // A stored none location and an absent key look the same to the caller.
    return found == m_locations.end() ? VKTEncodedDOMLocationMakeNone() : found->second;
}

void VKTEncodedDOMLocationMap::removeLocationValueForLocationKey(VKTEncodedDOMLocation key)
{
    // Erasing an absent key does nothing.
    m_locations.erase(key);
}

void VKTEncodedDOMLocationMap::enumerateLocationKeysAndValuesWithBlock(
    const std::function<void(VKTEncodedDOMLocation key, VKTEncodedDOMLocation value)> &block) const
{
    for (const auto &[key, value] : m_locations)
        block(key, value);
}

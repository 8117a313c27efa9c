#pragma once

#include "Positions/VKTEncodedDOMRange.h"

#include <functional>
#include <map>

/*!
    \brief An ordered map from encoded DOM locations to encoded DOM locations with unique keys,
    ordered by element ID, then text-node index, then offset (each signed). Lookups find exact
    keys only.

    Not thread-safe for writes; reads from several threads are fine.
*/
class VKTEncodedDOMLocationMap
{
public:
    quint64 count() const { return m_locations.size(); }
    // Inserts, or replaces the value of an existing key.
    void setLocationValue(VKTEncodedDOMLocation value, VKTEncodedDOMLocation key);
    // The value, or the none location when \a key is absent.
    VKTEncodedDOMLocation locationValueForLocationKey(VKTEncodedDOMLocation key) const;
    void removeLocationValueForLocationKey(VKTEncodedDOMLocation key);
    // Calls \a block with each key and value, in key order.
    void enumerateLocationKeysAndValuesWithBlock(
        const std::function<void(VKTEncodedDOMLocation key, VKTEncodedDOMLocation value)> &block)
        const;

private:
    std::map<VKTEncodedDOMLocation, VKTEncodedDOMLocation> m_locations;
};

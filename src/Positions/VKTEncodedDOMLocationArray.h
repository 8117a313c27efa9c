#pragma once

#include "Positions/VKTEncodedDOMRange.h"

#include <functional>
#include <vector>

/*!
    \brief A growable array of encoded DOM locations, stored contiguously by value.

    Not thread-safe for writes; reads from several threads are fine.
*/
class VKTEncodedDOMLocationArray
{
public:
    quint64 count() const { return m_locations.size(); }
    void addLocation(VKTEncodedDOMLocation location) { m_locations.push_back(location); }
    // The caller keeps \a index below count() (a hard assertion otherwise).
    VKTEncodedDOMLocation locationAtIndex(quint64 index) const;
    // Calls \a block with each location, in order.
    void enumerateLocationsWithBlock(const std::function<void(VKTEncodedDOMLocation)> &block) const;

private:
    std::vector<VKTEncodedDOMLocation> m_locations;
};

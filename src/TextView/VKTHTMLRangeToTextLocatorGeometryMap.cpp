/*
 * Keeps geometries in one ordered map, where the comparator alone decides which ranges count as
 * the same key.
 */
#include "TextView/VKTHTMLRangeToTextLocatorGeometryMap.h"

#include <tuple>

bool VKTHTMLRangeCompare::operator()(VKTHTMLRange a, VKTHTMLRange b) const
{
    // Fields compare left to right, so (5, 0, 5, 3) sorts before (5, 0, 5, 7); leaving one out
    // would merge ranges that differ only there.
    return std::tuple(a.startLocation._elementID, a.startLocation._offsetValue,
                      a.endLocation._elementID, a.endLocation._offsetValue)
        < std::tuple(b.startLocation._elementID, b.startLocation._offsetValue,
                     b.endLocation._elementID, b.endLocation._offsetValue);
}

void VKTHTMLRangeToTextLocatorGeometryMap::insertGeometry(const VKTTextLocatorGeometry &geometry,
                                                          VKTHTMLRange range)
{
    // A plain insert would keep the old geometry of a range already present.
    m_map.insert_or_assign(range, geometry);
}

std::optional<VKTTextLocatorGeometry>
VKTHTMLRangeToTextLocatorGeometryMap::geometryForRange(VKTHTMLRange range) const
{
    const auto found = m_map.find(range);
    if (found == m_map.end())
        return std::nullopt;
    return found->second;
}

void VKTHTMLRangeToTextLocatorGeometryMap::removeGeometryForRange(VKTHTMLRange range)
{
    // Does nothing when the range is not a key.
    m_map.erase(range);
}

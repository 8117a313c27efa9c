#pragma once

#include "Positions/VKTHTMLRange.h"
#include "TextView/VKTTextLocatorGeometry.h"

#include <map>
#include <optional>

// Orders HTML ranges by start element id (unsigned), start offset (signed), end element id, end
// offset: element positions (-2 end, -1 start) sort before every text offset of an element.
struct VKTHTMLRangeCompare
{
    bool operator()(VKTHTMLRange a, VKTHTMLRange b) const;
};

/*!
    \brief The geometry cache of a text web view: an ordered map from HTML range to geometry,
    with logarithmic lookup, insertion and removal. A key is the same key exactly when all four
    fields are equal.
*/
class VKTHTMLRangeToTextLocatorGeometryMap
{
public:
    qsizetype count() const { return qsizetype(m_map.size()); }
    // Inserts, or replaces the geometry of a range that is already a key.
    void insertGeometry(const VKTTextLocatorGeometry &geometry, VKTHTMLRange range);
    // The geometry of exactly that range, or nothing.
    std::optional<VKTTextLocatorGeometry> geometryForRange(VKTHTMLRange range) const;
    void removeGeometryForRange(VKTHTMLRange range);

private:
    std::map<VKTHTMLRange, VKTTextLocatorGeometry, VKTHTMLRangeCompare> m_map;
};

/*
 * Orders edges in plain text by their code-unit index and hands an edge of any other kind to the
 * base class comparison.
 */
#include "Positions/VKTCodeUnitTextLocatorEdge.h"

#include "Positions/VKTTextRangeRelations_p.h"

VKTCodeUnitTextLocatorEdge::VKTCodeUnitTextLocatorEdge(quint64 location)
    : m_location(location)
{ }

QString VKTCodeUnitTextLocatorEdge::className() const
{
    return QStringLiteral("VKTCodeUnitTextLocatorEdge");
}

int VKTCodeUnitTextLocatorEdge::compare(const VKTLocatorEdge &other) const
{
    if (&other == this)
        return 0;
    // An edge of a subclass passes the cast and is compared by location too.
    const auto *edge = dynamic_cast<const VKTCodeUnitTextLocatorEdge *>(&other);
    if (!edge)
        return VKTLocatorEdge::compare(other);
    return VKTTextRangeRelations::compareLocations(m_location, edge->m_location);
}

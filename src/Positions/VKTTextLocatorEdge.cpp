/*
 * Represents one end of a text locator as a bare location, ordered numerically against its own
 * kind.
 */
#include "Positions/VKTTextLocatorEdge.h"

#include "Positions/VKTTextRangeRelations_p.h"

VKTTextLocatorEdge::VKTTextLocatorEdge(quint64 location)
    : m_location(location)
{ }

QString VKTTextLocatorEdge::className() const
{
    return QStringLiteral("VKTTextLocatorEdge");
}

int VKTTextLocatorEdge::compare(const VKTLocatorEdge &other) const
{
    if (&other == this)
        return 0;
    // Edges of any other kind are left to the base class's compare, which decides how they are
    // handled.
    const auto *edge = dynamic_cast<const VKTTextLocatorEdge *>(&other);
    if (!edge)
        return VKTLocatorEdge::compare(other);
    return VKTTextRangeRelations::compareLocations(m_location, edge->m_location);
}

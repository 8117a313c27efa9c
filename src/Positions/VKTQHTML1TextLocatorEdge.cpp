/*
 * Orders edges by position within this class and its subclasses, and hands other kinds to the base
 * comparison.
 */
#include "Positions/VKTQHTML1TextLocatorEdge.h"

#include "Positions/VKTTextRangeRelations_p.h"

VKTQHTML1TextLocatorEdge::VKTQHTML1TextLocatorEdge(quint64 location)
    : m_location(location)
{ }

QString VKTQHTML1TextLocatorEdge::className() const
{
    return QStringLiteral("VKTQHTML1TextLocatorEdge");
}

int VKTQHTML1TextLocatorEdge::compare(const VKTLocatorEdge &other) const
{
    if (&other == this)
        return 0;
    // Casting the pointer gives null for a foreign kind; casting the reference would throw.
    const auto *edge = dynamic_cast<const VKTQHTML1TextLocatorEdge *>(&other);
    if (!edge)
        return VKTLocatorEdge::compare(other);
    return VKTTextRangeRelations::compareLocations(m_location, edge->m_location);
}

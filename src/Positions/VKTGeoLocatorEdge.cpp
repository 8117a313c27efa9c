/*
 * Orders geographic points by latitude alone, so two edges on the same parallel compare as 0
 * whatever their longitudes.
 */
#include "Positions/VKTGeoLocatorEdge.h"

VKTGeoLocatorEdge::VKTGeoLocatorEdge(double latitude, double longitude)
    : m_latitude(latitude)
    , m_longitude(longitude)
{ }

QString VKTGeoLocatorEdge::className() const
{
    return QStringLiteral("VKTGeoLocatorEdge");
}

int VKTGeoLocatorEdge::compare(const VKTLocatorEdge &other) const
{
    if (&other == this)
        return 0;
    const auto *edge = dynamic_cast<const VKTGeoLocatorEdge *>(&other);
    if (!edge)
        return VKTLocatorEdge::compare(other);
    // Latitudes 52.5 against 48.0 give 1, the reverse gives -1.
    return m_latitude < edge->m_latitude ? -1 : (m_latitude > edge->m_latitude ? 1 : 0);
}

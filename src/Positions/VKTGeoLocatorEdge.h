#pragma once

#include "Positions/VKTLocatorEdge.h"

/*!
    \brief The start and end point of a geographic locator, both the locator's own point.

    Compares by latitude alone with edges of its class or a subclass, and by class name with all
    others.
*/
class VKTGeoLocatorEdge : public VKTLocatorEdge
{
public:
    VKTGeoLocatorEdge(double latitude, double longitude);

    QString className() const override;
    int compare(const VKTLocatorEdge &other) const override;

    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }

private:
    double m_latitude;
    double m_longitude;
};

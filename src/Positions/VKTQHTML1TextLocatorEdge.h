#pragma once

#include "Positions/VKTLocatorEdge.h"

#include <QtGlobal>

/*!
    \brief The start or end point of a QHTML1 text locator: one position of its range (the start
   edge at the range's location, the end edge at location + length).

    Compares by location with edges of its class or a subclass, and by class name with all others.
*/
class VKTQHTML1TextLocatorEdge : public VKTLocatorEdge
{
public:
    explicit VKTQHTML1TextLocatorEdge(quint64 location);

    QString className() const override;
    int compare(const VKTLocatorEdge &other) const override;

    quint64 location() const { return m_location; }

private:
    quint64 m_location;
};

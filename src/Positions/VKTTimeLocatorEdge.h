#pragma once

#include "Positions/VKTLocatorEdge.h"

#include "Platform/Foundation/MediaTime.h"

/*!
    \brief The start or end point of a time locator: one media time (the range's start, or its
    start + duration).

    Compares by MediaTime::compare with edges of its class or a subclass, and by class name with
    all others.
*/
class VKTTimeLocatorEdge : public VKTLocatorEdge
{
public:
    explicit VKTTimeLocatorEdge(const Platform::MediaTime &time);

    QString className() const override;
    int compare(const VKTLocatorEdge &other) const override;

    Platform::MediaTime time() const { return m_time; }

private:
    Platform::MediaTime m_time;
};

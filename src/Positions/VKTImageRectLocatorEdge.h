#pragma once

#include "Positions/VKTLocatorEdge.h"

#include "Platform/Foundation/Point.h"

#include <QtGlobal>

/*!
    \brief The start or end point of an image rectangle locator: a page index and a corner of the
    rectangle (the smallest corner for the start, the largest for the end).

    Against its own class (or a subclass) it orders by page index, then by the point's y; the x
    values take no part. Against other edges it falls back to the class names.
*/
class VKTImageRectLocatorEdge : public VKTLocatorEdge
{
public:
    VKTImageRectLocatorEdge(quint64 pageIndex, Platform::Point point);

    QString className() const override;
    int compare(const VKTLocatorEdge &other) const override;

    quint64 pageIndex() const { return m_pageIndex; }
    Platform::Point point() const { return m_point; }

private:
    quint64 m_pageIndex;
    Platform::Point m_point;
};

#pragma once

#include "Positions/VKTLocatorEdge.h"

#include "Platform/Foundation/Point.h"

#include <QtGlobal>

/*!
    \brief The start or end point of a PDF rectangle locator: a page index and a corner of the
    rectangle (the top right corner for the start, the bottom left corner for the end).

    Against its own class (or a subclass) it orders by page index, then top first: the larger y,
    truncated to a whole number, sorts first, so that a rectangle's start (its top) comes before
    its end (its bottom) in page space, where y grows upwards. The x values take no part. It sorts
    before every PDF text edge; against other edges it falls back to the class names.
*/
class VKTPDFRectLocatorEdge : public VKTLocatorEdge
{
public:
    VKTPDFRectLocatorEdge(quint64 pageIndex, Platform::Point point);

    QString className() const override;
    int compare(const VKTLocatorEdge &other) const override;

    quint64 pageIndex() const { return m_pageIndex; }
    Platform::Point point() const { return m_point; }

private:
    quint64 m_pageIndex;
    Platform::Point m_point;
};

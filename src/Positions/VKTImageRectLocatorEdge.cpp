/*
 * Holds one corner of an image rectangle and orders it among other edges.
 */
#include "Positions/VKTImageRectLocatorEdge.h"

VKTImageRectLocatorEdge::VKTImageRectLocatorEdge(quint64 pageIndex, Platform::Point point)
    : m_pageIndex(pageIndex)
    , m_point(point)
{ }

QString VKTImageRectLocatorEdge::className() const
{
    return QStringLiteral("VKTImageRectLocatorEdge");
}

int VKTImageRectLocatorEdge::compare(const VKTLocatorEdge &other) const
{
    if (&other == this)
        return 0;
    const auto *edge = dynamic_cast<const VKTImageRectLocatorEdge *>(&other);
    if (!edge)
        return VKTLocatorEdge::compare(other);
    // The page decides first, by comparison, as an unsigned difference would wrap.
    if (m_pageIndex != edge->m_pageIndex)
        return m_pageIndex < edge->m_pageIndex ? -1 : 1;
    const double a = m_point.y;
    const double b = edge->m_point.y;
    // Corners at equal height compare as 0 even when their x values differ.
    return a < b ? -1 : (a > b ? 1 : 0);
}

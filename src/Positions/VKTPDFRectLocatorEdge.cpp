/*
 * Orders a corner of a PDF rectangle among locator edges, deciding by identity first, then by
 * class, then by page and height.
 */
#include "Positions/VKTPDFRectLocatorEdge.h"

#include "Positions/VKTDoubleConversion_p.h"
#include "Positions/VKTPDFTextLocatorEdge.h"

VKTPDFRectLocatorEdge::VKTPDFRectLocatorEdge(quint64 pageIndex, Platform::Point point)
    : m_pageIndex(pageIndex)
    , m_point(point)
{ }

QString VKTPDFRectLocatorEdge::className() const
{
    return QStringLiteral("VKTPDFRectLocatorEdge");
}

int VKTPDFRectLocatorEdge::compare(const VKTLocatorEdge &other) const
{
    if (&other == this)
        return 0;
    // The text edge answers 1 for the same pair; the two signs must stay opposite or sorting mixed
    // edges becomes inconsistent.
    if (dynamic_cast<const VKTPDFTextLocatorEdge *>(&other))
        return -1;
    const auto *edge = dynamic_cast<const VKTPDFRectLocatorEdge *>(&other);
    if (!edge)
        return VKTLocatorEdge::compare(other);
    if (m_pageIndex != edge->m_pageIndex)
        return m_pageIndex < edge->m_pageIndex ? -1 : 1;
    // Truncated as signed numbers, so that a point below the page's origin keeps its place.
    const qint64 a = VKTDoubleConversion::truncatedSigned(m_point.y);
    const qint64 b = VKTDoubleConversion::truncatedSigned(edge->m_point.y);
    // On one page, y 700.9 against 100.5 gives -1, while 700.9 and 700.2 both truncate to 700 and
    // give 0.
    return a > b ? -1 : (a < b ? 1 : 0);
}

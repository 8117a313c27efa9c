/*
 * Orders the end points of PDF text among locator edges, with the page outranking the location:
 * page 1, location 900 sorts before page 2, location 3.
 */
#include "Positions/VKTPDFTextLocatorEdge.h"

#include "Positions/VKTPDFRectLocatorEdge.h"

VKTPDFTextLocatorEdge::VKTPDFTextLocatorEdge(quint64 pageIndex, quint64 location)
    : m_pageIndex(pageIndex)
    , m_location(location)
{ }

QString VKTPDFTextLocatorEdge::className() const
{
    return QStringLiteral("VKTPDFTextLocatorEdge");
}

int VKTPDFTextLocatorEdge::compare(const VKTLocatorEdge &other) const
{
    if (&other == this)
        return 0;
    // Mirrors the -1 that the rectangle edge returns for this pair.
    if (dynamic_cast<const VKTPDFRectLocatorEdge *>(&other))
        return 1;
    // The cast admits subclasses too; edges of other classes are left to the base class.
    const auto *edge = dynamic_cast<const VKTPDFTextLocatorEdge *>(&other);
    if (!edge)
        return VKTLocatorEdge::compare(other);
    if (m_pageIndex != edge->m_pageIndex)
        return m_pageIndex < edge->m_pageIndex ? -1 : 1;
    const double a = double(m_location);
    const double b = double(edge->m_location);
    return a < b ? -1 : (a > b ? 1 : 0);
}

#pragma once

#include "Positions/VKTLocatorEdge.h"

#include <QtGlobal>

/*!
    \brief The start or end point of a PDF text locator: a page index and a character location.

    Against its own class (or a subclass) it orders by page index, then by location; it sorts
    after every PDF rectangle edge; against other edges it falls back to the class names.
*/
class VKTPDFTextLocatorEdge : public VKTLocatorEdge
{
public:
    VKTPDFTextLocatorEdge(quint64 pageIndex, quint64 location);

    QString className() const override;
    int compare(const VKTLocatorEdge &other) const override;

    quint64 pageIndex() const { return m_pageIndex; }
    quint64 location() const { return m_location; }

private:
    quint64 m_pageIndex;
    quint64 m_location;
};

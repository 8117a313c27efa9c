#include "Positions/VKTTimeLocatorEdge.h"

VKTTimeLocatorEdge::VKTTimeLocatorEdge(const Platform::MediaTime &time)
    : m_time(time)
{ }

QString VKTTimeLocatorEdge::className() const
{
    return QStringLiteral("VKTTimeLocatorEdge");
}

int VKTTimeLocatorEdge::compare(const VKTLocatorEdge &other) const
{
    if (&other == this)
        return 0;
    const auto *edge = dynamic_cast<const VKTTimeLocatorEdge *>(&other);
    if (!edge)
        return VKTLocatorEdge::compare(other);
    return Platform::MediaTime::compare(m_time, edge->m_time);
}

/*
 * Keeps a text range, its affinity and a collapsible flag as three keyed properties. The range is
 * held in boxed form alone: setNaturalRange boxes its argument and passes it to setRange, and
 * naturalRange unboxes m_range on each call, so there is no second copy to keep in step.
 */
#include "Margin/VKTTextOverlay.h"

#include "Platform/Text/StringFormat.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTTextOverlay::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTTextOverlay>(u"VKTTextOverlay"_s)
              .property(u"collapsible"_s, &VKTTextOverlay::isCollapsible,
                        &VKTTextOverlay::setCollapsible)
              .property(u"range"_s, &VKTTextOverlay::range, &VKTTextOverlay::setRange)
              .property(u"affinity"_s, &VKTTextOverlay::affinity, &VKTTextOverlay::setAffinity)
              .build();
    return info;
}

VKTTextOverlay::VKTTextOverlay() = default;
VKTTextOverlay::~VKTTextOverlay() = default;

void VKTTextOverlay::setCollapsible(bool collapsible)
{
    changeValueForKey(u"collapsible"_s, [&] { m_collapsible = collapsible; });
}

void VKTTextOverlay::setRange(const QVariant &range)
{
    changeValueForKey(u"range"_s, [&] { m_range = range; });
}

VKTNaturalRange VKTTextOverlay::naturalRange() const
{
    return VKTNaturalRangeBoxing::naturalRangeValue(m_range);
}

void VKTTextOverlay::setNaturalRange(VKTNaturalRange range)
{
    // Going through setRange keeps "range" the one key under which the change is reported;
    // naturalRange is not registered as a property.
    setRange(VKTNaturalRangeBoxing::valueWithNaturalRange(range));
}

void VKTTextOverlay::setAffinity(quint64 affinity)
{
    changeValueForKey(u"affinity"_s, [&] { m_affinity = affinity; });
}

QString VKTTextOverlay::description() const
{
    // The flag is widened to int to suit the numeric %hhd.
    return Platform::stringWithFormat(u"%@  %@  aff %lu  coll %hhd"_s,
                                      { VKTOverlay::description(), m_range,
                                        QVariant::fromValue(m_affinity),
                                        QVariant::fromValue(int(m_collapsible)) });
}

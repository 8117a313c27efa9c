/*
 * Holds a text range and a media time, each registered as a key and each written through
 * changeValueForKey. Neither setter looks at the other value, so whoever moves a timestamp sets
 * range and time in two calls, and observers see two changes.
 */
#include "Margin/VKTSynchroListEntryTextOverlay.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTSynchroListEntryTextOverlay::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTSynchroListEntryTextOverlay>(
                                 u"VKTSynchroListEntryTextOverlay"_s)
                                 .property(u"range"_s, &VKTSynchroListEntryTextOverlay::range,
                                           &VKTSynchroListEntryTextOverlay::setRange)
                                 .property(u"time"_s, &VKTSynchroListEntryTextOverlay::time,
                                           &VKTSynchroListEntryTextOverlay::setTime)
                                 .build();
    return info;
}

VKTSynchroListEntryTextOverlay::VKTSynchroListEntryTextOverlay()
{
    setCanBeDoubleClicked(true);
}

VKTSynchroListEntryTextOverlay::~VKTSynchroListEntryTextOverlay() = default;

void VKTSynchroListEntryTextOverlay::setRange(const QVariant &range)
{
    // Nothing is compared first: storing an equal range is reported as a change too.
    changeValueForKey(u"range"_s, [&] { m_range = range; });
}

void VKTSynchroListEntryTextOverlay::setTime(const Platform::MediaTime &time)
{
    changeValueForKey(u"time"_s, [&] { m_time = time; });
}

#pragma once

#include "Margin/VKTOverlay.h"
#include "Platform/Foundation/MediaTime.h"

/*!
    \brief A transcript timestamp shown as a caret in the text: a zero-length range in the data
    source's terms and the time it stands for. Double-clickable from the start.
*/
class VKTSynchroListEntryTextOverlay : public VKTOverlay
{
    TAVREL_OBJECT(VKTSynchroListEntryTextOverlay, VKTOverlay)
public:
    VKTSynchroListEntryTextOverlay();
    ~VKTSynchroListEntryTextOverlay() override;

    QVariant range() const { return m_range; }
    void setRange(const QVariant &range);
    // All fields zero by default.
    Platform::MediaTime time() const { return m_time; }
    void setTime(const Platform::MediaTime &time);

private:
    QVariant m_range;
    Platform::MediaTime m_time;
};

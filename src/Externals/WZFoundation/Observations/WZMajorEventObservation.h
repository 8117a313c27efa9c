#pragma once

#include "Externals/WZFoundation/Observations/WZCancellable.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QEvent;

// The event types a major-event observation hears, as bits of an event mask: left, right and
// other mouse buttons down and up, other-mouse drags, key down and up, modifier changes and the
// end of a gesture.
inline constexpr quint64 WZMajorEventMask = 0xE101C1E;

/*!
    \brief The application's local event monitor, as the AppKit layer provides it.

    The AppKit layer implements this over the application's event filter and installs it with
    WZMajorEventObservation::setLocalEventMonitor(). The monitor calls each handler on the main
    thread for every event whose type bit is in the mask, and passes the event on unchanged.
*/
class WZLocalEventMonitor
{
public:
    virtual ~WZLocalEventMonitor();

    // Returns a token for removeMonitor(); 0 is never a token.
    virtual quint64 addLocalMonitorForEvents(quint64 mask,
                                             std::function<void(const QEvent &)> handler)
        = 0;
    virtual void removeMonitor(quint64 token) = 0;
};

/*!
    \brief Calls a block for every major local input event of the application (WZMajorEventMask).

    Without an installed monitor the observation is live but hears nothing. The event is never
    swallowed or replaced. Release it cancelled: a live one reports a soft assertion and cancels.

    \note Main thread.
*/
class WZMajorEventObservation final : public WZCancellable,
                                      public std::enable_shared_from_this<WZMajorEventObservation>
{
    struct PrivateTag
    {
    };

public:
    using Block = std::function<void(WZMajorEventObservation &, const QEvent &)>;

    // Hard parameter assertion on \a block.
    [[nodiscard]] static std::shared_ptr<WZMajorEventObservation> observationWithBlock(Block block);

    WZMajorEventObservation(PrivateTag, Block block);
    ~WZMajorEventObservation() override;

    void cancel() override;
    bool isCancelled() const override { return m_cancelled.load(); }
    QString description() const;

    // Installs the monitor that later observations use (not owned; null: none).
    static void setLocalEventMonitor(WZLocalEventMonitor *monitor);
    static WZLocalEventMonitor *localEventMonitor();

private:
    Block m_block;
    std::atomic<bool> m_cancelled { false };
    WZLocalEventMonitor *m_monitor = nullptr;
    quint64 m_monitorToken = 0;
};

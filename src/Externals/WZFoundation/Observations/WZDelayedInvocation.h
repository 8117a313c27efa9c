#pragma once

#include "Externals/WZFoundation/Observations/WZCancellable.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoopMode.h"
#include "Platform/Foundation/WeakRef.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class Timer;
}

// Posted on the default centre, with no sender, when a pause of delayed invocations ends.
inline const QString WZDelayedInvocationCheckpointNotification
    = QStringLiteral("WZDelayedInvocationCheckpointNotification");

/*!
    \brief Coalesces work: a block runs once on the main run loop after a delay, and asking again
    while it is pending changes nothing.

    \code
    m_fit = WZDelayedInvocation::delayedInvocationWithBlock([this] { fitColumns(); },
                                                            u"column fit"_s);
    m_fit->setDelay(0.1);
    ...
    m_fit->schedule();   // any number of times in a burst: fitColumns() runs once
    \endcode

    A pausable invocation (options without OptionNotPausable) whose timer comes due while a
    process-wide pause is active waits; when the pause ends the checkpoint notification runs every
    waiting one at once, also ahead of its own delay. Destroying an invocation cancels it; its
    timer holds it only weakly.

    \note Main thread only: scheduling, the timers and the pause state.
*/
class WZDelayedInvocation final : public WZCancellable
{
public:
    using Block = std::function<void()>;
    // Option bits.
    static constexpr quint64 OptionNotPausable = 1;
    static constexpr quint64 OptionTrace = 2;

    // Hard parameter assertion on \a block. A pausable invocation listens to the checkpoint
    // notification from here on.
    WZDelayedInvocation(Block block, quint64 options, const QString &name);
    WZDelayedInvocation(Block block, const QString &name);
    ~WZDelayedInvocation() override;

    WZDelayedInvocation(const WZDelayedInvocation &) = delete;
    WZDelayedInvocation &operator=(const WZDelayedInvocation &) = delete;

    [[nodiscard]] static std::shared_ptr<WZDelayedInvocation>
    delayedInvocationWithBlock(Block block, quint64 options, const QString &name);
    [[nodiscard]] static std::shared_ptr<WZDelayedInvocation>
    delayedInvocationWithBlock(Block block, const QString &name);
    static std::shared_ptr<WZDelayedInvocation>
    scheduleDelayedInvocationWithBlock(Block block, quint64 options, const QString &name);
    static std::shared_ptr<WZDelayedInvocation>
    scheduleDelayedInvocationWithBlock(Block block, const QString &name);
    // \a selector is called with the target; the target is held weakly and a target that has
    // gone away makes the run do nothing.
    [[nodiscard]] static std::shared_ptr<WZDelayedInvocation>
    delayedInvocationWithTarget(Platform::Object *target,
                                std::function<void(Platform::Object *)> selector, quint64 options,
                                const QString &name);
    [[nodiscard]] static std::shared_ptr<WZDelayedInvocation>
    delayedInvocationWithTarget(Platform::Object *target,
                                std::function<void(Platform::Object *)> selector,
                                const QString &name);

    // Starts the timer unless one is pending (a pending invocation keeps its first deadline).
    // From inside the invocation's own block: soft assertion "Delayed invocation is already
    // executing", nothing changes. An empty mode list: hard assertion "No run loop mode
    // specified".
    void schedule();
    // Runs the block now, whatever the pause, cancelled or scheduled state; then the invocation
    // is finished and its timer is dropped.
    void invoke();
    void cancel() override;

    bool isCancelled() const override { return m_cancelled; }
    bool isScheduled() const { return m_scheduled; }
    bool isFinished() const { return m_finished; }
    bool isExecuting() const { return m_executing; }
    // Scheduled, not cancelled and not finished.
    bool isPending() const { return m_scheduled && !m_cancelled && !m_finished; }

    quint64 options() const { return m_options; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // Seconds; nullopt reads as 0.
    std::optional<double> delay() const { return m_delay; }
    void setDelay(std::optional<double> seconds) { m_delay = seconds; }
    // The modes of the main run loop the timer fires in; nullopt means the default mode only.
    std::optional<Platform::RunLoopModes> runLoopModes() const { return m_runLoopModes; }
    void setRunLoopModes(std::optional<Platform::RunLoopModes> modes) { m_runLoopModes = modes; }
    // A free slot for the caller; never read here.
    QVariant userData() const { return m_userData; }
    void setUserData(const QVariant &data) { m_userData = data; }
    // With OptionTrace: the call stack at the last scheduling.
    QStringList trace() const { return m_trace; }
    // The pending timer, null when none.
    std::shared_ptr<Platform::Timer> timer() const { return m_timer; }

    // "<WZDelayedInvocation: 0x...>{name=..., executing=0, scheduled=1, finished=0, timer=...}".
    QString description() const;

private:
    void checkpointForTimer();
    void checkpointForNotification();
    void dropTimer();

    const Block m_block;
    const quint64 m_options;
    QString m_name;
    std::optional<double> m_delay;
    std::optional<Platform::RunLoopModes> m_runLoopModes;
    QVariant m_userData;
    std::shared_ptr<Platform::Timer> m_timer;
    QStringList m_trace;
    bool m_scheduled = false;
    bool m_cancelled = false;
    bool m_finished = false;
    bool m_executing = false;
    Platform::NotificationCenter::ObserverToken m_checkpointToken = 0;
};

/*!
    \brief The animation grouping a window ordering runs in, as the AppKit layer reports it.

    The AppKit layer implements this over its window animations and installs a provider with
    WZDelayedInvocationSetAnimationContextProvider(); without one there is never a current
    context and window animations add no pause.
*/
class WZAnimationContext
{
public:
    virtual ~WZAnimationContext();

    // The handler run once when the grouping's animations complete; may be empty.
    virtual std::function<void()> completionHandler() const = 0;
    virtual void setCompletionHandler(std::function<void()> handler) = 0;
};

using WZAnimationContextProvider = std::function<std::shared_ptr<WZAnimationContext>()>;

// Process-wide pause of pausable delayed invocations. Main thread only.
bool WZDelayedInvocationIsPauseActive();
void WZDelayedInvocationIncreasePauseCount();
// Hard assertion "Invalid pause count: 0" at 0 (the count stays 0); posts the checkpoint
// notification when the count goes from 1 to 0.
void WZDelayedInvocationDecreasePauseCount();
// Adds 1 now and subtracts 1 when a one-shot timer of \a seconds fires (default and modal-panel
// modes).
void WZDelayedInvocationRegisterPauseWithDuration(double seconds);
// Adds 1, runs \a block, and subtracts 1 when a zero-second timer fires (also when the block
// throws).
void WZDelayedInvocationPausedDuringBlock(const std::function<void()> &block);
// Holds pausable invocations back until the current animation context completes. The context's
// earlier completion handler, if any, still runs first.
void WZDelayedInvocationAddPauseForWindowAnimation();
// Installs the source of the current animation context (empty: none).
void WZDelayedInvocationSetAnimationContextProvider(WZAnimationContextProvider provider);

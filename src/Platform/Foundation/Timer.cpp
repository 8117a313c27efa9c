/*
 * Implements timers that hold a callback, a fire date and their modes, while the main run loop
 * decides when they fire. Scheduling makes a timer and hands it to the loop; invalidating takes it
 * out and drops the callback.
 */
#include "Platform/Foundation/Timer.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/RunLoop.h"

#include <QObject>
#include <QPointer>

namespace Platform {

namespace {
// Repeating timers below this interval would keep the loop busy.
constexpr Clock::Duration MinimumRepeatInterval = std::chrono::microseconds(100);
} // namespace

// Negative delays become 0, and a repeating interval is at least 100 microseconds, so the loop can
// divide by it.
Timer::Timer(Clock::Duration interval, bool repeats, Callback callback)
    : m_interval(repeats ? std::max(interval, MinimumRepeatInterval)
                         : std::max(interval, Clock::Duration::zero()))
    , m_repeats(repeats)
    , m_callback(std::make_shared<const Callback>(std::move(callback)))
    , m_fireDate(Clock::currentTime() + m_interval)
{ }

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::make(Clock::Duration interval, bool repeats, Callback callback)
{
    TAVREL_PARAMETER_ASSERT(callback);
    return std::shared_ptr<Timer>(new Timer(interval, repeats, std::move(callback)));
}

std::shared_ptr<Timer> Timer::schedule(Clock::Duration interval, bool repeats, Callback callback,
                                       RunLoopModes modes)
{
    std::shared_ptr<Timer> timer = make(interval, repeats, std::move(callback));
    RunLoop::main().addTimer(timer, modes);
    return timer;
}

// The body is skipped once the target is destroyed, but the timer itself stays scheduled.
Timer::Callback Timer::weakly(QObject *target, std::function<void(Timer &)> body)
{
    return [guard = QPointer<QObject>(target), body = std::move(body)](Timer &timer) {
        if (guard)
            body(timer);
    };
}

void Timer::invalidate()
{
    // The exchange lets exactly one caller do the teardown.
    if (!m_valid.exchange(false))
        return;
    // Called before m_mutex is taken: the loop locks its list first and then a timer, and the
    // opposite order could deadlock.
    RunLoop::main().removeTimer(this);
    std::shared_ptr<const Callback> released;
    {
        QMutexLocker locker(&m_mutex);
        released = std::move(m_callback);
        m_modes = {};
    }
    // A callback that is running right now keeps its own reference; it is released when it
    // returns.
}

// Runs the callback at once on the calling thread, whatever the mode, and leaves a repeating
// timer's fire date alone.
void Timer::fire()
{
    if (!isValid())
        return;
    std::shared_ptr<const Callback> callback = callbackForFiring();
    if (!m_repeats)
        invalidate();
    if (callback)
        (*callback)(*this);
}

std::shared_ptr<const Timer::Callback> Timer::callbackForFiring()
{
    QMutexLocker locker(&m_mutex);
    return m_callback;
}

Clock::TimePoint Timer::fireDate() const
{
    QMutexLocker locker(&m_mutex);
    return m_fireDate;
}

RunLoopModes Timer::modes() const
{
    QMutexLocker locker(&m_mutex);
    return m_modes;
}

} // namespace Platform

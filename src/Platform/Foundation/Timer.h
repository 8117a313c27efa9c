#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoopMode.h"

#include <QMutex>

#include <atomic>
#include <functional>
#include <memory>

class QObject;

namespace Platform {

class RunLoop;

/*!
    \brief A one-shot or repeating timer of the main run loop.

        auto timer = Platform::Timer::make(std::chrono::milliseconds(200), true,
                                           [](Platform::Timer &) { updateView(); });
        Platform::RunLoop::main().addTimer(timer, Platform::RunLoopMode::ModalPanel);
        ...
        timer->invalidate();

    A timer fires on the main thread when its fire date has come and the run loop is in one of
    the timer's modes; while the loop is in another mode it waits, and fires once the loop is
    back in one of its modes. A one-shot timer is invalidated just before its callback runs; a
    repeating one moves its fire date on by whole intervals past the current time (missed
    firings are dropped, not caught up). The run loop holds a scheduled timer until it is
    invalidated; the callback is released on invalidation.

    The callback holds whatever it captures strongly. Where the target must not be kept alive,
    wrap the callback with weakly(): the timer then does nothing once the target is gone.

    \note make(), invalidate(), isValid() and the getters may be called from any thread.
    Callbacks always run on the main thread. Invalidating a timer from inside its own callback,
    or inside another timer's callback, is safe.
*/
class Timer : public std::enable_shared_from_this<Timer>
{
public:
    using Callback = std::function<void(Timer &)>;

    // A timer that is not yet scheduled; its fire date is now + \a interval. A repeating timer's
    // interval is at least 0.1 ms. A hard parameter assertion fails on an empty callback.
    [[nodiscard]] static std::shared_ptr<Timer> make(Clock::Duration interval, bool repeats,
                                                     Callback callback);
    // A timer made and added to the main run loop in \a modes.
    static std::shared_ptr<Timer> schedule(Clock::Duration interval, bool repeats,
                                           Callback callback,
                                           RunLoopModes modes = RunLoopMode::Default);

    // Callbacks that hold their target weakly and do nothing once it is gone.
    template<typename T>
    [[nodiscard]] static Callback weakly(std::weak_ptr<T> target,
                                         std::function<void(T &, Timer &)> body)
    {
        return [target = std::move(target), body = std::move(body)](Timer &timer) {
            if (const std::shared_ptr<T> strong = target.lock())
                body(*strong, timer);
        };
    }
    [[nodiscard]] static Callback weakly(QObject *target, std::function<void(Timer &)> body);

    ~Timer();

    // Stops the timer for good and releases its callback. Idempotent.
    void invalidate();
    bool isValid() const { return m_valid.load(); }
    // Runs the callback now, on the calling thread, if the timer is valid; a one-shot timer is
    // invalidated first. A repeating timer keeps its schedule.
    void fire();

    Clock::TimePoint fireDate() const;
    Clock::Duration timeInterval() const { return m_interval; }
    bool repeats() const { return m_repeats; }
    // The modes the timer was added in; empty while it is not scheduled.
    RunLoopModes modes() const;

private:
    friend class RunLoop;
    Timer(Clock::Duration interval, bool repeats, Callback callback);
    std::shared_ptr<const Callback> callbackForFiring();

    const Clock::Duration m_interval;
    const bool m_repeats;
    std::atomic<bool> m_valid { true };
    mutable QMutex m_mutex; // guards the members below
    std::shared_ptr<const Callback> m_callback;
    Clock::TimePoint m_fireDate;
    RunLoopModes m_modes;
    quint64 m_sequence = 0; // order of scheduling, breaks ties between equal fire dates
};

} // namespace Platform

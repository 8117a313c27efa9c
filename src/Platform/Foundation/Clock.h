#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace Platform {

/*!
    \brief The time source of run-loop timers, delayed performs and delayed dispatch.

    Times are monotonic nanoseconds since the clock's own epoch; they never go back and have no
    relation to the wall clock. The process uses one clock, Clock::current(): the system's steady
    clock unless a test installs a ManualClock, which only moves when the test advances it.

    Whoever waits for a time (the run loop, delayed dispatch) registers an advance listener; a
    manual clock calls the listeners after every advance so that due work is found without any
    real time passing. The system clock never calls them: real waits use real timers.

    \note Thread-safe: now() and the listener registry may be used from any thread. Listeners
    run on the thread that advances the clock.
*/
class Clock
{
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::nanoseconds; // since the clock's epoch

    virtual ~Clock();

    virtual TimePoint now() const = 0;
    // Whether the clock follows real time, so that waiting in real time makes it advance.
    virtual bool isRealTime() const = 0;

    // The clock in use; the system clock unless setCurrent() installed another. Never null.
    static std::shared_ptr<Clock> current();
    // Installs \a clock (null restores the system clock) and tells the listeners.
    static void setCurrent(std::shared_ptr<Clock> clock);
    // The current clock's time.
    static TimePoint currentTime() { return current()->now(); }

    // Listeners are told after the current clock advanced or was replaced. Returns a token.
    static int addAdvanceListener(std::function<void()> listener);
    static void removeAdvanceListener(int token);

protected:
    static void notifyAdvanced();
};

// The system's steady clock.
class SystemClock final : public Clock
{
public:
    TimePoint now() const override;
    bool isRealTime() const override { return true; }
};

/*!
    \brief A clock for tests: it starts at zero and only moves when advance() is called.

        auto clock = std::make_shared<Platform::ManualClock>();
        Platform::Clock::setCurrent(clock);
        ...
        clock->advance(std::chrono::milliseconds(200)); // due timers fire on the next pump
*/
class ManualClock final : public Clock
{
public:
    TimePoint now() const override;
    bool isRealTime() const override { return false; }

    // Moves the clock forward by \a step (negative steps are ignored) and tells the listeners.
    void advance(Duration step);

private:
    std::atomic<long long> m_now { 0 };
};

} // namespace Platform

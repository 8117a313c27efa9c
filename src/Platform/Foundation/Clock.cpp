/*
 * Keeps the process's current clock and its advance listeners in one registry guarded by a mutex.
 * Replacing the clock and advancing a manual one both end in notifyAdvanced(), which copies the
 * listener table under the lock and calls the copies after releasing it.
 */
#include "Platform/Foundation/Clock.h"

#include <QMutex>

#include <map>

namespace Platform {

namespace {

struct ClockRegistry
{
    QMutex mutex;
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    // Keyed by token, and tokens count up from 1, so listeners are called in the order they were
    // added.
    std::map<int, std::function<void()>> listeners;
    int nextToken = 1;
};

ClockRegistry &registry()
{
    // Leaked on purpose: worker threads may still read the clock while statics are destroyed.
    static ClockRegistry *instance = new ClockRegistry;
    return *instance;
}

} // namespace

Clock::~Clock() = default;

std::shared_ptr<Clock> Clock::current()
{
    ClockRegistry &r = registry();
    QMutexLocker locker(&r.mutex);
    return r.clock;
}

void Clock::setCurrent(std::shared_ptr<Clock> clock)
{
    {
        ClockRegistry &r = registry();
        QMutexLocker locker(&r.mutex);
        r.clock = clock ? std::move(clock) : std::make_shared<SystemClock>();
    }
    // Stays outside the block above: notifyAdvanced() locks the same non-recursive mutex, so
    // calling it with the lock held would deadlock.
    notifyAdvanced();
}

int Clock::addAdvanceListener(std::function<void()> listener)
{
    ClockRegistry &r = registry();
    QMutexLocker locker(&r.mutex);
    const int token = r.nextToken++;
    r.listeners.emplace(token, std::move(listener));
    return token;
}

void Clock::removeAdvanceListener(int token)
{
    ClockRegistry &r = registry();
    QMutexLocker locker(&r.mutex);
    r.listeners.erase(token);
}

void Clock::notifyAdvanced()
{
    std::map<int, std::function<void()>> listeners;
    {
        ClockRegistry &r = registry();
        QMutexLocker locker(&r.mutex);
        listeners = r.listeners;
    }
    // Called outside the lock: a listener may read the clock or register work.
    for (const auto &entry : listeners)
        entry.second();
}

Clock::TimePoint SystemClock::now() const
{
    return std::chrono::duration_cast<TimePoint>(
        std::chrono::steady_clock::now().time_since_epoch());
}

Clock::TimePoint ManualClock::now() const
{
    return TimePoint(m_now.load());
}

void ManualClock::advance(Duration step)
{
    if (step.count() <= 0)
        return;
    m_now.fetch_add(step.count());
    // The listeners are shared by the whole process, so they are told even when this clock is not
    // the installed one.
    notifyAdvanced();
}

} // namespace Platform

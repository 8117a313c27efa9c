#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Platform {

/*!
    \brief A counting semaphore: wait() takes one unit, signal() gives one back.

    A semaphore made with 0 lets one thread wait until another signals it is done. The timeouts
    are real time (they guard against a partner that never answers), not Clock::current().

    \note Thread-safe.
*/
class Semaphore
{
public:
    explicit Semaphore(long value = 0);

    void signal();
    // Waits until a unit is available and takes it.
    void wait();
    // The same, giving up after \a timeout; returns whether a unit was taken.
    bool wait(std::chrono::nanoseconds timeout);

private:
    std::mutex m_mutex;
    std::condition_variable m_available;
    long m_value;
};

} // namespace Platform

#include "Platform/Foundation/Semaphore.h"

namespace Platform {

Semaphore::Semaphore(long value)
    : m_value(value)
{ }

void Semaphore::signal()
{
    // Notified under the lock: a waiter that returns may destroy the semaphore at once, so
    // nothing of it may be touched after the lock is released.
    std::lock_guard<std::mutex> locker(m_mutex);
    ++m_value;
    m_available.notify_one();
}

void Semaphore::wait()
{
    std::unique_lock<std::mutex> locker(m_mutex);
    m_available.wait(locker, [this] { return m_value > 0; });
    --m_value;
}

bool Semaphore::wait(std::chrono::nanoseconds timeout)
{
    std::unique_lock<std::mutex> locker(m_mutex);
    if (!m_available.wait_for(locker, timeout, [this] { return m_value > 0; }))
        return false;
    --m_value;
    return true;
}

} // namespace Platform

#pragma once

#include "Platform/Foundation/Clock.h"

#include <functional>
#include <memory>

namespace Platform {

class DispatchQueue;

/*!
    \brief A repeating timer whose handler runs as work of a dispatch queue.

        auto timer = Platform::DispatchTimer::start(Platform::DispatchQueue::global(),
                                                    100ms, 100ms, [monitor] { poll(monitor); });
        ...
        timer->cancel();

    The first tick comes \a initialDelay after start(), the next ones every \a interval after
    the previous tick was due (on Clock::current()). Ticks never overlap: the next one is queued
    when the handler has returned, and ticks missed meanwhile are dropped. The timer runs until
    it is cancelled (dropping the last handle does not stop it); cancel() releases the handler.

    \note Thread-safe; cancel() may be called from the handler itself. A tick that has already
    begun when cancel() is called on another thread finishes.
*/
class DispatchTimer
{
public:
    [[nodiscard]] static std::shared_ptr<DispatchTimer> start(DispatchQueue &queue,
                                                              Clock::Duration initialDelay,
                                                              Clock::Duration interval,
                                                              std::function<void()> handler);

    ~DispatchTimer();

    void cancel();
    bool isCancelled() const;

private:
    struct Private;
    explicit DispatchTimer(std::shared_ptr<Private> d);
    std::shared_ptr<Private> const d;
};

} // namespace Platform

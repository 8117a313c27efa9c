#include "Platform/Foundation/DispatchTimer.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"

#include <QMutex>

#include <algorithm>
#include <atomic>

namespace Platform {

namespace {
// Below this interval a repeating timer would keep a thread busy.
constexpr Clock::Duration MinimumInterval = std::chrono::microseconds(100);
} // namespace

struct DispatchTimer::Private : std::enable_shared_from_this<DispatchTimer::Private>
{
    std::shared_ptr<DispatchQueue> queue;
    Clock::Duration interval {};
    std::atomic<bool> cancelled { false };
    QMutex mutex; // guards handler
    std::shared_ptr<const std::function<void()>> handler; // null once cancelled

    // Queues the tick that is due at \a due; the pending work keeps the timer alive.
    void scheduleTick(Clock::TimePoint due)
    {
        queue->afterDeadline(due, [self = shared_from_this(), due] {
            // A late tick runs once and stands for the ticks it missed: the grid moves on to the
            // last tick time that has passed.
            const Clock::TimePoint now = Clock::currentTime();
            const Clock::TimePoint aligned
                = now > due ? due + self->interval * ((now - due) / self->interval) : due;
            std::shared_ptr<const std::function<void()>> handler;
            {
                QMutexLocker locker(&self->mutex);
                handler = self->handler;
            }
            if (!handler)
                return;
            (*handler)();
            if (!self->cancelled.load())
                self->scheduleTick(aligned + self->interval);
        });
    }
};

DispatchTimer::DispatchTimer(std::shared_ptr<Private> d)
    : d(std::move(d))
{ }

DispatchTimer::~DispatchTimer() = default;

std::shared_ptr<DispatchTimer> DispatchTimer::start(DispatchQueue &queue,
                                                    Clock::Duration initialDelay,
                                                    Clock::Duration interval,
                                                    std::function<void()> handler)
{
    TAVREL_PARAMETER_ASSERT(handler);
    auto d = std::make_shared<Private>();
    d->queue = queue.shared_from_this();
    d->interval = std::max(interval, MinimumInterval);
    d->handler = std::make_shared<const std::function<void()>>(std::move(handler));
    d->scheduleTick(Clock::currentTime() + std::max(initialDelay, Clock::Duration::zero()));
    return std::shared_ptr<DispatchTimer>(new DispatchTimer(std::move(d)));
}

void DispatchTimer::cancel()
{
    d->cancelled.store(true);
    std::shared_ptr<const std::function<void()>> released;
    QMutexLocker locker(&d->mutex);
    released = std::move(d->handler);
    locker.unlock();
    // A tick running right now holds its own reference; the handler goes when it returns.
}

bool DispatchTimer::isCancelled() const
{
    return d->cancelled.load();
}

} // namespace Platform

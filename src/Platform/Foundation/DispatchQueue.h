#pragma once

#include "Platform/Foundation/Clock.h"

#include <QString>

#include <functional>
#include <memory>

namespace Platform {

/*!
    \brief Queues of work: the main queue, the global concurrent queue and serial queues.

        auto queue = Platform::DispatchQueue::makeSerial(QStringLiteral("VKTProgressMonitor"));
        queue->async([] { ... });                       // FIFO, one at a time
        queue->sync([&] { value = m_value; });          // waits for its turn
        Platform::DispatchQueue::main().async([] { ... });

    - The main queue posts its work to the Qt event loop of the main thread. Posted work runs in
      every run-loop mode, modal loops and sessions included.
    - The global queue runs work concurrently on a shared pool of threads, which grows when all
      its threads are busy (so work that waits for other work cannot starve the pool).
    - A serial queue runs its work one item at a time, in the order it was queued, on a thread
      of its own that is started with the first item.

    sync() runs the work and returns when it is done. On the main queue called from the main
    thread, and on the global queue from anywhere, it runs the work inline on the calling thread.
    On a serial queue called from that queue's own work it would wait for itself forever: that
    fails the hard assertion "Dispatch sync onto the current serial queue would deadlock". A
    hard assertion thrown by sync() work reaches the caller; one thrown by async() work is logged
    (category tavrel.platform.runloop) and the queue goes on.

    after() queues the work once \a delay has passed on Clock::current(); with a manual clock,
    once the test advanced it far enough. On the main queue the wait is a run-loop timer in the
    common modes.

    Once-only initialisation needs nothing from here: function-local statics and
    std::call_once are thread-safe.

    \note All members are thread-safe. A serial queue lives until its last owner lets go and its
    queued work has run; its thread then ends.
*/
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue>
{
public:
    enum class Kind { Main, Serial, Concurrent };

    static DispatchQueue &main();
    static DispatchQueue &global();
    [[nodiscard]] static std::shared_ptr<DispatchQueue> makeSerial(const QString &label);

    ~DispatchQueue();
    DispatchQueue(const DispatchQueue &) = delete;
    DispatchQueue &operator=(const DispatchQueue &) = delete;

    QString label() const;
    Kind kind() const;

    void async(std::function<void()> work);
    void sync(const std::function<void()> &work);
    void after(Clock::Duration delay, std::function<void()> work);
    // The same for a point in time of Clock::current(), as repeating work needs to stay on its
    // schedule; a deadline that has passed queues the work at once.
    void afterDeadline(Clock::TimePoint deadline, std::function<void()> work);

    // Whether the calling code runs as work of this queue (for the main queue: on the main
    // thread).
    bool isCurrent() const;

private:
    struct Private;
    explicit DispatchQueue(Kind kind, const QString &label);
    std::shared_ptr<Private> const d;
};

} // namespace Platform

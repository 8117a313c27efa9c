/*
 * Runs closures on the main thread, on one thread per serial queue, or on a growing pool for the
 * global queue. Serial and global work passes through Private::enqueue() to threads in
 * workerLoop(), while main-queue work goes through Qt's event loop or the main run loop. Delayed
 * work for the other queues waits in DelayedDispatcher until the current clock reaches its
 * deadline, then enters through async(). Each thread keeps a stack of the queues it is inside,
 * which isCurrent() and the deadlock check in sync() read.
 */
#include "Platform/Foundation/DispatchQueue.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Semaphore.h"
#include "Platform/PlatformLogging.h"

#include <QCoreApplication>

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {

namespace {

// Above this many threads the global queue stops growing and work waits for a free thread.
constexpr int MaximumGlobalThreads = 64;

// The queues whose work runs on this thread, innermost last (sync work on the global queue and
// the main queue runs inline, so one thread can be inside several queues at once).
thread_local std::vector<const void *> t_currentQueues;

// Marks a queue as entered for the length of a scope. The destructor pops the entry even when the
// work throws, which keeps the stack balanced.
class CurrentQueueScope
{
public:
    explicit CurrentQueueScope(const void *queue) { t_currentQueues.push_back(queue); }
    ~CurrentQueueScope() { t_currentQueues.pop_back(); }
};

// Logs a standard exception and returns, so that one failed item does not end the worker thread,
// and with it the process, or unwind into Qt's event loop.
void runLogged(const std::function<void()> &work, const QString &label)
{
    try {
        work();
    } catch (const InternalInconsistency &e) {
        TAVREL_LOG(lcPlatformRunLoop, Error).noquote()
            << "Work on queue" << label << "failed:" << e.reason();
    } catch (const std::exception &e) {
        TAVREL_LOG(lcPlatformRunLoop, Error).noquote()
            << "Work on queue" << label << "failed:" << QString::fromUtf8(e.what());
    }
}

} // namespace

// Shared by the queue handle, its worker threads and queued main-thread closures, so it can
// outlive the DispatchQueue. The kind and label are set before anyone shares it and stay fixed, so
// they are read without the mutex.
struct DispatchQueue::Private
{
    Kind kind;
    QString label;

    std::mutex mutex; // guards the members below
    std::condition_variable available;
    std::deque<std::function<void()>> work;
    bool threadStarted = false; // serial
    bool stopping = false; // serial: the queue handle is gone, drain and end
    int threads = 0; // concurrent
    int idle = 0; // concurrent

    // Runs queued work until the queue stops (serial) or forever (concurrent). \a self keeps the
    // state alive while the thread runs.
    static void workerLoop(std::shared_ptr<Private> self)
    {
        for (;;) {
            std::function<void()> next;
            {
                std::unique_lock<std::mutex> locker(self->mutex);
                ++self->idle;
                self->available.wait(locker, [&] { return !self->work.empty() || self->stopping; });
                --self->idle;
                // Waking with no work means the queue is stopping. Since this looks at the work
                // and not at the flag, items queued before the handle went away still run.
                if (self->work.empty())
                    return;
                next = std::move(self->work.front());
                self->work.pop_front();
            }
            // Set up after the mutex is released, so the work may queue more items here.
            CurrentQueueScope scope(self.get());
            runLogged(next, self->label);
        }
    }

    static void enqueue(const std::shared_ptr<Private> &self, std::function<void()> item)
    {
        bool startThread = false;
        {
            std::lock_guard<std::mutex> locker(self->mutex);
            self->work.push_back(std::move(item));
            // A serial queue gets its single thread with its first item and never a second one,
            // which is what keeps its items in order.
            if (self->kind == Kind::Serial) {
                startThread = !self->threadStarted;
                self->threadStarted = true;
            } else if (qsizetype(self->work.size()) > self->idle
                       && self->threads < MaximumGlobalThreads) {
                // A thread is added only when more items wait than threads are idle: with two
                // idle, a third waiting item starts one. Woken threads count as idle until they
                // take an item, so both numbers stay in step.
                startThread = true;
                ++self->threads;
            }
        }
        if (startThread)
            std::thread(&Private::workerLoop, self).detach();
        // If the new thread is not waiting yet, the notification is not needed: it checks for work
        // before it sleeps.
        self->available.notify_one();
    }
};

namespace {

// Hands delayed work to its queue once it is due on the current clock.
class DelayedDispatcher
{
public:
    static DelayedDispatcher &instance()
    {
        // Leaked on purpose, with its thread: delayed work may still be pending at exit.
        static DelayedDispatcher *dispatcher = new DelayedDispatcher;
        return *dispatcher;
    }

    void add(Clock::TimePoint due, std::shared_ptr<DispatchQueue> queue, std::function<void()> work)
    {
        {
            std::lock_guard<std::mutex> locker(m_mutex);
            m_pending.emplace(due, Entry { std::move(queue), std::move(work) });
        }
        m_changed.notify_one();
    }

private:
    struct Entry
    {
        std::shared_ptr<DispatchQueue> queue;
        std::function<void()> work;
    };

    DelayedDispatcher()
    {
        Clock::addAdvanceListener([this] {
            {
                // The empty lock matters: run() holds this mutex from reading the time until it
                // sleeps. Taking it here means run() either sees the new time or is already
                // waiting; otherwise the wake-up could fall between the two and be lost.
                std::lock_guard<std::mutex> locker(m_mutex);
            }
            m_changed.notify_one();
        });
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        std::unique_lock<std::mutex> locker(m_mutex);
        for (;;) {
            if (m_pending.empty()) {
                m_changed.wait(locker);
                continue;
            }
            // Read again on each pass, since the clock may have been replaced. This takes the
            // clock registry's mutex while m_mutex is held, which works because notifyAdvanced()
            // calls the listener above without holding the registry's.
            const std::shared_ptr<Clock> clock = Clock::current();
            const Clock::TimePoint now = clock->now();
            auto first = m_pending.begin();
            if (first->first <= now) {
                Entry entry = std::move(first->second);
                m_pending.erase(first);
                // Unlocked while handing over, so other threads can add delayed work meanwhile.
                locker.unlock();
                entry.queue->async(std::move(entry.work));
                // This may be the last handle to the queue; dropping it before relocking keeps the
                // queue's destructor outside m_mutex.
                entry.queue.reset();
                locker.lock();
            } else if (clock->isRealTime()) {
                // With work due at 500 ms and a time of 200 ms this sleeps up to 300 ms. An
                // earlier item added meanwhile wakes it, and the loop looks at the first entry
                // afresh.
                m_changed.wait_for(locker, first->first - now);
            } else {
                m_changed.wait(locker); // until the manual clock advances
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Sorted by deadline, with equal deadlines in the order added. Each entry owns a handle to its
    // queue, so the queue lives at least until its delayed work is handed over.
    std::multimap<Clock::TimePoint, Entry> m_pending;
};

} // namespace

DispatchQueue::DispatchQueue(Kind kind, const QString &label)
    : d(std::make_shared<Private>())
{
    d->kind = kind;
    d->label = label;
}

DispatchQueue::~DispatchQueue()
{
    {
        // Set under the mutex so that a worker cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard<std::mutex> locker(d->mutex);
        d->stopping = true;
    }
    // The serial thread drains what is queued and ends by itself: it is never joined, so that
    // dropping a queue never waits for work that itself waits for the dropping thread.
    d->available.notify_all();
}

DispatchQueue &DispatchQueue::main()
{
    static auto *queue
        = new std::shared_ptr<DispatchQueue>(new DispatchQueue(Kind::Main, QStringLiteral("main")));
    return **queue;
}

DispatchQueue &DispatchQueue::global()
{
    // The handle is never freed, so the queue's threads are never told to stop. It is a shared_ptr
    // because afterDeadline() calls shared_from_this().
    static auto *queue = new std::shared_ptr<DispatchQueue>(
        new DispatchQueue(Kind::Concurrent, QStringLiteral("global")));
    return **queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(const QString &label)
{
    return std::shared_ptr<DispatchQueue>(new DispatchQueue(Kind::Serial, label));
}

QString DispatchQueue::label() const
{
    return d->label;
}

DispatchQueue::Kind DispatchQueue::kind() const
{
    return d->kind;
}

bool DispatchQueue::isCurrent() const
{
    if (d->kind == Kind::Main)
        return isMainThread();
    // Only the innermost queue counts: inside a global sync() called from a serial queue, the
    // global queue is current and the serial one is not.
    return !t_currentQueues.empty() && t_currentQueues.back() == d.get();
}

void DispatchQueue::async(std::function<void()> work)
{
    TAVREL_PARAMETER_ASSERT(work);
    if (d->kind == Kind::Main) {
        QCoreApplication *app = QCoreApplication::instance();
        TAVREL_ASSERT(app != nullptr,
                      QStringLiteral("The main queue needs the application object"));
        QMetaObject::invokeMethod(
            app,
            [self = d, work = std::move(work)] {
                CurrentQueueScope scope(self.get());
                runLogged(work, self->label);
            },
            Qt::QueuedConnection);
        return;
    }
    Private::enqueue(d, std::move(work));
}

void DispatchQueue::sync(const std::function<void()> &work)
{
    TAVREL_PARAMETER_ASSERT(work);
    // Global work runs on the calling thread, so it does not depend on a free pool thread. Main
    // work on the main thread must run inline, as waiting there would block the loop that has to
    // deliver it.
    const bool inline_ = (d->kind == Kind::Main && isMainThread()) || d->kind == Kind::Concurrent;
    if (inline_) {
        CurrentQueueScope scope(d.get());
        work();
        return;
    }
    // Searches the whole stack, not just its top: a serial item that enters the global queue
    // inline and then syncs back to its own queue would wait for itself.
    TAVREL_ASSERT(std::find(t_currentQueues.begin(), t_currentQueues.end(), d.get())
                      == t_currentQueues.end(),
                  QStringLiteral("Dispatch sync onto the current serial queue would deadlock"));
    Semaphore done;
    std::exception_ptr failure;
    // Captures this frame by reference, which holds because the caller stays in done.wait() until
    // the signal. The exception is caught here, before runLogged() could swallow it, and
    // signalling after both outcomes keeps a failure from blocking the caller forever.
    auto wrapper = [&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done.signal();
    };
    if (d->kind == Kind::Main)
        async(wrapper);
    else
        Private::enqueue(d, wrapper);
    done.wait();
    // The failure surfaces in the caller, just as it does when the work runs inline.
    if (failure)
        std::rethrow_exception(failure);
}

void DispatchQueue::after(Clock::Duration delay, std::function<void()> work)
{
    afterDeadline(Clock::currentTime() + delay, std::move(work));
}

void DispatchQueue::afterDeadline(Clock::TimePoint deadline, std::function<void()> work)
{
    TAVREL_PARAMETER_ASSERT(work);
    if (d->kind == Kind::Main) {
        // The run loop takes a delay, so the deadline is converted back; one already past becomes
        // zero instead of negative.
        RunLoop::main().perform(
            [self = d, work = std::move(work)] {
                CurrentQueueScope scope(self.get());
                runLogged(work, self->label);
            },
            std::max(Clock::Duration::zero(), deadline - Clock::currentTime()), CommonRunLoopModes);
        return;
    }
    // The deadline decides only when the work is queued; it then waits behind items already there.
    DelayedDispatcher::instance().add(deadline, shared_from_this(), std::move(work));
}

} // namespace Platform

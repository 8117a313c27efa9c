/*
 * Keeps a list of unfinished operations and starts them by priority, up to a limit, on the global
 * dispatch queue or, for the main queue, through the application's event loop. Adding, finishing,
 * resuming and raising the limit all lead to startReady(), which claims operations under the lock
 * and hands them out after releasing it. Each ends in operationFinished(), which removes it, wakes
 * waiters and starts the next. Cancelling an unstarted operation takes the same way out without
 * running its block. Operations hold only a weak reference to the queue's state.
 */
#include "Platform/Foundation/OperationQueue.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/RunLoop.h"

#include <QCoreApplication>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {

namespace {
// Upper bound on one run loop pass while the main thread waits, after which the list is looked at
// again.
constexpr auto WaitStep = std::chrono::milliseconds(100);
} // namespace

// Shared so that a running operation's closure keeps this state alive until operationFinished()
// returns, even if the OperationQueue has been destroyed by then.
struct OperationQueue::Private : std::enable_shared_from_this<OperationQueue::Private>
{
    QString name;
    bool main = false;

    mutable std::mutex mutex; // guards the members below
    std::condition_variable allFinished;
    std::vector<std::shared_ptr<Operation>> operations; // unfinished, in the order added
    int maxConcurrent = DefaultMaxConcurrentOperationCount;
    bool suspended = false;
    int running = 0;
    // Main thread waits now spinning the run loop; allFinished alone would not wake them.
    int pumpingWaiters = 0;

    int limit() const
    {
        if (main)
            return 1;
        // Zero is a valid limit: nothing new starts until it is raised.
        if (maxConcurrent >= 0)
            return maxConcurrent;
        // hardware_concurrency() may return 0 when the count is unknown, which would stall the
        // queue.
        return std::max(1, int(std::thread::hardware_concurrency()));
    }

    // Starts as many ready operations as the limit allows.
    void startReady()
    {
        std::vector<std::shared_ptr<Operation>> starting;
        {
            std::lock_guard<std::mutex> locker(mutex);
            while (!suspended && running < limit()) {
                std::shared_ptr<Operation> best;
                // The strict comparison keeps the earliest added among equals. With a limit of 2
                // and A (Normal, 0), B (High, 4), C (Normal, 0), B is taken first, then A, and C
                // waits for a free slot.
                for (const auto &operation : operations) {
                    if (operation->m_state.load() == Operation::State::Ready
                        && (!best || int(operation->queuePriority()) > int(best->queuePriority())))
                        best = operation;
                }
                if (!best)
                    break;
                // Marking and counting happen under the same lock as the choice, so a concurrent
                // call can neither pick this operation again nor exceed the limit.
                best->m_state.store(Operation::State::Executing);
                ++running;
                starting.push_back(best);
            }
        }
        for (auto &operation : starting) {
            auto run = [self = shared_from_this(), operation] {
                // The completion block runs inside execute(), before the operation leaves the
                // list, so waiters wake only after it has returned.
                operation->execute();
                self->operationFinished(operation.get(), true);
            };
            if (main)
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(run),
                                          Qt::QueuedConnection);
            else
                DispatchQueue::global().async(std::move(run));
        }
    }

    void operationFinished(Operation *operation, bool wasRunning)
    {
        bool wakeMainThread = false;
        {
            std::lock_guard<std::mutex> locker(mutex);
            // An operation cancelled before it started never took a slot, so it gives none back.
            if (wasRunning)
                --running;
            operations.erase(
                std::remove_if(operations.begin(), operations.end(),
                               [operation](const auto &o) { return o.get() == operation; }),
                operations.end());
            wakeMainThread = pumpingWaiters > 0;
        }
        allFinished.notify_all();
        if (wakeMainThread) {
            // A main thread waiting in the run loop returns from its pass at once.
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [] {}, Qt::QueuedConnection);
        }
        startReady();
    }

    // Finishes \a operation at once if it has not started; returns whether it did.
    bool cancelUnstarted(Operation *operation)
    {
        // Erasing the operation from the list may drop the last other reference; this one keeps
        // the pointer valid to the end.
        std::shared_ptr<Operation> keep;
        {
            std::lock_guard<std::mutex> locker(mutex);
            if (operation->m_state.load() != Operation::State::Ready)
                return false;
            auto it = std::find_if(operations.begin(), operations.end(),
                                   [operation](const auto &o) { return o.get() == operation; });
            if (it == operations.end())
                return false;
            keep = *it;
            // Claimed under the lock, so startReady() can no longer pick it.
            operation->m_state.store(Operation::State::Executing);
        }
        operation->finish();
        operationFinished(operation, false);
        return true;
    }
};

void Operation::cancel()
{
    // Set before m_queue is read: a cancel that comes too early to see the queue is then noticed
    // by addOperation() through the flag.
    m_cancelled.store(true);
    std::shared_ptr<void> queue;
    {
        QMutexLocker locker(&m_mutex);
        queue = m_queue.lock();
    }
    if (queue)
        std::static_pointer_cast<OperationQueue::Private>(queue)->cancelUnstarted(this);
}

OperationQueue::OperationQueue(const QString &name)
    : OperationQueue(name, false)
{ }

OperationQueue::OperationQueue(const QString &name, bool main)
    : d(std::make_shared<Private>())
{
    d->name = name;
    d->main = main;
}

OperationQueue::~OperationQueue()
{
    // Drops what has not started, then waits for the rest. The loop runs over a copy, because
    // cancel() locks the mutex and changes the list.
    for (const auto &operation : operations()) {
        if (operation->m_state.load() == Operation::State::Ready)
            operation->cancel();
    }
    std::unique_lock<std::mutex> locker(d->mutex);
    d->allFinished.wait(locker, [this] { return d->operations.empty(); });
}

OperationQueue &OperationQueue::mainQueue()
{
    // Never deleted, so the waiting destructor does not run at program exit.
    static OperationQueue *queue = new OperationQueue(QStringLiteral("Main queue"), true);
    return *queue;
}

QString OperationQueue::name() const
{
    return d->name;
}

void OperationQueue::addOperation(const std::shared_ptr<Operation> &operation)
{
    TAVREL_PARAMETER_ASSERT(operation != nullptr);
    {
        QMutexLocker locker(&operation->m_mutex);
        TAVREL_ASSERT(!operation->m_enqueued,
                      QStringLiteral("Operation is already enqueued on a queue"));
        TAVREL_ASSERT(!operation->isFinished(),
                      QStringLiteral("Operation is finished and cannot be enqueued"));
        operation->m_enqueued = true;
        operation->m_queue = d;
    }
    {
        std::lock_guard<std::mutex> locker(d->mutex);
        d->operations.push_back(operation);
    }
    // A cancel() arriving after m_queue was set but before the push found nothing in the list, so
    // it is caught up here. If both get this far, the state check in cancelUnstarted() lets only
    // one finish the operation.
    if (operation->isCancelled())
        d->cancelUnstarted(operation.get());
    d->startReady();
}

std::shared_ptr<Operation> OperationQueue::addOperationWithBlock(std::function<void()> block)
{
    std::shared_ptr<Operation> operation = Operation::make(std::move(block));
    addOperation(operation);
    return operation;
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard<std::mutex> locker(d->mutex);
    return d->main ? 1 : d->maxConcurrent;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    {
        std::lock_guard<std::mutex> locker(d->mutex);
        d->maxConcurrent = count < 0 ? DefaultMaxConcurrentOperationCount : count;
    }
    d->startReady();
}

bool OperationQueue::isSuspended() const
{
    std::lock_guard<std::mutex> locker(d->mutex);
    return d->suspended;
}

// Suspending holds back only operations that have not started; running ones continue.
void OperationQueue::setSuspended(bool suspended)
{
    {
        std::lock_guard<std::mutex> locker(d->mutex);
        d->suspended = suspended;
    }
    d->startReady();
}

void OperationQueue::cancelAllOperations()
{
    for (const auto &operation : operations())
        operation->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    // The main queue's operations arrive through the main thread's event loop, which this wait
    // would block.
    TAVREL_ASSERT(!(d->main && isMainThread()),
                  QStringLiteral("Waiting on the main thread for the main queue never ends"));
    std::unique_lock<std::mutex> locker(d->mutex);
    d->allFinished.wait(locker, [this] { return d->operations.empty(); });
}

void OperationQueue::waitUntilAllOperationsAreFinished(RunLoopMode mode)
{
    if (!isMainThread()) {
        waitUntilAllOperationsAreFinished();
        return;
    }
    {
        std::lock_guard<std::mutex> locker(d->mutex);
        ++d->pumpingWaiters;
    }
    // The lock is released during each pass, since operations run there may add, cancel or finish
    // others.
    for (;;) {
        {
            std::lock_guard<std::mutex> locker(d->mutex);
            if (d->operations.empty()) {
                --d->pumpingWaiters;
                return;
            }
        }
        RunLoop::main().runOnceFor(mode, WaitStep);
    }
}

int OperationQueue::operationCount() const
{
    std::lock_guard<std::mutex> locker(d->mutex);
    return int(d->operations.size());
}

QList<std::shared_ptr<Operation>> OperationQueue::operations() const
{
    std::lock_guard<std::mutex> locker(d->mutex);
    return QList<std::shared_ptr<Operation>>(d->operations.begin(), d->operations.end());
}

} // namespace Platform

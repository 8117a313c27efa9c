#pragma once

#include <QMutex>

#include <atomic>
#include <functional>
#include <memory>

namespace Platform {

class OperationQueue;

/*!
    \brief A block of work for an OperationQueue, with a priority and cancellation.

        auto operation = Platform::Operation::make([](const Platform::Operation &self) {
            while (!self.isCancelled() && moreToDo())
                doSomeOfIt();
        });
        operation->setQueuePriority(Platform::Operation::QueuePriority::High);
        queue.addOperation(operation);

    Cancelling an operation that has not started means its block never runs: it finishes at
    once (isFinished() true, isExecuting() never). Cancelling a running operation only sets the
    flag, which the block may poll. The completion block runs once the operation has finished,
    cancelled or not, on the thread that finished it.

    An operation belongs to at most one queue, once: adding it to a second queue, or again after
    it finished, fails a hard assertion.

    \note Thread-safe.
*/
class Operation : public std::enable_shared_from_this<Operation>
{
public:
    enum class QueuePriority { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

    [[nodiscard]] static std::shared_ptr<Operation> make(std::function<void()> block);
    [[nodiscard]] static std::shared_ptr<Operation>
    make(std::function<void(const Operation &)> block);

    ~Operation();

    QueuePriority queuePriority() const { return m_priority.load(); }
    // Takes effect for operations that have not started yet.
    void setQueuePriority(QueuePriority priority) { m_priority.store(priority); }

    void setCompletionBlock(std::function<void()> completion);

    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    bool isExecuting() const { return m_state.load() == State::Executing; }
    bool isFinished() const { return m_state.load() == State::Finished; }

private:
    friend class OperationQueue;
    enum class State { Ready, Executing, Finished };

    explicit Operation(std::function<void(const Operation &)> block);
    // Runs the block unless cancelled, then finishes. Called once by the queue.
    void execute();
    // Marks the operation finished and runs its completion block.
    void finish();

    std::function<void(const Operation &)> m_block;
    std::atomic<QueuePriority> m_priority { QueuePriority::Normal };
    std::atomic<bool> m_cancelled { false };
    std::atomic<State> m_state { State::Ready };
    mutable QMutex m_mutex; // guards the members below
    std::function<void()> m_completion;
    std::weak_ptr<void> m_queue; // the queue's shared state, once added
    bool m_enqueued = false;
};

} // namespace Platform

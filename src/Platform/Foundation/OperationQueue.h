#pragma once

#include "Platform/Foundation/Operation.h"
#include "Platform/Foundation/RunLoopMode.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace Platform {

/*!
    \brief Runs operations with a limit on how many run at once.

        Platform::OperationQueue queue(QStringLiteral("Project background queue"));
        queue.setMaxConcurrentOperationCount(1);       // serial
        queue.addOperationWithBlock([] { ... });
        queue.waitUntilAllOperationsAreFinished();

    Of the operations that have not started, the one with the highest priority starts first;
    among equal priorities, the one added first. So with a maximum of 1, operations of one
    priority run one after another in the order they were added. A suspended queue starts
    nothing (running operations go on) until it is resumed.

    Background queues run their operations on the threads of DispatchQueue::global(). The main
    queue, mainQueue(), runs them on the main thread through the Qt event loop, so they run in
    every run-loop mode (modal loops and sessions included); its maximum is always 1.

    A queue that is destroyed cancels the operations that have not started and waits for the
    running ones, without turning the run loop: where a running operation may wait for the main
    thread, the main thread first waits with waitUntilAllOperationsAreFinished(mode).

    \note Thread-safe, except that waiting from the main thread for the main queue would never
    end: that fails a hard assertion.
*/
class OperationQueue
{
public:
    // Lets the queue choose; it runs as many operations at once as there are processor cores.
    static constexpr int DefaultMaxConcurrentOperationCount = -1;

    explicit OperationQueue(const QString &name = {});
    ~OperationQueue();
    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;

    static OperationQueue &mainQueue();

    QString name() const;

    void addOperation(const std::shared_ptr<Operation> &operation);
    std::shared_ptr<Operation> addOperationWithBlock(std::function<void()> block);

    int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int count);

    bool isSuspended() const;
    void setSuspended(bool suspended);

    void cancelAllOperations();

    // Blocks the calling thread until every operation added so far has finished.
    void waitUntilAllOperationsAreFinished();
    // The same, but called on the main thread it keeps the main run loop turning in \a mode, in
    // steps of at most 0.1 s, so that main-thread work the operations wait for can run.
    void waitUntilAllOperationsAreFinished(RunLoopMode mode);

    // The operations that have not finished, in the order they were added.
    int operationCount() const;
    QList<std::shared_ptr<Operation>> operations() const;

private:
    friend class Operation;
    struct Private;
    OperationQueue(const QString &name, bool main);
    std::shared_ptr<Private> const d;
};

} // namespace Platform

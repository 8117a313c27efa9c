// Operation queues: the cases are the guarantees the project's background work relies on. A
// cancelled operation that has not started never runs its block, wherever it stood in the queue;
// a running one goes on and sees the flag. Priorities pick the next operation, FIFO among
// equals; a maximum of 1 keeps the order of a long burst, and higher maximums are reached but
// never exceeded (a rendezvous proves the reach without timing). A suspended queue starts
// nothing. The main queue runs in modal and tracking modes, and waiting with the run loop
// turning lets operations that need the main thread finish.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <mutex>

using namespace Platform;
using namespace std::chrono_literals;

namespace {

// Records the order in which operations ran, from any thread.
class Journal
{
public:
    // Blocks may call this from a worker thread while another thread reads, so the append takes
    // the lock.
    void add(const QString &entry)
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_entries.append(entry);
    }
    // Builds one string under the lock, such as "b d a c", so a case can compare the whole order
    // with a single literal.
    QString joined() const
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        return m_entries.join(QLatin1Char(' '));
    }

private:
    // Mutable because joined() is const and still has to lock.
    mutable std::mutex m_mutex;
    QStringList m_entries;
};

using Priority = Operation::QueuePriority;

struct PriorityCase
{
    // The generator at the end of the suite turns this into the test's name, so it must be unique
    // within the suite and hold only letters, digits or underscores, as GoogleTest requires.
    const char *name;
    // Listed in the order in which they are added, which is what decides between equal priorities.
    std::vector<std::pair<const char *, Priority>> operations;
    const char *cancelled; // name of an operation cancelled before the queue resumes, or ""
    const char *expected;
};

class OperationOrder : public ::testing::TestWithParam<PriorityCase>
{
};

TEST_P(OperationOrder, SerialQueueRunsByPriorityThenFifo)
{
    // The queue is suspended while it is filled. Otherwise the first operation could start before
    // the later ones are added, and the result would depend on timing instead of priority. With
    // "HighFirst", a, b, c and d go in as Normal, High, Low and High; on resuming, b and d run
    // first in their own order, then a, then c.
    const PriorityCase &c = GetParam();
    OperationQueue queue(QStringLiteral("order"));
    queue.setMaxConcurrentOperationCount(1);
    queue.setSuspended(true);
    Journal journal;
    std::vector<std::shared_ptr<Operation>> added;
    for (const auto &[name, priority] : c.operations) {
        // The block owns a copy of its name but only refers to the journal, which therefore has to
        // outlive the wait below.
        auto operation
            = Operation::make([&journal, n = QString::fromUtf8(name)] { journal.add(n); });
        // Set before the operation joins the queue, so the queue sees the final priority from the
        // start.
        operation->setQueuePriority(priority);
        queue.addOperation(operation);
        added.push_back(operation);
        // Cancelled after joining, while still unstarted. An empty name in the case equals none of
        // the listed names, so nothing is cancelled then.
        if (qstrcmp(name, c.cancelled) == 0)
            operation->cancel();
    }
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(journal.joined(), QString::fromUtf8(c.expected));
    // This covers the cancelled operation too: it counts as finished although its block did not
    // run.
    for (const auto &operation : added) {
        EXPECT_TRUE(operation->isFinished());
        EXPECT_FALSE(operation->isExecuting());
    }
    EXPECT_EQ(queue.operationCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OperationOrder,
    ::testing::Values(
        PriorityCase {
            "EqualPrioritiesFifo",
            { { "a", Priority::Normal }, { "b", Priority::Normal }, { "c", Priority::Normal } },
            "",
            "a b c" },
        PriorityCase { "HighFirst",
                       { { "a", Priority::Normal },
                         { "b", Priority::High },
                         { "c", Priority::Low },
                         { "d", Priority::High } },
                       "",
                       "b d a c" },
        PriorityCase { "AllLevels",
                       { { "vl", Priority::VeryLow },
                         { "l", Priority::Low },
                         { "n", Priority::Normal },
                         { "h", Priority::High },
                         { "vh", Priority::VeryHigh } },
                       "",
                       "vh h n l vl" },
        PriorityCase { "CancelledFirstNeverRuns",
                       { { "a", Priority::Normal }, { "b", Priority::Normal } },
                       "a",
                       "b" },
        PriorityCase {
            "CancelledMiddleNeverRuns",
            { { "a", Priority::Normal }, { "b", Priority::Normal }, { "c", Priority::Normal } },
            "b",
            "a c" },
        PriorityCase { "CancelledHighestNeverRuns",
                       { { "a", Priority::Normal }, { "b", Priority::High } },
                       "b",
                       "a" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OperationQueue, MaximumOfOneKeepsTheOrderOfABurst)
{
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    // Appended to without a lock, which relies on the very guarantee under test: no two blocks
    // overlap, and the final wait ends before the vector is read.
    std::vector<int> order;
    std::atomic<int> inside { 0 }, peak { 0 };
    constexpr int count = 300;
    for (int i = 0; i < count; ++i) {
        queue.addOperationWithBlock([&, i] {
            // Counts itself in on entry and keeps the highest number seen. Blocks that run one
            // after another take the counter from 0 to 1 and back, so the peak stays at 1; an
            // overlap would be able to push it to 2.
            peak = std::max(peak.load(), ++inside);
            order.push_back(i);
            --inside;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    // Fatal, because the loop below indexes up to count and would read past the end of a shorter
    // vector.
    ASSERT_EQ(int(order.size()), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(order[size_t(i)], i);
    EXPECT_EQ(peak.load(), 1);
}

struct ConcurrencyCase
{
    const char *name;
    int maximum;
    int operations;
    // The smaller of the maximum and the number of operations: a maximum of 8 with 3 operations
    // can reach only 3.
    int expectedPeak;
};

class OperationConcurrency : public ::testing::TestWithParam<ConcurrencyCase>
{
};

TEST_P(OperationConcurrency, ReachesButNeverExceedsTheMaximum)
{
    const ConcurrencyCase &c = GetParam();
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(c.maximum);
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0, peak = 0;
    for (int i = 0; i < c.operations; ++i) {
        queue.addOperationWithBlock([&] {
            // The lock covers the counters, but wait_for() releases it while waiting, which is
            // what lets the other blocks enter and raise the count.
            std::unique_lock<std::mutex> locker(mutex);
            // With a maximum of 2, the first block sets the peak to 1 and waits; the second sets
            // it to 2 and wakes the first. Later blocks find the condition already met and pass
            // straight through, so no block needs a partner that will never come.
            peak = std::max(peak, ++inside);
            changed.notify_all();
            // Stay until the expected number runs at once (bounded, in case it never does).
            changed.wait_for(locker, 2s, [&] { return peak >= c.expectedPeak; });
            --inside;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    // Read without the lock, as no block is left running after the wait. If the peak was never
    // reached, the timed waits run out and the case fails here instead of hanging.
    EXPECT_EQ(peak, c.expectedPeak);
}

INSTANTIATE_TEST_SUITE_P(Cases, OperationConcurrency,
                         ::testing::Values(ConcurrencyCase { "One", 1, 4, 1 },
                                           ConcurrencyCase { "Two", 2, 6, 2 },
                                           ConcurrencyCase { "Three", 3, 9, 3 },
                                           ConcurrencyCase { "MoreThanOperations", 8, 3, 3 }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(OperationQueue, SuspendedQueueStartsNothingUntilResumed)
{
    OperationQueue queue;
    queue.setSuspended(true);
    std::atomic<int> ran { 0 };
    for (int i = 0; i < 3; ++i)
        queue.addOperationWithBlock([&] { ++ran; });
    // The expected answer is false: the condition must stay unmet for the full 30 ms while events
    // are processed.
    EXPECT_FALSE(TavrelTest::processEventsUntil([&] { return ran.load() > 0; }, 30ms));
    EXPECT_EQ(queue.operationCount(), 3);
    EXPECT_TRUE(queue.isSuspended());
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 3);
    EXPECT_EQ(queue.operationCount(), 0);
}

TEST(OperationQueue, RunningOperationContinuesAndSeesTheCancellation)
{
    OperationQueue queue;
    std::atomic<bool> started { false }, sawCancel { false }, completed { false };
    // This form of block receives its own operation and can poll the flag. It ends only once
    // cancelled, so the operation is certain to be running when the cancellation arrives.
    auto operation = Operation::make([&](const Operation &self) {
        started = true;
        while (!self.isCancelled())
            std::this_thread::yield();
        sawCancel = true;
    });
    operation->setCompletionBlock([&] { completed = true; });
    queue.addOperation(operation);
    // Cancelling before the block has started would finish the operation without running it, and
    // sawCancel would stay false.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return started.load(); }));
    EXPECT_TRUE(operation->isExecuting());
    queue.cancelAllOperations();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(sawCancel.load());
    EXPECT_TRUE(operation->isFinished());
    EXPECT_TRUE(operation->isCancelled());
    // Polled for, so the test does not depend on the completion block having run by the time the
    // wait returns.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return completed.load(); }));
}

TEST(OperationQueue, CancelledOperationStillCompletes)
{
    OperationQueue queue;
    queue.setSuspended(true);
    bool ran = false, completed = false;
    auto operation = Operation::make([&] { ran = true; });
    operation->setCompletionBlock([&] { completed = true; });
    queue.addOperation(operation);
    // The checks that follow directly expect the operation to be finished, its completion block to
    // have run and the queue to be empty, all before cancel() returns and with the queue still
    // suspended.
    operation->cancel();
    EXPECT_TRUE(operation->isFinished()) << "an unstarted operation finishes when cancelled";
    EXPECT_TRUE(completed);
    EXPECT_EQ(queue.operationCount(), 0);
    // Resuming gives a wrongly kept operation its chance to run before the block's flag is
    // checked.
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(ran);
}

TEST(OperationQueue, DestroyedQueueDropsUnstartedOperations)
{
    std::atomic<bool> ran { false };
    // Held outside the inner scope so the operation can still be examined after its queue is gone.
    std::shared_ptr<Operation> operation;
    {
        OperationQueue queue;
        queue.setSuspended(true);
        operation = queue.addOperationWithBlock([&] { ran = true; });
    }
    EXPECT_TRUE(operation->isCancelled());
    EXPECT_TRUE(operation->isFinished());
    EXPECT_FALSE(ran.load());
}

TEST(OperationQueue, OperationJoinsOneQueueOnce)
{
    OperationQueue first, second;
    // Keeps the operation pending, so both refusals are tested against one that is still queued.
    first.setSuspended(true);
    auto operation = Operation::make([] {});
    first.addOperation(operation);
    EXPECT_THROW(second.addOperation(operation), InternalInconsistency);
    EXPECT_THROW(first.addOperation(operation), InternalInconsistency);
    first.setSuspended(false);
    first.waitUntilAllOperationsAreFinished();
    auto finished = Operation::make([] {});
    finished->cancel();
    // An operation that finished before joining is accepted without an exception, yet it still
    // counts as having joined: the third queue refuses it below.
    first.addOperation(finished);
    EXPECT_TRUE(finished->isFinished());
    OperationQueue third;
    EXPECT_THROW(third.addOperation(finished), InternalInconsistency);
}

TEST(OperationQueue, MainQueueRunsOnTheMainThreadInEveryMode)
{
    RunLoop &loop = RunLoop::main();
    OperationQueue &main = OperationQueue::mainQueue();
    EXPECT_EQ(main.maxConcurrentOperationCount(), 1);

    // Plain flags are enough, since the main queue's blocks run on the same thread that reads
    // them.
    bool inModal = false, onMain = false;
    main.addOperationWithBlock([&] {
        inModal = loop.currentMode() == RunLoopMode::ModalPanel;
        onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    const RunLoop::ModalSession session = loop.beginModalSession(nullptr);
    // Each pass turns the loop in the session's mode. The limit of 100 makes a block that never
    // runs a failed expectation instead of an endless loop.
    for (int pass = 0; pass < 100 && main.operationCount() > 0; ++pass)
        loop.runModalSession(session);
    loop.endModalSession(session);
    EXPECT_TRUE(inModal);
    EXPECT_TRUE(onMain);

    bool inTracking = false;
    main.addOperationWithBlock(
        [&] { inTracking = loop.currentMode() == RunLoopMode::EventTracking; });
    {
        // The mode holds for this scope only, so the events have to be processed inside it for the
        // block to see EventTracking.
        RunLoop::ModeScope tracking(RunLoopMode::EventTracking);
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return main.operationCount() == 0; }));
    }
    EXPECT_TRUE(inTracking);
    // Waiting here without turning the loop would block the one thread that the main queue's
    // operations need, so the call is refused.
    EXPECT_THROW(main.waitUntilAllOperationsAreFinished(), InternalInconsistency);
}

TEST(OperationQueue, WaitingWithTheRunLoopTurningLetsMainThreadWorkRun)
{
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    bool handedToMain = false;
    int defaultTimerFired = 0;
    // Due at once, so by the time of the handover only the mode of the wait can have held it back.
    auto defaultTimer = Timer::schedule(0ms, false, [&](Timer &) { ++defaultTimerFired; });
    // Starts at -1 to tell a handover that never happened from one that saw no timer firing.
    int firedWhenHandedOver = -1;
    queue.addOperationWithBlock([&] {
        // The worker stays blocked until the main thread has run the inner block. If the main
        // thread waited without turning its loop, each would wait for the other forever.
        DispatchQueue::main().sync([&] {
            handedToMain = true;
            firedWhenHandedOver = defaultTimerFired;
        });
    });
    queue.waitUntilAllOperationsAreFinished(RunLoopMode::ModalPanel);
    EXPECT_TRUE(handedToMain);
    EXPECT_EQ(firedWhenHandedOver, 0) << "the wait turns the loop in the modal-panel mode only";
    EXPECT_EQ(queue.operationCount(), 0);
    // Shows that the timer was merely postponed. Without this, the count of 0 above would also
    // hold for a timer that could never fire.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return defaultTimerFired == 1; }));
}

} // namespace

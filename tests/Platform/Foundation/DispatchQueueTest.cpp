// Dispatch queues: the cases follow the promises callers build on. Serial queues keep FIFO
// order and never run two items at once (checked with a burst large enough to expose a second
// worker); sync() runs the work before it returns on every kind of queue, reports a self-sync as
// the deadlock it would be, and hands exceptions to the caller; delayed work waits for the
// (manual) clock on every kind of queue; main-queue work runs on the main thread also inside a
// modal session; the thread dictionary and the main-thread assertions are per thread.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/DispatchTimer.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Semaphore.h"

#include <QCoreApplication>
#include <QThread>

#include <thread>

using namespace Platform;
using namespace std::chrono_literals;

namespace {

bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The lambdas hold references to locals of this test, so the sync() further down must drain the
// queue before the test ends. Only i is captured by value, because the loop changes it while items
// are still waiting.
TEST(DispatchQueue, SerialQueueRunsInOrderOneAtATime)
{
    auto queue = DispatchQueue::makeSerial(QStringLiteral("VKTProgressMonitor"));
    std::vector<int> order;
    std::atomic<int> inside { 0 };
    std::atomic<int> peak { 0 };
    constexpr int items = 500;
    for (int i = 0; i < items; ++i) {
        queue->async([&, i] {
            // inside counts the items running at this moment. With one item at a time the
            // increment gives 1 each time, so peak stays 1; two overlapping items could push it to
            // 2.
            peak = std::max(peak.load(), ++inside);
            order.push_back(i);
            --inside;
        });
    }
    // An empty sync() works as a barrier here: on a FIFO queue it returns only after the 500
    // earlier items have run. That is why order, a plain vector, can be read below without a lock.
    queue->sync([] {});
    // The size has to be an ASSERT, since the loop after it indexes order up to items - 1.
    ASSERT_EQ(int(order.size()), items);
    for (int i = 0; i < items; ++i)
        ASSERT_EQ(order[size_t(i)], i);
    EXPECT_EQ(peak.load(), 1);
    EXPECT_EQ(queue->label(), u"VKTProgressMonitor");
}

TEST(DispatchQueue, SerialQueueOutlivesItsHandleUntilItsWorkRan)
{
    std::atomic<bool> ran { false };
    Semaphore release;
    {
        auto queue = DispatchQueue::makeSerial(QStringLiteral("short-lived"));
        // The first item blocks the single worker, so the second is still pending when the handle
        // goes out of scope at the closing brace. Without it the work could finish before the
        // handle is dropped and the test would prove nothing.
        queue->async([&] { release.wait(); });
        queue->async([&] { ran = true; });
    }
    release.signal();
    // With the handle gone there is no queue left to sync() on, so the test polls the flag.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return ran.load(); }));
}

struct SyncCase
{
    const char *name;
    // A function rather than a reference, so the queue is looked up when a test runs and not when
    // the parameter table is built.
    std::function<DispatchQueue &()> queue;
    // The thread expected when sync() is called from the main thread. It is true for the global
    // queue as well, because sync() there runs the work inline on the calling thread.
    bool runsOnMain;
};

class DispatchSync : public ::testing::TestWithParam<SyncCase>
{
};

// The static handle keeps the queue alive for the rest of the process. The parameter lambdas
// return a plain reference and drop their own shared_ptr at once, so a queue made on each call
// would leave that reference dangling.
std::shared_ptr<DispatchQueue> sharedSerial()
{
    static auto queue = DispatchQueue::makeSerial(QStringLiteral("serial"));
    return queue;
}

TEST_P(DispatchSync, RunsTheWorkBeforeReturning)
{
    DispatchQueue &queue = GetParam().queue();
    // Plain bools are enough, even when a worker thread writes them, because sync() returns after
    // the work has finished.
    bool ran = false, current = false, main = false;
    queue.sync([&] {
        ran = true;
        current = queue.isCurrent();
        main = onMainThread();
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(current);
    EXPECT_EQ(main, GetParam().runsOnMain);
    // Once sync() has returned, the calling thread must no longer count as being inside the queue.
    // The main queue is exempt because the test body itself runs on the main thread.
    EXPECT_FALSE(queue.isCurrent() && queue.kind() != DispatchQueue::Kind::Main);
}

TEST_P(DispatchSync, HandsExceptionsToTheCaller)
{
    // For the serial queue the assertion fails on another thread, so the exception has to be
    // carried back to the thread waiting in sync().
    EXPECT_THROW(
        GetParam().queue().sync([] { TAVREL_ASSERT(false, QStringLiteral("failed inside")); }),
        InternalInconsistency);
}

TEST_P(DispatchSync, WorksFromAnotherThread)
{
    DispatchQueue &queue = GetParam().queue();
    std::atomic<bool> ran { false }, main { false };
    std::thread caller([&] {
        queue.sync([&] {
            ran = true;
            main = onMainThread();
        });
    });
    // The main queue needs the main thread's event loop while the caller waits.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return ran.load(); }));
    // ran is set before main, so the polling above may end while main is still unwritten. Joining
    // first makes the value checked below final.
    caller.join();
    // This differs from runsOnMain: the global queue runs the work inline on its caller, which is
    // now the extra thread, so only the main queue gives true.
    EXPECT_EQ(main.load(), GetParam().queue().kind() == DispatchQueue::Kind::Main);
}

// The last argument turns each name into the suffix of the test name, so names must be unique and
// made of characters that GoogleTest accepts there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DispatchSync,
    ::testing::Values(
        SyncCase { "Main", []() -> DispatchQueue & { return DispatchQueue::main(); }, true },
        SyncCase { "Global", []() -> DispatchQueue & { return DispatchQueue::global(); }, true },
        SyncCase { "Serial", []() -> DispatchQueue & { return *sharedSerial(); }, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DispatchQueue, SyncOntoTheCurrentSerialQueueIsReported)
{
    auto queue = DispatchQueue::makeSerial(QStringLiteral("self"));
    QString reason;
    // The nesting is queue, then global, then queue again, all on one thread. The global sync()
    // runs inline, so the check has to consider every queue the thread is inside and not just the
    // innermost one.
    queue->sync([&] {
        // Also through inline work of another queue, which leaves the thread inside both.
        DispatchQueue::global().sync([&] {
            // Catching right at the inner call shows that this call throws, and keeps the
            // exception from travelling out through the two enclosing sync() calls.
            try {
                queue->sync([] {});
            } catch (const InternalInconsistency &e) {
                reason = e.reason();
            }
        });
    });
    EXPECT_EQ(reason, u"Dispatch sync onto the current serial queue would deadlock");
}

TEST(DispatchQueue, MainQueueRunsInsideModalSession)
{
    std::atomic<bool> ran { false }, main { false };
    std::thread worker([&] {
        DispatchQueue::main().async([&] {
            main = onMainThread();
            ran = true;
        });
    });
    // Joining here ensures the item is already queued before the modal session begins.
    worker.join();
    RunLoop &loop = RunLoop::main();
    const RunLoop::ModalSession session = loop.beginModalSession(nullptr);
    // The limit of 100 passes turns work that is never delivered into a failed expectation instead
    // of an endless loop.
    for (int pass = 0; pass < 100 && !ran; ++pass)
        loop.runModalSession(session);
    loop.endModalSession(session);
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(main.load());
}

TEST(DispatchQueue, AsyncNeverRunsInsideTheCaller)
{
    // A plain bool is enough because the work runs on the main thread, the same one that polls it.
    bool ran = false;
    DispatchQueue::main().async([&] { ran = true; });
    // The caller is already on the target thread, yet async() must only queue the work. It runs
    // later, when the event loop is processed.
    EXPECT_FALSE(ran);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return ran; }));
}

struct AfterCase
{
    const char *name;
    std::function<DispatchQueue &()> queue;
};

// Each test gets its own manual clock, installed as the current one before the body runs. TearDown
// puts nullptr back so that later tests do not keep using this clock.
class DispatchAfter : public ::testing::TestWithParam<AfterCase>
{
protected:
    void SetUp() override { Clock::setCurrent(clock); }
    void TearDown() override { Clock::setCurrent(nullptr); }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_P(DispatchAfter, WaitsForTheClock)
{
    std::atomic<int> ran { 0 };
    GetParam().queue().after(100ms, [&] { ++ran; });
    clock->advance(99ms);
    // The 30ms is real time given to the event loop, while the delay itself counts in manual time.
    // At 99ms of 100ms nothing may run; the next advance of 1ms reaches the deadline exactly, and
    // that must be enough.
    EXPECT_FALSE(TavrelTest::processEventsUntil([&] { return ran.load() > 0; }, 30ms));
    clock->advance(1ms);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return ran.load() > 0; }));
    EXPECT_EQ(ran.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DispatchAfter,
    ::testing::Values(
        AfterCase { "Main", []() -> DispatchQueue & { return DispatchQueue::main(); } },
        AfterCase { "Global", []() -> DispatchQueue & { return DispatchQueue::global(); } },
        AfterCase { "Serial", []() -> DispatchQueue & { return *sharedSerial(); } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DispatchQueue, GlobalQueueGrowsWhenWorkWaitsForWork)
{
    // Each item waits for the next one; a fixed pool smaller than the chain would hang.
    constexpr int chain = 24;
    std::vector<std::unique_ptr<Semaphore>> started;
    // One semaphore more than there are items, hence <=: item 23 waits on started[24], which the
    // extra item below signals.
    for (int i = 0; i <= chain; ++i)
        started.push_back(std::make_unique<Semaphore>());
    std::atomic<int> finished { 0 };
    for (int i = 0; i < chain; ++i) {
        DispatchQueue::global().async([&, i] {
            if (started[size_t(i + 1)]->wait(30s))
                started[size_t(i)]->signal();
            ++finished;
        });
    }
    // Queued last, while the 24 items before it may all be blocked, so it can need a 25th thread.
    // Its signal frees item 23, which frees item 22, and so on down to item 0.
    DispatchQueue::global().async([&] { started[size_t(chain)]->signal(); });
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return finished.load() == chain; }));
}

TEST(ThreadDictionary, IsPerThread)
{
    const QString key = QStringLiteral("VKTProgressMonitorKey");
    threadDictionary().insert(key, 1);
    QVariant seenByWorker;
    std::thread worker([&] {
        // The worker reads before it writes. A missing key gives an invalid QVariant, so the check
        // below would notice the main thread's value of 1 leaking in, and the value check after it
        // would notice the worker's 2 leaking back.
        seenByWorker = threadDictionary().value(key);
        threadDictionary().insert(key, 2);
    });
    worker.join();
    EXPECT_FALSE(seenByWorker.isValid());
    EXPECT_EQ(threadDictionary().value(key), 1);
    // The main thread's dictionary outlives this test, so the key is taken out again.
    threadDictionary().remove(key);
}

struct MainThreadCase
{
    const char *name;
    // The assertion is a macro, so it is wrapped in a callable that the test can run first on the
    // main thread and then on a worker.
    std::function<void()> check;
    const char *message;
};

class MainThreadAssertion : public ::testing::TestWithParam<MainThreadCase>
{
};

TEST_P(MainThreadAssertion, ThrowsOnlyOffTheMainThread)
{
    EXPECT_NO_THROW(GetParam().check());
    EXPECT_TRUE(isMainThread());
    QString reason;
    // Starts as true so that the expectation below passes only if the worker really stored false.
    bool workerIsMain = true;
    std::thread worker([&] {
        workerIsMain = isMainThread();
        // The exception must be caught on the worker itself, because one that leaves a std::thread
        // function ends the process.
        try {
            GetParam().check();
        } catch (const InternalInconsistency &e) {
            reason = e.reason();
        }
    });
    worker.join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_EQ(reason, QString::fromUtf8(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainThreadAssertion,
    ::testing::Values(MainThreadCase { "MethodOnly", [] { TAVREL_ASSERT_MAIN_THREAD(); },
                                       "Method should only be executed on the main thread" },
                      MainThreadCase { "Expected", [] { TAVREL_EXPECT_MAIN_THREAD(); },
                                       "Expected call on the main thread" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Semaphore, CountsAndTimesOut)
{
    Semaphore two(2);
    EXPECT_TRUE(two.wait(0ms));
    EXPECT_TRUE(two.wait(0ms));
    // A wait that times out must not use up a count. If it left the counter at -1, the signal
    // below would only bring it back to 0 and the last wait would fail.
    EXPECT_FALSE(two.wait(1ms));
    two.signal();
    EXPECT_TRUE(two.wait(0ms));

    Semaphore done;
    std::thread worker([&] { done.signal(); });
    EXPECT_TRUE(done.wait(5s));
    // wait() can return while signal() is still finishing on the worker, so the thread is joined
    // before done is destroyed.
    worker.join();
}

} // namespace

namespace {

// A repeating timer on a queue: ticks follow the manual clock, never overlap, drop what they
// missed, and stop for good when cancelled, also from inside a tick.
class DispatchTimerTest : public ::testing::Test
{
protected:
    void SetUp() override { Clock::setCurrent(clock); }
    void TearDown() override { Clock::setCurrent(nullptr); }

    // Succeeds as soon as the count is reached or passed. It does not notice surplus ticks, so the
    // tests check for those separately with a short wait.
    bool ticksReach(int count)
    {
        return TavrelTest::processEventsUntil([&] { return ticks.load() >= count; });
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::atomic<int> ticks { 0 };
};

TEST_F(DispatchTimerTest, TicksFollowTheClock)
{
    auto timer = DispatchTimer::start(DispatchQueue::global(), 100ms, 100ms, [this] { ++ticks; });
    EXPECT_FALSE(TavrelTest::processEventsUntil([&] { return ticks.load() > 0; }, 20ms));
    clock->advance(100ms);
    EXPECT_TRUE(ticksReach(1));
    clock->advance(350ms); // three ticks missed: one tick, the rest dropped
    EXPECT_TRUE(ticksReach(2));
    EXPECT_FALSE(TavrelTest::processEventsUntil([&] { return ticks.load() > 2; }, 20ms));
    // The clock moves from 450ms to 500ms. A third tick here shows that the schedule stays on
    // multiples of 100ms; counting from the late tick at 450ms would put the next one at 550ms.
    clock->advance(50ms);
    EXPECT_TRUE(ticksReach(3));
    timer->cancel();
    EXPECT_TRUE(timer->isCancelled());
    // One second covers ten periods, so a timer that was still active would tick here.
    clock->advance(1s);
    EXPECT_FALSE(TavrelTest::processEventsUntil([&] { return ticks.load() > 3; }, 20ms));
}

TEST_F(DispatchTimerTest, CancelInsideATick)
{
    std::shared_ptr<DispatchTimer> timer;
    // With a first delay of 0ms the tick may start on the queue's thread before start() has
    // returned. The tick spins on this flag so that it does not read timer while the assignment is
    // still going on.
    std::atomic<bool> ready { false };
    auto queue = DispatchQueue::makeSerial(QStringLiteral("timer"));
    timer = DispatchTimer::start(*queue, 0ms, 10ms, [&] {
        while (!ready.load())
            std::this_thread::yield();
        ++ticks;
        timer->cancel();
    });
    ready = true;
    EXPECT_TRUE(ticksReach(1));
    clock->advance(100ms);
    // ticks rises before cancel() is called, so ticksReach(1) may return in between. This sync()
    // waits for the running tick to end, and with it the cancel, before the last check.
    queue->sync([] {});
    EXPECT_FALSE(TavrelTest::processEventsUntil([&] { return ticks.load() > 1; }, 20ms));
}

} // namespace

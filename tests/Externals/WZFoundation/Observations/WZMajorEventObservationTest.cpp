// The major-event observation is checked against a fake local event monitor: the mask it asks
// for, delivery while live, and the monitor removed on cancel. The block utilities are checked
// for when a main-thread block runs (inside the caller or on a later pass), for cancellation
// before the delay, and for background delivery; a manual clock drives the delays. The undo
// blocks are checked for the one promise they make: undo, redo, undo run the same block thrice.
#include "TestSupport/TavrelTest.h"

#include "ObservationFixtures.h"

#include "Externals/WZFoundation/Observations/WZBlocks.h"
#include "Externals/WZFoundation/Observations/WZMajorEventObservation.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UndoManager.h"

#include <QEvent>

#include <atomic>

using namespace TavrelTest;

namespace {

class FakeMonitor : public WZLocalEventMonitor
{
public:
    quint64 addLocalMonitorForEvents(quint64 mask,
                                     std::function<void(const QEvent &)> handler) override
    {
        this->mask = mask;
        this->handler = std::move(handler);
        return 7;
    }
    void removeMonitor(quint64 token) override
    {
        removed = token;
        handler = nullptr;
    }
    void send(QEvent::Type type)
    {
        if (handler)
            handler(QEvent(type));
    }

    quint64 mask = 0;
    quint64 removed = 0;
    std::function<void(const QEvent &)> handler;
};

TEST(WZMajorEventObservation, HearsTheMonitorUntilCancelled)
{
    FakeMonitor monitor;
    WZMajorEventObservation::setLocalEventMonitor(&monitor);
    int calls = 0;
    auto observation = WZMajorEventObservation::observationWithBlock(
        [&](WZMajorEventObservation &, const QEvent &) { ++calls; });
    EXPECT_EQ(monitor.mask, 0xE101C1Eu);
    monitor.send(QEvent::KeyPress);
    monitor.send(QEvent::KeyRelease);
    EXPECT_EQ(calls, 2);
    observation->cancel();
    EXPECT_EQ(monitor.removed, 7u);
    monitor.send(QEvent::KeyPress);
    EXPECT_EQ(calls, 2);
    WZMajorEventObservation::setLocalEventMonitor(nullptr);
}

class WZBlocksTest : public ManualClockTest
{
};

TEST_F(WZBlocksTest, MainThreadBlockRunsOnALaterPassNotInsideTheCaller)
{
    int runs = 0;
    WZBlocks::performBlockOnMainThread([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    advance(0.0);
    EXPECT_EQ(runs, 1);
}

TEST_F(WZBlocksTest, ZeroDelayOnTheMainThreadRunsBeforeReturning)
{
    int runs = 0;
    WZBlocks::performBlockOnMainThread([&] { ++runs; }, 0.0);
    EXPECT_EQ(runs, 1);
}

TEST_F(WZBlocksTest, CancelBeforeTheDelayMeansNeverAndCancelAfterIsHarmless)
{
    int runs = 0;
    const auto handle = WZBlocks::performBlockOnMainThread([&] { ++runs; }, 0.5);
    WZBlocks::cancelBlock(handle);
    advance(1.0);
    EXPECT_EQ(runs, 0);
    const auto second = WZBlocks::performBlockOnMainThread([&] { ++runs; }, 0.5);
    advance(0.5);
    EXPECT_EQ(runs, 1);
    WZBlocks::cancelBlock(second);
    EXPECT_EQ(runs, 1);
}

TEST_F(WZBlocksTest, BackgroundBlockRunsOffTheMainThread)
{
    std::atomic<int> state { 0 };
    WZBlocks::performBlockInBackground([&] { state = Platform::isMainThread() ? 1 : 2; });
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return state.load() != 0; }));
    EXPECT_EQ(state.load(), 2);
}

TEST(WZUndoBlocks, EveryUndoAndRedoRunsTheSameBlockAndLeavesAnInverse)
{
    Platform::UndoManager undoManager;
    int runs = 0;
    WZBlocks::groupUndoWithActionName(undoManager, u"Count"_s, [&](Platform::UndoManager &m) {
        WZBlocks::registerUndoWithBlock(m, [&](Platform::UndoManager &) { ++runs; });
    });
    EXPECT_EQ(undoManager.undoActionName(), u"Count"_s);
    undoManager.undo();
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(undoManager.canRedo());
    undoManager.redo();
    EXPECT_EQ(runs, 2);
    ASSERT_TRUE(undoManager.canUndo());
    undoManager.undo();
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(undoManager.canRedo());
}

} // namespace

// Run-loop modes are emulated on top of Qt, where every nested loop fires every timer, so the
// cases centre on the mode a timer may fire in: each kind of timer (default only, modal panel,
// default + modal panel, common) against each mode the loop can be in, and whether a starved
// timer is released once the loop is back in the default mode. Modal sessions and loops are
// checked for their stop codes, their nesting and the modal-window query; timers for the
// callback edge cases (invalidation inside callbacks, repeating schedule, weak targets). A
// manual clock drives the time, so no case waits in real time.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <thread>

using namespace Platform;
using namespace std::chrono_literals;

namespace {

// Replaces the current clock with a manual one for each test and owns the timers the test creates.
// TearDown invalidates those timers first, because their callbacks hold references to locals of a
// test body that has already ended and must not fire while a later test runs the loop.
class RunLoopFixture : public ::testing::Test
{
protected:
    void SetUp() override { Clock::setCurrent(clock); }
    void TearDown() override
    {
        for (const auto &timer : timers)
            timer->invalidate();
        Clock::setCurrent(nullptr);
    }

    // Adds an owner that lasts until TearDown, so a test may ignore the returned pointer. The
    // vector has no lock: a test that calls this from another thread must join that thread before
    // the main thread touches it.
    std::shared_ptr<Timer> keep(std::shared_ptr<Timer> timer)
    {
        timers.push_back(timer);
        return timer;
    }

    // A one-shot timer that counts its firings.
    std::shared_ptr<Timer> counting(Clock::Duration interval, RunLoopModes modes, int &count)
    {
        // The callback holds count by reference, so the counter has to stay in scope for as long
        // as the test lets the loop run.
        return keep(Timer::schedule(
            interval, false, [&count](Timer &) { ++count; }, modes));
    }

    // Lets the application's loop (the default mode) handle what is pending.
    static void drain()
    {
        // Several passes are made because handling one event may post another. Tests use this to
        // show that something did not happen, where there is no condition to wait for.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    RunLoop &loop = RunLoop::main();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::vector<std::shared_ptr<Timer>> timers;
};

// firesInMode covers only the pass made in loopMode. What happens back in the default mode is
// worked out by the test from timerModes.
struct ModeCase
{
    const char *name;
    RunLoopModes timerModes;
    RunLoopMode loopMode;
    bool firesInMode;
};

// The trailing underscore keeps the fixture's name apart from the type RunLoopModes, which its own
// cases use.
class RunLoopModes_ : public RunLoopFixture, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(RunLoopModes_, TimerWaitsOutsideItsModesAndFiresAfter)
{
    const ModeCase &c = GetParam();
    int fired = 0;
    counting(100ms, c.timerModes, fired);
    clock->advance(150ms);
    loop.runOnce(c.loopMode, Clock::currentTime());
    EXPECT_EQ(fired, c.firesInMode ? 1 : 0) << "while the loop runs in its mode";
    drain();
    const bool firesInDefault = c.timerModes.testFlag(RunLoopMode::Default);
    // The condition groups as (firesInMode || firesInDefault) ? 1 : 0. A default timer held back
    // by a modal panel goes from 0 to 1 here, a modal timer held back by tracking stays at 0, and
    // a timer that has already fired stays at 1 because it is one-shot.
    EXPECT_EQ(fired, c.firesInMode || firesInDefault ? 1 : 0) << "back in the default mode";
}

const RunLoopModes DefaultOnly = RunLoopMode::Default;
const RunLoopModes ModalOnly = RunLoopMode::ModalPanel;
const RunLoopModes DefaultAndModal = RunLoopModes(RunLoopMode::Default) | RunLoopMode::ModalPanel;

// Each timer kind meets a mode it covers, and those that do not cover every mode also meet one
// outside their set. The common modes take in all three loop modes of this table, whereas default
// plus modal panel leaves out event tracking.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunLoopModes_,
    ::testing::Values(
        ModeCase { "DefaultTimerInDefault", DefaultOnly, RunLoopMode::Default, true },
        ModeCase { "DefaultTimerStarvedByModalPanel", DefaultOnly, RunLoopMode::ModalPanel, false },
        ModeCase { "DefaultTimerStarvedByTracking", DefaultOnly, RunLoopMode::EventTracking,
                   false },
        ModeCase { "ModalTimerInModalPanel", ModalOnly, RunLoopMode::ModalPanel, true },
        ModeCase { "ModalTimerNotInTracking", ModalOnly, RunLoopMode::EventTracking, false },
        ModeCase { "DefaultAndModalInModal", DefaultAndModal, RunLoopMode::ModalPanel, true },
        ModeCase { "DefaultAndModalNotInTracking", DefaultAndModal, RunLoopMode::EventTracking,
                   false },
        ModeCase { "CommonInDefault", CommonRunLoopModes, RunLoopMode::Default, true },
        ModeCase { "CommonInModalPanel", CommonRunLoopModes, RunLoopMode::ModalPanel, true },
        ModeCase { "CommonInTracking", CommonRunLoopModes, RunLoopMode::EventTracking, true }),
    [](const auto &info) { return std::string(info.param.name); });

// The timer is due at once, but the default mode is not one of its modes. Passing it over must not
// use it up: it still has to be pending when the modal pass comes.
TEST_F(RunLoopFixture, ModalTimerStaysInPlaceWhileTheApplicationLoopRuns)
{
    int fired = 0;
    counting(0ms, ModalOnly, fired);
    drain();
    EXPECT_EQ(fired, 0);
    loop.runOnce(RunLoopMode::ModalPanel, Clock::currentTime());
    EXPECT_EQ(fired, 1);
}

TEST_F(RunLoopFixture, TimerIsNotDueBeforeItsFireDate)
{
    int fired = 0;
    auto timer = counting(200ms, DefaultOnly, fired);
    EXPECT_EQ(timer->fireDate(), Clock::currentTime() + 200ms);
    // 199 of the 200 ms are not enough. The last millisecond makes the clock equal to the fire
    // date, and equality already counts as due.
    clock->advance(199ms);
    drain();
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(timer->isValid());
    clock->advance(1ms);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return fired == 1; }));
    EXPECT_FALSE(timer->isValid()) << "a one-shot timer is spent";
}

// The timers are scheduled as c, a, b and are all due after 50 ms, so only sorting by fire date
// gives "abc"; scheduling order would give "cab".
TEST_F(RunLoopFixture, DueTimersFireInFireDateOrder)
{
    QString order;
    keep(Timer::schedule(30ms, false, [&](Timer &) { order += u'c'; }));
    keep(Timer::schedule(10ms, false, [&](Timer &) { order += u'a'; }));
    keep(Timer::schedule(20ms, false, [&](Timer &) { order += u'b'; }));
    clock->advance(50ms);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, u"abc");
}

// At 350 ms the dates 100, 200 and 300 have passed, yet the timer fires once. Its next date stays
// on the original grid, start + 400 ms rather than 350 + 100 = 450 ms, so another 50 ms is enough
// for the second firing.
TEST_F(RunLoopFixture, RepeatingTimerDropsMissedFirings)
{
    int fired = 0;
    auto timer = keep(Timer::schedule(100ms, true, [&](Timer &) { ++fired; }));
    const Clock::TimePoint start = Clock::currentTime();
    clock->advance(350ms);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return fired == 1; }));
    drain();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer->fireDate(), start + 400ms);
    clock->advance(50ms);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return fired == 2; }));
    EXPECT_TRUE(timer->isValid());
}

// Both timers are due in the same pass, and the first one invalidates itself and the second. The
// loop therefore has to check a timer's validity right before its callback, not only when it finds
// the timer due, and a callback must survive invalidating its own timer.
TEST_F(RunLoopFixture, InvalidationInsideCallbacks)
{
    int selfFired = 0, otherFired = 0;
    std::shared_ptr<Timer> other;
    // other is still null when this lambda is created. It is captured by reference and assigned
    // below, before the clock moves and the loop runs, so it is set by the time the callback uses
    // it.
    keep(Timer::schedule(10ms, true, [&](Timer &self) {
        ++selfFired;
        self.invalidate();
        other->invalidate();
    }));
    other = counting(20ms, DefaultOnly, otherFired); // due in the same pass, later
    clock->advance(30ms);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return selfFired == 1; }));
    clock->advance(30ms);
    drain();
    EXPECT_EQ(selfFired, 1);
    EXPECT_EQ(otherFired, 0);
}

TEST_F(RunLoopFixture, InvalidationReleasesTheCallback)
{
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    auto timer = keep(Timer::schedule(10ms, false, [held](Timer &) {}));
    // From here on the copy inside the callback is the only owner. The value can go away only if
    // invalidate() destroys the callback at once, even though the test and the fixture still hold
    // the timer itself.
    held.reset();
    EXPECT_FALSE(watch.expired());
    timer->invalidate();
    EXPECT_TRUE(watch.expired());
}

TEST_F(RunLoopFixture, WeakTargetGoneMeansNoCall)
{
    auto target = std::make_shared<int>(0);
    auto alive = std::make_shared<int>(0);
    keep(Timer::schedule(0ms, false, Timer::weakly<int>(target, [](int &t, Timer &) { ++t; })));
    // This timer with a living target is the control: its firing shows that the loop did serve
    // timers made by weakly(), so the missing call for the other one is not just a loop that never
    // ran.
    keep(Timer::schedule(0ms, false, Timer::weakly<int>(alive, [](int &t, Timer &) { ++t; })));
    std::weak_ptr<int> watch = target;
    target.reset();
    EXPECT_TRUE(watch.expired()) << "the timer must not keep its target alive";
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return *alive == 1; }));

    // A QObject target has no shared owner, so the wrapper must notice the object's destruction by
    // itself and skip the call.
    auto object = std::make_unique<QObject>();
    int objectCalls = 0;
    keep(Timer::schedule(0ms, false, Timer::weakly(object.get(), [&](Timer &) { ++objectCalls; })));
    object.reset();
    drain();
    EXPECT_EQ(objectCalls, 0);
}

// Even without a delay the work waits for a pass of the loop, so a caller can finish what it is
// doing first. No modes are given here, and the tracking pass still picks the work up.
TEST_F(RunLoopFixture, PerformNeverRunsInsideTheCaller)
{
    int ran = 0;
    keep(loop.perform([&] { ++ran; }));
    EXPECT_EQ(ran, 0);
    loop.runOnce(RunLoopMode::EventTracking, Clock::currentTime());
    EXPECT_EQ(ran, 1) << "the common modes include event tracking";
}

TEST_F(RunLoopFixture, PerformFromAnotherThreadRunsOnTheMainThread)
{
    std::atomic<bool> onMain { false };
    std::atomic<int> ran { 0 };
    std::thread worker([&] {
        keep(loop.perform(
            [&] {
                onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
                ++ran;
            },
            CommonRunLoopModes));
    });
    // Joining first matters twice: keep() on the worker writes the fixture's unlocked vector, and
    // the block cannot have run yet because the main thread has not entered its loop.
    worker.join();
    const RunLoop::ModalSession session = loop.beginModalSession(nullptr);
    // The condition itself makes a modal pass on each try, so the handed-over block gets its
    // chance to run in the modal panel mode, and the session must keep answering Continue
    // meanwhile.
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return loop.runModalSession(session) == ModalResponseContinue && ran == 1; }));
    loop.endModalSession(session);
    EXPECT_TRUE(onMain.load());
}

TEST_F(RunLoopFixture, CancelledDelayedPerformNeverRuns)
{
    int ran = 0;
    auto handle = keep(loop.perform([&] { ++ran; }, 100ms, CommonRunLoopModes));
    handle->invalidate();
    clock->advance(200ms);
    drain();
    EXPECT_EQ(ran, 0);
}

// The scope sets the mode when it is built and restores it when it is destroyed, hence the inner
// braces. While it lasts, even the application's own loop must hold back a default timer that is
// already due; the timer is delayed, not lost.
TEST_F(RunLoopFixture, ModeScopeHoldsTheMode)
{
    EXPECT_EQ(loop.currentMode(), RunLoopMode::Default);
    int fired = 0;
    counting(0ms, DefaultOnly, fired);
    {
        RunLoop::ModeScope tracking(RunLoopMode::EventTracking);
        EXPECT_EQ(loop.currentMode(), RunLoopMode::EventTracking);
        drain();
        EXPECT_EQ(fired, 0);
    }
    EXPECT_EQ(loop.currentMode(), RunLoopMode::Default);
    drain();
    EXPECT_EQ(fired, 1);
}

// Real time, for the paths a manual clock skips: a Qt timer armed for a real delay, and a pass
// that waits for an event, which must wake for a timer due before its limit instead of waiting
// the limit out.
TEST(RunLoopRealTime, TimerFiresAfterItsDelay)
{
    int fired = 0;
    auto timer = Timer::schedule(5ms, false, [&](Timer &) { ++fired; });
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return fired == 1; }));
}

// Both kinds of waiting pass: a wait that takes no user input (a run with nothing on screen)
// still ends for its timers and for work handed over from another thread.
TEST(RunLoopRealTime, WaitingPassWakesForADueTimer)
{
    // Both waiting calls go through the same checks by way of member pointers. The 3 s given to
    // each pass is also the yardstick: a pass that slept through the 5 ms timer would push the
    // elapsed time past it.
    const struct
    {
        const char *name;
        bool (RunLoop::*pass)(RunLoopMode, Clock::Duration);
    } passes[] = { { "WithUserInput", &RunLoop::runOnceFor },
                   { "WithoutUserInput", &RunLoop::runOnceWithoutUserInputFor } };
    for (const auto &kind : passes) {
        SCOPED_TRACE(kind.name);
        int fired = 0;
        auto timer = Timer::schedule(
            5ms, false, [&](Timer &) { ++fired; }, RunLoopMode::ModalPanel);
        auto before = Clock::currentTime();
        // A pass may return early for some unrelated event, so up to three are allowed before the
        // count is checked.
        for (int pass = 0; pass < 3 && fired == 0; ++pass)
            (RunLoop::main().*kind.pass)(RunLoopMode::ModalPanel, 3s);
        EXPECT_EQ(fired, 1);
        EXPECT_LT(Clock::currentTime() - before, 3s);

        // The second half hands work over while the main thread may already be waiting, so
        // perform() on the worker has to wake that wait. handed is declared outside the thread so
        // that the returned timer outlives it.
        std::atomic<int> ran { 0 };
        std::shared_ptr<Timer> handed;
        std::thread worker(
            [&] { handed = RunLoop::main().perform([&] { ++ran; }, CommonRunLoopModes); });
        before = Clock::currentTime();
        for (int pass = 0; pass < 3 && ran == 0; ++pass)
            (RunLoop::main().*kind.pass)(RunLoopMode::ModalPanel, 3s);
        worker.join();
        EXPECT_EQ(ran.load(), 1);
        EXPECT_LT(Clock::currentTime() - before, 3s);
    }
}

// --- Modal sessions and loops ---

struct StopCase
{
    const char *name;
    std::function<void(RunLoop &)> stop;
    ModalResponse expected;
};

class ModalStop : public RunLoopFixture, public ::testing::WithParamInterface<StopCase>
{
};

// The block is registered for the modal panel mode only, so it cannot run before runModal() has
// entered that mode. It samples the loop's state from inside and then stops the loop, which is
// what lets runModal() return; the last two checks show that the state is restored.
TEST_P(ModalStop, RunModalAnswersTheStopCode)
{
    QObject window;
    bool showingDuring = false;
    QObject *windowDuring = nullptr;
    RunLoopMode modeDuring = RunLoopMode::Default;
    keep(loop.perform(
        [&] {
            showingDuring = loop.isModalWindowShowing();
            windowDuring = loop.modalWindow();
            modeDuring = loop.currentMode();
            GetParam().stop(loop);
        },
        ModalOnly));
    EXPECT_EQ(loop.runModal(&window), GetParam().expected);
    EXPECT_TRUE(showingDuring);
    EXPECT_EQ(windowDuring, &window);
    EXPECT_EQ(modeDuring, RunLoopMode::ModalPanel);
    EXPECT_FALSE(loop.isModalWindowShowing());
    EXPECT_EQ(loop.currentMode(), RunLoopMode::Default);
}

// A session is polled: each call makes a pass and answers Continue until someone stops it. The
// stop is queued after the first call, so the second call both runs it and reports its code.
TEST_P(ModalStop, SessionAnswersContinueUntilStopped)
{
    const RunLoop::ModalSession session = loop.beginModalSession(nullptr);
    EXPECT_EQ(loop.runModalSession(session), ModalResponseContinue);
    keep(loop.perform([&] { GetParam().stop(loop); }, ModalOnly));
    EXPECT_EQ(loop.runModalSession(session), GetParam().expected);
    EXPECT_EQ(loop.runModalSession(session), ModalResponseContinue) << "a stop answers once";
    loop.endModalSession(session);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModalStop,
    ::testing::Values(
        StopCase { "Stop", [](RunLoop &l) { l.stopModal(); }, ModalResponseStop },
        StopCase { "Abort", [](RunLoop &l) { l.abortModal(); }, ModalResponseAbort },
        StopCase { "FirstButton", [](RunLoop &l) { l.stopModalWithCode(1000); }, 1000 },
        StopCase { "ThirdButton", [](RunLoop &l) { l.stopModalWithCode(1002); }, 1002 },
        StopCase { "Cancel", [](RunLoop &l) { l.stopModalWithCode(ModalResponseCancel); },
                   ModalResponseCancel }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RunLoopFixture, PlainStopIsNotTheFirstButton)
{
    EXPECT_NE(ModalResponseStop, ModalResponseFirstButton);
    EXPECT_EQ(ModalResponseFirstButton, 1000);
}

// The outer block queues the inner block and then blocks in a nested runModal(), which is where
// the inner block runs. Code 7 ends the inner loop only; after that the outer window is the modal
// one again, and code 8 ends the outer loop.
TEST_F(RunLoopFixture, NestedModalLoopsStopInnermostFirst)
{
    QObject outerWindow, innerWindow;
    QStringList events;
    ModalResponse innerCode = 0;
    keep(loop.perform(
        [&] {
            keep(loop.perform(
                [&] {
                    events << QStringLiteral("inner running");
                    EXPECT_EQ(loop.modalWindow(), &innerWindow);
                    loop.stopModalWithCode(7);
                },
                ModalOnly));
            innerCode = loop.runModal(&innerWindow);
            events << QStringLiteral("inner returned");
            EXPECT_EQ(loop.modalWindow(), &outerWindow);
            loop.stopModalWithCode(8);
        },
        ModalOnly));
    EXPECT_EQ(loop.runModal(&outerWindow), 8);
    EXPECT_EQ(innerCode, 7);
    EXPECT_EQ(events,
              QStringList({ QStringLiteral("inner running"), QStringLiteral("inner returned") }));
}

// A timer callback that runs a modal loop: timers of the nested loop must still fire inside it
// (Qt does not re-enter the handler of the Qt timer that is firing). A real-time guard aborts the
// loop instead of hanging when they do not.
TEST_F(RunLoopFixture, TimersFireInsideAModalLoopStartedByATimer)
{
    ModalResponse code = 0;
    QTimer guard; // stopped when the test ends, so it can never abort another test's loop
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { loop.abortModal(); });
    keep(Timer::schedule(0ms, false, [&](Timer &) {
        keep(loop.perform([&] { loop.stopModalWithCode(5); }, ModalOnly));
        // A plain QTimer counts real time and knows nothing of run-loop modes, so it still fires
        // if the timers under test are held back. The code would then be the abort code instead of
        // 5.
        guard.start(2000);
        code = loop.runModal(nullptr);
    }));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return code != 0; }));
    EXPECT_EQ(code, 5);
}

// All three timers are long overdue at 5 s. The modal passes must fire the modal and the common
// one exactly once and leave the default one pending, so that it fires after the session ends.
TEST_F(RunLoopFixture, ModalPanelStarvesDefaultTimersUntilItEnds)
{
    int defaultFired = 0, modalFired = 0, commonFired = 0;
    counting(100ms, DefaultOnly, defaultFired);
    counting(100ms, ModalOnly, modalFired);
    counting(100ms, CommonRunLoopModes, commonFired);
    const RunLoop::ModalSession session = loop.beginModalSession(nullptr);
    clock->advance(5s);
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(loop.runModalSession(session), ModalResponseContinue);
        loop.runOnce(RunLoopMode::ModalPanel, Clock::currentTime());
    }
    EXPECT_EQ(defaultFired, 0);
    EXPECT_EQ(modalFired, 1);
    EXPECT_EQ(commonFired, 1);
    loop.endModalSession(session);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return defaultFired == 1; }));
}

// Sessions form a stack. A refused call must leave that stack as it was, because the test goes on
// to end the inner and then the outer session normally.
TEST_F(RunLoopFixture, OnlyTheInnermostSessionCanBeRunOrEnded)
{
    const RunLoop::ModalSession outer = loop.beginModalSession(nullptr);
    const RunLoop::ModalSession inner = loop.beginModalSession(nullptr);
    EXPECT_THROW(loop.runModalSession(outer), InternalInconsistency);
    EXPECT_THROW(loop.endModalSession(outer), InternalInconsistency);
    loop.endModalSession(inner);
    loop.endModalSession(outer);
    EXPECT_FALSE(loop.isModalWindowShowing());
}

// A stop with nothing to stop must not be remembered, or the session begun next would answer Stop
// on its first pass.
TEST_F(RunLoopFixture, StopWithoutModalLoopDoesNothing)
{
    loop.stopModal();
    const RunLoop::ModalSession session = loop.beginModalSession(nullptr);
    EXPECT_EQ(loop.runModalSession(session), ModalResponseContinue);
    loop.endModalSession(session);
}

// The loop must not keep a dangling pointer to the window, and it tracks the session apart from
// the window. A null modalWindow() therefore does not mean that no session is open;
// isModalWindowShowing() answers that.
TEST_F(RunLoopFixture, ModalWindowGoneReadsNull)
{
    auto window = std::make_unique<QObject>();
    const RunLoop::ModalSession session = loop.beginModalSession(window.get());
    EXPECT_EQ(loop.modalWindow(), window.get());
    window.reset();
    EXPECT_EQ(loop.modalWindow(), nullptr);
    EXPECT_TRUE(loop.isModalWindowShowing());
    loop.endModalSession(session);
}

} // namespace

// Delayed invocations are about time and the process-wide pause, so every case runs on a manual
// clock and pumps the event loop after each step: coalescing (a second request keeps the first
// deadline), rescheduling after a run or a cancel, the refused request from inside the block,
// each kind of pause (count, duration, during a block, window animation) against a pausable and
// a not-pausable invocation, the checkpoint that flushes waiting invocations ahead of their
// delay, and the hard assertions on the pause count and the mode list. The window-animation
// cases check that another party's completion handler still runs.
#include "TestSupport/TavrelTest.h"

#include "ObservationFixtures.h"

#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/NotificationCenter.h"

using namespace TavrelTest;

namespace {

class WZDelayedInvocationTest : public ManualClockTest
{
protected:
    // The order matters: the provider and the clock are put back first, because a failed ASSERT
    // returns from the function and would skip whatever came after it.
    void TearDown() override
    {
        // The provider outlives a single case, and one case installs a lambda that refers to its
        // own local variable, so it must not stay installed.
        WZDelayedInvocationSetAnimationContextProvider({});
        ManualClockTest::TearDown();
        // A leftover pause would hold back pausable invocations in later cases; checking here
        // reports it in the case that caused it.
        ASSERT_FALSE(WZDelayedInvocationIsPauseActive()) << "a case left a pause active";
    }

    // Makes an invocation that adds one to runs each time it executes. With the default options it
    // is pausable. The block captures the fixture, so the handle must stay local to the test.
    std::shared_ptr<WZDelayedInvocation> counting(double delay, quint64 options = 0)
    {
        auto invocation = WZDelayedInvocation::delayedInvocationWithBlock([this] { ++runs; },
                                                                          options, u"count"_s);
        invocation->setDelay(delay);
        return invocation;
    }

    int runs = 0;
};

TEST_F(WZDelayedInvocationTest, SecondRequestKeepsTheFirstDeadline)
{
    auto invocation = counting(0.1);
    invocation->schedule();
    advance(0.05);
    invocation->schedule();
    EXPECT_TRUE(invocation->isPending());
    // This is 0.099 s after the first request, just short of its deadline.
    advance(0.049);
    EXPECT_EQ(runs, 0);
    advance(0.002); // 0.101 s after the first request, 0.051 s after the second
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(invocation->isPending());
    EXPECT_TRUE(invocation->isFinished());
    // Had the second request queued a run of its own, it would come due in this interval and runs
    // would reach 2.
    advance(1.0);
    EXPECT_EQ(runs, 1);
}

TEST_F(WZDelayedInvocationTest, ScheduleAfterARunRunsAgainAfterANewDelay)
{
    auto invocation = counting(0.1);
    invocation->schedule();
    advance(0.1);
    ASSERT_EQ(runs, 1);
    invocation->schedule();
    // The new delay starts at the second request: after 0.05 s nothing may run, and after another
    // 0.05 s the full 0.1 s is over.
    advance(0.05);
    EXPECT_EQ(runs, 1);
    advance(0.05);
    EXPECT_EQ(runs, 2);
}

TEST_F(WZDelayedInvocationTest, CancelStopsThePendingRunAndScheduleWorksAgain)
{
    auto invocation = counting(0.1);
    invocation->schedule();
    invocation->cancel();
    EXPECT_FALSE(invocation->isPending());
    EXPECT_TRUE(invocation->isCancelled());
    // Ten times the delay, so a timer that survived the cancel would have fired.
    advance(1.0);
    EXPECT_EQ(runs, 0);
    invocation->schedule();
    // A new request clears the cancelled state, so a cancelled invocation can be used again.
    EXPECT_FALSE(invocation->isCancelled());
    advance(0.1);
    EXPECT_EQ(runs, 1);
}

TEST_F(WZDelayedInvocationTest, ReleasedInvocationNeverRuns)
{
    auto invocation = counting(0.0);
    invocation->schedule();
    // The test holds the only handle it was given, and a pending request must not make the block
    // run after that handle is gone.
    invocation.reset();
    advance(1.0);
    EXPECT_EQ(runs, 0);
}

TEST_F(WZDelayedInvocationTest, ScheduleFromItsOwnBlockIsRefused)
{
    Platform::CapturingDiagnosticsSink sink;
    // Declared before it is assigned so that the block can refer to the variable by reference. A
    // copy of the pointer taken by the block would still be empty at that moment.
    std::shared_ptr<WZDelayedInvocation> invocation;
    invocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [&] {
            ++runs;
            // The request is refused with a logged soft assertion rather than an exception, so the
            // block finishes normally.
            invocation->schedule();
        },
        u"self"_s);
    invocation->schedule();
    advance(0.0);
    // If the inner request had been queued after all, it would run during this second.
    advance(1.0);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(invocation->isPending());
    EXPECT_EQ(countLines(sink, Platform::LogLevel::Info,
                         u"FAILED ASSERTION: Delayed invocation is already executing"_s),
              1);
}

TEST_F(WZDelayedInvocationTest, InvokeRunsAtOnceWhateverTheState)
{
    // The clock is never advanced in this case, so the 5 s delay cannot expire and both runs come
    // from invoke() itself, first after a cancel and then during a pause.
    auto invocation = counting(5.0);
    invocation->cancel();
    invocation->invoke();
    EXPECT_EQ(runs, 1);
    WZDelayedInvocationIncreasePauseCount();
    invocation->invoke();
    EXPECT_EQ(runs, 2);
    WZDelayedInvocationDecreasePauseCount();
}

TEST_F(WZDelayedInvocationTest, TargetFormDoesNothingOnceTheTargetIsGone)
{
    auto target = std::make_unique<Subject>();
    int sent = 0;
    auto invocation = WZDelayedInvocation::delayedInvocationWithTarget(
        target.get(), [&](Platform::Object *) { ++sent; }, u"target"_s);
    invocation->schedule();
    advance(0.0);
    EXPECT_EQ(sent, 1);
    invocation->schedule();
    // The target is destroyed while a request is pending. The invocation still completes its pass,
    // but the block is not called with a dead object.
    target.reset();
    advance(0.0);
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(invocation->isFinished());
}

TEST_F(WZDelayedInvocationTest, EmptyModeListIsAHardAssertion)
{
    auto invocation = counting(0.0);
    invocation->setRunLoopModes(Platform::RunLoopModes());
    try {
        invocation->schedule();
        // Reached only if schedule() returns normally; FAIL() then leaves the test.
        FAIL() << "expected a hard assertion";
    } catch (const Platform::InternalInconsistency &e) {
        EXPECT_EQ(e.reason(), u"No run loop mode specified"_s);
    }
    // The exception must not leave the invocation marked as scheduled, since no timer would ever
    // run it.
    EXPECT_FALSE(invocation->isScheduled());
}

TEST_F(WZDelayedInvocationTest, DecreasingAtZeroFailsAndKeepsZero)
{
    try {
        WZDelayedInvocationDecreasePauseCount();
        FAIL() << "expected a hard assertion";
    } catch (const Platform::InternalInconsistency &e) {
        EXPECT_EQ(e.reason(), u"Invalid pause count: 0"_s);
    }
    EXPECT_FALSE(WZDelayedInvocationIsPauseActive());
    // One increase must be enough to start a pause. If the refused decrease had left the count at
    // -1, this would only bring it back to 0 and no pause would be active.
    WZDelayedInvocationIncreasePauseCount();
    EXPECT_TRUE(WZDelayedInvocationIsPauseActive());
    WZDelayedInvocationDecreasePauseCount();
    EXPECT_FALSE(WZDelayedInvocationIsPauseActive());
}

TEST_F(WZDelayedInvocationTest, CheckpointIsPostedOnlyWhenTheLastPauseEnds)
{
    int checkpoints = 0;
    auto &center = Platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(WZDelayedInvocationCheckpointNotification, nullptr,
                                          [&](const Platform::Notification &) { ++checkpoints; });
    WZDelayedInvocationIncreasePauseCount();
    WZDelayedInvocationIncreasePauseCount();
    // The count goes from 2 to 1, so the pause is still on and no checkpoint may be posted.
    WZDelayedInvocationDecreasePauseCount();
    EXPECT_EQ(checkpoints, 0);
    WZDelayedInvocationDecreasePauseCount();
    EXPECT_EQ(checkpoints, 1);
    // The observer refers to a local counter while the default center lives on, so it has to be
    // removed before the test ends.
    center.removeObserver(token);
}

TEST_F(WZDelayedInvocationTest, RegisteredPauseHoldsBackAndTheCheckpointFlushesAheadOfDelay)
{
    auto early = counting(0.0);
    int lateRuns = 0;
    auto late = WZDelayedInvocation::delayedInvocationWithBlock([&] { ++lateRuns; }, u"late"_s);
    late->setDelay(5.0);
    int unpausedRuns = 0;
    auto onTime = WZDelayedInvocation::delayedInvocationWithBlock(
        [&] { ++unpausedRuns; }, WZDelayedInvocation::OptionNotPausable, u"on time"_s);
    onTime->setDelay(0.5);

    // The pause starts at 0 s and lasts until 1.0 s. The invocations are requested at 0 s (early)
    // and 0.2 s (late and on time), so by their own delays they are due at 0, 5.2 and 0.7 s.
    WZDelayedInvocationRegisterPauseWithDuration(1.0);
    early->schedule();
    advance(0.2);
    late->schedule();
    onTime->schedule();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(early->isPending()) << "a spent timer keeps the invocation waiting";
    advance(0.5); // 0.7 s: the not-pausable one is on time
    EXPECT_EQ(unpausedRuns, 1);
    EXPECT_EQ(runs, 0);
    // The clock now reads 1.01 s, just past the end of the pause. The 4.2 s in the message below
    // is 5.2 minus 1.0.
    advance(0.31); // the pause ends at 1.0 s
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(lateRuns, 1) << "the checkpoint runs it 4.2 s ahead of its own delay";
    // This goes past 5.2 s, so it also shows that the late invocation's own timer does not run it
    // a second time.
    advance(10.0);
    EXPECT_EQ(lateRuns, 1);
    EXPECT_EQ(unpausedRuns, 1);
}

TEST_F(WZDelayedInvocationTest, NotPausableIgnoresCheckpoints)
{
    auto invocation = counting(2.0, WZDelayedInvocation::OptionNotPausable);
    invocation->schedule();
    WZDelayedInvocationIncreasePauseCount();
    // The count returns to zero and a checkpoint is posted, which would flush a pausable
    // invocation at once. This one must still wait for its full 2 s.
    WZDelayedInvocationDecreasePauseCount();
    EXPECT_EQ(runs, 0);
    advance(2.0);
    EXPECT_EQ(runs, 1);
}

TEST_F(WZDelayedInvocationTest, PausedDuringBlockRunsAfterTheBlockAndTheZeroTimer)
{
    auto invocation = counting(0.0);
    bool ranInsideBlock = false;
    WZDelayedInvocationPausedDuringBlock([&] {
        invocation->schedule();
        // Pumping the loop inside the block gives the zero-delay timer its chance to fire, so only
        // the pause can be what holds the run back.
        drain();
        ranInsideBlock = runs > 0;
    });
    EXPECT_FALSE(ranInsideBlock);
    // The pause does not end with the block itself: nothing has run yet, and a pass of the event
    // loop is needed first.
    EXPECT_EQ(runs, 0);
    advance(0.0);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(WZDelayedInvocationIsPauseActive());
}

TEST_F(WZDelayedInvocationTest, PausedDuringBlockEndsThePauseWhenTheBlockThrows)
{
    EXPECT_THROW(WZDelayedInvocationPausedDuringBlock([] { throw std::runtime_error("x"); }),
                 std::runtime_error);
    // The exception reaches the caller, and the pause must still end on the next loop pass, as it
    // does after a normal return.
    advance(0.0);
    EXPECT_FALSE(WZDelayedInvocationIsPauseActive());
}

// An animation grouping of the AppKit layer, reduced to its completion handler.
class FakeAnimationContext : public WZAnimationContext
{
public:
    std::function<void()> completionHandler() const override { return m_handler; }
    void setCompletionHandler(std::function<void()> handler) override
    {
        m_handler = std::move(handler);
    }
    void complete()
    {
        // The handler is taken out before it is called, so a second complete() does nothing and
        // the handler may install a new one while it runs.
        if (const auto handler = std::exchange(m_handler, nullptr))
            handler();
    }

private:
    std::function<void()> m_handler;
};

TEST_F(WZDelayedInvocationTest, WindowAnimationCountsAContextOnceAndChainsTheEarlierHandler)
{
    auto context = std::make_shared<FakeAnimationContext>();
    int earlierHandlerRuns = 0;
    // Set before any pause is requested, so the pause code finds a handler in place and has to
    // call it as well as its own.
    context->setCompletionHandler([&] { ++earlierHandlerRuns; });
    WZDelayedInvocationSetAnimationContextProvider([&] { return context; });
    int checkpoints = 0;
    auto &center = Platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(WZDelayedInvocationCheckpointNotification, nullptr,
                                          [&](const Platform::Notification &) { ++checkpoints; });

    auto invocation = counting(0.0);
    WZDelayedInvocationAddPauseForWindowAnimation();
    WZDelayedInvocationAddPauseForWindowAnimation(); // a second window in the same context
    invocation->schedule();
    // The zero delay has long expired by now, so only the pause can explain that nothing has run.
    advance(0.5);
    EXPECT_TRUE(WZDelayedInvocationIsPauseActive());
    EXPECT_EQ(runs, 0);

    context->complete();
    EXPECT_EQ(earlierHandlerRuns, 1) << "the other party's handler must still run";
    EXPECT_EQ(checkpoints, 1);
    // Two pauses were requested but the context completes once. Had it been counted twice, the
    // count would now be 1 and the pause would still be active.
    EXPECT_FALSE(WZDelayedInvocationIsPauseActive());
    // The loop is not pumped after complete(), so the run comes directly from the checkpoint.
    EXPECT_EQ(runs, 1);
    center.removeObserver(token);
}

TEST_F(WZDelayedInvocationTest, WindowAnimationWithoutAContextAddsNoPause)
{
    // No provider is installed at this point; the second half covers a provider that is installed
    // but returns no context. Neither may start a pause, as no completion would ever end it.
    WZDelayedInvocationAddPauseForWindowAnimation();
    EXPECT_FALSE(WZDelayedInvocationIsPauseActive());
    WZDelayedInvocationSetAnimationContextProvider([] { return nullptr; });
    WZDelayedInvocationAddPauseForWindowAnimation();
    EXPECT_FALSE(WZDelayedInvocationIsPauseActive());
}

TEST_F(WZDelayedInvocationTest, DescriptionShowsNameAndFlags)
{
    auto invocation = counting(0.0);
    invocation->setName(u"fit"_s);
    // A new invocation has no timer, which is printed as (null), and all its flags are 0.
    EXPECT_TRUE(invocation->description().contains(
        u"{name=fit, executing=0, scheduled=0, finished=0, timer=(null)}"_s))
        << invocation->description().toStdString();
    // The request is left pending on purpose: the handle is released at the end of the test,
    // before the fixture whose counter the block uses.
    invocation->schedule();
    EXPECT_TRUE(invocation->description().contains(u"scheduled=1"_s));
}

} // namespace

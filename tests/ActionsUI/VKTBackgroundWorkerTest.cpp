// The background worker on a real headless project: runs that cancel the earlier ones on a busy
// queue, the children's names and what they see of unsaved objects, cancel, the progress timer,
// a worker whose project controller is gone, and runs that do not cancel each other.

#include "ActionsUI/VKTBackgroundWorker.h"

#include "PipelineFixture.h"

#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"

#include "TestSupport/QueueBlocker.h"
#include "TestSupport/TavrelTest.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace PipelineTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Waits on the background thread, with a bound, until the run's monitor is cancelled.
bool waitForCancel()
{
    // Has to be called from inside a run's work, where the current monitor is the one belonging to
    // that run.
    VKTProgressMonitor *monitor = VKTProgressMonitor::currentProgressMonitor();
    // The bound counts turns, not time. When it is used up the function returns false, so a cancel
    // that never arrives fails an expectation instead of hanging the test.
    for (int turns = 0; turns < 5'000'000; ++turns) {
        if (monitor->isCancelled())
            return true;
        QThread::yieldCurrentThread();
    }
    return false;
}

class BackgroundWorker : public ::testing::Test, public PipelineFixture
{
protected:
    // The controller is set before any run, since a worker without one starts nothing. The
    // callback counts ended runs in a plain int that the tests read on the main thread.
    void SetUp() override
    {
        ASSERT_TRUE(controller);
        worker->setProjectController(controller);
        worker->setOnFinish([this] { ++finishes; });
    }
    // Cancelling first lets work that waits for a cancel return early; waiting then makes sure
    // that no block is still running when the members and the controller are destroyed.
    void TearDown() override
    {
        worker->cancel();
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    }

    // The name given here reappears in the names of the child contexts.
    std::shared_ptr<VKTBackgroundWorker> worker = VKTBackgroundWorker::make(u"Preview"_s);
    int finishes = 0;
};

TEST_F(BackgroundWorker, OnlyTheLastOfThreeQuickRunsCompletes)
{
    QStringList worked;
    QStringList completed;
    {
        TavrelTest::QueueBlocker blocker(controller->backgroundOperationQueue());
        // The blocker must occupy the queue before the runs are added, or the first of them could
        // start and spoil the count.
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return blocker.started(); }));
        for (const QString name : { u"first"_s, u"second"_s, u"third"_s }) {
            // The name is captured by value because the loop variable is gone by the time the
            // blocks run.
            worker->performBlock(
                [&worked, name](Platform::ManagedObjectContext &,
                                Platform::ManagedObjectContext &) { worked.append(name); },
                [&completed, name](const auto &, const auto &) { completed.append(name); });
        }
        // Checked while the queue is still blocked: each new run has replaced the one before it,
        // so one of three is left. The end of this scope releases the queue.
        EXPECT_EQ(worker->currentOperations().size(), 1);
    }
    // Completions are delivered through the main thread's event loop, so the test has to process
    // events to receive one.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !completed.isEmpty(); }));
    EXPECT_EQ(worked, QStringList { u"third"_s }) << "cancelled runs never start";
    EXPECT_EQ(completed, QStringList { u"third"_s });
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(worker->currentOperations().isEmpty());
}

TEST_F(BackgroundWorker, ChildrenAreNamedAndSeeUnsavedObjects)
{
    // The code is inserted into the main context and not saved, so the child can find it only
    // through its parent context.
    addTag(u"Unsaved code"_s);
    QString projectName;
    QString libraryName;
    qint64 found = -1;
    bool completed = false;
    std::shared_ptr<Platform::ManagedObjectContext> completedIn;
    worker->performBlock(
        [&](Platform::ManagedObjectContext &project, Platform::ManagedObjectContext &library) {
            // The names are copied out during the work, and the test reads them after the
            // completion has been seen.
            projectName = project.name();
            libraryName = library.name();
            found = Store::countOf(project, VKTTag::entityName(),
                                   Platform::Predicate::equal(u"name"_s, u"Unsaved code"_s));
        },
        [&](const auto &projectContext, const auto &) {
            completedIn = projectContext;
            completed = true;
        });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return completed; }));
    EXPECT_EQ(projectName, u"Project Child Context of Preview"_s);
    EXPECT_EQ(libraryName, u"Library Child Context of Preview"_s);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(completedIn, projectContext()) << "the completion gets the main context";
    EXPECT_EQ(finishes, 1) << "onFinish comes before the completion";
}

TEST_F(BackgroundWorker, CancelEndsTheRunWithoutItsCompletion)
{
    // The work writes these two flags on the background thread, so they are atomic. The completion
    // and progress callbacks run on the main thread and get by with plain variables.
    std::atomic_bool working { false };
    std::atomic_bool sawCancel { false };
    bool completed = false;
    int progress = 0;
    // Set before the run starts, because a run without a progress callback gets no timer.
    worker->setOnProgress([&](VKTProgressMonitor &) { ++progress; });
    worker->performBlock(
        [&](Platform::ManagedObjectContext &, Platform::ManagedObjectContext &) {
            working = true;
            sawCancel = waitForCancel();
        },
        [&](const auto &, const auto &) { completed = true; });
    EXPECT_TRUE(worker->progressTimer());
    // Waits for both the work and a first tick of the timer, so that the cancel below meets a run
    // that is truly under way.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return working && progress > 0; }));

    worker->cancel();
    EXPECT_EQ(worker->progressTimer(), nullptr) << "the progress timer stops";
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    // The condition is never true, so this processes events for the full 50 milliseconds and gives
    // a wrongly delivered completion the time to show up.
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(completed);
    // A cancelled run still reports its end once, although its completion is dropped.
    EXPECT_EQ(finishes, 1);
}

// A view that lets go of what it showed cancels its worker: a run that has just ended must not
// show its result after that (a preview cleared and then filled again with the old entity).
TEST_F(BackgroundWorker, CancelAfterTheRunEndedStillDropsItsCompletion)
{
    bool completed = false;
    worker->performBlock([](Platform::ManagedObjectContext &, Platform::ManagedObjectContext &) {},
                         [&](const auto &, const auto &) { completed = true; });
    // onFinish comes when the run has ended, before its completion is handed over.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return finishes == 1; }));
    // The test needs the gap between onFinish and the completion. Had the completion already run,
    // the cancel below would prove nothing, so the test stops here.
    ASSERT_FALSE(completed);
    worker->cancel();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(completed);

    // The worker's next run completes as usual.
    worker->performBlock([](Platform::ManagedObjectContext &, Platform::ManagedObjectContext &) {},
                         [&](const auto &, const auto &) { completed = true; });
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return completed; }));
}

TEST_F(BackgroundWorker, WithoutOnProgressNoTimerIsMade)
{
    bool completed = false;
    worker->performBlock([](Platform::ManagedObjectContext &, Platform::ManagedObjectContext &) {},
                         [&](const auto &, const auto &) { completed = true; });
    // No events have been processed since the run was started, so the main thread cannot have
    // handled its end yet; the missing timer is therefore not one that was already stopped.
    EXPECT_EQ(worker->progressTimer(), nullptr);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return completed; }));
}

// Whatever the work throws stays on the background queue: the run ends and completes.
TEST_F(BackgroundWorker, WorkThatThrowsStillCompletes)
{
    // A failed assertion, a standard exception and a plain int, which no handler for
    // std::exception would catch.
    const std::function<void()> throwers[] = {
        [] { TAVREL_ASSERT(false, u"Broken invariant"_s); },
        [] { throw std::runtime_error("out of range"); },
        [] { throw 42; },
    };
    int completed = 0;
    for (const auto &thrower : throwers) {
        worker->performBlock([thrower](Platform::ManagedObjectContext &,
                                       Platform::ManagedObjectContext &) { thrower(); },
                             [&](const auto &, const auto &) { ++completed; });
        // The end of the run just started is not counted until events are processed, so finishes
        // still holds the number of earlier runs. The expected values are thus 1, 2 and 3.
        const int expected = finishes + 1;
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return completed == expected; }));
    }
    EXPECT_EQ(finishes, 3);
}

TEST_F(BackgroundWorker, WithoutProjectControllerNothingStarts)
{
    bool called = false;
    worker->setProjectController(nullptr);
    // The start callback, the work and the completion all set the same flag, so one check at the
    // end covers the three of them.
    worker->setOnStart([&] { called = true; });
    worker->performBlock(
        [&](Platform::ManagedObjectContext &, Platform::ManagedObjectContext &) { called = true; },
        [&](const auto &, const auto &) { called = true; });

    const auto events = sink.events();
    // The missing controller is reported to the diagnostics sink as a single event and
    // performBlock returns normally. The fatal check also protects the calls to first() below.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().name, u"DebugAssert"_s);
    EXPECT_TRUE(events.first()
                    .properties.value(u"AssertMessage"_s)
                    .toString()
                    .endsWith(u"FAILED ASSERTION: Expected project controller"_s));
    EXPECT_TRUE(worker->currentOperations().isEmpty());
    EXPECT_FALSE(called);
    EXPECT_EQ(finishes, 0);
}

// A worker that keeps its runs (the project search's snippets) completes each of them: the end
// of the first must not take the second, still queued, for cancelled.
TEST_F(BackgroundWorker, RunsThatDoNotCancelEachOtherAllComplete)
{
    // Has to be set before the first run, otherwise the second performBlock would cancel it.
    worker->setCancelPreviousOperations(false);
    std::atomic_bool firstMayEnd { false };
    std::atomic_bool firstCompleted { false };
    std::atomic_bool secondSawCancel { false };
    QStringList completed;
    worker->performBlock(
        [&](Platform::ManagedObjectContext &, Platform::ManagedObjectContext &) {
            // Keeps the first run busy until the second has been added, so that both are known to
            // the worker at the same time.
            for (int turns = 0; !firstMayEnd && turns < 5'000'000; ++turns)
                QThread::yieldCurrentThread();
        },
        [&](const auto &, const auto &) {
            completed.append(u"first"_s);
            firstCompleted = true;
        });
    worker->performBlock(
        [&](Platform::ManagedObjectContext &, Platform::ManagedObjectContext &) {
            // The second run works on while the first one's end is handled on the main thread.
            for (int turns = 0; !firstCompleted && turns < 5'000'000; ++turns)
                QThread::yieldCurrentThread();
            // Read after the first run's completion, the moment at which a mistaken cancel of the
            // remaining run would show.
            secondSawCancel = VKTProgressMonitor::currentProgressMonitor()->isCancelled();
        },
        [&](const auto &, const auto &) { completed.append(u"second"_s); });
    EXPECT_EQ(worker->currentOperations().size(), 2) << "the first run goes on";
    // Released after both runs are in place. The main thread must then process events, because the
    // second run waits for a completion that is delivered there.
    firstMayEnd = true;

    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return completed.size() == 2; }));
    EXPECT_EQ(completed, (QStringList { u"first"_s, u"second"_s }));
    EXPECT_FALSE(secondSawCancel) << "the first run's end leaves the second's monitor alone";
    // The end of the first run adds nothing, as a newer one is still there; the end of the second
    // brings the count to 1.
    EXPECT_EQ(finishes, 1) << "onFinish when the newest run ends";
    EXPECT_TRUE(worker->currentOperations().isEmpty());
}

TEST_F(BackgroundWorker, CancelStopsEveryRunOfAWorkerThatKeepsThem)
{
    worker->setCancelPreviousOperations(false);
    std::atomic_bool working { false };
    std::atomic_bool firstSawCancel { false };
    QStringList completed;
    worker->performBlock(
        [&](Platform::ManagedObjectContext &, Platform::ManagedObjectContext &) {
            working = true;
            firstSawCancel = waitForCancel();
        },
        [&](const auto &, const auto &) { completed.append(u"first"_s); });
    // This work is empty and would complete at once if it were allowed to, so its missing
    // completion shows that the cancel reached it too.
    worker->performBlock([](Platform::ManagedObjectContext &, Platform::ManagedObjectContext &) {},
                         [&](const auto &, const auto &) { completed.append(u"second"_s); });
    // The conversion to bool is needed because the lambda would otherwise return the atomic by
    // value, and atomics cannot be copied.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return bool(working); }));

    worker->cancel();
    controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(firstSawCancel) << "the earlier, working run is asked to stop too";
    EXPECT_TRUE(completed.isEmpty());
    // Two runs were cancelled, but onFinish is called once for the worker and not once for each
    // run.
    EXPECT_EQ(finishes, 1);
}

// Uses no fixture, since the name is checked when the worker is made, before any controller is
// involved. A null QString has length 0 and so breaks the condition.
TEST(BackgroundWorkerName, MustNotBeEmpty)
{
    EXPECT_EQ(TavrelTest::reasonOf([] { (void)VKTBackgroundWorker::make(QString()); }),
              u"Invalid parameter not satisfying: name.length > 0"_s);
}

} // namespace

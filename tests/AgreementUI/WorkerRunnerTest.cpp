// The agreement session's runner over the project's background worker: the work runs off the
// main thread in a child of the project's main context with its monitor current, the completion
// comes on the main thread, and a run cancelled or replaced while it works finishes once and
// never completes.

#include "../ActionsUI/PipelineFixture.h"

#include "AgreementUI/VKTAgreementSessionWorkerRunner.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include "TestSupport/TavrelTest.h"

#include <QThread>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

class WorkerRunner : public ::testing::Test, public PipelineTest::PipelineFixture
{
protected:
    // What one run reported, in order.
    struct Record
    {
        QStringList steps;
        std::atomic<bool> worked = false;
        std::atomic<bool> offMainThread = false;
        std::atomic<bool> childOfMain = false;
        std::atomic<bool> monitorCurrent = false;
        bool completedOnMainThread = false;
    };
    // A run that works until \a release is set (or at once without one).
    void start(VKTAgreementSessionRunner &runner, Record &record,
               std::atomic<bool> *release = nullptr)
    {
        Platform::ManagedObjectContext *main = projectContext().get();
        VKTAgreementSessionRunner::Callbacks callbacks;
        callbacks.onStart = [&record] { record.steps.append(u"start"_s); };
        callbacks.onFinish = [&record] { record.steps.append(u"finish"_s); };
        runner.start(
            u"Test"_s,
            [&record, main, release](Platform::ManagedObjectContext &child) {
                record.offMainThread = QThread::currentThread() != qApp->thread();
                record.childOfMain = child.parentContext() == main;
                record.monitorCurrent = VKTProgressMonitor::hasCurrentProgressMonitor();
                for (int i = 0; release && !*release && i < 500; ++i)
                    QThread::msleep(10);
                record.worked = true;
            },
            [&record] {
                record.steps.append(u"completion"_s);
                record.completedOnMainThread = QThread::currentThread() == qApp->thread();
            },
            callbacks);
    }
};

} // namespace

TEST_F(WorkerRunner, TheWorkRunsInAChildOfTheMainContextAndCompletesOnTheMainThread)
{
    VKTAgreementSessionWorkerRunner runner(controller);
    Record record;
    start(runner, record);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return record.steps.size() == 3; }));
    EXPECT_EQ(record.steps, (QStringList { u"start"_s, u"finish"_s, u"completion"_s }));
    EXPECT_TRUE(record.offMainThread);
    EXPECT_TRUE(record.childOfMain);
    EXPECT_TRUE(record.monitorCurrent);
    EXPECT_TRUE(record.completedOnMainThread);
}

// Cancelled while it works, or replaced by the next run: the run finishes once and never
// completes; the next one completes.
TEST_F(WorkerRunner, ACancelledOrReplacedRunFinishesOnceAndNeverCompletes)
{
    for (const bool replaced : { false, true }) {
        SCOPED_TRACE(replaced ? "replaced" : "cancelled");
        VKTAgreementSessionWorkerRunner runner(controller);
        Record first;
        std::atomic<bool> release = false;
        start(runner, first, &release);
        Record second;
        if (replaced)
            start(runner, second);
        else
            runner.cancel();
        EXPECT_EQ(first.steps, (QStringList { u"start"_s, u"finish"_s }));
        // A run still queued when it was cancelled never works at all.
        release = true;
        if (replaced)
            ASSERT_TRUE(TavrelTest::processEventsUntil(
                [&] { return second.steps.contains(u"completion"_s); }));
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(first.steps, (QStringList { u"start"_s, u"finish"_s }));
        runner.cancel();
        EXPECT_EQ(first.steps, (QStringList { u"start"_s, u"finish"_s })) << "cancel is idempotent";
    }
}

// The worker hands the completion on a moment after the run ended: a cancellation in between
// still keeps it from coming.
TEST_F(WorkerRunner, ARunCancelledAfterItsWorkEndedDoesNotComplete)
{
    VKTAgreementSessionWorkerRunner runner(controller);
    Record record;
    start(runner, record);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return record.steps.size() >= 2; }));
    ASSERT_EQ(record.steps, (QStringList { u"start"_s, u"finish"_s }))
        << "the completion comes after the finish";
    runner.cancel();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(record.steps, (QStringList { u"start"_s, u"finish"_s }));
}

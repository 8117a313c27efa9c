// The developer's long run: every pass pauses (through the injected sleep, so the test takes
// milliseconds), the question comes once after the pause of pass 10 and only an "OK" goes on;
// a cancelled monitor ends the run without asking; a headless run never asks.

#include "EditingActions/VKTActionQuestion.h"
#include "EditingActions/VKTTestLongRunningAction.h"

#include "../ActionsUI/PipelineFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/VKTProgressMonitor.h"

#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

class LongRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stands in for the real pause and counts passes from 0. The counter goes up before the
        // cancel check, so cancelling in pass 3 leaves it at 4.
        VKTTestLongRunningAction::setSleepFunction([this](double seconds) {
            EXPECT_EQ(seconds, 1.0);
            const int pass = pauses++;
            if (pass == cancelInPass && monitor)
                monitor->cancel();
        });
        // Keeps the question, notes how many pauses came before it and presses the button chosen
        // by the test.
        VKTActionQuestions::setQuestionHandler([this](const VKTActionQuestion &question) {
            asked.append(question);
            pausesBeforeQuestion = pauses;
            return VKTActionQuestionAnswer { answer, false };
        });
    }
    void TearDown() override
    {
        // Both functions capture this fixture and are held outside it, so they must be cleared
        // before it is destroyed.
        VKTTestLongRunningAction::setSleepFunction(nullptr);
        VKTActionQuestions::setQuestionHandler(nullptr);
    }
    // Runs the action on a thread of its own with a monitor, in a context that may ask.
    VKTActionResultPtr runInteractive(VKTActionContext &context)
    {
        // Lives on this stack frame while the worker uses it, so the thread is joined and the
        // pointer cleared before returning.
        VKTProgressMonitor runMonitor;
        monitor = &runMonitor;
        VKTActionResultPtr result;
        std::atomic<bool> done = false;
        std::thread worker([&] {
            VKTProgressMonitor::setCurrentProgressMonitor(&runMonitor);
            result = context.performAction(std::make_shared<VKTTestLongRunningAction>());
            VKTProgressMonitor::setCurrentProgressMonitor(nullptr);
            done = true;
        });
        // This thread keeps handling events while it waits, so that work the run passes to it can
        // be done. Waiting in join() alone would block it.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        worker.join();
        monitor = nullptr;
        return result;
    }

    // Atomic because the sleep function may raise it on the worker thread while the test reads it
    // on its own.
    std::atomic<int> pauses = 0;
    // No pass has the number -1, so by default nothing is cancelled.
    int cancelInPass = -1;
    VKTProgressMonitor *monitor = nullptr;
    // Index into the question's buttons: 0 is "OK", 1 is "Cancel".
    qsizetype answer = 0;
    QList<VKTActionQuestion> asked;
    // Stays -1 until a question has been asked.
    int pausesBeforeQuestion = -1;
};

struct AnswerCase
{
    const char *name;
    qsizetype button;
    VKTActionResult::Type result;
    // Pauses expected in the whole run, not just up to the question.
    int pauses;
};

class LongRunAnswer : public LongRun, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(LongRunAnswer, TheQuestionComesAfterTheEleventhPause)
{
    const AnswerCase &row = GetParam();
    answer = row.button;
    VKTActionContext context;

    const VKTActionResultPtr result = runInteractive(context);
    EXPECT_EQ(result->type(), row.result);
    EXPECT_EQ(pauses, row.pauses);
    ASSERT_EQ(asked.size(), 1);
    // Passes count from 0, so the pause of pass 10 is the eleventh.
    EXPECT_EQ(pausesBeforeQuestion, 11);
    EXPECT_EQ(asked.first().messageText, u"Continue?"_s);
    EXPECT_EQ(asked.first().informativeText, u"Do you want to continue?"_s);
    EXPECT_EQ(asked.first().buttons, QStringList({ u"OK"_s, u"Cancel"_s }));
    // A cancelled run must leave the context without an undo name.
    EXPECT_EQ(context.undoActionName(),
              row.result == VKTActionResult::Success ? u"Test Action"_s : QString());
}

// "OK" lets the run go through all 1000 passes; "Cancel" ends it at the 11 pauses already made.
INSTANTIATE_TEST_SUITE_P(Answers, LongRunAnswer,
                         ::testing::Values(AnswerCase { "OK", 0, VKTActionResult::Success, 1000 },
                                           AnswerCase { "Cancel", 1, VKTActionResult::Cancelled,
                                                        11 }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LongRun, ACancelledMonitorEndsTheRunWithoutAsking)
{
    cancelInPass = 3;
    VKTActionContext context;

    EXPECT_TRUE(runInteractive(context)->isCancelled());
    // Passes 0 to 3 have paused, and no further one starts after the cancel.
    EXPECT_EQ(pauses, 4);
    EXPECT_TRUE(asked.isEmpty());

    // Cancelled in the pass of the question: the question is left out too.
    pauses = 0;
    // The cancel comes during the very pause that the question would follow, so this checks that
    // the monitor is looked at before asking.
    cancelInPass = 10;
    EXPECT_TRUE(runInteractive(context)->isCancelled());
    EXPECT_EQ(pauses, 11);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(LongRun, AHeadlessRunNeverAsksAndRunsEveryPass)
{
    PipelineTest::PipelineFixture fixture;
    ASSERT_TRUE(fixture.controller);

    // Runs through the controller on the calling thread. The question handler is still installed,
    // so a question would show up in the list.
    const VKTActionResultPtr result = VKTActions::performAction(
        fixture.controller, std::make_shared<VKTTestLongRunningAction>());
    EXPECT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(pauses, 1000);
    EXPECT_TRUE(asked.isEmpty());
}

} // namespace

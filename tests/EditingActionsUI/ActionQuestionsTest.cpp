// The questions of the editing actions: the alert shows the question's texts, buttons and check
// box and answers what was chosen; an interactive run asks on the main thread while the action's
// thread waits; a headless run never asks.

#include "EditingActions/VKTActionQuestion.h"
#include "EditingActionsUI/VKTActionQuestionAlert.h"

#include "../ActionsUI/PipelineFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Platform/AppKit/Alert.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>

#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Button answers are positions in this list counted from zero: 0 is "Delete", 1 is "Keep" and 2 is
// "Cancel".
const VKTActionQuestion orphans { u"Delete orphaned quotations?"_s,
                                  u"Two quotations."_s,
                                  { u"Delete"_s, u"Keep"_s, u"Cancel"_s },
                                  u"Do not ask me again during this session."_s };

// Answers every alert with the second button and the check box ticked; keeps what it saw.
class ScriptedPresenter : public Platform::AlertPresenter
{
public:
    // Copies the texts before it answers, because the alert belongs to the caller and the tests
    // compare after it has closed. The response for index 1 stands for "Keep", which differs from
    // both the first and the last button, so an answer that merely fell back to either would be
    // noticed.
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        message = alert.messageText();
        informative = alert.informativeText();
        buttons = alert.buttonTitles();
        // Stays empty when the alert shows no check box, which makes a missing one fail the
        // comparison with the question's text.
        suppression = alert.showsSuppressionButton() ? alert.suppressionButtonTitle() : QString();
        alert.setSuppressionButtonChecked(true);
        return Platform::Alert::responseForButton(1);
    }
    // Answers a sheet at once with a cancel, so a question shown this way would not bring back the
    // scripted choice.
    void beginSheet(Platform::Alert &, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(Platform::ModalResponseCancel);
    }

    QString message;
    QString informative;
    QStringList buttons;
    QString suppression;
};

class ActionQuestions : public ::testing::Test
{
protected:
    // Only a pointer to the member is registered, so it has to be taken back in TearDown before
    // the fixture is destroyed.
    void SetUp() override { Platform::Alert::setPresenter(&presenter); }
    void TearDown() override
    {
        Platform::Alert::setPresenter(nullptr);
        // The handlers set by the tests capture local variables by reference and must not outlive
        // the test.
        VKTActionQuestions::setQuestionHandler(nullptr);
    }

    ScriptedPresenter presenter;
};

TEST_F(ActionQuestions, TheAlertShowsTheQuestionAndAnswersTheChoice)
{
    const VKTActionQuestionAnswer answer = VKTActionQuestionAlert::present(orphans);

    EXPECT_EQ(presenter.message, orphans.messageText);
    EXPECT_EQ(presenter.informative, orphans.informativeText);
    EXPECT_EQ(presenter.buttons, orphans.buttons);
    EXPECT_EQ(presenter.suppression, orphans.suppressionText);
    EXPECT_EQ(answer.button, 1);
    EXPECT_TRUE(answer.suppressed);
}

// The alert as the application shows it (a message box, offscreen): the orphan question with
// its check box ticked and "Keep" clicked answers the second button, suppressed.
TEST(ActionQuestionWidget, TheOrphanAlertAnswersTheButtonAndCheckBoxClicked)
{
    QString seen;
    QStringList buttons;
    // Presenting the message box blocks this thread in a nested event loop. The timer fires inside
    // that loop and plays the user; without it the call below would not return.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Ticks that come before the box is up do nothing, and the next one tries again.
        if (!box || !box->isVisible())
            return;
        seen = box->text() + u" / "_s + box->informativeText() + u" / "_s
            + (box->checkBox() ? box->checkBox()->text() : QString());
        QAbstractButton *keep = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            buttons.append(button->text());
            if (button->text() == u"Keep"_s)
                keep = button;
        }
        if (box->checkBox())
            box->checkBox()->setChecked(true);
        // The box is closed in either case. Without a "Keep" button the test then fails on its
        // expectations instead of hanging in the modal loop.
        if (keep)
            keep->click();
        else
            box->reject();
    });
    poll.start(20);

    const VKTActionQuestionAnswer answer = VKTActionQuestionAlert::present(orphans);

    EXPECT_EQ(seen,
              u"Delete orphaned quotations? / Two quotations. / "
              u"Do not ask me again during this session."_s);
    // Sorted because the order of buttons in a message box follows the platform's layout and not
    // the order of the question.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList { u"Cancel"_s, u"Delete"_s, u"Keep"_s }));
    EXPECT_EQ(answer.button, 1);
    EXPECT_TRUE(answer.suppressed);
}

TEST_F(ActionQuestions, AnInteractiveRunAsksOnTheMainThreadAndWaits)
{
    VKTActionQuestionAlert::install();
    VKTActionContext context; // no headless library: the run may ask
    std::optional<VKTActionQuestionAnswer> answer;
    std::atomic<bool> done = false;
    QThread *asked = nullptr;
    // Takes the place of the handler just installed, to note the thread it is called on, and then
    // shows the same alert.
    VKTActionQuestions::setQuestionHandler([&](const VKTActionQuestion &question) {
        asked = QThread::currentThread();
        return VKTActionQuestionAlert::present(question);
    });

    std::thread worker([&] {
        // The answer is written before the flag is set, so the main thread leaves its loop only
        // once the answer is complete.
        answer = VKTActionQuestions::ask(context, orphans);
        done = true;
    });
    // The main thread has to keep handling events here. The worker waits for a question that is
    // asked on this thread, so joining it straight away would leave each waiting for the other.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->button, 1);
    EXPECT_EQ(asked, QCoreApplication::instance()->thread());
}

TEST_F(ActionQuestions, AHeadlessRunNeverAsks)
{
    PipelineTest::PipelineFixture fixture;
    ASSERT_TRUE(fixture.controller);
    int asked = 0;
    // This handler would answer if it were reached, so the counter shows whether the question got
    // through.
    VKTActionQuestions::setQuestionHandler([&](const VKTActionQuestion &) {
        ++asked;
        return VKTActionQuestionAnswer { 0, false };
    });
    // Starts with a value on purpose: it can be empty at the end only if the action ran and asking
    // returned no answer.
    std::optional<VKTActionQuestionAnswer> answer { VKTActionQuestionAnswer {} };

    const VKTActionResultPtr result = VKTActions::performAction(
        fixture.controller,
        PipelineTest::scripted(u"Ask"_s, PipelineTest::ScriptedAction::Needs::Project,
                               [&](VKTActionContext &context) {
                                   answer = VKTActionQuestions::ask(context, orphans);
                                   return VKTActionResult::unchanged();
                               }));

    EXPECT_TRUE(result->isUnchanged());
    EXPECT_FALSE(answer);
    EXPECT_EQ(asked, 0);
}

} // namespace

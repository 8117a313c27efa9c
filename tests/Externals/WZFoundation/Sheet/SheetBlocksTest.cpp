// Sheets with blocks. Window-controller cases check when handlers run (never inside the end of
// the sheet; after the window has gone), where a sheet attaches, and that a second request for
// a window already up as a sheet waits behind it instead of losing its handler. The standard
// alert is one table for remembered choices (in range, at the cancel value, negative, too large
// without a cancel button) and cases for the button order, the cancel button, the remembered
// check box and a sheet that ends without a button. Parked handlers are checked to stay with
// their owner only (a new owner in the same storage starts without one).

#include "../Windows/ScriptedAlertPresenter.h"
#include "Externals/WZFoundation/Sheet/NSAlert+Blocks.h"
#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "Externals/WZFoundation/Sheet/WZProgressSheetController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowController.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Work posted with this mask is eligible in the default mode and in the modal panel mode, so a
// block can still run while the call under test is blocking in its modal loop.
constexpr Platform::RunLoopModes BothModes = Platform::RunLoopModes(
    unsigned(Platform::RunLoopMode::Default) | unsigned(Platform::RunLoopMode::ModalPanel));

// The parent is already on screen when a test body starts, and it is ordered out before the
// controller member is destroyed. The window, the controller and the list of responses are fresh
// for each test.
class ControllerSheetTest : public ::testing::Test
{
protected:
    ControllerSheetTest() { parent.makeKeyAndOrderFront(); }
    ~ControllerSheetTest() override { parent.orderOut(); }

    Platform::Window parent;
    Platform::WindowController controller { new Platform::Window };
    QList<Platform::ModalResponse> responses;
    // The visibility check sits inside the handler, so it is made at the moment the handler runs.
    // A test that passes this handler therefore checks the order "sheet hidden, then handler"
    // without stating it again.
    WZBlocks::SheetHandler record()
    {
        return [this](Platform::ModalResponse r) {
            responses.append(r);
            EXPECT_FALSE(controller.window()->isVisible()) << "the sheet is gone first";
        };
    }
};

TEST_F(ControllerSheetTest, HandlerRunsOnALaterPassAfterTheSheetHasGone)
{
    WZBlocks::wz_beginSheetModalForWindow(controller, &parent, record());
    ASSERT_EQ(parent.attachedSheet(), controller.window());
    parent.endSheet(controller.window(), 7);
    // No events have been processed since endSheet returned, so a handler called from inside it
    // would already have left its 7 in the list.
    EXPECT_TRUE(responses.isEmpty());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !responses.isEmpty(); }));
    EXPECT_EQ(responses, QList<Platform::ModalResponse> { 7 });
}

// Both requests use the same controller and so the same window. The window can be up for one
// request at a time, so the codes 1 and 2 show which request got which end.
TEST_F(ControllerSheetTest, SecondRequestWaitsBehindTheShownSheet)
{
    WZBlocks::wz_beginSheetModalForWindow(controller, &parent, record());
    WZBlocks::wz_beginSheetModalForWindow(controller, &parent, record());
    WZBlocks::wz_endSheetWithReturnCode(controller, 1);
    EXPECT_TRUE(controller.window()->isSheet()) << "ending is deferred to the next pass";
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return responses.size() == 1; }));
    // Nothing is processed between the wait and this line, so the waiting request must have begun
    // in the same round that delivered the first response. The first handler still found the
    // window hidden, which puts it before the new sheet.
    EXPECT_EQ(parent.attachedSheet(), controller.window()) << "the waiting request began";

    WZBlocks::wz_endSheetWithReturnCode(controller, 2);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return responses.size() == 2; }));
    EXPECT_EQ(responses, (QList<Platform::ModalResponse> { 1, 2 }));
}

TEST_F(ControllerSheetTest, AVisibleOrdinaryWindowIsRefusedWithAWarningAndAnAbort)
{
    // The sink has to exist before the request is made, because the warning is looked for in the
    // lines it captured.
    Platform::CapturingDiagnosticsSink sink;
    controller.window()->show();
    // A plain handler is used here instead of record(): the refused window stays visible until the
    // hide() at the end, so the visibility check in record() would not hold.
    WZBlocks::wz_beginSheetModalForWindow(controller, &parent,
                                          [&](Platform::ModalResponse r) { responses.append(r); });
    EXPECT_EQ(parent.attachedSheet(), nullptr);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !responses.isEmpty(); }));
    EXPECT_EQ(responses, QList<Platform::ModalResponse> { Platform::ModalResponseAbort });
    // This stops the test when nothing was logged, since last() must not be called on an empty
    // list.
    ASSERT_FALSE(sink.lines().isEmpty());
    EXPECT_TRUE(sink.lines().last().message.endsWith(u"is already visible"_s));
    controller.window()->hide();
}

TEST_F(ControllerSheetTest, ASheetOnAWindowWithASheetAttachesToThatSheet)
{
    Platform::Window first;
    parent.beginSheet(&first);
    WZBlocks::wz_beginSheetModalForWindow(controller, &parent, record());
    EXPECT_EQ(first.attachedSheet(), controller.window());
    // The outer sheet is the one being ended, yet the wait below is for the handler of the sheet
    // attached to it. Ending a sheet thus also has to end what hangs on it.
    parent.endSheet(&first);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !responses.isEmpty(); }));
}

TEST_F(ControllerSheetTest, ApplicationModalFormReturnsBeforeTheHandlerRuns)
{
    // The end is posted before the sheet begins because the call below returns after the sheet has
    // ended. The sheet parent is looked up when the block runs; at the time of posting the window
    // is not a sheet yet.
    Platform::RunLoop::main().perform(
        [this] { controller.window()->sheetParent()->endSheet(controller.window(), 5); },
        Platform::Clock::Duration::zero(), BothModes);
    WZBlocks::wz_beginSheetApplicationModalForWindow(controller, &parent, record());
    EXPECT_TRUE(responses.isEmpty());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !responses.isEmpty(); }));
    EXPECT_EQ(responses, QList<Platform::ModalResponse> { 5 });
}

// The first round stops the loop with the first button's code and expects true, the second stops
// it without a code and expects false. The stop is posted beforehand because the modal call
// blocks.
TEST_F(ControllerSheetTest, RunModalPassesWhetherTheLoopEndedWithTheFirstButton)
{
    for (const bool withCode : { true, false }) {
        Platform::RunLoop::main().perform(
            [withCode] {
                if (withCode)
                    Platform::RunLoop::main().stopModalWithCode(Platform::ModalResponseFirstButton);
                else
                    Platform::RunLoop::main().stopModal();
            },
            Platform::Clock::Duration::zero(), BothModes);
        // The optional keeps "not called yet" apart from an answer of false, so the wait can end
        // on has_value() and the comparison below fails for an empty one.
        std::optional<bool> answer;
        WZBlocks::runModalWithCompletionHandler(controller, [&](bool ok) { answer = ok; });
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer, withCode);
        // The window is taken off screen so that the second round starts from a hidden window like
        // the first.
        controller.window()->orderOut();
    }
}

// The remembered choice lives in the standard user defaults, which outlast a single test. The key
// is therefore removed on both sides of each test, or a choice stored by one would answer the
// alert of the next.
class AlertTest : public ::testing::Test
{
protected:
    AlertTest() { defaults().removeObjectForKey(key); }
    ~AlertTest() override { defaults().removeObjectForKey(key); }
    static Platform::UserDefaults &defaults()
    {
        return Platform::UserDefaults::standardUserDefaults();
    }

    // The answers use the position in the button list, so Delete is 0 and Keep is 1, and the
    // cancel button follows as 2. Both callbacks write to one list, which shows their order and
    // that just one of them ran. The result is null when a remembered choice has answered.
    std::shared_ptr<Platform::Alert> show(bool withCancel, bool suppressible = false)
    {
        return Blocks::showSheetModalForWindow(
            &window, u"Delete the code?"_s, u"It has quotations."_s, Platform::AlertStyle::Warning,
            suppressible ? u"Do not ask again"_s : QString(), key,
            withCancel ? u"Cancel"_s : QString(), { u"Delete"_s, u"Keep"_s },
            [this](qint64 index) { results.append(u"dismiss %1"_s.arg(index)); },
            [this] { results.append(u"cancel"_s); });
    }
    bool settle(qsizetype count)
    {
        // The wait accepts more results than asked for; the exact list comparison after it is what
        // catches an extra call.
        return TavrelTest::processEventsUntil([&] { return results.size() >= count; });
    }

    const QString key = u"WZTestAlertChoice"_s;
    KitUITest::ScriptedAlertPresenter presenter;
    Platform::Window window;
    QStringList results;
};

struct RememberedCase
{
    const char *name;
    qint64 stored;
    bool withCancel;
    QString expected;
};

class RememberedChoiceTest : public AlertTest, public ::testing::WithParamInterface<RememberedCase>
{
};

// The results are compared without processing events, so the callback has to run inside the call
// itself. This differs from an alert that is shown, whose answer the other tests wait for.
TEST_P(RememberedChoiceTest, AnswersAtOnceWithoutAnAlert)
{
    const RememberedCase &c = GetParam();
    defaults().setInteger(c.stored, key);
    EXPECT_EQ(show(c.withCancel), nullptr);
    EXPECT_TRUE(presenter.shown.isEmpty());
    EXPECT_EQ(results, QStringList { c.expected });
}

// With two ordinary buttons the valid indexes are 0 and 1, and the cancel value is their count, 2.
// With a cancel button, 2 and -1 both cancel. Without one there is nothing to cancel to, so 5 is
// pulled down to 1 and -3 up to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RememberedChoiceTest,
    ::testing::Values(RememberedCase { "InRange", 1, true, u"dismiss 1"_s },
                      RememberedCase { "CancelValue", 2, true, u"cancel"_s },
                      RememberedCase { "NegativeIsCancel", -1, true, u"cancel"_s },
                      RememberedCase { "TooLargeClamped", 5, false, u"dismiss 1"_s },
                      RememberedCase { "NegativeClamped", -3, false, u"dismiss 0"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AlertTest, CancelButtonComesLastAndCallsOnCancel)
{
    ASSERT_NE(show(true), nullptr);
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_EQ(presenter.shown[0].buttons, (QStringList { u"Delete"_s, u"Keep"_s, u"Cancel"_s }));
    EXPECT_FALSE(presenter.shown[0].showsSuppression);
    presenter.finish(2);
    // The second alert is requested before the first answer has been waited for. Both answers must
    // still arrive, in the order in which the alerts were finished.
    show(true);
    presenter.finish(1);
    EXPECT_TRUE(settle(2));
    EXPECT_EQ(results, (QStringList { u"cancel"_s, u"dismiss 1"_s }));
}

TEST_F(AlertTest, CheckedSuppressionRemembersTheChoice)
{
    show(true, true);
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_TRUE(presenter.shown[0].showsSuppression);
    EXPECT_EQ(presenter.shown[0].suppressionTitle, u"Do not ask again"_s);
    presenter.finish(0, true);
    EXPECT_TRUE(settle(1));
    // A missing value would read as 0 here too. The next call is what proves that the choice was
    // stored, because it returns null instead of showing an alert.
    EXPECT_EQ(defaults().objectForKey(key).toLongLong(), 0);

    EXPECT_EQ(show(true, true), nullptr) << "the remembered choice answers";
    EXPECT_EQ(results, (QStringList { u"dismiss 0"_s, u"dismiss 0"_s }));
}

TEST_F(AlertTest, SheetEndedWithoutAButtonCancelsAndRemembersNothing)
{
    auto alert = show(true, true);
    // The check box is passed as checked on purpose: without a button there is no choice to
    // remember, so the box must have no effect.
    presenter.finishWithResponse(Platform::ModalResponseAbort, true);
    EXPECT_TRUE(settle(1));
    EXPECT_EQ(results, QStringList { u"cancel"_s });
    // Validity is tested instead of the number, since a stored 0 is a real choice and has to stay
    // distinct from no entry.
    EXPECT_FALSE(defaults().objectForKey(key).isValid());
}

TEST_F(AlertTest, SynchronousSheetReturnsTheResponseAndRequiresTheMainThread)
{
    Platform::Alert alert;
    alert.addButton(u"One"_s);
    alert.addButton(u"Two"_s);
    Platform::RunLoop::main().perform([this] { presenter.finish(1); },
                                      Platform::Clock::Duration::zero(), BothModes);
    // The presenter picks the button at index 1, and alert responses count from 1000 for the first
    // button, which gives 1001. The block that finishes the sheet is posted first because this
    // call does not return until then.
    EXPECT_EQ(Blocks::vkt_runSheetModalForWindow(alert, &window), 1001);

    bool threw = false;
    std::thread([&] {
        // The exception has to be caught inside the thread, as one that leaves a thread's function
        // terminates the process. After join() the flag can be read without a race.
        try {
            Blocks::vkt_runSheetModalForWindow(alert, &window);
        } catch (const Platform::InternalInconsistency &) {
            threw = true;
        }
    }).join();
    EXPECT_TRUE(threw);
}

TEST_F(AlertTest, SheetWithoutAHandlerShowsAndEnds)
{
    Platform::Alert alert;
    alert.setMessageText(u"Saved."_s);
    alert.addButton(u"OK"_s);
    Blocks::vkt_beginSheetModalForWindow(alert, &window);
    ASSERT_EQ(presenter.openSheets(), 1);
    presenter.finish(0);
    EXPECT_EQ(presenter.openSheets(), 0);
    QCoreApplication::processEvents(); // nothing is left to call
}

TEST_F(AlertTest, ParkedHandlerStaysWithItsAlertAndIsNotCalledBySheets)
{
    // The optional builds its value in its own storage, so reset() and emplace() give a new alert
    // at the old address. A parked handler found by address alone would turn up again there.
    std::optional<Platform::Alert> alert(std::in_place);
    QList<Platform::ModalResponse> parked;
    Blocks::setCompletionHandler(*alert, [&](Platform::ModalResponse r) { parked.append(r); });
    Blocks::wz_beginSheetModalForWindow(
        *alert, &window, [this](Platform::ModalResponse) { results.append(u"sheet"_s); });
    presenter.finish(0);
    ASSERT_TRUE(settle(1));
    EXPECT_TRUE(parked.isEmpty()) << "the sheet calls only its own handler";
    const Blocks::SheetHandler handler = Blocks::completionHandler(*alert);
    ASSERT_TRUE(handler);
    handler(5);
    EXPECT_EQ(parked, QList<Platform::ModalResponse> { 5 });

    // A new alert in the same storage starts without a handler.
    alert.reset();
    alert.emplace();
    EXPECT_FALSE(Blocks::completionHandler(*alert));
}

TEST(WindowControllerParkedHandler, GoesWithItsController)
{
    std::optional<Platform::WindowController> controller(std::in_place);
    WZBlocks::setCompletionHandler(*controller, [](Platform::ModalResponse) {});
    EXPECT_TRUE(WZBlocks::completionHandler(*controller));
    WZBlocks::setCompletionHandler(*controller, nullptr);
    EXPECT_FALSE(WZBlocks::completionHandler(*controller)) << "a null handler clears it";
    // A handler is parked once more after the clearing, so that destroying the controller has
    // something to take with it.
    WZBlocks::setCompletionHandler(*controller, [](Platform::ModalResponse) {});
    controller.reset();
    controller.emplace();
    EXPECT_FALSE(WZBlocks::completionHandler(*controller));
}

TEST(WZProgressSheetController, ShowsItsValuesAndCancels)
{
    WZProgressSheetController controller;
    EXPECT_EQ(controller.window()->size(), QSize(400, 100));
    controller.setLabel(u"Importing"_s);
    controller.setCompleteProgress(10);
    controller.setProgress(4);
    EXPECT_EQ(controller.labelField()->text(), u"Importing"_s);
    EXPECT_EQ(controller.progressIndicator()->maximum(), 10);
    EXPECT_EQ(controller.progressIndicator()->value(), 4);
    int cancels = 0;
    // The first click comes before a cancel block is set and must do nothing. The count of 1 at
    // the end also shows that this click was not kept and delivered later.
    controller.cancelButton()->click();
    controller.setCancelBlock([&] { ++cancels; });
    controller.cancelButton()->click();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(controller.valueForKey(u"progress"_s).toULongLong(), 4u);
}

} // namespace

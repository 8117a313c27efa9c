// Modal UI. Alerts: the response of each button in added order, the key equivalents (Return on
// the first, Escape on "Cancel", a moved equivalent), and the widget presenter driven for real as
// a sheet (a button is clicked, nothing blocks). Sheets: stacking on the innermost sheet, the
// parent/attached chain, handlers that run only after the sheet has gone and from a timer (also
// while a modal session runs), the application-modal form holding default-mode timers back until
// it ends. File panels: a scripted presenter, the extension rule of save panels, and the
// QFileDialog presenter as a sheet, cancelled, its accessory across the dialog,
// its types following a change while it shows.

#include "Platform/AppKit/Alert.h"

#include "AppKitFixtures.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/BlockedRequests_p.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Timer.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

using namespace Platform;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Answers every alert with the button of a given title, and checks the suppression box on
// request.
class ScriptedAlertPresenter : public AlertPresenter
{
public:
    // Answers at once without an event loop or a widget: it looks up the scripted title among the
    // alert's buttons and turns its index into a response, so a test gets its answer inside the
    // call.
    ModalResponse runModal(Alert &alert) override
    {
        ++shown;
        // Written on each run in both directions, so with checkSuppression false a box that was
        // ticked before is cleared.
        alert.setSuppressionButtonChecked(checkSuppression);
        // The match is on the exact title. With "Delete", "Keep", "Cancel" and the answer "Keep"
        // the index is 1, which the button tests expect as 1001; a title that is not there gives
        // index -1.
        return Alert::responseForButton(int(alert.buttonTitles().indexOf(answer)));
    }
    // Calls done before it returns. That is the hardest case for the alert, which has to hold the
    // caller's handler back itself; the sheet test below depends on this.
    void beginSheet(Alert &alert, Window *, std::function<void(ModalResponse)> done) override
    {
        done(runModal(alert));
    }
    QString answer;
    bool checkSuppression = false;
    int shown = 0;
};

// Puts the scripted presenter in place of the widget one for the length of a test. The scope is
// declared first, so it is built before the presenter and destroyed after it.
class AlertTest : public ::testing::Test
{
protected:
    void SetUp() override { Alert::setPresenter(&presenter); }
    // Runs before the fixture's members are destroyed, so the shared presenter pointer is cleared
    // while the presenter still exists. It also leaves later tests, which look for a real
    // QMessageBox, without a scripted answer.
    void TearDown() override { Alert::setPresenter(nullptr); }
    AppKitTest::ApplicationScope scope;
    ScriptedAlertPresenter presenter;
};

// One button to press and its response. The name becomes the end of the test's name, so it has to
// be unique and made of letters and digits.
struct ButtonCase
{
    const char *name;
    QString answer;
    ModalResponse expected;
};

class AlertButtonTest : public AlertTest, public ::testing::WithParamInterface<ButtonCase>
{
};

// The same three buttons are added for each case; the presenter picks one by title, so the
// response depends on the order of the addButton calls and not on what the titles mean.
TEST_P(AlertButtonTest, ResponseIsOneThousandPlusTheButtonIndex)
{
    Alert alert;
    alert.addButton(u"Delete"_s);
    alert.addButton(u"Keep"_s);
    alert.addButton(u"Cancel"_s);
    presenter.answer = GetParam().answer;
    EXPECT_EQ(alert.runModal(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Buttons, AlertButtonTest,
                         ::testing::Values(ButtonCase { "First", u"Delete"_s, 1000 },
                                           ButtonCase { "Second", u"Keep"_s, 1001 },
                                           ButtonCase { "Third", u"Cancel"_s, 1002 }),
                         [](const auto &info) { return std::string(info.param.name); });

// "Cancel" is added second and not last, which shows that Escape follows the title and not the
// position.
TEST_F(AlertTest, ReturnOnTheFirstButtonEscapeOnCancel)
{
    Alert alert;
    alert.addButton(u"Save"_s);
    alert.addButton(u"Cancel"_s);
    alert.addButton(u"Don't Save"_s);
    EXPECT_EQ(alert.keyEquivalent(0), u"\r"_s);
    EXPECT_EQ(alert.keyEquivalent(1), u"\x1b"_s);
    // A button without an equivalent gives an empty string. QString() compares equal to a null and
    // to an empty string alike, so the check does not tell the two apart.
    EXPECT_EQ(alert.keyEquivalent(2), QString());
    EXPECT_EQ(alert.defaultButtonIndex(), 0);
    EXPECT_EQ(alert.cancelButtonIndex(), 1);
}

// "Join" starts with Return as the first button, and neither title is "Cancel", so Escape is on no
// button at first. The two calls then leave Return on index 1 and Escape on index 0.
TEST_F(AlertTest, MovedKeyEquivalentLeavesItsOldButton)
{
    Alert alert;
    alert.addButton(u"Join"_s);
    alert.addButton(u"Create"_s);
    alert.setKeyEquivalent(1, u"\r"_s);
    alert.setKeyEquivalent(0, u"\x1b"_s);
    EXPECT_EQ(alert.defaultButtonIndex(), 1);
    EXPECT_EQ(alert.cancelButtonIndex(), 0);
    EXPECT_EQ(alert.keyEquivalent(0), u"\x1b"_s);
}

TEST_F(AlertTest, AlertWithoutCancelHasNoEscapeButton)
{
    Alert alert;
    alert.addButton(u"OK"_s);
    // -1 stands for no such button; 0 would be a valid index, here that of "OK".
    EXPECT_EQ(alert.cancelButtonIndex(), -1);
}

TEST_F(AlertTest, SheetHandlerRunsLaterWithTheResponseAndSuppressionState)
{
    Window window;
    Alert alert;
    alert.addButton(u"OK"_s);
    alert.addButton(u"Cancel"_s);
    alert.setShowsSuppressionButton(true);
    presenter.answer = u"Cancel"_s;
    presenter.checkSuppression = true;
    // 0 means not answered yet: the responses of buttons start at 1000, so no click can be taken
    // for it.
    ModalResponse response = 0;
    // The scripted presenter completes inside this call, so the handler would run here too if the
    // alert passed the completion straight on.
    alert.beginSheetModalForWindow(&window, [&](ModalResponse r) { response = r; });
    EXPECT_EQ(response, 0); // never inside the presenter's completion
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return response != 0; }));
    // "Cancel" is at index 1, hence 1001.
    EXPECT_EQ(response, 1001);
    EXPECT_TRUE(alert.isSuppressionButtonChecked());
}

// No presenter is set here, so the alert builds its real dialog. The test then works that dialog
// as a user would and follows the answer back to the handler.
TEST(WidgetAlertPresenterTest, SheetOnAWindowAnswersTheClickedButton)
{
    AppKitTest::ApplicationScope scope;
    Window window;
    window.resize(300, 200);
    window.makeKeyAndOrderFront();
    Alert alert;
    alert.setMessageText(u"Remove the layer?"_s);
    alert.setAlertStyle(AlertStyle::Critical);
    alert.addButton(u"Remove"_s);
    alert.addButton(u"Cancel"_s);
    alert.addButton(u"Close & Reopen"_s);
    alert.setShowsSuppressionButton(true);
    // A QPointer turns null when its widget is deleted, which lets the test see further down
    // whether the dialog took the accessory with it.
    QPointer<QLabel> accessory = new QLabel(u"accessory"_s);
    alert.setAccessoryView(accessory);
    ModalResponse response = 0;
    alert.beginSheetModalForWindow(&window, [&](ModalResponse r) { response = r; });

    // The call above has returned with the sheet still up. The box is a child of the window, which
    // is how it is found without the presenter giving it out.
    auto *box = window.findChild<QMessageBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->defaultButton()->text(), u"Remove"_s);
    // The lookup gives back the escape button when it is in the box's list. For a button that is
    // not, indexOf gives -1 and value() a null pointer, so the comparison requires it to be one of
    // the box's own.
    EXPECT_EQ(box->escapeButton(),
              box->buttons().value(
                  box->buttons().indexOf(qobject_cast<QPushButton *>(box->escapeButton()))));
    EXPECT_EQ(qobject_cast<QPushButton *>(box->escapeButton())->text(), u"Cancel"_s);
    // An "&" of a title is shown, not taken for a mnemonic ("Close Reopen" with Alt+Space).
    const QString reopen = box->buttons().constLast()->text();
    EXPECT_TRUE(QKeySequence::mnemonic(reopen).isEmpty()) << reopen.toStdString();
    // Halving the doubled ampersands has to give back the caller's title: "Close && Reopen"
    // becomes "Close & Reopen".
    EXPECT_EQ(QString(reopen).replace(u"&&"_s, u"&"_s), u"Close & Reopen"_s);
    // window() climbs to the top-level ancestor, so equality means that the accessory sits inside
    // the box and not in the document window.
    EXPECT_EQ(accessory->window(), box);
    // Ticked on the dialog's box before the click, so the state has to travel from the widget to
    // the alert for the check after the answer to hold.
    box->checkBox()->setChecked(true);
    qobject_cast<QPushButton *>(box->escapeButton())->click();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return response != 0; }));
    EXPECT_EQ(response, 1001);
    EXPECT_TRUE(alert.isSuppressionButtonChecked());
    // The accessory outlives the dialog, so the caller can read it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The line above carries out the pending deleteLater() calls, so a dialog waiting to be
    // deleted is gone by now. A null pointer here would mean that the accessory was still its
    // child.
    ASSERT_TRUE(accessory);
    EXPECT_EQ(accessory->parent(), nullptr);
    // With no parent left, nothing else deletes the accessory; it belongs to the caller again.
    delete accessory.data();
    window.orderOut();
}

// The sheet outlives the alert that began it, so everything needed to answer has to be held apart
// from the alert.
TEST(WidgetAlertPresenterTest, AlertGoneBeforeItsSheetEndsStillAnswers)
{
    AppKitTest::ApplicationScope scope;
    Window window;
    window.makeKeyAndOrderFront();
    ModalResponse response = 0;
    {
        // The alert dies at the end of this block with its sheet still showing. The response is
        // declared outside it, because the handler writes to it later.
        Alert alert;
        alert.addButton(u"OK"_s);
        // With a suppression box there is a state to hand back when the sheet ends, and by then no
        // alert to receive it.
        alert.setShowsSuppressionButton(true);
        alert.beginSheetModalForWindow(&window, [&](ModalResponse r) { response = r; });
    }
    auto *box = window.findChild<QMessageBox *>();
    ASSERT_NE(box, nullptr);
    qobject_cast<QPushButton *>(box->defaultButton())->click();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return response != 0; }));
    EXPECT_EQ(response, 1000);
    window.orderOut();
}

// After an alert, a sheet or a modal window has gone, the window that was active is active
// again with the focus on the widget that had it: without a window manager to hand the
// activation back, keys (the main menu's Ctrl+Z) would reach no window until a click.
struct FocusReturnCase
{
    const char *name;
    // Runs the modal thing over \a window and ends it; returns once it has gone.
    std::function<void(Window &window)> run;
};

class FocusReturnTest : public ::testing::TestWithParam<FocusReturnCase>
{
};

// Clicks the default button of the first message box that shows, once it is active (as the
// user's click finds it), on a later pass.
void clickMessageBoxLater()
{
    // Queued and not called directly, because a modal alert blocks its caller: the click has to be
    // waiting before runModal starts and be delivered by the loop that runs inside it.
    QTimer::singleShot(0, [] {
        TavrelTest::processEventsUntil([] {
            // Searches the application's top-level widgets, since a dialog counts as one even when
            // it has a parent. The caller therefore need not know which window the box belongs to.
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box && box->isVisible() && box->isActiveWindow()) {
                    // The click may end the box, so the search returns straight after it and does
                    // not touch the box or the list again.
                    box->defaultButton()->click();
                    return true;
                }
            }
            return false;
        });
    });
}

TEST_P(FocusReturnTest, FocusGoesBackToTheWidgetThatHadIt)
{
    AppKitTest::ApplicationScope scope;
    Window window;
    window.resize(300, 200);
    // A second field that could take the focus. If the focus went to the first field of the window
    // instead of the one that had it, the last check would notice.
    auto *first = new QLineEdit(&window);
    auto *second = new QLineEdit(&window);
    second->move(0, 40);
    window.makeKeyAndOrderFront();
    second->setFocus();
    // Fatal on purpose: unless the window is active and the second field has the focus beforehand,
    // finding them so afterwards would prove nothing.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return QApplication::activeWindow() == &window && QApplication::focusWidget() == second;
    }));
    (void)first;

    GetParam().run(window);

    // Polled, because the activation and the focus may take several event passes to come back
    // after the modal thing has gone.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return QApplication::activeWindow() == &window && QApplication::focusWidget() == second;
    })) << "active "
        << (QApplication::activeWindow() ? "other" : "none");
    // The application's own idea of the key window has to agree with Qt's active window.
    EXPECT_EQ(Application::shared().keyWindow(), &window);
    window.orderOut();
}

// Each case brings up one kind of modal thing, makes sure it has ended, and leaves the window
// alone otherwise, so the one test body can judge them all. A failed ASSERT inside a case leaves
// that lambda and not the test, whose closing checks still run.
INSTANTIATE_TEST_SUITE_P(
    Cases, FocusReturnTest,
    ::testing::Values(
        FocusReturnCase { "ModalAlert",
                          [](Window &) {
                              Alert alert;
                              alert.setMessageText(u"Delete orphaned quotations?"_s);
                              alert.addButton(u"Delete"_s);
                              alert.addButton(u"Cancel"_s);
                              // Has to come before runModal, which does not return until a button
                              // has been clicked.
                              clickMessageBoxLater();
                              EXPECT_EQ(alert.runModal(), ModalResponseFirstButton);
                          } },
        FocusReturnCase {
            "AlertSheet",
            [](Window &window) {
                Alert alert;
                alert.addButton(u"OK"_s);
                ModalResponse response = 0;
                alert.beginSheetModalForWindow(&window, [&](ModalResponse r) { response = r; });
                clickMessageBoxLater();
                // Waits for the handler before leaving, as it writes to a local of this lambda.
                ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return response != 0; }));
            } },
        FocusReturnCase { "WindowSheet",
                          [](Window &window) {
                              Window sheet;
                              sheet.resize(100, 50);
                              auto *field = new QLineEdit(&sheet);
                              ModalResponse response = 0;
                              window.beginSheet(&sheet, [&](ModalResponse r) { response = r; });
                              field->setFocus();
                              // Lets the focus really arrive in the sheet before it ends.
                              // Otherwise the document's field might have kept it all along, with
                              // nothing to give back.
                              TavrelTest::processEventsUntil(
                                  [&] { return QApplication::focusWidget() == field; });
                              window.endSheet(&sheet, ModalResponseOK);
                              // The sheet and the response are locals that the handler refers to,
                              // so the case stays here until the handler has run.
                              ASSERT_TRUE(
                                  TavrelTest::processEventsUntil([&] { return response != 0; }));
                          } },
        FocusReturnCase { "ModalWindow",
                          [](Window &) {
                              Window dialog;
                              dialog.resize(100, 50);
                              auto *field = new QLineEdit(&dialog);
                              // Queued ahead of runModalForWindow, which blocks. The timer fires
                              // inside the modal loop, waits for the dialog's field to get the
                              // focus and then stops that loop from within.
                              QTimer::singleShot(0, [&] {
                                  field->setFocus();
                                  TavrelTest::processEventsUntil(
                                      [&] { return QApplication::focusWidget() == field; });
                                  Application::shared().stopModalWithCode(ModalResponseOK);
                              });
                              Application::shared().runModalForWindow(&dialog);
                              dialog.orderOut();
                          } }),
    [](const ::testing::TestParamInfo<FocusReturnCase> &info) {
        return std::string(info.param.name);
    });

// The window manager's close button pressed while a sheet blocks the window (an import's
// progress sheet): Qt would drop the request; it waits and closes the window once the sheet has
// gone. Under X only (PlatformUIXcbCloseRequestTests); skipped on any other platform.
TEST(BlockedCloseRequestXcbTest, WindowManagerCloseWaitsForTheSheet)
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        GTEST_SKIP() << "needs the xcb platform";
    AppKitTest::ApplicationScope scope;
    // Has to be in place before the request is sent, since it is what catches the request for a
    // window blocked by a sheet.
    BlockedRequests::installCloseRequestFilter();
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t *connection = x11->connection();
    // Asks the X server for the number of a name and waits for the reply. The 0 for "only if
    // exists" makes the server create the atom if it is not known yet; without a reply the result
    // is XCB_ATOM_NONE.
    const auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
        // xcb allocates replies with malloc and leaves them to the caller, so free is the matching
        // release; it accepts null as well.
        std::free(reply);
        return value;
    };
    Window document;
    document.resize(300, 200);
    document.makeKeyAndOrderFront();
    // Waits until the window is on screen, so that its native window exists and is mapped before a
    // sheet is hung on it and a message addressed to it.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return document.windowHandle() && document.windowHandle()->isExposed(); }));
    Window sheet;
    sheet.resize(100, 50);
    document.beginSheet(&sheet, {});

    // Builds the message a window manager sends for its close button. Zeroing it first leaves the
    // data words not set below at 0.
    xcb_client_message_event_t request {};
    request.response_type = XCB_CLIENT_MESSAGE;
    // The data is read as 32-bit words: word 0 names the protocol and word 1 holds the time.
    request.format = 32;
    request.window = xcb_window_t(document.winId());
    request.type = atom("WM_PROTOCOLS");
    request.data.data32[0] = atom("WM_DELETE_WINDOW");
    request.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, which is this process, so the request comes back through the normal event queue. The
    // call sends 32 bytes, the size of this structure.
    xcb_send_event(connection, 0, request.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&request));
    // xcb buffers its output; without a flush the message could stay in the buffer while the test
    // waits for it.
    xcb_flush(connection);
    // A count of 1 shows that the request arrived and was held. Without this wait, the visibility
    // check below could pass simply because the message was still on its way.
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([] { return BlockedRequests::waitingCount() == 1; }));
    EXPECT_TRUE(document.isVisible()) << "nothing closes while the sheet is up";

    // Ending the sheet is the only step the test takes here; the waiting request then has to close
    // the document by itself.
    document.endSheet(&sheet, ModalResponseOK);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !document.isVisible(); }));
    EXPECT_EQ(BlockedRequests::waitingCount(), 0);
}

// Gives each test a visible document to hang sheets on. The scope is declared before the document,
// so the window is destroyed while the application is still set up.
class SheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        document.resize(400, 300);
        document.makeKeyAndOrderFront();
    }
    void TearDown() override { document.orderOut(); }
    AppKitTest::ApplicationScope scope;
    Window document;
};

// Both sheets are begun on the document, yet the second ends up on the first. The chain is then
// checked from both ends, document to first to second and back.
TEST_F(SheetTest, SecondSheetStacksOnTheFirst)
{
    Window first;
    Window second;
    document.beginSheet(&first);
    document.beginSheet(&second);
    EXPECT_EQ(document.attachedSheet(), &first);
    EXPECT_EQ(first.sheetParent(), &document);
    EXPECT_EQ(first.attachedSheet(), &second);
    EXPECT_EQ(second.sheetParent(), &first);
    EXPECT_EQ(first.windowModality(), Qt::WindowModal);
    EXPECT_TRUE(second.isVisible());

    // Ended through the first sheet, its actual parent. The document keeps the first one, so a
    // chain is taken down one link at a time.
    first.endSheet(&second, ModalResponseOK);
    EXPECT_EQ(first.attachedSheet(), nullptr);
    EXPECT_EQ(document.attachedSheet(), &first);
    document.endSheet(&first, ModalResponseOK);
    EXPECT_EQ(document.attachedSheet(), nullptr);
    EXPECT_FALSE(first.isSheet());
}

TEST_F(SheetTest, HangsCentredFromTheTopOfItsParent)
{
    document.setGeometry(100, 80, 400, 300);
    Window sheet;
    sheet.resize(200, 120);
    document.beginSheet(&sheet);
    // The frame's top at the top of the parent's content, the centres over each other (within
    // the frame the platform draws).
    const QRect area = document.geometry();
    // Compares the sheet with its frame to the parent without one: frameGeometry() includes the
    // title bar and borders, geometry() does not.
    EXPECT_EQ(sheet.frameGeometry().top(), area.top());
    // If the document is where it was put and the sheet has no frame, the document spans x 100 to
    // 499 with its centre at 299, and the sheet spans 200 to 399, also with 299. Three pixels are
    // allowed for rounding and uneven borders.
    EXPECT_LE(std::abs(sheet.frameGeometry().center().x() - area.center().x()), 3);
    // Hanging a sheet moves it and leaves its size as it was, 200 by 120.
    EXPECT_EQ(sheet.size(), QSize(200, 120));
    document.endSheet(&sheet, ModalResponseOK);
}

// The variables start with the opposite of what is expected, a visible sheet that is still
// attached, so the checks pass only if the handler ran and found both changed.
TEST_F(SheetTest, HandlerRunsAfterTheSheetHasGone)
{
    Window sheet;
    bool ran = false;
    bool sheetWasVisible = true;
    Window *attachedAtHandler = &sheet;
    document.beginSheet(&sheet, [&](ModalResponse response) {
        ran = true;
        EXPECT_EQ(response, ModalResponseOK);
        sheetWasVisible = sheet.isVisible();
        attachedAtHandler = document.attachedSheet();
    });
    document.endSheet(&sheet, ModalResponseOK);
    // endSheet returns without having called the handler; it takes a later event pass.
    EXPECT_FALSE(ran);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return ran; }));
    EXPECT_FALSE(sheetWasVisible);
    EXPECT_EQ(attachedAtHandler, nullptr);
}

// If the first sheet still counted as attached when its handler ran, the second would stack on it
// and the document's attached sheet would still be the first.
TEST_F(SheetTest, HandlerMayBeginTheNextSheet)
{
    Window first;
    Window second;
    document.beginSheet(&first, [&](ModalResponse) { document.beginSheet(&second); });
    document.endSheet(&first, ModalResponseCancel);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return second.isSheet(); }));
    EXPECT_EQ(document.attachedSheet(), &second);
    document.endSheet(&second);
}

// The handler is what stops the modal session, so the test can return only if handlers are also
// served while that session runs. One held for the default mode would leave runModal waiting.
TEST_F(SheetTest, HandlerRunsWhileAModalPanelRuns)
{
    Window sheet;
    bool ran = false;
    document.beginSheet(&sheet, [&](ModalResponse) {
        ran = true;
        Application::shared().stopModal();
    });
    Window panel;
    // Queued for the modal mode, so it is carried out by the loop of the runModal below, which is
    // when the sheet ends.
    RunLoop::main().perform([&] { document.endSheet(&sheet, ModalResponseOK); },
                            RunLoopMode::ModalPanel);
    EXPECT_EQ(RunLoop::main().runModal(&panel), ModalResponseStop);
    EXPECT_TRUE(ran);
}

// Only the first sheet is ended by the test. The second must not stay behind on a parent that has
// gone, and its own handler still has to hear about it.
TEST_F(SheetTest, EndingASheetEndsTheSheetStackedOnIt)
{
    Window first;
    Window second;
    ModalResponse secondResponse = 0;
    document.beginSheet(&first);
    document.beginSheet(&second, [&](ModalResponse r) { secondResponse = r; });
    document.endSheet(&first, ModalResponseOK);
    // The second sheet is detached and hidden by the time endSheet returns; just its handler comes
    // later.
    EXPECT_FALSE(second.isSheet());
    EXPECT_FALSE(second.isVisible());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return secondResponse != 0; }));
    // The stacked sheet gets Abort and not the OK of the outer one, so its handler can tell that
    // nobody answered it.
    EXPECT_EQ(secondResponse, ModalResponseAbort);
}

// The log is the measure here: "end" from inside the loop, "returned" right after the call, then
// "handler:5" and "default" in either order, four entries in all.
TEST_F(SheetTest, ApplicationModalFormReturnsAfterTheSheetAndHoldsDefaultTimers)
{
    Window sheet;
    QStringList log;
    // Due at once, but in the default mode. Were it let through during the modal form, "default"
    // would be among the first two entries.
    auto defaultTimer = Timer::schedule(0ms, false, [&](Timer &) { log.append(u"default"_s); });
    // Queued before the blocking call below, since nothing after that call runs until the sheet
    // has ended.
    RunLoop::main().perform(
        [&] {
            log.append(u"end"_s);
            document.endSheet(&sheet, 5);
        },
        RunLoopMode::ModalPanel);
    document.beginSheetApplicationModal(
        &sheet, [&](ModalResponse r) { log.append(u"handler:"_s + QString::number(r)); });
    log.append(u"returned"_s);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return log.size() == 4; }));
    // The default-mode timer waited for the modal form to end; the handler came after the
    // return.
    EXPECT_EQ(log.mid(0, 2), (QStringList { u"end"_s, u"returned"_s }));
    // Only the presence of these two is checked, because no order between the handler and the
    // timer is promised.
    EXPECT_TRUE(log.contains(u"handler:5"_s));
    EXPECT_TRUE(log.contains(u"default"_s));
    defaultTimer->invalidate();
}

TEST_F(SheetTest, EndingTheOuterOfTwoApplicationModalSheetsEndsBothLoops)
{
    // From inside the second sheet's loop the first one ends: the second goes with it, and each
    // loop returns with its own code instead of the first waiting on.
    Window first;
    Window second;
    QStringList log;
    // A guard against hanging: if one of the loops does not return, all modal sessions are aborted
    // after five seconds and the log shows it. It is a plain QTimer, so it is not bound to a run
    // loop mode.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        log.append(u"watchdog"_s);
        RunLoop::main().abortAllModal();
    });
    watchdog.start(5000);
    // Runs inside the first sheet's loop and begins the second from there, so the loops are
    // nested: the second one's sits on the stack above the first one's.
    RunLoop::main().perform(
        [&] {
            // Queued before the second sheet blocks, so it runs in the inner loop and ends the
            // outer sheet from there.
            RunLoop::main().perform([&] { document.endSheet(&first, 5); }, RunLoopMode::ModalPanel);
            first.beginSheetApplicationModal(
                &second, [&](ModalResponse r) { log.append(u"second:"_s + QString::number(r)); });
            log.append(u"second returned"_s);
        },
        RunLoopMode::ModalPanel);
    document.beginSheetApplicationModal(
        &first, [&](ModalResponse r) { log.append(u"first:"_s + QString::number(r)); });
    log.append(u"first returned"_s);
    // At least four, since the watchdog would add a fifth: one line from each of the two returns
    // and one from each handler.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return log.size() >= 4; }));
    watchdog.stop();
    EXPECT_FALSE(log.contains(u"watchdog"_s)) << log.join(u", "_s).toStdString();
    EXPECT_TRUE(log.contains(u"first:5"_s)) << log.join(u", "_s).toStdString();
    EXPECT_TRUE(log.contains(u"second:"_s + QString::number(ModalResponseAbort)))
        << log.join(u", "_s).toStdString();
    // The inner call lies above the outer one on the stack, so it has to return first.
    EXPECT_LT(log.indexOf(u"second returned"_s), log.indexOf(u"first returned"_s));
    EXPECT_FALSE(RunLoop::main().isModalWindowShowing());
}

TEST_F(SheetTest, EndingAWindowThatIsNoSheetIsRefused)
{
    Window loose;
    // Created before the call so that the message is caught here; exactly one line is expected.
    CapturingDiagnosticsSink sink;
    document.endSheet(&loose);
    ASSERT_EQ(sink.lines().size(), 1);
    EXPECT_TRUE(sink.lines().constFirst().message.contains(u"The window is not a sheet"_s));
    // The refused call must leave the document as it was.
    EXPECT_EQ(document.attachedSheet(), nullptr);
}

// File panels.
class ScriptedFilePanelPresenter : public FilePanelPresenter
{
public:
    // Stands in for a file dialog. It answers inside the call and puts its paths into the panel as
    // they are, so the rule about extensions stays the panel's work.
    ModalResponse runModal(SavePanel &panel) override
    {
        seenTitle = panel.title();
        // An empty script plays the user who cancels; the panel's paths are left alone then.
        if (paths.isEmpty())
            return ModalResponseCancel;
        panel.setPaths(paths);
        return ModalResponseOK;
    }
    // Completes before it returns, as the alert presenter above does, so any delay of the handler
    // has to come from the panel.
    void beginSheet(SavePanel &panel, Window *, std::function<void(ModalResponse)> done) override
    {
        done(runModal(panel));
    }
    QStringList paths;
    QString seenTitle;
};

// A chosen path, the types the panel allows and the path it should give. An empty list of types
// allows any name.
struct ExtensionCase
{
    const char *name;
    QStringList allowed;
    QString chosen;
    QString expected;
};

class SavePanelExtensionTest : public ::testing::TestWithParam<ExtensionCase>
{
};

// Asks the panel for the path directly, without running it, so no presenter or dialog is involved.
TEST_P(SavePanelExtensionTest, AddsTheFirstAllowedExtensionWhenMissing)
{
    SavePanel panel;
    panel.setAllowedFileTypes(GetParam().allowed);
    EXPECT_EQ(panel.pathWithAllowedExtension(GetParam().chosen), GetParam().expected);
}

// The first type is added when the path carries no allowed extension: "codes" with csv and txt
// becomes "codes.csv", while "codes.txt" stays. An extension outside the list is kept as part of
// the name, so with csv alone "codes.txt" becomes "codes.txt.csv".
INSTANTIATE_TEST_SUITE_P(
    Cases, SavePanelExtensionTest,
    ::testing::Values(
        ExtensionCase { "AnyType", {}, u"/tmp/report"_s, u"/tmp/report"_s },
        ExtensionCase { "Missing", { u"csv"_s, u"txt"_s }, u"/tmp/codes"_s, u"/tmp/codes.csv"_s },
        ExtensionCase {
            "SecondAllowed", { u"csv"_s, u"txt"_s }, u"/tmp/codes.txt"_s, u"/tmp/codes.txt"_s },
        ExtensionCase { "CaseInsensitive", { u"csv"_s }, u"/tmp/codes.CSV"_s, u"/tmp/codes.CSV"_s },
        ExtensionCase {
            "OtherExtension", { u"csv"_s }, u"/tmp/codes.txt"_s, u"/tmp/codes.txt.csv"_s },
        // Types may be given by identifier, as the import commands give them.
        ExtensionCase {
            "TypeIdentifier", { u"public.png"_s }, u"/tmp/picture"_s, u"/tmp/picture.png"_s },
        ExtensionCase { "AnExtensionOfTheType",
                        { u"public.jpeg"_s },
                        u"/tmp/photo.JPG"_s,
                        u"/tmp/photo.JPG"_s }),
    [](const auto &info) { return std::string(info.param.name); });

class FilePanelTest : public ::testing::Test
{
protected:
    // The presenter is set on SavePanel and serves OpenPanel too, as the first test here shows.
    void SetUp() override { SavePanel::setPresenter(&presenter); }
    void TearDown() override { SavePanel::setPresenter(nullptr); }
    AppKitTest::ApplicationScope scope;
    ScriptedFilePanelPresenter presenter;
};

TEST_F(FilePanelTest, ScriptAnswersTheModalPanel)
{
    OpenPanel panel;
    panel.setTitle(u"Add Documents"_s);
    panel.setAllowsMultipleSelection(true);
    presenter.paths = { u"/tmp/a.pdf"_s, u"/tmp/b.pdf"_s };
    EXPECT_EQ(panel.runModal(), ModalResponseOK);
    EXPECT_EQ(panel.paths(), presenter.paths);
    EXPECT_EQ(presenter.seenTitle, u"Add Documents"_s);
    presenter.paths.clear();
    // The same panel is run again, this time with an empty script, which counts as cancelling.
    EXPECT_EQ(panel.runModal(), ModalResponseCancel);
}

TEST_F(FilePanelTest, SheetHandlerRunsLater)
{
    Window window;
    SavePanel panel;
    panel.setAllowedFileTypes({ u"vkt"_s });
    presenter.paths = { u"/tmp/project"_s };
    // -5 marks a panel that has not answered; it is neither of the two responses a panel ends with
    // here, OK and Cancel.
    ModalResponse response = -5;
    panel.beginSheetModalForWindow(&window, [&](ModalResponse r) { response = r; });
    EXPECT_EQ(response, -5);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return response != -5; }));
    EXPECT_EQ(response, ModalResponseOK);
    // The script gave "/tmp/project" without an extension, so ".vkt" was added by the panel after
    // the presenter had answered.
    EXPECT_EQ(panel.path(), u"/tmp/project.vkt"_s);
}

// Drives the real dialog: the settings made on the panel are read back from the QFileDialog, which
// is then dismissed as its Cancel button would do.
TEST(DialogFilePanelPresenterTest, SheetOnAWindowCancelled)
{
    AppKitTest::ApplicationScope scope;
    Window window;
    window.resize(300, 200);
    window.makeKeyAndOrderFront();
    SavePanel panel;
    panel.setNameFieldLabel(u"Export as:"_s);
    panel.setNameFieldStringValue(u"Codes"_s);
    panel.setAllowedFileTypes({ u"csv"_s });
    ModalResponse response = -5;
    panel.beginSheetModalForWindow(&window, [&](ModalResponse r) { response = r; });
    auto *dialog = window.findChild<QFileDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->labelText(QFileDialog::FileName), u"Export as:"_s);
    // The dialog adds this suffix to a name typed without one; it comes from the allowed type.
    EXPECT_EQ(dialog->defaultSuffix(), u"csv"_s);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->reject();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return response != -5; }));
    EXPECT_EQ(response, ModalResponseCancel);
    window.orderOut();
}

// The accessory sits below the dialog's rows across its whole width: in the first column alone it
// would be as narrow as the column's labels, its controls cut off beside them.
TEST(DialogFilePanelPresenterTest, AccessorySpansTheWholeDialog)
{
    AppKitTest::ApplicationScope scope;
    Window window;
    window.resize(300, 200);
    window.makeKeyAndOrderFront();
    SavePanel panel;
    panel.setAllowedFileTypes({ u"csv"_s });
    auto *accessory = new QWidget;
    accessory->setFixedHeight(88);
    auto *control = new QCheckBox(u"Open after saving"_s, accessory);
    // The control reaches from x 150 to 309, so an accessory squeezed into a narrow column would
    // not contain it. This is what the check on the rectangle further down measures.
    control->setGeometry(150, 40, 160, 18);
    panel.setAccessoryView(accessory);
    ModalResponse response = -5;
    panel.beginSheetModalForWindow(&window, [&](ModalResponse r) { response = r; });
    auto *dialog = window.findChild<QFileDialog *>();
    ASSERT_NE(dialog, nullptr);
    // The geometry means something only once the dialog has been shown and laid out.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return accessory->isVisible(); }));
    // The name field is found by the object name that Qt's own widget dialog gives it; a native
    // file dialog would have no such child.
    const QRect fileName = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->geometry();
    EXPECT_LE(accessory->geometry().left(), dialog->layout()->contentsRect().left());
    EXPECT_GE(accessory->geometry().right(), fileName.right());
    EXPECT_GT(accessory->geometry().bottom(), fileName.bottom());
    EXPECT_TRUE(accessory->rect().contains(control->geometry()));
    dialog->reject();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return response != -5; }));
    // As with an alert, the accessory is given back without a parent, and the caller deletes it.
    EXPECT_EQ(accessory->parent(), nullptr);
    delete accessory;
    window.orderOut();
}

// An export's accessory changes the allowed type with its format while the panel shows: the
// dialog's filter and the extension it adds follow, and a name typed with the old extension takes
// the new one (never "codes.xlsx.csv", nor a question about replacing the .xlsx file).
TEST(DialogFilePanelPresenterTest, AllowedTypesChangedWhileShownAreFollowed)
{
    AppKitTest::ApplicationScope scope;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // An empty file that a leftover ".xlsx" name would collide with, which would bring up the
    // question about replacing it.
    QFile existing(folder.filePath(u"Codes.xlsx"_s));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    Window window;
    window.resize(300, 200);
    window.makeKeyAndOrderFront();
    // One name without an extension and one with the old one; both have to end as "Codes.csv".
    for (const QString &typed : { u"Codes"_s, u"Codes.xlsx"_s }) {
        SCOPED_TRACE(typed.toStdString());
        SavePanel panel;
        panel.setDirectory(folder.path());
        panel.setNameFieldStringValue(typed);
        panel.setAllowedFileTypes({ u"xlsx"_s });
        ModalResponse response = -5;
        panel.beginSheetModalForWindow(&window, [&](ModalResponse r) { response = r; });
        auto *dialog = window.findChild<QFileDialog *>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return dialog->isVisible(); }));
        // Changed after the dialog is up, so the new type has to reach a dialog that was set up
        // for xlsx.
        panel.setAllowedFileTypes({ u"csv"_s });
        EXPECT_EQ(dialog->defaultSuffix(), u"csv"_s);
        EXPECT_EQ(dialog->nameFilters(), QStringList { u"*.csv"_s });
        // A question about replacing a file would be answered No, leaving the panel open.
        QTimer::singleShot(2000, dialog, [] {
            for (QWidget *shown : QApplication::topLevelWidgets())
                if (auto *question = qobject_cast<QMessageBox *>(shown))
                    question->reject();
        });
        // accept() is protected in QFileDialog and public in QDialog. The cast makes it callable,
        // and as it is virtual, the file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return response != -5; }));
        EXPECT_EQ(response, ModalResponseOK);
        EXPECT_EQ(panel.path(), folder.filePath(u"Codes.csv"_s));
        // Once the panel has ended, a change reaches no dialog.
        panel.setAllowedFileTypes({ u"ods"_s });
        // Waits for this round's dialog to be deleted; otherwise findChild in the next round could
        // return the old one.
        TavrelTest::processEventsUntil([&] { return !window.findChild<QFileDialog *>(); });
    }
    window.orderOut();
}

TEST(DialogFilePanelPresenterTest, TypeIdentifiersBecomeTheirExtensionsInTheFilter)
{
    AppKitTest::ApplicationScope scope;
    Window window;
    window.resize(300, 200);
    window.makeKeyAndOrderFront();
    OpenPanel panel;
    // Mixes identifiers with a plain extension, since the panel takes both in one list.
    panel.setAllowedFileTypes({ u"public.png"_s, u"txt"_s, u"public.jpeg"_s });
    ModalResponse response = -5;
    panel.beginSheetModalForWindow(&window, [&](ModalResponse r) { response = r; });
    auto *dialog = window.findChild<QFileDialog *>();
    ASSERT_NE(dialog, nullptr);
    const QStringList filters = dialog->nameFilters();
    // The allowed types are put together into a single filter, not one filter for each.
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters.first().contains(u"*.png"_s));
    EXPECT_TRUE(filters.first().contains(u"*.txt"_s));
    EXPECT_TRUE(filters.first().contains(u"*.jpg"_s));
    EXPECT_FALSE(filters.first().contains(u"public."_s));
    dialog->reject();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return response != -5; }));
    window.orderOut();
}

// Named filters list their types' extensions, the first chosen, one without types every file;
// an open panel without a title keeps the dialog's own, never the application's name.
TEST(DialogFilePanelPresenterTest, NamedFiltersNarrowTheListAndAnUntitledPanelIsOpen)
{
    AppKitTest::ApplicationScope scope;
    Window window;
    window.resize(300, 200);
    window.makeKeyAndOrderFront();
    OpenPanel panel;
    panel.setAllowedFileTypes({ u"public.png"_s, u"txt"_s });
    // Each filter is a name with its own types. "Images" with public.png becomes "Images (*.png)",
    // and the empty list of "All files" becomes "(*)".
    panel.setFileTypeFilters({ { u"Documents"_s, { u"public.png"_s, u"txt"_s } },
                               { u"Images"_s, { u"public.png"_s } },
                               { u"All files"_s, {} } });
    ModalResponse response = -5;
    panel.beginSheetModalForWindow(&window, [&](ModalResponse r) { response = r; });
    auto *dialog = window.findChild<QFileDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(
        dialog->nameFilters(),
        QStringList({ u"Documents (*.png *.txt)"_s, u"Images (*.png)"_s, u"All files (*)"_s }));
    // The list shows the names alone.
    EXPECT_EQ(dialog->selectedNameFilter(), u"Documents"_s);
    EXPECT_EQ(dialog->windowTitle(), u"Open"_s);
    dialog->reject();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return response != -5; }));
    window.orderOut();
}

// A name whose last dot is its own ("Interview 3.2") keeps it when the format changes while the
// panel shows: the dialog's new filter would put its extension in its place.
TEST(DialogFilePanelPresenterTest, ANameWithADotOfItsOwnKeepsItWhenTheFormatChanges)
{
    AppKitTest::ApplicationScope scope;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Window window;
    window.resize(300, 200);
    window.makeKeyAndOrderFront();
    SavePanel panel;
    panel.setDirectory(folder.path());
    panel.setNameFieldStringValue(u"Merge Report"_s);
    panel.setAllowedFileTypes({ u"docx"_s });
    ModalResponse response = -5;
    panel.beginSheetModalForWindow(&window, [&](ModalResponse r) { response = r; });
    auto *dialog = window.findChild<QFileDialog *>();
    ASSERT_NE(dialog, nullptr);
    auto *nameField = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
    ASSERT_NE(nameField, nullptr);
    // Typed into the dialog's field while it shows, so the name differs from the one the panel was
    // given and is known to the dialog alone.
    nameField->setText(u"Interview 3.2"_s);
    // The change that could cost the name its ending: if ".2" were taken for an old extension, the
    // result would be "Interview 3.doc".
    panel.setAllowedFileTypes({ u"doc"_s });
    // Calls the slot by name through the meta-object, which reaches it although accept() is
    // protected in QFileDialog.
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return response != -5; }));
    EXPECT_EQ(response, ModalResponseOK);
    // ".2" is not the old extension, so it stays and the new one goes after it.
    EXPECT_EQ(QFileInfo(panel.path()).fileName(), u"Interview 3.2.doc"_s);
    window.orderOut();
}

} // namespace

// The application object: the launch order, the termination reply on every quit path (asked
// synchronously, honoured both ways, also before the event loop runs), the open-file entry,
// running on with no window, the key/main window model with panels and the hand-off when a
// window orders out, the modal window and the stop codes of modal loops. Quit paths run inside
// a real run() whose loop ends by the approved termination (exit code 0) or, after a cancelled
// one, by the delegate's own exit(7); a watchdog ends a loop that nothing ended with 99.

#include "Platform/AppKit/Application.h"

#include "AppKitFixtures.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowDelegate.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Timer.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>

#include <csignal>
#include <stdexcept>

using namespace Platform;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Drives the shared Application through launches, quits, window changes and modal loops, and
// checks what its delegate, its windows and its callers get back. LifecycleDelegate is the common
// probe: it logs the callbacks, and its fields choose the termination reply and what happens once
// launching is done. Tests install it with setDelegate(), then either do a whole run through
// runWithWatchdog() or call the application directly. Parameterised tables cover the quit paths
// and the modal stop codes. Every test holds an ApplicationScope, because the Application object
// is shared by the whole process.
enum class QuitPath { TerminateCall, TerminateAction, QuitEvent, TerminationSignal };

class LifecycleDelegate : public ApplicationDelegate
{
public:
    void willFinishLaunching() override
    {
        log.append(u"will"_s);
        // Calls back into this delegate before willFinishLaunching() has returned, so "should"
        // lands in the log directly after "will".
        if (terminateInWill)
            Application::shared().terminate();
    }
    void didFinishLaunching() override
    {
        log.append(u"did"_s);
        // Calling an empty std::function throws std::bad_function_call, and some tests launch
        // without setting this one.
        if (onDidFinish)
            onDidFinish();
    }
    TerminateReply shouldTerminate() override
    {
        log.append(u"should"_s);
        // The exit is queued rather than called here, so the cancel reply reaches the application
        // before the loop ends. Before the loop runs nothing is queued: the timer would fire once
        // the loop started and could end the run before didFinishLaunching() is seen. Such a test
        // supplies its own exit.
        if (reply == TerminateReply::TerminateCancel && Application::shared().isRunning())
            QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
        return reply;
    }
    void willTerminate() override { log.append(u"willTerminate"_s); }
    void openFiles(const QStringList &paths) override { opened.append(paths); }
    bool shouldHandleReopen(bool hasVisibleWindows) override
    {
        reopens.append(hasVisibleWindows);
        return true;
    }

    QStringList log;
    QStringList opened;
    // One entry for each time the delegate was asked, so an unchanged list also proves that a
    // reopen did not ask it.
    QList<bool> reopens;
    TerminateReply reply = TerminateReply::TerminateNow;
    bool terminateInWill = false;
    std::function<void()> onDidFinish;
};

// Runs inside didFinishLaunching() or a modal loop, so an event loop is already active when the
// request is made.
void takeQuitPath(QuitPath path)
{
    switch (path) {
    case QuitPath::TerminateCall:
        Application::shared().terminate();
        break;
    case QuitPath::TerminateAction:
        // With a null target the action must find its own way to the application's terminate:
        // handling.
        Application::shared().sendAction(u"terminate:"_s, nullptr, nullptr);
        break;
    case QuitPath::QuitEvent:
        // Unlike exit(), Qt's quit() is a request that the application may refuse, which is what
        // lets the cancel case keep the loop running.
        QCoreApplication::quit();
        break;
    case QuitPath::TerminationSignal:
        // The handler has to be in place before the raise, as the default action of SIGTERM ends
        // the test process.
        Application::shared().installTerminationSignalHandler();
        ::raise(SIGTERM);
        break;
    }
}

// Returns the exit code of run(). A loop that should have ended with 0 or 7 but did not comes back
// after five seconds as 99, so the comparison fails instead of the test hanging.
int runWithWatchdog()
{
    // Being local, the timer dies when run() returns, so an unused timeout cannot fire in a later
    // test.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    return Application::shared().run();
}

struct QuitCase
{
    // Becomes part of the test's name, for which GoogleTest accepts only letters and digits and
    // demands no duplicates.
    const char *name;
    QuitPath path;
    TerminateReply reply;
    int expectedExitCode;
};

// Runs one quit path with one reply through a full launch and event loop.
class QuitPathTest : public ::testing::TestWithParam<QuitCase>
{
protected:
    AppKitTest::ApplicationScope scope;
};

TEST_P(QuitPathTest, AsksTheDelegateAndHonoursTheReply)
{
    const QuitCase &c = GetParam();
    LifecycleDelegate delegate;
    delegate.reply = c.reply;
    // Asks to quit from the launch callback. The captured references stay valid because the
    // callback runs within runWithWatchdog() below.
    delegate.onDidFinish = [&] { takeQuitPath(c.path); };
    Application::shared().setDelegate(&delegate);

    EXPECT_EQ(runWithWatchdog(), c.expectedExitCode);
    // Exactly one question: a path that passes through another one, say a signal turned into a
    // quit event, must not ask twice.
    EXPECT_EQ(delegate.log.count(u"should"_s), 1);
    // The log must hold "willTerminate" after an approval and must lack it after a cancel, even
    // though the cancelled run ends too, through exit(7).
    EXPECT_EQ(delegate.log.contains(u"willTerminate"_s), c.reply == TerminateReply::TerminateNow);
    EXPECT_EQ(Application::shared().isTerminationApproved(),
              c.reply == TerminateReply::TerminateNow);
}

// Four paths with two replies each make eight cases. In QuitEventCancel, for instance, quit()
// leads to shouldTerminate(), which queues exit(7) and answers cancel; the loop goes on, runs the
// timer and returns 7.
INSTANTIATE_TEST_SUITE_P(
    Paths, QuitPathTest,
    ::testing::Values(
        QuitCase { "CallNow", QuitPath::TerminateCall, TerminateReply::TerminateNow, 0 },
        QuitCase { "CallCancel", QuitPath::TerminateCall, TerminateReply::TerminateCancel, 7 },
        QuitCase { "ActionNow", QuitPath::TerminateAction, TerminateReply::TerminateNow, 0 },
        QuitCase { "ActionCancel", QuitPath::TerminateAction, TerminateReply::TerminateCancel, 7 },
        QuitCase { "QuitEventNow", QuitPath::QuitEvent, TerminateReply::TerminateNow, 0 },
        QuitCase { "QuitEventCancel", QuitPath::QuitEvent, TerminateReply::TerminateCancel, 7 },
        QuitCase { "SignalNow", QuitPath::TerminationSignal, TerminateReply::TerminateNow, 0 },
        QuitCase { "SignalCancel", QuitPath::TerminationSignal, TerminateReply::TerminateCancel,
                   7 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(QuitInModalLoopTest, EndsEveryModalLoopAndThenTheApplication)
{
    // A termination signal while two modal loops run (a sheet run modally, an alert on it):
    // both return Abort as their callers unwind, and the application's loop ends with 0.
    AppKitTest::ApplicationScope scope;
    LifecycleDelegate delegate;
    Window outerWindow;
    Window innerWindow;
    QStringList ended;
    delegate.onDidFinish = [&] {
        // Queued before the outer loop starts, so it runs inside that loop, while the launch
        // callback waits in runModal() further down.
        QTimer::singleShot(0, [&] {
            // The same step one level deeper: this timer fires inside the inner loop, so both
            // modal loops are on the stack when the signal arrives.
            QTimer::singleShot(0, [] { takeQuitPath(QuitPath::TerminationSignal); });
            const ModalResponse inner = RunLoop::main().runModal(&innerWindow);
            ended.append(u"inner %1"_s.arg(qint64(inner)));
        });
        const ModalResponse outer = RunLoop::main().runModal(&outerWindow);
        ended.append(u"outer %1"_s.arg(qint64(outer)));
    };
    Application::shared().setDelegate(&delegate);

    EXPECT_EQ(runWithWatchdog(), 0);
    const QString abort = QString::number(qint64(ModalResponseAbort));
    // The inner loop runs within a callback of the outer one, so it has to return first; the order
    // of the entries shows the stack unwinding.
    EXPECT_EQ(ended, (QStringList { u"inner "_s + abort, u"outer "_s + abort }));
    EXPECT_EQ(delegate.log.count(u"should"_s), 1);
    // Both windows must have left the modal state, not just the innermost.
    EXPECT_FALSE(RunLoop::main().isModalWindowShowing());
}

class ApplicationTest : public ::testing::Test
{
protected:
    AppKitTest::ApplicationScope scope;
    LifecycleDelegate delegate;
};

TEST_F(ApplicationTest, WillFinishLaunchingAtOnceDidFinishLaunchingOnTheFirstPass)
{
    Application::shared().setDelegate(&delegate);
    // Launches without run(), so the event passes are under the test's control.
    Application::shared().finishLaunching();
    // Only "will" may be there yet; "did" needs a pass of the event loop, which the next line
    // provides.
    EXPECT_EQ(delegate.log, QStringList { u"will"_s });
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return delegate.log.size() == 2; }));
    EXPECT_EQ(delegate.log, (QStringList { u"will"_s, u"did"_s }));
    EXPECT_TRUE(Application::shared().isLaunched());
}

TEST_F(ApplicationTest, TerminationApprovedBeforeTheLoopReturnsWithoutRunningIt)
{
    delegate.terminateInWill = true;
    Application::shared().setDelegate(&delegate);
    // The approval is given inside willFinishLaunching(), so run() has to notice it and return 0;
    // a loop started regardless would end at the watchdog with 99.
    EXPECT_EQ(runWithWatchdog(), 0);
    EXPECT_EQ(delegate.log, (QStringList { u"will"_s, u"should"_s, u"willTerminate"_s }));
    // Nothing of the launch runs later either.
    QCoreApplication::processEvents();
    EXPECT_FALSE(delegate.log.contains(u"did"_s));
}

TEST_F(ApplicationTest, TerminationCancelledBeforeTheLoopLetsTheLaunchGoOn)
{
    delegate.terminateInWill = true;
    delegate.reply = TerminateReply::TerminateCancel;
    // The application is not yet running when the delegate cancels, so shouldTerminate() queues no
    // exit and the run is ended from here. The 7 therefore also proves that the launch went on to
    // its second callback.
    delegate.onDidFinish = [] { QCoreApplication::exit(7); };
    Application::shared().setDelegate(&delegate);
    EXPECT_EQ(runWithWatchdog(), 7);
    EXPECT_EQ(delegate.log, (QStringList { u"will"_s, u"should"_s, u"did"_s }));
}

TEST_F(ApplicationTest, KeepsRunningWhenTheLastWindowCloses)
{
    // Qt's own default is true, so the application must have switched it off.
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    Window window;
    delegate.onDidFinish = [&] {
        window.makeKeyAndOrderFront();
        window.closeWindow();
        // Leaves on a later pass, which gives a quit set off by the close time to show up as
        // "should" in the log.
        QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
    };
    Application::shared().setDelegate(&delegate);
    EXPECT_EQ(runWithWatchdog(), 7);
    EXPECT_FALSE(delegate.log.contains(u"should"_s));
}

TEST_F(ApplicationTest, OpenFilesReachesTheDelegate)
{
    Application::shared().setDelegate(&delegate);
    // An empty list is accepted and adds no path. Neither call needs a launch: this test uses no
    // run() or finishLaunching().
    Application::shared().openFiles({});
    EXPECT_TRUE(delegate.opened.isEmpty());
    Application::shared().openFiles({ u"/tmp/a.vkt"_s, u"/tmp/b.pdf"_s });
    EXPECT_EQ(delegate.opened, (QStringList { u"/tmp/a.vkt"_s, u"/tmp/b.pdf"_s }));
}

// A start while the application runs: the delegate hears whether any window shows, after the
// application came forward; under a modal window only that window comes forward and the delegate
// is not asked.
TEST_F(ApplicationTest, ReopenTellsTheDelegateWhetherAWindowShows)
{
    Application::shared().setDelegate(&delegate);
    Application::shared().reopen();
    EXPECT_EQ(delegate.reopens, QList<bool> { false });

    Window document;
    document.resize(200, 100);
    document.makeKeyAndOrderFront();
    Application::shared().reopen();
    EXPECT_EQ(delegate.reopens, (QList<bool> { false, true }));
    EXPECT_EQ(Application::shared().keyWindow(), &document);

    Window modal;
    modal.resize(100, 50);
    // Queued before the modal loop starts so that it runs inside it. It must also stop the loop,
    // since no watchdog guards this test.
    QTimer::singleShot(0, [&] {
        Application::shared().reopen();
        EXPECT_EQ(Application::shared().keyWindow(), &modal);
        Application::shared().stopModal();
    });
    Application::shared().runModalForWindow(&modal);
    modal.orderOut();
    // Still two entries, so the reopen under the modal window did not ask the delegate.
    EXPECT_EQ(delegate.reopens, (QList<bool> { false, true }));
    document.orderOut();

    // An alert is a modal widget of its own: the window behind it is neither raised nor made
    // key over it.
    Window behind;
    behind.resize(200, 100);
    // Shows the window without making it key, which gives the reopen below something it could
    // wrongly promote.
    behind.orderFrontRegardless();
    // Without this precondition the null key window expected after the reopen would prove nothing.
    ASSERT_EQ(Application::shared().keyWindow(), nullptr);
    // A plain QDialog, not a Platform Window, and shown without runModalForWindow(), so only Qt
    // knows that it is modal.
    QDialog alert;
    alert.setWindowModality(Qt::ApplicationModal);
    alert.show();
    Application::shared().reopen();
    EXPECT_EQ(Application::shared().keyWindow(), nullptr);
    EXPECT_EQ(delegate.reopens, (QList<bool> { false, true }));
    alert.hide();
    behind.orderOut();
}

TEST_F(ApplicationTest, BeepGoesToTheSink)
{
    Application::shared().beep();
    EXPECT_EQ(scope.beeps.count, 1);
}

TEST_F(ApplicationTest, AnExceptionFromAnItemGoesToTheHandlerNotThroughTheEventLoop)
{
    Application &app = Application::shared();
    MenuItem item(u"Throwing"_s, QString(),
                  [](MenuItem &) { throw std::runtime_error("no such row"); });
    QStringList reports;
    app.setExceptionHandler([&](const QString &what, const std::exception *exception) {
        reports.append(what + u": "_s + QString::fromUtf8(exception ? exception->what() : "?"));
    });
    EXPECT_NO_THROW(item.trigger());
    // The text is the selector "performBlock:", the separator ": " added by the handler above and
    // the exception's message, hence the two colons.
    EXPECT_EQ(reports, QStringList { u"performBlock:: no such row"_s });

    // Without a handler, and when the handler itself fails, an Error line is all that is left.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Error);
    app.setExceptionHandler({});
    EXPECT_NO_THROW(item.trigger());
    // Throws an int, so catching std::exception alone around the handler would not be enough.
    app.setExceptionHandler([](const QString &, const std::exception *) { throw 1; });
    EXPECT_NO_THROW(item.trigger());
    app.setExceptionHandler({});
    // One line for the trigger without a handler and one for the trigger whose handler threw. The
    // first trigger ran before the sink existed and was reported to its handler.
    EXPECT_EQ(sink.lines().size(), 2);
    for (const auto &line : sink.lines())
        EXPECT_TRUE(line.message.contains(u"Exception in performBlock:: no such row"_s))
            << line.message.toStdString();
    // A direct send still throws to its caller.
    EXPECT_THROW(app.sendAction(MenuItem::performBlockSelector(), &item, &item),
                 std::runtime_error);
}

TEST_F(ApplicationTest, AnExceptionFromAKeyCommandGoesToTheHandler)
{
    // Escape in a window sends cancelOperation: from the key event.
    Application &app = Application::shared();
    // The action handler sits on the window itself, which is also where the key event is
    // delivered.
    Window window;
    window.addActionHandler(u"cancelOperation:"_s,
                            [](QObject *) { throw std::runtime_error("the sheet is gone"); });
    QStringList reports;
    app.setExceptionHandler([&](const QString &what, const std::exception *exception) {
        reports.append(what + u": "_s + QString::fromUtf8(exception ? exception->what() : "?"));
    });
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent() delivers synchronously, so an exception that was not caught on the way would
    // come out of this call.
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&window, &escape));
    // The handler refers to the local list, so it is removed before that list goes out of scope.
    app.setExceptionHandler({});
    EXPECT_EQ(reports, QStringList { u"cancelOperation:: the sheet is gone"_s });
}

// Key and main windows. Each step names the windows that must be key and main afterwards.
class RecordingWindowDelegate : public WindowDelegate
{
public:
    void windowDidBecomeKey(Window *) override { log.append(u"key"_s); }
    void windowDidResignKey(Window *) override { log.append(u"resignKey"_s); }
    void windowDidBecomeMain(Window *) override { log.append(u"main"_s); }
    void windowDidResignMain(Window *) override { log.append(u"resignMain"_s); }
    QStringList log;
};

// Two ordinary windows and a panel, all starting out hidden; each test orders in what it needs.
class KeyWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.setPanel(true);
        // Only documentA is recorded, so its log holds the changes of a single window.
        documentA.setDelegate(&delegateA);
        for (Window *window : { &documentA, &documentB, &panel })
            window->resize(200, 100);
    }
    // Takes the windows off screen while all members are still alive, whatever state the test left
    // them in.
    void TearDown() override
    {
        for (Window *window : { &documentA, &documentB, &panel })
            window->orderOut();
    }

    AppKitTest::ApplicationScope scope;
    // Declared before documentA and so destroyed after it: the window never outlives its delegate.
    RecordingWindowDelegate delegateA;
    Window documentA;
    Window documentB;
    Window panel;
};

TEST_F(KeyWindowTest, PanelBecomesKeyButNeverMain)
{
    documentA.makeKeyAndOrderFront();
    panel.makeKeyAndOrderFront();
    EXPECT_EQ(Application::shared().keyWindow(), &panel);
    EXPECT_EQ(Application::shared().mainWindow(), &documentA);
    EXPECT_TRUE(documentA.isMainWindow());
    EXPECT_FALSE(documentA.isKeyWindow());
    // documentA gains both roles, then loses only key to the panel. A "resignMain" at the end
    // would mean the panel had taken main as well.
    EXPECT_EQ(delegateA.log, (QStringList { u"key"_s, u"main"_s, u"resignKey"_s }));
}

TEST_F(KeyWindowTest, OrderingOutTheKeyPanelHandsKeyToTheMainWindow)
{
    documentA.makeKeyAndOrderFront();
    // Puts documentB in front of documentA without making it key. Key must go back to the main
    // window, not to whichever document is frontmost.
    documentB.orderFront();
    panel.makeKeyAndOrderFront();
    panel.orderOut();
    EXPECT_EQ(Application::shared().keyWindow(), &documentA);
    EXPECT_EQ(Application::shared().mainWindow(), &documentA);
}

TEST_F(KeyWindowTest, OrderingOutTheMainWindowHandsBothToTheFrontmostDocument)
{
    documentA.makeKeyAndOrderFront();
    documentB.makeKeyAndOrderFront();
    EXPECT_EQ(Application::shared().mainWindow(), &documentB);
    // The leaving window holds both roles, so there is no main window to fall back on and the
    // choice goes by the window order.
    documentB.orderOut();
    EXPECT_EQ(Application::shared().keyWindow(), &documentA);
    EXPECT_EQ(Application::shared().mainWindow(), &documentA);
}

TEST_F(KeyWindowTest, OrderingOutTheLastWindowLeavesNoKeyWindow)
{
    panel.makeKeyAndOrderFront();
    panel.orderOut();
    EXPECT_EQ(Application::shared().keyWindow(), nullptr);
    // A panel never becomes main, so no main window existed here at any point.
    EXPECT_EQ(Application::shared().mainWindow(), nullptr);
}

TEST_F(KeyWindowTest, WindowThatCannotBeKeyStaysOut)
{
    documentA.makeKeyAndOrderFront();
    documentB.setCanBecomeKeyWindow(false);
    // Asking for key is not an error for such a window; the request just leaves documentA as the
    // key window.
    documentB.makeKeyAndOrderFront();
    EXPECT_EQ(Application::shared().keyWindow(), &documentA);
}

TEST_F(KeyWindowTest, DestroyedKeyWindowIsForgotten)
{
    // Allocated on the heap so that it can be destroyed while it is key, without being ordered out
    // first.
    auto *transient = new Window;
    transient->makeKeyAndOrderFront();
    EXPECT_EQ(Application::shared().keyWindow(), transient);
    delete transient;
    // The pointer is only compared from here on, never followed.
    EXPECT_NE(Application::shared().keyWindow(), transient);
    EXPECT_FALSE(Application::shared().orderedWindows().contains(transient));
}

// Modal loops: the code that stopped the loop comes back, and the window is the modal window
// while it runs.
struct StopCase
{
    const char *name;
    // Called from inside the running modal loop.
    std::function<void()> stop;
    ModalResponse expected;
};

class ModalLoopTest : public ::testing::TestWithParam<StopCase>
{
protected:
    AppKitTest::ApplicationScope scope;
};

TEST_P(ModalLoopTest, ReturnsTheStopCode)
{
    Window window;
    Window *seenModal = nullptr;
    bool seenShowing = false;
    // Queued for the modal mode before the loop starts, so the block runs once runModalForWindow()
    // is waiting. It reads the modal state first and stops the loop last, as that state is gone
    // after the return.
    RunLoop::main().perform(
        [&] {
            seenModal = Application::shared().modalWindow();
            seenShowing = Application::shared().isModalWindowShowing();
            GetParam().stop();
        },
        RunLoopMode::ModalPanel);
    EXPECT_EQ(Application::shared().runModalForWindow(&window), GetParam().expected);
    EXPECT_EQ(seenModal, &window);
    EXPECT_TRUE(seenShowing);
    EXPECT_FALSE(Application::shared().isModalWindowShowing());
    window.orderOut();
}

// The custom code 42 must come back unchanged; the other two calls take no code and yield their
// fixed responses.
INSTANTIATE_TEST_SUITE_P(
    Codes, ModalLoopTest,
    ::testing::Values(
        StopCase { "StopWithCode", [] { Application::shared().stopModalWithCode(42); }, 42 },
        StopCase { "Stop", [] { Application::shared().stopModal(); }, ModalResponseStop },
        StopCase { "Abort", [] { Application::shared().abortModal(); }, ModalResponseAbort }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

// The progress window on a manual clock, driven by callbacks on the background queue that move
// the clock and wait for what the main thread shows: the 0.4 s delay, the 0.5 s minimum showing,
// the hand-over that hides the panel, the hand-over with no run (answers at once), the run loop
// turning only in the modal-panel mode, the view refresh, an exception carried to the main
// thread, and the queue preconditions.

#include "ActionsUI/VKTProgressWindowController.h"

#include "ActionsUI/VKTPanel.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MainMenu.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Counts the panel's appearances; readable from the background thread.
class ShowCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        else if (event->type() == QEvent::Hide)
            ++hides;
        return false;
    }
    std::atomic_int shows { 0 };
    std::atomic_int hides { 0 };
};

// Waits on the calling (background) thread, in real time with a bound, until \a condition holds.
bool waitFor(const std::function<bool()> &condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

class ProgressWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::Clock::setCurrent(clock);
        controller.window()->installEventFilter(&counter);
        controller.setSleepFunction([this](Platform::Clock::Duration duration) {
            slept += duration;
            clock->advance(duration);
        });
    }
    void TearDown() override { Platform::Clock::setCurrent(nullptr); }

    std::shared_ptr<Platform::ManualClock> clock = std::make_shared<Platform::ManualClock>();
    VKTProgressWindowController controller;
    ShowCounter counter;
    Platform::Clock::Duration slept { 0 };
};

TEST_F(ProgressWindow, ShortRunShowsNoPanel)
{
    controller.performBlock([&] { clock->advance(300ms); });
    EXPECT_EQ(counter.shows, 0);
    EXPECT_EQ(controller.monitor(), nullptr) << "idle between runs";
}

TEST_F(ProgressWindow, LongerRunShowsThePanelForHalfASecond)
{
    bool sawPanel = false;
    controller.performBlock([&] {
        clock->advance(450ms);
        sawPanel = waitFor([&] { return counter.shows > 0; });
    });
    EXPECT_TRUE(sawPanel);
    EXPECT_EQ(counter.shows, 1);
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_GE(slept, 500ms) << "the panel stayed its minimum";
}

TEST_F(ProgressWindow, SuppressedDialogNeverShows)
{
    controller.performBlock([&] { clock->advance(2s); }, nullptr, nullptr, true);
    EXPECT_EQ(counter.shows, 0);
}

TEST_F(ProgressWindow, HandOverHidesThePanelAndRunsOnTheMainThread)
{
    bool onMain = false;
    bool panelVisible = true;
    bool reappeared = false;
    controller.performBlock([&] {
        clock->advance(450ms);
        ASSERT_TRUE(waitFor([&] { return counter.shows == 1; }));
        controller.performBlockAndWaitWithoutProgress([&] {
            onMain = Platform::isMainThread();
            panelVisible = controller.window()->isVisible();
        });
        reappeared = waitFor([&] { return counter.shows == 2; });
    });
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(panelVisible);
    EXPECT_TRUE(reappeared) << "shown again without a new delay";
}

TEST_F(ProgressWindow, HandOverWithoutRunAnswersAtOnce)
{
    Platform::CapturingDiagnosticsSink sink;
    std::atomic_bool returned { false };
    bool ran = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        controller.performBlockAndWaitWithoutProgress([&] { ran = true; });
        returned = true;
    }));
    thread->start();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return returned.load(); }))
        << "the hand-over waited for a run that never comes";
    thread->wait();
    EXPECT_FALSE(ran);
    bool asserted = false;
    for (const auto &event : sink.events())
        asserted = asserted || event.name == u"DebugAssert"_s;
    EXPECT_TRUE(asserted);
}

TEST_F(ProgressWindow, OnlyModalPanelModeTurnsWhileMainQueueFlows)
{
    int defaultFirings = 0;
    auto timer = Platform::Timer::schedule(
        10ms, false, [&](Platform::Timer &) { ++defaultFirings; }, Platform::RunLoopMode::Default);
    int firingsDuringRun = -1;
    controller.performBlock(
        [&] {
            clock->advance(100ms);
            std::atomic_bool posted { false };
            Platform::DispatchQueue::main().async([&] { posted = true; });
            ASSERT_TRUE(waitFor([&] { return posted.load(); }));
            firingsDuringRun = defaultFirings;
        },
        nullptr, nullptr, true);
    EXPECT_EQ(firingsDuringRun, 0);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return defaultFirings == 1; }));
    timer->invalidate();
}

// Input reaches the windows while the run waits (before its panel shows, or throughout when the
// panel is suppressed): Close (Ctrl+W) stays off meanwhile, so it cannot close the window the run
// works for, and is on again after the run.
TEST_F(ProgressWindow, CloseIsOffWhileTheRunWaits)
{
    Platform::Menu file(u"File"_s);
    Platform::MenuItem *close = file.addItemWithTitle(u"Close"_s, u"performClose:"_s, u"w"_s);
    Platform::Window window;
    window.resize(200, 200);
    window.makeKeyAndOrderFront();
    window.activateWindow();
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return QApplication::activeWindow() == &window; }));
    ASSERT_TRUE(Platform::UserInterfaceValidation::validateAction(close));

    bool enabledDuringRun = true;
    controller.performBlock(
        [&] {
            std::atomic_bool validated { false };
            Platform::DispatchQueue::main().async([&] {
                enabledDuringRun = Platform::UserInterfaceValidation::validateAction(close);
                validated = true;
            });
            ASSERT_TRUE(waitFor([&] { return validated.load(); }));
        },
        nullptr, nullptr, true);

    EXPECT_FALSE(enabledDuringRun);
    EXPECT_TRUE(Platform::UserInterfaceValidation::validateAction(close)) << "on again after";
    EXPECT_TRUE(window.isVisible());
    window.closeWindow();
}

TEST_F(ProgressWindow, ViewsFollowTheMonitorEveryFifthOfASecond)
{
    QString shownFirst;
    QString shownLater;
    double barLater = 0;
    controller.performBlock([&] {
        VKTProgressMonitor *monitor = VKTProgressMonitor::currentProgressMonitor();
        monitor->beginTask(10);
        monitor->setTaskName(u"Sorting"_s);
        monitor->updateTask(6);
        monitor->taskName();
        clock->advance(450ms);
        ASSERT_TRUE(waitFor([&] { return counter.shows == 1; }));
        Platform::DispatchQueue::main().sync([&] { shownFirst = controller.textField()->text(); });
        monitor->setTaskName(u"Merging"_s);
        monitor->endTask();
        monitor->beginTask(10);
        monitor->updateTask(3); // 0.3 < 0.6: the bar stays
        monitor->taskName();
        clock->advance(200ms);
        waitFor([&] {
            QString text;
            Platform::DispatchQueue::main().sync([&] { text = controller.textField()->text(); });
            return text == u"Merging"_s;
        });
        Platform::DispatchQueue::main().sync([&] {
            shownLater = controller.textField()->text();
            barLater = controller.progressValue();
        });
        monitor->endTask();
    });
    EXPECT_EQ(shownFirst, u"Sorting"_s);
    EXPECT_EQ(shownLater, u"Merging"_s);
    EXPECT_DOUBLE_EQ(barLater, 0.6) << "the bar never moves back within a run";
}

// A task name holds names the user typed: markup in them shows as typed, not as formatting.
TEST_F(ProgressWindow, MarkupInATaskNameShowsAsTyped)
{
    const QString name = u"Migrating project \"<b>Caf\u00e9</b>\""_s;
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    controller.performBlock([&] {
        VKTProgressMonitor *monitor = VKTProgressMonitor::currentProgressMonitor();
        monitor->beginTask(10);
        monitor->setTaskName(name);
        clock->advance(450ms);
        ASSERT_TRUE(waitFor([&] { return counter.shows == 1; }));
        Platform::DispatchQueue::main().sync([&] {
            shown = controller.textField()->text();
            format = controller.textField()->textFormat();
        });
        monitor->endTask();
    });
    ASSERT_TRUE(Qt::mightBeRichText(name)) << "an automatic label would format it";
    EXPECT_EQ(shown, name);
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(ProgressWindow, BusyQueueShowsWaitingUntilTheRunStarts)
{
    Platform::OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    QString shownWhileQueued;
    queue.addOperationWithBlock([&] {
        // The run's time counts from its start, noted just before its operation is queued
        // behind this one: the clock moves only once the run's operation is in the queue, so a
        // slow main thread cannot note the start after the move.
        ASSERT_TRUE(waitFor([&] { return queue.operationCount() == 2; }));
        clock->advance(450ms);
        ASSERT_TRUE(waitFor([&] { return counter.shows == 1; }));
        Platform::DispatchQueue::main().sync(
            [&] { shownWhileQueued = controller.textField()->text(); });
    });
    controller.performBlock([] {}, nullptr, &queue);
    EXPECT_EQ(shownWhileQueued, u"Waiting…"_s);
}

TEST_F(ProgressWindow, CancelOnASheetDisablesTheButtonUntilTheCallbackReturns)
{
    Platform::Window window;
    window.show();
    bool disabledWhileRunning = false;
    bool indeterminateWhileRunning = false;
    controller.performBlock(
        [&] {
            clock->advance(450ms);
            ASSERT_TRUE(waitFor([&] { return counter.shows == 1; }));
            Platform::DispatchQueue::main().async([&] { controller.button()->click(); });
            VKTProgressMonitor *monitor = VKTProgressMonitor::currentProgressMonitor();
            ASSERT_TRUE(waitFor([&] { return monitor->isCancelled(); }));
            clock->advance(200ms);
            waitFor([&] {
                Platform::DispatchQueue::main().sync([&] {
                    disabledWhileRunning = !controller.button()->isEnabled();
                    indeterminateWhileRunning = controller.progressIndicator()->maximum() == 0;
                });
                return disabledWhileRunning;
            });
        },
        &window);
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_TRUE(indeterminateWhileRunning);
    EXPECT_EQ(window.attachedSheet(), nullptr) << "the sheet ended";

    controller.performBlock([] {});
    EXPECT_TRUE(controller.button()->isEnabled()) << "the next run starts afresh";
    EXPECT_NE(controller.progressIndicator()->maximum(), 0);
}

// Quit and Close pressed while the progress sheet shows, but taken from the window system's
// queue only once the sheet has gone (the main thread sleeps out the sheet's minimum showing, so
// the key still goes to the hidden sheet): each runs once after the run instead of being lost.
struct KeyAfterTheSheetCase
{
    const char *name;
    Qt::Key key;
    int terminations;
    bool closes;
};

class ProgressWindowKeyAfterTheSheet : public ProgressWindow,
                                       public ::testing::WithParamInterface<KeyAfterTheSheetCase>
{
};

TEST_P(ProgressWindowKeyAfterTheSheet, RunsOnceTheRunHasEnded)
{
    struct Delegate : Platform::ApplicationDelegate
    {
        Platform::TerminateReply shouldTerminate() override
        {
            ++asked;
            return Platform::TerminateReply::TerminateCancel;
        }
        int asked = 0;
    } delegate;
    Platform::Application &application = Platform::Application::shared();
    application.setDelegate(&delegate);
    Platform::Menu mainMenu;
    auto *file = new Platform::Menu(u"File"_s);
    file->addItemWithTitle(u"Close"_s, u"performClose:"_s, u"w"_s);
    file->addItemWithTitle(u"Quit"_s, u"terminate:"_s, u"q"_s);
    mainMenu.addSubmenu(file);
    Platform::MainMenu::setMenu(&mainMenu);
    Platform::Window window;
    window.resize(400, 300);
    window.makeKeyAndOrderFront();

    const KeyAfterTheSheetCase &c = GetParam();
    controller.setSleepFunction([&](Platform::Clock::Duration duration) {
        slept += duration;
        clock->advance(duration);
        // Pressed now, handled after the sheet has ended.
        QCoreApplication::postEvent(controller.window(),
                                    new QKeyEvent(QEvent::KeyPress, c.key, Qt::ControlModifier));
    });
    controller.performBlock(
        [&] {
            clock->advance(450ms);
            ASSERT_TRUE(waitFor([&] { return counter.shows == 1; }));
        },
        &window);
    ASSERT_GT(slept, 0ms);
    ASSERT_EQ(window.attachedSheet(), nullptr);
    // The window system gives the activation back to the window only after the queued key (on
    // X, its focus event comes behind the key): until then no window is active.
    QApplication::setActiveWindow(nullptr);

    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        clock->advance(100ms);
        return delegate.asked == c.terminations && window.isVisible() == !c.closes;
    })) << "asked "
        << delegate.asked;
    for (int pass = 0; pass < 5; ++pass) {
        clock->advance(100ms);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(delegate.asked, c.terminations) << "once";
    EXPECT_EQ(window.isVisible(), !c.closes);

    Platform::MainMenu::setMenu(nullptr);
    application.setDelegate(nullptr);
    window.orderOut();
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressWindowKeyAfterTheSheet,
                         ::testing::Values(KeyAfterTheSheetCase { "Quit", Qt::Key_Q, 1, false },
                                           KeyAfterTheSheetCase { "Close", Qt::Key_W, 0, true }),
                         [](const ::testing::TestParamInfo<KeyAfterTheSheetCase> &info) {
                             return std::string(info.param.name);
                         });

// Quit chosen or Ctrl+W pressed in the first 0.4 s of a run, before the panel shows (the window
// still matches the key equivalents then, but Close is validated off, and quitting there would
// end the process under the run): each waits for the end of the run and runs once, not lost.
struct BeforeThePanelCase
{
    const char *name;
    // Chooses the request twice on the main thread while the run's loop turns.
    std::function<void(Platform::MenuItem *quit, Platform::Window &window)> choose;
    int terminations;
    bool closes;
};

class ProgressWindowBeforeThePanel : public ProgressWindow,
                                     public ::testing::WithParamInterface<BeforeThePanelCase>
{
};

TEST_P(ProgressWindowBeforeThePanel, RequestRunsOnceTheRunHasEnded)
{
    struct Delegate : Platform::ApplicationDelegate
    {
        Platform::TerminateReply shouldTerminate() override
        {
            ++asked;
            return Platform::TerminateReply::TerminateCancel;
        }
        int asked = 0;
    } delegate;
    Platform::Application &application = Platform::Application::shared();
    application.setDelegate(&delegate);
    Platform::Menu mainMenu;
    auto *file = new Platform::Menu(u"File"_s);
    file->addItemWithTitle(u"Close"_s, u"performClose:"_s, u"w"_s);
    Platform::MenuItem *quit = file->addItemWithTitle(u"Quit"_s, u"terminate:"_s, u"q"_s);
    mainMenu.addSubmenu(file);
    Platform::MainMenu::setMenu(&mainMenu);
    Platform::Window window;
    window.resize(400, 300);
    window.makeKeyAndOrderFront();

    const BeforeThePanelCase &c = GetParam();
    int askedDuringTheRun = -1;
    bool visibleDuringTheRun = false;
    controller.performBlock(
        [&] {
            Platform::DispatchQueue::main().sync([&] {
                c.choose(quit, window);
                c.choose(quit, window);
            });
            Platform::DispatchQueue::main().sync([&] {
                askedDuringTheRun = delegate.asked;
                visibleDuringTheRun = window.isVisible();
            });
        },
        &window);
    EXPECT_EQ(counter.shows, 0);
    EXPECT_EQ(askedDuringTheRun, 0);
    EXPECT_TRUE(visibleDuringTheRun) << "the window the run works for stays during the run";

    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        clock->advance(100ms);
        return delegate.asked == c.terminations && window.isVisible() == !c.closes;
    })) << "asked "
        << delegate.asked;
    for (int pass = 0; pass < 5; ++pass) {
        clock->advance(100ms);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(delegate.asked, c.terminations) << "once, though chosen twice";
    EXPECT_EQ(window.isVisible(), !c.closes);

    Platform::MainMenu::setMenu(nullptr);
    application.setDelegate(nullptr);
    window.orderOut();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressWindowBeforeThePanel,
    ::testing::Values(BeforeThePanelCase { "QuitFromTheMenu",
                                           [](Platform::MenuItem *quit, Platform::Window &) {
                                               quit->trigger();
                                           },
                                           1, false },
                      BeforeThePanelCase { "CloseKey",
                                           [](Platform::MenuItem *, Platform::Window &window) {
                                               QKeyEvent press(QEvent::KeyPress, Qt::Key_W,
                                                               Qt::ControlModifier);
                                               QCoreApplication::sendEvent(&window, &press);
                                           },
                                           0, true }),
    [](const ::testing::TestParamInfo<BeforeThePanelCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(ProgressWindow, ExceptionOfTheCallbackReachesTheCaller)
{
    EXPECT_THROW(controller.performBlock([] { throw Platform::InternalInconsistency(u"x"_s); }),
                 Platform::InternalInconsistency);
    EXPECT_FALSE(controller.isRunning());
    controller.performBlock([] {}); // the controller is usable again
}

TEST_F(ProgressWindow, ExceptionOfAHandOverReachesItsWaiterOrTheCaller)
{
    // A waiting hand-over: the exception comes back to the background thread that waited.
    bool caughtInBackground = false;
    bool ranOn = false;
    controller.performBlock([&] {
        try {
            controller.performBlockAndWaitWithoutProgress(
                [] { throw Platform::InternalInconsistency(u"hand-over"_s); });
        } catch (const Platform::InternalInconsistency &) {
            caughtInBackground = true;
        }
        ranOn = true;
    });
    EXPECT_TRUE(caughtInBackground);
    EXPECT_TRUE(ranOn) << "the callback went on after its hand-over failed";

    // A hand-over nobody waits for: the run ends first, then its exception reaches the caller.
    std::atomic_bool callbackEnded { false };
    EXPECT_THROW(controller.performBlock([&] {
        controller.performBlockWithoutProgress(
            [] { throw Platform::InternalInconsistency(u"later"_s); });
        Platform::DispatchQueue::main().async([] {});
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        callbackEnded = true;
    }),
                 Platform::InternalInconsistency);
    EXPECT_TRUE(callbackEnded) << "performBlock left while its callback still ran";
    EXPECT_FALSE(controller.isRunning());
    controller.performBlock([] {}); // the controller is usable again
}

TEST_F(ProgressWindow, RunInsideAHandOverGivesTheOuterRunItsStateBack)
{
    Platform::OperationQueue other(u"Other"_s);
    other.setMaxConcurrentOperationCount(1);
    VKTProgressMonitor *outerMonitor = nullptr;
    VKTProgressMonitor *afterInner = nullptr;
    bool innerRan = false;
    bool runningAfterInner = false;
    controller.performBlock([&] {
        outerMonitor = VKTProgressMonitor::currentProgressMonitor();
        controller.performBlockAndWaitWithoutProgress([&] {
            controller.performBlock([&] { innerRan = true; }, nullptr, &other);
            afterInner = controller.monitor();
            runningAfterInner = controller.isRunning();
        });
        // The outer run's monitor is still alive and its own.
        outerMonitor->setTaskName(u"Outer"_s);
        EXPECT_EQ(outerMonitor->taskName(), u"Outer"_s);
    });
    EXPECT_TRUE(innerRan);
    EXPECT_EQ(afterInner, outerMonitor);
    EXPECT_TRUE(runningAfterInner) << "the outer run still takes hand-overs";
    EXPECT_EQ(controller.monitor(), nullptr);
    EXPECT_FALSE(controller.isRunning());
}

TEST_F(ProgressWindow, QueuePreconditions)
{
    Platform::OperationQueue parallel;
    parallel.setMaxConcurrentOperationCount(3);
    bool ran = false;
    EXPECT_EQ(TavrelTest::reasonOf(
                  [&] { controller.performBlock([&] { ran = true; }, nullptr, &parallel); }),
              u"Operation queue needs to serialized"_s);
    Platform::OperationQueue suspended;
    suspended.setMaxConcurrentOperationCount(1);
    suspended.setSuspended(true);
    EXPECT_EQ(TavrelTest::reasonOf(
                  [&] { controller.performBlock([&] { ran = true; }, nullptr, &suspended); }),
              u"Background queue is suspended"_s);
    EXPECT_FALSE(ran);
    EXPECT_EQ(TavrelTest::reasonOf([&] { controller.performBlock({}); }),
              u"Invalid parameter not satisfying: block"_s);
}

} // namespace

// A run that shows no panel takes no user input in its own waits; an alert its callback raises
// through a hand-over (a save that fails and asks) runs a loop of its own, takes the key that
// answers it, and the run then ends.
TEST_F(ProgressWindow, AnAlertDuringARunWithoutPanelTakesItsAnswer)
{
    Platform::ModalResponse response = 0;
    bool answered = false;
    bool timedOut = false;
    controller.performBlock(
        [&] {
            controller.performBlockAndWaitWithoutProgress([&] {
                QTimer poll;
                int polls = 0;
                QObject::connect(&poll, &QTimer::timeout, [&] {
                    auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                    if (!box || !box->isVisible())
                        return;
                    if (++polls > 250) {
                        timedOut = true;
                        box->reject();
                        return;
                    }
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QCoreApplication::sendEvent(box, &press);
                    answered = true;
                    poll.stop();
                });
                poll.start(20);
                Platform::Alert alert;
                alert.setMessageText(u"Cannot save document."_s);
                alert.addButton(u"OK"_s);
                alert.addButton(u"Discard"_s);
                response = alert.runModal();
            });
        },
        nullptr, nullptr, true);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(response, Platform::ModalResponseFirstButton);
    EXPECT_FALSE(controller.isRunning());
}

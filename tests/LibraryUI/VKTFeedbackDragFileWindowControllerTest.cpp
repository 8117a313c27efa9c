// The attachment window of new mails: it lists the files, a press on its icon drags them as file
// URLs (other presses beep), and its modal run ends when the window closes, when the run is
// cancelled and when the application terminates; installed into the mail action, it holds the
// action until one of these and a cancellation reaches it.

#include "LibraryUI/VKTFeedbackDragFileWindowController.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Library/VKTCreateMailWithAttachmentsAction.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/DraggingSession.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PasteboardTypes.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Process/MailComposer.h"

#include "TestSupport/TavrelTest.h"

#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using ModalEnd = VKTFeedbackDragFileWindowController::ModalEnd;

namespace {

// Registers itself as the shared application's beep sink for its own lifetime. The destructor sets
// the sink to null rather than to the one before it, so two of these must not overlap: the end of
// the inner one would leave the outer one uncounted.
class CountingBeeps : public Platform::BeepSink
{
public:
    CountingBeeps() { Platform::Application::shared().setBeepSink(this); }
    ~CountingBeeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

// One drag as plain values, taken while its session still exists. The first two fields come from
// the session's own pasteboard, the next two from the MIME data made of it, so a test can compare
// what was offered with what arrives.
struct RecordedDrag
{
    QList<QUrl> urls;
    QStringList types;
    QList<QUrl> receivedURLs;
    QVariant fileNames;
    bool hasImage = false;
};

class DragWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The runner takes the place of the real drag, which would need a pointer and a drop
        // target. It is set on the class, not on this controller, and captures the fixture, so
        // TearDown has to take it out again.
        VKTFeedbackDragFileWindowController::setDragRunner(
            [this](Platform::DraggingSession &session, QWidget *source, const QPixmap &image) {
                RecordedDrag drag;
                drag.urls = session.draggingPasteboard()->readURLs(true);
                drag.types = session.draggingPasteboard()->types();
                // What a drop elsewhere receives: the MIME data of the drag.
                const std::unique_ptr<QMimeData> mime(session.draggingPasteboard()->makeMimeData());
                // The file names take the whole way round: pasteboard to MIME data and back to a
                // pasteboard. The MIME object is declared first and so outlives this one.
                const auto received = Platform::Pasteboard::fromMimeData(mime.get());
                drag.receivedURLs = mime->urls();
                drag.fileNames = received->propertyListForType(Platform::PasteboardTypeFilenames);
                // True only if both hold: there is an image and the drag names the icon as its
                // source. A false value does not tell which of the two failed.
                drag.hasImage = !image.isNull() && source == controller.iconView();
                drags << drag;
                session.cancel();
                return Platform::DragOperationNone;
            });
    }
    void TearDown() override
    {
        // The installed runner points to this fixture, so it goes before the fixture does. The
        // launch state belongs to the shared application: after a test that calls terminate(), a
        // later modal run would otherwise end at once as Terminated.
        VKTFeedbackDragFileWindowController::setDragRunner({});
        if (controller.isWindowLoaded())
            controller.close();
        Platform::Application::shared().resetLaunchState();
    }
    static void press(QWidget *widget, QPoint at = QPoint(5, 5))
    {
        QTest::mousePress(widget, Qt::LeftButton, {}, at);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    }
    // Runs the window modally; \a during runs once the run has begun. A run that does not end
    // within 10 s is ended by closing the window, and the test fails.
    ModalEnd runModal(const std::function<void()> &during,
                      const std::function<bool()> &isCancelled = {})
    {
        // The zero timer is queued before the blocking call and fires once the run's event loop
        // turns. Its lambda refers to locals of this function, so use this helper just for runs
        // that do enter their loop; a run expected to end at once calls the controller directly.
        bool timedOut = false;
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(controller.isRunningModal());
            EXPECT_TRUE(controller.window()->isVisible());
            during();
        });
        // Turns a hang into a failure: closing the window makes the run return, and the flag then
        // fails the test even if Closed was the expected end. As a local object the timer dies
        // with the function and cannot fire into a later test.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            timedOut = true;
            controller.window()->closeWindow();
        });
        guard.start(10000);
        const ModalEnd end = controller.runModal(isCancelled);
        EXPECT_FALSE(timedOut) << "the modal run did not end by itself";
        EXPECT_FALSE(controller.isRunningModal());
        EXPECT_FALSE(controller.window()->isVisible());
        return end;
    }

    VKTFeedbackDragFileWindowController controller;
    QList<RecordedDrag> drags;
};

TEST_F(DragWindow, ListsTheFileNamesInOrder)
{
    // The field shows the last path component of each file, one per line. The second call checks
    // that a new list replaces the old one instead of adding to it.
    controller.setFilelist({ u"/tmp/x/Projects.vrqinfo"_s, u"/tmp/x/General.vrqinfo"_s });
    EXPECT_EQ(controller.fileListField()->text(), u"Projects.vrqinfo\nGeneral.vrqinfo"_s);
    controller.setFilelist({ u"/tmp/Failure-Report.vrqinfo"_s });
    EXPECT_EQ(controller.fileListField()->text(), u"Failure-Report.vrqinfo"_s);
}

TEST_F(DragWindow, APressOnTheIconDragsTheFilesAsFileURLs)
{
    CountingBeeps beeps;
    // The second name has a space, so the comparison also covers a path that is written
    // differently as a URL and as a plain file name.
    const QStringList paths { u"/tmp/x/Projects.vrqinfo"_s,
                              u"/tmp/x/General with space.vrqinfo"_s };
    controller.setFilelist(paths);
    controller.showWindow(nullptr);
    press(controller.iconView());

    // An assertion that stops the test, since the lines below index the first drag.
    ASSERT_EQ(drags.size(), 1);
    EXPECT_EQ(drags[0].urls,
              QList<QUrl>({ QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1]) }));
    EXPECT_TRUE(drags[0].types.contains(Platform::PasteboardTypeFileURL));
    EXPECT_EQ(drags[0].receivedURLs, drags[0].urls);
    EXPECT_EQ(drags[0].fileNames, QVariant(QVariantList { paths[0], paths[1] }));
    EXPECT_TRUE(drags[0].hasImage);
    EXPECT_EQ(beeps.count, 0);
}

struct BeepCase
{
    const char *name;
    QStringList files;
    bool onIcon;
};

class DragWindowBeeps : public DragWindow, public ::testing::WithParamInterface<BeepCase>
{
};

TEST_P(DragWindowBeeps, AndDragsNothing)
{
    CountingBeeps beeps;
    controller.setFilelist(GetParam().files);
    controller.showWindow(nullptr);
    // The cast gives both branches of the conditional a common pointer type; the icon and the
    // window are different classes.
    QWidget *target
        = GetParam().onIcon ? static_cast<QWidget *>(controller.iconView()) : controller.window();
    // The miss is aimed at the top right corner, 3 in from both edges: in a window 300 wide, at
    // (297, 3). If the layout ever puts the icon there, this case no longer tests a miss.
    const QPoint at
        = GetParam().onIcon ? QPoint(5, 5) : QPoint(controller.window()->width() - 3, 3);
    press(target, at);
    EXPECT_EQ(beeps.count, 1);
    EXPECT_TRUE(drags.isEmpty());
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Presses, DragWindowBeeps,
                         ::testing::Values(BeepCase { "IconWithEmptyList", {}, true },
                                           BeepCase {
                                               "OutsideTheIcon", { u"/tmp/a.vrqinfo"_s }, false }),
                         [](const auto &info) { return std::string(info.param.name); });

struct EndCase
{
    const char *name;
    // What happens while the window runs; sets \a cancelled for a cancellation.
    std::function<void(VKTFeedbackDragFileWindowController &, std::atomic<bool> &cancelled)> act;
    ModalEnd expected;
};

class DragWindowRun : public DragWindow, public ::testing::WithParamInterface<EndCase>
{
};

// The flag is false when the run begins and changes from inside it, so the Cancelled case passes
// only if the run asks its predicate again while the window is up. Nothing else in that case
// closes the window.
TEST_P(DragWindowRun, EndsByItself)
{
    controller.setFilelist({ u"/tmp/a.vrqinfo"_s });
    std::atomic<bool> cancelled = false;
    const ModalEnd end = runModal([&] { GetParam().act(controller, cancelled); },
                                  [&] { return cancelled.load(); });
    EXPECT_EQ(end, GetParam().expected);
    // Checks the run loop's own state as well: a modal entry left behind would outlast the hidden
    // window.
    EXPECT_FALSE(Platform::RunLoop::main().isModalWindowShowing());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DragWindowRun,
    ::testing::Values(EndCase { "TitleBarClose",
                                [](VKTFeedbackDragFileWindowController &c, std::atomic<bool> &) {
                                    c.window()->close();
                                },
                                ModalEnd::Closed },
                      EndCase { "OKButton",
                                [](VKTFeedbackDragFileWindowController &c, std::atomic<bool> &) {
                                    QTest::mouseClick(c.okButton(), Qt::LeftButton);
                                },
                                ModalEnd::Closed },
                      EndCase { "Cancelled",
                                [](VKTFeedbackDragFileWindowController &,
                                   std::atomic<bool> &cancelled) { cancelled = true; },
                                ModalEnd::Cancelled },
                      EndCase { "Termination",
                                [](VKTFeedbackDragFileWindowController &, std::atomic<bool> &) {
                                    EXPECT_TRUE(Platform::Application::shared().terminate());
                                },
                                ModalEnd::Terminated }),
    [](const auto &info) { return std::string(info.param.name); });

// Here the reason to end exists before the run starts. Cancellation goes first because the
// termination state stays set until TearDown. The window is asked for only if it is loaded, as the
// run may end without loading it.
TEST_F(DragWindow, ACancelledOrTerminatingRunShowsNoWindow)
{
    EXPECT_EQ(controller.runModal([] { return true; }), ModalEnd::Cancelled);
    EXPECT_FALSE(controller.isWindowLoaded() && controller.window()->isVisible());
    ASSERT_TRUE(Platform::Application::shared().terminate());
    EXPECT_EQ(controller.runModal(), ModalEnd::Terminated);
    EXPECT_FALSE(controller.isWindowLoaded() && controller.window()->isVisible());
}

// Uses the application's modal loop instead of the controller's runModal, so closing has to end a
// loop the controller did not start. The same window serves the three cases in turn, so it must
// also be able to run again after a close.
TEST_F(DragWindow, AModalLoopOfTheWindowEndsWithOneWhenItCloses)
{
    struct Case
    {
        const char *name;
        std::function<void(VKTFeedbackDragFileWindowController &)> close;
    };
    const Case cases[] = {
        { "title bar", [](auto &c) { c.window()->close(); } },
        { "OK button", [](auto &c) { QTest::mouseClick(c.okButton(), Qt::LeftButton); } },
        { "OK action", [](auto &c) { c.okPressedAction(nullptr); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Queued first, because the next call blocks until the window closes.
        QTimer::singleShot(0, [&] { c.close(controller); });
        EXPECT_EQ(Platform::Application::shared().runModalForWindow(controller.window()),
                  Platform::ModalResponseOK);
        EXPECT_FALSE(controller.window()->isVisible());
    }
}

// The constructor takes the same list as setFilelist. The window is reached through the base
// class, and the icon is looked up by its object name, so renaming that object breaks this test.
TEST_F(DragWindow, IsAWindowControllerNamedAfterItsClassWithTheGivenFiles)
{
    VKTFeedbackDragFileWindowController made({ u"/tmp/a.txt"_s });
    EXPECT_EQ(made.filelist(), QStringList { u"/tmp/a.txt"_s });
    EXPECT_EQ(made.windowNibName(), u"VKTFeedbackDragFileWindowController"_s);
    VKTWindowController &base = made;
    EXPECT_EQ(base.window()->findChild<QLabel *>(u"icon"_s), made.dragIcon());
    EXPECT_FALSE(made.dragIcon()->pixmap().isNull());
}

// Presses in the window's coordinates: the drag starts with the image's origin 16 up and left of
// the press, only on the icon and with files listed.
TEST_F(DragWindow, APressStartsTheDragNearThePointerOnlyOnTheIcon)
{
    CountingBeeps beeps;
    QList<QPair<QStringList, QPoint>> started;
    controller.setDragStarter([&](const QStringList &paths, const QPoint &point) {
        started.append({ paths, point });
    });
    const QStringList paths { u"/tmp/a.txt"_s, u"/tmp/b.zip"_s };
    controller.setFilelist(paths);
    controller.showWindow(nullptr);
    // Read after the window is shown, so that the layout has placed the icon.
    const QRect icon = controller.dragIcon()->geometry();

    // The four points are centre, first pixel inside, first pixel outside and far outside. QRect's
    // bottomRight() still lies within the rectangle, hence the added (1, 1).
    controller.mouseDown(icon.center());
    controller.mouseDown(icon.topLeft());
    controller.mouseDown(icon.bottomRight() + QPoint(1, 1));
    controller.mouseDown(QPoint(-1, -1));
    // This press is in the icon's coordinates and must arrive in the window's: with the icon at
    // (20, 20) it lands at (23, 24), and the drag starts at (7, 8).
    press(controller.dragIcon(), QPoint(3, 4));
    ASSERT_EQ(started.size(), 3);
    EXPECT_EQ(started[0], qMakePair(paths, icon.center() - QPoint(16, 16)));
    EXPECT_EQ(started[1].second, icon.topLeft() - QPoint(16, 16));
    EXPECT_EQ(started[2].second, icon.topLeft() + QPoint(3, 4) - QPoint(16, 16));
    // Of the five presses, centre, top left and the one on the icon itself start a drag; the two
    // outside beep.
    EXPECT_EQ(beeps.count, 2);
    EXPECT_TRUE(drags.isEmpty()) << "the starter replaces the whole drag";

    // With no files even the centre beeps, which brings the count to 3 and leaves the drags at 3.
    controller.setFilelist({});
    controller.mouseDown(icon.center());
    EXPECT_EQ(started.size(), 3);
    EXPECT_EQ(beeps.count, 3);
}

// The mail action without a mail program that takes files: the link opens, the shared window
// shows the attachments, and the action waits for the window.
class MailDragWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::MailComposer::setMailProgramPath(u""_s);
        // Records the link and reports it as opened, so the test starts no outside program.
        Platform::MailComposer::setURLOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
        VKTFeedbackDragFileWindowController::installAttachmentWindowPresenter();
    }
    void TearDown() override
    {
        // The presenter and the opener are static settings, and the opener captures this fixture.
        // The shared window outlives the test too, so it is closed here if it was loaded.
        VKTCreateMailWithAttachmentsAction::setAttachmentWindowPresenter({});
        Platform::MailComposer::setMailProgramPath(std::nullopt);
        Platform::MailComposer::setURLOpener({});
        if (shared().isWindowLoaded())
            shared().close();
    }
    static VKTFeedbackDragFileWindowController &shared()
    {
        return VKTFeedbackDragFileWindowController::sharedInstance();
    }
    // Performs the mail on a thread of its own, as the pipeline does; \a whileShown runs (from a
    // timer, inside the window's modal run) once the window is up and must end its run. A run
    // still going after 10 s is ended by closing the window, and the test fails.
    VKTActionResultPtr perform(const std::function<void(VKTProgressMonitor &)> &whileShown)
    {
        const auto action = std::make_shared<VKTCreateMailWithAttachmentsAction>(
            u"support@tavrel.org"_s, u"Feedback"_s, u"Body"_s,
            QList<QUrl> { QUrl::fromLocalFile(u"/tmp/a.vrqinfo"_s),
                          QUrl::fromLocalFile(u"/tmp/b.vrqinfo"_s) });
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        bool handled = false;
        bool timedOut = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The timer goes on ticking inside the modal run; the flag is set before the callback
            // so that the callback runs once.
            if (handled || !shared().isRunningModal())
                return;
            handled = true;
            // Copied while the window is up, so the test sees the list that was shown.
            listed = shared().filelist();
            whileShown(monitor);
        });
        poll.start(10);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            timedOut = true;
            // If the window did not appear there is nothing to close, and the timeout is merely
            // recorded.
            if (shared().isRunningModal())
                shared().window()->closeWindow();
        });
        // Must stay shorter than the 30 s wait below: closing the window at 10 s gives the action
        // time to finish within it.
        guard.start(10000);
        std::atomic<bool> done = false;
        std::thread worker([&] {
            VKTActionContext context;
            // The action runs inside the monitor's block, which is how setCancelled() on the main
            // thread reaches it.
            monitor.performBlock([&] { result = context.performAction(action); });
            done = true;
        });
        // This thread has to keep handling events: the poll, the guard and the window's run live
        // here, while the worker waits for the window. Joining right away would leave both threads
        // waiting.
        EXPECT_TRUE(
            TavrelTest::processEventsUntil([&] { return done.load(); }, std::chrono::seconds(30)));
        // The worker writes the result without a lock; it may be read only after this join.
        worker.join();
        EXPECT_TRUE(handled) << "the window was not shown";
        EXPECT_FALSE(timedOut) << "the window's run did not end by itself";
        return result;
    }

    QList<QUrl> opened;
    QStringList listed;
};

// Closing the window is a normal end, not a cancellation, so the result is unchanged. One link is
// opened for the mail, not one per attachment.
TEST_F(MailDragWindow, TheActionWaitsUntilTheWindowCloses)
{
    const VKTActionResultPtr result
        = perform([](VKTProgressMonitor &) { shared().window()->close(); });
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isUnchanged());
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(listed, QStringList({ u"/tmp/a.vrqinfo"_s, u"/tmp/b.vrqinfo"_s }));
    EXPECT_FALSE(shared().window()->isVisible());
}

// The callback just marks the monitor as cancelled. That the window is gone afterwards shows that
// the run noticed this and closed it.
TEST_F(MailDragWindow, CancellingTheRunClosesTheWindowAndCancelsTheAction)
{
    const VKTActionResultPtr result
        = perform([](VKTProgressMonitor &monitor) { monitor.setCancelled(true); });
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isCancelled());
    EXPECT_FALSE(shared().window()->isVisible());
}

} // namespace

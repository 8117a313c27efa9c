// The popover controller and the detachable window controller: one popover however often it is
// presented, an editor that refuses to commit keeps the popover open, a window closing disposes
// of a popover whose content was in no window, no content answers nothing with the log line; the
// detachable controller's window around the content, its delegate's key notices (a delegate
// with only the become-key answer gets nothing on resign), replacing its window, and the refused
// interface-file loading.

#include "ProjectControllerUI/VKTPopoverController.h"

#include "InterfaceUI/EditorTestSupport.h"
#include "InterfaceUI/VKTViewController.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "ProjectControllerUI/VKTDetachableWindow.h"
#include "ProjectControllerUI/VKTDetachableWindowController.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace {

// Checks two ways of showing one content view: in a popover presented from an anchor view, and in
// a detachable window of its own. The content is 120 by 60, and the sizes expected of the popover
// and the window come from it. The fixture shows the anchor's window and a second window beside
// it; a press or a close in the second is what asks the popover to go. Controllers are handed
// plain pointers, so the tests keep contents, popovers and delegates alive longer than the
// controllers.
class ContentController : public VKTViewController
{
public:
    ContentController()
    {
        auto *view = new Platform::View;
        view->setFrameSize(Platform::Size(120, 60));
        setView(view);
    }
};

class PopoverControllerTest : public ::testing::Test
{
protected:
    PopoverControllerTest()
    {
        window.resize(300, 200);
        window.move(100, 100);
        anchor = new QWidget(&window);
        anchor->setGeometry(10, 10, 40, 20);
        window.makeKeyAndOrderFront();
        other.resize(100, 100);
        // Clear of the anchor's window, which is placed at 100 and is 300 wide, so a press here
        // lies outside it.
        other.move(500, 100);
        other.orderFront();
    }
    ~PopoverControllerTest() override
    {
        // The controller goes first, while both windows and the content still exist; closing a
        // window with a popover up would run its closing path during teardown.
        controller.reset();
        other.closeWindow();
        window.closeWindow();
    }
    // Sends a left press to the widget and returns after the pending events have run.
    static void pressIn(QWidget *widget)
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(1, 1),
                          widget->mapToGlobal(QPointF(1, 1)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent delivers at once and passes through the application's event filters, as a real
        // press would.
        QApplication::sendEvent(widget, &event);
        // Lets work queued by the press run before the caller looks at the popover.
        QCoreApplication::processEvents();
    }

    Platform::Window window;
    QWidget *anchor = nullptr;
    Platform::Window other;
    ContentController content;
    // Has to follow the content: members are built in order, so the content exists when make()
    // takes its address, and it is destroyed after the controller.
    std::unique_ptr<VKTPopoverController> controller = VKTPopoverController::make(&content);
};

TEST_F(PopoverControllerTest, PresentingTwiceShowsOnePopover)
{
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->popoverContentSize(), Platform::Size(120, 60));
    controller->presentPopoverFromView(anchor, Platform::Rect());
    // A QPointer turns null when its object is deleted, so the first popover can still be asked
    // about after the second presentation.
    QPointer<Platform::Popover> first = controller->popover();
    ASSERT_TRUE(first && first->isShown());
    EXPECT_EQ(first->behavior(), Platform::PopoverBehavior::Transient);
    EXPECT_TRUE(first->animates());

    controller->presentPopoverFromView(anchor, Platform::Rect());
    Platform::Popover *second = controller->popover();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_TRUE(second->isShown());
    // Two outcomes are fine here: the old popover is already deleted, or it still exists but is no
    // longer shown.
    EXPECT_TRUE(!first || !first->isShown());
}

TEST_F(PopoverControllerTest, AnEditorThatRefusesToCommitKeepsItOpen)
{
    QStringList log;
    auto editor = std::make_shared<InterfaceUITest::ScriptedEditor>(u"comment"_s, &log);
    // The scripted answer makes the commit fail, and a failed commit has to veto the closing of
    // the popover.
    editor->answer = false;
    editor->host = &content;
    content.objectDidBeginEditing(editor);

    controller->presentPopoverFromView(anchor, Platform::Rect());
    // A press outside would normally dismiss a transient popover. Here it asks the editor once, as
    // the single log entry shows, and the refusal keeps the popover up.
    pressIn(&other);
    ASSERT_NE(controller->popover(), nullptr);
    EXPECT_TRUE(controller->popover()->isShown());
    EXPECT_EQ(log, QStringList({ u"comment commit"_s }));

    editor->answer = true;
    // The same press as before; only the editor's answer has changed, so the answer alone decides.
    pressIn(&other);
    EXPECT_EQ(controller->popover(), nullptr);
    EXPECT_EQ(content.view()->parentWidget(), nullptr) << "the content is taken out";

    // Presented again from the same content.
    controller->presentPopoverFromView(anchor, Platform::Rect());
    EXPECT_TRUE(controller->popover() && controller->popover()->isShown());
}

TEST_F(PopoverControllerTest, AnyWindowClosingDisposesOfAPopoverWhoseContentWasInNoWindow)
{
    controller->presentPopoverFromView(anchor, Platform::Rect());
    ASSERT_NE(controller->popover(), nullptr);
    // This window does not hold the anchor. The content had no parent window when it was
    // presented, so the close of an unrelated window is enough to end the popover.
    other.performClose();
    EXPECT_EQ(controller->popover(), nullptr);
}

TEST(PopoverControllerMake, WithoutContentAnswersNothingAndLogs)
{
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    EXPECT_EQ(VKTPopoverController::make(nullptr), nullptr);
    // Stops the test on an empty list, since taking the first line of one is not allowed.
    ASSERT_EQ(sink.lines().size(), 1);
    // Only the end of the line is compared, which leaves its prefix open.
    EXPECT_TRUE(sink.lines().first().message.endsWith(u"  contentViewController must not be nil"_s))
        << sink.lines().first().message.toStdString();
}

// Implements only the become-key answer.
class BecomeKeyDelegate : public VKTDetachableWindowControllerDelegate
{
public:
    void detachableWindowControllerWindowDidBecomeKey(VKTDetachableWindowController *,
                                                      Platform::Window *window) override
    {
        becameKey.append(window);
    }
    // Windows in the order they became key; a second entry for the same window would mean a
    // doubled notice.
    QList<Platform::Window *> becameKey;
};

TEST(DetachableWindowController, WindowAroundTheContentAndKeyNotices)
{
    // The popover, content and delegate are declared outside the inner block, so they outlive the
    // controller that is given their addresses.
    Platform::Popover popover;
    auto content = std::make_unique<ContentController>();
    BecomeKeyDelegate delegate;
    Platform::Window other;
    {
        VKTDetachableWindowController controller(content.get(), &popover);
        controller.setDelegate(&delegate);
        VKTDetachableWindow *window = controller.detachableWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(controller.contentViewController(), content.get());
        EXPECT_TRUE(window->isAncestorOf(content->view()));
        EXPECT_EQ(window->size(), QSize(120, 60));

        window->makeKeyAndOrderFront();
        // Takes key status away from the detachable window. The delegate has no answer for that,
        // so the list must still hold one entry.
        other.makeKeyAndOrderFront();
        EXPECT_EQ(delegate.becameKey, QList<Platform::Window *>({ window }));

        // Replacing the window.
        auto *replacement = new VKTDetachableWindow(new Platform::View, &popover);
        controller.setDetachableWindow(replacement);
        EXPECT_EQ(controller.detachableWindow(), replacement);
        replacement->makeKeyAndOrderFront();
        // One entry from the first window and one from this: the controller has to watch the
        // replacement for key changes too.
        EXPECT_EQ(delegate.becameKey.size(), 2);
        controller.close();
    }
    other.closeWindow();
}

TEST(DetachableWindowController, RefusesAWindowFromAnInterfaceFile)
{
    Platform::Popover popover;
    ContentController content;
    VKTDetachableWindowController controller(&content, &popover);
    // Removes the window that the constructor made, so that asking for window() has to try to load
    // one, which is the refused path.
    controller.setDetachableWindow(nullptr);
    // Installed after the controller is built, so that it captures the refusal and not the set-up.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    const QString reason = TavrelTest::reasonOf([&] { controller.window(); });
    EXPECT_EQ(reason,
              u"External clients are not allowed to call "
              u"-[VKTDetachableWindowController initWithWindowNibName:] directly!"_s);
    ASSERT_FALSE(sink.lines().isEmpty());
    EXPECT_EQ(sink.lines().first().message, reason);

    // A content of its own, because the first one is still in use by a live controller.
    ContentController fresh;
    EXPECT_EQ(TavrelTest::reasonOf([&] { VKTDetachableWindowController(&fresh, nullptr); }),
              u"Popover must not be nil"_s);
}

} // namespace

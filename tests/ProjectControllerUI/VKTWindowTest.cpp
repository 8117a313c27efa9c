// The window classes of a project's windows: the first-responder notice after accepted changes
// only, Print refused with a beep, the project window's close command that goes to its
// controller while that validates it (an editor tab closes) and closes the window otherwise, and
// the image view that acts on the click that activates its window.

#include "ProjectControllerUI/VKTProjectWindow.h"

#include "InterfaceUI/VKTWindowNotifications.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/WindowController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ProjectControllerUI/VKTClickThroughImageView.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Calls focus, command and click entry points directly and records what comes out: posted notices,
// beeps, closed editors and clicks. Flags on the focus view script a refusal at either end of a
// first-responder change. The beep and notice recorders hook into application-wide objects when
// built and unhook when destroyed, so their lifetime bounds what they count. The close tests pair
// a project window with a controller whose validation decides who gets the command.
class FocusView : public Platform::View
{
public:
    bool acceptsFirstResponder() const override { return true; }
    bool becomeFirstResponder() override { return !refuses; }
    bool resignFirstResponder() override { return !keeps; }
    // Set, the view turns down becoming first responder.
    bool refuses = false;
    // Set, the view will not give the status up, which blocks a change to any other responder.
    bool keeps = false;
};

// Is the application's beep sink for as long as it lives. Use one at a time: a second would
// replace the first, and its end would leave no sink at all.
class Beeps : public Platform::BeepSink
{
public:
    Beeps() { Platform::Application::shared().setBeepSink(this); }
    ~Beeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

class Item : public Platform::UserInterfaceItem
{
public:
    explicit Item(QString selector)
        : selector(std::move(selector))
    { }
    QString action() const override { return selector; }
    QString selector;
};

// The first responders the window's notices carried.
class FirstResponderNotices
{
public:
    // Observes one window only. The callback captures this object, so the object has to stay where
    // it is until the destructor removes the observer.
    explicit FirstResponderNotices(const Platform::Window *window)
        : m_token(Platform::NotificationCenter::defaultCenter().addObserver(
            VKTWindowDidMakeFirstResponderNotification, window,
            [this](const Platform::Notification &notification) {
                responders.append(
                    notification.userInfo.value(VKTWindowFirstResponderKey).value<QObject *>());
            }))
    { }
    ~FirstResponderNotices()
    {
        Platform::NotificationCenter::defaultCenter().removeObserver(m_token);
    }
    QList<QObject *> responders;

private:
    Platform::NotificationCenter::ObserverToken m_token;
};

TEST(Window, NoticeAfterAcceptedFirstResponderChangesOnly)
{
    VKTWindow window;
    auto *content = new Platform::View;
    window.setContentView(content);
    auto *accepting = new FocusView;
    auto *refusing = new FocusView;
    refusing->refuses = true;
    content->addSubview(accepting);
    content->addSubview(refusing);
    window.makeKeyAndOrderFront();
    // Built after the window is set up and key, so that focus changes from the set-up are not
    // recorded.
    FirstResponderNotices notices(&window);

    // The call reports the refusal through its result, and no notice may follow.
    EXPECT_FALSE(window.makeFirstResponder(refusing));
    EXPECT_TRUE(notices.responders.isEmpty());

    ASSERT_TRUE(window.makeFirstResponder(accepting));
    EXPECT_EQ(notices.responders, QList<QObject *>({ accepting }));
    // The first responder refuses to let go: nothing changes, nothing is posted.
    accepting->keeps = true;
    EXPECT_FALSE(window.makeFirstResponder(nullptr));
    EXPECT_EQ(notices.responders.size(), 1);
    accepting->keeps = false;
    // Nil makes the window itself first responder.
    ASSERT_TRUE(window.makeFirstResponder(nullptr));
    // The second notice overall. value() gives null for a missing entry, so a lost notice fails
    // the check and does not crash.
    EXPECT_EQ(notices.responders.value(1), &window);

    // A focus change Qt makes by itself (a click, Tab) is announced too.
    QApplication::setActiveWindow(&window);
    // Some platforms do not let a test activate a window, and Qt gives focus only inside the
    // active one, so this part runs just where activation worked.
    if (QApplication::activeWindow() == &window) {
        // Drops the two earlier entries; the check below then also proves that one focus change
        // gives one notice.
        notices.responders.clear();
        accepting->setFocusPolicy(Qt::StrongFocus);
        accepting->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(notices.responders, QList<QObject *>({ accepting }));
    }
    window.closeWindow();
}

TEST(Window, PrintIsDisabledAndBeeps)
{
    Beeps beeps;
    for (VKTWindow *window : { new VKTWindow, static_cast<VKTWindow *>(new VKTProjectWindow) }) {
        // Takes over the raw pointer from the list, so the window is deleted at the end of its
        // pass.
        std::unique_ptr<VKTWindow> owner(window);
        Item print(u"print:"_s);
        EXPECT_FALSE(window->validateUserInterfaceItem(print));
        // True means the window handled the command itself, by beeping, so it does not travel
        // further up the chain.
        EXPECT_TRUE(window->tryToPerform(u"print:"_s, nullptr));
    }
    // One beep for each of the two windows: performing beeps, validating does not.
    EXPECT_EQ(beeps.count, 2);
}

// A controller that closes its active editor's tab while it has editors.
class EditorClosingController : public Platform::WindowController
{
public:
    explicit EditorClosingController(Platform::Window *window, bool answersClose)
        : Platform::WindowController(window)
    {
        // Without this handler the controller does not respond to the command at all, which is
        // what the third close case needs.
        if (answersClose)
            addActionHandler(u"performClose:"_s, [this](QObject *) { --openEditors; });
    }
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override
    {
        // The window goes by this answer: true sends the close command to the controller, false
        // lets the window close itself.
        if (item.action() == u"performClose:"_s)
            return openEditors > 0;
        return Platform::WindowController::validateUserInterfaceItem(item);
    }
    int openEditors = 0;
};

struct CloseCase
{
    const char *name;
    bool controllerAnswers;
    int editors;
    // How many close commands leave the window open, and what is left of its editors.
    int commandsBeforeClosing;
};

class ProjectWindowClose : public ::testing::TestWithParam<CloseCase>
{
};

// With two editors, the first command leaves one and the second none, the window staying visible
// both times; the third is no longer validated by the controller and closes the window. With no
// editor the loop is skipped and the first command closes it.
TEST_P(ProjectWindowClose, ClosesTheActiveEditorFirst)
{
    const CloseCase &c = GetParam();
    auto *window = new VKTProjectWindow;
    EditorClosingController controller(window, c.controllerAnswers);
    window->setWindowController(&controller);
    controller.openEditors = c.editors;
    window->makeKeyAndOrderFront();
    for (int command = 0; command < c.commandsBeforeClosing; ++command) {
        ASSERT_TRUE(window->tryToPerform(u"performClose:"_s, nullptr));
        EXPECT_TRUE(window->isVisible()) << "command " << command;
    }
    ASSERT_TRUE(window->tryToPerform(u"performClose:"_s, nullptr));
    EXPECT_FALSE(window->isVisible());
    // Zero and not -1: the command that closed the window must not have reached the controller's
    // handler as well.
    EXPECT_EQ(controller.openEditors, 0);
    // The controller is a local that outlives the window, so the two are separated before the
    // window is deleted.
    window->setWindowController(nullptr);
    delete window;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectWindowClose,
    ::testing::Values(CloseCase { "TwoEditors_OneAfterTheOtherThenTheWindow", true, 2, 2 },
                      CloseCase { "NoEditor_TheWindowAtOnce", true, 0, 0 },
                      CloseCase { "ControllerWithoutTheCommand_TheWindow", false, 0, 0 }),
    [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

TEST(ClickThroughImageView, ActsOnTheClickThatActivatesItsWindow)
{
    Platform::Window front;
    Platform::Window back;
    auto *content = new Platform::View;
    back.setContentView(content);
    auto *imageView = new VKTClickThroughImageView;
    content->addSubview(imageView);
    imageView->setFrame(Platform::Rect(0, 0, 40, 40));
    back.resize(100, 100);
    back.makeKeyAndOrderFront();
    // Takes key status from the back window, which stays visible; the click then lands in a window
    // that is not key.
    front.makeKeyAndOrderFront();
    ASSERT_FALSE(back.isKeyWindow());

    // Connected before the click, since a spy records only what is emitted after it is made.
    QSignalSpy clicks(imageView, &VKTClickThroughImageView::clicked);
    EXPECT_TRUE(imageView->acceptsFirstMouse(nullptr));
    QTest::mouseClick(imageView, Qt::LeftButton, {}, QPoint(10, 10));
    // The one click that would merely activate the window has to count as a click on the image
    // too.
    EXPECT_EQ(clicks.count(), 1);
    front.closeWindow();
    back.closeWindow();
}

} // namespace

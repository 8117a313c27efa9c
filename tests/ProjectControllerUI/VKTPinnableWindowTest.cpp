// The pinnable window: pinning and unpinning (level, front and key, hiding on deactivation),
// a repeated value, the full-screen interplay, the pin button's place with and without a
// full-screen title-bar button, the menu item of "pinWindow:", and the refused Print of every
// project window. Cases of one shape are tables.

#include "ProjectControllerUI/VKTPinnableWindow.h"
#include "ProjectControllerUI/VKTNonMainWindow.h"

#include "Externals/WZFoundation/Views/WZTitleBarButton.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MainMenu.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/UserInterfaceItem.h"

#include "TestSupport/InputState.h"
#include "TestSupport/TavrelTest.h"

#include <QAction>
#include <QMenuBar>

using namespace Qt::StringLiterals;

namespace {

// Puts shown windows through pinning, full screen, deactivation and menu validation, and compares
// level, flags, key status and delegate calls. The fixture starts with the window under test
// visible but behind a second, key window, so a test can tell whether pinning brought it forward.
// The recorder keeps the reported values in order, which lets tests count notices as well as read
// the last state. The pin button exists only after awakeFromNib, so tests that touch the button
// make that call first.
class PinRecorder : public Platform::WindowDelegate, public VKTPinnableWindowDelegate
{
public:
    void didChangePinned(VKTPinnableWindow *, bool pinned) override { changes.append(pinned); }
    // Oldest first; a notice sent for an unchanged value would show up as an extra entry.
    QList<bool> changes;
};

// Carries nothing but a selector, so validation has only the command's name to go by.
class PinnableItem : public Platform::UserInterfaceItem
{
public:
    explicit PinnableItem(QString selector)
        : selector(std::move(selector))
    { }
    QString action() const override { return selector; }
    QString selector;
};

class PinnableWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With no duration left in animations, the checks can read the end state directly after a
        // call.
        Platform::AnimationContext::setDurationScale(0);
        window.resize(300, 200);
        window.setDelegate(&recorder);
        other.resize(200, 100);
        // The order matters: the other window comes second and takes key status, which leaves the
        // tested window visible, unpinned and not key.
        window.orderFront();
        other.makeKeyAndOrderFront();
        // Comes after the ordering calls because a Qt widget has no window handle until its native
        // window exists.
        TavrelTest::releaseHeldInput(window.windowHandle());
    }

    // Declared before the window so that it is destroyed after it; the window has it as its
    // delegate until then.
    PinRecorder recorder;
    Platform::Window other;
    VKTPinnableWindow window;
};

TEST_F(PinnableWindow, Pinning_FloatsBringsToFrontAndHidesOnDeactivate)
{
    // Without this starting point the key check after pinning would prove nothing.
    EXPECT_FALSE(window.isKeyWindow());
    window.setPinned(true);
    EXPECT_TRUE(window.isKeyWindow());
    EXPECT_EQ(Platform::Application::shared().orderedWindows().value(0), &window);
    EXPECT_EQ(window.level(), VKTWindowLevel::Floating);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.hidesOnDeactivate());
    // Qt hides a shown widget whose flags change through setWindowFlags, so visibility is checked
    // after pinning and again after unpinning.
    EXPECT_TRUE(window.isVisible());

    window.setPinned(false);
    EXPECT_EQ(window.level(), VKTWindowLevel::Normal);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.hidesOnDeactivate());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(recorder.changes, (QList<bool> { true, false }));
}

// Only a pinned window leaves while the application is inactive, and it comes back with it.
TEST_F(PinnableWindow, Deactivation_HidesOnlyWhilePinned)
{
    window.show();
    // Passes the state in directly, so the test does not depend on the platform really
    // deactivating the application.
    Platform::Window::applicationStateDidChange(Qt::ApplicationInactive);
    EXPECT_TRUE(window.isVisible());
    // Active again before pinning, so that the second half sees a real change from active to
    // inactive.
    Platform::Window::applicationStateDidChange(Qt::ApplicationActive);

    window.setPinned(true);
    Platform::Window::applicationStateDidChange(Qt::ApplicationInactive);
    EXPECT_FALSE(window.isVisible());
    Platform::Window::applicationStateDidChange(Qt::ApplicationActive);
    EXPECT_TRUE(window.isVisible());
    // The floating level has to survive the round of hiding and showing.
    EXPECT_EQ(window.level(), VKTWindowLevel::Floating);
}

TEST_F(PinnableWindow, SameValue_ChangesNothing)
{
    // The window starts unpinned, so this is already a repeated value.
    window.setPinned(false);
    EXPECT_TRUE(recorder.changes.isEmpty());
    // This takes the window from unpinned to pinned and gives the one notice; the setPinned(true)
    // after it is the repeat and adds none.
    window.pinWindow(nullptr);
    window.setPinned(true);
    EXPECT_EQ(recorder.changes, QList<bool> { true });
}

TEST_F(PinnableWindow, FullScreen_KeepsNormalLevelUntilLeft)
{
    // Builds the pin button, which the checks below dereference.
    window.awakeFromNib();
    window.setPinned(true);
    ASSERT_EQ(window.level(), VKTWindowLevel::Floating);

    // Full screen suspends the effects of pinning, not the pinned flag: the level drops to normal
    // with no call to setPinned.
    window.setWindowState(Qt::WindowFullScreen);
    EXPECT_TRUE(window.pinButton()->isHidden());
    EXPECT_EQ(window.level(), VKTWindowLevel::Normal);
    EXPECT_FALSE(window.hidesOnDeactivate());

    // Changes made in full screen still reach the delegate and the button; only the level waits.
    // The notices are therefore true from before, then false and true from here.
    window.setPinned(false);
    window.setPinned(true);
    EXPECT_EQ(window.level(), VKTWindowLevel::Normal);
    EXPECT_TRUE(window.pinButton()->isChecked());
    EXPECT_EQ(recorder.changes, (QList<bool> { true, false, true }));

    // Leaving full screen applies the flag as it stands now. The last value set was true, so the
    // window floats again.
    window.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(window.pinButton()->isHidden());
    EXPECT_EQ(window.level(), VKTWindowLevel::Floating);
    EXPECT_TRUE(window.hidesOnDeactivate());
}

TEST_F(PinnableWindow, PinButton_TogglesAndFollowsTheFlag)
{
    window.awakeFromNib();
    WZTitleBarButton *button = window.pinButton();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(button->toolTip(), u"Show window always on top"_s);
    // Building the button sets the state of an unpinned window without bringing it forward.
    EXPECT_FALSE(window.hidesOnDeactivate());
    EXPECT_FALSE(window.isKeyWindow());

    // click() does nothing on a disabled Qt button, so the button is enabled first, whatever state
    // it was built in.
    button->setEnabled(true);
    button->click();
    EXPECT_TRUE(window.isPinned());
    EXPECT_TRUE(button->isChecked());
    // The other direction: a change made in code has to reach the button as well.
    window.setPinned(false);
    EXPECT_FALSE(button->isChecked());
}

TEST_F(PinnableWindow, WithoutInterfaceFile_NoButtonButTheLevelChanges)
{
    // awakeFromNib was not called, so there is no button and setPinned has to work without one.
    EXPECT_EQ(window.pinButton(), nullptr);
    window.setPinned(true);
    EXPECT_EQ(window.level(), VKTWindowLevel::Floating);
}

// A window that can be main (a manager, an explorer) shows the main menu as its menu bar, so
// that the project's commands (Tools > Code Tree) are there while it is key and are validated
// against its selection, as its context menu is; a window that is never main has no bar.
TEST(PinnableWindowMenu, AWindowThatCanBeMainShowsTheMainMenu)
{
    Platform::Menu mainMenu;
    auto *tools = new Platform::Menu(u"Tools"_s);
    tools->addItemWithTitle(u"Code Tree"_s, u"openTagTree:"_s);
    mainMenu.addSubmenu(tools);
    // Hands over the address of a local menu, which is why the menu is set back to null before the
    // test ends.
    Platform::MainMenu::setMenu(&mainMenu);

    VKTPinnableWindow manager;
    VKTNonMainWindow panel;
    // The cast gives both elements one pointer type, which the braced list needs for its type to
    // be deduced.
    for (VKTPinnableWindow *window : { &manager, static_cast<VKTPinnableWindow *>(&panel) }) {
        window->resize(300, 200);
        window->orderFront();
        window->awakeFromNib();
    }
    EXPECT_TRUE(Platform::MainMenu::windowShowsMainMenu(&manager));
    EXPECT_FALSE(Platform::MainMenu::windowShowsMainMenu(&panel));
    // A second build has to keep the bar of the first; adding another would make the count below
    // 2.
    manager.awakeFromNib();
    EXPECT_EQ(manager.findChildren<QMenuBar *>().size(), 1) << "one bar however often it is built";

    manager.orderOut();
    panel.orderOut();
    Platform::MainMenu::setMenu(nullptr);
}

struct PinButtonCase
{
    const char *name;
    bool fullScreenButton;
    // Distance from the window's right edge to the button's left edge. In a window 300 wide, 24
    // puts the 16-wide button at 276 and leaves 8 free beside it; 40 moves it left by one button
    // width, to 260.
    int rightInset;
};

class PinButtonPlace : public ::testing::TestWithParam<PinButtonCase>
{
};

TEST_P(PinButtonPlace, TopRightCorner)
{
    VKTPinnableWindow window;
    // Set while the window is still hidden, because changing a window flag hides a shown widget.
    window.setWindowFlag(Qt::WindowFullscreenButtonHint, GetParam().fullScreenButton);
    window.resize(300, 200);
    window.orderFront();
    window.awakeFromNib();
    EXPECT_EQ(window.pinButton()->geometry(), QRect(300 - GetParam().rightInset, 2, 16, 16));
    // The button has to follow the right edge: with an inset of 24 its left edge moves from 276 to
    // 376.
    window.resize(400, 200);
    EXPECT_EQ(window.pinButton()->geometry().left(), 400 - GetParam().rightInset);
}

INSTANTIATE_TEST_SUITE_P(Cases, PinButtonPlace,
                         ::testing::Values(PinButtonCase { "Plain", false, 24 },
                                           PinButtonCase { "FullScreenButton", true, 40 }),
                         [](const auto &info) { return std::string(info.param.name); });

class PinMenuItem : public ::testing::TestWithParam<bool>
{
};

TEST_P(PinMenuItem, VisibleEnabledCheckedWhenPinned)
{
    VKTPinnableWindow window;
    window.setPinned(GetParam());
    QAction action;
    Platform::ActionItem::configure(&action, u"pinWindow:"_s);
    // Hidden beforehand, so that the visible action below can only be the work of the validation.
    action.setVisible(false);
    Platform::ActionItem item(&action);
    EXPECT_TRUE(window.validateUserInterfaceItem(item));
    EXPECT_TRUE(action.isVisible());
    EXPECT_EQ(Platform::ActionItem::state(&action),
              GetParam() ? Platform::ControlState::On : Platform::ControlState::Off);
}

INSTANTIATE_TEST_SUITE_P(Cases, PinMenuItem, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Pinned" : "Unpinned"; });

TEST(ProjectWindow, RefusesPrintOnly)
{
    VKTPinnableWindow window;
    PinnableItem print(u"print:"_s);
    EXPECT_FALSE(window.validateUserInterfaceItem(print));
    PinnableItem close(u"performClose:"_s);
    Platform::Window plain;
    // Compared with a plain window instead of a fixed answer, so the test holds whatever the base
    // class says about closing.
    EXPECT_EQ(window.validateUserInterfaceItem(close), plain.validateUserInterfaceItem(close));
}

} // namespace

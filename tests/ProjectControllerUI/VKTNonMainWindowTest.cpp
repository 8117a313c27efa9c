// The non-main window and the other small bases: a non-main window never becomes main and,
// ordered out while key, hands key status to the frontmost other window that can be key even
// while the main window is still up (the platform would give it to the main window); ordered
// out while not key it changes nothing. The click-through view takes the activating click; the
// detachable window moves once after its popover's will-close notice and refuses a null popover.

#include "ProjectControllerUI/VKTNonMainWindow.h"

// Popover.h uses the view controller without including it.
#include "Platform/AppKit/ViewController.h"

#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Popover.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ProjectControllerUI/VKTClickThroughView.h"
#include "ProjectControllerUI/VKTDetachableWindow.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

class NonMainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::AnimationContext::setDurationScale(0);
        for (Platform::Window *window : { &mainWindow, static_cast<Platform::Window *>(&panel),
                                          static_cast<Platform::Window *>(&nonMain) })
            window->resize(200, 100);
        panel.setPanel(true);
        mainWindow.makeKeyAndOrderFront();
        panel.makeKeyAndOrderFront();
    }

    Platform::Window mainWindow;
    Platform::Window panel;
    VKTNonMainWindow nonMain;
};

TEST_F(NonMainWindow, NeverBecomesMain)
{
    nonMain.makeKeyAndOrderFront();
    EXPECT_TRUE(nonMain.isKeyWindow());
    EXPECT_FALSE(nonMain.canBecomeMainWindow());
    EXPECT_EQ(Platform::Application::shared().mainWindow(), &mainWindow);
}

TEST_F(NonMainWindow, OrderedOutWhileKey_FrontmostOtherWindowBecomesKey)
{
    nonMain.makeKeyAndOrderFront();
    ASSERT_EQ(Platform::Application::shared().mainWindow(), &mainWindow);
    nonMain.orderOut();
    EXPECT_TRUE(panel.isKeyWindow());
    EXPECT_EQ(Platform::Application::shared().orderedWindows().value(0), &panel);
}

TEST_F(NonMainWindow, OrderedOutWhileNotKey_KeyWindowStays)
{
    nonMain.orderFront();
    mainWindow.makeKeyAndOrderFront();
    nonMain.orderOut();
    EXPECT_TRUE(mainWindow.isKeyWindow());
}

TEST_F(NonMainWindow, OrderedOutWithoutCandidate_OnlyHides)
{
    panel.orderOut();
    mainWindow.orderOut();
    nonMain.makeKeyAndOrderFront();
    nonMain.orderOut();
    EXPECT_FALSE(nonMain.isVisible());
    EXPECT_EQ(Platform::Application::shared().keyWindow(), nullptr);
}

TEST(ClickThroughView, AcceptsTheFirstMouse)
{
    VKTClickThroughView view;
    EXPECT_TRUE(view.acceptsFirstMouse(nullptr));
}

TEST(DetachableWindow, MovesOnceAfterThePopoverWillClose)
{
    Platform::Popover popover;
    auto *view = new Platform::View(Platform::Rect(0, 0, 240, 160));
    VKTDetachableWindow window(view, &popover);
    EXPECT_EQ(window.size(), QSize(240, 160));
    EXPECT_EQ(view->parentWidget(), window.contentView());

    window.setFrame(QRect(100, 100, 240, 160), false);
    EXPECT_EQ(window.geometry().topLeft(), QPoint(100, 100));

    Platform::NotificationCenter::defaultCenter().post(Platform::PopoverWillCloseNotification,
                                                       &popover);
    EXPECT_TRUE(window.popoverWillCloseFlag());
    window.setFrame(QRect(100, 100, 240, 160), true);
    EXPECT_EQ(window.geometry().topLeft(), QPoint(102, 102));
    EXPECT_FALSE(window.popoverWillCloseFlag());

    // The observation ended with the first notice.
    Platform::NotificationCenter::defaultCenter().post(Platform::PopoverWillCloseNotification,
                                                       &popover);
    EXPECT_FALSE(window.popoverWillCloseFlag());
    window.setFrame(QRect(50, 50, 240, 160), false);
    EXPECT_EQ(window.geometry().topLeft(), QPoint(50, 50));
}

TEST(DetachableWindow, NullPopover_Asserts)
{
    auto *view = new Platform::View(Platform::Rect(0, 0, 10, 10));
    EXPECT_EQ(TavrelTest::reasonOf([&] { VKTDetachableWindow window(view, nullptr); }),
              u"Popover must not be nil"_s);
    delete view;
}

} // namespace

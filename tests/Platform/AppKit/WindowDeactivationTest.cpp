// Windows that hide while the application is inactive: a visible one is ordered out when the
// application goes inactive and ordered front again, without taking key status, when it comes
// back; a window that was already hidden, or does not hide on deactivation, is left alone; one
// closed meanwhile stays closed; one whose flag went off while it was out still comes back. The
// states are fed through the platform's hook, never by moving the real focus.

#include "Platform/AppKit/Window.h"

#include "Platform/AppKit/Application.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>

using namespace Platform;

namespace {

class WindowDeactivationTest : public ::testing::Test
{
protected:
    WindowDeactivationTest()
    {
        main.makeKeyAndOrderFront();
        floating.setHidesOnDeactivate(true);
        floating.orderFront();
        main.makeKeyWindow();
    }
    ~WindowDeactivationTest() override
    {
        floating.closeWindow();
        main.closeWindow();
    }

    Window main;
    Window floating;
};

TEST_F(WindowDeactivationTest, HidesWhileInactiveAndComesBackWithoutTakingKey)
{
    ASSERT_TRUE(floating.isVisible());
    ASSERT_TRUE(main.isKeyWindow());
    EXPECT_FALSE(main.hidesOnDeactivate());
    EXPECT_TRUE(floating.hidesOnDeactivate());

    Window::applicationStateDidChange(Qt::ApplicationInactive);
    EXPECT_FALSE(floating.isVisible());
    EXPECT_TRUE(main.isVisible());

    Window::applicationStateDidChange(Qt::ApplicationActive);
    EXPECT_TRUE(floating.isVisible());
    EXPECT_EQ(Application::shared().orderedWindows().value(0), &floating);
    EXPECT_FALSE(floating.isKeyWindow());
    EXPECT_TRUE(main.isKeyWindow());

    // Active again, and again: nothing more happens.
    Window::applicationStateDidChange(Qt::ApplicationActive);
    EXPECT_TRUE(floating.isVisible());
}

TEST_F(WindowDeactivationTest, EveryInactiveStateHides)
{
    for (const Qt::ApplicationState state :
         { Qt::ApplicationInactive, Qt::ApplicationHidden, Qt::ApplicationSuspended }) {
        SCOPED_TRACE(int(state));
        Window::applicationStateDidChange(state);
        EXPECT_FALSE(floating.isVisible());
        Window::applicationStateDidChange(Qt::ApplicationActive);
        EXPECT_TRUE(floating.isVisible());
    }
}

TEST_F(WindowDeactivationTest, AWindowThatWasNotShownStaysHidden)
{
    floating.orderOut();
    Window::applicationStateDidChange(Qt::ApplicationInactive);
    Window::applicationStateDidChange(Qt::ApplicationActive);
    EXPECT_FALSE(floating.isVisible());
}

TEST_F(WindowDeactivationTest, AWindowClosedWhileInactiveStaysClosed)
{
    Window::applicationStateDidChange(Qt::ApplicationInactive);
    floating.closeWindow();
    Window::applicationStateDidChange(Qt::ApplicationActive);
    EXPECT_FALSE(floating.isVisible());
}

TEST_F(WindowDeactivationTest, AWindowOutWhenItsFlagWentOffStillComesBack)
{
    Window::applicationStateDidChange(Qt::ApplicationInactive);
    floating.setHidesOnDeactivate(false);
    Window::applicationStateDidChange(Qt::ApplicationActive);
    EXPECT_TRUE(floating.isVisible());

    Window::applicationStateDidChange(Qt::ApplicationInactive);
    EXPECT_TRUE(floating.isVisible());
}

// The real signal of the application reaches the windows too (emitted here by hand: offscreen,
// the application's state follows no focus).
TEST_F(WindowDeactivationTest, TheApplicationsStateSignalIsFollowed)
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    Q_EMIT application->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(floating.isVisible());
    EXPECT_TRUE(main.isVisible());
    Q_EMIT application->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(floating.isVisible());
}

} // namespace

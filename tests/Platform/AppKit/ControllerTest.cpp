// View and window controllers: lazy loading through the builder the nib name names (and the
// failure when there is none), the default nib name, the controller's place in the chain, and
// the window delegate callbacks: a refused user close keeps the window, an unconditional close
// does not ask, did-close comes on a later pass and never inside the close.

#include "Platform/AppKit/WindowController.h"

#include "AppKitFixtures.h"
#include "Platform/AppKit/Nib.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "TestSupport/TavrelTest.h"

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Exercises view and window controllers with Nib builders registered by the tests, so that loading
// can be counted and its owner checked. RecordingWindowController stands in as the window's
// delegate: it logs the callbacks and decides whether a user close is allowed. Tests of loading go
// through a registered name, while tests of closing hand the controller a finished window. The
// close cases then compare what is logged during the call with what arrives on later event passes.
class ViewControllerTest : public ::testing::Test
{
protected:
    // Replaces the builder with an empty one. The builder refers to locals of the test that
    // registered it, so it must not stay callable afterwards, even when an ASSERT leaves the test
    // early.
    void TearDown() override { Nib::registerBuilder(u"TestArea"_s, {}); }
    AppKitTest::ApplicationScope scope;
};

TEST_F(ViewControllerTest, LoadsItsViewOnFirstUseFromTheNamedBuilder)
{
    int builds = 0;
    QObject *builtFor = nullptr;
    Nib::registerBuilder(u"TestArea"_s, [&](QObject *owner) {
        ++builds;
        builtFor = owner;
        return new View;
    });
    ViewController controller(u"TestArea"_s);
    EXPECT_FALSE(controller.isViewLoaded());
    EXPECT_EQ(builds, 0);
    View *view = controller.view();
    ASSERT_NE(view, nullptr);
    // A second request returns the same view, and the build count below stays at one.
    EXPECT_EQ(controller.view(), view);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(builtFor, &controller);
    EXPECT_EQ(view->viewController(), &controller);
    // Loading also links the controller into the responder chain, directly after its view.
    EXPECT_EQ(view->nextResponder(), &controller);
}

TEST_F(ViewControllerTest, MissingViewFailsTheAssertion)
{
    ViewController controller(u"NoSuchInterface"_s);
    try {
        controller.view();
        // Reached only if view() returned normally; the exception is caught by hand so that its
        // reason can be compared.
        FAIL() << "expected InternalInconsistency";
    } catch (const InternalInconsistency &e) {
        EXPECT_EQ(e.reason(), u"Unable to load view"_s);
    }
}

TEST_F(ViewControllerTest, NibNameDefaultsToTheClassName)
{
    ViewController controller;
    // The default carries the namespace, so a builder meant for it has to be registered under the
    // qualified name.
    EXPECT_EQ(controller.nibName(), u"Platform::ViewController"_s);
    ViewController named(u"VKTInspector"_s);
    EXPECT_EQ(named.nibName(), u"VKTInspector"_s);
}

TEST_F(ViewControllerTest, ControllerPassesTheChainOnToTheSuperview)
{
    View superview;
    ViewController controller;
    auto *view = new View;
    controller.setView(view);
    superview.addSubview(view);
    // The chain runs from the view to its controller and from there to the superview, so the
    // controller's next responder follows the view's place in the tree.
    EXPECT_EQ(controller.nextResponder(), &superview);
    view->removeFromSuperview();
    EXPECT_EQ(controller.nextResponder(), nullptr);
}

class RecordingWindowController : public WindowController
{
public:
    using WindowController::WindowController;
    void windowDidLoad() override { log.append(u"didLoad"_s); }
    bool windowShouldClose(Window *) override
    {
        log.append(u"shouldClose"_s);
        // Only the answer to the question; an unconditional close goes ahead even when this is
        // false.
        return allowClose;
    }
    void windowWillClose(Window *) override { log.append(u"willClose"_s); }
    void windowDidClose(Window *) override { log.append(u"didClose"_s); }
    QStringList log;
    bool allowClose = true;
};

class WindowControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The builder counts into a fixture member, which is why TearDown() unregisters it before
        // the fixture is destroyed.
        Nib::registerBuilder(u"TestWindow"_s, [this](QObject *) {
            ++builds;
            return new Window;
        });
    }
    void TearDown() override { Nib::registerBuilder(u"TestWindow"_s, {}); }
    AppKitTest::ApplicationScope scope;
    int builds = 0;
};

TEST_F(WindowControllerTest, LoadsTheWindowLazilyOnce)
{
    RecordingWindowController controller(u"TestWindow"_s);
    EXPECT_FALSE(controller.isWindowLoaded());
    Window *window = controller.window();
    ASSERT_NE(window, nullptr);
    // Called again only to show that neither the builder nor windowDidLoad() runs twice.
    controller.window();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(controller.log, QStringList { u"didLoad"_s });
    EXPECT_EQ(window->windowController(), &controller);
    EXPECT_EQ(window->delegate(), &controller);
    EXPECT_EQ(window->nextResponder(), &controller);
}

TEST_F(WindowControllerTest, ShowWindowMakesItKeyAndFront)
{
    RecordingWindowController controller(u"TestWindow"_s);
    controller.showWindow(nullptr);
    EXPECT_TRUE(controller.window()->isVisible());
    EXPECT_TRUE(controller.window()->isKeyWindow());
    // value(0) gives a null pointer for an empty list, so a missing window fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(Application::shared().orderedWindows().value(0), controller.window());
    controller.close();
}

struct CloseCase
{
    const char *name;
    bool userClose; // performClose() rather than close()
    bool allow;
    // Whether windowShouldClose() must have been called, which is separate from whether the window
    // closes.
    bool expectAsked;
    bool expectClosed;
};

class WindowCloseTest : public ::testing::TestWithParam<CloseCase>
{
protected:
    AppKitTest::ApplicationScope scope;
};

TEST_P(WindowCloseTest, AsksWhereItShouldAndClosesWhenAllowed)
{
    const CloseCase &c = GetParam();
    // Takes a ready window, so no nib name or builder is involved.
    RecordingWindowController controller(new Window);
    controller.allowClose = c.allow;
    controller.showWindow(nullptr);
    // Drops whatever was logged while showing, so the checks below see the close alone.
    controller.log.clear();
    if (c.userClose)
        controller.window()->performClose(nullptr);
    else
        controller.close();
    EXPECT_EQ(controller.log.contains(u"shouldClose"_s), c.expectAsked);
    EXPECT_EQ(controller.window()->isVisible(), !c.expectClosed);
    EXPECT_EQ(controller.log.contains(u"willClose"_s), c.expectClosed);
    // Did-close never comes inside the close.
    EXPECT_FALSE(controller.log.contains(u"didClose"_s));
    if (c.expectClosed) {
        EXPECT_TRUE(
            TavrelTest::processEventsUntil([&] { return controller.log.contains(u"didClose"_s); }));
        // Waiting stops at the first "didClose"; the count makes sure that the same passes did not
        // deliver two.
        EXPECT_EQ(controller.log.count(u"didClose"_s), 1);
    }
    // Needed for the refused case, where the window is still on screen.
    controller.window()->orderOut();
}

// UserCloseRefused, for example, asks, gets false and leaves the window visible with no
// "willClose". CloseDoesNotAsk also has allow set to false, yet closes, because the question is
// never put.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowCloseTest,
    ::testing::Values(CloseCase { "UserCloseAllowed", true, true, true, true },
                      CloseCase { "UserCloseRefused", true, false, true, false },
                      CloseCase { "CloseDoesNotAsk", false, false, false, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WindowControllerTest, ClosedKeyWindowHandsKeyOn)
{
    RecordingWindowController first(new Window);
    RecordingWindowController second(new Window);
    first.showWindow(nullptr);
    second.showWindow(nullptr);
    // The second window is key when it closes, so key has to pass to the first, the only one still
    // showing.
    second.close();
    EXPECT_EQ(Application::shared().keyWindow(), first.window());
    first.close();
}

} // namespace

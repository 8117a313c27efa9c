// The install lifecycle of kit controllers and views. Cases follow the moves that decide it: a
// controller's view entering a window directly or through an ancestor, leaving it, moving
// between windows (nothing), views without a controller or whose controller has gone; the
// will/did callbacks are checked against what the view sees at that moment (its window). The
// setView() rules are one table of (start state, new view) -> callbacks. Container cases check
// that child views are present exactly while the container is installed.

#include "Externals/WZFoundation/ViewController/NSView+WZCompatibility.h"
#include "Externals/WZFoundation/ViewController/WZContainerView.h"
#include "Externals/WZFoundation/ViewController/WZSwitchContainerView.h"
#include "Externals/WZFoundation/ViewController/WZViewController.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// Writes its own callbacks and those of its view into one list, so a single comparison checks the
// order across both. The list is borrowed from the test and has to outlive the controller and the
// view.
class RecordingController : public WZViewController
{
public:
    explicit RecordingController(QStringList *log, QString name = u"controller"_s)
        : m_log(log)
        , m_name(std::move(name))
    { }

    void viewWillUnload() override { record(u"willUnload"_s); }
    void viewDidUnload() override { record(u"didUnload"_s); }
    void viewWillInstall() override { record(u"willInstall"_s); }
    void viewDidInstall() override
    {
        WZViewController::viewDidInstall();
        record(u"didInstall"_s);
    }
    void viewWillUninstall() override { record(u"willUninstall"_s); }
    void viewDidUninstall() override
    {
        WZViewController::viewDidUninstall();
        record(u"didUninstall"_s);
    }

protected:
    // Runs when view() is first asked for, so a test decides when the view comes to exist. The
    // view logs under a fixed "view:" prefix, so entries from the views of two controllers look
    // the same.
    void loadView() override { setView(new RecordingView(m_log)); }

private:
    class RecordingView : public WZView
    {
    public:
        explicit RecordingView(QStringList *log)
            : WZView(Platform::Rect(0, 0, 50, 50))
            , m_log(log)
        { }
        void viewDidInstall() override
        {
            WZView::viewDidInstall();
            m_log->append(u"view:didInstall"_s);
        }
        void viewWillUninstall() override
        {
            WZView::viewWillUninstall();
            m_log->append(u"view:willUninstall"_s);
        }
        QStringList *m_log;
    };

    // "<name>:<callback>[@window]": whether the view was in a window when the callback came.
    void record(const QString &callback)
    {
        // isViewLoaded() has to come first: view() loads a missing view, so asking it from
        // viewDidUnload() would build a new one in the middle of the unload.
        const bool inWindow = isViewLoaded() && view()->platformWindow();
        m_log->append(m_name + u':' + callback + (inWindow ? u"@window"_s : QString()));
    }

    QStringList *m_log;
    QString m_name;
};

class LifecycleTest : public ::testing::Test
{
protected:
    LifecycleTest()
    {
        window.setContentView(new Platform::View);
        other.setContentView(new Platform::View);
    }
    Platform::View *content() { return window.contentView(); }

    // Declared before the windows, so it is destroyed after them and a view that logs while a
    // window is torn down still has a list to write to.
    QStringList log;
    Platform::Window window;
    Platform::Window other;
};

TEST_F(LifecycleTest, EnteringAWindowThroughAnAncestorInstallsControllerBeforeItsView)
{
    RecordingController controller(&log);
    auto *holder = new Platform::View;
    holder->addSubview(controller.view());
    EXPECT_TRUE(log.isEmpty()) << "a superview outside any window installs nothing";

    // One call on the holder has to reach the controller's view below it. willInstall carries no
    // "@window" because the view is not in the window yet; didInstall carries it because by then
    // it is.
    content()->addSubview(holder);
    EXPECT_EQ(log,
              (QStringList { u"controller:willInstall"_s, u"controller:didInstall@window"_s,
                             u"view:didInstall"_s }));
    EXPECT_TRUE(controller.viewInstalled());
    EXPECT_TRUE(WZCompatibility::wz_isInstalled(controller.view()));

    log.clear();
    // The mirror image: willUninstall still sees the window, the view is told next, and
    // didUninstall comes when the window is gone.
    holder->removeFromSuperview();
    EXPECT_EQ(log,
              (QStringList { u"controller:willUninstall@window"_s, u"view:willUninstall"_s,
                             u"controller:didUninstall"_s }));
    EXPECT_FALSE(controller.viewInstalled());
    // Leaves the holder without subviews before it is deleted, so the controller's view does not
    // depend on what deleting a parent does to its children.
    controller.view()->removeFromSuperview();
    delete holder;
}

TEST_F(LifecycleTest, MovingStraightToAnotherWindowKeepsTheViewInstalled)
{
    RecordingController controller(&log);
    content()->addSubview(controller.view());
    log.clear();

    // The view is added to the second window without being removed first. Removing it would pass
    // through a state with no window, which does log an uninstall.
    other.contentView()->addSubview(controller.view());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(controller.viewInstalled());
    // The controller is a local and dies before the fixture's windows, so its view is taken out of
    // the window first.
    controller.view()->removeFromSuperview();
}

TEST_F(LifecycleTest, ViewsWithoutALiveControllerGetNothing)
{
    auto *plain = new Platform::View;
    content()->addSubview(plain);
    EXPECT_FALSE(WZCompatibility::wz_isInstalled(plain));

    auto *orphan = new Platform::View;
    {
        // The controller dies at the closing brace while the view is still linked to it. The
        // lookup further down must then give null, not a dangling pointer.
        RecordingController gone(&log);
        WZCompatibility::wz_setViewController(orphan, &gone);
    }
    content()->addSubview(orphan);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(WZCompatibility::wz_isInstalled(orphan));
    EXPECT_EQ(WZCompatibility::wz_viewController(orphan), nullptr);
}

struct SetViewCase
{
    const char *name;
    bool loadFirst;
    // Same passes back the view that was loaded, so it needs loadFirst; without it the pointer is
    // null and the case would equal None.
    enum { Same, Other, None } newView;
    QStringList expected;
};

class SetViewTest : public ::testing::TestWithParam<SetViewCase>
{
};

TEST_P(SetViewTest, SendsUnloadCallbacksOnlyWhenALoadedViewIsCleared)
{
    const SetViewCase &c = GetParam();
    QStringList log;
    RecordingController controller(&log);
    // Loading goes through loadView(), which itself calls setView(). The log is not cleared
    // afterwards, so the cases also check that setting the first view sends no unload callbacks.
    Platform::View *before = c.loadFirst ? controller.view() : nullptr;
    auto replacement = std::make_unique<Platform::View>();
    switch (c.newView) {
    case SetViewCase::Same:
        controller.setView(before);
        break;
    case SetViewCase::Other:
        controller.setView(replacement.get());
        break;
    case SetViewCase::None:
        controller.setView(nullptr);
        break;
    }
    // Compared before the cleanup below, whose setView(nullptr) clears a loaded view and so adds
    // unload entries of its own.
    EXPECT_EQ(log, c.expected);
    if (c.newView == SetViewCase::Other) {
        EXPECT_EQ(replacement->viewController(), &controller);
        if (before) {
            EXPECT_EQ(before->viewController(), nullptr);
        }
        // The replacement belongs to the unique_ptr, which is destroyed before the controller, so
        // the controller has to let go of it here.
        controller.setView(nullptr);
    }
    // After Other or None the controller no longer holds the loaded view, so the test deletes it.
    // After Same it is still the controller's current view.
    if (before && c.newView != SetViewCase::Same)
        delete before;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetViewTest,
    ::testing::Values(SetViewCase { "SameView", true, SetViewCase::Same, {} },
                      SetViewCase { "NilOnNeverLoaded", false, SetViewCase::None, {} },
                      SetViewCase { "ReplaceLoaded", true, SetViewCase::Other, {} },
                      SetViewCase { "NilOnLoaded",
                                    true,
                                    SetViewCase::None,
                                    { u"controller:willUnload"_s, u"controller:didUnload"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, ReplacingAViewThatIsStillUsedFailsTheAssertion)
{
    RecordingController controller(&log);
    content()->addSubview(controller.view());
    try {
        controller.setView(nullptr);
        FAIL() << "no assertion";
    } catch (const Platform::InternalInconsistency &e) {
        // The address is expected in lower-case hex without padding. The message names
        // WZViewController although the object is a RecordingController.
        const QString address = QString::number(quintptr(&controller), 16);
        EXPECT_EQ(e.reason(),
                  u"View controller 0x"_s + address
                      + u"(WZViewController) will unload view but the view is still "
                        u"used"_s);
    }
    controller.view()->removeFromSuperview();
}

TEST_F(LifecycleTest, ContainerShowsItsChildOnlyWhileInstalled)
{
    RecordingController child(&log, u"child"_s);
    auto *container = new WZContainerView(Platform::Rect(0, 0, 80, 60));
    auto *front = new Platform::View;
    container->addSubview(front);
    container->setChildViewController(&child);
    EXPECT_FALSE(child.isViewLoaded()) << "nothing is loaded before the container is installed";

    content()->addSubview(container);
    ASSERT_EQ(container->subviews().size(), 2);
    // Index 0 is the back of the stack. The other view was added earlier, so the child must be
    // inserted below it, not appended.
    EXPECT_EQ(container->subviews().first(), child.view()) << "the child goes behind the others";
    EXPECT_EQ(child.view()->frame(), container->bounds());
    EXPECT_TRUE(child.viewInstalled());

    container->removeFromSuperview();
    EXPECT_EQ(container->subviews(), QList<Platform::View *> { front });
    EXPECT_FALSE(child.viewInstalled());

    content()->addSubview(container);
    EXPECT_EQ(container->subviews().first(), child.view());

    RecordingController next(&log, u"next"_s);
    // With the container installed the swap happens at once: the old child's view loses its
    // superview and the new one takes index 0.
    container->setChildViewController(&next);
    EXPECT_EQ(child.view()->superview(), nullptr);
    EXPECT_EQ(container->subviews().first(), next.view());
    // The container stays in the fixture's window, which outlives both controllers, so it must not
    // keep pointing at either of them.
    container->setChildViewController(nullptr);
    EXPECT_EQ(container->subviews(), QList<Platform::View *> { front });
}

struct SwitchCase
{
    const char *name;
    quint64 selected;
    // One entry per child in the order a, b, c.
    QList<bool> visible;
};

class SwitchContainerTest : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P(SwitchContainerTest, ShowsOnlyTheSelectedChild)
{
    QStringList log;
    Platform::Window window;
    window.setContentView(new Platform::View);
    RecordingController a(&log, u"a"_s), b(&log, u"b"_s), c(&log, u"c"_s);
    auto *container = new WZSwitchContainerView(Platform::Rect(0, 0, 40, 40));
    container->setChildViewControllers({ &a, &b, &c });
    window.contentView()->addSubview(container);
    container->setSelectedChildViewControllerIndex(GetParam().selected);

    QList<bool> visible;
    for (auto *controller : { &a, &b, &c })
        visible.append(!controller->view()->isHidden());
    EXPECT_EQ(visible, GetParam().visible);
    // Switching hides views and does not remove them: with index 2, a and b are hidden but all
    // three remain subviews in their original order.
    EXPECT_EQ(container->subviews(), (QList<Platform::View *> { a.view(), b.view(), c.view() }));

    container->removeFromSuperview();
    EXPECT_EQ(container->subviews().size(), 3) << "uninstalling leaves the child views in place";
    // The child views are detached before the container is deleted, while their controllers, which
    // are locals of this test, are still alive.
    for (auto *view : container->subviews())
        view->removeFromSuperview();
    delete container;
}

// Three children make 0 to 2 the valid indexes. Index 5 matches no child, so all three are hidden;
// it is neither clamped to the last one nor ignored in favour of an earlier selection.
INSTANTIATE_TEST_SUITE_P(Cases, SwitchContainerTest,
                         ::testing::Values(SwitchCase { "First", 0, { true, false, false } },
                                           SwitchCase { "Third", 2, { false, false, true } },
                                           SwitchCase { "PastTheEnd", 5, { false, false, false } }),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

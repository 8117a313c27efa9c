// Real tab drags under X (xvfb, xcb), driven by xdotool: the pointer presses a tab, leaves the bar
// and is released over the right band of another tab area (the tab lands there), over the
// desktop with the host agreeing (a new window opens where it was released) and over its own
// window where no target is offered (the picture slides back and the tab reappears). Skipped on
// other platforms; the suite AreasXcbDragTests runs it under xvfb-run.

#include "Areas/AreaTestSupport.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTDragEffectManager.h"
#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Areas/VKTTabbedBar.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Window.h"
#include "TestSupport/TavrelTest.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class XcbDragDelegate : public VKTAreaHostDelegate
{
public:
    bool shouldDragAreaAtArea(VKTAreaHost *, VKTArea *, VKTArea *, VKTAreaSide side) override
    {
        return offerTargets;
    }
    void didDragAreaAtArea(VKTAreaHost *host, VKTArea *area, VKTArea *target,
                           VKTAreaSide side) override
    {
        dropped = true;
        host->insertArea(area, target, side);
        host->pruneUnnecessaryAreas();
    }
    void didDragAreaToLeaveAtRect(VKTAreaHost *, VKTArea *area, const Platform::Rect &rect) override
    {
        // As the project window does: a new window whose first tab area takes the child.
        newWindow = std::make_unique<Platform::Window>();
        auto *host = new VKTAreaHost(QRect(0, 0, int(rect.width()), int(rect.height()) + 23));
        newWindow->setContentView(host);
        newTabs = new VKTTabArea;
        host->setArea(newTabs);
        newWindow->resize(int(rect.width()), int(rect.height()) + 23);
        newWindow->show();
        newTabs->view();
        QCoreApplication::processEvents();
        const Platform::Rect frame = newTabs->windowFrameRectForArea(rect);
        newWindow->setGeometry(int(frame.minX()), int(frame.minY()), int(frame.width()),
                               int(frame.height()));
        newTabs->setAreas({ area });
        leftAt = rect;
    }

    bool offerTargets = true;
    bool dropped = false;
    std::unique_ptr<Platform::Window> newWindow;
    VKTTabArea *newTabs = nullptr;
    Platform::Rect leftAt;
};

class TabDragXcbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb"_s)
            GTEST_SKIP() << "needs X (run as AreasXcbDragTests under xvfb-run)";
        Platform::AnimationContext::setDurationScale(0);
        left->setAreas({ a, b });
        right->setAreas({ c });
        for (AreaTestLeaf *child : { a, b, c })
            child->setTitle(child->areaIdentifier());
        split->setVertical(true);
        split->setAreas({ left, right });
        host = new VKTAreaHost(QRect(0, 0, 1000, 500));
        window.setContentView(host);
        window.setGeometry(60, 60, 1000, 500);
        host->setDelegate(&delegate);
        host->setArea(split);
        window.show();
        ASSERT_TRUE(TavrelTest::processEventsUntil([this] {
            return window.windowHandle() && window.windowHandle()->isExposed() && left->tabbedBar()
                && left->tabbedBar()->width() > 300;
        }));
        left->setSelectedArea(b);
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    }
    void TearDown() override
    {
        if (host)
            host->setDelegate(nullptr);
    }

    // Presses tab b, leaves the bar downwards, moves to \a to (screen) and releases there.
    void dragTabBTo(const QPoint &to)
    {
        VKTTabbedItemView *tab = left->tabbedBar()->itemViews().at(1);
        const QPoint from = tab->mapToGlobal(QPoint(tab->width() / 2, tab->height() / 2));
        const QString steps
            = u"mousemove %1 %2 sleep 0.3 mousedown 1 sleep 0.2 mousemove %3 %2 sleep 0.2 "
              "mousemove %3 %4 sleep 0.4 mousemove %5 %6 sleep 0.3 mousemove %7 %6 sleep 0.4 "
              "mouseup 1"_s.arg(from.x())
                  .arg(from.y())
                  .arg(from.x() + 6)
                  .arg(from.y() + 80)
                  .arg(to.x() - 1)
                  .arg(to.y())
                  .arg(to.x());
        QProcess xdotool;
        xdotool.start(u"xdotool"_s, steps.split(u' '));
        ASSERT_TRUE(xdotool.waitForStarted());
        // The drag runs its own loop inside the events pumped here.
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return xdotool.state() == QProcess::NotRunning; }, std::chrono::seconds(20)));
        TavrelTest::processEventsUntil([this] { return !left->tabbedBar()->isDragging(); });
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    }

    Platform::Window window;
    VKTAreaHost *host = nullptr;
    XcbDragDelegate delegate;
    VKTSplitArea *split = new VKTSplitArea;
    VKTTabArea *left = new VKTTabArea;
    VKTTabArea *right = new VKTTabArea;
    AreaTestLeaf *a = new AreaTestLeaf(u"a"_s);
    AreaTestLeaf *b = new AreaTestLeaf(u"b"_s);
    AreaTestLeaf *c = new AreaTestLeaf(u"c"_s);
};

TEST_F(TabDragXcbTest, TabDroppedOnTheRightBandOfAnotherTabAreaLandsThere)
{
    // 4 points inside the band of "right" (16 points), inside the root's outer 8.
    const QPoint to = right->view()->mapToGlobal(
        QPoint(right->view()->width() - 12, right->view()->height() / 2));
    dragTabBTo(to);
    EXPECT_TRUE(delegate.dropped);
    EXPECT_EQ(left->areas(), QList<VKTArea *>({ a }));
    ASSERT_TRUE(b->parentArea());
    EXPECT_EQ(b->parentArea()->parentArea(), split);
    const QList<VKTArea *> top = split->areas();
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top.at(1), right);
    EXPECT_EQ(top.at(2), b->parentArea()) << "right of the other tab area";
    EXPECT_FALSE(host->areaDragTargetView()->isVisible());
}

TEST_F(TabDragXcbTest, ReleasedOverTheDesktopOpensANewWindowWhereItWasReleased)
{
    const QPoint to(1300, 700);
    dragTabBTo(to);
    ASSERT_TRUE(delegate.newWindow);
    EXPECT_EQ(delegate.newTabs->areas(), QList<VKTArea *>({ b }));
    EXPECT_EQ(left->areas(), QList<VKTArea *>({ a }));
    // The child's view lies where the picture showed it: its top-left corner is the release
    // point minus the grab point.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return b->isViewLoaded() && b->view()->isVisible()
            && delegate.newWindow->geometry().topLeft()
            == QPoint(int(delegate.leftAt.minX()), int(delegate.leftAt.minY()) + 1 - 23);
    }));
    const QPoint childAt = b->view()->mapToGlobal(QPoint(0, 0));
    EXPECT_NEAR(childAt.x(), delegate.leftAt.minX(), 1);
    EXPECT_NEAR(childAt.y(), delegate.leftAt.minY(), 2);
    // The pointer held the tab, which lies in the strip just above the child.
    EXPECT_GT(to.x(), delegate.leftAt.minX());
    EXPECT_LT(to.x(), delegate.leftAt.maxX());
    EXPECT_GT(delegate.leftAt.minY() - to.y(), 0);
    EXPECT_LT(delegate.leftAt.minY() - to.y(), 24);
}

TEST_F(TabDragXcbTest, ReleasedOverItsOwnWindowSlidesBackAndTheTabReappears)
{
    delegate.offerTargets = false;
    const QPoint to = window.mapToGlobal(QPoint(500, 300));
    dragTabBTo(to);
    EXPECT_FALSE(delegate.newWindow);
    EXPECT_FALSE(delegate.dropped);
    EXPECT_EQ(left->areas(), QList<VKTArea *>({ a, b }));
    EXPECT_EQ(left->tabbedBar()->itemViews().at(1)->alphaValue(), 1.0);
    ASSERT_TRUE(left->dragEffectManager());
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !left->dragEffectManager()->window()->isVisible(); }));
    EXPECT_FALSE(left->dragPlaceholderView()->isVisible());
}

} // namespace

// Dragging tabs, offscreen with animations at scale 0. In the bar (real mouse events through the
// window): the first of three tabs dragged right takes slot 1 and is moved there; dragged back
// over its start it moves nothing; with the host refusing the leave it stays clamped in the bar
// and nothing is announced. Out of the bar (the system drag replaced by a runner that feeds the
// session): the payload of the second tab; a release over nothing outside the window that the
// host lets go (the child's screen rectangle) and one it refuses; a release over the own window
// (slide back); a drop on another tab area's right band; a tab area that leaves its tree during
// the drag and must live until the drag ended; the window gone during the drag. Then hostile
// payloads and the content geometry of a new window. Under X, real drags driven by xdotool: onto
// the right band of the other tab area, over the desktop (a new window where it was released)
// and over the own window with no target offered (slide back, the tab reappears).

#include "Areas/AreaTestSupport.h"
#include "Areas/VKTAreaDragTargetView.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTDragEffectManager.h"
#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Areas/VKTTabbedBar.h"
#include "Areas/VKTTabbedItem.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/DraggingSession.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "TestSupport/PointerDriver.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class DragTestDelegate : public VKTAreaHostDelegate
{
public:
    bool shouldDragAreaToLeaveTabArea(VKTAreaHost *, VKTArea *, VKTArea *) override
    {
        return allowLeavingTabArea;
    }
    bool shouldDragAreaAtArea(VKTAreaHost *, VKTArea *, VKTArea *target, VKTAreaSide side) override
    {
        return refusedSides.isEmpty() || !refusedSides.contains(side);
    }
    void didDragAreaAtArea(VKTAreaHost *host, VKTArea *area, VKTArea *target,
                           VKTAreaSide side) override
    {
        drops << std::make_tuple(area, target, side);
        if (insertOnDrop) {
            host->insertArea(area, target, side);
            host->pruneUnnecessaryAreas();
        }
    }
    bool shouldDragAreaToLeaveAtRect(VKTAreaHost *, VKTArea *area,
                                     const Platform::Rect &rect) override
    {
        askedToLeave << rect;
        return allowLeavingWindow;
    }
    void didDragAreaToLeaveAtRect(VKTAreaHost *, VKTArea *area, const Platform::Rect &rect) override
    {
        left << rect;
        if (opensNewWindow)
            openNewWindow(area, rect);
    }
    // As the project window does: a new window whose first tab area takes the child, placed so
    // that the child lies on \a rect.
    void openNewWindow(VKTArea *area, const Platform::Rect &rect)
    {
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
    }

    bool allowLeavingTabArea = true;
    bool allowLeavingWindow = true;
    bool insertOnDrop = false;
    bool opensNewWindow = false;
    std::unique_ptr<Platform::Window> newWindow;
    VKTTabArea *newTabs = nullptr;
    QList<VKTAreaSide> refusedSides;
    QList<std::tuple<VKTArea *, VKTArea *, VKTAreaSide>> drops;
    QList<Platform::Rect> askedToLeave;
    QList<Platform::Rect> left;
};

// Counts the two drag notifications of any sender.
class DragNotifications
{
public:
    DragNotifications()
    {
        auto &center = Platform::NotificationCenter::defaultCenter();
        m_start = center.addObserver(VKTAreaWillStartDraggingNotification, nullptr,
                                     [this](const Platform::Notification &n) {
                                         log << u"start"_s;
                                         objects << n.object;
                                     });
        m_end = center.addObserver(VKTAreaDidEndDraggingNotification, nullptr,
                                   [this](const Platform::Notification &n) {
                                       log << u"end"_s;
                                       objects << n.object;
                                   });
    }
    ~DragNotifications()
    {
        Platform::NotificationCenter::defaultCenter().removeObserver(m_start);
        Platform::NotificationCenter::defaultCenter().removeObserver(m_end);
    }
    QStringList log;
    QList<const void *> objects;

private:
    Platform::NotificationCenter::ObserverToken m_start = 0;
    Platform::NotificationCenter::ObserverToken m_end = 0;
};

// A window at (100, 100) holding a side-by-side split of two tab areas: "left" with the children
// a, b, c and "right" with d. Presses and moves go through the window as real mouse events.
class TabDraggingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::AnimationContext::setDurationScale(0);
        left->setAreaIdentifier(u"left"_s);
        right->setAreaIdentifier(u"right"_s);
        left->setAreas({ a, b, c });
        right->setAreas({ d });
        for (AreaTestLeaf *child : { a, b, c, d })
            child->setTitle(child->areaIdentifier());
        split->setVertical(true);
        split->setAreas({ left, right });
        host = new VKTAreaHost(QRect(0, 0, 1200, 400));
        window.setContentView(host);
        window.setGeometry(100, 100, 1200, 400);
        host->setDelegate(&delegate);
        host->setArea(split);
        window.show();
        ASSERT_TRUE(TavrelTest::processEventsUntil([this] {
            return host->isInstalled() && left->tabbedBar() && left->tabbedBar()->width() > 500;
        }));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        VKTTabbedBar::setDragRunner({});
        if (host) {
            host->setDelegate(nullptr);
            return;
        }
        // Skipped before the tree was built: nothing owns the areas.
        for (VKTArea *area : std::initializer_list<VKTArea *> { a, b, c, d, left, right, split })
            delete area;
    }

    VKTTabbedBar *bar() const { return left->tabbedBar(); }
    // The point \a x, \a y of tab \a index (its own top-left coordinates) in the window.
    QPoint tabPoint(int index, int x, int y) const
    {
        return bar()->itemViews().at(index)->mapTo(&window, QPoint(x, y));
    }
    void press(const QPoint &at)
    {
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, at);
    }
    void moveTo(const QPoint &at)
    {
        QTest::mouseMove(window.windowHandle(), at);
        QCoreApplication::processEvents();
    }
    void release(const QPoint &at)
    {
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at);
    }
    QList<VKTArea *> leftChildren() const { return left->areas(); }
    // Drags the second tab of "left" out of the bar, handing the session to \a run.
    void dragSecondTabOut(const std::function<void(Platform::DraggingSession &)> &run)
    {
        left->setSelectedArea(b);
        QCoreApplication::processEvents();
        const QPoint start = tabPoint(1, 40, 10);
        const QPoint out = window.mapToGlobal(start + QPoint(5, 100));
        // As DraggingSession::run() does: the drag begins where the pointer is.
        VKTTabbedBar::setDragRunner([run, out](Platform::DraggingSession &session, VKTTabbedBar *) {
            QCursor::setPos(out);
            session.begin(QPointF(out));
            run(session);
        });
        press(start);
        moveTo(start + QPoint(5, 0));
        moveTo(start + QPoint(5, 100)); // below the bar: the drag leaves it
        release(start + QPoint(5, 100));
    }

    Platform::Window window;
    VKTAreaHost *host = nullptr;
    DragTestDelegate delegate;
    DragNotifications notifications;
    VKTSplitArea *split = new VKTSplitArea;
    VKTTabArea *left = new VKTTabArea;
    VKTTabArea *right = new VKTTabArea;
    AreaTestLeaf *a = new AreaTestLeaf(u"a"_s);
    AreaTestLeaf *b = new AreaTestLeaf(u"b"_s);
    AreaTestLeaf *c = new AreaTestLeaf(u"c"_s);
    AreaTestLeaf *d = new AreaTestLeaf(u"d"_s);
};

struct InBarCase
{
    const char *name;
    QList<int> moves; // x offsets from the press, in points
    quint64 target; // the slot while the last move holds
    QStringList order; // children after the release
};

class TabDraggingInBarTest : public TabDraggingTest, public ::testing::WithParamInterface<InBarCase>
{
};

TEST_P(TabDraggingInBarTest, ReleaseMovesTheTabToItsSlot)
{
    const InBarCase &c = GetParam();
    ASSERT_EQ(bar()->selectedItemIndex(), 0);
    const double width = bar()->itemViews().at(0)->frame().width();
    const QPoint start = tabPoint(0, 40, 10);
    press(start);
    ASSERT_TRUE(bar()->isDragging());
    QPoint at = start;
    for (int dx : c.moves) {
        at = start + QPoint(int(dx * width / 100.0), 0);
        moveTo(at);
    }
    EXPECT_EQ(bar()->dragTargetPositionIndex(), c.target);
    EXPECT_FALSE(bar()->isDragOutside());
    release(at);
    EXPECT_FALSE(bar()->isDragging());
    QStringList order;
    for (VKTArea *child : leftChildren())
        order << child->areaIdentifier();
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(left->selectedArea(), a);
    EXPECT_TRUE(notifications.log.isEmpty());
    // Every tab is back in a slot of its own, in item order.
    const auto views = bar()->itemViews();
    for (qsizetype i = 1; i < views.size(); ++i)
        EXPECT_LT(views.at(i - 1)->frame().minX(), views.at(i)->frame().minX());
}

// Offsets in hundredths of a tab width: the dragged tab's centre enters the next tab at 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabDraggingInBarTest,
    ::testing::Values(
        InBarCase { "RightIntoTheSecondTab", { 30, 70 }, 1, { u"b"_s, u"a"_s, u"c"_s } },
        InBarCase { "RightToTheEnd", { 70, 170 }, 2, { u"b"_s, u"c"_s, u"a"_s } },
        InBarCase { "BackOverTheStart", { 70, 10 }, 0, { u"a"_s, u"b"_s, u"c"_s } },
        InBarCase { "NotMoved", {}, 0, { u"a"_s, u"b"_s, u"c"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TabDraggingTest, RefusedLeaveKeepsTheTabClampedInTheBar)
{
    delegate.allowLeavingTabArea = false;
    bool ran = false;
    VKTTabbedBar::setDragRunner([&](Platform::DraggingSession &, VKTTabbedBar *) { ran = true; });
    const QPoint start = tabPoint(0, 40, 10);
    press(start);
    moveTo(start + QPoint(-300, 200));
    EXPECT_TRUE(bar()->isDragging());
    EXPECT_FALSE(bar()->isDragOutside());
    EXPECT_EQ(bar()->itemViews().at(0)->frame().minX(), 0) << "clamped at the left edge";
    release(start + QPoint(-300, 200));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(notifications.log.isEmpty());
    EXPECT_EQ(leftChildren(), QList<VKTArea *>({ a, b, c }));
}

TEST_F(TabDraggingTest, PayloadIsTheTabsIndexAndEveryOverlayShowsDuringTheDrag)
{
    QByteArray payload;
    bool overlayShown = false;
    QObject *source = nullptr;
    dragSecondTabOut([&](Platform::DraggingSession &session) {
        payload = session.draggingPasteboard()->dataForType(VKTTabbedBarPboardType);
        overlayShown = host->areaDragTargetView()->isVisible();
        EXPECT_TRUE(bar()->isDragOutside());
        EXPECT_EQ(bar()->itemViews().at(1)->alphaValue(), 0.0);
        ASSERT_TRUE(left->dragPlaceholderView());
        EXPECT_TRUE(left->dragPlaceholderView()->isVisible());
        EXPECT_EQ(left->dragPlaceholderView()->objectName(), u"DragPlaceholderView"_s);
        EXPECT_TRUE(left->retainedAreaForDrag());
        source = host->areaDragTargetView() ? bar() : nullptr;
        session.cancel();
    });
    EXPECT_EQ(VKTTabbedBar::indexFromPasteboardData(payload), std::optional<quint64>(1));
    EXPECT_EQ(payload,
              Platform::KeyedArchiver::archivedDataWithRootObject(QVariant(quint64(1)), true));
    EXPECT_TRUE(overlayShown);
    EXPECT_EQ(source, bar());
    EXPECT_EQ(notifications.log, QStringList({ u"start"_s, u"end"_s }));
    EXPECT_EQ(notifications.objects.value(0), static_cast<const void *>(static_cast<VKTArea *>(b)));
    EXPECT_FALSE(host->areaDragTargetView()->isVisible());
    EXPECT_FALSE(left->dragPlaceholderView()->isVisible());
    EXPECT_FALSE(left->retainedAreaForDrag());
    EXPECT_EQ(left->draggedArea(), nullptr);
    EXPECT_FALSE(bar()->isDragging());
    EXPECT_EQ(bar()->itemViews().at(1)->alphaValue(), 1.0);
    EXPECT_EQ(leftChildren(), QList<VKTArea *>({ a, b, c }));
}

struct ReleaseCase
{
    const char *name;
    QPoint releasedAt; // screen point
    bool hostLetsGo;
    bool asked; // the host was asked to let the child leave
    bool slidBack;
};

class TabDraggingReleaseTest : public TabDraggingTest,
                               public ::testing::WithParamInterface<ReleaseCase>
{
};

TEST_P(TabDraggingReleaseTest, ReleaseOverNothingSlidesBackOrLeavesAtTheChildsRectangle)
{
    const ReleaseCase &c = GetParam();
    delegate.allowLeavingWindow = c.hostLetsGo;
    QPoint startWindowPosition;
    QPointF grab;
    dragSecondTabOut([&](Platform::DraggingSession &session) {
        VKTDragEffectManager *manager = left->dragEffectManager();
        ASSERT_TRUE(manager);
        startWindowPosition = manager->window()->pos();
        grab = left->dragAreaOffset();
        QCursor::setPos(c.releasedAt);
        session.moveOutside(QPointF(c.releasedAt));
        EXPECT_EQ(manager->window()->pos(),
                  c.releasedAt
                      - QPoint(int(manager->offset().width()), int(manager->offset().height())));
        session.endOutside(Platform::DragOperationNone);
    });
    VKTDragEffectManager *manager = left->dragEffectManager();
    ASSERT_TRUE(manager);
    const Platform::Rect expected(c.releasedAt.x() - grab.x(), c.releasedAt.y() - grab.y(),
                                  b->view()->width(), b->view()->height());
    EXPECT_EQ(delegate.askedToLeave,
              c.asked ? QList<Platform::Rect>({ expected }) : QList<Platform::Rect>());
    EXPECT_EQ(delegate.left,
              c.asked && c.hostLetsGo ? QList<Platform::Rect>({ expected })
                                      : QList<Platform::Rect>());
    if (c.slidBack)
        EXPECT_EQ(manager->window()->pos(), startWindowPosition);
    else
        EXPECT_NE(manager->window()->pos(), startWindowPosition);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !manager->window()->isVisible(); }));
    EXPECT_EQ(notifications.log, QStringList({ u"start"_s, u"end"_s }));
    EXPECT_EQ(bar()->itemViews().at(1)->alphaValue(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TabDraggingReleaseTest,
    ::testing::Values(ReleaseCase { "OutsideHostAgrees", { 1600, 900 }, true, true, false },
                      ReleaseCase { "OutsideHostRefuses", { 1600, 900 }, false, true, true },
                      ReleaseCase { "OverTheOwnWindow", { 700, 300 }, true, false, true }),
    [](const auto &info) { return std::string(info.param.name); });

// The grab point keeps its place in the picture: the child's rectangle on the screen is where the
// child's view was, moved by the pointer's travel.
TEST_F(TabDraggingTest, ChildsRectangleFollowsThePointerFromItsOwnPlace)
{
    QPoint startPointer;
    QPoint childOnScreen;
    dragSecondTabOut([&](Platform::DraggingSession &session) {
        startPointer = QCursor::pos();
        childOnScreen = b->view()->mapToGlobal(QPoint(0, 0));
        const QPoint released = startPointer + QPoint(900, 700);
        QCursor::setPos(released);
        session.moveOutside(QPointF(released));
        session.endOutside(Platform::DragOperationNone);
    });
    ASSERT_EQ(delegate.left.size(), 1);
    // The drag began 100 points below the press, and the picture was put under the pointer
    // there: the tab keeps to the bar, so the grab point lies 100 points lower than pressed.
    EXPECT_EQ(delegate.left.at(0).origin,
              Platform::Point(childOnScreen.x() + 900, childOnScreen.y() + 800));
}

TEST_F(TabDraggingTest, DropOnTheRightBandOfAnotherTabAreaPutsTheChildThere)
{
    delegate.insertOnDrop = true;
    dragSecondTabOut([&](Platform::DraggingSession &session) {
        VKTAreaDragTargetView *overlay = host->areaDragTargetView();
        // 4 points inside the right edge of "right", half-way down: its root band is the outer
        // 8 points of the host, so x = width − 12 is the band of "right" (16 points).
        const QPointF at(overlay->width() - 12, overlay->height() / 2.0);
        session.moveOver(overlay, overlay, at);
        EXPECT_EQ(overlay->targetArea(), right);
        EXPECT_EQ(overlay->targetSide(), 3u);
        session.release();
    });
    ASSERT_EQ(delegate.drops.size(), 1);
    EXPECT_EQ(
        delegate.drops.at(0),
        std::make_tuple(static_cast<VKTArea *>(b), static_cast<VKTArea *>(right), VKTAreaSide(3)));
    EXPECT_EQ(leftChildren(), QList<VKTArea *>({ a, c }));
    EXPECT_EQ(b->parentArea()->parentArea(), split) << "beside right, in the root split";
    EXPECT_TRUE(delegate.left.isEmpty());
    EXPECT_EQ(notifications.log, QStringList({ u"start"_s, u"end"_s }));
}

// A drop that takes a tab area's last child away prunes that tab area out of the tree while its
// bar is still the drag's source: the tab area must stay alive until the drag has ended.
TEST_F(TabDraggingTest, TabAreaThatLeftItsTreeLivesUntilItsDragEnded)
{
    QPointer<VKTTabArea> watched(left);
    dragSecondTabOut([&](Platform::DraggingSession &session) {
        split->setAreas({ right });
        host->pruneUnnecessaryAreas();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(watched) << "still the drag's source";
        // Taken elsewhere: no slide back, so the missing window does not matter.
        session.endOutside(Platform::DragOperationMove);
        EXPECT_TRUE(watched) << "goes only at the end of the turn";
    });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return watched.isNull(); }));
}

// The window going during the drag: a soft assertion, no slide back, no new window, and the end
// is still announced so that no overlay stays up.
TEST_F(TabDraggingTest, MissingWindowEndsTheDragWithoutANewWindow)
{
    Platform::CapturingDiagnosticsSink sink;
    Platform::Window other;
    auto *otherHost = new VKTAreaHost(QRect(0, 0, 300, 200));
    other.setContentView(otherHost);
    other.show();
    bool otherOverlayShown = false;
    dragSecondTabOut([&](Platform::DraggingSession &session) {
        otherOverlayShown = otherHost->areaDragTargetView()->isVisible();
        left->view()->setParent(nullptr);
        session.moveOutside(QPointF(1700, 900));
        session.endOutside(Platform::DragOperationNone);
    });
    EXPECT_TRUE(otherOverlayShown);
    EXPECT_FALSE(otherHost->areaDragTargetView()->isVisible());
    EXPECT_TRUE(delegate.askedToLeave.isEmpty());
    EXPECT_TRUE(delegate.left.isEmpty());
    EXPECT_EQ(notifications.log, QStringList({ u"start"_s, u"end"_s }));
    EXPECT_FALSE(left->retainedAreaForDrag());
    bool asserted = false;
    for (const auto &event : sink.events())
        asserted = asserted
            || event.properties.value(u"AssertMessage"_s)
                   .toString()
                   .endsWith(u"Missing window instance"_s);
    EXPECT_TRUE(asserted);
    // The view belongs to its controller again; give it back for the tear-down.
    split->setAreas({ right });
}

struct PayloadCase
{
    const char *name;
    QByteArray data;
    std::optional<quint64> index;
};

class TabDragPayloadTest : public ::testing::TestWithParam<PayloadCase>
{
};

TEST_P(TabDragPayloadTest, OnlyAnArchivedWholeNumberIsAnIndex)
{
    EXPECT_EQ(VKTTabbedBar::indexFromPasteboardData(GetParam().data), GetParam().index);
}

QByteArray archived(const QVariant &value)
{
    return Platform::KeyedArchiver::archivedDataWithRootObject(value, false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TabDragPayloadTest,
    ::testing::Values(PayloadCase { "Two", VKTTabbedBar::pasteboardDataForIndex(2), 2 },
                      PayloadCase { "Zero", VKTTabbedBar::pasteboardDataForIndex(0), 0 },
                      PayloadCase { "Empty", QByteArray(), std::nullopt },
                      PayloadCase { "NotAnArchive", QByteArray("1"), std::nullopt },
                      PayloadCase { "String", archived(u"1"_s), std::nullopt },
                      PayloadCase { "Negative", archived(qint64(-1)), std::nullopt },
                      PayloadCase { "TwoToThe63", archived(quint64(1) << 63), std::nullopt },
                      PayloadCase { "Fraction", archived(1.5), std::nullopt },
                      PayloadCase { "List", archived(QVariantList { 1 }), std::nullopt }),
    [](const auto &info) { return std::string(info.param.name); });

// For a tab area filling a window's content in style 0, a child wanted at (100, 100, 400, 300)
// needs the content at (100, 78, 400, 323): the strip above it and the child one point lower.
TEST(TabAreaWindowFrameTest, ContentGeometryAddsTheStripAboveTheChild)
{
    Platform::AnimationContext::setDurationScale(0);
    Platform::Window window;
    auto *tabs = new VKTTabArea;
    tabs->setAreas({ new AreaTestLeaf(u"x"_s) });
    auto *host = new VKTAreaHost(QRect(0, 0, 500, 400));
    window.setContentView(host);
    host->setArea(tabs);
    window.setGeometry(50, 50, 500, 400);
    window.show();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return tabs->view()->width() == 500; }));
    EXPECT_EQ(tabs->windowFrameRectForArea(Platform::Rect(100, 100, 400, 300)),
              Platform::Rect(100, 78, 400, 323));
    VKTTabArea alone;
    EXPECT_EQ(alone.windowFrameRectForArea(Platform::Rect(100, 100, 400, 300)), Platform::Rect());
}

// Real drags under X (xvfb, xcb), driven by xdotool; skipped on other platforms (the suite
// AreasXcbDragTests runs them under xvfb-run).
class TabDragXcbTest : public TabDraggingTest
{
protected:
    void SetUp() override
    {
        if (const QString reason = TavrelTest::xcbPointerUnavailableReason(u"AreasXcbDragTests"_s);
            !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        TabDraggingTest::SetUp();
        delegate.insertOnDrop = true;
        delegate.opensNewWindow = true;
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [this] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
        left->setSelectedArea(b);
        ASSERT_TRUE(TavrelTest::processEventsUntil([this] {
            return bar()->selectedItemIndex() == 1 && bar()->itemViews().size() == 3
                && bar()->itemViews().at(1)->isVisible();
        }));
        QCoreApplication::processEvents();
    }

    // Presses tab b, leaves the bar downwards, moves to \a to (screen) and releases there.
    void dragTabBTo(const QPoint &to)
    {
        VKTTabbedItemView *tab = bar()->itemViews().at(1);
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
        // The end of the drag is what is waited for.
        ASSERT_TRUE(TavrelTest::runXdotool(steps));
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [this] { return notifications.log.contains(u"end"_s) && !bar()->isDragging(); },
            std::chrono::seconds(30)))
            << "the drag never ended: " << notifications.log.join(u' ').toStdString();
        QCoreApplication::processEvents();
    }
};

TEST_F(TabDragXcbTest, TabDroppedOnTheRightBandOfAnotherTabAreaLandsThere)
{
    // 4 points inside the band of "right" (16 points), inside the root's outer 8.
    const QPoint to = right->view()->mapToGlobal(
        QPoint(right->view()->width() - 12, right->view()->height() / 2));
    dragTabBTo(to);
    EXPECT_TRUE(!delegate.drops.isEmpty());
    EXPECT_EQ(left->areas(), QList<VKTArea *>({ a, c }));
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
    const QPoint to(1450, 800);
    dragTabBTo(to);
    ASSERT_TRUE(delegate.newWindow);
    EXPECT_EQ(delegate.newTabs->areas(), QList<VKTArea *>({ b }));
    EXPECT_EQ(left->areas(), QList<VKTArea *>({ a, c }));
    // The child's view lies where the picture showed it: its top-left corner is the release
    // point minus the grab point.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return b->isViewLoaded() && b->view()->isVisible()
            && delegate.newWindow->geometry().topLeft()
            == QPoint(int(delegate.left.value(0).minX()),
                      int(delegate.left.value(0).minY()) + 1 - 23);
    }));
    const QPoint childAt = b->view()->mapToGlobal(QPoint(0, 0));
    EXPECT_NEAR(childAt.x(), delegate.left.value(0).minX(), 1);
    EXPECT_NEAR(childAt.y(), delegate.left.value(0).minY(), 2);
    // The pointer held the tab, which lies in the strip just above the child.
    EXPECT_GT(to.x(), delegate.left.value(0).minX());
    EXPECT_LT(to.x(), delegate.left.value(0).maxX());
    EXPECT_GT(delegate.left.value(0).minY() - to.y(), 0);
    EXPECT_LT(delegate.left.value(0).minY() - to.y(), 24);
}

TEST_F(TabDragXcbTest, ReleasedOverItsOwnWindowSlidesBackAndTheTabReappears)
{
    delegate.refusedSides = { 0, 1, 2, 3, 4 };
    const QPoint to = window.mapToGlobal(QPoint(500, 300));
    dragTabBTo(to);
    EXPECT_FALSE(delegate.newWindow);
    EXPECT_FALSE(!delegate.drops.isEmpty());
    EXPECT_EQ(left->areas(), QList<VKTArea *>({ a, b, c }));
    EXPECT_EQ(left->tabbedBar()->itemViews().at(1)->alphaValue(), 1.0);
    ASSERT_TRUE(left->dragEffectManager());
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !left->dragEffectManager()->window()->isVisible(); }));
    EXPECT_FALSE(left->dragPlaceholderView()->isVisible());
}

} // namespace

namespace {

// What goes during a drag: the source's host with its whole tree, the source's window, the source
// tab area itself, the host of a target. Moves and the end that follow touch none of them, the end
// is announced, and a tab area kept for the drag goes afterwards.
TEST_F(TabDraggingTest, SourceHostDeletedDuringTheDragEndsItQuietly)
{
    Platform::CapturingDiagnosticsSink sink;
    QPointer<VKTTabArea> watched(left);
    dragSecondTabOut([&](Platform::DraggingSession &session) {
        host->setDelegate(nullptr);
        window.setContentView(nullptr);
        delete host;
        host = nullptr;
        session.moveOutside(QPointF(1700, 900));
        session.endOutside(Platform::DragOperationNone);
    });
    EXPECT_EQ(notifications.log, QStringList({ u"start"_s, u"end"_s }));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return watched.isNull(); }));
    // The tree went with its host; an empty one for the tear-down.
    host = new VKTAreaHost(QRect(0, 0, 100, 100));
    window.setContentView(host);
}

TEST_F(TabDraggingTest, TargetHostDeletedDuringTheDrag)
{
    auto other = std::make_unique<Platform::Window>();
    auto *otherHost = new VKTAreaHost(QRect(0, 0, 300, 200));
    other->setContentView(otherHost);
    other->show();
    dragSecondTabOut([&](Platform::DraggingSession &session) {
        EXPECT_TRUE(otherHost->areaDragTargetView()->isVisible());
        other.reset();
        session.moveOutside(QPointF(1700, 900));
        session.endOutside(Platform::DragOperationNone);
    });
    EXPECT_EQ(notifications.log, QStringList({ u"start"_s, u"end"_s }));
    EXPECT_FALSE(left->retainedAreaForDrag());
}

TEST_F(TabDraggingTest, SourceWindowClosedDuringTheDrag)
{
    Platform::CapturingDiagnosticsSink sink;
    dragSecondTabOut([&](Platform::DraggingSession &session) {
        window.close();
        session.moveOutside(QPointF(1700, 900));
        session.endOutside(Platform::DragOperationNone);
    });
    EXPECT_EQ(notifications.log, QStringList({ u"start"_s, u"end"_s }));
    EXPECT_FALSE(left->retainedAreaForDrag());
    EXPECT_EQ(left->areas(), QList<VKTArea *>({ a, b, c }));
}

TEST_F(TabDraggingTest, SourceTabAreaDeletedDuringTheDrag)
{
    dragSecondTabOut([&](Platform::DraggingSession &session) {
        split->setAreas({ right });
        delete left;
        left = nullptr;
        session.moveOutside(QPointF(1700, 900));
        session.endOutside(Platform::DragOperationNone);
    });
    EXPECT_EQ(notifications.log, QStringList({ u"start"_s, u"end"_s }));
    EXPECT_FALSE(host->areaDragTargetView()->isVisible());
}

} // namespace

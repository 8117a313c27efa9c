// VKTAreaDragTargetView, offscreen. A host whose root is a stacked split of two tab areas ("top"
// and "bottom", each with one leaf): a table of points, given in a tab area's own view and read
// in the overlay, against the target they give (the root's left band, the tab area's band of 16
// points, its middle, the divider, and the root's top edge that a stacked split does not offer);
// refused sides highlight nothing; and the drag's source and payload that name the dragged child,
// against sources from elsewhere and payloads that name nothing.

#include "Areas/VKTAreaDragTargetView.h"
#include "Areas/AreaTestSupport.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Areas/VKTTabbedBar.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/PasteboardTypes.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>

using namespace Qt::StringLiterals;

namespace {

class OverlayTestDelegate : public VKTAreaHostDelegate
{
public:
    bool shouldDragAreaAtArea(VKTAreaHost *, VKTArea *, VKTArea *, VKTAreaSide side) override
    {
        return !refuseAll;
    }
    bool refuseAll = false;
};

class VKTAreaDragTargetViewFixture
{
protected:
    VKTAreaDragTargetViewFixture()
    {
        Platform::AnimationContext::setDurationScale(0);
        top->setAreas({ new AreaTestLeaf(u"t"_s) });
        bottom->setAreas({ new AreaTestLeaf(u"b"_s) });
        split->setVertical(false);
        split->setAreas({ top, bottom });
        host = new VKTAreaHost(QRect(0, 0, 400, 401));
        window.setContentView(host);
        window.setGeometry(100, 100, 400, 401);
        host->setDelegate(&delegate);
        host->setArea(split);
        window.show();
        TavrelTest::processEventsUntil([this] {
            return top->isViewLoaded() && bottom->isViewLoaded() && top->view()->height() > 150;
        });
        overlay = host->areaDragTargetView();
        // The payload names the first child of "top".
        payload = VKTTabbedBar::pasteboardDataForIndex(0);
    }
    ~VKTAreaDragTargetViewFixture() { host->setDelegate(nullptr); }

    // Enters the overlay at \a point of \a area's view.
    Platform::DragOperation enterAt(VKTArea *area, const Platform::Point &point)
    {
        return overlay->enterWithSource(top->tabbedBar(), payload,
                                        overlay->convertPointFromView(point, area->view()));
    }

    Platform::Window window;
    VKTAreaHost *host = nullptr;
    VKTAreaDragTargetView *overlay = nullptr;
    OverlayTestDelegate delegate;
    QByteArray payload;
    VKTSplitArea *split = new VKTSplitArea;
    VKTTabArea *top = new VKTTabArea;
    VKTTabArea *bottom = new VKTTabArea;
};

enum class Where { RootLeftBand, TabAreaLeftBand, Middle, Divider, TopEdge };

struct TargetCase
{
    const char *name;
    Where where;
    bool hasTarget;
    bool targetIsRoot;
    quint64 side;
};

class VKTAreaDragTargetViewTest : public VKTAreaDragTargetViewFixture,
                                  public ::testing::TestWithParam<TargetCase>
{
};

TEST_P(VKTAreaDragTargetViewTest, PointGivesTheSideOfTheInnermostBand)
{
    const TargetCase &c = GetParam();
    // "top" is the first child; its view is unflipped: y grows upwards.
    ASSERT_GT(top->view()->mapTo(host, QPoint()).y(), -1);
    const Platform::Rect b = top->view()->bounds();
    Platform::Point point;
    VKTArea *in = top;
    switch (c.where) {
    case Where::RootLeftBand:
        point = Platform::Point(5, b.midY());
        break;
    case Where::TabAreaLeftBand:
        point = Platform::Point(12, b.midY());
        break;
    case Where::Middle:
        point = Platform::Point(b.midX(), b.midY());
        break;
    case Where::Divider:
        // Just beyond the top edge of the second child, between the two.
        in = bottom;
        point = Platform::Point(bottom->view()->bounds().midX(),
                                bottom->view()->bounds().maxY() + 0.5);
        break;
    case Where::TopEdge:
        point = Platform::Point(b.midX(), b.maxY() - 3);
        break;
    }
    const Platform::DragOperation operation = enterAt(in, point);
    EXPECT_EQ(overlay->sourceArea(), top->areas().at(0));
    EXPECT_TRUE(overlay->isTargetActive());
    if (!c.hasTarget) {
        EXPECT_EQ(overlay->targetArea(), nullptr);
        EXPECT_EQ(operation, Platform::DragOperationNone);
        return;
    }
    EXPECT_EQ(operation, Platform::DragOperationMove);
    EXPECT_EQ(overlay->targetArea(), c.targetIsRoot ? static_cast<VKTArea *>(split) : top);
    EXPECT_EQ(overlay->targetSide(), c.side);
}

// The top edge of the first child in a stacked split: the root offers no band there, so the
// child's own top band (side 0) takes it.
INSTANTIATE_TEST_SUITE_P(
    Cases, VKTAreaDragTargetViewTest,
    ::testing::Values(TargetCase { "RootLeftBand", Where::RootLeftBand, true, true, 2 },
                      TargetCase { "TabAreaLeftBand", Where::TabAreaLeftBand, true, false, 2 },
                      TargetCase { "MiddleIsIntoTheTabs", Where::Middle, true, false, 4 },
                      TargetCase { "DividerIsNoTarget", Where::Divider, false, false, 0 },
                      TargetCase { "StackedSplitHasNoTopBand", Where::TopEdge, true, false, 0 }),
    [](const auto &info) { return std::string(info.param.name); });

class VKTAreaDragTargetViewRulesTest : public VKTAreaDragTargetViewFixture, public ::testing::Test
{
};

TEST_F(VKTAreaDragTargetViewRulesTest, RefusedSidesGiveNoTargetAndLeavingClearsIt)
{
    delegate.refuseAll = true;
    EXPECT_EQ(enterAt(top, Platform::Point(5, 100)), Platform::DragOperationNone);
    EXPECT_EQ(overlay->targetArea(), nullptr);
    delegate.refuseAll = false;
    overlay->updateDragTargetForPoint(
        overlay->convertPointFromView(Platform::Point(5, 100), top->view()));
    EXPECT_EQ(overlay->targetArea(), split);
    Platform::DraggingInfo info;
    overlay->draggingExited(info);
    EXPECT_EQ(overlay->targetArea(), nullptr);
    EXPECT_FALSE(overlay->isTargetActive());
    // Outside the root's view there is nothing.
    overlay->updateDragTargetForPoint(Platform::Point(-20, -20));
    EXPECT_EQ(overlay->targetArea(), nullptr);
}

// Only a tabbed bar of this process whose delegate is a tab area, with a payload naming one of
// that tab area's children, makes a drag the overlay takes.
TEST_F(VKTAreaDragTargetViewRulesTest, OnlyATabAreasBarAndAnIndexOfItsChildrenNameTheDraggedArea)
{
    VKTTabbedBar loneBar;
    QObject other;
    struct Case
    {
        const char *name;
        QObject *source;
        QByteArray data;
        bool found;
    };
    const Case cases[] = {
        { "TabAreasBar", top->tabbedBar(), VKTTabbedBar::pasteboardDataForIndex(0), true },
        { "IndexBeyondTheChildren", top->tabbedBar(), VKTTabbedBar::pasteboardDataForIndex(1),
          false },
        { "NoSourceAnotherProgram", nullptr, VKTTabbedBar::pasteboardDataForIndex(0), false },
        { "SourceNotABar", &other, VKTTabbedBar::pasteboardDataForIndex(0), false },
        { "BarWithoutTabArea", &loneBar, VKTTabbedBar::pasteboardDataForIndex(0), false },
        { "NotAnArchive", top->tabbedBar(), QByteArray("\x00\x01", 2), false },
        { "ArchivedText", top->tabbedBar(),
          Platform::KeyedArchiver::archivedDataWithRootObject(u"0"_s, false), false },
    };
    for (const Case &c : cases) {
        VKTArea *found = VKTAreaDragTargetView::draggedAreaForSource(c.source, c.data);
        EXPECT_EQ(found, c.found ? top->areas().at(0) : nullptr) << c.name;
        const Platform::DragOperation operation = overlay->enterWithSource(
            c.source, c.data, overlay->convertPointFromView(Platform::Point(5, 100), top->view()));
        EXPECT_EQ(operation, c.found ? Platform::DragOperationMove : Platform::DragOperationNone)
            << c.name;
        // A refused drag after a taken one: nothing of the first is dropped by the second.
        EXPECT_EQ(overlay->sourceArea(), c.found ? top->areas().at(0) : nullptr) << c.name;
        Platform::DraggingInfo info;
        EXPECT_EQ(overlay->prepareForDragOperation(info), c.found) << c.name;
    }
}

// The same through the events Qt gives the overlay: a drag of another program (no source in this
// process) carrying a tab payload that would name a child is refused on entering, moving and
// dropping, and the tree stays as it was, also with a taken drag entered before it.
TEST_F(VKTAreaDragTargetViewRulesTest, DragOfAnotherProgramIsRefusedThroughItsEvents)
{
    const Platform::Point inBand
        = overlay->convertPointFromView(Platform::Point(5, 100), top->view());
    ASSERT_EQ(enterAt(top, Platform::Point(5, 100)), Platform::DragOperationMove);
    const QList<VKTArea *> before = split->areas();
    QMimeData data;
    data.setData(Platform::PasteboardTypeRegistry::mimeTypeForType(VKTTabbedBarPboardType),
                 payload);
    const QPoint at(int(inBand.x), int(inBand.y));
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(overlay, &enter);
    EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction);
    QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(overlay, &move);
    EXPECT_FALSE(move.isAccepted());
    EXPECT_EQ(overlay->sourceArea(), nullptr);
    QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(overlay, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(split->areas(), before);
    EXPECT_EQ(top->areas().size(), 1);
}

TEST_F(VKTAreaDragTargetViewRulesTest, BandsWidenWithDepth)
{
    EXPECT_EQ(VKTAreaDragTargetView::bandThickness(split), 8);
    EXPECT_EQ(VKTAreaDragTargetView::bandThickness(top), 16);
    EXPECT_EQ(VKTAreaDragTargetView::bandThickness(top->areas().at(0)), 24);
    EXPECT_EQ(overlay->area(), split);
    EXPECT_FALSE(overlay->isVisible()) << "hidden until a tab drag starts";
}

// The overlay is hidden while its host is sized: its own coordinates must still follow, or every
// point of a later drag would be read in the host's first size.
TEST(VKTAreaHostOverlayTest, OverlayFollowsTheHostsSizeWhileHidden)
{
    Platform::Window window;
    auto *host = new VKTAreaHost;
    window.setContentView(host);
    window.resize(500, 300);
    window.show();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return host->width() == 500; }));
    window.resize(640, 320);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return host->width() == 640; }));
    EXPECT_EQ(host->areaDragTargetView()->bounds(), host->bounds());
    EXPECT_EQ(host->areaDragTargetView()->convertPointFromView(Platform::Point(10, 20), host),
              Platform::Point(10, 20));
}

} // namespace

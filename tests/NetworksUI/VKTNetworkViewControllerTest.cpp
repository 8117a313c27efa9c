// The network view controller over a small view model, driven with synthetic mouse events on its
// views: clicks against drags, double clicks, the delayed title editing, toggling selection,
// right clicks, the rubber band, Alt-drags that draw an edge, layouts and the hover report.

#include "NetworksUI/VKTNetworkViewController.h"

#include "NetworksUI/VKTNKEdgeLabelView.h"
#include "NetworksUI/VKTNKNodeView.h"
#include "NetworksUI/VKTNetworkCanvasView.h"
#include "NetworksUI/VKTNetworkContainerView.h"
#include "NetworksUI/VKTNetworkTextView.h"
#include "NetworksUI/VKTNetworkViewControllerDelegate.h"

#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKEdgeViewModel.h"
#include "Networks/VKTNKLayout.h"
#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"

#include "Platform/Foundation/NotificationCenter.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QStyleHints>

using namespace Qt::StringLiterals;

namespace {

// Records what the controller tells its delegate, so that the tests can check how often, with what
// and in which order it was told.
struct Reports : VKTNetworkViewControllerDelegate
{
    std::vector<std::vector<QUuid>> layouts;
    std::vector<QUuid> doubleClicks;
    std::vector<QPointF> rightClicks;
    std::vector<std::pair<size_t, QUuid>> newEdges; // number of sources, target
    // A copy of selectionReports taken inside the right-click call. If it equals the final count,
    // no selection report came after the right click.
    size_t selectionReportsAtRightClick = 0;
    size_t selectionReports = 0;

    void nodeLayoutAttributesDidChangeForUUIDs(VKTNetworkViewController *,
                                               const std::vector<QUuid> &uuids) override
    {
        layouts.push_back(uuids);
    }
    void doubleClickDetectedInNodeViewForUUID(VKTNetworkViewController *,
                                              const QUuid &uuid) override
    {
        doubleClicks.push_back(uuid);
    }
    void selectionDidChangeInNetworkView(VKTNetworkViewController *,
                                         VKTNetworkCanvasView *) override
    {
        ++selectionReports;
    }
    void rightClickDetectedAtPoint(VKTNetworkViewController *, const QPointF &point) override
    {
        rightClicks.push_back(point);
        selectionReportsAtRightClick = selectionReports;
    }
    void didDragNewEdgeFromNodes(VKTNetworkViewController *, const std::vector<Node> &sources,
                                 const Node &target) override
    {
        // Keeps the number of sources and not the nodes; the target is kept by its UUID.
        newEdges.emplace_back(sources.size(), target->UUID());
    }
};

// Three nodes in a row (155 × 60 at x 0, 300, 600) and an edge from the first to the second.
class Controller : public ::testing::Test
{
protected:
    // Fills the model first, then puts the container into a window at the same origin and reloads,
    // so that there are views to receive events. The window is shown because some tests ask for
    // real visibility.
    Controller()
    {
        for (int i = 0; i < 3; ++i) {
            auto node = std::make_shared<VKTNKNodeViewModel>();
            node->setTitle(u"Node %1"_s.arg(i));
            node->layoutAttributes()->setFrame(QRectF(300 * i, 100, 155, 60));
            model->addNodeViewModel(node);
            nodes.push_back(node);
        }
        edge = model->addEdgeViewModelFromNodeViewModel(nodes[0], nodes[1], nullptr);
        edge->setTitle(u"is cause of"_s);
        controller.setDelegate(&reports);
        controller.setNetworkViewModel(model);
        window.resize(1000, 500);
        controller.networkContainerView()->setParent(&window);
        controller.networkContainerView()->setFrame(Platform::Rect(0, 0, 1000, 500));
        controller.reloadNetworkView();
        window.show();
    }

    // Looks the view up on each call, so tests need not hold a pointer across reloads.
    VKTNKNodeView *viewOf(int i)
    {
        return controller.networkCanvasView()->nodeViewForUUID(nodes[size_t(i)]->UUID());
    }

    // Delivers straight to the target with no hit test, as Qt does for a widget that has grabbed
    // the mouse; a drag may therefore use local points far outside the view. The global position
    // is worked out from where the widget is at that moment, so the same local point means another
    // place once the view has moved.
    void send(QWidget *target, QEvent::Type type, QPointF local, Qt::MouseButton button,
              Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
    {
        QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, modifiers);
        QApplication::sendEvent(target, &event);
    }
    void press(QWidget *w, QPointF p, Qt::KeyboardModifiers m = {},
               Qt::MouseButton b = Qt::LeftButton)
    {
        send(w, QEvent::MouseButtonPress, p, b, b, m);
    }
    // As in Qt's own events, a move names no button of its own and only lists the one held down.
    void drag(QWidget *w, QPointF p, Qt::KeyboardModifiers m = {})
    {
        send(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, m);
    }
    void release(QWidget *w, QPointF p, Qt::KeyboardModifiers m = {},
                 Qt::MouseButton b = Qt::LeftButton)
    {
        send(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton, m);
    }
    // Sends no move between press and release. Clicks that follow each other within the
    // double-click interval can count as a double click, which is why most tests wait between
    // them.
    void click(QWidget *w, QPointF p, Qt::KeyboardModifiers m = {})
    {
        press(w, p, m);
        release(w, p, m);
    }
    void hover(QWidget *w, QPointF p)
    {
        send(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, {});
    }
    // The order follows the nodes and not the clicks: in the Shift band below node 2 is selected
    // before node 0, and the result is still 0, 2.
    std::vector<QUuid> selected()
    {
        return controller.networkCanvasView()->UUIDsForSelectedNodes();
    }
    QUuid uuid(int i) const { return nodes[size_t(i)]->UUID(); }
    // Waits, pumping events, until the double-click interval has passed.
    static void letDoubleClickIntervalPass()
    {
        QElapsedTimer timer;
        timer.start();
        // The interval is the platform's own, with 50 ms on top. Events are pumped instead of
        // sleeping, so timers due in the meantime do fire, a pending title edit among them.
        while (timer.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Members are destroyed in reverse order: the controller goes first, while its delegate, the
    // model and the window around its container still exist.
    QWidget window;
    std::shared_ptr<VKTNKNetworkViewModel> model = std::make_shared<VKTNKNetworkViewModel>();
    std::vector<std::shared_ptr<VKTNKNodeViewModel>> nodes;
    std::shared_ptr<VKTNKEdgeViewModel> edge;
    Reports reports;
    VKTNetworkViewController controller;
};

TEST_F(Controller, ClickSelectsAndADragBackToTheStartIsAClick)
{
    click(viewOf(0), { 60, 30 });
    EXPECT_EQ(selected(), (std::vector { uuid(0) }));
    letDoubleClickIntervalPass();
    // Local points: the view moves under the pointer.
    press(viewOf(1), { 60, 30 });
    drag(viewOf(1), { 64, 30 }); // the node 4 to the right
    // After the first step the view is at 304, so local 56 is canvas 360, the point of the press
    // (300 + 60). The view returns to 300, and local 60 at the release is 360 again.
    drag(viewOf(1), { 56, 30 }); // and back
    release(viewOf(1), { 60, 30 });
    EXPECT_EQ(selected(), (std::vector { uuid(1) })) << "moved back to the start: a click";
    // The node did move for a moment, but since it ended as a click no layout is reported and the
    // node does not count as placed by hand.
    EXPECT_TRUE(reports.layouts.empty());
    EXPECT_FALSE(nodes[1]->layoutAttributes()->isPositionedManually());
}

TEST_F(Controller, DraggingASelectedNodeMovesTheSelectionAndReportsIt)
{
    click(viewOf(0), { 60, 30 });
    letDoubleClickIntervalPass();
    // Shift adds the second node to the selection; a plain click would replace it.
    click(viewOf(1), { 60, 30 }, Qt::ShiftModifier);
    EXPECT_EQ(selected().size(), 2u);
    letDoubleClickIntervalPass();
    // No modifier, on a node that is selected already: the press must not reduce the selection to
    // this node, or the other would stay behind.
    press(viewOf(1), { 60, 30 });
    drag(viewOf(1), { 70, 40 });
    // The view has moved by 10, 10 with the drag, so this local point now lies another 10, 10
    // further on the canvas. The frames checked next moved by 10 only: a release moves nothing.
    release(viewOf(1), { 70, 40 });
    EXPECT_EQ(nodes[0]->layoutAttributes()->frame().topLeft(), QPointF(10, 110));
    EXPECT_EQ(nodes[1]->layoutAttributes()->frame().topLeft(), QPointF(310, 110));
    ASSERT_EQ(reports.layouts.size(), 1u);
    EXPECT_EQ(reports.layouts.front().size(), 2u);
    EXPECT_EQ(reports.layouts.front().front(), uuid(1)) << "the dragged node first";
    EXPECT_TRUE(nodes[0]->layoutAttributes()->isPositionedManually());
    EXPECT_TRUE(nodes[1]->layoutAttributes()->isPositionedManually());
    EXPECT_EQ(selected().size(), 2u);
}

TEST_F(Controller, DraggingAnUnselectedNodeMovesOnlyIt)
{
    click(viewOf(0), { 60, 30 });
    letDoubleClickIntervalPass();
    press(viewOf(2), { 60, 30 });
    // The view starts at 600 and goes 10 to the left, to 590. The selected node 0 stays, as the
    // drag did not begin on a selected node.
    drag(viewOf(2), { 50, 30 });
    release(viewOf(2), { 50, 30 });
    EXPECT_EQ(nodes[2]->layoutAttributes()->frame().x(), 590);
    EXPECT_EQ(nodes[0]->layoutAttributes()->frame().x(), 0);
}

TEST_F(Controller, DoubleClickIsReportedAndStartsNoTitleEditing)
{
    click(viewOf(0), { 60, 25 });
    // No wait in between, and both are plain presses and releases: no double-click event of Qt's
    // is sent, so the controller has to recognise the pair itself.
    click(viewOf(0), { 60, 25 });
    EXPECT_EQ(reports.doubleClicks, (std::vector { uuid(0) }));
    EXPECT_FALSE(controller.isTitleEditingPending());
}

TEST_F(Controller, QuickClickOnTheOnlySelectedTitleEditsItLater)
{
    click(viewOf(0), { 60, 30 });
    // Without the wait the next click would make a double click, which starts no editing.
    letDoubleClickIntervalPass();
    VKTNKNodeView *view = viewOf(0);
    // Brings the text frames up to date before titleFrame() is read for the point to click.
    view->updateTextFrames();
    const QPointF onTitle = view->titleFrame().center();
    click(view, onTitle);
    EXPECT_TRUE(controller.isTitleEditingPending());
    QElapsedTimer timer;
    timer.start();
    VKTNetworkCanvasView *canvas = controller.networkCanvasView();
    // Gives up after 3 seconds, so a missing editor fails the assertion below and does not hang
    // the run.
    while (!canvas->nodeTitleEditingTextView() && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_NE(canvas->nodeTitleEditingTextView(), nullptr);
    EXPECT_EQ(canvas->nodeViewWhoseTitleIsBeingEdited(), view);
    // The editor must not open at once, as a second click could still make this a double click.
    // The timer starts only after the click, so the real delay is, if anything, a little longer
    // than measured.
    EXPECT_GE(timer.elapsed(), 500);
}

TEST_F(Controller, QuickClickWithTwoSelectedDoesNotEditTheTitle)
{
    click(viewOf(0), { 60, 30 });
    letDoubleClickIntervalPass();
    click(viewOf(1), { 60, 30 }, Qt::ControlModifier);
    letDoubleClickIntervalPass();
    // The click does land on the title, so the second selected node is what prevents the editing.
    viewOf(0)->updateTextFrames();
    click(viewOf(0), viewOf(0)->titleFrame().center());
    EXPECT_FALSE(controller.isTitleEditingPending());
    EXPECT_EQ(selected().size(), 2u) << "a plain click on a selected node keeps the selection";
}

TEST_F(Controller, ShiftAndControlClicksToggle)
{
    click(viewOf(0), { 60, 30 });
    letDoubleClickIntervalPass();
    click(viewOf(1), { 60, 30 }, Qt::ControlModifier);
    EXPECT_EQ(selected().size(), 2u);
    letDoubleClickIntervalPass();
    // A modifier click on a selected node takes it out and leaves the rest, here node 1.
    click(viewOf(0), { 60, 30 }, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector { uuid(1) }));
    letDoubleClickIntervalPass();
    // A plain click on an unselected node replaces the whole selection.
    click(viewOf(2), { 60, 30 });
    EXPECT_EQ(selected(), (std::vector { uuid(2) }));
}

TEST_F(Controller, RightClickSelectsTheNodeBeforeItIsReported)
{
    click(viewOf(0), { 60, 30 });
    letDoubleClickIntervalPass();
    // Node 1 is not selected yet, so the right click has to change the selection from node 0 to
    // it.
    press(viewOf(1), { 60, 30 }, {}, Qt::RightButton);
    release(viewOf(1), { 60, 30 }, {}, Qt::RightButton);
    EXPECT_EQ(selected(), (std::vector { uuid(1) }));
    ASSERT_EQ(reports.rightClicks.size(), 1u);
    // The point is reported in canvas coordinates: local (60, 30) in a view at (300, 100).
    EXPECT_EQ(reports.rightClicks.front(), QPointF(360, 130));
    EXPECT_EQ(reports.selectionReportsAtRightClick, reports.selectionReports);
    letDoubleClickIntervalPass();
    // Meta-click on empty canvas: a right click that deselects everything.
    VKTNetworkCanvasView *canvas = controller.networkCanvasView();
    // The nodes lie between y 100 and 160, so y 400 is empty canvas.
    click(canvas, { 450, 400 }, Qt::MetaModifier);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(reports.rightClicks.size(), 2u);
}

TEST_F(Controller, RubberBandSelectsTheNodesWhoseCentresItHolds)
{
    VKTNetworkCanvasView *canvas = controller.networkCanvasView();
    // Selects a node that the band will not reach, to show that a plain band drops the earlier
    // selection.
    click(viewOf(2), { 60, 30 });
    letDoubleClickIntervalPass();
    // The band's fixed corner is the first drag step's point.
    press(canvas, { 10, 10 });
    drag(canvas, { 11, 11 });
    drag(canvas, { 500, 300 });
    // The centres are at x 77.5, 377.5 and 677.5, all at y 130. A band from 11 to 500 holds the
    // first two.
    EXPECT_EQ(selected(), (std::vector { uuid(0), uuid(1) }));
    drag(canvas, { 200, 300 });
    // The selection follows the band while the button is still down: drawn back to x 200, it lets
    // node 1 go again.
    EXPECT_EQ(selected(), (std::vector { uuid(0) }));
    release(canvas, { 200, 300 });
    letDoubleClickIntervalPass();
    // With Shift the band only adds.
    click(viewOf(2), { 60, 30 });
    letDoubleClickIntervalPass();
    press(canvas, { 10, 10 }, Qt::ShiftModifier);
    drag(canvas, { 11, 11 }, Qt::ShiftModifier);
    drag(canvas, { 200, 300 }, Qt::ShiftModifier);
    // The band holds only the centre of node 0; node 2 stays selected from the click before.
    release(canvas, { 200, 300 }, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector { uuid(0), uuid(2) }));
}

TEST_F(Controller, AltDragFromASelectedNodeDrawsAnEdgeAndMovesNothing)
{
    click(viewOf(0), { 60, 30 });
    letDoubleClickIntervalPass();
    // Alt on a selected node makes the drag draw an edge; without it the same drag would move the
    // node.
    press(viewOf(0), { 60, 30 }, Qt::AltModifier);
    drag(viewOf(0), { 400, 30 }, Qt::AltModifier); // over the third node (canvas x 660)
    EXPECT_NE(controller.networkCanvasView()->canvasViewForLiveDraggingEdge(), nullptr);
    // Node 0 is at (0, 100), so this is canvas (650, 130), within node 2, which spans x 600 to
    // 755.
    drag(viewOf(0), { 650, 30 }, Qt::AltModifier);
    release(viewOf(0), { 650, 30 }, Qt::AltModifier);
    EXPECT_EQ(nodes[0]->layoutAttributes()->frame().x(), 0);
    ASSERT_EQ(reports.newEdges.size(), 1u);
    // One selected node gives one source, and the target is the node under the release.
    EXPECT_EQ(reports.newEdges.front(), std::pair(size_t(1), uuid(2)));
    EXPECT_EQ(controller.networkCanvasView()->canvasViewForLiveDraggingEdge(), nullptr);
    EXPECT_EQ(selected(), (std::vector { uuid(0) })) << "the release changes no selection";
}

TEST_F(Controller, LayoutsOfAllNodesOrOfTheSelection)
{
    controller.switchToLayoutWithType(VKTNKLayoutTypeAlignTop, false);
    ASSERT_EQ(reports.layouts.size(), 1u);
    // The tops are all at 100 already, so no node moves; the delegate is still told, with an empty
    // list.
    EXPECT_TRUE(reports.layouts.back().empty());
    controller.switchToLayoutWithType(VKTNKLayoutTypeGrid, false);
    EXPECT_EQ(reports.layouts.back().size(), 3u);
    EXPECT_FALSE(controller.networkCanvasView()->isAnimating());
    // Without animation the views are at their new places when the call returns. They take the
    // integral frame, which need not equal the frame of the attributes.
    EXPECT_EQ(viewOf(0)->frame().toQRectF(), nodes[0]->layoutAttributes()->integralFrame());
    controller.switchToLayoutWithType(3, false); // no such layout: the nodes are still reported
    EXPECT_EQ(reports.layouts.back().size(), 3u);
}

TEST_F(Controller, AnimatedLayoutEndsAtTheLayoutsCentres)
{
    controller.switchToLayoutWithType(VKTNKLayoutTypeCircular, true);
    // The animation has begun when the call returns, so the loop below cannot end before it
    // starts.
    EXPECT_TRUE(controller.networkCanvasView()->isAnimating());
    QElapsedTimer timer;
    timer.start();
    while (controller.networkCanvasView()->isAnimating() && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(controller.networkCanvasView()->isAnimating());
    // Rules out a jump straight to the end: the animation has to last at least 400 ms.
    EXPECT_GE(timer.elapsed(), 400);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(viewOf(i)->frame().toQRectF(),
                  nodes[size_t(i)]->layoutAttributes()->integralFrame());
}

TEST_F(Controller, HoverReportsEachChangeOfObjectOnce)
{
    int posts = 0;
    // The centre is shared by the whole process, so the observer is tied to this controller and
    // notes only its posts.
    auto observer = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTNetworkViewMousedOverNetworkObjectChangedNotification, &controller,
        [&](const Platform::Notification &) { ++posts; });
    VKTNetworkCanvasView *canvas = controller.networkCanvasView();
    // The edge runs at y 130 from node 0's right side at 155 to node 1's left side at 300, with
    // its middle near 227. At 170 the pointer is on the line and clear of the label.
    hover(canvas, { 170, 130 }); // on the edge between the first two nodes, beside its label
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(controller.mousedOverNetworkObject(), edge);
    // Still the same edge: moving along an object posts nothing.
    hover(canvas, { 175, 130 });
    EXPECT_EQ(posts, 1);
    hover(viewOf(2), { 50, 30 });
    EXPECT_EQ(posts, 2);
    hover(viewOf(2), { 55, 30 });
    EXPECT_EQ(posts, 2);
    // Leaving for empty canvas is a change too, to no object at all.
    hover(canvas, { 450, 400 });
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(controller.mousedOverNetworkObject(), nullptr);
    // The lambda refers to the local posts, while the fixture's controller outlives this function.
    // Left registered, the observer could write to a variable that is gone.
    Platform::NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(Controller, ZoomedOutPointerFindsNodesAndTheirZonesInCanvasPoints)
{
    // At half size the views are half as large on the screen; hover, moves and resizes still
    // work in canvas points.
    controller.networkContainerView()->setMagnification(0.5);
    VKTNKNodeView *view = viewOf(1); // canvas frame (300, 100, 155, 60), 78 × 30 on the screen
    // Events carry screen points, so the canvas point (145, 50) of the view is sent as (72.5, 25).
    const QPointF corner = QPointF(145, 50) * 0.5; // the bottom-right corner of its outline box
    hover(view, corner);
    EXPECT_EQ(controller.mousedOverNetworkObject(), nodes[1]);
    press(view, corner);
    // Ten screen points are 20 canvas points at half size, so 155 × 60 becomes 175 × 80. The
    // top-left corner stays, and with it the meaning of the local points.
    drag(view, corner + QPointF(10, 10));
    release(view, corner + QPointF(10, 10));
    EXPECT_EQ(nodes[1]->layoutAttributes()->frame(), QRectF(300, 100, 175, 80));
    EXPECT_TRUE(nodes[1]->layoutAttributes()->isResizedManually());
    // The rectangle lies 10 inside the new frame on each side: 175 − 20 by 80 − 20.
    EXPECT_EQ(view->visibleViewRect(), QRectF(10, 10, 155, 60)) << "drawn at its canvas size";
}

// An edge's title cleared hides its label (the canvas lets go of it) and given again shows it: the
// label the controller keeps for the edge stays alive whether or not the deferred deletions ran
// in between, and the one shown is a live child of the canvas.
TEST_F(Controller, ALabelHiddenByClearingItsTitleShowsAgainWhenItComesBack)
{
    // Both rounds use the same controller and edge. The first lets deferred deletions run while
    // the label is hidden, the second holds them back until it is shown again.
    for (const bool eventsRunWhileHidden : { true, false }) {
        SCOPED_TRACE(eventsRunWhileHidden ? "events run while hidden" : "no events while hidden");
        VKTNetworkCanvasView *canvas = controller.networkCanvasView();
        const QUuid uuid = edge->UUID();
        // The first round leaves another title behind, so each round starts from this one.
        edge->setTitle(u"is cause of"_s);
        controller.reloadNetworkView();
        // A QPointer, because the test asks later whether the label has been deleted; a plain
        // pointer could not tell.
        const QPointer<VKTNKEdgeLabelView> shown
            = controller.viewForEdgeLabelWithUUID(canvas, uuid);
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->parentWidget(), canvas);

        edge->setTitle(QString());
        controller.reloadNetworkView();
        EXPECT_EQ(controller.viewForEdgeLabelWithUUID(canvas, uuid), nullptr);
        // The label is no longer a child of the canvas, not just hidden in it.
        EXPECT_TRUE(canvas->findChildren<VKTNKEdgeLabelView *>().isEmpty());
        // Deletions asked for with deleteLater() wait as events; this delivers them now, so a
        // label put up for deletion when it was hidden would die here.
        if (eventsRunWhileHidden)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown) << "the controller still holds the hidden label";

        edge->setTitle(u"is part of"_s);
        controller.reloadNetworkView();
        // Runs in both rounds, with the label in use again. In the second round a deletion still
        // waiting from the time it was hidden would strike now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QPointer<VKTNKEdgeLabelView> again
            = controller.viewForEdgeLabelWithUUID(canvas, uuid);
        ASSERT_TRUE(again);
        // Exactly one label: no old one is left in the canvas beside the one shown.
        EXPECT_EQ(canvas->findChildren<VKTNKEdgeLabelView *>(),
                  QList<VKTNKEdgeLabelView *> { again.data() });
        EXPECT_EQ(again->title(), u"is part of"_s);
        EXPECT_TRUE(again->isVisible());
    }
}

// A label the canvas never shows (its edge has no title) is the controller's own: it goes with the
// controller, as do the views the canvas took.
TEST(ControllerViews, ViewsTheCanvasNeverTookGoWithTheController)
{
    // Looks through all widgets of the application and not the canvas's children, since a label
    // that the canvas let go of has no place there.
    const auto networkViews = [] {
        QSet<QWidget *> views;
        for (QWidget *widget : QApplication::allWidgets())
            if (qobject_cast<VKTNKNodeView *>(widget) || qobject_cast<VKTNKEdgeLabelView *>(widget))
                views.insert(widget);
        return views;
    };
    // Views that other tests may have left alive are taken off the count below.
    const QSet<QWidget *> before = networkViews();
    QList<QPointer<QWidget>> made;
    {
        auto model = std::make_shared<VKTNKNetworkViewModel>();
        std::vector<std::shared_ptr<VKTNKNodeViewModel>> nodes;
        for (int i = 0; i < 3; ++i) {
            auto node = std::make_shared<VKTNKNodeViewModel>();
            node->layoutAttributes()->setFrame(QRectF(300 * i, 100, 155, 60));
            model->addNodeViewModel(node);
            nodes.push_back(node);
        }
        model->addEdgeViewModelFromNodeViewModel(nodes[0], nodes[1], nullptr)
            ->setTitle(u"is cause of"_s);
        const auto cleared = model->addEdgeViewModelFromNodeViewModel(nodes[1], nodes[2], nullptr);
        cleared->setTitle(u"is part of"_s);
        // An edge without a title has no label to show: none is made for it.
        model->addEdgeViewModelFromNodeViewModel(nodes[0], nodes[2], nullptr);
        // Declared after the model and inside the block: it is destroyed at the closing brace,
        // ahead of the model, and the check after the block looks at what it left.
        VKTNetworkViewController controller;
        controller.setNetworkViewModel(model);
        controller.networkContainerView()->setFrame(Platform::Rect(0, 0, 1000, 500));
        controller.reloadNetworkView();
        // A title cleared: the canvas gives its label back, the controller keeps it.
        cleared->setTitle(QString());
        controller.reloadNetworkView();
        // Collected while the controller lives, as QPointers: each goes null when its view is
        // deleted.
        for (QWidget *view : networkViews() - before)
            made.append(view);
        ASSERT_EQ(made.size(), 5) << "three nodes and two labels";
    }
    // Every pointer has to be null by now. The class name is read only when the check fails, and
    // then the view still exists.
    for (const QPointer<QWidget> &view : std::as_const(made))
        EXPECT_TRUE(view.isNull()) << view->metaObject()->className();
}

} // namespace

// The network canvas over a small data source of node views and edges: selection reports, the
// stacking of raised nodes, the shift into the positive quadrant, resizing against the minimum
// size, the colours of a live edge by its validation, and the labels during an animation.

#include "NetworksUI/VKTNetworkCanvasView.h"

#include "NetworksUI/VKTNKEdgeCanvasView.h"
#include "NetworksUI/VKTNKEdgeLabelView.h"
#include "NetworksUI/VKTNKNetworkViewDataSource.h"
#include "NetworksUI/VKTNKNodeView.h"
#include "NetworksUI/VKTNetworkTextView.h"

#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Pasteboard.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// Node views at given frames, and edges between consecutive ones, each with a label.
struct Source : VKTNKNetworkViewDataSource, VKTNKNetworkViewDelegate
{
    // A QPointer goes null by itself when its view is deleted, so a test can delete a node view
    // and leave its slot in the list.
    std::vector<QPointer<VKTNKNodeView>> nodes;
    // The attributes object of an edge is shared: the same one is held here, by the layout
    // attributes of both its nodes and by its label.
    std::vector<std::pair<QUuid, std::shared_ptr<VKTNKEdgeLayoutAttributes>>> edges;
    // Runs parallel to edges: addEdge appends one entry to each, so labels[i] belongs to edges[i].
    std::vector<QPointer<VKTNKEdgeLabelView>> labels;
    int selectionReports = 0;
    std::vector<std::pair<QString, QUuid>> titles;
    int offsetReports = 0;
    // The answer given to every validation of a live edge. The flag below is what
    // hasEdgeDragValidation reports; it starts false, so a test that wants an answer used sets
    // both.
    qint64 validation = VKTNKEdgeDragNoTarget;
    bool validates = false;

    // Builds a view without a parent, and layout attributes that carry the same UUID and frame.
    // Tests reach a node now through the view and now through its attributes, so the two have to
    // agree. zIndex is the stacking rank: 1 is the front, larger ranks lie further back, and 0
    // lies behind all of them.
    VKTNKNodeView *addNode(QRectF frame, quint64 zIndex = 0)
    {
        auto *view = new VKTNKNodeView(Platform::Rect(frame), 0);
        auto attributes = std::make_shared<VKTNKNodeLayoutAttributes>();
        attributes->setFrame(frame);
        attributes->setZIndex(zIndex);
        view->setUUID(QUuid::createUuid());
        attributes->setUUID(view->UUID());
        view->setLayoutAttributes(attributes);
        nodes.emplace_back(view);
        return view;
    }
    // Makes an edge from tail to head. The attributes' constructor takes the head first, the
    // reverse of this method's parameters, so swapping them here would turn the edge round.
    void addEdge(VKTNKNodeView *tail, VKTNKNodeView *head)
    {
        auto edge = std::make_shared<VKTNKEdgeLayoutAttributes>(head->layoutAttributes(),
                                                                tail->layoutAttributes());
        edge->setColor(Qt::black);
        head->layoutAttributes()->addEdgeLayoutAttributes(edge);
        tail->layoutAttributes()->addEdgeLayoutAttributes(edge);
        const QUuid uuid = QUuid::createUuid();
        // The one UUID names both the edge and its label: it is the key by which
        // layoutAttributesForEdgeWithUUID and viewForEdgeLabelWithUUID find the two.
        edges.emplace_back(uuid, edge);
        auto *label = new VKTNKEdgeLabelView;
        label->setUUID(uuid);
        label->setEdgeLayoutAttributes(edge);
        label->setTitle(u"is cause of"_s);
        labels.emplace_back(label);
    }

    std::vector<VKTNKNodeView *> nodeViewsForNetworkView(VKTNetworkCanvasView *) override
    {
        std::vector<VKTNKNodeView *> result;
        // The slot of a deleted view is handed on as a null pointer, so the canvas also meets a
        // list with a gap in it.
        for (const auto &node : nodes)
            result.push_back(node);
        return result;
    }
    std::vector<QUuid> edgeUUIDsForNetworkView(VKTNetworkCanvasView *) override
    {
        std::vector<QUuid> result;
        for (const auto &[uuid, edge] : edges)
            result.push_back(uuid);
        return result;
    }
    std::shared_ptr<VKTNKEdgeLayoutAttributes>
    layoutAttributesForEdgeWithUUID(VKTNetworkCanvasView *, const QUuid &uuid) override
    {
        for (const auto &[each, edge] : edges) {
            if (each == uuid)
                return edge;
        }
        return nullptr;
    }
    VKTNKEdgeLabelView *viewForEdgeLabelWithUUID(VKTNetworkCanvasView *, const QUuid &uuid) override
    {
        for (const auto &label : labels) {
            // A label deleted in the meantime leaves a null entry, which is skipped before its
            // UUID is read.
            if (label && label->UUID() == uuid)
                return label;
        }
        return nullptr;
    }
    quint64 numberOfNodesInNetworkView(VKTNetworkCanvasView *) override { return nodes.size(); }
    quint64 numberOfAutomaticallyPositionedNodesInNetworkView(VKTNetworkCanvasView *) override
    {
        return 0;
    }

    void networkViewDidChangeOffset(VKTNetworkCanvasView *) override { ++offsetReports; }
    void selectedNetworkObjectsDidChangeInNetworkView(VKTNetworkCanvasView *) override
    {
        ++selectionReports;
    }
    void updatedTitle(VKTNetworkCanvasView *, const QString &title, const QUuid &uuid) override
    {
        titles.emplace_back(title, uuid);
    }
    bool hasEdgeDragValidation() const override { return validates; }
    qint64 validateEdgeDragFromPoint(VKTNetworkCanvasView *, const QPointF &,
                                     const QPointF &) override
    {
        return validation;
    }
};

class Canvas : public ::testing::Test
{
protected:
    Canvas()
    {
        canvas.setDataSource(&source);
        canvas.setDelegate(&source);
    }

    // The node views from back to front.
    std::vector<VKTNKNodeView *> stacking() const
    {
        // Qt keeps a widget's children in stacking order: raise() moves a child to the end of the
        // list and lower() to its start. The list therefore reads from back to front, and labels
        // or a title editor among the children are passed over.
        std::vector<VKTNKNodeView *> order;
        for (QObject *child : canvas.children()) {
            if (auto *view = qobject_cast<VKTNKNodeView *>(child))
                order.push_back(view);
        }
        return order;
    }

    // Declared before the canvas and so destroyed after it: the canvas has a live data source and
    // delegate for its whole life.
    Source source;
    VKTNetworkCanvasView canvas { Platform::Rect(0, 0, 400, 300) };
};

TEST_F(Canvas, ReloadReportsOnlyAChangedSelection)
{
    VKTNKNodeView *a = source.addNode(QRectF(10, 10, 100, 50));
    source.addNode(QRectF(200, 10, 100, 50));
    // Set on the attributes behind the canvas's back, so the first report has to come from the
    // reload that discovers it.
    a->layoutAttributes()->setSelected(true);
    canvas.reloadData();
    EXPECT_EQ(source.selectionReports, 1);
    // The same node is still selected, so this reload adds no report.
    canvas.reloadData();
    EXPECT_EQ(source.selectionReports, 1);
    // Only the list entry goes; the view itself is not deleted here. The next reload no longer
    // finds the node, the selection shrinks from one node to none, and that is the second report.
    source.nodes.erase(source.nodes.begin());
    canvas.reloadData();
    EXPECT_EQ(source.selectionReports, 2);
    EXPECT_TRUE(canvas.UUIDsForSelectedNodes().empty());
}

TEST_F(Canvas, BulkSelectionReportsOnce)
{
    source.addNode(QRectF(10, 10, 100, 50));
    source.addNode(QRectF(200, 10, 100, 50));
    canvas.reloadData();
    // With nothing selected there is nothing to change, and the call stays silent.
    canvas.deselectAllNetworkObjects();
    EXPECT_EQ(source.selectionReports, 0);
    canvas.selectAllNodes();
    // Two nodes became selected, but the delegate hears of it once, not once for each node.
    EXPECT_EQ(source.selectionReports, 1);
    EXPECT_EQ(canvas.UUIDsForSelectedNodes().size(), 2u);
    canvas.selectAllNodes();
    // All nodes were selected already, yet the call reports again, unlike a reload that finds the
    // selection as it was.
    EXPECT_EQ(source.selectionReports, 2);
    canvas.deselectAllNetworkObjects();
    EXPECT_EQ(source.selectionReports, 3);
    canvas.selectNodeForUUID(source.nodes[0]->UUID());
    EXPECT_EQ(source.selectionReports, 4);
    EXPECT_TRUE(source.nodes[0]->layoutAttributes()->isSelected());
}

TEST_F(Canvas, BringingTheBackmostToTheFrontKeepsTheOthersOrder)
{
    // The names give the place in the stack, not the order of adding: rank 1 is in front, 3 at the
    // back of the ranked ones, and the last node has no rank (0).
    VKTNKNodeView *front = source.addNode(QRectF(10, 10, 100, 50), 1);
    VKTNKNodeView *middle = source.addNode(QRectF(20, 20, 100, 50), 2);
    VKTNKNodeView *back = source.addNode(QRectF(30, 30, 100, 50), 3);
    VKTNKNodeView *never = source.addNode(QRectF(40, 40, 100, 50), 0);
    canvas.reloadData();
    // Back to front: 0 first, then the ranks downwards, 3, 2, 1.
    EXPECT_EQ(stacking(), (std::vector { never, back, middle, front }));
    canvas.bringNodeViewToFront(back);
    // The raised node takes rank 1 and those that were before it each move back by one: 1 becomes
    // 2 and 2 becomes 3. They keep their order among themselves.
    EXPECT_EQ(back->layoutAttributes()->zIndex(), 1u);
    EXPECT_EQ(front->layoutAttributes()->zIndex(), 2u);
    EXPECT_EQ(middle->layoutAttributes()->zIndex(), 3u);
    // Rank 0 is left out of the renumbering. Were it counted up with the others, the node would
    // get rank 1 and tie with the raised one.
    EXPECT_EQ(never->layoutAttributes()->zIndex(), 0u);
    EXPECT_TRUE(canvas.isNodeViewFrontmost(back));
    canvas.reloadData();
    EXPECT_EQ(stacking(), (std::vector { never, middle, front, back }));
}

// After every reload the subviews are the labels in the data source's order, then the node views
// back to front, whatever order the reload found them in.
TEST_F(Canvas, AReloadStacksLabelsThenNodesByZIndex)
{
    // Two nodes share rank 0, so the data source's order has to decide between them: a before d.
    // Then come rank 2 and rank 1, which gives a, d, b, c.
    VKTNKNodeView *a = source.addNode(QRectF(10, 10, 100, 50), 0);
    VKTNKNodeView *b = source.addNode(QRectF(200, 10, 100, 50), 2);
    VKTNKNodeView *c = source.addNode(QRectF(10, 200, 100, 50), 1);
    VKTNKNodeView *d = source.addNode(QRectF(200, 200, 100, 50), 0);
    source.addEdge(a, b);
    source.addEdge(c, d);
    // The canvas is never shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() asks whether a child would show if the canvas did, and so leaves out a title
    // editor that was hidden after use.
    const auto subviews = [&] {
        std::vector<QWidget *> order;
        for (QObject *child : canvas.children())
            if (auto *widget = qobject_cast<QWidget *>(child);
                widget && widget->isVisibleTo(&canvas))
                order.push_back(widget);
        return order;
    };
    // Takes the node views alone and puts the two labels in front of them, as labels lie behind
    // every node.
    const auto expect = [&](std::vector<QWidget *> nodes) {
        std::vector<QWidget *> order { source.labels[0], source.labels[1] };
        order.insert(order.end(), nodes.begin(), nodes.end());
        EXPECT_EQ(subviews(), order);
    };
    canvas.reloadData();
    expect({ a, d, b, c });
    canvas.reloadData();
    expect({ a, d, b, c });
    // Subviews found out of order: a label above the nodes, a node at the back.
    source.labels[0]->raise();
    c->lower();
    canvas.reloadData();
    expect({ a, d, b, c });
    // New stacking ranks, and a node view replaced by a new one.
    a->layoutAttributes()->setZIndex(3);
    d->layoutAttributes()->setZIndex(1);
    c->layoutAttributes()->setZIndex(0);
    // Deleting the view takes it out of the canvas's children at once. The data source keeps an
    // empty slot, so the next reload gets the list a, null, c, d, e.
    delete source.nodes[1].data();
    source.nodes[1] = nullptr;
    // The ranks are now c 0, a 3, e 2, d 1, hence the order c, a, e, d expected after the reload.
    VKTNKNodeView *e = source.addNode(QRectF(400, 10, 100, 50), 2);
    canvas.reloadData();
    expect({ c, a, e, d });

    // A reload that changes no stacking moves no view, also once a title edit has put the
    // editor above them.
    struct Moves : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Qt sends ZOrderChange to a widget that is raised or lowered, so a reload that
            // restacks views needlessly shows up here even if they end in the right order.
            count += event->type() == QEvent::ZOrderChange;
            // False lets the event go on to the view; the filter only counts.
            return false;
        }
    } moves;
    // Only the labels and node views visible now are watched. The title editor does not exist yet,
    // so raising it later does not count.
    for (QWidget *view : subviews())
        view->installEventFilter(&moves);
    canvas.reloadData();
    EXPECT_EQ(moves.count, 0);
    // Editing takes the title of the one selected node, so a selection has to come first.
    canvas.selectNodeForUUID(e->UUID());
    canvas.beginEditingTitleForSelectedNode();
    ASSERT_NE(canvas.nodeTitleEditingTextView(), nullptr);
    canvas.endEditingTitleForSelectedNode();
    canvas.reloadData();
    expect({ c, a, e, d });
    // The hidden editor is still a child of the canvas, lying after the views in the list. The
    // reload must not take that for a wrong order and raise the views over it.
    EXPECT_EQ(moves.count, 0);
    // The next edit shows the editor above the views again.
    canvas.beginEditingTitleForSelectedNode();
    EXPECT_EQ(canvas.children().back(), canvas.nodeTitleEditingTextView());
    canvas.endEditingTitleForSelectedNode();
}

TEST_F(Canvas, NodeDraggedLeftOfTheOriginShiftsEveryNode)
{
    VKTNKNodeView *a = source.addNode(QRectF(10, 10, 100, 50));
    VKTNKNodeView *b = source.addNode(QRectF(200, 10, 100, 50));
    canvas.reloadData();
    // The move alone may leave a node at a negative position; the checks for the shift follow
    // updateNetworkSize.
    canvas.moveNodeView(a, QSizeF(-50, 0)); // to x = −40
    canvas.updateNetworkSize();
    EXPECT_EQ(source.offsetReports, 1);
    EXPECT_EQ(a->layoutAttributes()->frame().x(), 0);
    // All nodes shift by the 40 that were missing: the dragged one from −40 to 0, the other from
    // 200 to 240. Their distance stays as the drag left it.
    EXPECT_EQ(b->layoutAttributes()->frame().x(), 240);
    EXPECT_EQ(a->frame().toQRectF(), QRectF(0, 10, 100, 50));
    // The shifted second node ends at 240 + 100 = 340, and the canvas has to reach at least that
    // far.
    EXPECT_GE(canvas.width(), 340);
    // Nothing is left of the origin any more, so a second call neither shifts nor reports.
    canvas.updateNetworkSize();
    EXPECT_EQ(source.offsetReports, 1);
}

TEST_F(Canvas, ResizingFromTheLeftStopsAtTheMinimumWidth)
{
    VKTNKNodeView *view = source.addNode(QRectF(100, 10, 150, 60));
    canvas.reloadData();
    // Has to precede the resize steps: they add up from here, and the sizes below are measured
    // against the frame at this moment, x from 100 to 250, 150 wide.
    canvas.nodeViewWillBeginLiveResize(view);
    // With 7 the left edge follows the movement and the right edge stays at 250. A movement to the
    // right therefore makes the node narrower.
    canvas.resizeNodeView(view, QSizeF(50, 0), 7); // 100 wide
    EXPECT_EQ(view->layoutAttributes()->frame(), QRectF(150, 10, 100, 60));
    canvas.resizeNodeView(view, QSizeF(50, 0), 7); // would be 50: held at 80, right edge fixed
    EXPECT_EQ(view->layoutAttributes()->frame(), QRectF(170, 10, 80, 60));
    // The accumulated movement grows to 110 although the frame is already held at 80. If the
    // surplus were dropped, the edge would start to move back too early in the next step.
    canvas.resizeNodeView(view, QSizeF(10, 0), 7);
    EXPECT_EQ(view->layoutAttributes()->frame(), QRectF(170, 10, 80, 60));
    // 150 − 70 is exactly the minimum of 80. A width reckoned from the current frame instead would
    // be 80 + 40 = 120 here.
    canvas.resizeNodeView(view, QSizeF(-40, 0), 7); // back to 70 accumulated: 80 again
    EXPECT_EQ(view->layoutAttributes()->frame().right(), 250);
    canvas.resizeNodeView(view, QSizeF(-30, 0), 7); // 40 accumulated: 110 wide
    // 150 − 40 = 110 wide, and 250 − 110 puts the left edge at 140.
    EXPECT_EQ(view->layoutAttributes()->frame(), QRectF(140, 10, 110, 60));
    canvas.nodeViewDidEndLiveResize(view);
    EXPECT_FALSE(canvas.nodeViewInLiveResize());
}

TEST_F(Canvas, LiveEdgeColourFollowsItsValidation)
{
    VKTNKNodeView *a = source.addNode(QRectF(10, 10, 100, 50));
    canvas.reloadData();
    canvas.selectNodeForUUID(a->UUID());
    canvas.beginLiveDraggingOfEdgeFromNodeView(a);
    ASSERT_NE(canvas.canvasViewForLiveDraggingEdge(), nullptr);
    // Fetches the edge's attributes afresh on each call, so it gives the colour after the latest
    // drag step.
    auto colour = [&] {
        return canvas.canvasViewForLiveDraggingEdge()
            ->layoutAttributeTuples()
            .front()
            .edgeLayoutAttributes->color();
    };
    // Before the first movement the edge has the same colour as over an accepted target.
    EXPECT_EQ(colour(), VKTInterfaceColor::calibratedRed_0_035_green_0_315_blue_0_815_alpha_0_8());
    canvas.liveDragEdgeHeadToPoint(QPointF(300, 200));
    // The source offers no validation yet, and the moved edge takes the fainter shade, alpha 0.6
    // in place of 0.8.
    EXPECT_EQ(colour(), VKTInterfaceColor::calibratedRed_0_035_green_0_315_blue_0_815_alpha_0_6());
    EXPECT_EQ(canvas.canvasViewForLiveDraggingEdge()
                  ->layoutAttributeTuples()
                  .front()
                  .headLayoutAttributes->center(),
              QPointF(300, 200));
    // The colour is read after a drag step, so the flag and the answer are set before the next
    // one.
    source.validates = true;
    source.validation = VKTNKEdgeDragRefused;
    canvas.liveDragEdgeHeadToPoint(QPointF(310, 200));
    EXPECT_EQ(colour(), VKTInterfaceColor::calibratedRed_0_5_green_0_5_blue_0_5_alpha_0_5());
    source.validation = VKTNKEdgeDragAccepted;
    canvas.liveDragEdgeHeadToPoint(QPointF(320, 200));
    EXPECT_EQ(colour(), VKTInterfaceColor::calibratedRed_0_035_green_0_315_blue_0_815_alpha_0_8());
    // The node itself does not move.
    EXPECT_EQ(a->layoutAttributes()->frame(), QRectF(10, 10, 100, 50));
    canvas.endLiveDraggingOfEdge();
    EXPECT_EQ(canvas.canvasViewForLiveDraggingEdge(), nullptr);
}

TEST_F(Canvas, LabelsHideWhileAnimatingAndComeBackAtTheirEdges)
{
    VKTNKNodeView *a = source.addNode(QRectF(0, 0, 100, 50));
    VKTNKNodeView *b = source.addNode(QRectF(300, 0, 100, 50));
    source.addEdge(a, b);
    canvas.reloadData();
    VKTNKEdgeLabelView *label = source.labels.front();
    // isVisible() is true only when all ancestors are shown too, so the canvas needs to be on the
    // screen for the checks that follow.
    canvas.show();
    EXPECT_TRUE(label->isVisible());
    canvas.setIsAnimating(true);
    EXPECT_FALSE(label->isVisible());
    // The node moves 200 down while the label is hidden. The end of the animation therefore has to
    // place the label anew, not merely show it where it was.
    b->layoutAttributes()->setCenter(QPointF(350, 225));
    canvas.setIsAnimating(false);
    EXPECT_TRUE(label->isVisible());
    const QPointF centre = label->frame().toQRectF().center();
    const QPointF edgeCentre = source.edges.front().second->visibleCenter();
    EXPECT_NEAR(centre.x(), edgeCentre.x(), 1.0);
    EXPECT_NEAR(centre.y(), edgeCentre.y(), 1.0);
}

TEST_F(Canvas, TitleEditorCoversTheTitleAndReportsAChangedTitleOnce)
{
    VKTNKNodeView *a = source.addNode(QRectF(20, 30, 155, 60));
    VKTNKNodeView *b = source.addNode(QRectF(220, 30, 155, 60));
    QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
    a->setIcon(icon);
    a->setTitlePrefix(u"3"_s);
    a->setTitle(u"Joy"_s);
    canvas.reloadData();
    canvas.selectNodeForUUID(a->UUID());
    // Selecting by UUID adds to the selection, so two nodes are selected now.
    canvas.selectNodeForUUID(b->UUID());
    canvas.beginEditingTitleForSelectedNode();
    EXPECT_EQ(canvas.nodeTitleEditingTextView(), nullptr) << "two selected nodes: no editor";

    canvas.deselectNodeForUUID(b->UUID());
    canvas.beginEditingTitleForSelectedNode();
    VKTNetworkTextView *editor = canvas.nodeTitleEditingTextView();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(canvas.nodeViewWhoseTitleIsBeingEdited(), a);
    EXPECT_EQ(editor->toPlainText(), u"Joy"_s);
    // The title is selected when the editor opens, so typing replaces it.
    EXPECT_TRUE(editor->textCursor().hasSelection());
    // From the content's left edge (under the icon and prefix), the title's width and at least
    // its height and 1 more: as high as the text it shows, which starts at its left edge.
    const QRectF title = a->titleFrame().translated(20, 30);
    // titleFrame() is in the node view's coordinates; adding the node's origin (20, 30) brings it
    // to the canvas's. A widget's geometry is whole numbers, and toAlignedRect() gives the
    // smallest such rectangle that holds the title.
    const QRect covered
        = QRectF(title.x(), title.y(), title.width(), title.height() + 1).toAlignedRect();
    EXPECT_EQ(editor->geometry().topLeft(), covered.topLeft());
    EXPECT_EQ(editor->width(), covered.width());
    EXPECT_GE(editor->height(), covered.height());
    EXPECT_GE(editor->height(), QFontMetrics(editor->font()).height());
    EXPECT_EQ(editor->verticalScrollBar()->value(), 0);
    // cursorRect() is in the viewport's coordinates, so the start of the text is mapped to the
    // editor before its x is checked: a negative value would mean that the first letter is cut
    // off.
    QTextCursor start(editor->document());
    EXPECT_GE(editor->viewport()->mapTo(editor, editor->cursorRect(start).topLeft()).x(), 0);

    // Cleared: the old title stays, nothing is reported.
    editor->setPlainText(QString());
    canvas.endEditingTitleForSelectedNode();
    EXPECT_EQ(a->title(), u"Joy"_s);
    EXPECT_TRUE(source.titles.empty());
    EXPECT_FALSE(editor->isVisibleTo(&canvas));

    // Return ends an edit with a new title: reported once, however often editing ends.
    canvas.beginEditingTitleForSelectedNode();
    // The pointer from the first edit is still good: the canvas hides its editor after an edit and
    // uses it again.
    editor->setPlainText(u"Delight"_s);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent() delivers at once, so Return has already ended the edit when the next line asks
    // to end it again.
    QApplication::sendEvent(editor, &enter);
    canvas.endEditingTitleForSelectedNode();
    ASSERT_EQ(source.titles.size(), 1u);
    EXPECT_EQ(source.titles.front(), std::pair(u"Delight"_s, a->UUID()));
    EXPECT_EQ(a->title(), u"Delight"_s);
    EXPECT_FALSE(editor->isEditable());

    // A reload keeps the editor for the next edit.
    canvas.reloadData();
    EXPECT_EQ(canvas.nodeTitleEditingTextView(), editor);

    // On a magnified canvas the text is as large as the node's title there.
    canvas.setMagnification(0.5);
    canvas.beginEditingTitleForSelectedNode();
    // At magnification 0.5 the editor's font is half the title font's pixel size.
    EXPECT_EQ(editor->font().pixelSize(), a->titleFont().pixelSize() / 2);
    EXPECT_GE(editor->height(), QFontMetrics(editor->font()).height());
    canvas.endEditingTitleForSelectedNode();
}

TEST_F(Canvas, PDFHoldsTheNodesAtFullSize)
{
    EXPECT_TRUE(canvas.PDFOfBoundingRect().isEmpty()) << "no nodes: no picture";
    VKTNKNodeView *a = source.addNode(QRectF(20, 30, 155, 60));
    // Together the two nodes span (20, 30) to (475, 190), which is 455 wide and 160 high. The page
    // starts at 0, 0, so the margin before the first node is not part of it.
    VKTNKNodeView *b = source.addNode(QRectF(320, 130, 155, 60));
    source.addEdge(a, b);
    canvas.reloadData();
    Platform::Pasteboard *pasteboard
        = Platform::Pasteboard::pasteboardWithName(u"VKTNetworkCanvasViewTest"_s);
    // Emptied first, so that the data read back below comes from this write.
    pasteboard->clearContents();
    ASSERT_TRUE(canvas.writePDFToPasteboard(pasteboard));
    const QByteArray pdf = pasteboard->dataForType(VKTNetworkCanvasView::pasteboardTypePDF());
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // One page of the nodes' union, 455 × 160 points.
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 455.000000 160.000000]"))
        << pdf.left(2000).toStdString();
}

TEST(VKTNKEdgeLabelView, ShadeFollowsTheEdgesOpacityAndTheSizeIsKept)
{
    VKTNKEdgeLabelView label;
    auto edge = std::make_shared<VKTNKEdgeLayoutAttributes>();
    // The text is a grey of 1 − opacity: alpha 0.5 gives 0.5 in red and green alike, although the
    // edge has 0.2 and 0.4 there. The edge's hue does not show.
    edge->setColor(QColor::fromRgbF(0.2f, 0.4f, 0.9f, 0.5f));
    label.setEdgeLayoutAttributes(edge);
    EXPECT_NEAR(label.textColor().redF(), 0.5, 0.01);
    EXPECT_NEAR(label.textColor().greenF(), 0.5, 0.01);
    // The label is not told of the change. Opaque black, alpha 1, gives shade 0 when the colour is
    // next asked for.
    edge->setColor(Qt::black);
    EXPECT_EQ(label.textColor(), QColor(Qt::black));
    label.setTitle(u"is part of"_s);
    const QSizeF size = label.sizeThatFits();
    EXPECT_GT(size.width(), 4);
    EXPECT_EQ(label.cachedSizeThatFits(), size);
    label.setTitle(u"is a much longer relation"_s);
    // A new title drops the kept size to 0 × 0, which stands until sizeThatFits() measures again.
    // A size kept over the change would fit the old, shorter text.
    EXPECT_EQ(label.cachedSizeThatFits(), QSizeF(0, 0));
    EXPECT_GT(label.sizeThatFits().width(), size.width());
}

} // namespace

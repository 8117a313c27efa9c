/*
 * Shows a network on one canvas: node and label views are child widgets, while the canvas paints
 * the edges itself. reloadData() fills lists of views and layout attributes with lookups by UUID,
 * and the other methods work on those, so it has to run first. The attributes hold place,
 * selection and stacking rank; a move or resize goes into them first, then to the view, the
 * connected edges and the labels. The canvas size follows only when updateNetworkSize() runs. Live
 * resizing and edge dragging are begin, step and end sequences that share state between their
 * calls.
 */
#include "NetworksUI/VKTNetworkCanvasView.h"

#include "NetworksUI/NetworksUILogging.h"
#include "NetworksUI/VKTNKEdgeCanvasView.h"
#include "NetworksUI/VKTNKEdgeLabelView.h"
#include "NetworksUI/VKTNKNetworkViewDataSource.h"
#include "NetworksUI/VKTNKNodeView.h"
#include "NetworksUI/VKTNetworkTextView.h"

#include "Networks/VKTGeometry.h"
#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKEdgePainter.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/ClipView.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/Foundation/Log.h"

#include <QBuffer>
#include <QEvent>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

VKTNKNetworkViewDataSource::~VKTNKNetworkViewDataSource() = default;
VKTNKNetworkViewDelegate::~VKTNKNetworkViewDelegate() = default;

VKTNetworkCanvasView::VKTNetworkCanvasView(const Platform::Rect &frame, QWidget *parent)
    : VKTNKView(frame, parent)
{
    setPostsFrameChangedNotifications(true);
    setPostsBoundsChangedNotifications(true);
    setShouldRasterizeLayer(true);
    setWantsTrackingArea(true);
}

VKTNetworkCanvasView::~VKTNetworkCanvasView() = default;

// Rebuilds the canvas in a fixed order: lists and lookups, removal of stale children, parenting,
// frames and stacking, then the size, and last the delegate. Views that the data source returns
// again stay children throughout. Without a data source the old content is kept.
void VKTNetworkCanvasView::reloadData()
{
    if (!m_dataSource) {
        TAVREL_LOG(lcNetworksUI, Info).noquote()
            << QStringLiteral("%1  The dataSource property must not be nil.")
                   .arg(QStringLiteral("-[VKTNetworkCanvasView reloadData]"));
        return;
    }
    // Drags are cancelled while the old list still holds the views; after the clear they could no
    // longer be reached from here.
    for (const auto &view : m_nodeViews) {
        if (view)
            view->cancelInteractions();
    }
    const QSet<QUuid> previousNodes = m_selectedNodes;
    const QSet<QUuid> previousEdges = m_selectedEdges;

    m_nodeViews.clear();
    m_nodeIndexes.clear();
    m_nodeLayoutAttributes.clear();
    QSet<QUuid> selectedNodes;
    const std::vector<VKTNKNodeView *> views = m_dataSource->nodeViewsForNetworkView(this);
    for (VKTNKNodeView *view : views) {
        // A null view, or a second view with a UUID already seen, is passed over: the first one
        // wins. The second is not in the kept set below, so it is removed if it was a child of the
        // canvas.
        if (!view || m_nodeIndexes.contains(view->UUID()))
            continue;
        // Taken before the view is appended, so this is the position it is about to get.
        // m_nodeViews and m_nodeLayoutAttributes must grow together, as one index serves both.
        m_nodeIndexes.insert(view->UUID(), qsizetype(m_nodeViews.size()));
        m_nodeViews.emplace_back(view);
        m_nodeLayoutAttributes.push_back(view->layoutAttributes());
        if (view->layoutAttributes() && view->layoutAttributes()->isSelected())
            selectedNodes.insert(view->UUID());
    }
    m_selectedNodes = selectedNodes;

    m_edgeLabelViews.clear();
    m_edgeLayoutAttributes.clear();
    m_edgeIndexes.clear();
    QSet<QUuid> selectedEdges;
    for (const QUuid &uuid : m_dataSource->edgeUUIDsForNetworkView(this)) {
        auto attributes = m_dataSource->layoutAttributesForEdgeWithUUID(this, uuid);
        // Edges without attributes are left out here, so later loops can use the stored pointer
        // without a null test.
        if (!attributes || m_edgeIndexes.contains(uuid))
            continue;
        m_edgeIndexes.insert(uuid, qsizetype(m_edgeLayoutAttributes.size()));
        m_edgeLayoutAttributes.emplace_back(uuid, attributes);
        if (attributes->isSelected())
            selectedEdges.insert(uuid);
        if (VKTNKEdgeLabelView *label = m_dataSource->viewForEdgeLabelWithUUID(this, uuid))
            m_edgeLabelViews.push_back(label);
    }
    m_selectedEdges = selectedEdges;

    // The subviews: the labels, then the node views, in the data source's order; nothing else.
    QSet<QWidget *> kept;
    for (VKTNKEdgeLabelView *label : m_edgeLabelViews)
        kept.insert(label);
    for (const auto &view : m_nodeViews)
        kept.insert(view);
    // A copy of the list, because lower() and setParent() change the canvas's own child list
    // during the loop.
    const QObjectList children = this->children();
    for (QObject *child : children) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && widget == m_nodeTitleEditingTextView.data()) {
            // The title editor is kept for the next edit, out of sight and behind the views
            // (an edit raises it): left on top, it would make every reload restack them all.
            widget->hide();
            widget->lower();
            continue;
        }
        // An overlay left from an edge drag is not in the kept set either and goes the same way.
        // deleteLater() waits for the event loop, so a view whose own event handler led to this
        // reload outlives that handler.
        if (widget && !kept.contains(widget)) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
    }
    std::vector<QWidget *> stacked;
    stacked.reserve(m_edgeLabelViews.size() + m_nodeViews.size());
    // Labels come first in the list, which puts them below the node views.
    for (VKTNKEdgeLabelView *label : m_edgeLabelViews) {
        if (label->parentWidget() != this)
            label->setParent(this);
        stacked.push_back(label);
    }
    // New node views join in their stacking order, which spares raising them into it.
    for (VKTNKNodeView *view : nodeViewsInStackingOrder()) {
        if (view->parentWidget() != this)
            view->setParent(this);
        stacked.push_back(view);
    }
    for (const auto &view : m_nodeViews)
        view->updateFrameFromLayoutAttributesAnimated(false);
    raiseInOrder(stacked);
    // Qt hides a widget when its parent changes, so new views need an explicit show().
    for (QWidget *view : stacked)
        view->show();
    updateNetworkSize();
    sortNodeViewsByZIndex();
    update();
    // Reported last, when lists, frames and size agree, since the delegate may ask the canvas
    // about them. A reload that leaves both sets equal stays silent.
    if (m_selectedNodes != previousNodes || m_selectedEdges != previousEdges)
        notifyDelegateOfSelectionChange();
}

quint64 VKTNetworkCanvasView::numberOfNodes() const
{
    return m_dataSource
        ? m_dataSource->numberOfNodesInNetworkView(const_cast<VKTNetworkCanvasView *>(this))
        : 0;
}

std::vector<VKTNKNodeView *> VKTNetworkCanvasView::nodeViews() const
{
    std::vector<VKTNKNodeView *> result;
    for (const auto &view : m_nodeViews) {
        if (view)
            result.push_back(view);
    }
    return result;
}

// Takes every node view the canvas still holds, without testing whether it is on screen.
// updateNetworkSize() depends on that when it shifts the whole network.
std::vector<QUuid> VKTNetworkCanvasView::UUIDsForVisibleNodeViews() const
{
    std::vector<QUuid> result;
    for (const auto &view : m_nodeViews) {
        if (view)
            result.push_back(view->UUID());
    }
    return result;
}

VKTNKNodeView *VKTNetworkCanvasView::nodeViewForUUID(const QUuid &uuid) const
{
    const auto found = m_nodeIndexes.constFind(uuid);
    return found == m_nodeIndexes.constEnd() ? nullptr : m_nodeViews[size_t(*found)].data();
}

std::shared_ptr<VKTNKNodeLayoutAttributes>
VKTNetworkCanvasView::nodeAttributesFor(const QUuid &uuid) const
{
    const auto found = m_nodeIndexes.constFind(uuid);
    return found == m_nodeIndexes.constEnd() ? nullptr : m_nodeLayoutAttributes[size_t(*found)];
}

std::shared_ptr<VKTNKEdgeLayoutAttributes>
VKTNetworkCanvasView::edgeLayoutAttributesForUUID(const QUuid &uuid) const
{
    const auto found = m_edgeIndexes.constFind(uuid);
    return found == m_edgeIndexes.constEnd() ? nullptr
                                             : m_edgeLayoutAttributes[size_t(*found)].second;
}

std::vector<QUuid> VKTNetworkCanvasView::UUIDsForSelectedNodes() const
{
    // In the order of the reload, so that whatever reads them sees the same order every time.
    std::vector<QUuid> result;
    for (const auto &view : m_nodeViews) {
        if (view && m_selectedNodes.contains(view->UUID()))
            result.push_back(view->UUID());
    }
    // Selected UUIDs that the last reload did not bring are added at the end instead of being left
    // out.
    for (const QUuid &uuid : m_selectedNodes) {
        if (!m_nodeIndexes.contains(uuid))
            result.push_back(uuid);
    }
    return result;
}

std::vector<QUuid> VKTNetworkCanvasView::UUIDsForSelectedEdges() const
{
    std::vector<QUuid> result;
    for (const auto &[uuid, attributes] : m_edgeLayoutAttributes) {
        if (m_selectedEdges.contains(uuid))
            result.push_back(uuid);
    }
    for (const QUuid &uuid : m_selectedEdges) {
        if (!m_edgeIndexes.contains(uuid))
            result.push_back(uuid);
    }
    return result;
}

std::vector<QUuid> VKTNetworkCanvasView::UUIDsForSelectedNetworkObjects() const
{
    std::vector<QUuid> result = UUIDsForSelectedNodes();
    const std::vector<QUuid> edges = UUIDsForSelectedEdges();
    result.insert(result.end(), edges.begin(), edges.end());
    return result;
}

void VKTNetworkCanvasView::selectLayoutAttributes(bool selected, unsigned type, const QUuid &uuid)
{
    // Type 0 stands for nodes and 1 for edges. The UUID set and the selected flag in the
    // attributes change together, as reloadData() rebuilds the set from the flags.
    if (type == 0 || type == 1) {
        QSet<QUuid> &set = type == 0 ? m_selectedNodes : m_selectedEdges;
        if (selected)
            set.insert(uuid);
        else
            set.remove(uuid);
        if (type == 0) {
            if (auto attributes = nodeAttributesFor(uuid))
                attributes->setSelected(selected);
            if (VKTNKNodeView *view = nodeViewForUUID(uuid))
                view->update();
        } else {
            if (auto attributes = edgeLayoutAttributesForUUID(uuid))
                attributes->setSelected(selected);
            // Edges have no view of their own, so the canvas has to repaint itself.
            update();
        }
    }
    if (!m_bulkSelectionChangeInProgress)
        notifyDelegateOfSelectionChange();
}

void VKTNetworkCanvasView::deselectAllNetworkObjects()
{
    if (m_selectedNodes.isEmpty() && m_selectedEdges.isEmpty())
        return;
    m_bulkSelectionChangeInProgress = true;
    // Runs over a copy because the calls remove from the set. The bulk flag holds back a report
    // per object: three nodes and two edges give one report, not five.
    for (const QUuid &uuid : QSet<QUuid>(m_selectedNodes))
        deselectNodeForUUID(uuid);
    for (const QUuid &uuid : QSet<QUuid>(m_selectedEdges))
        deselectEdgeForUUID(uuid);
    // Called with the flag still set, so a selection changed through selectLayoutAttributes() in
    // the delegate's callback brings no further report.
    notifyDelegateOfSelectionChange();
    m_bulkSelectionChangeInProgress = false;
}

// Edges are deselected first, which leaves a selection of nodes alone. Unlike
// deselectAllNetworkObjects(), this reports even when nothing changed.
void VKTNetworkCanvasView::selectAllNodes()
{
    m_bulkSelectionChangeInProgress = true;
    for (const QUuid &uuid : QSet<QUuid>(m_selectedEdges))
        deselectEdgeForUUID(uuid);
    for (const auto &view : m_nodeViews) {
        if (view)
            selectNodeForUUID(view->UUID());
    }
    notifyDelegateOfSelectionChange();
    m_bulkSelectionChangeInProgress = false;
}

void VKTNetworkCanvasView::notifyDelegateOfSelectionChange()
{
    if (m_delegate)
        m_delegate->selectedNetworkObjectsDidChangeInNetworkView(this);
}

bool VKTNetworkCanvasView::isNodeViewFrontmost(const VKTNKNodeView *view) const
{
    return view && view->layoutAttributes() && view->layoutAttributes()->zIndex() == 1;
}

// With A at 3, B at 2 and C at 1 from back to front, bringing B forward gives B 1 and C 2, while A
// keeps 3. Nodes below the view need no new number, because they already have larger ranks or 0.
void VKTNetworkCanvasView::bringNodeViewToFront(VKTNKNodeView *view)
{
    if (!view || !view->layoutAttributes())
        return;
    view->layoutAttributes()->setZIndex(1);
    // Every raised node above it in the stacking goes one further back.
    bool above = false;
    for (QObject *child : children()) {
        if (child == view) {
            above = true;
            continue;
        }
        auto *other = qobject_cast<VKTNKNodeView *>(child);
        if (above && other && other->layoutAttributes() && other->layoutAttributes()->zIndex() != 0)
            other->layoutAttributes()->setZIndex(other->layoutAttributes()->zIndex() + 1);
    }
    // Must follow the loop: raising moves the view to the end of the child list, and then no node
    // would count as above it.
    view->raise();
}

void VKTNetworkCanvasView::raiseInOrder(const std::vector<QWidget *> &views)
{
    // Raising each view in turn puts them on top in this order, above every other subview. The
    // views at the start that are already so (in order, above every subview not listed) stay
    // where they are: only the rest are raised, which a reload that changes no stacking spares
    // entirely (each raise walks the canvas's subviews).
    QHash<const QWidget *, qsizetype> listed;
    listed.reserve(qsizetype(views.size()));
    for (size_t i = 0; i < views.size(); ++i)
        listed.insert(views[i], qsizetype(i));
    // -1 marks a view that is not found among the children. It can never exceed the previous
    // position, so the run of views in place stops there and the view gets raised.
    std::vector<qsizetype> positions(views.size(), -1);
    qsizetype lastUnlisted = -1;
    const QObjectList &children = this->children();
    for (qsizetype at = 0; at < children.size(); ++at) {
        const auto *widget = qobject_cast<const QWidget *>(children[at]);
        if (!widget)
            continue;
        const auto found = listed.constFind(widget);
        if (found == listed.cend())
            lastUnlisted = at;
        else
            positions[size_t(found.value())] = at;
    }
    // Example: children X, A, C, B and the wanted order A, B, C. X is unlisted at 0; A at 1 and B
    // at 3 are in place; C at 2 is not above 3, so C alone is raised and the result is X, A, B, C.
    size_t inPlace = 0;
    for (qsizetype previous = lastUnlisted; inPlace < views.size() && positions[inPlace] > previous;
         ++inPlace)
        previous = positions[inPlace];
    for (size_t i = inPlace; i < views.size(); ++i)
        views[i]->raise();
}

std::vector<VKTNKNodeView *> VKTNetworkCanvasView::nodeViewsInStackingOrder() const
{
    std::vector<VKTNKNodeView *> order = nodeViews();
    auto rank = [](const VKTNKNodeView *view) {
        return view->layoutAttributes() ? view->layoutAttributes()->zIndex() : quint64(0);
    };
    // Back to front: never-raised nodes first, then raised ones from the largest rank to 1; equal
    // ranks keep the reload's order.
    std::stable_sort(order.begin(), order.end(),
                     [&](const VKTNKNodeView *a, const VKTNKNodeView *b) {
                         // Zero is handled apart, since a plain descending sort would put
                         // never-raised nodes in front. Ranks 0, 2, 1, 0, 3 come out as 0, 0, 3,
                         // 2, 1.
                         const quint64 ra = rank(a), rb = rank(b);
                         if ((ra == 0) != (rb == 0))
                             return ra == 0;
                         return ra > rb;
                     });
    return order;
}

void VKTNetworkCanvasView::sortNodeViewsByZIndex()
{
    const std::vector<VKTNKNodeView *> order = nodeViewsInStackingOrder();
    raiseInOrder(std::vector<QWidget *>(order.cbegin(), order.cend()));
    // The edge-drag overlay belongs above the nodes, so raising them must be followed by raising
    // it.
    if (m_canvasViewForLiveDraggingEdge)
        m_canvasViewForLiveDraggingEdge->raise();
}

void VKTNetworkCanvasView::moveNodeForUUID(const QUuid &uuid, const QSizeF &delta)
{
    const auto attributes = nodeAttributesFor(uuid);
    if (!attributes)
        return;
    // The view takes its frame from the attributes, so the centre changes first. The canvas is not
    // resized here; a move past its edge needs updateNetworkSize() afterwards.
    attributes->setCenter(attributes->center() + QPointF(delta.width(), delta.height()));
    if (VKTNKNodeView *view = nodeViewForUUID(uuid))
        view->updateFrameFromLayoutAttributesAnimated(false);
    updateLayoutAttributesForEdgesConnectedToNodeWithLayoutAttributes(*attributes);
    update();
}

void VKTNetworkCanvasView::moveNodeView(VKTNKNodeView *view, const QSizeF &delta)
{
    if (view)
        moveNodeForUUID(view->UUID(), delta);
}

void VKTNetworkCanvasView::moveSelectedNodesByDelta(const QSizeF &delta)
{
    for (const QUuid &uuid : UUIDsForSelectedNodes())
        moveNodeForUUID(uuid, delta);
}

void VKTNetworkCanvasView::updateLayoutAttributesForEdgesConnectedToNodeWithLayoutAttributes(
    const VKTNKNodeLayoutAttributes &attributes)
{
    // Labels are placed from their edge's attributes, so the edges are brought up to date first.
    for (const auto &edge : attributes.layoutAttributesOfEdges())
        edge->update();
    updateEdgeLabelPositions();
}

void VKTNetworkCanvasView::updateEdgeLabelPositions()
{
    for (VKTNKEdgeLabelView *label : m_edgeLabelViews)
        label->updateFrameFromLayoutAttributesAnimated(false);
}

void VKTNetworkCanvasView::nodeViewWillBeginLiveResize(VKTNKNodeView *view)
{
    // The starting frame is kept for the whole gesture, and resizeNodeView() sums its deltas
    // against it. Both flags start clear, so the first step below the minimum is recognised as the
    // first.
    m_nodeViewInLiveResize = true;
    m_nodeLayoutAttributesFrameWhenResizingBegan
        = view && view->layoutAttributes() ? view->layoutAttributes()->frame() : QRectF(0, 0, 0, 0);
    m_absoluteResizeDelta = QSizeF(0, 0);
    m_widthTooSmall = false;
    m_heightTooSmall = false;
}

void VKTNetworkCanvasView::resizeNodeView(VKTNKNodeView *view, const QSizeF &delta, qint64 zone)
{
    if (!view || !view->layoutAttributes())
        return;
    const auto &attributes = view->layoutAttributes();
    // Deltas are summed and applied to the starting frame, not the current one. A node 120 wide
    // with a minimum of 80, dragged in by 70, would be 50 and is held at 80; dragging back by 20
    // proposes 70 and still shows 80, so the edge waits for the pointer to return.
    m_absoluteResizeDelta += delta;
    const QRectF proposed
        = VKTRectResize(m_nodeLayoutAttributesFrameWhenResizingBegan, m_absoluteResizeDelta.width(),
                        m_absoluteResizeDelta.height(), zone);
    const QSizeF minimum = view->minimumSize();
    const QRectF current = attributes->frame();
    const bool wasWidthTooSmall = m_widthTooSmall;
    const bool wasHeightTooSmall = m_heightTooSmall;
    m_widthTooSmall = minimum.width() > proposed.width();
    m_heightTooSmall = minimum.height() > proposed.height();
    QRectF result = proposed;
    QRectF base = current;
    const bool leftZone = zone == 0 || zone == 6 || zone == 7;
    const bool topZone = zone == 0 || zone == 1 || zone == 2;
    if (m_widthTooSmall) {
        if (wasWidthTooSmall) {
            // Already held at the minimum: in a left zone the proposed x would go on following the
            // pointer and push the node along, so the current x is used. setX() moves the left
            // edge alone and thereby changes the width, so setWidth() has to come second.
            result.setX(current.x());
            result.setWidth(minimum.width());
        } else {
            // First step below the minimum: the current frame shrinks by what is left. From 90
            // wide to a minimum of 80 the change is -10, passed as +10 for a left zone, where a
            // move to the right makes the node narrower.
            const double change = minimum.width() - current.width();
            result = VKTRectResize(current, leftZone ? -change : change, 0, zone);
            base = result;
        }
    }
    if (m_heightTooSmall) {
        if (wasHeightTooSmall) {
            result.setY(base.y());
            result.setHeight(minimum.height());
        } else {
            // base carries the width held in the branch above, so a corner drag that reaches both
            // limits in one step keeps both.
            const double change = minimum.height() - current.height();
            result = VKTRectResize(base, 0, topZone ? -change : change, zone);
        }
    }
    attributes->setFrame(result);
    view->updateFrameFromLayoutAttributesAnimated(false);
    updateLayoutAttributesForEdgesConnectedToNodeWithLayoutAttributes(*attributes);
    update();
}

void VKTNetworkCanvasView::nodeViewDidEndLiveResize(VKTNKNodeView *)
{
    m_nodeViewInLiveResize = false;
}

void VKTNetworkCanvasView::beginLiveDraggingOfEdgeFromNodeView(VKTNKNodeView *)
{
    // An earlier overlay goes first, so two drags never overlap. The edges come from the selected
    // nodes, one each, not from the node view passed in.
    endLiveDraggingOfEdge();
    auto *overlay = new VKTNKEdgeCanvasView(Platform::Rect(0, 0, width(), height()), this);
    m_canvasViewForLiveDraggingEdge = overlay;
    std::vector<VKTNKEdgeLayoutAttributesTuple> tuples;
    for (const QUuid &uuid : UUIDsForSelectedNodes()) {
        const VKTNKNodeView *view = nodeViewForUUID(uuid);
        if (!view || !view->layoutAttributes())
            continue;
        // Head and tail are both copies of the node's attributes: liveDragEdgeHeadToPoint() moves
        // the head, and without a copy the node's own attributes would move. The edge starts with
        // both ends on the node.
        auto head
            = std::static_pointer_cast<VKTNKNodeLayoutAttributes>(view->layoutAttributes()->copy());
        auto tail
            = std::static_pointer_cast<VKTNKNodeLayoutAttributes>(view->layoutAttributes()->copy());
        auto edge = std::make_shared<VKTNKEdgeLayoutAttributes>(head, tail);
        edge->setDrawsArrowToHead(true);
        edge->setLineWidth(2.0);
        edge->setColor(VKTInterfaceColor::calibratedRed_0_035_green_0_315_blue_0_815_alpha_0_8());
        tuples.push_back({ edge, head, tail });
    }
    overlay->setLayoutAttributeTuples(std::move(tuples));
    overlay->raise();
    overlay->show();
}

void VKTNetworkCanvasView::liveDragEdgeHeadToPoint(const QPointF &point)
{
    if (!m_canvasViewForLiveDraggingEdge)
        return;
    std::vector<VKTNKEdgeLayoutAttributesTuple> tuples
        = m_canvasViewForLiveDraggingEdge->layoutAttributeTuples();
    for (auto &tuple : tuples) {
        tuple.headLayoutAttributes->setCenter(point);
        // Without a delegate that validates, the answer stays at no target and the edge takes the
        // blue with alpha 0.6; accepted gives 0.8, refused a half-transparent grey. The delegate
        // is asked once per edge, so one drag can show different answers side by side.
        qint64 answer = VKTNKEdgeDragNoTarget;
        if (m_delegate && m_delegate->hasEdgeDragValidation())
            answer = m_delegate->validateEdgeDragFromPoint(
                this, tuple.tailLayoutAttributes->center(), point);
        tuple.edgeLayoutAttributes->setColor(
            answer == VKTNKEdgeDragAccepted
                ? VKTInterfaceColor::calibratedRed_0_035_green_0_315_blue_0_815_alpha_0_8()
                : answer == VKTNKEdgeDragRefused
                ? VKTInterfaceColor::calibratedRed_0_5_green_0_5_blue_0_5_alpha_0_5()
                : VKTInterfaceColor::calibratedRed_0_035_green_0_315_blue_0_815_alpha_0_6());
    }
    m_canvasViewForLiveDraggingEdge->setLayoutAttributeTuples(std::move(tuples));
}

void VKTNetworkCanvasView::endLiveDraggingOfEdge()
{
    if (m_canvasViewForLiveDraggingEdge) {
        m_canvasViewForLiveDraggingEdge->hide();
        // Deletion waits for the event loop, while the pointer is cleared at once, so a new drag
        // can start right away.
        m_canvasViewForLiveDraggingEdge->deleteLater();
    }
    m_canvasViewForLiveDraggingEdge = nullptr;
}

QRectF VKTNetworkCanvasView::boundingRect() const
{
    // The first frame sets the box, because starting from zeros would pull in the origin: frames
    // (50, 40, 80, 30) and (200, 100, 80, 30) give (50, 40, 230, 90). With no attributes the
    // answer is an empty rectangle at the origin.
    bool first = true;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const auto &attributes : m_nodeLayoutAttributes) {
        if (!attributes)
            continue;
        const QRectF frame = attributes->frame().normalized();
        if (first) {
            minX = frame.left();
            minY = frame.top();
            maxX = frame.right();
            maxY = frame.bottom();
            first = false;
            continue;
        }
        minX = std::min(minX, frame.left());
        minY = std::min(minY, frame.top());
        maxX = std::max(maxX, frame.right());
        maxY = std::max(maxY, frame.bottom());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

void VKTNetworkCanvasView::updateNetworkSize()
{
    // Setting the frame or telling the delegate can lead back here; the flag stops that inner
    // call.
    if (m_updatingSize)
        return;
    m_updatingSize = true;
    const QRectF box = boundingRect();
    // A negative origin becomes the distance to shift; a positive one, infinity or NaN becomes 0.
    // With the box at x -30 the nodes move 30 to the right, as the canvas starts at 0.
    auto positive = [](double value) { return std::isfinite(value) ? std::max(0.0, value) : 0.0; };
    const double dx = positive(-box.x());
    const double dy = positive(-box.y());
    if (dx > 0 || dy > 0) {
        for (const QUuid &uuid : UUIDsForVisibleNodeViews())
            moveNodeForUUID(uuid, QSizeF(dx, dy));
        if (m_delegate)
            m_delegate->networkViewDidChangeOffset(this);
    }
    // Reaches from the canvas origin to the far side of the box: x 40 and width 200 give 240,
    // which keeps the empty strip in front.
    QRectF size(0, 0, std::abs(box.x()) + box.width(), std::abs(box.y()) + box.height());
    // Inside a scroll view the canvas fills at least the visible area, in canvas points.
    if (auto *clip = qobject_cast<Platform::ClipView *>(parentWidget()))
        size = size.united(
            QRectF(0, 0, clip->width() / m_magnification, clip->height() / m_magnification));
    // The frame is in the parent's units, the bounds in canvas points, and their ratio is the
    // magnification. A clip view 800 wide at a magnification of 2 asks for at least 400 points,
    // shown 800 wide.
    const QRectF shown(0, 0, size.width() * m_magnification, size.height() * m_magnification);
    if (frame().toQRectF() != shown || bounds().toQRectF() != size) {
        setFrame(Platform::Rect(shown));
        setBounds(Platform::Rect(size));
    }
    m_updatingSize = false;
}

void VKTNetworkCanvasView::setMagnification(double magnification)
{
    // Written as a negation so that NaN is refused along with zero and negative values;
    // updateNetworkSize() divides by this number.
    if (!(magnification > 0) || magnification == m_magnification)
        return;
    m_magnification = magnification;
    updateNetworkSize();
    update();
}

void VKTNetworkCanvasView::setIsAnimating(bool animating)
{
    if (animating == m_isAnimating)
        return;
    // While animating, drawRect() paints no edges, so their labels are hidden too. Afterwards each
    // edge is recomputed before its label, which is placed from it.
    m_isAnimating = animating;
    for (VKTNKEdgeLabelView *label : m_edgeLabelViews) {
        if (animating) {
            label->hide();
        } else {
            if (label->edgeLayoutAttributes())
                label->edgeLayoutAttributes()->update();
            label->updateFrameFromLayoutAttributesAnimated(false);
            label->show();
        }
    }
    update();
}

void VKTNetworkCanvasView::drawRect(QPainter &painter, const Platform::Rect &dirtyRect)
{
    if (m_isAnimating)
        return;
    const QRectF exposed = dirtyRect.toQRectF();
    std::vector<const VKTNKEdgeLayoutAttributes *> shown;
    shown.reserve(m_edgeLayoutAttributes.size());
    for (const auto &[uuid, attributes] : m_edgeLayoutAttributes) {
        // The test below reads the frame, so it has to be current. Widening the frame also matters
        // for a level or upright edge: in Qt a rectangle without height or width intersects
        // nothing.
        attributes->update();
        // Edges outside the exposed area are not drawn (their frames hold both ends; the
        // selection band reaches a few points further).
        if (!exposed.isNull()
            && !attributes->frame().adjusted(-10, -10, 10, 10).intersects(exposed))
            continue;
        shown.push_back(attributes.get());
    }
    VKTNKEdgePainter::drawEdgesWithLayoutAttributes(shown, &painter, true);
}

bool VKTNetworkCanvasView::event(QEvent *event)
{
    // When ParentChange arrives, parentWidget() already answers the new parent, so the old one is
    // remembered in order to take the filter off it.
    if (event->type() == QEvent::ParentChange) {
        if (m_watchedParent)
            m_watchedParent->removeEventFilter(this);
        m_watchedParent = parentWidget();
        if (m_watchedParent)
            m_watchedParent->installEventFilter(this);
    }
    return VKTNKView::event(event);
}

bool VKTNetworkCanvasView::eventFilter(QObject *watched, QEvent *event)
{
    // In a scroll view, a parent of another size means another visible area for the canvas to
    // fill.
    if (watched == m_watchedParent && event->type() == QEvent::Resize)
        updateNetworkSize();
    return VKTNKView::eventFilter(watched, event);
}

void VKTNetworkCanvasView::resizeEvent(QResizeEvent *event)
{
    VKTNKView::resizeEvent(event);
    if (m_canvasViewForLiveDraggingEdge)
        m_canvasViewForLiveDraggingEdge->setFrame(Platform::Rect(0, 0, width(), height()));
}

void VKTNetworkCanvasView::beginEditingTitleForSelectedNode()
{
    const std::vector<QUuid> selected = UUIDsForSelectedNodes();
    if (selected.size() != 1)
        return;
    VKTNKNodeView *node = nodeViewForUUID(selected.front());
    m_nodeViewWhoseTitleIsBeingEdited = node;
    if (!node)
        return;
    // titleFrame() answers a stored rectangle, so it is brought up to date first.
    node->updateTextFrames();
    QRectF rect = convertRectFromView(Platform::Rect(node->titleFrame()), node).toQRectF();
    rect.setHeight(rect.height() + 1.0);
    if (!m_nodeTitleEditingTextView) {
        auto *editor = new VKTNetworkTextView(this);
        editor->setBackgroundColor(VKTInterfaceColor::white());
        // Connected once, when the editor is made. The editor is reused, and connecting at each
        // edit would run the slot several times for one ending.
        connect(editor, &VKTNetworkTextView::textDidEndEditing, this,
                &VKTNetworkCanvasView::textDidEndEditing);
        m_nodeTitleEditingTextView = editor;
    }
    VKTNetworkTextView *editor = m_nodeTitleEditingTextView;
    // The title's font, at the canvas's magnification like everything drawn on it.
    QFont font = node->titleFont();
    // A font sized in points answers -1 and is left alone. Otherwise 11 pixels at 1.5 give 16.5,
    // rounded to 17, and the lower limit of 1 keeps a canvas zoomed far out from asking for size
    // 0, which Qt rejects.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * m_magnification))));
    editor->setFont(font);
    editor->setPlainText(node->title());
    editor->setCanBecomeEditable(true);
    editor->setEditable(true);
    // The rectangle is in canvas points, but the editor is placed in widget pixels.
    // toAlignedRect() rounds outwards, so the title's area is not cut.
    editor->setEditingFrame(boundsTransform().mapRect(rect).toAlignedRect());
    editor->selectAllText();
    editor->show();
    editor->raise();
    editor->setFocus(Qt::OtherFocusReason);
}

void VKTNetworkCanvasView::endEditingTitleForSelectedNode()
{
    VKTNetworkTextView *editor = m_nodeTitleEditingTextView;
    if (!editor)
        return;
    const QString text = editor->toPlainText();
    VKTNKNodeView *node = m_nodeViewWhoseTitleIsBeingEdited;
    // An empty text is dropped and the node keeps its title; an unchanged one is not reported.
    // With no node the editor just closes.
    if (node && !text.isEmpty() && text != node->title()) {
        node->setTitle(text);
        node->update();
        if (m_delegate)
            m_delegate->updatedTitle(this, text, node->UUID());
    }
    editor->setCanBecomeEditable(false);
    editor->setEditable(false);
    editor->deselectAll();
    editor->hide();
    m_nodeViewWhoseTitleIsBeingEdited = nullptr;
    setFocus(Qt::OtherFocusReason);
}

VKTNKEdgeCanvasView *VKTNetworkCanvasView::canvasViewForLiveDraggingEdge() const
{
    return m_canvasViewForLiveDraggingEdge;
}

VKTNetworkTextView *VKTNetworkCanvasView::nodeTitleEditingTextView() const
{
    return m_nodeTitleEditingTextView;
}

VKTNKNodeView *VKTNetworkCanvasView::nodeViewWhoseTitleIsBeingEdited() const
{
    return m_nodeViewWhoseTitleIsBeingEdited;
}

QString VKTNetworkCanvasView::pasteboardTypePDF()
{
    return QStringLiteral("com.adobe.pdf");
}

QByteArray VKTNetworkCanvasView::PDFOfBoundingRect()
{
    const QRectF area = boundingRect();
    // An empty canvas or a NaN size gives no data, which writePDFToPasteboard() takes as failure.
    if (!(area.width() > 0) || !(area.height() > 0))
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter, then the writer, before the data is returned; the PDF
        // is complete only after that.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, so canvas coordinates can be used
        // unscaled.
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(area.size(), QPageSize::Point));
        QPainter painter(&writer);
        if (!painter.isActive())
            return {};
        drawBoundingRect(painter);
    }
    return data;
}

void VKTNetworkCanvasView::drawBoundingRect(QPainter &painter)
{
    const QRectF area = boundingRect();
    painter.save();
    painter.translate(-area.topLeft());
    std::vector<const VKTNKEdgeLayoutAttributes *> edges;
    edges.reserve(m_edgeLayoutAttributes.size());
    for (const auto &[uuid, attributes] : m_edgeLayoutAttributes) {
        attributes->update();
        edges.push_back(attributes.get());
    }
    // Edges go first so that the nodes cover their ends, as on screen.
    VKTNKEdgePainter::drawEdgesWithLayoutAttributes(edges, &painter, true);
    // The label and node views at their canvas frames, unscaled, back to front.
    for (QObject *child : children()) {
        auto *view = qobject_cast<VKTNKView *>(child);
        // isVisibleTo() leaves out hidden labels, yet still works when the canvas itself is not on
        // screen, where isVisible() would answer false for its children.
        if (!view || !view->isVisibleTo(this) || view == m_canvasViewForLiveDraggingEdge.data())
            continue;
        const QRectF frame = view->frame().toQRectF();
        painter.save();
        painter.translate(frame.topLeft());
        // Undoes the magnification: a frame 100 wide shown as a 200-pixel widget is scaled by 0.5.
        // The limit of 1 avoids a division by zero.
        painter.scale(frame.width() / std::max(1, view->width()),
                      frame.height() / std::max(1, view->height()));
        // DrawChildren without DrawWindowBackground leaves out the widget's window background,
        // which would otherwise be able to cover the edges around a node's outline.
        view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.restore();
    }
    painter.restore();
}

bool VKTNetworkCanvasView::writePDFToPasteboard(Platform::Pasteboard *pasteboard)
{
    if (!pasteboard)
        return false;
    const QByteArray pdf = PDFOfBoundingRect();
    return !pdf.isEmpty() && pasteboard->setData(pdf, pasteboardTypePDF());
}

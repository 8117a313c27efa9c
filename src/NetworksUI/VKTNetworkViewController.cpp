/*
 * Connects the network's view models to the canvas: it builds and reuses the node and label views,
 * answers the canvas's data questions and turns pointer input into selection, moves, resizes, new
 * edges and title editing. reloadNetworkView fills the view tables first and then makes the canvas
 * read them back. A pointer interaction starts with a press that resets the shared drag state, may
 * pass through the dragging methods, and ends in a release that reads that state to tell a click
 * from a move. Changes of layout, title and selection are passed on to the delegate if there is
 * one.
 */
#include "NetworksUI/VKTNetworkViewController.h"

#include "NetworksUI/VKTNKEdgeLabelView.h"
#include "NetworksUI/VKTNKNodeView.h"
#include "NetworksUI/VKTNetworkCanvasView.h"
#include "NetworksUI/VKTNetworkContainerView.h"
#include "NetworksUI/VKTNetworkViewControllerDelegate.h"
#include "NetworksUI/VKTResizeCursor.h"

#include "Networks/VKTGeometry.h"
#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKEdgeViewModel.h"
#include "Networks/VKTNKLayout.h"
#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Event.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QInputEvent>
#include <QParallelAnimationGroup>
#include <QStyleHints>
#include <QVariantAnimation>
#include <QWindow>

#include <chrono>

// Lets QVariant::fromValue carry the pointer in the user info that setMousedOverNetworkObject
// posts.
Q_DECLARE_METATYPE(std::shared_ptr<VKTNKViewModelChildObject>)

VKTNetworkViewControllerDelegate::~VKTNetworkViewControllerDelegate() = default;

namespace {

// In seconds. The wait after a click on a title leaves time for a second click, which stops the
// timer.
constexpr double titleEditingDelay = 0.7;
// The longest time in seconds from press to release for a click that may open the title for
// editing.
constexpr double quickClick = 0.35;
constexpr double layoutAnimationDuration = 0.5;

Platform::ModifierFlags flagsOf(QInputEvent *event)
{
    return event ? Platform::modifierFlagsOf(*event) : Platform::ModifierFlags();
}

// A left click with Control held counts as a right click, on the press as well as on the release.
// Without an event the answer is false.
bool isRightClick(QInputEvent *event)
{
    if (!event)
        return false;
    const Platform::EventType type = Platform::eventTypeOf(*event);
    return type == Platform::EventType::RightMouseDown || type == Platform::EventType::RightMouseUp
        || ((type == Platform::EventType::LeftMouseDown || type == Platform::EventType::LeftMouseUp)
            && flagsOf(event).testFlag(Platform::ModifierFlag::Control));
}

// Shift or Command makes a click or a rubber band add to the selection instead of replacing it.
bool isToggle(Platform::ModifierFlags flags)
{
    return flags.testFlag(Platform::ModifierFlag::Shift)
        || flags.testFlag(Platform::ModifierFlag::Command);
}

} // namespace

VKTNetworkViewController::VKTNetworkViewController(const QSizeF &viewSize, QObject *parent)
    : Platform::ViewController(QString(), parent)
    , m_initialViewSize(viewSize)
{
    m_titleEditingTimer.setSingleShot(true);
    m_titleEditingTimer.setInterval(int(titleEditingDelay * 1000));
    connect(&m_titleEditingTimer, &QTimer::timeout, this, [this] {
        if (m_networkCanvasView)
            m_networkCanvasView->beginEditingTitleForSelectedNode();
    });
}

VKTNetworkViewController::~VKTNetworkViewController()
{
    // Views placed in a parent are deleted by that parent, so only those without one are deleted
    // here. The guarded pointers skip views that are already gone.
    for (const QPointer<QWidget> &view : m_madeViews)
        if (view && !view->parentWidget())
            delete view.data();
}

// Seconds on a clock that never goes backwards. The starting point is arbitrary, so only
// differences mean anything; the interaction times use 0 to say that no click is under way.
double VKTNetworkViewController::now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void VKTNetworkViewController::loadView()
{
    // A second call would replace the view and connect to the application again.
    if (m_viewHierarchyInstalled)
        return;
    auto *container = new VKTNetworkContainerView(
        Platform::Rect(0, 0, m_initialViewSize.width(), m_initialViewSize.height()));
    setView(container);
    m_networkCanvasView = container->networkCanvasView();
    m_networkCanvasView->setDataSource(this);
    m_networkCanvasView->setDelegate(this);
    m_networkCanvasView->setInteractionDelegate(this);
    // Title editing ends when the window stops being the active one.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] {
        // The focus window also changes between other windows, so editing ends only if the
        // canvas's own window is no longer active.
        if (m_networkCanvasView && m_networkCanvasView->nodeViewWhoseTitleIsBeingEdited()
            && !m_networkCanvasView->isActiveWindow())
            m_networkCanvasView->endEditingTitleForSelectedNode();
    });
    m_viewHierarchyInstalled = true;
}

VKTNetworkContainerView *VKTNetworkViewController::networkContainerView()
{
    return qobject_cast<VKTNetworkContainerView *>(view());
}

VKTNetworkCanvasView *VKTNetworkViewController::networkCanvasView()
{
    // Called for its effect: m_networkCanvasView is set in loadView, so the view has to be asked
    // for before the pointer is read.
    view();
    return m_networkCanvasView;
}

// Brings the views in line with the view models. Views are matched by UUID and reused, so an
// object that stays in the network keeps its view; new tables are built beside the old ones, and
// what is only in the old ones is dropped. Without a view model both tables end up empty.
void VKTNetworkViewController::reloadNetworkView()
{
    view();
    QHash<QUuid, VKTNKNodeView *> nodeViews;
    std::vector<VKTNKNodeView *> nodeList;
    if (m_networkViewModel) {
        for (const auto &node : m_networkViewModel->nodeViewModels()) {
            VKTNKNodeView *nodeView = m_nodeViewByNodeUUIDs.value(node->UUID());
            if (!nodeView) {
                nodeView = new VKTNKNodeView(Platform::Rect(), node->shape());
                nodeView->setInteractionDelegate(this);
                nodeView->setUUID(node->UUID());
                // Remembered with a guarded pointer so that the destructor can delete the view if
                // it never gets a parent.
                m_madeViews.emplace_back(nodeView);
            }
            // The attributes have to be in place before the frame is updated from them at the end
            // of this pass.
            nodeView->setLayoutAttributes(node->layoutAttributes());
            nodeView->setTitle(node->title());
            nodeView->setComment(node->comment());
            nodeView->setIcon(node->icon());
            nodeView->setTitlePrefix(node->titlePrefix());
            nodeView->showPreviewView(qobject_cast<QWidget *>(node->previewView()));
            nodeView->showComment(node->showsComment());
            nodeView->updateFrameFromLayoutAttributesAnimated(false);
            nodeViews.insert(node->UUID(), nodeView);
            nodeList.push_back(nodeView);
        }
    }
    // Views of nodes that are gone go with the canvas's reload (it deletes what it no longer
    // holds); those never shown are deleted here.
    for (VKTNKNodeView *old : std::as_const(m_nodeViewByNodeUUIDs)) {
        // An old view that still has a parent is left alone here, because the canvas deletes it
        // during the reload below.
        if (!nodeViews.contains(old->UUID()) && !old->parentWidget())
            delete old;
    }
    m_nodeViewByNodeUUIDs = nodeViews;
    m_nodeViews = nodeList;

    QHash<QUuid, VKTNKEdgeLabelView *> labels;
    std::vector<VKTNKEdgeLabelView *> labelList;
    if (m_networkViewModel) {
        for (const auto &edge : m_networkViewModel->edgeViewModels()) {
            // Updated before the label's frame is derived from the same attributes further down.
            edge->layoutAttributes()->update();
            // Null for an edge that had no label so far, whether it is new or had no title at the
            // last reload.
            VKTNKEdgeLabelView *label = m_edgeLabelViewByEdgeUUIDs.value(edge->UUID());
            // An edge without a title shows no label (viewForEdgeLabelWithUUID answers none):
            // its label is made once it has a title.
            if (!label && edge->title().isEmpty())
                continue;
            if (!label) {
                label = new VKTNKEdgeLabelView;
                label->setInteractionDelegate(this);
                label->setUUID(edge->UUID());
                m_madeViews.emplace_back(label);
            }
            label->setEdgeLayoutAttributes(edge->layoutAttributes());
            if (label->title() != edge->title())
                label->setTitle(edge->title());
            // A label whose title was cleared is no longer shown: taken back from the canvas
            // before its reload, which deletes the children it no longer holds, it stays here
            // for the title's return.
            if (label->title().isEmpty() && label->parentWidget() == m_networkCanvasView) {
                label->hide();
                label->setParent(nullptr);
            }
            label->updateFrameFromLayoutAttributesAnimated(false);
            // A label with a cleared title is entered too. It has no parent by now, so leaving it
            // out would let the loop below delete it.
            labels.insert(edge->UUID(), label);
            labelList.push_back(label);
        }
    }
    for (VKTNKEdgeLabelView *old : std::as_const(m_edgeLabelViewByEdgeUUIDs)) {
        if (!labels.contains(old->UUID()) && !old->parentWidget())
            delete old;
    }
    m_edgeLabelViewByEdgeUUIDs = labels;
    m_edgeLabelViews = labelList;
    // Drops the entries of deleted views, so the list does not grow with each reload.
    std::erase_if(m_madeViews, [](const QPointer<QWidget> &view) { return view.isNull(); });
    // Has to come last: the canvas asks this object for its node views and labels, and must find
    // the new tables.
    m_networkCanvasView->reloadData();
}

VKTNetworkViewController::Node
VKTNetworkViewController::nodeViewModelForUUID(const QUuid &uuid) const
{
    // Null without a network view model as well, so callers need only the one check.
    return m_networkViewModel ? m_networkViewModel->nodeViewModelForUUID(uuid) : nullptr;
}

void VKTNetworkViewController::reportLayoutChange(const std::vector<QUuid> &uuids)
{
    if (m_delegate)
        m_delegate->nodeLayoutAttributesDidChangeForUUIDs(this, uuids);
}

void VKTNetworkViewController::switchToLayoutWithType(qint64 type, bool animated)
{
    // The selected nodes are laid out. With nothing selected the visible ones take their place,
    // unless the layout type works only on a selection.
    std::vector<QUuid> uuids = networkCanvasView()->UUIDsForSelectedNodes();
    if (uuids.empty() && !VKTNKLayoutTypeRequiresSelection(type))
        uuids = m_networkCanvasView->UUIDsForVisibleNodeViews();
    std::vector<Node> nodes;
    for (const QUuid &uuid : uuids) {
        if (Node node = nodeViewModelForUUID(uuid))
            nodes.push_back(node);
    }
    // A type that yields no layout moves nothing.
    if (const auto layout = VKTNKLayout::layoutWithType(type, nullptr, nodes))
        applyLayout(*layout, animated);
    // The attributes already hold the final centres even when the views are still moving, since
    // applyLayout sets them before it starts the animation.
    reportLayoutChange(uuids);
}

// Moves the layout attributes at once and lets the views follow, either directly or over time.
// Both ways finish in the same completion step, which puts the views on their final frames and
// ends the canvas's animating state.
void VKTNetworkViewController::applyLayout(const VKTNKLayout &layout, bool animated)
{
    VKTNetworkCanvasView *canvas = networkCanvasView();
    // Switched off again in the completion step, so each way out of this method has to reach it.
    canvas->setIsAnimating(true);
    std::vector<QPointer<VKTNKNodeView>> moved;
    auto *group = new QParallelAnimationGroup(this);
    QEasingCurve easeInEaseOut(QEasingCurve::BezierSpline);
    easeInEaseOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    const double scale = Platform::AnimationContext::durationScale();
    for (const auto &node : layout.nodes()) {
        VKTNKNodeView *nodeView = canvas->nodeViewForUUID(node->UUID());
        if (!nodeView || !nodeView->layoutAttributes())
            continue;
        // Set before the target is read, because integralFrame() is taken from the same
        // attributes.
        nodeView->layoutAttributes()->setCenter(layout.centerForAutomaticallyPositionedNode(*node));
        // Paired with finalizeAnimatedFrameChange in the completion step, also for views that are
        // moved without animation.
        nodeView->prepareForAnimatedFrameChange();
        moved.emplace_back(nodeView);
        const QRectF target = nodeView->layoutAttributes()->integralFrame();
        if (!animated || scale <= 0) {
            nodeView->updateFrameFromLayoutAttributesAnimated(false);
            continue;
        }
        auto *animation = new QVariantAnimation(group);
        // In milliseconds: 0.5 at a scale of 1 gives 500, at a scale of 2 it gives 1000. A scale
        // of 0 has already taken the direct way above.
        animation->setDuration(int(layoutAnimationDuration * scale * 1000));
        animation->setEasingCurve(easeInEaseOut);
        animation->setStartValue(nodeView->frame().toQRectF());
        animation->setEndValue(target);
        // A reload can delete the view while the animation is running, so it is held by a guarded
        // pointer.
        QPointer<VKTNKNodeView> guarded(nodeView);
        connect(animation, &QVariantAnimation::valueChanged, nodeView,
                [guarded](const QVariant &value) {
                    if (guarded)
                        guarded->setFrame(Platform::Rect(value.toRectF()));
                });
        group->addAnimation(animation);
    }
    QPointer<VKTNetworkCanvasView> guardedCanvas(canvas);
    // Captures by value because it can run long after this method has returned, when views or the
    // canvas may have been deleted.
    auto complete = [moved, guardedCanvas] {
        for (const auto &nodeView : moved) {
            if (!nodeView)
                continue;
            nodeView->updateFrameFromLayoutAttributesAnimated(false);
            nodeView->finalizeAnimatedFrameChange();
        }
        if (guardedCanvas) {
            guardedCanvas->updateNetworkSize();
            guardedCanvas->setIsAnimating(false);
        }
    };
    // Nothing to animate, because no node had a view or the frames were set directly. The
    // completion step then runs here instead of on the group's signal.
    if (group->animationCount() == 0) {
        delete group;
        complete();
        return;
    }
    connect(group, &QAbstractAnimation::finished, this, complete);
    // The group deletes itself when it stops, and its animations with it as its children.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

std::vector<VKTNetworkViewController::Node>
VKTNetworkViewController::automaticallyPositionedNodes() const
{
    std::vector<Node> result;
    if (!m_networkViewModel)
        return result;
    for (const auto &node : m_networkViewModel->nodeViewModels()) {
        // The flag is set when a drag of the node ends, which takes the node out of this list.
        if (!node->layoutAttributes()->isPositionedManually())
            result.push_back(node);
    }
    return result;
}

VKTNetworkViewController::Node
VKTNetworkViewController::nodeAtCanvasPoint(const QPointF &point) const
{
    if (!m_networkCanvasView)
        return nullptr;
    // Where node views overlap, the first one in the canvas's order wins.
    for (VKTNKNodeView *nodeView : m_networkCanvasView->nodeViews()) {
        if (VKTRectContainsPoint(nodeView->frame().toQRectF(), point))
            return nodeViewModelForUUID(nodeView->UUID());
    }
    return nullptr;
}

VKTNetworkViewController::Node VKTNetworkViewController::nodeContainingPoint(const QPointF &point)
{
    VKTNetworkCanvasView *canvas = networkCanvasView();
    // The point comes in the container's coordinates, while the node frames are in the canvas's.
    const Platform::Point inCanvas
        = canvas->convertPointFromView(Platform::Point(point), networkContainerView());
    return nodeAtCanvasPoint(inCanvas.toQPointF());
}

std::shared_ptr<VKTNKEdgeViewModel>
VKTNetworkViewController::edgeAtCanvasPoint(const QPointF &point) const
{
    if (!m_networkViewModel)
        return nullptr;
    for (const auto &edge : m_networkViewModel->edgeViewModels()) {
        if (edge->layoutAttributes()->containsPoint(point))
            return edge;
    }
    return nullptr;
}

std::shared_ptr<VKTNKEdgeViewModel>
VKTNetworkViewController::edgeContainingPoint(const QPointF &point) const
{
    return edgeAtCanvasPoint(point);
}

void VKTNetworkViewController::selectAll()
{
    networkCanvasView()->selectAllNodes();
}

QPointF VKTNetworkViewController::canvasPointFromCanvasReport(const QPointF &point) const
{
    // The canvas reports points in its superview's coordinates: back to the widget, then into
    // the canvas's own (magnified) coordinates.
    VKTNetworkCanvasView *canvas = m_networkCanvasView;
    if (!canvas)
        return point;
    QPointF inParent = point;
    if (const Platform::View *parent = canvas->superview())
        inParent = parent->boundsTransform().map(point);
    // With an untransformed parent, the canvas at its origin and a magnification of 0.5, a report
    // of (100, 60) becomes (200, 120). Points reported by node views are in canvas coordinates
    // already and must not pass through here.
    return canvas->boundsTransform().inverted().map(canvas->mapFromParent(inParent));
}

std::vector<VKTNKNodeView *>
VKTNetworkViewController::nodeViewsForNetworkView(VKTNetworkCanvasView *)
{
    return m_nodeViews;
}

std::vector<QUuid> VKTNetworkViewController::edgeUUIDsForNetworkView(VKTNetworkCanvasView *)
{
    return m_networkViewModel ? m_networkViewModel->edgeViewModelUUIDs() : std::vector<QUuid>();
}

std::shared_ptr<VKTNKEdgeLayoutAttributes>
VKTNetworkViewController::layoutAttributesForEdgeWithUUID(VKTNetworkCanvasView *, const QUuid &uuid)
{
    const auto edge = m_networkViewModel ? m_networkViewModel->edgeViewModelForUUID(uuid) : nullptr;
    // Null for an edge the model does not know.
    return edge ? edge->layoutAttributes() : nullptr;
}

VKTNKEdgeLabelView *VKTNetworkViewController::viewForEdgeLabelWithUUID(VKTNetworkCanvasView *,
                                                                       const QUuid &uuid)
{
    VKTNKEdgeLabelView *label = m_edgeLabelViewByEdgeUUIDs.value(uuid);
    // An edge without a title has no label to show.
    return label && !label->title().isEmpty() ? label : nullptr;
}

quint64 VKTNetworkViewController::numberOfNodesInNetworkView(VKTNetworkCanvasView *)
{
    return m_networkViewModel ? m_networkViewModel->nodeViewModelCount() : 0;
}

quint64
VKTNetworkViewController::numberOfAutomaticallyPositionedNodesInNetworkView(VKTNetworkCanvasView *)
{
    return quint64(automaticallyPositionedNodes().size());
}

void VKTNetworkViewController::networkViewDidChangeOffset(VKTNetworkCanvasView *view)
{
    // While a node is being moved the report waits: viewDidEndDragging reads this flag and reports
    // once instead of at each step.
    m_offsetDidChangeDuringNodeMove = true;
    if (!m_isMovingNode)
        reportLayoutChange(view->UUIDsForVisibleNodeViews());
}

void VKTNetworkViewController::selectedNetworkObjectsDidChangeInNetworkView(
    VKTNetworkCanvasView *view)
{
    if (m_delegate)
        m_delegate->selectionDidChangeInNetworkView(this, view);
}

void VKTNetworkViewController::updatedTitle(VKTNetworkCanvasView *, const QString &title,
                                            const QUuid &uuid)
{
    // The model takes the title before the delegate is told, so a delegate that reads the model
    // finds the new one.
    if (Node node = nodeViewModelForUUID(uuid))
        node->setTitle(title);
    if (m_delegate)
        m_delegate->titleDidChange(this, title, uuid);
}

// Looks up the nodes under both ends of the edge. No target is answered when either end lies on no
// node or when the delegate does not judge drags; otherwise the delegate's verdict decides between
// accepted and refused.
qint64 VKTNetworkViewController::validateEdgeDragFromPoint(VKTNetworkCanvasView *,
                                                           const QPointF &tailCenter,
                                                           const QPointF &point)
{
    const Node source = nodeAtCanvasPoint(tailCenter);
    const Node target = nodeAtCanvasPoint(point);
    if (!source || !target || !m_delegate || !m_delegate->answersEdgeDragValidation())
        return VKTNKEdgeDragNoTarget;
    return m_delegate->validateEdgeDragFromNode(this, source, target) ? VKTNKEdgeDragAccepted
                                                                      : VKTNKEdgeDragRefused;
}

void VKTNetworkViewController::interactionBeganAtPoint(VKTNKView *view, const QPointF &point,
                                                       QInputEvent *event)
{
    if (networkContainerView())
        networkContainerView()->setFocus(Qt::MouseFocusReason);
    // The two latest press times are kept, and a release compares them to recognise a double
    // click.
    m_previousInteractionBeganTimeInterval = m_interactionBeganTimeInterval;
    m_interactionBeganTimeInterval = now();
    // Cleared before the right click below, whose selection step would otherwise take a flag left
    // from the last drag for the end of a move.
    m_isMovingNode = false;
    m_liveDraggingNewEdge = false;
    // Kept because willBeginDraggingFromPoint gets no event of its own to read them from.
    m_pressModifiers = flagsOf(event);
    if (auto *nodeView = qobject_cast<VKTNKNodeView *>(view))
        m_networkCanvasView->bringNodeViewToFront(nodeView);
    if (isRightClick(event)) {
        // Selection follows a right click already on the press, so the delegate finds the clicked
        // object selected when it is told.
        handleSelectionAtSuperviewPoint(point, event, view);
        if (m_delegate) {
            QPointF inCanvas = point;
            if (view == m_networkCanvasView)
                inCanvas = canvasPointFromCanvasReport(point);
            // The delegate gets the point in the container's coordinates, the same that
            // nodeContainingPoint takes.
            const Platform::Point inController = networkContainerView()->convertPointFromView(
                Platform::Point(inCanvas), m_networkCanvasView);
            m_delegate->rightClickDetectedAtPoint(this, inController.toQPointF());
        }
    }
}

void VKTNetworkViewController::interactionDraggedToPoint(VKTNKView *view, const QPointF &point,
                                                         const QSizeF &delta, QInputEvent *event)
{
    // A drag is no click. With 0 here the release can neither count as a double click nor start
    // title editing, and the next press is compared with 0 and so is not taken for a second click.
    m_interactionBeganTimeInterval = 0;
    m_previousInteractionBeganTimeInterval = 0;
    VKTNetworkCanvasView *canvas = m_networkCanvasView;
    if (view == canvas) {
        // The rubber band, in canvas coordinates.
        const QPointF at = canvasPointFromCanvasReport(point);
        // The band is made on the first drag step. Its start is kept in canvas coordinates, so it
        // stays at the same place in the network if the canvas scrolls.
        if (!m_selectionView) {
            auto *band = new QWidget(canvas);
            QColor fill = VKTInterfaceColor::selectedTextBackground();
            fill.setAlphaF(0.5f);
            // Keeps the band from catching the pointer events of the drag that draws it.
            band->setAttribute(Qt::WA_TransparentForMouseEvents);
            band->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid white;")
                                    .arg(fill.name(QColor::HexArgb)));
            band->show();
            m_selectionView = band;
            m_selectionStartPoint = at;
        }
        // Normalized so that dragging up or left works too: from (80, 60) to (20, 10) gives a
        // rectangle at (20, 10) that is 60 wide and 50 high.
        const QRectF rect = QRectF(m_selectionStartPoint, at).normalized();
        // The rectangle is in canvas coordinates, but a child widget is placed in widget
        // coordinates, which differ once the canvas is magnified.
        m_selectionView->setGeometry(canvas->boundsTransform().mapRect(rect).toAlignedRect());
        m_selectionView->raise();
        const Platform::ModifierFlags flags = event
            ? flagsOf(event)
            : Platform::modifierFlagsFromQt(QGuiApplication::keyboardModifiers());
        // Without Shift or Command the selection is rebuilt at each step, so a node the band has
        // left is deselected again. With either held, nodes are only added.
        if (!isToggle(flags))
            canvas->deselectAllNetworkObjects();
        for (VKTNKNodeView *nodeView : canvas->nodeViews()) {
            // A node counts as inside when its centre is; touching its edge is not enough.
            if (VKTRectContainsPoint(rect, nodeView->frame().toQRectF().center()))
                canvas->selectNodeForUUID(nodeView->UUID());
        }
        return;
    }
    auto *nodeView = qobject_cast<VKTNKNodeView *>(view);
    if (!nodeView)
        return;
    // The order of the cases matters. A resize that has begun comes before everything else, and an
    // unselected node moves alone; only a selected one can draw an edge or take the whole
    // selection along. The value -1 stands for no resizing zone.
    if (m_resizingZoneWhenDraggingBegan != -1) {
        canvas->resizeNodeView(nodeView, delta, m_resizingZoneWhenDraggingBegan);
    } else if (!nodeView->layoutAttributes() || !nodeView->layoutAttributes()->isSelected()) {
        canvas->moveNodeView(nodeView, delta);
    } else if (m_liveDraggingNewEdge) {
        // The pointer's place is the drag's point (canvas coordinates for a node view).
        m_lastDragPoint = point;
        const Node target = nodeAtCanvasPoint(point);
        QPointF head = point;
        // Over another node the edge's head jumps to that node's centre. Over the source node it
        // stays at the pointer.
        if (target && target->UUID() != nodeView->UUID())
            head = target->layoutAttributes()->center();
        canvas->liveDragEdgeHeadToPoint(head);
    } else {
        canvas->moveSelectedNodesByDelta(delta);
    }
    Q_UNUSED(event);
    canvas->updateNetworkSize();
}

void VKTNetworkViewController::willBeginDraggingFromPoint(VKTNKView *view, const QPointF &point)
{
    auto *nodeView = qobject_cast<VKTNKNodeView *>(view);
    if (!nodeView)
        return;
    // The zone is fixed for the whole drag, because mouseMoved may change the moused-over one at
    // any time.
    m_resizingZoneWhenDraggingBegan = m_mousedOverResizingZone;
    if (m_resizingZoneWhenDraggingBegan != -1) {
        m_networkCanvasView->nodeViewWillBeginLiveResize(nodeView);
        nodeView->viewWillBeginLiveResize();
    } else if (nodeView->layoutAttributes() && nodeView->layoutAttributes()->isSelected()) {
        // The node's own coordinates: a point at (130, 75) in a node whose frame starts at (100,
        // 50) becomes (30, 25).
        const QPointF inView = point - nodeView->frame().toQRectF().topLeft();
        // Option counts if it was held at the press or is held now, as the drag may begin some
        // time after the press.
        const bool option = (m_pressModifiers
                             | Platform::modifierFlagsFromQt(QGuiApplication::keyboardModifiers()))
                                .testFlag(Platform::ModifierFlag::Option);
        m_liveDraggingNewEdge = option || nodeView->edgeSourceContainsPoint(inView);
        if (m_liveDraggingNewEdge)
            m_networkCanvasView->beginLiveDraggingOfEdgeFromNodeView(nodeView);
    }
    // This covers resizing too, so the release handles a resized node in the same branch as a
    // moved one.
    if (!m_liveDraggingNewEdge)
        m_isMovingNode = true;
}

void VKTNetworkViewController::viewDidEndDragging(VKTNKView *view)
{
    auto *nodeView = qobject_cast<VKTNKNodeView *>(view);
    if (!nodeView)
        return;
    if (m_resizingZoneWhenDraggingBegan != -1) {
        nodeView->viewDidEndLiveResize();
        m_networkCanvasView->nodeViewDidEndLiveResize(nodeView);
        // Back to no zone, or the next drag step would still be taken for a resize.
        m_resizingZoneWhenDraggingBegan = -1;
    }
    if (m_liveDraggingNewEdge) {
        // This method gets no point, so the last place recorded during the drag stands for the
        // drop.
        const Node target = nodeAtCanvasPoint(m_lastDragPoint);
        if (target && m_delegate) {
            // One drag makes edges from all selected nodes, not only from the one under the
            // pointer.
            std::vector<Node> sources;
            for (const QUuid &uuid : m_networkCanvasView->UUIDsForSelectedNodes()) {
                if (Node source = nodeViewModelForUUID(uuid))
                    sources.push_back(source);
            }
            m_delegate->didDragNewEdgeFromNodes(this, sources, target);
        }
        // The live edge goes away whether or not a node was hit.
        m_networkCanvasView->endLiveDraggingOfEdge();
    } else {
        // The report that networkViewDidChangeOffset held back during the move is made here.
        if (m_delegate && m_offsetDidChangeDuringNodeMove) {
            reportLayoutChange(m_networkCanvasView->UUIDsForVisibleNodeViews());
            m_offsetDidChangeDuringNodeMove = false;
        }
        m_networkCanvasView->updateNetworkSize();
    }
}

void VKTNetworkViewController::interactionEndedAtPoint(VKTNKView *view, const QPointF &point,
                                                       QInputEvent *event)
{
    // The band has already selected its nodes during the drag. Returning here keeps the click
    // handling below from deselecting them.
    if (m_selectionView) {
        m_selectionView->hide();
        m_selectionView->deleteLater();
        m_selectionView = nullptr;
        m_selectionStartPoint = QPointF();
        return;
    }
    m_networkCanvasView->endEditingTitleForSelectedNode();
    const double doubleClickInterval
        = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
    // Presses at 10.0 and 10.3 seconds with an interval of 0.4 make a double click. The first
    // condition rules out a press that became a drag, whose time was set to 0.
    if (m_interactionBeganTimeInterval > 0
        && m_interactionBeganTimeInterval - m_previousInteractionBeganTimeInterval
            < doubleClickInterval) {
        // The first click may have started the timer, and the title must not open for editing
        // after a double click.
        m_titleEditingTimer.stop();
        if (auto *nodeView = qobject_cast<VKTNKNodeView *>(view); nodeView && m_delegate)
            m_delegate->doubleClickDetectedInNodeViewForUUID(this, nodeView->UUID());
        return;
    }
    handleSelectionAtSuperviewPoint(point, event, view);
}

// True only for a quick click on the title of the one selected object. A start time of 0 means
// that the press turned into a drag.
bool VKTNetworkViewController::shouldBeginEditingTitleForNodeView(VKTNKNodeView *view,
                                                                  const QPointF &superviewPoint,
                                                                  qsizetype selectedObjects) const
{
    if (selectedObjects != 1 || m_interactionBeganTimeInterval == 0
        || now() - m_interactionBeganTimeInterval >= quickClick)
        return false;
    return view->titleContainsPoint(superviewPoint - view->frame().toQRectF().topLeft());
}

// Applies a press or release to the selection. It runs on the press of a right click and on each
// release that ended neither a rubber band nor a double click, so it also closes moves and
// resizes.
void VKTNetworkViewController::handleSelectionAtSuperviewPoint(const QPointF &point,
                                                               QInputEvent *event, VKTNKView *view)
{
    VKTNetworkCanvasView *canvas = m_networkCanvasView;
    const bool rightClick = isRightClick(event);
    const bool toggle = isToggle(flagsOf(event));
    // Taken before anything changes, so that the node branch judges the click by the selection it
    // met.
    const std::vector<QUuid> selected = canvas->UUIDsForSelectedNetworkObjects();
    if (view == canvas) {
        // A right click waits until it is known whether an edge was hit, and clears the selection
        // below only if none was.
        if (!toggle && !rightClick)
            canvas->deselectAllNetworkObjects();
        const QPointF at = canvasPointFromCanvasReport(point);
        const auto edge = edgeAtCanvasPoint(at - QPointF(0, 1));
        // An edge without a represented object cannot be selected.
        if (edge && edge->representedObject())
            canvas->selectEdgeForUUID(edge->UUID());
        else if (!edge && rightClick)
            canvas->deselectAllNetworkObjects();
        return;
    }
    if (auto *nodeView = qobject_cast<VKTNKNodeView *>(view)) {
        const QUuid uuid = nodeView->UUID();
        // A drag that ends exactly where it began is treated as a click.
        if (m_isMovingNode && point != nodeView->interactionBeganPoint()) {
            std::vector<QUuid> moved { uuid };
            for (const QUuid &each : canvas->UUIDsForSelectedNodes()) {
                if (each != uuid)
                    moved.push_back(each);
            }
            for (const QUuid &each : moved) {
                VKTNKNodeView *each_view = canvas->nodeViewForUUID(each);
                if (!each_view || !each_view->layoutAttributes())
                    continue;
                const auto &attributes = each_view->layoutAttributes();
                // From here on the node no longer counts as automatically positioned.
                attributes->setPositionedManually(true);
                // A node keeps its manual size once it has one; a live resize gives it one.
                if (attributes->isResizedManually() || each_view->wasInLiveResize()) {
                    attributes->setResizedManually(true);
                    each_view->update();
                }
            }
            reportLayoutChange(moved);
            return;
        }
        // The flag stays set after the drag has ended, so the release that follows an edge drag
        // leaves the selection alone.
        if (m_liveDraggingNewEdge)
            return;
        const bool isSelected = std::find(selected.begin(), selected.end(), uuid) != selected.end();
        // A plain click on a selected node keeps the whole selection, so that several nodes can be
        // pressed and dragged together.
        if (isSelected) {
            if (!rightClick
                && shouldBeginEditingTitleForNodeView(nodeView, point,
                                                      qsizetype(selected.size()))) {
                // Not opened at once: a second click within the delay stops the timer and is
                // handled as a double click.
                m_titleEditingTimer.start();
            } else if (toggle) {
                canvas->deselectNodeForUUID(uuid);
            }
            return;
        }
        if (!toggle)
            canvas->deselectAllNetworkObjects();
        canvas->selectNodeForUUID(uuid);
        return;
    }
    // A label stands for its edge, which shares its UUID.
    if (auto *label = qobject_cast<VKTNKEdgeLabelView *>(view)) {
        if (!toggle)
            canvas->deselectAllNetworkObjects();
        canvas->selectEdgeForUUID(label->UUID());
    }
}

void VKTNetworkViewController::setMousedOverNetworkObject(
    const std::shared_ptr<VKTNKViewModelChildObject> &object)
{
    // Pointer moves arrive often; observers hear only of a real change.
    if (object == m_mousedOverNetworkObject)
        return;
    m_mousedOverNetworkObject = object;
    QVariantMap userInfo;
    // When the pointer is over no object the key is left out of the user info.
    if (object)
        userInfo.insert(VKTNetworkViewMousedOverNetworkObjectKey, QVariant::fromValue(object));
    Platform::NotificationCenter::defaultCenter().post(
        VKTNetworkViewMousedOverNetworkObjectChangedNotification, this, userInfo);
}

void VKTNetworkViewController::mouseMoved(VKTNKView *view, QInputEvent *, const QPointF &point)
{
    VKTNetworkCanvasView *canvas = m_networkCanvasView;
    if (!canvas)
        return;
    // The point in canvas coordinates, whichever view reported it.
    const QPointF at = view == canvas ? canvasPointFromCanvasReport(point) : point;
    // The canvas itself stands in when no subview lies under the point.
    VKTNKView *hit = canvas->subviewForPoint(at);
    if (!hit)
        hit = canvas;
    // Starts from the current object, which holds as long as the pointer stays over the same node
    // view.
    std::shared_ptr<VKTNKViewModelChildObject> object = m_mousedOverNetworkObject;
    if (hit != m_mousedOverView) {
        m_mousedOverView = hit;
        if (auto *nodeView = qobject_cast<VKTNKNodeView *>(hit))
            object = nodeViewModelForUUID(nodeView->UUID());
        else if (hit == canvas)
            canvas->setCursor(Qt::ArrowCursor);
    }
    if (hit == canvas) {
        // Edges are not views of their own, so they are looked up at each move and not only when
        // the view changes.
        object = edgeAtCanvasPoint(at);
        m_mousedOverResizingZone = -1;
    } else if (auto *nodeView = qobject_cast<VKTNKNodeView *>(m_mousedOverView.data())) {
        const QPointF inView = at - nodeView->frame().toQRectF().topLeft();
        // Kept for willBeginDraggingFromPoint, which takes a drag for a resize if this is not -1.
        m_mousedOverResizingZone = nodeView->resizingZoneForPoint(inView);
        const bool high = nodeView->devicePixelRatioF() == 2.0;
        // Set at each move because the zone can change while the pointer stays in the same node.
        nodeView->setCursor(
            VKTResizeCursor::cursorForResizingZone(m_mousedOverResizingZone, false, high));
    }
    setMousedOverNetworkObject(object);
}

void VKTNetworkViewController::mouseExited(VKTNKView *view, QEvent *)
{
    if (view != m_networkCanvasView)
        return;
    // Forgetting the view makes the next move look up the object again, even if the pointer
    // returns to the same node.
    m_mousedOverView = nullptr;
    m_mousedOverNetworkObject = nullptr;
}

void VKTNetworkViewController::cancelDraggingForView(VKTNKView *)
{
    if (m_networkCanvasView)
        m_networkCanvasView->endLiveDraggingOfEdge();
    // Cleared so that an end of dragging that follows does not offer the cancelled edge to the
    // delegate.
    m_liveDraggingNewEdge = false;
}

/*
 * Turns Qt's mouse, hover, resize, move and drop calls into a small set of hooks and delegate
 * calls. Mouse positions are first converted to the superview's coordinates, then pass through
 * began, dragged and ended, which share two flags (in an interaction, dragging) and two recorded
 * points. A drag step also works without a press before it, since it begins the interaction itself
 * when none is open. The delegates are tested for null before use, so a view without them reports
 * nothing and refuses drops. Resizes and moves reach the frame and bounds hooks only while the
 * matching flag is on.
 */
#include "NetworksUI/VKTNKView.h"

#include "NetworksUI/VKTViewDraggingDelegate.h"
#include "NetworksUI/VKTViewInteractionDelegate.h"

#include "Networks/VKTGeometry.h"

#include "Platform/AppKit/DropTarget.h"

#include "Platform/AppKit/Event.h"

#include <QMouseEvent>

#include <cmath>

VKTViewInteractionDelegate::~VKTViewInteractionDelegate() = default;
VKTViewDraggingDelegate::~VKTViewDraggingDelegate() = default;

VKTNKView::VKTNKView(const Platform::Rect &frame, QWidget *parent)
    : Platform::View(frame, parent)
{
    setFlipped(true);
}

VKTNKView::~VKTNKView() = default;

// The flag is remembered only when it was on, so a view that had its frame reports off keeps them
// off after finalizeAnimatedFrameChange(). A second call before the finalizing one returns early
// and leaves the remembered state alone.
void VKTNKView::prepareForAnimatedFrameChange()
{
    if (!m_postsFrameChanges)
        return;
    m_postedFrameChangedNotifications = true;
    m_postsFrameChanges = false;
}

void VKTNKView::finalizeAnimatedFrameChange()
{
    if (!m_postedFrameChangedNotifications)
        return;
    m_postedFrameChangedNotifications = false;
    m_postsFrameChanges = true;
}

void VKTNKView::setWantsTrackingArea(bool wants)
{
    m_wantsTrackingArea = wants;
    // Without mouse tracking Qt sends move events only while a button is down, and
    // mouseMovedToPoint() would not be reached by hovering.
    setMouseTracking(wants);
}

QPointF VKTNKView::normalizedLocationInSuperviewCoordinatesForEvent(const QPointF &position) const
{
    // The superview's widget position, then its own coordinates (which a magnified canvas
    // scales).
    QPointF inParent = mapToParent(position);
    // boundsTransform() leads from the superview's own coordinates to its widget pixels, hence the
    // inverse. At a magnification of 2, a parent position of (101, 51) becomes (50.5, 25.5) and is
    // answered as (50, 25).
    if (const Platform::View *parent = superview())
        inParent = parent->boundsTransform().inverted().map(inParent);
    // Rounds down rather than towards zero: -0.5 becomes -1, so steps stay even across the origin.
    return QPointF(std::floor(inParent.x()), std::floor(inParent.y()));
}

VKTNKView *VKTNKView::subviewForPoint(const QPointF &point) const
{
    const QObjectList children = this->children(); // a copy
    // Qt keeps child widgets in stacking order with the topmost last, so the walk goes backwards
    // and the first hit is the frontmost.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto *view = qobject_cast<VKTNKView *>(*it);
        // Frames, in this view's coordinates: under a magnified canvas the widget geometry is
        // scaled, the frames are not.
        if (view && VKTRectContainsPoint(view->frame().toQRectF(), point))
            return view;
    }
    return nullptr;
}

VKTNKView *VKTNKView::subviewForSuperviewPoint(const QPointF &point) const
{
    if (const Platform::View *parent = superview())
        return subviewForPoint(convertPointFromView(Platform::Point(point), parent).toQPointF());
    return subviewForPoint(point - QPointF(pos()));
}

void VKTNKView::interactionBeganAtPoint(const QPointF &point, QInputEvent *event)
{
    // Each drag step calls this too; the guard keeps the first point and a single report to the
    // delegate.
    if (m_inInteraction)
        return;
    const bool contextPress = event
        && (Platform::eventTypeOf(*event) == Platform::EventType::RightMouseDown
            || (Platform::eventTypeOf(*event) == Platform::EventType::LeftMouseDown
                && Platform::modifierFlagsOf(*event).testFlag(Platform::ModifierFlag::Control)));
    if (!contextPress)
        m_inInteraction = true;
    m_interactionBeganPoint = point;
    m_previousInteractionDraggedPoint = point;
    if (m_interactionDelegate)
        m_interactionDelegate->interactionBeganAtPoint(this, point, event);
}

void VKTNKView::interactionDraggedToPoint(const QPointF &point, QInputEvent *event)
{
    // Returns at once when a press has already begun the interaction. Otherwise this step begins
    // it, and the first delta below is (0, 0).
    interactionBeganAtPoint(point, event);
    if (!m_dragging) {
        m_dragging = true;
        if (m_interactionDelegate)
            m_interactionDelegate->willBeginDraggingFromPoint(this, m_interactionBeganPoint);
    }
    // The delta runs from the previous step, not from the press: a press at (10, 10) with steps to
    // (14, 10) and (20, 13) reports (4, 0), then (6, 3).
    const QPointF delta = point - m_previousInteractionDraggedPoint;
    m_previousInteractionDraggedPoint = point;
    if (m_interactionDelegate)
        m_interactionDelegate->interactionDraggedToPoint(this, point, QSizeF(delta.x(), delta.y()),
                                                         event);
}

void VKTNKView::interactionEndedAtPoint(const QPointF &point, QInputEvent *event)
{
    // Each flag is cleared before the delegate is called, so isDragging() and inInteraction()
    // already answer false there. The end of the drag is reported ahead of the end of the
    // interaction.
    m_inInteraction = false;
    if (m_dragging) {
        m_dragging = false;
        if (m_interactionDelegate)
            m_interactionDelegate->viewDidEndDragging(this);
    }
    if (m_interactionDelegate)
        m_interactionDelegate->interactionEndedAtPoint(this, point, event);
}

void VKTNKView::mouseMovedToPoint(QInputEvent *event, const QPointF &point)
{
    if (m_interactionDelegate)
        m_interactionDelegate->mouseMoved(this, event, point);
}

void VKTNKView::cancelInteractions()
{
    if (!m_inInteraction)
        return;
    // m_inInteraction stays set, so the next drag step calls willBeginDraggingFromPoint() again
    // with the original press point.
    if (m_dragging && m_interactionDelegate)
        m_interactionDelegate->cancelDraggingForView(this);
    m_dragging = false;
}

void VKTNKView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        Platform::View::mousePressEvent(event);
        return;
    }
    event->accept();
    interactionBeganAtPoint(normalizedLocationInSuperviewCoordinatesForEvent(event->position()),
                            event);
}

void VKTNKView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = normalizedLocationInSuperviewCoordinatesForEvent(event->position());
    if (event->buttons() & Qt::LeftButton) {
        event->accept();
        interactionDraggedToPoint(point, event);
    } else if (event->buttons() == Qt::NoButton) {
        mouseMovedToPoint(event, point);
    }
}

void VKTNKView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        Platform::View::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    interactionEndedAtPoint(normalizedLocationInSuperviewCoordinatesForEvent(event->position()),
                            event);
}

void VKTNKView::enterEvent(QEnterEvent *event)
{
    Platform::View::enterEvent(event);
    if (m_wantsTrackingArea && m_interactionDelegate)
        m_interactionDelegate->mouseEntered(this, event);
}

void VKTNKView::leaveEvent(QEvent *event)
{
    Platform::View::leaveEvent(event);
    if (m_wantsTrackingArea && m_interactionDelegate)
        m_interactionDelegate->mouseExited(this, event);
}

void VKTNKView::resizeEvent(QResizeEvent *event)
{
    Platform::View::resizeEvent(event);
    // The frame hook runs before the bounds hook. moveEvent() reports the frame alone, since a
    // move leaves the size as it was.
    if (m_postsFrameChanges)
        frameDidChange(frame().toQRectF());
    if (m_postsBoundsChanges)
        boundsDidChange(bounds().toQRectF());
}

void VKTNKView::moveEvent(QMoveEvent *event)
{
    Platform::View::moveEvent(event);
    if (m_postsFrameChanges)
        frameDidChange(frame().toQRectF());
}

void VKTNKView::registerForDraggedTypes(const QStringList &types)
{
    Platform::DraggingDestination::registerForDraggedTypes(types);
    // Registering again reuses the drop target made the first time.
    if (!m_dropTarget)
        m_dropTarget = new Platform::DropTarget(this, this);
}

Platform::DragOperation VKTNKView::draggingEntered(Platform::DraggingInfo &info)
{
    return m_draggingDelegate ? m_draggingDelegate->draggingEntered(this, info)
                              : Platform::DragOperationNone;
}

Platform::DragOperation VKTNKView::draggingUpdated(Platform::DraggingInfo &info)
{
    return m_draggingDelegate ? m_draggingDelegate->draggingUpdated(this, info)
                              : Platform::DragOperationNone;
}

void VKTNKView::draggingExited(Platform::DraggingInfo &info)
{
    if (m_draggingDelegate)
        m_draggingDelegate->draggingExited(this, info);
}

bool VKTNKView::prepareForDragOperation(Platform::DraggingInfo &info)
{
    return m_draggingDelegate && m_draggingDelegate->prepareForDragOperation(this, info);
}

bool VKTNKView::performDragOperation(Platform::DraggingInfo &info)
{
    return m_draggingDelegate && m_draggingDelegate->performDragOperation(this, info);
}

void VKTNKView::concludeDragOperation(Platform::DraggingInfo &info)
{
    if (m_draggingDelegate)
        m_draggingDelegate->concludeDragOperation(this, info);
}

void VKTNKView::draggingEnded(Platform::DraggingInfo &info)
{
    if (m_draggingDelegate)
        m_draggingDelegate->draggingEnded(this, info);
}

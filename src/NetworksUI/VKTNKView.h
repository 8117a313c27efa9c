#pragma once

#include "Platform/AppKit/DraggingDestination.h"
#include "Platform/AppKit/View.h"

#include <QPointer>

class QInputEvent;
class VKTViewDraggingDelegate;
class VKTViewInteractionDelegate;

namespace Platform {
class DropTarget;
}

/*!
    \brief The base of the network kit's views: flipped (y down, origin top left), with frame and
    bounds change hooks that can be switched off around an animation, pointer tracking, and one
    way of reporting presses, drags and releases to an interaction delegate.

    Presses (left and right) begin an interaction, drags step it, releases end it; the points are
    the event's position rounded down, in the superview's coordinates. A right press, or a left
    press with the platform's Control (Meta here), is reported but begins no interaction, so it
    never starts a drag by itself. Right-button drags are not handled.

    Drops: once types are registered, the drag-destination calls go to the dragging delegate
    with the view first (no operation, no preparing and no performing without one).

    \note Main thread only. The delegate is not owned.
*/
class VKTNKView : public Platform::View, public Platform::DraggingDestination
{
    Q_OBJECT

public:
    explicit VKTNKView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTNKView() override;

    VKTViewInteractionDelegate *interactionDelegate() const { return m_interactionDelegate; }
    void setInteractionDelegate(VKTViewInteractionDelegate *delegate)
    {
        m_interactionDelegate = delegate;
    }

    VKTViewDraggingDelegate *draggingDelegate() const { return m_draggingDelegate; }
    void setDraggingDelegate(VKTViewDraggingDelegate *delegate) { m_draggingDelegate = delegate; }
    // Accepts drags of \a types (and makes the view a drop target).
    void registerForDraggedTypes(const QStringList &types);

    QObject *destinationObject() override { return this; }
    Platform::DragOperation draggingEntered(Platform::DraggingInfo &info) override;
    Platform::DragOperation draggingUpdated(Platform::DraggingInfo &info) override;
    void draggingExited(Platform::DraggingInfo &info) override;
    bool prepareForDragOperation(Platform::DraggingInfo &info) override;
    bool performDragOperation(Platform::DraggingInfo &info) override;
    void concludeDragOperation(Platform::DraggingInfo &info) override;
    void draggingEnded(Platform::DraggingInfo &info) override;

    bool postsFrameChangedNotifications() const { return m_postsFrameChanges; }
    void setPostsFrameChangedNotifications(bool posts) { m_postsFrameChanges = posts; }
    bool postsBoundsChangedNotifications() const { return m_postsBoundsChanges; }
    void setPostsBoundsChangedNotifications(bool posts) { m_postsBoundsChanges = posts; }
    // Frame reports off for an animation, and on again after it (when they were on).
    void prepareForAnimatedFrameChange();
    void finalizeAnimatedFrameChange();

    bool shouldRasterizeLayer() const { return m_shouldRasterizeLayer; }
    void setShouldRasterizeLayer(bool rasterize) { m_shouldRasterizeLayer = rasterize; }
    bool wantsTrackingArea() const { return m_wantsTrackingArea; }
    void setWantsTrackingArea(bool wants);

    bool isDragging() const { return m_dragging; }
    bool inInteraction() const { return m_inInteraction; }
    QPointF interactionBeganPoint() const { return m_interactionBeganPoint; }
    QPointF previousInteractionDraggedPoint() const { return m_previousInteractionDraggedPoint; }

    // The event's position rounded down, in the superview's coordinates.
    QPointF normalizedLocationInSuperviewCoordinatesForEvent(const QPointF &position) const;
    // The frontmost subview whose frame holds the point (in this view's, or the superview's,
    // coordinates), or null.
    VKTNKView *subviewForPoint(const QPointF &point) const;
    VKTNKView *subviewForSuperviewPoint(const QPointF &point) const;

    virtual void interactionBeganAtPoint(const QPointF &point, QInputEvent *event);
    virtual void interactionDraggedToPoint(const QPointF &point, QInputEvent *event);
    virtual void interactionEndedAtPoint(const QPointF &point, QInputEvent *event);
    virtual void mouseMovedToPoint(QInputEvent *event, const QPointF &point);
    // Cancels a drag in progress; the press goes on, and a further drag step starts a new drag.
    void cancelInteractions();

protected:
    // Hooks of frame and bounds changes (while their reports are on); empty here.
    virtual void frameDidChange(const QRectF &frame) { }
    virtual void boundsDidChange(const QRectF &bounds) { }

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    VKTViewInteractionDelegate *m_interactionDelegate = nullptr;
    VKTViewDraggingDelegate *m_draggingDelegate = nullptr;
    QPointer<Platform::DropTarget> m_dropTarget;
    bool m_shouldRasterizeLayer = false;
    bool m_dragging = false;
    bool m_wantsTrackingArea = false;
    bool m_inInteraction = false;
    bool m_postedFrameChangedNotifications = false;
    bool m_postsFrameChanges = false;
    bool m_postsBoundsChanges = false;
    QPointF m_interactionBeganPoint;
    QPointF m_previousInteractionDraggedPoint;
};

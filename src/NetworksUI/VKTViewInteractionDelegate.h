#pragma once

#include <QPointF>
#include <QSizeF>

class QEvent;
class QInputEvent;
class VKTNKView;

/*!
    \brief What a network kit view reports of the pointer: presses, drag steps and releases (points
    in the view's superview coordinates), moves, entering and leaving, and the start, end and
    cancelling of a drag. Every call has an empty default; implement those you need.

    \note Main thread only.
*/
class VKTViewInteractionDelegate
{
public:
    virtual ~VKTViewInteractionDelegate();

    virtual void interactionBeganAtPoint(VKTNKView *view, const QPointF &point, QInputEvent *event)
    { }
    // \a delta is the move since the previous step (since the press for the first).
    virtual void interactionDraggedToPoint(VKTNKView *view, const QPointF &point,
                                           const QSizeF &delta, QInputEvent *event)
    { }
    virtual void interactionEndedAtPoint(VKTNKView *view, const QPointF &point, QInputEvent *event)
    { }
    virtual void mouseMoved(VKTNKView *view, QInputEvent *event, const QPointF &point) { }
    virtual void mouseEntered(VKTNKView *view, QEvent *event) { }
    virtual void mouseExited(VKTNKView *view, QEvent *event) { }
    // Once, before the first drag step, with the point where the interaction began.
    virtual void willBeginDraggingFromPoint(VKTNKView *view, const QPointF &point) { }
    // At the release that ends a drag, before interactionEndedAtPoint().
    virtual void viewDidEndDragging(VKTNKView *view) { }
    virtual void cancelDraggingForView(VKTNKView *view) { }
};

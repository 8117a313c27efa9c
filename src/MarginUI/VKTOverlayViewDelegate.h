#pragma once

#include "Platform/Foundation/Point.h"

#include "Margin/VKTOverlay.h"

#include <QCursor>
#include <QList>

#include <optional>

class QMouseEvent;
class VKTOverlayView;
class VKTTextOverlay;

/*!
    \brief What an overlay view tells its owner: selection, highlight, additions, changes and
    removals of overlays, and a few questions before gestures. The owner turns the reports into
    actions; the view itself changes only overlays in memory.

    Every member has a default body (questions answer yes, reports do nothing). Points are in
    location coordinates. A delegate destroyed before its views is forgotten by them.

    \note Main thread only.
*/
class VKTOverlayViewDelegate
{
public:
    VKTOverlayViewDelegate() = default;
    // A copy is the delegate of no view.
    VKTOverlayViewDelegate(const VKTOverlayViewDelegate &) { }
    VKTOverlayViewDelegate &operator=(const VKTOverlayViewDelegate &) { return *this; }
    virtual ~VKTOverlayViewDelegate();

    // The cursor over no timestamp and no handle; none: the arrow.
    virtual std::optional<QCursor> cursorForMouseMoved(VKTOverlayView *view,
                                                       const QMouseEvent &event);
    // A press and release without movement while making text overlays (the text view follows a
    // link there).
    virtual void handleClickAtPoint(VKTOverlayView *view, const Platform::Point &point);
    virtual bool shouldStartRectOverlayAtPoint(VKTOverlayView *view, const Platform::Point &point);
    virtual bool shouldStartTextOverlayAtPoint(VKTOverlayView *view, const Platform::Point &point);
    // After a click that left a caret: the overlay to select instead, or null.
    virtual VKTTextOverlay *topmostNonCollapsedTextOverlayAtPoint(VKTOverlayView *view,
                                                                  const Platform::Point &point);
    virtual bool canChangeSelectedOverlays(VKTOverlayView *view);
    // A new overlay was appended to overlays and is about to be selected.
    virtual void willAddOverlay(VKTOverlayView *view, VKTOverlay *overlay);
    // Repeatedly during a mouse move or resize.
    virtual void changingOverlays(VKTOverlayView *view, const VKTOverlayList &overlays);
    // Once after a mouse move or resize, and after every keyboard move.
    virtual void didChangeOverlays(VKTOverlayView *view, const VKTOverlayList &overlays);
    virtual void didAddOverlay(VKTOverlayView *view, VKTOverlay *overlay);
    virtual void didRemoveOverlays(VKTOverlayView *view, const VKTOverlayList &overlays);
    // After the user changed the selection (an empty list for none).
    virtual void didSelectOverlays(VKTOverlayView *view, const VKTOverlayList &overlays);
    virtual bool shouldDeselectOverlay(VKTOverlayView *view, VKTOverlay *overlay);
    // After the highlighted overlay changed; null when none is left.
    virtual void didHighlightOverlay(VKTOverlayView *view, VKTOverlay *overlay);
    virtual void didDoubleClickOverlay(VKTOverlayView *view, VKTOverlay *overlay);

private:
    friend class VKTOverlayView;
    // The views that use this object; its destructor makes them forget it.
    QList<VKTOverlayView *> m_usingViews;
};

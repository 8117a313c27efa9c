/*
 * Gives the delegate's questions permissive answers and its reports empty bodies, so an owner that
 * overrides nothing leaves the view's gestures unrestricted. Reports return nothing, so they
 * cannot stop a change. The destructor detaches the object from each view that still uses it.
 */
#include "MarginUI/VKTOverlayViewDelegate.h"

#include "MarginUI/VKTOverlayView.h"

#include <utility>

VKTOverlayViewDelegate::~VKTOverlayViewDelegate()
{
    // The list is moved out before the loop, so forgetDelegate() may touch m_usingViews without
    // invalidating the iteration.
    for (VKTOverlayView *view : std::exchange(m_usingViews, {}))
        view->forgetDelegate(this);
}

std::optional<QCursor> VKTOverlayViewDelegate::cursorForMouseMoved(VKTOverlayView *,
                                                                   const QMouseEvent &)
{
    return std::nullopt;
}

void VKTOverlayViewDelegate::handleClickAtPoint(VKTOverlayView *, const Platform::Point &) { }

bool VKTOverlayViewDelegate::shouldStartRectOverlayAtPoint(VKTOverlayView *,
                                                           const Platform::Point &)
{
    return true;
}

bool VKTOverlayViewDelegate::shouldStartTextOverlayAtPoint(VKTOverlayView *,
                                                           const Platform::Point &)
{
    return true;
}

VKTTextOverlay *
VKTOverlayViewDelegate::topmostNonCollapsedTextOverlayAtPoint(VKTOverlayView *,
                                                              const Platform::Point &)
{
    return nullptr;
}

bool VKTOverlayViewDelegate::canChangeSelectedOverlays(VKTOverlayView *)
{
    // An override that answers false also suppresses the context menu: menuForViewPoint() asks
    // this first and returns null with the selection untouched.
    return true;
}

void VKTOverlayViewDelegate::willAddOverlay(VKTOverlayView *, VKTOverlay *) { }
void VKTOverlayViewDelegate::changingOverlays(VKTOverlayView *, const VKTOverlayList &) { }
void VKTOverlayViewDelegate::didChangeOverlays(VKTOverlayView *, const VKTOverlayList &) { }
void VKTOverlayViewDelegate::didAddOverlay(VKTOverlayView *, VKTOverlay *) { }
void VKTOverlayViewDelegate::didRemoveOverlays(VKTOverlayView *, const VKTOverlayList &) { }
void VKTOverlayViewDelegate::didSelectOverlays(VKTOverlayView *, const VKTOverlayList &) { }

bool VKTOverlayViewDelegate::shouldDeselectOverlay(VKTOverlayView *, VKTOverlay *)
{
    return true;
}

void VKTOverlayViewDelegate::didHighlightOverlay(VKTOverlayView *, VKTOverlay *) { }
void VKTOverlayViewDelegate::didDoubleClickOverlay(VKTOverlayView *, VKTOverlay *) { }

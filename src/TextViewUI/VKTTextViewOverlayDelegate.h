#pragma once

#include "Margin/VKTOverlay.h"

#include <QVariant>

class VKTTextView;

/*!
    \brief What a text view tells its owner about the owner's overlays (quotations, timestamps)
    and its view port. The text view's own selection overlay never appears in these reports.
    Every member is optional; validRange() answers the proposal unchanged by default.

    Ranges are boxed natural ranges (VKTNaturalRangeBoxing).

    \note Main thread only.
*/
class VKTTextViewOverlayDelegate
{
public:
    virtual ~VKTTextViewOverlayDelegate();

    // After every change of the view port and after a zoom.
    virtual void textViewViewPortBoundsDidChange(VKTTextView *) { }
    // After every change of the document's frame (a measured relayout) and after a zoom.
    virtual void textViewDocumentFrameDidChange(VKTTextView *) { }
    // Repeatedly while the user changes overlays (a handle drag), then once when it ends.
    virtual void changingOverlays(VKTTextView *, const VKTOverlayList &) { }
    virtual void didChangeOverlays(VKTTextView *, const VKTOverlayList &) { }
    // After every change of the overlay view's selected overlays.
    virtual void didSelectOverlays(VKTTextView *, const VKTOverlayList &) { }
    virtual void didHighlightOverlay(VKTTextView *, VKTOverlay *) { }
    virtual void didDoubleClickOverlay(VKTTextView *, VKTOverlay *) { }
    // The range to apply for a proposed change of \a overlay's range; none leaves it unchanged.
    virtual QVariant validRange(VKTTextView *, const QVariant &proposed, VKTOverlay *)
    {
        return proposed;
    }
};

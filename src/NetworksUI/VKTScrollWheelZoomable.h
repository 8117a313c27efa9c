#pragma once

class QWheelEvent;

/*!
    \brief What takes Shift-scrolling as a zoom gesture instead of a scroll: the network canvas's
    container, the text document editor, the margin. Views that forward such events (the
    zoom-forwarding clip view, the overlay view) hold one weakly.

    \note Main thread only.
*/
class VKTScrollWheelZoomable
{
public:
    virtual ~VKTScrollWheelZoomable();

    // Zooms by the wheel event (taken by the implementer; the forwarding view does not scroll).
    virtual void magnifyWithScrollEvent(QWheelEvent *event) = 0;
};

#pragma once

#include "Platform/AppKit/ClipView.h"

class VKTScrollWheelZoomable;

/*!
    \brief A scroll view's clip view that hands Shift-scrolling to a zoom target instead of
    scrolling: with a target set and Shift held, the target's magnifyWithScrollEvent() gets the
    event; every other wheel event scrolls as usual. Install it with
    Platform::ScrollView::setContentView().

    \note Main thread only. The target is not owned; clear it before it goes.
*/
class VKTScrollWheelZoomForwardingClipView : public Platform::ClipView
{
    Q_OBJECT

public:
    explicit VKTScrollWheelZoomForwardingClipView(QWidget *parent = nullptr);
    ~VKTScrollWheelZoomForwardingClipView() override;

    VKTScrollWheelZoomable *zoomForwardingTarget() const { return m_zoomForwardingTarget; }
    void setZoomForwardingTarget(VKTScrollWheelZoomable *target)
    {
        m_zoomForwardingTarget = target;
    }

    bool scrollWheel(QWheelEvent *event) override;

private:
    VKTScrollWheelZoomable *m_zoomForwardingTarget = nullptr;
};

/*
 * Holds the canvas in a clip view inside a scroll view and turns wheel and pinch input into a new
 * canvas magnification. The canvas stores the value; a wheel step is added to it and a pinch step
 * multiplies it, and both go through setMagnification, which limits the range. The container
 * registers itself as the clip view's forwarding target and withdraws on destruction.
 */
#include "NetworksUI/VKTNetworkContainerView.h"

#include "NetworksUI/VKTNetworkCanvasView.h"
#include "NetworksUI/VKTScrollWheelZoomForwardingClipView.h"

#include "Platform/AppKit/ScrollView.h"

#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <algorithm>

VKTNetworkContainerView::VKTNetworkContainerView(const Platform::Rect &frame, QWidget *parent)
    : VKTNKView(frame, parent)
{
    m_networkCanvasView = new VKTNetworkCanvasView(frame);
    m_clipView = new VKTScrollWheelZoomForwardingClipView;
    m_clipView->setZoomForwardingTarget(this);
    m_scrollView = new Platform::ScrollView(this);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setContentView(m_clipView);
    m_scrollView->setDocumentView(m_networkCanvasView);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollView->setGeometry(rect());
    setAttribute(Qt::WA_AcceptTouchEvents);
}

VKTNetworkContainerView::~VKTNetworkContainerView()
{
    // The clip view was given a pointer to this object and can outlive this destructor's body, so
    // the pointer is cleared first.
    if (m_clipView)
        m_clipView->setZoomForwardingTarget(nullptr);
}

double VKTNetworkContainerView::magnification() const
{
    return m_networkCanvasView ? m_networkCanvasView->magnification() : 1.0;
}

void VKTNetworkContainerView::setMagnification(double magnification)
{
    // A NaN would pass through std::clamp unchanged, so it is dropped here; without a canvas there
    // is nowhere to keep the value.
    if (!m_networkCanvasView || !std::isfinite(magnification))
        return;
    m_networkCanvasView->setMagnification(
        std::clamp(magnification, minimumMagnification, maximumMagnification));
}

void VKTNetworkContainerView::magnifyWithScrollEvent(QWheelEvent *event)
{
    if (!event)
        return;
    double step = 0;
    if (!event->pixelDelta().isNull()) {
        // A trackpad: 0.1 per 50 points of scrolling, scrolling down zooming out.
        const QPoint pixels = event->pixelDelta();
        step = (pixels.y() != 0 ? pixels.y() : pixels.x()) / -500.0;
    } else {
        // A wheel: 0.05 a notch, on whichever axis the platform put it while Shift is held.
        const QPoint angle = event->angleDelta();
        step = (angle.x() != 0 ? angle.x() : angle.y()) / 120.0 / 20.0;
    }
    if (event->inverted())
        step = -step;
    // A wheel notch of +0.05 at 0.98 gives 1.03, which setMagnification limits to 1.0.
    setMagnification(magnification() + step);
    event->accept();
}

bool VKTNetworkContainerView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture value is relative to the current size: 0.1 at magnification 0.5 gives
            // 0.55.
            setMagnification(magnification() * (1.0 + gesture->value()));
            return true;
        }
        if (gesture->gestureType() == Qt::EndNativeGesture) {
            // A pinch that ends close to full size snaps to it.
            if (magnification() > 0.9)
                setMagnification(1.0);
            return true;
        }
    }
    return VKTNKView::event(event);
}

void VKTNetworkContainerView::resizeEvent(QResizeEvent *event)
{
    VKTNKView::resizeEvent(event);
    if (m_scrollView)
        m_scrollView->setGeometry(rect());
    if (m_networkCanvasView)
        m_networkCanvasView->updateNetworkSize();
}

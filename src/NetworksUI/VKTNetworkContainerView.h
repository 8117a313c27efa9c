#pragma once

#include "NetworksUI/VKTNKView.h"
#include "NetworksUI/VKTScrollWheelZoomable.h"
#include "Platform/AppKit/ScrollView.h"

#include <QPointer>

class VKTNetworkCanvasView;
class VKTScrollWheelZoomForwardingClipView;

/*!
    \brief The network editor's view: the canvas in a scroll view with both scrollers, zoomed
    between a tenth and full size by a pinch or by the scroll wheel with Shift held (a notch 0.05,
    a trackpad 0.1 per 50 points of scrolling, natural scrolling reversed). A pinch that ends above
    0.9 snaps back to full size.

    The magnification scales the canvas's widget (its frame is its size times the magnification,
    its bounds its size), so node and label views keep canvas-coordinate frames and draw scaled.

    \note Main thread only.
*/
class VKTNetworkContainerView : public VKTNKView, public VKTScrollWheelZoomable
{
    Q_OBJECT

public:
    static constexpr double minimumMagnification = 0.1;
    static constexpr double maximumMagnification = 1.0;

    explicit VKTNetworkContainerView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTNetworkContainerView() override;

    Platform::ScrollView *scrollView() const { return m_scrollView; }
    VKTNetworkCanvasView *networkCanvasView() const { return m_networkCanvasView; }

    double magnification() const;
    // Kept within 0.1 and 1.0.
    void setMagnification(double magnification);

    void magnifyWithScrollEvent(QWheelEvent *event) override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<Platform::ScrollView> m_scrollView;
    QPointer<VKTScrollWheelZoomForwardingClipView> m_clipView;
    QPointer<VKTNetworkCanvasView> m_networkCanvasView;
};

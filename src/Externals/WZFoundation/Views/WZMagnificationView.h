#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include "Platform/Foundation/Size.h"

#include <QPointer>
#include <QString>

class QAbstractScrollArea;
class QNativeGestureEvent;
class QWheelEvent;

// Posted on the default notification centre, with the magnification view as sender, at the end
// of every completed frame update.
inline const QString WZMagnificationViewUpdateFrameNotification
    = QStringLiteral("WZMagnificationViewUpdateFrameNotification");

/*!
    \brief A zoomable document view: it shows its first subview (the content) at a magnification
    factor by making its own frame the magnified size and its bounds the unmagnified one.

    \code
    auto *magnification = new WZMagnificationView;
    magnification->addSubview(pageView);
    magnification->setContentSize(pageSize);
    magnification->setSizeForFit(pageSize);
    scrollArea->setWidget(magnification);
    magnification->zoomIn();
    \endcode

    The content keeps its natural size in the view's own coordinates (points); zooming never
    touches it. Magnified content smaller than the visible area is centred. Zooming clamps the
    factor to [minMagnification, maxMagnification] (0.25 and 4.0 by default) and keeps the point
    under the pointer, or the centre of the visible area, in place as far as the scroll limits
    allow. Fitting (fitToSize, fitToWidth, the latter winning) follows the visible size on every
    update until a zoom clears it; a fitted factor is not limited.

    Every change of the factor, the limits, the fit flags or the content size, and every resize
    of the superview, runs updateContentFrame(). An invalid factor (0, negative, infinite, NaN)
    is logged at Warning level ("Invalid magnification factor: %f") and leaves frame and bounds as
    they were.

    The enclosing scroll view is the nearest QAbstractScrollArea ancestor; its viewport is the
    clip view. The view is flipped (y grows downwards).

    \note Main thread only.
*/
class WZMagnificationView : public WZView
{
    Q_OBJECT
    TAVREL_OBJECT(WZMagnificationView, WZView)

public:
    explicit WZMagnificationView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZMagnificationView() override;

    double magnificationFactor() const { return m_magnificationFactor; }
    void setMagnificationFactor(double factor);
    double minMagnification() const { return m_minMagnification; }
    void setMinMagnification(double factor);
    double maxMagnification() const { return m_maxMagnification; }
    void setMaxMagnification(double factor);
    // The phase of the last pinch (Qt::NativeGestureType of its event, 0 before any).
    quint64 magnificationPhase() const { return m_magnificationPhase; }
    void setMagnificationPhase(quint64 phase) { m_magnificationPhase = phase; }
    bool fitToSize() const { return m_fitToSize; }
    void setFitToSize(bool fit);
    bool fitToWidth() const { return m_fitToWidth; }
    void setFitToWidth(bool fit);
    // The content's natural size; a zero size means the superview's bounds size.
    Platform::Size contentSize() const { return m_contentSize; }
    void setContentSize(const Platform::Size &size);
    // What fitting fits; a width or height of 0 or less falls back to the content size's.
    Platform::Size sizeForFit() const { return m_sizeForFit; }
    void setSizeForFit(const Platform::Size &size) { m_sizeForFit = size; }
    bool userInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled);
    // Multiplied by (1 + magnification) at every pinch event; plays no part in zooming.
    double pinchMagnificationFactor() const { return m_pinchMagnificationFactor; }
    void setPinchMagnificationFactor(double factor) { m_pinchMagnificationFactor = factor; }
    // Set while a frame update runs; a nested update request is ignored.
    bool updatingDocumentFrame() const { return m_updatingDocumentFrame; }

    // The first subview, or null.
    Platform::View *contentView() const;

    void updateContentFrame();
    // Zooms to \a factor (clamped) keeping \a point (view coordinates) at its place on screen.
    // A clamped factor equal to the current one does nothing at all.
    void magnifyVisibleRectWithFactor(double factor, const Platform::Point &point);
    // The same around the centre of the visible area (the origin without a scroll view).
    void magnifyVisibleRectWithFactor(double factor);
    void zoomIn();
    void zoomOut();
    void zoomToActualSize();
    void zoomFitInSize();
    void zoomFitInWidth();

    // A pinch: the phase is kept, and the view zooms around the event's position by
    // (1 + magnification).
    void magnifyWithEvent(QNativeGestureEvent *event);
    // A wheel turned with Shift, or a trackpad scroll: zooms around the event's position by
    // (1 + d) with d = precise delta y / 100, or line delta / -50 for a wheel; reversed when the
    // device reports inverted scrolling.
    void magnifyWithScrollEvent(QWheelEvent *event);

    // The enclosing scroll view's visible area in view coordinates (zero without one).
    Platform::Rect visibleDocumentRect() const;
    // Scrolls the enclosing scroll view so that \a rect (view coordinates) is visible.
    void scrollRectToVisible(const Platform::Rect &rect);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QAbstractScrollArea *enclosingScrollView() const;
    Platform::Size superviewBoundsSize() const;
    void watchSuperview();
    template<class T> void change(T &member, const T &value);

    double m_magnificationFactor = 1.0;
    double m_minMagnification = 0.25;
    double m_maxMagnification = 4.0;
    quint64 m_magnificationPhase = 0;
    bool m_fitToSize = false;
    bool m_fitToWidth = false;
    Platform::Size m_contentSize;
    Platform::Size m_sizeForFit;
    bool m_userInteractionEnabled = true;
    double m_pinchMagnificationFactor = 0.0;
    bool m_updatingDocumentFrame = false;
    QPointer<QWidget> m_watchedSuperview;
};

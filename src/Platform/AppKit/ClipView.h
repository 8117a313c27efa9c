#pragma once

#include "Platform/AppKit/View.h"

#include <QPointer>
#include <QString>

class QTimer;
class QWheelEvent;

namespace Platform {

class ScrollView;

// Posted (object: the view) when a clip view's bounds or frame change, while switched on.
extern const QString NSViewBoundsDidChangeNotification;
extern const QString NSViewFrameDidChangeNotification;

/*!
    \brief The view through which a scroll view shows its document view: the document is its
    only subview, and its bounds origin is the part of the document shown (document
    coordinates). It is flipped when the document view is.

    scrollToPoint() moves the bounds origin, kept inside the document (constrainBoundsOrigin()),
    and has the enclosing scroll view follow with its scroll bars; animated, the move runs through
    AnimationContext (Qt property "animatedBoundsOrigin"). With postsBoundsChangedNotifications()
    every bounds change, and with postsFrameChangedNotifications() every frame change, is posted
    on the default notification centre.

    Autoscroll: while a drag is outside the visible part, autoscrollToPointer() keeps a step of
    about 50 ms running that scrolls towards the pointer, until stopAutoscroll() or the pointer
    is back inside.

    \note Main thread only.
*/
class ClipView : public View
{
    Q_OBJECT
    Q_PROPERTY(QPointF animatedBoundsOrigin READ animatedBoundsOrigin WRITE setAnimatedBoundsOrigin)

public:
    explicit ClipView(QWidget *parent = nullptr);
    ~ClipView() override;

    View *documentView() const;
    // The document becomes the only subview; the previous one leaves (and belongs to the caller).
    void setDocumentView(View *view);
    // The document's frame, or the zero rectangle.
    Rect documentRect() const;
    // The bounds: the part of the document shown.
    Rect documentVisibleRect() const { return bounds(); }
    bool isFlipped() const override;

    // \a origin moved so that the visible rectangle stays inside the document (at its start
    // when the document is smaller).
    Point constrainBoundsOrigin(const Point &origin) const;
    void scrollToPoint(const Point &origin);
    void animateScrollToPoint(const Point &origin);
    // Scrolls as little as needed to show \a rect (document coordinates); false when nothing
    // moved.
    bool scrollRectToVisible(const Rect &rect);

    bool postsBoundsChangedNotifications() const { return m_postsBounds; }
    void setPostsBoundsChangedNotifications(bool posts) { m_postsBounds = posts; }
    bool postsFrameChangedNotifications() const { return m_postsFrame; }
    void setPostsFrameChangedNotifications(bool posts) { m_postsFrame = posts; }

    // A wheel event over the clip view, before the scroll view scrolls by it: true when the
    // clip view took it (a subclass that zooms instead), false to let the scroll view scroll.
    virtual bool scrollWheel(QWheelEvent *event);

    // The step of autoscrolling, in milliseconds.
    static constexpr int AutoscrollInterval = 50;
    // \a globalPosition is the pointer in Qt's global coordinates.
    void autoscrollToPointer(const QPoint &globalPosition);
    void stopAutoscroll();
    bool isAutoscrolling() const;
    // One step towards the pointer: the distance outside the visible part; false when none.
    bool autoscrollStep();

    QPointF animatedBoundsOrigin() const { return bounds().origin.toQPointF(); }
    void setAnimatedBoundsOrigin(const QPointF &origin);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ScrollView;
    void boundsDidChange();
    void documentFrameDidChange();

    QPointer<View> m_documentView;
    QPointer<ScrollView> m_scrollView;
    bool m_postsBounds = false;
    bool m_postsFrame = false;
    QTimer *m_autoscrollTimer = nullptr;
    QPoint m_autoscrollPointer;
};

} // namespace Platform

/*
 * Shows part of a document view by moving its own bounds origin. Scrolling, whether direct,
 * animated or automatic, passes through scrollToPoint(), which clamps the origin and, if it really
 * moved, calls boundsDidChange() to notify observers and the scroll view. Changes of the
 * document's frame or of the clip view's size go through documentFrameDidChange(), which clamps
 * the current origin again.
 */
#include "Platform/AppKit/ClipView.h"

#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QCursor>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>

namespace Platform {

const QString NSViewBoundsDidChangeNotification
    = QStringLiteral("NSViewBoundsDidChangeNotification");
const QString NSViewFrameDidChangeNotification = QStringLiteral("NSViewFrameDidChangeNotification");

ClipView::ClipView(QWidget *parent)
    : View(parent)
{ }

ClipView::~ClipView() = default;

View *ClipView::documentView() const
{
    return m_documentView;
}

bool ClipView::scrollWheel(QWheelEvent *)
{
    return false;
}

void ClipView::setDocumentView(View *view)
{
    if (m_documentView == view)
        return;
    // The filter goes first, so that the old document's later moves and resizes no longer reach
    // this view.
    if (View *old = m_documentView) {
        old->removeEventFilter(this);
        old->removeFromSuperview();
    }
    m_documentView = view;
    if (view) {
        addSubview(view);
        view->show();
        view->installEventFilter(this);
    }
    documentFrameDidChange();
}

void ClipView::documentFrameDidChange()
{
    // Scrolling to the present origin looks idle but clamps it to the new sizes. The scroll view
    // is told separately, because scrollToPoint() returns early when the origin stays while the
    // document's length may have changed.
    scrollToPoint(bounds().origin);
    if (ScrollView *scrollView = m_scrollView)
        scrollView->reflectScrolledClipView(this);
}

// The filter runs before the document has handled its own event, so the adjustment is queued until
// afterwards. Several queued calls do no harm, as each works from the frame of that moment.
bool ClipView::eventFilter(QObject *watched, QEvent *event)
{
    // The document's frame changed: keep the origin inside it and the scroll bars in step.
    if (watched == m_documentView.data()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        QMetaObject::invokeMethod(this, &ClipView::documentFrameDidChange, Qt::QueuedConnection);
    return View::eventFilter(watched, event);
}

Rect ClipView::documentRect() const
{
    return m_documentView ? m_documentView->frame() : Rect();
}

bool ClipView::isFlipped() const
{
    return m_documentView ? m_documentView->isFlipped() : View::isFlipped();
}

Point ClipView::constrainBoundsOrigin(const Point &origin) const
{
    const Rect document = documentRect();
    const Size size = bounds().size;
    // With a document from 0 to 1000 and 300 visible, high is 700, so 900 becomes 700 and -20
    // becomes 0. A document of 200 gives high = -100 and stays at its start; std::clamp must not
    // be called with high below low.
    const auto clamp = [](double value, double low, double length, double visible) {
        const double high = low + length - visible;
        return high <= low ? low : std::clamp(value, low, high);
    };
    return { clamp(origin.x, document.minX(), document.width(), size.width),
             clamp(origin.y, document.minY(), document.height(), size.height) };
}

void ClipView::scrollToPoint(const Point &origin)
{
    const Point constrained = constrainBoundsOrigin(origin);
    // An origin that stays after clamping posts no notification.
    if (constrained == bounds().origin)
        return;
    setBoundsOrigin(constrained);
    boundsDidChange();
}

void ClipView::animateScrollToPoint(const Point &origin)
{
    // Clamping the goal first keeps the animation from running on past the document's end; each
    // value it sets is clamped again in scrollToPoint().
    const Point constrained = constrainBoundsOrigin(origin);
    AnimationContext::runAnimationGroup([&](AnimationContext &context) {
        context.animate(this, "animatedBoundsOrigin", constrained.toQPointF());
    });
}

void ClipView::setAnimatedBoundsOrigin(const QPointF &origin)
{
    scrollToPoint(Point(origin.x(), origin.y()));
}

bool ClipView::scrollRectToVisible(const Rect &rect)
{
    const Rect visible = bounds();
    // With 100 to 300 visible, a rectangle from 350 to 400 moves the origin to 200, one from 50 to
    // 80 moves it to 50, and one from 120 to 200 leaves it. A rectangle longer than the visible
    // part is aligned at its start.
    const auto axis = [](double origin, double visibleLength, double low, double high) {
        if (high - low > visibleLength || low < origin)
            return low;
        if (high > origin + visibleLength)
            return high - visibleLength;
        return origin;
    };
    const Rect wanted = rect.standardized();
    const Point origin(axis(visible.origin.x, visible.width(), wanted.minX(), wanted.maxX()),
                       axis(visible.origin.y, visible.height(), wanted.minY(), wanted.maxY()));
    const Point before = bounds().origin;
    scrollToPoint(origin);
    // Compared afterwards because clamping may cancel the move that was asked for.
    return bounds().origin != before;
}

void ClipView::boundsDidChange()
{
    if (m_postsBounds)
        NotificationCenter::defaultCenter().post(NSViewBoundsDidChangeNotification, this);
    if (ScrollView *scrollView = m_scrollView)
        scrollView->reflectScrolledClipView(this);
}

// Resizing can also force a scroll: at origin 700 in a document of 1000, growing from 300 to 400
// visible brings the origin back to 600. Frame observers are told before that correction.
void ClipView::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (m_postsFrame)
        NotificationCenter::defaultCenter().post(NSViewFrameDidChangeNotification, this);
    // A larger clip view may show more than the rest of the document.
    documentFrameDidChange();
}

void ClipView::autoscrollToPointer(const QPoint &globalPosition)
{
    m_autoscrollPointer = globalPosition;
    if (!m_autoscrollTimer) {
        m_autoscrollTimer = new QTimer(this);
        m_autoscrollTimer->setInterval(AutoscrollInterval);
        connect(m_autoscrollTimer, &QTimer::timeout, this, [this] {
            if (!autoscrollStep())
                stopAutoscroll();
        });
    }
    // A running timer is not restarted, otherwise frequent pointer moves would keep putting off
    // the next step.
    if (!m_autoscrollTimer->isActive())
        m_autoscrollTimer->start();
}

void ClipView::stopAutoscroll()
{
    if (m_autoscrollTimer)
        m_autoscrollTimer->stop();
}

bool ClipView::isAutoscrolling() const
{
    return m_autoscrollTimer && m_autoscrollTimer->isActive();
}

// The pointer is kept in global coordinates and converted anew at each step, so a pointer held
// still outside keeps scrolling as the document moves beneath it.
bool ClipView::autoscrollStep()
{
    QWidget *top = window();
    const QPoint inTop = top->mapFromGlobal(m_autoscrollPointer);
    // Window coordinates have their origin at the bottom-left corner.
    const Point pointer
        = convertPointFromView(Point(inTop.x(), top->height() - inTop.y()), nullptr);
    const Rect visible = bounds();
    // Signed distance: with 100 to 300 visible, 330 gives 30, 80 gives -20 and 200 gives 0. The
    // step equals this distance, so scrolling is faster the farther out the pointer is.
    const auto outside = [](double value, double low, double high) {
        return value < low ? value - low : (value > high ? value - high : 0.0);
    };
    const double dx = outside(pointer.x, visible.minX(), visible.maxX());
    const double dy = outside(pointer.y, visible.minY(), visible.maxY());
    if (dx == 0 && dy == 0)
        return false;
    const Point before = visible.origin;
    scrollToPoint(Point(before.x + dx, before.y + dy));
    // False at the document's edge, where clamping stops the move; the timer then ends until
    // autoscrollToPointer() is called again.
    return bounds().origin != before;
}

} // namespace Platform

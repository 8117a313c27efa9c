#include "Platform/AppKit/View.h"

#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <deque>

namespace Platform {

namespace {
// A widget rectangle rounded to whole pixels, each of origin and size to the nearest: the
// geometry a frame gives.
QRect viewGeometryForRect(const QRectF &rect)
{
    return QRect(int(std::lround(rect.x())), int(std::lround(rect.y())),
                 int(std::lround(rect.width())), int(std::lround(rect.height())));
}

Point farCorner(const Rect &rect)
{
    return Point(rect.origin.x + rect.size.width, rect.origin.y + rect.size.height);
}

// The rectangle spanned by two converted corners (a flip may swap them).
Rect rectFromCorners(const Point &a, const Point &b)
{
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// The views made inside a parent whose window hooks wait for the next turn of the event loop, in
// the order they were made (a deleted one leaves a null), the number of the first of them (each
// view keeps its own to find its place) and whether a turn is posted. One posted call serves them
// all: a post per view woke the event dispatcher once for every view, a system call each, which
// made thousands of views made at once twice as slow. Never freed: a view may go after the
// statics at exit.
struct PendingWindowSyncs
{
    std::deque<View *> views;
    qsizetype first = 0;
    bool posted = false;
};

PendingWindowSyncs &pendingWindowSyncs()
{
    static auto *pending = new PendingWindowSyncs;
    return *pending;
}

// Posts the call that syncs the waiting views, unless one is posted or none waits.
void postPendingWindowSyncs(void (*sync)())
{
    PendingWindowSyncs &pending = pendingWindowSyncs();
    if (pending.posted || pending.views.empty())
        return;
    pending.posted = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), sync, Qt::QueuedConnection);
}
} // namespace

View::View(QWidget *parent)
    : View(Rect(), parent)
{ }

View::View(const Rect &frame, QWidget *parent)
    : QWidget(parent)
    , m_frame(frame)
    , m_bounds(0, 0, frame.width(), frame.height())
{
    applyFrame();
    if (parent) {
        // The hooks are virtual: they can only reach the subclass once it is constructed.
        PendingWindowSyncs &pending = pendingWindowSyncs();
        m_pendingWindowSync = pending.first + qsizetype(pending.views.size());
        pending.views.push_back(this);
        postPendingWindowSyncs(&View::syncPendingWindows);
    }
}

View::~View()
{
    if (m_pendingWindowSync >= 0) {
        PendingWindowSyncs &pending = pendingWindowSyncs();
        pending.views[size_t(m_pendingWindowSync - pending.first)] = nullptr;
    }
}

void View::syncPendingWindows()
{
    PendingWindowSyncs &pending = pendingWindowSyncs();
    pending.posted = false;
    // A hook may make views: they are synced in this turn, after their constructor. It may delete
    // views further down the list: they leave a null. It may run a nested event loop (a modal
    // alert, a menu): the views still waiting are synced in there, as they would be had each its
    // own post, so a call stays posted while any wait (the next turn finds none left).
    while (!pending.views.empty()) {
        View *view = pending.views.front();
        pending.views.pop_front();
        ++pending.first;
        postPendingWindowSyncs(&View::syncPendingWindows);
        if (!view)
            continue;
        view->m_pendingWindowSync = -1;
        view->syncWindow();
    }
}

Responder *View::naturalNextResponder() const
{
    if (m_viewController)
        return m_viewController.data();
    return ancestorResponder();
}

Responder *View::ancestorResponder() const
{
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (Responder *responder = Responder::fromObject(widget))
            return responder;
    }
    return nullptr;
}

ViewController *View::viewController() const
{
    return m_viewController;
}

void View::setViewController(ViewController *controller)
{
    m_viewController = controller;
}

View *View::superview() const
{
    return qobject_cast<View *>(parentWidget());
}

QList<View *> View::subviews() const
{
    return findChildren<View *>(QString(), Qt::FindDirectChildrenOnly);
}

Window *View::platformWindow() const
{
    if (!parentWidget())
        return nullptr;
    return qobject_cast<Window *>(window());
}

void View::addSubview(View *view)
{
    TAVREL_PARAMETER_ASSERT(view != nullptr && view != this);
    view->moveToParentWidget(this);
}

void View::removeFromSuperview()
{
    if (parentWidget())
        moveToParentWidget(nullptr);
}

void View::moveToParentWidget(QWidget *parent)
{
    Window *newWindow = nullptr;
    if (parent)
        newWindow = qobject_cast<Window *>(parent->window());
    const bool windowChanges = !isInWindow(newWindow);
    const bool explicitlyHidden = testAttribute(Qt::WA_WState_ExplicitShowHide) && isHidden();
    if (windowChanges)
        notifyWillMoveToWindow(newWindow);
    viewWillMoveToSuperview(qobject_cast<View *>(parent));
    m_reparenting = true;
    setParent(parent);
    m_reparenting = false;
    if (parent && !explicitlyHidden)
        show();
    applyFrame();
    viewDidMoveToSuperview();
    if (windowChanges)
        notifyDidMoveToWindow(newWindow);
}

bool View::isInWindow(const Window *window) const
{
    return m_window.data() == static_cast<const QWidget *>(window);
}

QList<View *> View::subtree()
{
    QList<View *> views { this };
    views.append(findChildren<View *>());
    return views;
}

void View::notifyWillMoveToWindow(Window *newWindow)
{
    for (View *view : subtree()) {
        if (view->isInWindow(newWindow))
            continue;
        if (view->m_viewController)
            view->m_viewController->viewWillMoveToWindow(newWindow);
        view->viewWillMoveToWindow(newWindow);
    }
}

void View::notifyDidMoveToWindow(Window *newWindow)
{
    QList<QPointer<View>> views;
    for (View *view : subtree())
        views.append(view);
    // A hook may delete views of the subtree.
    for (const QPointer<View> &view : views) {
        if (!view || view->isInWindow(newWindow))
            continue;
        view->m_window = newWindow;
        if (view->m_viewController)
            view->m_viewController->viewDidMoveToWindow();
        if (view)
            view->viewDidMoveToWindow();
    }
}

void View::syncWindow()
{
    Window *current = platformWindow();
    if (isInWindow(current))
        return;
    notifyWillMoveToWindow(current);
    notifyDidMoveToWindow(current);
}

bool View::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange && !m_reparenting)
        syncWindow();
    const bool handled = QWidget::event(event);
    // Qt tells every widget of a window that moved to another screen; the pixel ratio may have
    // changed with it.
    if (event->type() == QEvent::ScreenChangeInternal)
        viewDidChangeBackingProperties();
    return handled;
}

void View::setFrame(const Rect &frame)
{
    takeFrame(frame);
    applyFrame();
    layoutSubviews();
    update();
}

void View::takeFrame(const Rect &frame)
{
    const Size oldSize = m_frame.size;
    m_frame = frame;
    if (!m_boundsSizeSet || oldSize.width == 0 || oldSize.height == 0) {
        m_bounds.size = frame.size;
    } else {
        // Keep the bounds' scale.
        m_bounds.size = Size(m_bounds.size.width * frame.size.width / oldSize.width,
                             m_bounds.size.height * frame.size.height / oldSize.height);
    }
}

void View::setFrameOrigin(const Point &origin)
{
    setFrame(Rect(origin, m_frame.size));
}

void View::setFrameSize(const Size &size)
{
    setFrame(Rect(m_frame.origin, size));
}

void View::setBounds(const Rect &bounds)
{
    m_bounds = bounds;
    m_boundsSizeSet = true;
    layoutSubviews();
    update();
}

void View::setBoundsOrigin(const Point &origin)
{
    m_bounds.origin = origin;
    layoutSubviews();
    update();
}

void View::setBoundsSize(const Size &size)
{
    m_bounds.size = size;
    m_boundsSizeSet = true;
    layoutSubviews();
    update();
}

void View::setFlipped(bool flipped)
{
    if (m_flipped == flipped)
        return;
    m_flipped = flipped;
    layoutSubviews();
    update();
}

QRectF View::widgetRectForFrame() const
{
    if (const View *parent = superview())
        return parent->boundsTransform().mapRect(m_frame.toQRectF());
    return m_frame.toQRectF();
}

QTransform View::boundsTransform() const
{
    const QSizeF size = widgetRectForFrame().size();
    const double sx = m_bounds.size.width != 0 ? size.width() / m_bounds.size.width : 1.0;
    const double sy = m_bounds.size.height != 0 ? size.height() / m_bounds.size.height : 1.0;
    const double bx = m_bounds.origin.x;
    const double by = m_bounds.origin.y;
    if (isFlipped())
        return QTransform(sx, 0, 0, sy, -bx * sx, -by * sy);
    return QTransform(sx, 0, 0, -sy, -bx * sx, size.height() + by * sy);
}

void View::applyFrame()
{
    m_applyingGeometry = true;
    const QSize oldSize = size();
    setGeometry(viewGeometryForRect(widgetRectForFrame()));
    m_applyingGeometry = false;
    // The bounds' scale follows the widget's size: a view scaled by a superview's bounds (a
    // magnified container) places its subviews again, else they keep the old scale's geometry
    // and a later move or resize event of theirs takes a wrong frame from it.
    if (size() != oldSize)
        layoutSubviews();
}

void View::layoutSubviews()
{
    for (View *view : subviews())
        view->applyFrame();
}

void View::takeFrameFromGeometry()
{
    if (m_applyingGeometry)
        return;
    // Qt placed the widget (a layout, a resize of the window): the frame follows it.
    // Compared with the geometry the frame gives (rounded as applyFrame() rounds it), so that an
    // event that merely reports that geometry leaves a fractional frame alone.
    if (geometry() == viewGeometryForRect(widgetRectForFrame()))
        return;
    const QRectF rect(geometry());
    Rect frame;
    if (const View *parent = superview())
        frame = Rect(parent->boundsTransform().inverted().mapRect(rect));
    else
        frame = Rect(rect);
    takeFrame(frame);
    layoutSubviews();
}

void View::resizeEvent(QResizeEvent *event)
{
    takeFrameFromGeometry();
    QWidget::resizeEvent(event);
}

void View::moveEvent(QMoveEvent *event)
{
    takeFrameFromGeometry();
    QWidget::moveEvent(event);
}

void View::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QTransform transform = boundsTransform();
    painter.setTransform(transform);
    const QRectF dirty = transform.inverted().mapRect(QRectF(event->rect()));
    drawRect(painter, Rect(dirty));
}

QPointF View::toWindowTopLeft(const Point &point) const
{
    const QWidget *top = window();
    return QPointF(point.x, top->height() - point.y);
}

Point View::fromWindowTopLeft(const QPointF &point) const
{
    const QWidget *top = window();
    return Point(point.x(), top->height() - point.y());
}

Point View::convertPointFromView(const Point &point, const View *view) const
{
    QPointF inWindow;
    if (view)
        inWindow = view->mapTo(view->window(), view->boundsTransform().map(point.toQPointF()));
    else
        inWindow = toWindowTopLeft(point);
    const QPointF local = mapFrom(window(), inWindow);
    const QPointF result = boundsTransform().inverted().map(local);
    return Point(result.x(), result.y());
}

Point View::convertPointToView(const Point &point, const View *view) const
{
    const QPointF inWindow = mapTo(window(), boundsTransform().map(point.toQPointF()));
    if (!view)
        return fromWindowTopLeft(inWindow);
    const QPointF local = view->mapFrom(view->window(), inWindow);
    const QPointF result = view->boundsTransform().inverted().map(local);
    return Point(result.x(), result.y());
}

Rect View::convertRectFromView(const Rect &rect, const View *view) const
{
    return rectFromCorners(convertPointFromView(rect.origin, view),
                           convertPointFromView(farCorner(rect), view));
}

Rect View::convertRectToView(const Rect &rect, const View *view) const
{
    return rectFromCorners(convertPointToView(rect.origin, view),
                           convertPointToView(farCorner(rect), view));
}

Size View::convertSizeToBacking(const Size &size) const
{
    const QTransform t = boundsTransform();
    const double ratio = devicePixelRatioF();
    return Size(size.width * std::abs(t.m11()) * ratio, size.height * std::abs(t.m22()) * ratio);
}

Size View::convertSizeFromBacking(const Size &size) const
{
    const QTransform t = boundsTransform();
    const double ratio = devicePixelRatioF();
    const double sx = std::abs(t.m11()) * ratio;
    const double sy = std::abs(t.m22()) * ratio;
    return Size(sx != 0 ? size.width / sx : 0, sy != 0 ? size.height / sy : 0);
}

Point View::convertPointToBacking(const Point &point) const
{
    const QPointF pixel = boundsTransform().map(point.toQPointF()) * devicePixelRatioF();
    return Point(pixel.x(), pixel.y());
}

Point View::convertPointFromBacking(const Point &point) const
{
    const QPointF local = point.toQPointF() / devicePixelRatioF();
    const QPointF result = boundsTransform().inverted().map(local);
    return Point(result.x(), result.y());
}

Rect View::convertRectToBacking(const Rect &rect) const
{
    const QRectF mapped = boundsTransform().mapRect(rect.toQRectF());
    const double ratio = devicePixelRatioF();
    return Rect(mapped.x() * ratio, mapped.y() * ratio, mapped.width() * ratio,
                mapped.height() * ratio);
}

Rect View::convertRectFromBacking(const Rect &rect) const
{
    const double ratio = devicePixelRatioF();
    const QRectF local(rect.origin.x / ratio, rect.origin.y / ratio, rect.size.width / ratio,
                       rect.size.height / ratio);
    return Rect(boundsTransform().inverted().mapRect(local));
}

} // namespace Platform

#pragma once

#include "Platform/AppKit/Responder.h"
#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/Size.h"

#include <QPointer>
#include <QTransform>
#include <QWidget>

class QPainter;

namespace Platform {

class ViewController;
class Window;

/*!
    \brief The base of the program's views: a QWidget with AppKit's view tree hooks, frame and
    bounds, flipped coordinates and backing conversions.

    View tree. addSubview() and removeFromSuperview() move a view; every view of the moved
    subtree is told viewWillMoveToWindow() before and viewDidMoveToWindow() after it changes
    window, and the moved view viewWillMoveToSuperview() / viewDidMoveToSuperview(). A view's
    controller (setViewController(), held weakly) is told the window moves just before the view
    itself. A view reparented by other means (a layout, QWidget::setParent()) hears about the
    window change afterwards, both hooks in a row; a view made with a parent hears about its
    window on the next pass of the event loop. A move that keeps the window sends nothing.

    Coordinates. The frame is the view's rectangle in its superview's bounds coordinates (in the
    parent widget's own top-left coordinates when the parent is not a View). The bounds are the
    view's own coordinate system: by default origin (0, 0) and the frame's size; set apart from
    the frame, they scale and shift what the view draws and where its subviews go (a bounds of
    half the frame's size shows everything at twice the size). A frame size change keeps the
    bounds' scale. When Qt moves or resizes the widget (a layout, a window resize), the frame
    follows; Qt delivers those changes to a hidden widget only when it is shown. Views are unflipped
   by default: y grows upwards from the bottom edge, as in AppKit; a flipped view counts y downwards
   from the top, as Qt does. Window coordinates are the top-level widget's, with the origin at its
   bottom-left corner.

    Backing coordinates are device pixels of the view's widget, origin top-left:
    the bounds transform times devicePixelRatioF().

    Drawing: paintEvent() sets the bounds transform on the painter and calls drawRect() with the
    dirty rectangle in bounds coordinates.

    \note Main thread only.
*/
class View : public QWidget, public Responder
{
    Q_OBJECT

public:
    explicit View(QWidget *parent = nullptr);
    explicit View(const Rect &frame, QWidget *parent = nullptr);
    ~View() override;

    QObject *responderObject() override { return this; }
    // The view's controller when it has one, else the nearest responder among its ancestors.
    Responder *naturalNextResponder() const override;
    // The nearest ancestor widget that is a responder (a view or the window), or null.
    Responder *ancestorResponder() const;

    ViewController *viewController() const;
    void setViewController(ViewController *controller);

    View *superview() const;
    QList<View *> subviews() const;
    // The Platform::Window the view is in, or null.
    Window *platformWindow() const;

    void addSubview(View *view);
    void removeFromSuperview();
    // Reparents to \a parent (any widget, or null) with the hooks above; used by windows.
    void moveToParentWidget(QWidget *parent);

    virtual void viewWillMoveToWindow(Window *newWindow) { }
    virtual void viewDidMoveToWindow() { }
    virtual void viewWillMoveToSuperview(View *newSuperview) { }
    virtual void viewDidMoveToSuperview() { }
    // The backing store may have changed (the window moved to another screen): views that lay
    // out or draw in device pixels recompute. Nothing by default.
    virtual void viewDidChangeBackingProperties() { }

    Rect frame() const { return m_frame; }
    void setFrame(const Rect &frame);
    void setFrameOrigin(const Point &origin);
    void setFrameSize(const Size &size);
    Rect bounds() const { return m_bounds; }
    void setBounds(const Rect &bounds);
    void setBoundsOrigin(const Point &origin);
    void setBoundsSize(const Size &size);

    virtual bool isFlipped() const { return m_flipped; }
    void setFlipped(bool flipped);

    // Maps bounds coordinates to the widget's own pixels (top-left origin).
    QTransform boundsTransform() const;

    // Converts from \a view's bounds coordinates (window coordinates for null) into this
    // view's, and back. Both views must be in the same top-level widget.
    Point convertPointFromView(const Point &point, const View *view) const;
    Point convertPointToView(const Point &point, const View *view) const;
    Rect convertRectFromView(const Rect &rect, const View *view) const;
    Rect convertRectToView(const Rect &rect, const View *view) const;

    double backingScaleFactor() const { return devicePixelRatioF(); }
    Size convertSizeToBacking(const Size &size) const;
    Size convertSizeFromBacking(const Size &size) const;
    Point convertPointToBacking(const Point &point) const;
    Point convertPointFromBacking(const Point &point) const;
    Rect convertRectToBacking(const Rect &rect) const;
    Rect convertRectFromBacking(const Rect &rect) const;

protected:
    // Draws the part \a dirtyRect (bounds coordinates) of the view; the painter already maps
    // bounds coordinates. Draws nothing by default.
    virtual void drawRect(QPainter &painter, const Rect &dirtyRect) { }

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void syncWindow();
    // The views made inside a parent since the last turn of the event loop learn their window.
    static void syncPendingWindows();
    void notifyWillMoveToWindow(Window *newWindow);
    void notifyDidMoveToWindow(Window *newWindow);
    QList<View *> subtree();
    QRectF widgetRectForFrame() const;
    void takeFrame(const Rect &frame);
    void applyFrame();
    void takeFrameFromGeometry();
    void layoutSubviews();
    QPointF toWindowTopLeft(const Point &point) const;
    Point fromWindowTopLeft(const QPointF &point) const;

    Rect m_frame;
    Rect m_bounds;
    bool m_boundsSizeSet = false;
    bool m_flipped = false;
    bool m_applyingGeometry = false;
    bool m_reparenting = false;
    // The place of a view made inside a parent in the list of views whose window is not yet
    // synced; -1 once synced or when made without one.
    qsizetype m_pendingWindowSync = -1;
    // Held as a widget: the window may be in its own destruction (no longer a Window) when a
    // view leaves it, and comparing must not downcast then.
    QPointer<QWidget> m_window;
    bool isInWindow(const Window *window) const;
    QPointer<ViewController> m_viewController;
};

} // namespace Platform

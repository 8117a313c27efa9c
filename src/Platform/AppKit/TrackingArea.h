#pragma once

#include "Platform/AppKit/Event.h"

#include <QFlags>
#include <QList>
#include <QRectF>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;

namespace Platform {

class TrackingArea;

// Tracking-area options, with the platform's values (so 0x221 and 545 keep their meaning).
enum class TrackingAreaOption : unsigned {
    MouseEnteredAndExited = 0x01,
    MouseMoved = 0x02,
    CursorUpdate = 0x04,
    ActiveWhenFirstResponder = 0x10,
    ActiveInKeyWindow = 0x20,
    ActiveInActiveApp = 0x40,
    ActiveAlways = 0x80,
    AssumeInside = 0x100,
    InVisibleRect = 0x200,
    EnabledDuringMouseDrag = 0x400,
};
Q_DECLARE_FLAGS(TrackingAreaOptions, TrackingAreaOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TrackingAreaOptions)

// What a tracking area reports to its owner.
struct TrackingEvent
{
    EventType type = EventType::None; // MouseEntered, MouseExited, MouseMoved or CursorUpdate
    TrackingArea *area = nullptr;
    QPointF location; // in the view's widget coordinates; invalid after a leave
    ModifierFlags modifierFlags;
};

// Receives the reports of its tracking areas; every member does nothing by default.
class TrackingAreaOwner
{
public:
    virtual ~TrackingAreaOwner();
    virtual void mouseEntered(const TrackingEvent &) { }
    virtual void mouseExited(const TrackingEvent &) { }
    virtual void mouseMoved(const TrackingEvent &) { }
    virtual void cursorUpdate(const TrackingEvent &) { }
};

/*!
    \brief A region of a view that reports the mouse entering, leaving and moving in it.

    The rectangle is in the view's widget coordinates (pixels, top-left origin); with
    InVisibleRect it is ignored and the view's visible part (its rectangle clipped by its
    ancestors) is used, following the view's size. The area reports only while it is active:
    always, while the application is active, while the view's window is key, or while the view
    is the first responder (it has the focus). An area that stops being active, or whose view
    hides, while the mouse is in it reports the exit then. During a mouse drag it reports
    nothing unless EnabledDuringMouseDrag is set; the change shows at the next move after the
    drag. Without AssumeInside an area starts outside, so a mouse already over it is reported
    entering on its first move.

    Order: within one mouse event the exits of every area come first (in the order the areas
    were added), then the entries, then the moves.

    \note Main thread. The owner is not owned and must outlive the area's membership of its
    view. A view holds its areas (shared) until they are removed or the view goes.
*/
class TrackingArea
{
public:
    // Hard parameter assertion: \a options need an event kind (entered/exited, moved, cursor
    // update) and an active condition.
    TrackingArea(const QRectF &rect, TrackingAreaOptions options, TrackingAreaOwner *owner,
                 const QVariant &userInfo = {});

    QRectF rect() const { return m_rect; }
    TrackingAreaOptions options() const { return m_options; }
    TrackingAreaOwner *owner() const { return m_owner; }
    QVariant userInfo() const { return m_userInfo; }
    // Whether the area believes the mouse is in it.
    bool isInside() const { return m_inside; }

    static void addToView(QWidget *view, std::shared_ptr<TrackingArea> area);
    static void removeFromView(QWidget *view, const TrackingArea *area);
    static QList<std::shared_ptr<TrackingArea>> areasOfView(const QWidget *view);
    // Puts a new area over the whole of \a view in place of \a area (which may be null) and
    // returns it in \a area: for the views whose one area follows their bounds.
    static void replaceWithBoundsArea(QWidget *view, std::shared_ptr<TrackingArea> &area,
                                      TrackingAreaOptions options, TrackingAreaOwner *owner);
    // Called when the view's size or visibility changes, so that its areas can be remade
    // (the platform's updateTrackingAreas). An empty handler removes it.
    static void setUpdateHandler(QWidget *view, std::function<void()> handler);

    // The view's rectangle clipped by its ancestors, in its own coordinates.
    static QRectF visibleRect(const QWidget *view);
    // Whether \a point lies in \a rect, half-open as pixels are: the right and bottom edges
    // belong to the next rectangle.
    static bool rectContainsPoint(const QRectF &rect, const QPointF &point);

private:
    friend class TrackingAreaHost;

    QRectF m_rect;
    TrackingAreaOptions m_options;
    TrackingAreaOwner *m_owner;
    QVariant m_userInfo;
    bool m_inside = false;
};

} // namespace Platform

/*
 * Turns a view's Qt events into enter, exit, move and cursor reports for the areas registered on
 * it. A host object, child of the view and filter on its events, holds the areas and the last
 * known mouse point. Mouse, focus, activation and key-window changes all end in update(), which
 * compares where the mouse is now with each area's m_inside flag and then tells the owners. The
 * static TrackingArea functions find that host; those that add an area or set a handler create it
 * when it is absent.
 */
#include "Platform/AppKit/TrackingArea.h"

#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/ViewHost_p.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace Platform {

namespace {

constexpr TrackingAreaOptions EventKinds = TrackingAreaOptions(
    unsigned(TrackingAreaOption::MouseEnteredAndExited) | unsigned(TrackingAreaOption::MouseMoved)
    | unsigned(TrackingAreaOption::CursorUpdate));
constexpr TrackingAreaOptions ActiveConditions = TrackingAreaOptions(
    unsigned(TrackingAreaOption::ActiveWhenFirstResponder)
    | unsigned(TrackingAreaOption::ActiveInKeyWindow)
    | unsigned(TrackingAreaOption::ActiveInActiveApp) | unsigned(TrackingAreaOption::ActiveAlways));

} // namespace

// The areas of one view: an event filter on the view, a child of it.
class TrackingAreaHost : public QObject
{
public:
    // Mouse tracking is switched on because Qt otherwise delivers move events only while a button
    // is held. The host is parented to the view, so the areas and the handler it holds go with the
    // view.
    explicit TrackingAreaHost(QWidget *view)
        : QObject(view)
        , m_view(view)
    {
        setObjectName(QStringLiteral("TrackingAreaHost"));
        view->installEventFilter(this);
        view->setMouseTracking(true);
        watchWindow();
    }

    static TrackingAreaHost *of(const QWidget *view, bool create)
    {
        return viewHost<TrackingAreaHost>(view, QStringLiteral("TrackingAreaHost"), create);
    }

    QList<std::shared_ptr<TrackingArea>> areas;
    std::function<void()> updateHandler;

    // Used when an area's active condition may have changed without the mouse moving. It repeats
    // the test at the last point; after a leave there is no such point, so no area can be entered
    // this way.
    void reevaluate() { update(m_lastPoint, QGuiApplication::mouseButtons(), false, false); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_view)
            return false;
        switch (event->type()) {
        case QEvent::Enter:
            update(static_cast<QEnterEvent *>(event)->position(), QGuiApplication::mouseButtons(),
                   false, false);
            break;
        case QEvent::MouseMove: {
            auto *move = static_cast<QMouseEvent *>(event);
            update(move->position(), move->buttons(), true, false);
            break;
        }
        case QEvent::Leave:
            update(std::nullopt, QGuiApplication::mouseButtons(), false, false);
            break;
        // With no point each area computes as outside, and the forced flag keeps the drag test
        // from skipping any, so hiding the view in the middle of a drag still reports the exits.
        case QEvent::Hide:
            update(std::nullopt, Qt::NoButton, false, true);
            break;
        // The view may now sit in another window, so the key-window connections have to follow it.
        case QEvent::ParentChange:
            watchWindow();
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::ActivationChange:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            reevaluate();
            break;
        default:
            break;
        }
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && updateHandler) {
            // A copy is called because the handler may replace updateHandler while it runs, which
            // would destroy the function being executed.
            const std::function<void()> handler = updateHandler;
            handler();
        }
        return false;
    }

private:
    void watchWindow()
    {
        // The old connections go first; otherwise a view moved between windows would still react
        // to the former one, and each reparenting within a window would add another pair.
        QObject::disconnect(m_keyConnection);
        QObject::disconnect(m_resignConnection);
        auto *window = qobject_cast<Window *>(m_view->window());
        if (!window)
            return;
        m_keyConnection = connect(window, &Window::didBecomeKey, this, [this] { reevaluate(); });
        m_resignConnection = connect(window, &Window::didResignKey, this, [this] { reevaluate(); });
    }

    bool isActive(const TrackingArea &area) const
    {
        // The active conditions are alternatives: one that holds is enough. An area with both
        // ActiveInKeyWindow and ActiveWhenFirstResponder is active in a key window even without
        // the focus.
        const TrackingAreaOptions options = area.options();
        if (options & TrackingAreaOption::ActiveAlways)
            return true;
        if ((options & TrackingAreaOption::ActiveInActiveApp)
            && QGuiApplication::applicationState() == Qt::ApplicationActive)
            return true;
        if (options & TrackingAreaOption::ActiveInKeyWindow) {
            auto *window = qobject_cast<Window *>(m_view->window());
            // A view whose top-level widget is not a Platform Window has no key state to ask for,
            // so Qt's own active-window state stands in.
            if (window ? window->isKeyWindow() : m_view->isActiveWindow())
                return true;
        }
        if ((options & TrackingAreaOption::ActiveWhenFirstResponder) && m_view->hasFocus())
            return true;
        return false;
    }

    QRectF effectiveRect(const TrackingArea &area) const
    {
        return (area.options() & TrackingAreaOption::InVisibleRect)
            ? TrackingArea::visibleRect(m_view)
            : area.rect();
    }

    // Works in two phases: first it settles m_inside for the areas and sorts them into three
    // lists, then it calls the owners. The flags are therefore already up to date when an owner's
    // code runs and perhaps causes another update.
    void update(std::optional<QPointF> point, Qt::MouseButtons buttons, bool isMove, bool forced)
    {
        m_lastPoint = point;
        const bool dragging = buttons != Qt::NoButton;
        const ModifierFlags modifiers = ModifierSource::currentFlags();
        QList<std::shared_ptr<TrackingArea>> exits, enters, moves;
        const QList<std::shared_ptr<TrackingArea>> snapshot = areas;
        for (const std::shared_ptr<TrackingArea> &area : snapshot) {
            // A skipped area keeps its m_inside unchanged. If the mouse leaves it during a drag,
            // the flag stays true, and the first later update without a button finds inside false
            // and reports the exit.
            if (dragging && !forced
                && !(area->options() & TrackingAreaOption::EnabledDuringMouseDrag))
                continue;
            const bool inside = point && m_view->isVisible() && isActive(*area)
                && TrackingArea::rectContainsPoint(effectiveRect(*area), *point);
            if (area->m_inside && !inside) {
                area->m_inside = false;
                exits.append(area);
            } else if (!area->m_inside && inside) {
                // An entry that comes with a move event is reported as an entry alone; moves start
                // with the next event.
                area->m_inside = true;
                enters.append(area);
            } else if (inside && isMove) {
                moves.append(area);
            }
        }
        // An owner may remove areas or even delete the view, and the host with it. The guard is
        // tested before areas is read, since areas is a member of this host, while the lists keep
        // their TrackingArea objects alive through shared pointers.
        const QPointer<TrackingAreaHost> guard(this);
        auto deliver = [&](const QList<std::shared_ptr<TrackingArea>> &list, EventType type) {
            for (const std::shared_ptr<TrackingArea> &area : list) {
                if (!guard || !areas.contains(area) || !area->owner())
                    continue; // removed by an earlier report
                const TrackingAreaOptions options = area->options();
                // Without a point the location falls back to (0, 0), which is no real mouse
                // position.
                TrackingEvent event { type, area.get(), point.value_or(QPointF()), modifiers };
                TrackingAreaOwner *owner = area->owner();
                if (type == EventType::MouseExited
                    && (options & TrackingAreaOption::MouseEnteredAndExited))
                    owner->mouseExited(event);
                if (type == EventType::MouseEntered) {
                    if (options & TrackingAreaOption::MouseEnteredAndExited)
                        owner->mouseEntered(event);
                    // Cursor updates are sent on entry, after mouseEntered() when both options are
                    // set, and reuse the same event with its type changed.
                    if (options & TrackingAreaOption::CursorUpdate) {
                        event.type = EventType::CursorUpdate;
                        owner->cursorUpdate(event);
                    }
                }
                if (type == EventType::MouseMoved && (options & TrackingAreaOption::MouseMoved))
                    owner->mouseMoved(event);
            }
        };
        deliver(exits, EventType::MouseExited);
        deliver(enters, EventType::MouseEntered);
        deliver(moves, EventType::MouseMoved);
    }

    QWidget *m_view;
    std::optional<QPointF> m_lastPoint;
    QMetaObject::Connection m_keyConnection;
    QMetaObject::Connection m_resignConnection;
};

TrackingAreaOwner::~TrackingAreaOwner() = default;

// With AssumeInside m_inside starts true, so the first evaluation that finds the mouse elsewhere
// reports an exit with no entry before it.
TrackingArea::TrackingArea(const QRectF &rect, TrackingAreaOptions options,
                           TrackingAreaOwner *owner, const QVariant &userInfo)
    : m_rect(rect)
    , m_options(options)
    , m_owner(owner)
    , m_userInfo(userInfo)
    , m_inside(options & TrackingAreaOption::AssumeInside)
{
    TAVREL_PARAMETER_ASSERT(options & EventKinds);
    TAVREL_PARAMETER_ASSERT(options & ActiveConditions);
}

void TrackingArea::addToView(QWidget *view, std::shared_ptr<TrackingArea> area)
{
    TAVREL_PARAMETER_ASSERT(view && area);
    TrackingAreaHost *host = TrackingAreaHost::of(view, true);
    // Adding the same area twice has no effect, so it is not reported twice for one event.
    if (!host->areas.contains(area))
        host->areas.append(std::move(area));
}

void TrackingArea::removeFromView(QWidget *view, const TrackingArea *area)
{
    if (TrackingAreaHost *host = TrackingAreaHost::of(view, false)) {
        // Matches by address. Removal sends no exit report, even when the mouse is inside.
        host->areas.removeIf([area](const std::shared_ptr<TrackingArea> &candidate) {
            return candidate.get() == area;
        });
    }
}

void TrackingArea::replaceWithBoundsArea(QWidget *view, std::shared_ptr<TrackingArea> &area,
                                         TrackingAreaOptions options, TrackingAreaOwner *owner)
{
    if (area)
        removeFromView(view, area.get());
    // The new area takes the bounds as they are now and does not inherit m_inside from the old
    // one. It doesn't follow later resizes by itself; an update handler can call this again.
    area = std::make_shared<TrackingArea>(QRectF(view->rect()), options, owner);
    addToView(view, area);
}

QList<std::shared_ptr<TrackingArea>> TrackingArea::areasOfView(const QWidget *view)
{
    const TrackingAreaHost *host = TrackingAreaHost::of(view, false);
    return host ? host->areas : QList<std::shared_ptr<TrackingArea>>();
}

void TrackingArea::setUpdateHandler(QWidget *view, std::function<void()> handler)
{
    TrackingAreaHost::of(view, true)->updateHandler = std::move(handler);
}

bool TrackingArea::rectContainsPoint(const QRectF &rect, const QPointF &point)
{
    // For a rectangle from 0 to 10, x = 0 and x = 9.5 are inside and x = 10 is not, so a point on
    // the edge shared by two neighbours belongs to just one of them.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top()
        && point.y() < rect.bottom();
}

QRectF TrackingArea::visibleRect(const QWidget *view)
{
    QRectF visible = view->rect();
    for (const QWidget *ancestor = view->parentWidget(); ancestor;
         ancestor = ancestor->parentWidget()) {
        // Mapping the ancestor's origin into the view gives the clip in view coordinates. A view
        // of 100 x 100 placed at (-20, 0) in a parent of 50 x 50 gets the clip (20, 0, 50, 50),
        // which is its visible part.
        const QRectF clip(view->mapFrom(ancestor, QPointF(0, 0)), QSizeF(ancestor->size()));
        visible &= clip;
        // The walk ends at the window, because a window is not clipped by its parent widget. If
        // nothing overlaps, the result is empty and contains no point.
        if (ancestor->isWindow())
            break;
    }
    return visible;
}

} // namespace Platform

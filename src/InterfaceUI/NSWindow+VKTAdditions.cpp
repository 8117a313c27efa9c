/*
 * Keeps window frames reachable, converts points between a window and the screen, and pauses
 * delayed invocations while windows are ordered in or out. For the pause, an event filter on the
 * application sees window show and hide events and asks pausesDelayedInvocationsWhenOrdered, which
 * reads the behavior stored as a property on the window.
 */
#include "InterfaceUI/NSWindow+VKTAdditions.h"

#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Platform/AppKit/Window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointF>
#include <QScreen>

namespace VKTAdditions {

namespace {

const char *const windowAnimationBehaviorProperty = "VKTAdditions.animationBehavior";

class WindowOrderingPauseFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // Spontaneous events come from the window system, for instance on minimizing; only shows
        // and hides made by the program count.
        if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous())
            return false;
        const auto *window = qobject_cast<const Platform::Window *>(watched);
        if (window && window->isWindow() && pausesDelayedInvocationsWhenOrdered(*window))
            WZDelayedInvocationAddPauseForWindowAnimation();
        // The filter just observes; returning true would keep the event from its receiver.
        return false;
    }
};

} // namespace

QRect frameOnSomeScreen(const QRect &frame)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        // Any overlap is enough, so a frame that is mostly off screen stays unchanged.
        if (screen->availableGeometry().intersects(frame))
            return frame;
    }
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return frame;
    const QRect available = primary->availableGeometry();
    QRect placed = frame;
    // A 2000 x 500 frame that touches no screen, with 1440 x 875 available at (0, 25), becomes
    // 1440 x 500 at (0, 25).
    placed.setSize(placed.size().boundedTo(available.size()));
    placed.moveTopLeft(available.topLeft());
    return placed;
}

Platform::Point vkt_convertPointToScreen(const Platform::Window &window,
                                         const Platform::Point &point)
{
    // Window points count y from the bottom: in a window 300 high, (20, 40) is the local point
    // (20, 260).
    const QPointF global = window.mapToGlobal(QPointF(point.x, window.height() - point.y));
    return Platform::Point(global.x(), global.y());
}

Platform::Point vkt_convertPointFromScreen(const Platform::Window &window,
                                           const Platform::Point &point)
{
    const QPointF local = window.mapFromGlobal(QPointF(point.x, point.y));
    return Platform::Point(local.x(), window.height() - local.y());
}

WindowAnimationBehavior animationBehavior(const Platform::Window &window)
{
    const QVariant value = window.property(windowAnimationBehaviorProperty);
    // A window whose behavior was never set has no such property, and the invalid variant reads as
    // Default.
    return value.isValid() ? WindowAnimationBehavior(value.toInt())
                           : WindowAnimationBehavior::Default;
}

void setAnimationBehavior(Platform::Window &window, WindowAnimationBehavior behavior)
{
    window.setProperty(windowAnimationBehaviorProperty, int(behavior));
}

bool pausesDelayedInvocationsWhenOrdered(const Platform::Window &window)
{
    // A frameless window never pauses, whatever behavior is set on it.
    return !window.windowFlags().testFlag(Qt::FramelessWindowHint)
        && animationBehavior(window) != WindowAnimationBehavior::None;
}

void installOrderingPause()
{
    static bool installed = false;
    // Without an application the flag stays unset, so a later call can still install the filter;
    // once installed, further calls add no second one.
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    QCoreApplication::instance()->installEventFilter(
        new WindowOrderingPauseFilter(QCoreApplication::instance()));
}

} // namespace VKTAdditions

/*
 * Converts points between a view and the screen by way of window coordinates, whose y axis runs
 * opposite to Qt's global one.
 */
#include "InterfaceUI/NSView+VKTScreen.h"

#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

namespace VKTScreen {

namespace {

QWidget *screenWindowOf(const Platform::View *view)
{
    TAVREL_ASSERT(view && view->platformWindow(),
                  u"Cannot convert point, because of missing window instance"_s);
    return view->window();
}

} // namespace

Platform::Point vkt_convertPointToScreen(const Platform::View *view, const Platform::Point &point)
{
    QWidget *window = screenWindowOf(view);
    // Window coordinates count from the bottom-left corner of the window's content.
    const Platform::Point inWindow = view->convertPointToView(point, nullptr);
    // For a window 400 high with its top-left corner at (100, 50), the window point (10, 30)
    // becomes (110, 420).
    const QPointF global = QPointF(window->mapToGlobal(QPoint(0, 0)))
        + QPointF(inWindow.x, window->height() - inWindow.y);
    return { global.x(), global.y() };
}

Platform::Point vkt_convertPointFromScreen(const Platform::View *view, const Platform::Point &point)
{
    QWidget *window = screenWindowOf(view);
    // The same steps backwards: (110, 420) is (10, 370) from the window's top-left corner, and the
    // flip gives (10, 30) in window coordinates.
    const QPointF local = QPointF(point.x, point.y) - QPointF(window->mapToGlobal(QPoint(0, 0)));
    return view->convertPointFromView(Platform::Point(local.x(), window->height() - local.y()),
                                      nullptr);
}

} // namespace VKTScreen

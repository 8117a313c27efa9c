/*
 * Calls back when the watched window is deactivated, which it learns from an event filter
 * installed on that window.
 */
#include "EditorsUI/VKTWindowDeactivationFilter.h"

#include <QEvent>

VKTWindowDeactivationFilter::VKTWindowDeactivationFilter(QObject *window,
                                                         std::function<void()> deactivated)
    : QObject(window)
    , m_deactivated(std::move(deactivated))
{
    window->installEventFilter(this);
}

VKTWindowDeactivationFilter::~VKTWindowDeactivationFilter() = default;

bool VKTWindowDeactivationFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate && m_deactivated)
        m_deactivated();
    // False passes the event on, so the window still handles it.
    return false;
}

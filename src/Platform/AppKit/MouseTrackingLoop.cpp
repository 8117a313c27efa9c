/*
 * Follows one press by filtering the events of the whole application, since the end of a drag can
 * show up on objects other than the view: Escape on some focused widget, deactivation on its
 * window. begin() installs the filter and enters the tracking mode, eventFilter() advances the
 * state, and finish() undoes both before it reports.
 */
#include "Platform/AppKit/MouseTrackingLoop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace Platform {

MouseTrackingLoop::MouseTrackingLoop(QWidget *view, Handlers handlers)
    : QObject(nullptr)
    , m_view(view)
    , m_handlers(std::move(handlers))
{ }

MouseTrackingLoop::~MouseTrackingLoop()
{
    // The application object may already be gone when a loop is destroyed late.
    if (isTracking() && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_trackingMode.reset();
}

bool MouseTrackingLoop::begin(const QMouseEvent &press)
{
    // A finished loop passes this test, so one loop can serve press after press.
    if (isTracking() || !m_view || press.button() == Qt::NoButton)
        return false;
    m_state = State::Pressed;
    m_outcome = Outcome::None;
    m_button = press.button();
    m_start = m_view->mapFromGlobal(press.globalPosition());
    m_current = m_start;
    m_trackingMode.emplace(RunLoopMode::EventTracking);
    QCoreApplication::instance()->installEventFilter(this);
    return true;
}

void MouseTrackingLoop::cancel()
{
    if (isTracking())
        finish(Outcome::Cancelled);
}

bool MouseTrackingLoop::eventFilter(QObject *watched, QEvent *event)
{
    if (!isTracking())
        return false;
    // The QPointer turns null when the view is destroyed in mid-drag.
    if (!m_view) {
        finish(Outcome::Cancelled);
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove:
        if (watched == m_view) {
            m_current = m_view->mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition());
            // With a threshold of 3, a move by (2, 1) has length 3 and stays a click; (2, 2) gives
            // 4 and starts the drag.
            if (m_state == State::Pressed
                && (m_current - m_start).manhattanLength() > m_dragThreshold)
                m_state = State::Dragging;
            if (m_state == State::Dragging && m_handlers.dragged) {
                // The handler may destroy this loop, so a local copy runs and no member is touched
                // afterwards.
                const auto dragged = m_handlers.dragged;
                dragged(m_current);
            }
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == m_view && static_cast<QMouseEvent *>(event)->button() == m_button) {
            m_current = m_view->mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition());
            finish(m_state == State::Dragging ? Outcome::Dragged : Outcome::Clicked);
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && watched->isWidgetType()) {
            finish(Outcome::Cancelled);
            return true;
        }
        break;
    case QEvent::Hide:
        if (watched == m_view)
            finish(Outcome::Cancelled);
        break;
    case QEvent::WindowDeactivate:
        if (watched == m_view->window())
            finish(Outcome::Cancelled);
        break;
    default:
        break;
    }
    return false;
}

void MouseTrackingLoop::finish(Outcome outcome)
{
    // Everything is undone before the handler runs, so it may call begin() again or delete the
    // loop.
    QCoreApplication::instance()->removeEventFilter(this);
    m_state = State::Finished;
    m_outcome = outcome;
    m_trackingMode.reset(); // default-mode timers may fire again
    if (m_handlers.finished) {
        const auto finished = m_handlers.finished;
        finished(outcome, m_current);
    }
}

} // namespace Platform

#pragma once

#include "Platform/Foundation/RunLoop.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

class QMouseEvent;
class QWidget;

namespace Platform {

/*!
    \brief A mouse-drag tracking loop as a state machine: press, then drags, then release, or
    a cancel by Escape.

        void Divider::mousePressEvent(QMouseEvent *event)
        {
            m_loop.begin(*event); // the loop follows the drag from here
        }

    begin() takes the press the view received and moves to Pressed; moves beyond the drag
    threshold (manhattan distance in pixels, 0 by default: any move) make it Dragging and every
    move then reaches the dragged handler; the release of the pressed button ends it with
    Clicked (never dragged) or Dragged; Escape, cancel(), the view hiding or its window losing
    activation end it with Cancelled. The finished handler runs once, after the state has
    become Finished. While the loop tracks, the moves, the release and Escape are taken from the
    view (it does not see them), and the main run loop is in the event-tracking mode, so
    default-mode timers wait until the loop ends.

    Locations are in the view's widget coordinates.

    \note Main thread. The loop does not own the view; a loop destroyed while tracking leaves
    the tracking mode without calling the finished handler.
*/
class MouseTrackingLoop : public QObject
{
    Q_OBJECT

public:
    enum class State { Idle, Pressed, Dragging, Finished };
    enum class Outcome { None, Clicked, Dragged, Cancelled };

    struct Handlers
    {
        std::function<void(const QPointF &location)> dragged;
        std::function<void(Outcome outcome, const QPointF &location)> finished;
    };

    MouseTrackingLoop(QWidget *view, Handlers handlers);
    ~MouseTrackingLoop() override;

    // Starts tracking from \a press (a press the view received); false while already tracking.
    bool begin(const QMouseEvent &press);
    void cancel();

    State state() const { return m_state; }
    Outcome outcome() const { return m_outcome; }
    bool isTracking() const { return m_state == State::Pressed || m_state == State::Dragging; }
    QPointF startLocation() const { return m_start; }
    QPointF currentLocation() const { return m_current; }

    int dragThreshold() const { return m_dragThreshold; }
    void setDragThreshold(int pixels) { m_dragThreshold = pixels; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finish(Outcome outcome);

    QPointer<QWidget> m_view;
    Handlers m_handlers;
    State m_state = State::Idle;
    Outcome m_outcome = Outcome::None;
    Qt::MouseButton m_button = Qt::NoButton;
    QPointF m_start;
    QPointF m_current;
    int m_dragThreshold = 0;
    std::optional<RunLoop::ModeScope> m_trackingMode;
};

} // namespace Platform

#pragma once

#include "Platform/Foundation/Clock.h"

#include <QPointF>
#include <Qt>

#include <chrono>

namespace Platform {

/*!
    \brief Counts the clicks of a multiple click from press times and positions, past the double
    click Qt reports: 1 for a first press, 2, 3, 4 ... for each further press of the same button
    soon enough after the one before and near enough to the first.

    "Soon enough" is the style's double-click interval (QStyleHints::mouseDoubleClickInterval),
    measured from the previous press; "near enough" is its double-click distance
    (mouseDoubleClickDistance), the Manhattan length from the press that started the series. Both
    can be set for a view that wants others; without an application they are 400 ms and 5 pixels.
    Times come from Platform::Clock::current(), so a test installs a ManualClock and advances it.

    \note Main thread, with the events it counts.
*/
class ClickCounter
{
public:
    ClickCounter();

    // Records a press of \a button at \a position (any coordinates, used only for distances) and
    // answers its click count.
    int press(const QPointF &position, Qt::MouseButton button = Qt::LeftButton);
    // The count of the last press; 0 before the first or after reset().
    int clickCount() const { return m_count; }
    // The next press starts a new series.
    void reset();

    std::chrono::milliseconds interval() const { return m_interval; }
    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    int distance() const { return m_distance; }
    void setDistance(int distance) { m_distance = distance; }

private:
    std::chrono::milliseconds m_interval;
    int m_distance;
    int m_count = 0;
    Qt::MouseButton m_button = Qt::NoButton;
    QPointF m_origin;
    Clock::TimePoint m_lastPress {};
};

} // namespace Platform

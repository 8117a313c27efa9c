/*
 * Groups presses into multiple clicks by comparing each one with the stored series.
 */
#include "Platform/AppKit/ClickCounter.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace Platform {

ClickCounter::ClickCounter()
    : m_interval(400)
    , m_distance(5)
{
    // Style hints need a GUI application; with none, or a plain core application, the defaults
    // stay.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QStyleHints *hints = QGuiApplication::styleHints();
        m_interval = std::chrono::milliseconds(hints->mouseDoubleClickInterval());
        m_distance = hints->mouseDoubleClickDistance();
    }
}

int ClickCounter::press(const QPointF &position, Qt::MouseButton button)
{
    const Clock::TimePoint now = Clock::currentTime();
    // Time runs from the previous press but distance from the first, so presses at x = 0, 4 and 8
    // with distance 5 count 1, 2, 1.
    const bool continues = m_count > 0 && button == m_button
        && now - m_lastPress <= std::chrono::duration_cast<Clock::Duration>(m_interval)
        && (position - m_origin).manhattanLength() <= m_distance;
    if (continues) {
        ++m_count;
    } else {
        m_count = 1;
        m_button = button;
        m_origin = position;
    }
    m_lastPress = now;
    return m_count;
}

void ClickCounter::reset()
{
    m_count = 0;
    m_button = Qt::NoButton;
}

} // namespace Platform

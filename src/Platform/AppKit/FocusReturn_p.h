#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace Platform {

/*!
    Remembers the active window and its focused widget when an alert, a sheet or a modal window
    begins, and gives both back once it has gone. With a window manager the window system hands
    the activation back; without one (a bare X server) nothing does, and keys (the main menu's
    Ctrl+Z) would reach no window until the user clicks into one.

    restore() does nothing while another modal widget is up, when the remembered window is gone
    or hidden, or when some other shown window has been made active meanwhile. Main thread.
*/
class FocusReturn
{
public:
    FocusReturn()
        : m_window(QApplication::activeWindow())
        , m_focus(QApplication::focusWidget())
    { }

    void restore() const
    {
        QWidget *window = m_window.data();
        if (!window || !window->isVisible())
            return;
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != window)
            return;
        // The window that closed may still count as active until the window system's event
        // about it arrives.
        QWidget *active = QApplication::activeWindow();
        if (active && active != window && active->isVisible())
            return;
        if (active != window)
            window->activateWindow();
        if (m_focus && m_focus->window() == window && m_focus->isVisible() && m_focus->isEnabled()
            && QApplication::focusWidget() != m_focus)
            m_focus->setFocus(Qt::ActiveWindowFocusReason);
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};

} // namespace Platform

#pragma once

#include <QList>
#include <QMetaObject>

#include <functional>

class QObject;

namespace Platform {
class Window;
}

// Calls a function whenever the window of a view becomes or stops being key or main, and while
// the view is in a window, whenever the application becomes or stops being active: what a
// separator colour that follows the window's state needs. Main thread.
class WZWindowActivityWatch
{
public:
    // \a context ends the connections when it is destroyed.
    WZWindowActivityWatch(QObject *context, std::function<void()> changed);
    ~WZWindowActivityWatch();

    WZWindowActivityWatch(const WZWindowActivityWatch &) = delete;
    WZWindowActivityWatch &operator=(const WZWindowActivityWatch &) = delete;

    // From viewWillMoveToWindow(): stops watching \a oldWindow and starts on \a newWindow (either
    // may be null).
    void moveToWindow(Platform::Window *oldWindow, Platform::Window *newWindow);

private:
    void disconnectWindow();

    QObject *m_context;
    std::function<void()> m_changed;
    QList<QMetaObject::Connection> m_windowConnections;
    QMetaObject::Connection m_applicationConnection;
};

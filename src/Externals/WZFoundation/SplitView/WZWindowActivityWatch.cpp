/*
 * Keeps two sets of connections with different lifetimes, both ending in the same callback. The
 * application's connection lasts as long as the view is in some window, while the window's four
 * are renewed at each move.
 */
#include "Externals/WZFoundation/SplitView/WZWindowActivityWatch_p.h"

#include "Platform/AppKit/Window.h"

#include <QGuiApplication>

WZWindowActivityWatch::WZWindowActivityWatch(QObject *context, std::function<void()> changed)
    : m_context(context)
    , m_changed(std::move(changed))
{ }

// The slots capture this watch, but the connections live as long as the context; without
// disconnecting here, a later signal would call into a destroyed object.
WZWindowActivityWatch::~WZWindowActivityWatch()
{
    disconnectWindow();
    QObject::disconnect(m_applicationConnection);
}

void WZWindowActivityWatch::disconnectWindow()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_windowConnections))
        QObject::disconnect(connection);
    m_windowConnections.clear();
}

void WZWindowActivityWatch::moveToWindow(Platform::Window *oldWindow, Platform::Window *newWindow)
{
    const auto changed = [this] { m_changed(); };
    // Moving straight from one window to another passes both tests by and keeps the existing
    // connection.
    if (newWindow && !oldWindow && !m_applicationConnection) {
        m_applicationConnection = QObject::connect(
            qGuiApp, &QGuiApplication::applicationStateChanged, m_context, changed);
    } else if (!newWindow && oldWindow) {
        QObject::disconnect(m_applicationConnection);
        m_applicationConnection = {};
    }
    // Done for every move, so the window left behind no longer triggers the callback.
    disconnectWindow();
    if (newWindow) {
        using Platform::Window;
        m_windowConnections
            = { QObject::connect(newWindow, &Window::didBecomeKey, m_context, changed),
                QObject::connect(newWindow, &Window::didResignKey, m_context, changed),
                QObject::connect(newWindow, &Window::didBecomeMain, m_context, changed),
                QObject::connect(newWindow, &Window::didResignMain, m_context, changed) };
    }
}

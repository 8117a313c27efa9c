#include "Externals/WZFoundation/Views/WZSeparator.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Window.h"

#include <QGuiApplication>

WZSeparator::WZSeparator(QWidget *parent)
    : WZView(parent)
{
    setUp();
}

WZSeparator::WZSeparator(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    setUp();
}

WZSeparator::~WZSeparator()
{
    disconnectWindow();
    QObject::disconnect(m_applicationConnection);
}

void WZSeparator::setUp()
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    updateColor();
}

void WZSeparator::updateColor()
{
    Platform::Window *window = platformWindow();
    const bool active = window && (window->isKeyWindow() || window->isMainWindow());
    setBorderColor(VKTInterfaceColor::separatorColorForLevel(m_level, active).value_or(QColor()));
}

void WZSeparator::windowDidChange()
{
    updateColor();
}

void WZSeparator::disconnectWindow()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_windowConnections))
        QObject::disconnect(connection);
    m_windowConnections.clear();
    m_observedWindow = nullptr;
}

void WZSeparator::viewWillMoveToWindow(Platform::Window *newWindow)
{
    WZView::viewWillMoveToWindow(newWindow);
    const QObject *oldWindow = m_observedWindow.data();
    if (newWindow && !oldWindow) {
        m_applicationConnection = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                                          [this] { windowDidChange(); });
    } else if (!newWindow && oldWindow) {
        QObject::disconnect(m_applicationConnection);
    }
    if (oldWindow != newWindow)
        disconnectWindow();
    if (newWindow && oldWindow != newWindow) {
        m_observedWindow = newWindow;
        const auto changed = [this] { windowDidChange(); };
        m_windowConnections
            = { connect(newWindow, &Platform::Window::didBecomeKey, this, changed),
                connect(newWindow, &Platform::Window::didResignKey, this, changed),
                connect(newWindow, &Platform::Window::didBecomeMain, this, changed),
                connect(newWindow, &Platform::Window::didResignMain, this, changed) };
    }
}

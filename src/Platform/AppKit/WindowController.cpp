/*
 * Builds a window on demand and keeps the links between it and its controller in step. window()
 * runs the load hooks around loadWindow(), which hands its result to setWindow(), the place where
 * a window is attached and the previous one is detached and deleted. A load that yields nothing
 * leaves m_window null, so the next window() call tries again.
 */
#include "Platform/AppKit/WindowController.h"

#include "Platform/AppKit/Nib.h"
#include "Platform/AppKit/PlatformUILogging.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Log.h"

namespace Platform {

WindowController::WindowController(Window *window, QObject *parent)
    : QObject(parent)
{
    setWindow(window);
}

WindowController::WindowController(const QString &windowNibName, QObject *parent)
    : QObject(parent)
    , m_windowNibName(windowNibName)
{ }

WindowController::~WindowController()
{
    // The QPointer is null when the window was already deleted elsewhere, which prevents a second
    // delete.
    if (m_window) {
        if (m_window->delegate() == this)
            m_window->setDelegate(nullptr);
        m_window->setWindowController(nullptr);
        delete m_window.data();
    }
}

Window *WindowController::window()
{
    // A hook that calls window() during loading gets the current pointer, possibly null, instead
    // of starting a nested load.
    if (!m_window && !m_loading) {
        m_loading = true;
        windowWillLoad();
        loadWindow();
        m_loading = false;
        if (m_window)
            windowDidLoad();
    }
    return m_window;
}

void WindowController::setWindow(Window *window)
{
    if (window == m_window)
        return;
    if (m_window) {
        // A delegate set by someone else stays in place.
        if (m_window->delegate() == this)
            m_window->setDelegate(nullptr);
        m_window->setWindowController(nullptr);
        delete m_window.data();
    }
    m_window = window;
    if (window) {
        window->setWindowController(this);
        if (!window->delegate())
            window->setDelegate(this);
    }
}

void WindowController::loadWindow()
{
    QWidget *widget = Nib::instantiate(m_windowNibName, this);
    auto *loaded = qobject_cast<Window *>(widget);
    if (widget && !loaded) {
        TAVREL_LOG(lcPlatformUI, Warning)
            << "the interface" << m_windowNibName << "is not a window";
        delete widget;
    }
    setWindow(loaded);
}

void WindowController::showWindow(QObject *)
{
    if (Window *shown = window())
        shown->makeKeyAndOrderFront();
}

void WindowController::close()
{
    if (m_window)
        m_window->closeWindow();
}

} // namespace Platform

#include "ProjectControllerUI/VKTNonMainWindow.h"

#include "Platform/AppKit/Application.h"

VKTNonMainWindow::VKTNonMainWindow(QWidget *parent)
    : VKTPinnableWindow(parent)
{ }

VKTNonMainWindow::~VKTNonMainWindow() = default;

void VKTNonMainWindow::setVisible(bool visible)
{
    if (!visible && isVisible() && isKeyWindow())
        handOnKeyStatus(this);
    VKTPinnableWindow::setVisible(visible);
}

void VKTNonMainWindow::handOnKeyStatus(Platform::Window *leaving)
{
    // Application::orderedWindows() runs front to back: the first candidate is the frontmost.
    for (Platform::Window *candidate : Platform::Application::shared().orderedWindows()) {
        if (candidate == leaving || !candidate->isVisible() || !candidate->canBecomeKeyWindow())
            continue;
        candidate->makeKeyAndOrderFront();
        return;
    }
}

#include "ProjectControllerUI/VKTNonMainWindow.h"

#include "Platform/AppKit/Application.h"

VKTNonMainWindow::VKTNonMainWindow(QWidget *parent)
    : VKTPinnableWindow(parent)
{ }

VKTNonMainWindow::~VKTNonMainWindow() = default;

void VKTNonMainWindow::setVisible(bool visible)
{
    if (!visible && isVisible() && isKeyWindow()) {
        // Application::orderedWindows() runs front to back: the first candidate is the frontmost.
        for (Platform::Window *candidate : Platform::Application::shared().orderedWindows()) {
            if (candidate == this || !candidate->isVisible() || !candidate->canBecomeKeyWindow())
                continue;
            candidate->makeKeyAndOrderFront();
            break;
        }
    }
    VKTPinnableWindow::setVisible(visible);
}

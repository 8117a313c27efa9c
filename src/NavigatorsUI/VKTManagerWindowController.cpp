#include "NavigatorsUI/VKTManagerWindowController.h"

#include "Platform/AppKit/Window.h"

void VKTManagerWindowController::markRestorableStateInvalid()
{
    VKTRestorable::markRestorableStateInvalid(this);
}

void VKTManagerWindowController::didChangePinned(VKTPinnableWindow *, bool)
{
    markRestorableStateInvalid();
}

void VKTManagerWindowController::didCollapseArea(VKTAreaHost *, VKTArea *)
{
    updateMainActionButtons();
}

void VKTManagerWindowController::didUncollapseArea(VKTAreaHost *, VKTArea *)
{
    updateMainActionButtons();
}

void VKTManagerWindowController::windowDidMove(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTManagerWindowController::windowDidResize(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTManagerWindowController::windowDidClose(Platform::Window *window)
{
    if (window->isVisible())
        return;
    VKTWindowController::windowDidClose(window);
    // A window no project holds (one made on its own) goes with its controller.
    if (!projectController())
        deleteLater();
}

#pragma once

// A stand-in of the agreement window, under the class name the project controller finds it by,
// until the window lands: it closes, or refuses to.

#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/Window.h"

class VKTAgreementWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    VKTAgreementWindowController()
        : VKTWindowController(new Platform::Window)
    {
        window()->resize(300, 200);
    }
    bool windowShouldClose(Platform::Window *window) override
    {
        ++closeRequests;
        return refusesToClose ? false : VKTWindowController::windowShouldClose(window);
    }

    bool refusesToClose = false;
    int closeRequests = 0;
};

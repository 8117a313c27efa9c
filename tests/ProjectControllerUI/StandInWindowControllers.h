#pragma once

// Stand-ins of window kinds that land later, under the class names the project controller's
// rules know (the sheet window accepts the managers by class name).

#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/Window.h"

// A code manager until the managers land.
class VKTEntityBrowserWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    VKTEntityBrowserWindowController()
        : VKTWindowController(new Platform::Window)
    {
        window()->resize(300, 200);
    }
};

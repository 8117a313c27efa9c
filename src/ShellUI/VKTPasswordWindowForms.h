#pragma once

#include "Platform/Foundation/RunLoop.h"

#include <functional>

namespace Platform {
class WindowController;
} // namespace Platform

/*!
    The two forms the password dialogs run in. The window form runs the controller's window
    application-modally, then calls the handler on a later pass of the main run loop and spins
    the loop until it has run, so the caller has the answer when the show method returns.
    Ending closes the form the dialog runs in: a sheet ends with the code, a free window stops
    the modal run with it and closes.

    \note Main thread.
*/
namespace VKTPasswordWindowForms {

void runWindow(Platform::WindowController &controller,
               const std::function<void(Platform::ModalResponse)> &handler);
void end(Platform::WindowController &controller, Platform::ModalResponse code);

} // namespace VKTPasswordWindowForms

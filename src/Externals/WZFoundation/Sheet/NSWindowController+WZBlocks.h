#pragma once

#include "Platform/Foundation/RunLoop.h"

#include <functional>

namespace Platform {
class WindowController;
class Window;
} // namespace Platform

/*!
    A window controller's window shown as a sheet, with a block that learns the response.

    Handlers never run inside the sheet's own completion: they run from a zero-second timer in
    the default and modal-panel modes after the sheet has closed, so they may begin the next
    sheet. The response is the code passed to wz_endSheetWithReturnCode() (or to the window's
    endSheet()).

    A controller whose window is already up as a sheet that this group began is not shown twice:
    the request waits and begins once that sheet has ended and its handler has run, so no
    handler is lost. A window that is visible otherwise cannot be shown as a sheet: a warning
    "Window of <controller> is already visible" is logged and the handler gets
    ModalResponseAbort.

    \note Main thread only.
*/
namespace WZBlocks {

using SheetHandler = std::function<void(Platform::ModalResponse response)>;

// Shows the controller's window as a sheet on the innermost sheet of \a window. Hard parameter
// assertion "window".
void wz_beginSheetModalForWindow(Platform::WindowController &controller, Platform::Window *window,
                                 SheetHandler handler);
// Like wz_beginSheetModalForWindow(), then runs an application-modal loop until the sheet ends;
// the handler runs after this returns. Hard assertions "window" and "No window defined". A
// window that is already visible is not queued here (a modal caller cannot wait behind another
// sheet): the warning is logged and the handler gets ModalResponseAbort.
void wz_beginSheetApplicationModalForWindow(Platform::WindowController &controller,
                                            Platform::Window *window, SheetHandler handler);
// Ends the controller's sheet with \a code on the next pass of the run loop (default and
// modal-panel modes). Nothing happens when the controller or its sheet has gone by then.
void wz_endSheetWithReturnCode(Platform::WindowController &controller,
                               Platform::ModalResponse code);
// Runs an application-modal loop for the controller's window; when it ends, \a completion (when
// given) is called on a later pass with whether the loop returned ModalResponseFirstButton.
void runModalWithCompletionHandler(Platform::WindowController &controller,
                                   std::function<void(bool)> completion);

// A handler parked on the controller for whoever wants to keep one with it; the sheet functions
// here neither read nor call it. It goes with the controller.
SheetHandler completionHandler(const Platform::WindowController &controller);
void setCompletionHandler(Platform::WindowController &controller, SheetHandler handler);

} // namespace WZBlocks

/*
 * Runs a password dialog as an application-modal window and ends it in either of its forms.
 * runWindow() blocks until the handler has run; end() supplies the code that runModalForWindow()
 * returns, or ends the sheet.
 */
#include "ShellUI/VKTPasswordWindowForms.h"

#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowController.h"

#include <chrono>

namespace VKTPasswordWindowForms {

void runWindow(Platform::WindowController &controller,
               const std::function<void(Platform::ModalResponse)> &handler)
{
    Platform::Window *window = controller.window();
    const Platform::ModalResponse response
        = Platform::Application::shared().runModalForWindow(window);
    bool ran = false;
    Platform::RunLoop &loop = Platform::RunLoop::main();
    // The block captures this frame's locals by reference, so the function must not return before
    // it has run; the loop below ensures that.
    loop.perform(
        [&] {
            handler(response);
            ran = true;
        },
        Platform::CommonRunLoopModes);
    while (!ran)
        loop.runOnceFor(Platform::RunLoopMode::Default, std::chrono::milliseconds(100));
}

void end(Platform::WindowController &controller, Platform::ModalResponse code)
{
    Platform::Window *window = controller.window();
    if (window->isSheet()) {
        WZBlocks::wz_endSheetWithReturnCode(controller, code);
        return;
    }
    // Stops the modal run with the code first, so closing the window comes after the answer is
    // set.
    Platform::Application::shared().stopModalWithCode(code);
    controller.close();
}

} // namespace VKTPasswordWindowForms

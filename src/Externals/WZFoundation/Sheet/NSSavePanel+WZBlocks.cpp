#include "Externals/WZFoundation/Sheet/NSSavePanel+WZBlocks.h"

#include "Externals/WZFoundation/Sheet/WZSheetSupport_p.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

namespace WZBlocks {

void wz_beginSheetModalForWindow(Platform::SavePanel &panel, Platform::Window *window,
                                 std::function<void(Platform::ModalResponse)> handler)
{
    TAVREL_PARAMETER_ASSERT(window);
    // The panel orders itself out and defers the handler to the zero-second timer.
    panel.beginSheetModalForWindow(window, std::move(handler));
}

void wz_beginSheetApplicationModalForWindow(Platform::SavePanel &panel, Platform::Window *window,
                                            std::function<void(Platform::ModalResponse)> handler)
{
    TAVREL_PARAMETER_ASSERT(window);
    panel.beginSheetModalForWindow(window, WZSheetSupport::stoppingModalLoop(std::move(handler)));
    Platform::RunLoop::main().runModal(window);
}

} // namespace WZBlocks

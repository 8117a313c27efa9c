/*
 * Postpones sheet handlers through the main run loop, so a presenter's completion call returns
 * before the handler runs.
 */
#include "Platform/AppKit/SheetCompletion.h"

namespace Platform {

void callSheetHandlerLater(std::function<void(ModalResponse)> handler, ModalResponse response)
{
    if (!handler)
        return;
    RunLoop::main().perform([handler = std::move(handler), response] { handler(response); },
                            Clock::Duration::zero(),
                            RunLoopModes(RunLoopMode::Default) | RunLoopMode::ModalPanel);
}

std::function<void(ModalResponse)> deferredSheetHandler(std::function<void(ModalResponse)> handler)
{
    // The handler is copied on each call, so the completion stays usable afterwards.
    return [handler = std::move(handler)](ModalResponse response) {
        callSheetHandlerLater(handler, response);
    };
}

} // namespace Platform

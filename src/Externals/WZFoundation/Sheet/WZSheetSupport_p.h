#pragma once

#include "Platform/AppKit/SheetCompletion.h"
#include "Platform/Foundation/RunLoop.h"

#include <functional>

namespace WZSheetSupport {

// A sheet completion for the application-modal forms: stops the modal loop, then calls
// \a handler from the zero-second timer, after the loop's caller has returned.
inline std::function<void(Platform::ModalResponse)>
stoppingModalLoop(std::function<void(Platform::ModalResponse)> handler)
{
    return [handler = std::move(handler)](Platform::ModalResponse response) {
        Platform::RunLoop::main().stopModal();
        Platform::callSheetHandlerLater(handler, response);
    };
}

} // namespace WZSheetSupport

#pragma once

#include "Platform/Foundation/RunLoop.h"

#include <functional>

namespace Platform {

// Runs \a handler with \a response from a zero-second timer in the default and modal-panel
// modes: how every sheet's handler is called, after the sheet has gone, so that the handler may
// begin the next sheet. A null handler is ignored.
void callSheetHandlerLater(std::function<void(ModalResponse)> handler, ModalResponse response);

} // namespace Platform

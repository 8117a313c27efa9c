#pragma once

#include "Platform/Foundation/RunLoop.h"

#include <functional>

namespace Platform {

// Runs \a handler with \a response from a zero-second timer in the default and modal-panel
// modes: how every sheet's handler is called, after the sheet has gone, so that the handler may
// begin the next sheet. A null handler is ignored.
void callSheetHandlerLater(std::function<void(ModalResponse)> handler, ModalResponse response);
// A completion for a presenter that calls \a handler that way.
std::function<void(ModalResponse)> deferredSheetHandler(std::function<void(ModalResponse)> handler);

// The presenter a test injected, else the one made on first use of \p Default.
template<typename Interface, typename Default> Interface &injectedOrDefault(Interface *injected)
{
    static Default fallback;
    return injected ? *injected : fallback;
}

} // namespace Platform

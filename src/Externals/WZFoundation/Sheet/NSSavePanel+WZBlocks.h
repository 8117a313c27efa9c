#pragma once

#include "Platform/AppKit/FilePanel.h"

#include <functional>

/*!
    Save and open panels shown as sheets with a block that gets ModalResponseOK or
    ModalResponseCancel, from a zero-second timer after the panel has gone. Main thread only.
*/
namespace WZBlocks {

// Hard parameter assertion "window".
void wz_beginSheetModalForWindow(Platform::SavePanel &panel, Platform::Window *window,
                                 std::function<void(Platform::ModalResponse)> handler);
// The same, then an application-modal loop until the panel ends; the handler runs after this
// returns. Hard parameter assertion "window".
void wz_beginSheetApplicationModalForWindow(Platform::SavePanel &panel, Platform::Window *window,
                                            std::function<void(Platform::ModalResponse)> handler);

} // namespace WZBlocks

#pragma once

#include "EditingActions/VKTDropAction.h"

namespace Platform {
class Pasteboard;
} // namespace Platform

// The references a drag carries on \a pasteboard, read once on the main thread for the drop
// action: the dragged objects, the quotation they were taken from and the dragged link. Data that
// is not an archive of object-ID URIs reads as no references; a null pasteboard reads as none.
VKTDropPasteboard vkt_dropPasteboardFromPasteboard(Platform::Pasteboard *pasteboard);

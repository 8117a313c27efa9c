#pragma once

namespace VKTPagedEditorsUI {

// Registers the paged editors' makers by renderer type: image documents open in the image
// editor.
void install();

} // namespace VKTPagedEditorsUI

#pragma once

// Installs what the media editor's module provides to the modules below it: the floating
// preview's view (VKTMultimediaPreviewView::setMaker). Called once at start-up, beside the
// other editors' installations.
namespace VKTMediaUI {
void install();
} // namespace VKTMediaUI

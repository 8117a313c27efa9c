#pragma once

// Installs what the previews' module provides to the modules below it: the entity preview in
// the rows of the lists' preview mode (VKTEntityRowPreview::setMaker). Called once at start-up,
// beside the other modules' installations.
namespace VKTPreviewsUI {
void install();
} // namespace VKTPreviewsUI

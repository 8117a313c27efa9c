#pragma once

namespace VKTNetworkEditorUI {
// Registers the network editor's maker: stored networks open in the network editor.
void install();
} // namespace VKTNetworkEditorUI

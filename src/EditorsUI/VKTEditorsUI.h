#pragma once

namespace VKTEditorsUI {

// Registers the editors' makers (text documents: VKTTextDocumentEditorArea; memos:
// VKTMemoEditorArea). Called
// once at start, before a project window opens a document. Main thread.
void install();

} // namespace VKTEditorsUI

#pragma once

namespace VKTEditorsUI {

// Registers the document editors' makers (text documents: VKTTextDocumentEditorArea). Called
// once at start, before a project window opens a document. Main thread.
void install();

} // namespace VKTEditorsUI

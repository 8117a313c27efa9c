#pragma once

namespace VKTEditorsUI {

// Registers the editors' makers (text documents: VKTTextDocumentEditorArea; memos:
// VKTMemoEditorArea; the comment editor of the inspectors' comment panes and of the project
// navigator: VKTCommentEditorArea). Called once at start, before a project window opens.
// Main thread.
void install();

} // namespace VKTEditorsUI

#pragma once

// Installs the exchange import's questions (VKTImportProjectPrompts in ProjectImport): the
// password window, the linked-documents alert and the folder panel. At start-up, main thread.
void VKTInstallImportProjectPrompts();

class QString;

// After an import that went through with warnings: \a message ("The project was imported with
// %lu warnings.") and the warned lines in a scrolling, read-only text of a bounded size, so
// that the alert stays on the screen however many lines there are. Main thread.
void VKTShowImportWarnings(const QString &message, const QString &lines);

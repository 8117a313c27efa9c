#pragma once

// Installs the exchange import's questions (VKTImportProjectPrompts in ProjectImport): the
// password window, the linked-documents alert and the folder panel. At start-up, main thread.
void VKTInstallImportProjectPrompts();

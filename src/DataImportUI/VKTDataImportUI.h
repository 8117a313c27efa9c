#pragma once

/*!
    \brief The data imports' place in the application: the makers of the project's import commands
    that the imports carry out, registered at start-up (ShellUI), so that File ▸ Import Data offers
    them. A command without a maker stays disabled.

    Registered: "importSurvey:" (VKTImportSurveyAction), "importCodelist:"
    (VKTImportCodelistAction) and "importDocumentGroups:" (VKTImportDocumentGroupsAction).
    Registered too: "importCodebook:" (VKTImportCodebookAction, of the chosen QDC file), and the
    transcript maker (VKTImportTranscriptsAction, for File ▸ Import Transcript… and the audio and
    video editor's command) with the reader of the synchro list it made.
    Commands carried out whole, sheets and all: "importReferenceManager:"
    (VKTReferenceManagerImportCommand), "importDocumentsDirect:" and "importMemosDirect:"
    (VKTDirectImportCommands), which show their own sheets and panels. The makers' commands have
    their open panels, options and alerts in the project controller (ProjectControllerUI), which
    hands the encoding and separator to the action.

    \note Main thread.
*/
namespace VKTDataImportUI {

void registerDataImportCommands();
void unregisterDataImportCommands();

} // namespace VKTDataImportUI

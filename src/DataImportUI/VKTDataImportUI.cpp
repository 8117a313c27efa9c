/*
 * Connects the import commands, by name, to the code that carries them out. Makers only build an
 * action for a project and a chosen file, while commands are functions that run the whole import
 * themselves. Transcripts have two callbacks of their own, one to build the action and one to read
 * its synchro list afterwards. Each registration has its counterpart in
 * unregisterDataImportCommands().
 */
#include "DataImportUI/VKTDataImportUI.h"

#include "DataImport/VKTImportCodebookAction.h"
#include "DataImport/VKTImportCodelistAction.h"
#include "DataImport/VKTImportDocumentGroupsAction.h"
#include "DataImport/VKTImportSurveyAction.h"
#include "DataImport/VKTImportTranscriptsAction.h"
#include "DataImportUI/VKTDirectImportCommands.h"
#include "DataImportUI/VKTReferenceManagerImportCommand.h"
#include "DataImportUI/VKTTwitterImport.h"
#include "ProjectControllerUI/VKTProjectImportActions.h"

using namespace Qt::StringLiterals;

namespace VKTDataImportUI {

void registerDataImportCommands()
{
    // The maker returns the action without performing it; whoever calls the maker does that. The
    // name must match the one used to unregister it, colon included.
    VKTProjectImportActions::registerMaker(
        u"importSurvey:"_s, [](VKTProject *project, const QUrl &url) -> VKTActionPtr {
            return std::make_shared<VKTImportSurveyAction>(project, url);
        });
    VKTProjectImportActions::registerMaker(
        u"importCodelist:"_s, [](VKTProject *project, const QUrl &url) -> VKTActionPtr {
            return std::make_shared<VKTImportCodelistAction>(project, url);
        });
    VKTProjectImportActions::registerMaker(
        u"importDocumentGroups:"_s, [](VKTProject *project, const QUrl &url) -> VKTActionPtr {
            return std::make_shared<VKTImportDocumentGroupsAction>(project, url);
        });
    // Registered as a command instead of a maker because it shows its own sheets before there is a
    // file to build an action from.
    VKTProjectImportActions::registerCommand(
        u"importReferenceManager:"_s, VKTReferenceManagerImportCommand::importReferenceManager);
    VKTProjectImportActions::registerCommand(u"importFromTwitter:"_s,
                                             VKTTwitterImportCommand::importFromTwitter);
    VKTProjectImportActions::registerCommand(u"importDocumentsDirect:"_s,
                                             VKTDirectImportCommands::importDocumentsDirect);
    VKTProjectImportActions::registerCommand(u"importMemosDirect:"_s,
                                             VKTDirectImportCommands::importMemosDirect);
    // The code-book import reads the chosen QDC file itself (no converter).
    VKTProjectImportActions::registerMaker(
        u"importCodebook:"_s, [](VKTProject *project, const QUrl &url) -> VKTActionPtr {
            return std::make_shared<VKTImportCodebookAction>(project, url);
        });
    // The transcripts of an audio or video document, and the list the editor opens after.
    VKTProjectImportActions::setTranscriptMaker(
        [](VKTProject *project, const QList<QUrl> &urls, VKTDocument *multimedia) -> VKTActionPtr {
            // Without a project, a file or the multimedia document there is nothing to import into
            // or from, so the caller gets a null action and has to check for it.
            if (!project || urls.isEmpty() || !multimedia)
                return nullptr;
            return std::make_shared<VKTImportTranscriptsAction>(project, urls, multimedia);
        });
    VKTProjectImportActions::setTranscriptSynchroListReader(
        [](const VKTAction &action) -> VKTSynchroList * {
            // The reader may be handed an action of any type. The cast gives null for one that is
            // not a transcript import, and the answer is then null as well.
            const auto *transcripts = dynamic_cast<const VKTImportTranscriptsAction *>(&action);
            return transcripts ? transcripts->transcriptSynchroList() : nullptr;
        });
}

// Has to mirror the registrations above: a name added there needs its line here, with
// unregisterMaker() or unregisterCommand() to match how it was registered.
void unregisterDataImportCommands()
{
    VKTProjectImportActions::unregisterMaker(u"importSurvey:"_s);
    VKTProjectImportActions::unregisterMaker(u"importCodelist:"_s);
    VKTProjectImportActions::unregisterMaker(u"importDocumentGroups:"_s);
    VKTProjectImportActions::unregisterCommand(u"importReferenceManager:"_s);
    VKTProjectImportActions::unregisterCommand(u"importFromTwitter:"_s);
    VKTProjectImportActions::unregisterCommand(u"importDocumentsDirect:"_s);
    VKTProjectImportActions::unregisterCommand(u"importMemosDirect:"_s);
    VKTProjectImportActions::unregisterMaker(u"importCodebook:"_s);
    // The two transcript callbacks have no name to unregister, so empty ones are set in their
    // place.
    VKTProjectImportActions::setTranscriptMaker({});
    VKTProjectImportActions::setTranscriptSynchroListReader({});
}

} // namespace VKTDataImportUI

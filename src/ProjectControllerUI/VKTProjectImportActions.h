#pragma once

#include "Actions/VKTAction.h"
#include "Conversion/VKTSpreadsheetImporting.h"
#include "ProjectController/VKTProjectMerging.h"

#include <QString>
#include <QUrl>

#include <functional>

class QObject;
class VKTDocument;
class VKTProject;
class VKTSynchroList;
class VKTWindowedProjectController;

/*!
    \brief The actions behind the project's import and merge commands, registered by the modules
    that carry them out.

    A command is known by its selector ("importSurvey:", "importCodelist:", "importCodebook:",
    "importDocumentGroups:", "mergeProject:"); the maker gets the project (null for the merge,
    which opens its own) and the chosen file. A command whose maker is not registered is not part
    of the build: its menu item stays disabled. The merge report is written by the report maker:
    \a format 0 doc, 1 docx, 2 odt, to \a url, from the HTML page at \a reportURL. A transcript
    ("importTranscript:") is made by the transcript maker from the chosen files for the
    multimedia document it belongs to.

    A command that its module carries out whole, with sheets of its own before the action
    ("importReferenceManager:", the direct imports "importDocumentsDirect:" and
    "importMemosDirect:"), is registered as a Command: the project controller that answers the
    command hands itself and the sender to it. Registered, such a command is enabled; otherwise
    it only beeps.
*/
namespace VKTProjectImportActions {

using Maker = std::function<VKTActionPtr(VKTProject *project, const QUrl &url)>;
using ReportMaker
    = std::function<VKTActionPtr(quint64 format, const QUrl &url, const QUrl &reportURL)>;

void registerMaker(const QString &selector, Maker maker);
void unregisterMaker(const QString &selector);
// The maker of \a selector's command, or an empty function.
Maker maker(const QString &selector);

void setReportMaker(ReportMaker maker);
ReportMaker reportMaker();

using TranscriptMaker = std::function<VKTActionPtr(VKTProject *project, const QList<QUrl> &urls,
                                                   VKTDocument *multimediaDocument)>;
void setTranscriptMaker(TranscriptMaker maker);
TranscriptMaker transcriptMaker();
// The synchro list a transcript import made (in the main context once it has finished), for
// the editor to open; registered with the maker.
using TranscriptSynchroListReader = std::function<VKTSynchroList *(const VKTAction &action)>;
void setTranscriptSynchroListReader(TranscriptSynchroListReader reader);
TranscriptSynchroListReader transcriptSynchroListReader();

using Command = std::function<void(VKTWindowedProjectController &controller, QObject *sender)>;
void registerCommand(const QString &selector, Command command);
void unregisterCommand(const QString &selector);
// The registered command of \a selector, or an empty function.
Command command(const QString &selector);

} // namespace VKTProjectImportActions

#pragma once

#include "Actions/VKTAction.h"
#include "Conversion/VKTSpreadsheetImporting.h"
#include "ProjectController/VKTProjectMerging.h"

#include <QString>
#include <QUrl>

#include <functional>

class VKTDocument;
class VKTProject;
class VKTSynchroList;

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

} // namespace VKTProjectImportActions

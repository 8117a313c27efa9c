#pragma once

#include <QList>
#include <QString>

class VKTAuxiliaryInfo;
class VKTTagCooccurrenceTableOptions;
class VKTTagDocumentTableOptions;

/*!
    What the analysis windows' exports explain on their info sheets besides the project, user,
    date and filters: the title and the extra rows that name the values shown and the
    abbreviations of the second title lines.

    \note Thread: any.
*/
namespace VKTAnalysisTableExportInfo {

// "Tavrel - Code Co-Occurence Table" (spelled so, as the sheets have always been titled).
QString cooccurrenceInfoSheetTitle();
// "Values:" ("Count and Coefficient", "Count" or "Coefficient"), "Abbreviations:" (empty), "Gr".
QList<VKTAuxiliaryInfo> cooccurrenceAuxiliaryInfos(const VKTTagCooccurrenceTableOptions &options);

// "Tavrel - Code Document Table".
QString tagDocumentInfoSheetTitle();
// "Values:" (the value kinds shown, joined by ", "; empty when none), "Count:" ("Words" or
// "Quotations"), "Abbreviations:" (empty), "Gr" and "GS".
QList<VKTAuxiliaryInfo> tagDocumentAuxiliaryInfos(const VKTTagDocumentTableOptions &options);

} // namespace VKTAnalysisTableExportInfo

#include "AnalysisTables/VKTAnalysisTableExportInfo.h"

#include "AnalysisTables/VKTAnalysisTableSupport.h"
#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "AnalysisTables/VKTTagDocumentTableOptions.h"
#include "EntityLists/VKTInfoSheet.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace VKTAnalysisTableExportInfo {

QString cooccurrenceInfoSheetTitle()
{
    return VKTAnalysisTableSupport::localized("Tavrel - Code Co-Occurence Table");
}

QList<VKTAuxiliaryInfo> cooccurrenceAuxiliaryInfos(const VKTTagCooccurrenceTableOptions &options)
{
    const char *values = options.showsCounts()
        ? (options.showsCoefficients() ? "Count and Coefficient" : "Count")
        : "Coefficient";
    return {
        VKTAuxiliaryInfo::infoWithTitle(VKTAnalysisTableSupport::localized("Values:"),
                                        VKTAnalysisTableSupport::localized(values)),
        VKTAuxiliaryInfo::infoWithTitle(VKTAnalysisTableSupport::localized("Abbreviations:"),
                                        QString()),
        // The abbreviation itself is never translated.
        VKTAuxiliaryInfo::infoWithTitle(
            u"Gr"_s,
            VKTAnalysisTableSupport::localized(
                "Groundedness of a Code (number of quotations coded by a code)")),
    };
}

QString tagDocumentInfoSheetTitle()
{
    return VKTAnalysisTableSupport::localized("Tavrel - Code Document Table");
}

QList<VKTAuxiliaryInfo> tagDocumentAuxiliaryInfos(const VKTTagDocumentTableOptions &options)
{
    QStringList values;
    if (options.absoluteFrequencies())
        values.append(VKTAnalysisTableSupport::localized("Absolute"));
    if (options.rowRelativeFrequencies())
        values.append(VKTAnalysisTableSupport::localized("Row-relative"));
    if (options.columnRelativeFrequencies())
        values.append(VKTAnalysisTableSupport::localized("Column-relative"));
    if (options.tableRelativeFrequencies())
        values.append(VKTAnalysisTableSupport::localized("Table-relative"));
    return {
        VKTAuxiliaryInfo::infoWithTitle(VKTAnalysisTableSupport::localized("Values:"),
                                        values.join(u", "_s)),
        VKTAuxiliaryInfo::infoWithTitle(
            VKTAnalysisTableSupport::localized("Count:"),
            VKTAnalysisTableSupport::localized(options.countWords() ? "Words" : "Quotations")),
        VKTAuxiliaryInfo::infoWithTitle(VKTAnalysisTableSupport::localized("Abbreviations:"),
                                        QString()),
        VKTAuxiliaryInfo::infoWithTitle(
            u"Gr"_s,
            VKTAnalysisTableSupport::localized(
                "Groundedness of Codes (number of quotations coded by a "
                "code) or Documents (quotations created for a document)")),
        VKTAuxiliaryInfo::infoWithTitle(u"GS"_s,
                                        VKTAnalysisTableSupport::localized(
                                            "Number of documents in a document group or number of "
                                            "codes in a code group")),
    };
}

} // namespace VKTAnalysisTableExportInfo

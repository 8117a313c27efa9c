#include "AnalysisTables/VKTAnalysisTableExportInfo.h"

#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "AnalysisTables/VKTTagDocumentTableOptions.h"
#include "Common/NSString+VKTLocalization.h"
#include "EntityLists/VKTInfoSheet.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

QString exportInfoLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

namespace VKTAnalysisTableExportInfo {

QString cooccurrenceInfoSheetTitle()
{
    return exportInfoLocalized("Tavrel - Code Co-Occurence Table");
}

QList<VKTAuxiliaryInfo> cooccurrenceAuxiliaryInfos(const VKTTagCooccurrenceTableOptions &options)
{
    const char *values = options.showsCounts()
        ? (options.showsCoefficients() ? "Count and Coefficient" : "Count")
        : "Coefficient";
    return {
        VKTAuxiliaryInfo::infoWithTitle(exportInfoLocalized("Values:"),
                                        exportInfoLocalized(values)),
        VKTAuxiliaryInfo::infoWithTitle(exportInfoLocalized("Abbreviations:"), QString()),
        // The abbreviation itself is never translated.
        VKTAuxiliaryInfo::infoWithTitle(
            u"Gr"_s,
            exportInfoLocalized("Groundedness of a Code (number of quotations coded by a code)")),
    };
}

QString tagDocumentInfoSheetTitle()
{
    return exportInfoLocalized("Tavrel - Code Document Table");
}

QList<VKTAuxiliaryInfo> tagDocumentAuxiliaryInfos(const VKTTagDocumentTableOptions &options)
{
    QStringList values;
    if (options.absoluteFrequencies())
        values.append(exportInfoLocalized("Absolute"));
    if (options.rowRelativeFrequencies())
        values.append(exportInfoLocalized("Row-relative"));
    if (options.columnRelativeFrequencies())
        values.append(exportInfoLocalized("Column-relative"));
    if (options.tableRelativeFrequencies())
        values.append(exportInfoLocalized("Table-relative"));
    return {
        VKTAuxiliaryInfo::infoWithTitle(exportInfoLocalized("Values:"), values.join(u", "_s)),
        VKTAuxiliaryInfo::infoWithTitle(
            exportInfoLocalized("Count:"),
            exportInfoLocalized(options.countWords() ? "Words" : "Quotations")),
        VKTAuxiliaryInfo::infoWithTitle(exportInfoLocalized("Abbreviations:"), QString()),
        VKTAuxiliaryInfo::infoWithTitle(
            u"Gr"_s,
            exportInfoLocalized("Groundedness of Codes (number of quotations coded by a "
                                "code) or Documents (quotations created for a document)")),
        VKTAuxiliaryInfo::infoWithTitle(
            u"GS"_s,
            exportInfoLocalized("Number of documents in a document group or number of "
                                "codes in a code group")),
    };
}

} // namespace VKTAnalysisTableExportInfo

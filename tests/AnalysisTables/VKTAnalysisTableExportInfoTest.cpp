// The extra rows of the analysis exports' info sheets: the values named by the options shown
// (none, one, all), the count's kind, and the legends of the abbreviations.

#include "TestSupport/TavrelTest.h"

#include "AnalysisTables/VKTAnalysisTableExportInfo.h"
#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "AnalysisTables/VKTTagDocumentTableOptions.h"
#include "EntityLists/VKTInfoSheet.h"

using namespace Qt::StringLiterals;

namespace {

namespace Info = VKTAnalysisTableExportInfo;

QStringList rows(const QList<VKTAuxiliaryInfo> &infos)
{
    QStringList texts;
    for (const VKTAuxiliaryInfo &info : infos)
        texts.append(info.title + u" = "_s + info.value);
    return texts;
}

TEST(AnalysisTableExportInfo, CooccurrenceValuesAndLegend)
{
    EXPECT_EQ(Info::cooccurrenceInfoSheetTitle(), u"Tavrel - Code Co-Occurence Table"_s);
    VKTTagCooccurrenceTableOptions options;
    EXPECT_EQ(
        rows(Info::cooccurrenceAuxiliaryInfos(options)),
        (QStringList { u"Values: = Count"_s, u"Abbreviations: = "_s,
                       u"Gr = Groundedness of a Code (number of quotations coded by a code)"_s }));
    options.setShowsCoefficients(true);
    EXPECT_EQ(Info::cooccurrenceAuxiliaryInfos(options).first().value, u"Count and Coefficient"_s);
    options.setShowsCounts(false);
    EXPECT_EQ(Info::cooccurrenceAuxiliaryInfos(options).first().value, u"Coefficient"_s);
}

TEST(AnalysisTableExportInfo, TagDocumentValuesCountAndLegends)
{
    EXPECT_EQ(Info::tagDocumentInfoSheetTitle(), u"Tavrel - Code Document Table"_s);
    VKTTagDocumentTableOptions options;
    options.setAbsoluteFrequencies(false);
    EXPECT_EQ(rows(Info::tagDocumentAuxiliaryInfos(options)),
              (QStringList { u"Values: = "_s, u"Count: = Quotations"_s, u"Abbreviations: = "_s,
                             u"Gr = Groundedness of Codes (number of quotations coded by a code) "
                             u"or Documents (quotations created for a document)"_s,
                             u"GS = Number of documents in a document group or number of codes "
                             u"in a code group"_s }));
    options.setAbsoluteFrequencies(true);
    options.setRowRelativeFrequencies(true);
    options.setColumnRelativeFrequencies(true);
    options.setTableRelativeFrequencies(true);
    options.setCountWords(true);
    const QList<VKTAuxiliaryInfo> infos = Info::tagDocumentAuxiliaryInfos(options);
    EXPECT_EQ(infos.at(0).value, u"Absolute, Row-relative, Column-relative, Table-relative"_s);
    EXPECT_EQ(infos.at(1).value, u"Words"_s);
}

} // namespace

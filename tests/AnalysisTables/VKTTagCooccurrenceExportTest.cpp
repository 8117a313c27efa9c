// The co-occurrence table's workbook on one small table (code "<a&b>\x01" with a colour against
// code B without one, two pairs): the whole text for counts, coefficients and both; then the
// transposed extent, the self cell, a code deleted after the computation, the info sheet, and
// extents that cover every written row and column.

#include "TestSupport/TavrelTest.h"
#include "TestSupport/WorkbookXPath.h"

#include "CooccurrenceFixture.h"

#include "AnalysisTables/VKTTagCooccurrenceMeasures.h"
#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "EntityLists/VKTInfoSheet.h"
#include "Externals/WZFoundation/Common/NSColor+WZAdditions.h"
#include "ModelKit/Model/VKTColor.h"

using namespace Qt::StringLiterals;

namespace {

using TavrelTest::workbookXPath;
using TavrelTest::workbookXPathNumber;

class CooccurrenceExport : public AnalysisTablesTest::CooccurrenceFixture
{
protected:
    // A [0, 10) with A and B, [5, 15) with B: (A, B) has P = 2, A = 1, B = 2, c = 2.
    void SetUp() override
    {
        CooccurrenceFixture::SetUp();
        VKTLayer *layer = document();
        codeWith(quote(layer, 0, 10), u"AB"_s);
        codeWith(quote(layer, 5, 10), u"B"_s);
        tag(u"A"_s)->setName(u"<a&b>\x01"_s);
        tag(u"A"_s)->setColor(VKTColor::colorFromString(u"#3366CC"_s, project()));
        save();
    }

    static std::shared_ptr<VKTTagCooccurrenceTableOptions>
    options(bool counts, bool coefficients, bool extended = true, quint64 orientation = 0)
    {
        auto options = std::make_shared<VKTTagCooccurrenceTableOptions>();
        options->setShowsExtendedHeaders(extended);
        options->setShowsCoefficients(true);
        options->setShowsCounts(counts);
        options->setShowsCoefficients(coefficients);
        options->setOrientation(orientation);
        return options;
    }
};

const char *const headingA
    = "   <col textAlignment='left' verticalAlignment='top' width='11' wrap='true'><bold>"
      "<textColor color='#3366cc'>&#x25CF;</textColor>"
      "<textColor color='#000000'>&lt;a&amp;b&gt;</textColor>"
      "<textColor color='#7F7F7F'>\nGr=1</textColor></bold></col>\n";
const char *const headingB
    = "   <col textAlignment='left' verticalAlignment='top' width='11' wrap='true'><bold>"
      "<textColor color='#000000'>&#x25CB;</textColor>"
      "<textColor color='#000000'>B</textColor>"
      "<textColor color='#7F7F7F'>\nGr=2</textColor></bold></col>\n";

TEST_F(CooccurrenceExport, WholeWorkbookTexts)
{
    const auto table = this->table(u"A"_s, u"B"_s);
    ASSERT_TRUE(table);
    const QString heat
        = WZAdditions::hexadecimalValue(*VKTTagCooccurrenceMeasures::heatColor(2, 2.0));
    const QString begin = u"<?xml version='1.0' encoding='UTF-8'?>\n<workbook>\n"
                          u" <sheet name='Code Co-Occurrence Table'>\n"
                          u"  <row freeze='true' autofitRow='true'>\n"
                          u"   <col  freeze='true' width='30' />\n"_s;
    const QString end = u"  </row>\n </sheet>\n</workbook>\n"_s;
    const QString count = u"   <col textAlignment='right' verticalAlignment='center' "
                          u"type='integer' width='11' backgroundColor='%1'>2</col>\n"_s.arg(heat);
    const QString coefficient
        = u"   <col textAlignment='right' verticalAlignment='center' type='float' "
          u"numericFormat='0.00' width='11' backgroundColor='%1'>2.000000</col>\n"_s.arg(heat);
    const QString rowStart = u"  </row>\n  \n  <row autofitRow='true'>\n"_s;

    EXPECT_EQ(table->excelExportWithOptions(*options(true, false), nullptr, project()).xml,
              begin + QString::fromUtf8(headingA) + rowStart + QString::fromUtf8(headingB) + count
                  + end);

    // Extended headers off: the mark and the name only.
    const QString plainA
        = u"   <col textAlignment='left' verticalAlignment='top' width='11' wrap='true'><bold>"
          u"<textColor color='#3366cc'>&#x25CF;</textColor>"
          u"<textColor color='#000000'>&lt;a&amp;b&gt;</textColor></bold></col>\n"_s;
    const QString plainB
        = u"   <col textAlignment='left' verticalAlignment='top' width='11' wrap='true'><bold>"
          u"<textColor color='#000000'>&#x25CB;</textColor>"
          u"<textColor color='#000000'>B</textColor></bold></col>\n"_s;
    EXPECT_EQ(table->excelExportWithOptions(*options(false, true, false), nullptr, project()).xml,
              begin + plainA + rowStart + plainB + coefficient + end);

    // Both: an empty cell after each heading, then the row of value kinds.
    const QString kinds
        = u"  </row>\n  <row>\n   <col width='30' />\n"
          u"   <col textAlignment='right' width='11'><bold>Count</bold></col>\n"
          u"   <col textAlignment='right' width='11'><bold>Coefficient</bold></col>\n"_s;
    const VKTAnalysisTableWorkbook both
        = table->excelExportWithOptions(*options(true, true), nullptr, project());
    EXPECT_EQ(both.xml,
              begin + QString::fromUtf8(headingA) + u"   <col />\n"_s + kinds + rowStart
                  + QString::fromUtf8(headingB) + count + coefficient + end);
    // Every written row and column: two title rows and one content row; the corner and two
    // columns for the one code.
    EXPECT_EQ(both.maxNumberOfRows, 3u);
    EXPECT_EQ(both.maxNumberOfColumns, 3u);
    EXPECT_TRUE(both.hasEntities);
}

TEST_F(CooccurrenceExport, TransposedSelfCellDeletedCodeAndInfoSheet)
{
    const auto table = this->table(u"AB"_s, u"B"_s);
    ASSERT_TRUE(table);
    // Transposed: the first codes are the rows; the columns are the one second code.
    const VKTAnalysisTableWorkbook transposed
        = table->excelExportWithOptions(*options(true, false, true, 1), nullptr, project());
    EXPECT_EQ(transposed.maxNumberOfRows, 3u);
    EXPECT_EQ(transposed.maxNumberOfColumns, 2u);
    // The self cell (B, B): a count of 0 without background.
    EXPECT_EQ(workbookXPath(transposed.xml, "//sheet/row[3]/col[2]"), QStringList { u"0"_s });
    EXPECT_EQ(workbookXPathNumber(transposed.xml, "count(//sheet/row[3]/col[@backgroundColor])"),
              0);
    EXPECT_EQ(workbookXPath(transposed.xml, "//sheet/row[2]/col[2]"), QStringList { u"2"_s });

    // With an info sheet: it follows the table's sheet.
    VKTInfoSheet info;
    info.title = u"Tavrel - Code Co-Occurence Table"_s;
    const QString withInfo
        = table->excelExportWithOptions(*options(true, false), &info, project()).xml;
    EXPECT_EQ(workbookXPathNumber(withInfo, "count(/workbook/sheet)"), 2);

    // A code deleted since: its heading is empty, the cells stay under their headings.
    project()->deleteObject(tag(u"A"_s));
    save();
    const VKTAnalysisTableWorkbook deleted
        = table->excelExportWithOptions(*options(true, false), nullptr, project());
    EXPECT_EQ(workbookXPath(deleted.xml, "//sheet/row[1]/col[2]"), QStringList { QString() });
    EXPECT_EQ(workbookXPath(deleted.xml, "//sheet/row[2]/col[2]"), QStringList { u"2"_s });
    EXPECT_EQ(workbookXPath(deleted.xml, "//sheet/row[2]/col[3]"), QStringList { u"0"_s });
    EXPECT_TRUE(deleted.hasEntities);

    // Nothing left to fetch on one side: not worth exporting.
    project()->deleteObject(tag(u"B"_s));
    save();
    EXPECT_FALSE(
        table->excelExportWithOptions(*options(true, false), nullptr, project()).hasEntities);
}

TEST_F(CooccurrenceExport, LongNamesAreCutAndTheXMLParses)
{
    tag(u"B"_s)->setName(QString(40000, u'x') + u"'\"<"_s);
    save();
    const auto table = this->table(u"A"_s, u"B"_s);
    ASSERT_TRUE(table);
    const QString xml = table->excelExportWithOptions(*options(true, true), nullptr, project()).xml;
    const QStringList name = workbookXPath(xml, "//sheet/row[3]/col[1]/bold/textColor[2]");
    ASSERT_EQ(name.size(), 1);
    EXPECT_EQ(name.first().size(), 32767);
    EXPECT_TRUE(name.first().endsWith(u"\u2026"_s));
}

} // namespace

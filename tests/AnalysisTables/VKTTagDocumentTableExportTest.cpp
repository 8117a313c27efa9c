// The code-document table's workbook, read back by XPath, on the worked example (doc1 with three
// quotations of A, one also of B; doc2 with two of B; the group G of both): the title cells of
// codes (marks), documents and groups (second lines), the value kinds with their sub-columns and
// fillers, the totals column and row, normalised and binarised values, escaping and cutting of
// titles, entities deleted since, and the written extent. Last, hostile names under random
// options for both tables' workbooks.

#include "TestSupport/TavrelTest.h"
#include "TestSupport/WorkbookXPath.h"

#include "TagDocumentFixture.h"

#include "AnalysisTables/VKTTagCooccurrenceTable.h"
#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "EntityLists/VKTInfoSheet.h"
#include "ModelKit/Model/VKTColor.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

using TavrelTest::workbookXPath;
using TavrelTest::workbookXPathNumber;

class TagDocumentExport : public AnalysisTablesTest::TagDocumentFixture
{
protected:
    void SetUp() override
    {
        TagDocumentFixture::SetUp();
        codeWith(quote(layerOf(u"doc1"_s), 0, 5), u"A"_s);
        codeWith(quote(layerOf(u"doc1"_s), 10, 5), u"A"_s);
        codeWith(quote(layerOf(u"doc1"_s), 20, 5), u"AB"_s);
        codeWith(quote(layerOf(u"doc2"_s), 0, 5), u"B"_s);
        codeWith(quote(layerOf(u"doc2"_s), 10, 5), u"B"_s);
        documentGroup(u"G"_s, { u"doc1"_s, u"doc2"_s });
        tag(u"A"_s)->setColor(VKTColor::colorFromString(u"#3366CC"_s, project()));
        save();
    }

    std::shared_ptr<VKTTagDocumentTable> table(bool normalized = false)
    {
        VKTTagDocumentTableOptions options;
        options.setNormalizeCounts(normalized);
        return tagDocumentTable({ u"doc1"_s, u"doc2"_s }, { u"G"_s }, u"AB"_s, {}, options);
    }

    QString xml(const std::shared_ptr<VKTTagDocumentTable> &table,
                const VKTTagDocumentTableOptions &options)
    {
        return table->excelExportWithOptions(options, nullptr, project()).xml;
    }
};

TEST_F(TagDocumentExport, TitlesValuesAndTotals)
{
    const auto table = this->table();
    ASSERT_TRUE(table);
    VKTTagDocumentTableOptions options;
    const VKTAnalysisTableWorkbook workbook
        = table->excelExportWithOptions(options, nullptr, project());
    const QString &xml = workbook.xml;
    EXPECT_TRUE(xml.startsWith(u"<?xml"_s));
    EXPECT_EQ(workbookXPath(xml, "/workbook/sheet/@name"), QStringList { u"Statistics"_s });
    // Header: the frozen corner, doc1, doc2, G and the totals column; no sub-column row.
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[1]/@freeze"), QStringList { u"true"_s });
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[1]/col[1]/@freeze"), QStringList { u"true"_s });
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[1]/col[position() > 1]/bold/textColor[1]"),
              (QStringList { u"doc1"_s, u"doc2"_s, u"G"_s, u"Totals"_s }));
    // Second lines in grey: a document's quotations, a group's quotations and size.
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[1]/col[2]/bold/textColor[2]"),
              QStringList { u"\nGr=3"_s });
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[1]/col[4]/bold/textColor[2]"),
              QStringList { u"\nGr=5;  GS=2"_s });
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[1]/col[4]/bold/textColor[2]/@color"),
              QStringList { u"#7f7f7f"_s });
    EXPECT_EQ(workbookXPathNumber(xml, "count(//sheet/row[1]/col[5]/bold/textColor)"), 1);
    // Codes carry their mark: filled in their colour, hollow in black without one.
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[2]/col[1]/bold/textColor"),
              (QStringList { u"\u25CF "_s, u"A"_s, u"\nGr=3"_s }));
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[2]/col[1]/bold/textColor[1]/@color"),
              QStringList { u"#3366cc"_s });
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[3]/col[1]/bold/textColor[1]"),
              QStringList { u"\u25CB "_s });
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[3]/col[1]/bold/textColor[1]/@color"),
              QStringList { u"#000000"_s });
    // The values, as whole numbers; the totals row holds each column's total.
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[2]/col[position() > 1]"),
              (QStringList { u"3"_s, u"0"_s, u"3"_s, u"6"_s }));
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[4]/col[position() > 1]"),
              (QStringList { u"4"_s, u"2"_s, u"6"_s, u"12"_s }));
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[2]/col[2]/@type"), QStringList { u"integer"_s });
    EXPECT_EQ(workbook.maxNumberOfRows, 4u);
    EXPECT_EQ(workbook.maxNumberOfColumns, 5u);
    EXPECT_TRUE(workbook.hasEntities);

    // Transposed and without totals: codes are the columns, the last ones ordinary entities.
    options.setOrientation(1);
    options.setRowTotals(false);
    options.setColumnTotals(false);
    const QString transposed = this->xml(table, options);
    EXPECT_EQ(workbookXPath(transposed, "//sheet/row[1]/col[position() > 1]/bold/textColor[2]"),
              (QStringList { u"A"_s, u"B"_s }));
    EXPECT_EQ(workbookXPath(transposed, "//sheet/row[4]/col"),
              (QStringList { u"G\nGr=5;  GS=2"_s, u"3"_s, u"3"_s }));
}

TEST_F(TagDocumentExport, ValueKindsSubColumnsAndTotals)
{
    const auto table = this->table();
    ASSERT_TRUE(table);
    VKTTagDocumentTableOptions options;
    options.setRowRelativeFrequencies(true);
    options.setColumnRelativeFrequencies(true);
    QString xml = this->xml(table, options);
    // Three kinds: each title is followed by two fillers, also the totals column's.
    EXPECT_EQ(workbookXPathNumber(xml, "count(//sheet/row[1]/col)"), 1 + 4 * 3);
    EXPECT_EQ(workbookXPathNumber(xml, "count(//sheet/row[1]/col[not(*)])"), 1 + 4 * 2);
    // The kinds row: all three per entity column, only "Absolute" under the totals.
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[2]/col[position() > 1]"),
              (QStringList { u"Absolute"_s, u"Row-relative"_s, u"Column-relative"_s, u"Absolute"_s,
                             u"Row-relative"_s, u"Column-relative"_s, u"Absolute"_s,
                             u"Row-relative"_s, u"Column-relative"_s, u"Absolute"_s }));
    // (doc1, A): 3, half of A's 6, three quarters of doc1's 4, as percentages.
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[3]/col[position() > 1 and position() < 5]"),
              (QStringList { u"3"_s, u"50.000000"_s, u"75.000000"_s }));
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[3]/col[3]/@type"), QStringList { u"percentage"_s });
    // The totals row: an empty row-relative cell, a column-relative 100.
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[5]/col[position() > 1 and position() < 5]"),
              (QStringList { u"4"_s, QString(), u"100.000000"_s }));
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[5]/col[3]/@type"), QStringList { u"percentage"_s });

    // Only row- and column-relative values: the totals column has no title and no cells.
    options.setAbsoluteFrequencies(false);
    xml = this->xml(table, options);
    EXPECT_EQ(workbookXPathNumber(xml, "count(//sheet/row[1]/col)"), 1 + 3 * 2);
    EXPECT_EQ(workbookXPathNumber(xml, "count(//sheet/row[3]/col)"), 1 + 3 * 2);

    // No kind at all: the entity titles, no kinds row, content rows of their title only.
    options.setRowRelativeFrequencies(false);
    options.setColumnRelativeFrequencies(false);
    xml = this->xml(table, options);
    EXPECT_EQ(workbookXPathNumber(xml, "count(//sheet/row)"), 4);
    EXPECT_EQ(workbookXPathNumber(xml, "count(//sheet/row[1]/col)"), 4);
    EXPECT_EQ(workbookXPathNumber(xml, "count(//sheet/row[2]/col)"), 1);

    // One kind with the table-relative value: no fillers, the totals column keeps it.
    options.setTableRelativeFrequencies(true);
    xml = this->xml(table, options);
    EXPECT_EQ(workbookXPathNumber(xml, "count(//sheet/row[1]/col)"), 5);
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[4]/col[5]"), QStringList { u"100.000000"_s });
}

TEST_F(TagDocumentExport, NormalisedAndBinarisedValues)
{
    const auto normalized = table(true);
    ASSERT_TRUE(normalized);
    VKTTagDocumentTableOptions options;
    options.setNormalizeCounts(true);
    options.setTableRelativeFrequencies(true);
    QString xml = this->xml(normalized, options);
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[3]/col[2]"), QStringList { u"4.500000"_s });
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[3]/col[2]/@type"), QStringList { u"float"_s });
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[3]/col[3]"), QStringList { u"25.000000"_s });

    // Presence: one integer cell per column under one title each, no fillers, no kinds row;
    // the totals count the cells above 0.
    options.setBinarizeCounts(true);
    xml = this->xml(normalized, options);
    EXPECT_EQ(workbookXPathNumber(xml, "count(//sheet/row)"), 4);
    EXPECT_EQ(workbookXPathNumber(xml, "count(//sheet/row[1]/col)"), 5);
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[2]/col[position() > 1]"),
              (QStringList { u"1"_s, u"0"_s, u"1"_s, u"2"_s }));
    EXPECT_EQ(workbookXPath(xml, "//sheet/row[4]/col[position() > 1]"),
              (QStringList { u"2"_s, u"1"_s, u"2"_s, u"5"_s }));
}

TEST_F(TagDocumentExport, HostileTitlesDeletedEntitiesAndTheInfoSheet)
{
    doc(u"doc1"_s)->setName(u"<a&b>\x01"_s);
    tag(u"B"_s)->setName(QString(40000, u'y'));
    save();
    const auto table = this->table();
    ASSERT_TRUE(table);
    VKTTagDocumentTableOptions options;
    options.setShowsExtendedHeaders(false);
    VKTInfoSheet info;
    info.title = u"Tavrel - Code Document Table"_s;
    QString xml = table->excelExportWithOptions(options, &info, project()).xml;
    EXPECT_TRUE(xml.contains(u"&lt;a&amp;b&gt;"_s));
    EXPECT_FALSE(xml.contains(QChar(1)));
    EXPECT_EQ(workbookXPath(xml, "//sheet[1]/row[1]/col[2]/bold/textColor"),
              QStringList { u"<a&b>"_s });
    const QStringList cut = workbookXPath(xml, "//sheet[1]/row[3]/col[1]/bold/textColor[2]");
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut.first().size(), 32767);
    EXPECT_TRUE(cut.first().endsWith(u"\u2026"_s));
    EXPECT_EQ(workbookXPathNumber(xml, "count(/workbook/sheet)"), 2);

    // A document deleted since: a title cell without text, the values in place.
    project()->deleteObject(doc(u"doc1"_s));
    save();
    VKTAnalysisTableWorkbook workbook = table->excelExportWithOptions(options, nullptr, project());
    EXPECT_EQ(workbookXPathNumber(workbook.xml, "count(//sheet/row[1]/col[2]/bold/*)"), 0);
    EXPECT_EQ(workbookXPath(workbook.xml, "//sheet/row[2]/col[2]"), QStringList { u"3"_s });
    EXPECT_TRUE(workbook.hasEntities);
    // No document side left: nothing to export.
    project()->deleteObject(doc(u"doc2"_s));
    project()->deleteObject(m_groups.value(u"G"_s));
    save();
    workbook = table->excelExportWithOptions(options, nullptr, project());
    EXPECT_FALSE(workbook.hasEntities);
}

// Names of control characters, lone surrogates, non-characters and markup, under random
// options: both workbooks always parse.
TEST_F(TagDocumentExport, RandomNamesAndOptionsAlwaysParse)
{
    const char16_t pieces[]
        = { u'<',   u'&',   u'\'',  u'"',   u'>',  0x01,  0x1F, 0x7F,   0x85,
            0xD800, 0xDC00, 0xFFFE, 0xFFFF, u'\n', u'\t', u'a', 0x00E9, 0x4E2D };
    QRandomGenerator random(77);
    for (int round = 0; round < 30; ++round) {
        const auto name = [&] {
            QString text;
            for (int i = 0, length = int(random.bounded(12)); i < length; ++i)
                text.append(QChar(pieces[random.bounded(int(std::size(pieces)))]));
            return text;
        };
        doc(u"doc1"_s)->setName(name());
        m_groups.value(u"G"_s)->setName(name());
        tag(u"A"_s)->setName(name());
        tag(u"B"_s)->setName(name());
        save();
        const quint32 bits = random.generate();
        VKTTagDocumentTableOptions options;
        options.setShowsExtendedHeaders(bits & 1);
        options.setRowTotals(bits & 2);
        options.setColumnTotals(bits & 4);
        options.setAbsoluteFrequencies(bits & 8);
        options.setRowRelativeFrequencies(bits & 16);
        options.setColumnRelativeFrequencies(bits & 32);
        options.setTableRelativeFrequencies(bits & 64);
        options.setNormalizeCounts(bits & 128);
        options.setBinarizeCounts(bits & 256);
        options.setOrientation((bits >> 9) & 1);
        const auto table
            = tagDocumentTable({ u"doc1"_s, u"doc2"_s }, { u"G"_s }, u"AB"_s, {}, options);
        ASSERT_TRUE(table);
        const QString xml = table->excelExportWithOptions(options, nullptr, project()).xml;
        EXPECT_GE(workbookXPathNumber(xml, "count(//row)"), 1) << round;

        auto cooccurrenceOptions = std::make_shared<VKTTagCooccurrenceTableOptions>();
        cooccurrenceOptions->setShowsExtendedHeaders(bits & 1);
        cooccurrenceOptions->setShowsCoefficients(bits & 1024);
        cooccurrenceOptions->setOrientation((bits >> 9) & 1);
        const auto cooccurrence = VKTTagCooccurrenceTable::makeWithFirstTags(
            tags(u"AB"_s), tags(u"BA"_s), {}, project());
        ASSERT_TRUE(cooccurrence);
        const QString cooccurrenceXML
            = cooccurrence->excelExportWithOptions(*cooccurrenceOptions, nullptr, project()).xml;
        EXPECT_EQ(workbookXPathNumber(cooccurrenceXML, "count(//sheet/row[last()]/col[1])"), 1)
            << round;
    }
}

} // namespace

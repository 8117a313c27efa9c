// The statistical case table over real stores: the fixed columns and the document group, code
// and code group columns with their families (scaled or broken up), the position cells of each
// kind of quotation (a timescale of 0 and negative rectangles included), the media types, the
// header alone without documents, a cancel, and the table read back from XLSX by openpyxl.

#include "ExportFileFixture.h"

#include "Exports/VKTExportStatisticalDataAction.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/XML/XMLDocument.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Positions/VKTTimeLocator.h"
#include "Query/VKTQueryModelHooks.h"

using namespace Qt::StringLiterals;
using Platform::ManagedObject;
using Platform::XMLNode;

namespace {

// A table row: header title to the cell, integers as "#<n>", empty cells as "".
using StatisticalRow = QMap<QString, QString>;

// Runs the export on a small project and turns its result into rows a test can look up by case
// number. Documents come from document(), pdfWithText() or the base fixture's textDocument();
// quotations, groups and codes are added next, and exportTable() must come last because it reads
// the project as it stands then. The document counter is shared with textDocument(), so numbers
// follow the order of creation across both.
class StatisticalExport : public ExportsTest::ExportFileFixture
{
protected:
    void SetUp() override
    {
        VKTQueryModelHooks::install();
        ExportFileFixture::SetUp();
    }

    VKTDocument *document(const QString &rendererType, const QString &name)
    {
        auto *made = VKTDocument::insertInManagedObjectContext(stores.project());
        // The number reaches the table twice: as the text of column D and as the first part of the
        // case number, so document 2 gives "2" and "Q2_…".
        made->setNumberValue(++m_documents);
        made->setName(name);
        made->setRendererType(rendererType);
        made->setProject(project);
        // Quotations hang on a layer, not on the document itself, so a document needs one before
        // it can be quoted.
        auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
        layer->setDocument(made);
        stores.project()->processPendingChanges();
        return made;
    }
    // A PDF document whose search lookup table joins \a pages.
    VKTDocument *pdfWithText(const QString &name, const QStringList &pages)
    {
        VKTDocument *made = document(VKTRendererTypePDF, name);
        auto *medium = VKTMedium::insertInManagedObjectContext(stores.project());
        medium->setName(name);
        made->setMedium(medium);
        // The joined text is reached from the document through its medium and a metadatum with
        // this particular name. A PDF made by document() alone has none of this, and its text
        // quotations get 0 and 0.
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(stores.project());
        metadatum->setName(VKTMediumMetadatumNameSearchLookupTable);
        metadatum->setMedium(medium);
        metadatum->setContentHandle(
            handleFor(archived(VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings(pages)),
                      u"public.data"_s));
        stores.project()->processPendingChanges();
        return made;
    }

    // The export's header and rows by case number; \a made gets the action.
    QStringList exportTable(QMap<QString, StatisticalRow> *rows,
                            std::shared_ptr<VKTExportStatisticalDataAction> *made = nullptr)
    {
        stores.project()->processPendingChanges();
        auto action = std::make_shared<VKTExportStatisticalDataAction>(project);
        // Handed over before the run, so the caller has the action even when the export fails and
        // an empty header comes back.
        if (made)
            *made = action;
        const VKTActionResultPtr result = perform(action);
        EXPECT_TRUE(result && result->hasCompleted());
        if (!action->excelExport())
            return {};
        // The value is 1 for nine cases as well as for none, so it is no count of the table's
        // cases.
        EXPECT_EQ(action->excelExport()->maxNumberOfRows(), 1u);
        Platform::Error error;
        const auto xml
            = Platform::XMLDocument::fromData(action->excelExport()->xmlString().toUtf8(), &error);
        EXPECT_TRUE(xml) << error.debugDescription().toStdString();
        if (!xml)
            return {};
        const QList<XMLNode> sheets = xml->root().childElements(u"sheet"_s);
        EXPECT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets.first().attributeValue(u"name"_s), u"Statistical data"_s);
        const QList<XMLNode> rowNodes = sheets.first().childElements(u"row"_s);
        QStringList header;
        for (const XMLNode &cell : rowNodes.first().childElements(u"col"_s))
            header.append(cell.stringValue());
        for (const XMLNode &row : rowNodes.mid(1)) {
            StatisticalRow cells;
            const QList<XMLNode> columns = row.childElements(u"col"_s);
            // An empty cell must still be written as a "col", because cells are matched to header
            // titles by position alone. The loop stops at the shorter of the two lists, so a row
            // of the wrong length fails here without an index out of range.
            EXPECT_EQ(columns.size(), header.size());
            for (qsizetype index = 0; index < columns.size() && index < header.size(); ++index) {
                const XMLNode &cell = columns.at(index);
                const bool integer = cell.attributeValue(u"type"_s) == u"integer"_s;
                // The "#" keeps a number apart from text with the same digits: column D holds the
                // text "1", a code column the integer "#1".
                cells.insert(header.at(index), (integer ? u"#"_s : QString()) + cell.stringValue());
            }
            // Two cases with the same number would overwrite each other here, so the tests' checks
            // on the number of rows also show that case numbers are unique.
            rows->insert(cells.value(u"CASENO"_s), cells);
        }
        return header;
    }
};

} // namespace

// One project of every kind of quotation, scaled families, a code family, a code group.
TEST_F(StatisticalExport, CasesWithTheirPositionsGroupsAndCodes)
{
    const QString html = u"<html><body><p id=\"1\">Hello brave new world</p></body></html>"_s;
    VKTDocument *text = textDocument(html);
    // Offset 6 and length 5 mark "brave"; the end cell is the offset after the last character, 6 +
    // 5 = 11.
    VKTQuotation *greeting = quotation(text, *textLocator(*tableFor(html), 6, 5));
    VKTDocument *video = document(VKTRendererTypeVideo, u"Clip"_s);
    // Times are exported in whole milliseconds, and the end is start plus duration: 3/2 s gives
    // 1500, 25/10 s adds 2500, so the end is 4000.
    VKTQuotation *clip
        = quotation(video,
                    VKTTimeLocator(Platform::MediaTimeRange(Platform::MediaTime::make(3, 2),
                                                            Platform::MediaTime::make(25, 10))));
    // The start has a timescale of 0 and so no value in seconds; both time cells stay empty,
    // although the duration is a valid second.
    quotation(video,
              VKTTimeLocator(Platform::MediaTimeRange(Platform::MediaTime(5, 0, 1, 0),
                                                      Platform::MediaTime::make(1, 1))));
    VKTDocument *geo = document(VKTRendererTypeGeo, u"Map"_s);
    quotation(geo, VKTGeoLocator(52.5, 13.4, 0, 0, 0, 100, 0));
    VKTDocument *image = document(VKTRendererTypeImage, u"Photo"_s);
    // Edges are added first and then cut toward zero: -10.7 gives -10, -10.7 + 30.5 = 19.8 gives
    // 19, and 20.2 + 5.9 = 26.1 gives 26. Adding numbers already cut would give 20 and 25.
    quotation(image, VKTImageRectLocator(0, Platform::Rect(-10.7, 20.2, 30.5, 5.9)));
    VKTDocument *pdf = document(VKTRendererTypePDF, u"Paper"_s);
    quotation(pdf, VKTPDFTextLocator(VKTPagedRange {}));
    VKTDocument *odd = document(u"VKTRendererTypeSomethingElse"_s, u"Odd"_s);
    // "Page one" and "Page two" joined: the second page's "two" is 14 to 17 of the whole.
    VKTDocument *paged = pdfWithText(u"Paged"_s, { u"Page one"_s, u"Page two"_s });
    // Pages count from 0 and offsets start anew on each page. "Page one" has 8 characters and one
    // more joins the pages, so page 1 starts at 9: 9 + 5 = 14 and 9 + 8 = 17.
    quotation(paged, VKTPDFTextLocator(1, 5, 1, 8));
    // The lower edge shows the order of adding and cutting: 20.9 + 50.7 = 71.6 gives 71, where 20
    // + 50 would give 70. A rectangle fills no text offsets, even with a lookup table present.
    quotation(paged, VKTPDFRectLocator(1, Platform::Rect(10.5, 20.9, 100.2, 50.7)));
    // Made without a locator, so all eight position cells stay empty. Its number repeats that of
    // the first quotation, and only the document's part keeps Q6_1 apart from Q1_1.
    VKTQuotation *bare = VKTQuotation::insertInManagedObjectContext(stores.project());
    bare->setLayer(odd->layers().first());
    bare->setNumberValue(1);

    // Every document in exactly one age group: one column.
    group(u"Age::young"_s, 3, u"includedDocuments"_s, { text, video, geo });
    group(u"Age::old"_s, 3, u"includedDocuments"_s, { image, pdf, odd, paged });
    group(u"Interviews"_s, 3, u"includedDocuments"_s, { text });
    ManagedObject *calm = named(u"Tag"_s, u"Mood%calm"_s);
    // No quotation has this code. It makes "Mood" a family of two values that still takes a single
    // column.
    named(u"Tag"_s, u"Mood%tense"_s);
    ManagedObject *plain = named(u"Tag"_s, u"Plain"_s);
    ManagedObject *third = named(u"Tag"_s, u"Third"_s);
    group(u"Feelings"_s, 8, u"includedTags"_s, { calm, plain });
    code(calm, greeting);
    code(plain, greeting);
    // This code stays outside "Feelings", so the group's count for the greeting must be 2 and not
    // 3.
    code(third, greeting);
    code(plain, clip);

    QMap<QString, StatisticalRow> rows;
    const QStringList header = exportTable(&rows);
    // The order is twelve fixed columns, plain document groups before document families, then
    // codes, then code groups: 12 + 2 + 3 + 1 = 18. "Interviews" therefore precedes "Age", though
    // it was made later.
    EXPECT_EQ(header,
              (QStringList { u"CASENO"_s, u"D"_s, u"Document Name"_s, u"MediaType"_s,
                             u"quote_start"_s, u"quote_end"_s, u"start_time"_s, u"end_time"_s,
                             u"SY"_s, u"SX"_s, u"EY"_s, u"EX"_s, u"DG_Interviews"_s, u"DG_Age"_s,
                             u"Mood"_s, u"Plain"_s, u"Third"_s, u"CG_Feelings"_s }));
    const QString positions[] = { u"quote_start"_s, u"quote_end"_s, u"start_time"_s, u"end_time"_s,
                                  u"SY"_s,          u"SX"_s,        u"EY"_s,         u"EX"_s };
    // Empty cells keep their place in the joined text: eight cells always give seven separators,
    // so seven spaces alone mean that no position was written. A title missing from the row would
    // look empty too, which is why the header is compared first.
    const auto positionsOf = [&](const QString &caseNumber) {
        QStringList cells;
        for (const QString &title : positions)
            cells.append(rows.value(caseNumber).value(title));
        return cells.join(u' ');
    };
    const struct
    {
        const char *caseNumber;
        const char *document;
        const char *mediaType;
        const char *positions;
        const char *age;
    } cases[] = {
        { "Q1_1", "1", "text", "#6 #11      ", "young" },
        // 1.5 s for 2.5 s.
        { "Q2_2", "2", "video", "  #1500 #4000    ", "young" },
        { "Q2_3", "2", "video", "       ", "young" },
        { "Q3_4", "3", "geo", "       ", "young" },
        { "Q4_5", "4", "graphic", "    #20 #-10 #26 #19", "old" },
        // No search lookup table: 0 and 0.
        { "Q5_6", "5", "PDF", "#0 #0      ", "old" },
        { "Q6_1", "6", "unknown", "       ", "old" },
        { "Q7_7", "7", "PDF", "#14 #17      ", "old" },
        { "Q7_8", "7", "PDF", "    #20 #10 #71 #110", "old" },
    };
    ASSERT_EQ(rows.size(), qsizetype(std::size(cases)));
    for (const auto &c : cases) {
        const QString caseNumber = QString::fromLatin1(c.caseNumber);
        SCOPED_TRACE(c.caseNumber);
        const StatisticalRow row = rows.value(caseNumber);
        EXPECT_EQ(row.value(u"D"_s), QString::fromLatin1(c.document));
        EXPECT_EQ(row.value(u"MediaType"_s), QString::fromLatin1(c.mediaType));
        EXPECT_EQ(positionsOf(caseNumber), QString::fromLatin1(c.positions));
        EXPECT_EQ(row.value(u"DG_Age"_s), QString::fromLatin1(c.age));
    }
    const StatisticalRow coded = rows.value(u"Q1_1"_s);
    EXPECT_EQ(coded.value(u"Document Name"_s), u"Interview 1"_s);
    EXPECT_EQ(coded.value(u"DG_Interviews"_s), u"yes"_s);
    EXPECT_EQ(coded.value(u"Mood"_s), u"calm"_s);
    EXPECT_EQ(coded.value(u"Plain"_s), u"#1"_s);
    EXPECT_EQ(coded.value(u"Third"_s), u"#1"_s);
    EXPECT_EQ(coded.value(u"CG_Feelings"_s), u"#2"_s) << "two of its three codes are in the group";
    const StatisticalRow other = rows.value(u"Q2_2"_s);
    EXPECT_EQ(other.value(u"DG_Interviews"_s), u"no"_s);
    EXPECT_EQ(other.value(u"Mood"_s), QString()) << "no code of the family: empty";
    EXPECT_EQ(other.value(u"Plain"_s), u"#1"_s);
    // A single code that was not given is the integer 0, unlike a family without a code, whose
    // cell is empty.
    EXPECT_EQ(other.value(u"Third"_s), u"#0"_s);
    EXPECT_EQ(other.value(u"CG_Feelings"_s), u"#1"_s);
}

// A family that some document is not in is broken up into yes/no columns, values in name order,
// after the plain groups; a smart code is no column.
TEST_F(StatisticalExport, AFamilyNotEveryDocumentIsInIsBrokenUp)
{
    const QString html = u"<html><body><p id=\"1\">Text</p></body></html>"_s;
    VKTDocument *first = textDocument(html);
    VKTDocument *second = textDocument(html);
    quotation(first, *textLocator(*tableFor(html), 0, 2));
    quotation(second, *textLocator(*tableFor(html), 1, 2));
    group(u"Age::young"_s, 3, u"includedDocuments"_s, { first });
    // A group without documents still gets its column, with "no" in each row. The second document
    // is in neither age group, and that is what breaks the family up.
    group(u"Age::old"_s, 3, u"includedDocuments"_s, {});
    group(u"Wave"_s, 3, u"includedDocuments"_s, { second });
    ManagedObject *smartCode = named(u"Tag"_s, u"Smart"_s);
    smartCode->setToOne(u"queryTerm"_s, stores.project()->insertNewObject(u"QueryTerm"_s));

    QMap<QString, StatisticalRow> rows;
    const QStringList header = exportTable(&rows);
    // Skips the twelve fixed columns. "old" precedes "young" against the order of creation, and
    // nothing follows them, so the smart code added no column.
    EXPECT_EQ(header.mid(12), (QStringList { u"DG_Wave"_s, u"DG_Age::old"_s, u"DG_Age::young"_s }));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.value(u"Q1_1"_s).value(u"DG_Age::young"_s), u"yes"_s);
    EXPECT_EQ(rows.value(u"Q1_1"_s).value(u"DG_Age::old"_s), u"no"_s);
    EXPECT_EQ(rows.value(u"Q2_2"_s).value(u"DG_Age::young"_s), u"no"_s);
    EXPECT_EQ(rows.value(u"Q2_2"_s).value(u"DG_Wave"_s), u"yes"_s);
}

// Without documents: the header row alone. A cancel leaves no export.
TEST_F(StatisticalExport, NoDocumentsGiveTheHeaderAndACancelNoExport)
{
    named(u"Tag"_s, u"Code"_s);
    QMap<QString, StatisticalRow> rows;
    const QStringList header = exportTable(&rows);
    // Twelve fixed columns and the one code: code columns come from the project's codes, not from
    // their use in quotations.
    EXPECT_EQ(header.size(), 13);
    EXPECT_EQ(header.last(), u"Code"_s);
    EXPECT_TRUE(rows.isEmpty());

    const QString html = u"<html><body><p id=\"1\">Text</p></body></html>"_s;
    // Gives the project a case to export, so the missing result below comes from the cancel and
    // not from an empty project.
    quotation(textDocument(html), *textLocator(*tableFor(html), 0, 2));
    stores.project()->processPendingChanges();
    auto action = std::make_shared<VKTExportStatisticalDataAction>(project);
    const VKTActionResultPtr result = perform(action, true);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isCancelled());
    EXPECT_EQ(action->excelExport(), nullptr);
}

// The table as an XLSX file: openpyxl reads the case number, the quotation's case and the code
// columns back, typed.
TEST_F(StatisticalExport, TheTableBecomesAnXLSXFile)
{
    const QString html = u"<html><body><p id=\"1\">Text</p></body></html>"_s;
    VKTQuotation *q = quotation(textDocument(html), *textLocator(*tableFor(html), 0, 2));
    // The name starts like a formula and contains both an apostrophe and the "|" that the script
    // puts between cells. It has to come back as the header text, character for character.
    code(named(u"Tag"_s, u"=cmd|' /C calc'!A0"_s), q);
    named(u"Tag"_s, u"Unused"_s);
    QMap<QString, StatisticalRow> rows;
    std::shared_ptr<VKTExportStatisticalDataAction> action;
    exportTable(&rows, &action);
    ASSERT_TRUE(action->excelExport());
    const QString target
        = writeSpreadsheet(action->excelExport(), 0, u"Project - statistical data.xlsx"_s);
    ASSERT_FALSE(target.isEmpty());
    // repr() puts quotes around text and none around numbers, so the output shows each cell's
    // type; an empty cell prints as nothing.
    const QString read
        = python(u"import sys, openpyxl\n"
                 "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                 "print(ws.title)\n"
                 "for row in ws.iter_rows(values_only=True):\n"
                 "    print('|'.join('' if v is None else repr(v) for v in row))\n"_s,
                 target);
    const QStringList lines = read.split(u'\n');
    // The sheet title, the header and one case. The count relies on python() returning the output
    // without its final line break, which would add an empty fourth line.
    ASSERT_EQ(lines.size(), 3) << read.toStdString();
    EXPECT_EQ(lines.at(0), u"Statistical data"_s);
    EXPECT_EQ(lines.at(1),
              u"'CASENO'|'D'|'Document Name'|'MediaType'|'quote_start'|'quote_end'|'start_time'|"
              u"'end_time'|'SY'|'SX'|'EY'|'EX'|\"=cmd|' /C calc'!A0\"|'Unused'"_s);
    // The quotation covers offsets 0 to 2, followed by six empty position cells, then 1 for the
    // code it has and 0 for the unused one. The document number is quoted because it is stored as
    // text.
    EXPECT_EQ(lines.at(2), u"'Q1_1'|'1'|'Interview 1'|'text'|0|2|||||||1|0"_s);
}

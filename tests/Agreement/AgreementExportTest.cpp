// The agreement export's workbook XML from a session's results: the agreement sheet row by row
// for two coders, one document and a domain of two codes; the coverage in single precision; the
// value cell's colour after an odd or even number of codes; collapsed documents; the kind named
// in the heading; the section over all documents; names escaped; the row and column counts.

#include "Agreement/VKTAgreementExport.h"

#include "AgreementSessionFixture.h"

#include "TestSupport/TavrelTest.h"
#include "TestSupport/WorkbookXPath.h"

using namespace Qt::StringLiterals;

namespace {

using AgreementTest::AgreementSession;
using TavrelTest::workbookXPath;

// The agreement sheet of \a xml as it was written, from its opening tag to its closing one.
QString agreementSheet(const QString &xml)
{
    const qsizetype begin = xml.indexOf(u"<sheet>"_s);
    const qsizetype end = xml.indexOf(u"</sheet>"_s, begin);
    return begin < 0 || end < 0 ? QString() : xml.mid(begin, end + 8 - begin);
}

class AgreementExport : public AgreementSession
{
protected:
    // A text document of \a characters letters numbered \a number with one quotation per
    // stretch, coded by the coders listed with it.
    struct Coding
    {
        int tag;
        quint64 location;
        quint64 length;
        QList<int> coders;
    };
    VKTDocument *document(quint64 number, int characters, const QList<Coding> &codings)
    {
        const QString html
            = u"<html><body><p id=\"1\">%1</p></body></html>"_s.arg(QString(characters, u'x'));
        VKTDocument *made = textDocument(html);
        made->setNumberValue(number);
        const auto table = tableFor(html);
        for (const Coding &coding : codings) {
            VKTQuotation *q = quotation(made, *textLocator(*table, coding.location, coding.length));
            for (int coder : coding.coders)
                code(tags[coding.tag], q, coders[coder]);
        }
        stores.project()->processPendingChanges();
        return made;
    }
    // A session of both coders over \a documents with one domain of \a codes, its continua
    // built and, for a type other than 0, its coefficients computed.
    std::unique_ptr<VKTAgreementSession> session(const QList<VKTDocument *> &documents,
                                                 const QList<VKTTag *> &codes, quint64 type)
    {
        save();
        auto made = std::make_unique<VKTAgreementSession>(project, runner);
        made->addUsers({ coders[0], coders[1] });
        made->addDocuments(documents);
        made->addSemanticDomains({ domainOf(codes) });
        runner->release();
        // A domain without codes has nothing to build.
        EXPECT_EQ(bool(made->continuaResult()), !codes.isEmpty());
        made->setCoefficientType(type);
        if (type != 0) {
            made->calculateCoefficientsResult();
            runner->release();
            EXPECT_TRUE(made->coefficientsResult());
        }
        return made;
    }
    static VKTAgreementExportDocumentItem item(const QString &name, VKTDocument *document,
                                               bool collapsed = false)
    {
        return { name, document ? VKTDocumentIdentifier(document) : VKTAggregatedDocumentIdentifier,
                 collapsed };
    }
};

// The sheet as the spreadsheet shows it: rows of cells; each cell its text, "[bold]" for a bold
// element (with its text), and its attributes.
const char goldenSheet[]
    = "<sheet>"
      "<row><col/><col/><col/><col/><col/><col/></row>"
      "<row><col span=\"6\"><bold>Intercoder Agreement for Project: Project</bold></col></row>"
      "<row><col>Reliability Coefficient: Simple Percent Agreement</col></row>"
      "<row><col>Legend</col></row>"
      "<row><col backgroundColor=\"#d9d9d9\">Applied*</col>"
      "<col span=\"4\">number of times the code has been applied</col></row>"
      "<row><col backgroundColor=\"#d9d9d9\">Units*</col>"
      "<col span=\"4\">number of units* the code has been applied</col></row>"
      "<row><col backgroundColor=\"#d9d9d9\">Total Units*</col>"
      "<col span=\"4\">total number of units* across all selected documents</col></row>"
      "<row><col backgroundColor=\"#d9d9d9\">Total Coverage*</col>"
      "<col span=\"4\">% coverage within the selected documents</col></row>"
      "<row><col>Coders</col></row>"
      "<row><col/><col>Ann</col></row>"
      "<row><col/><col>Bob</col></row>"
      "<row/>"
      "<row><col backgroundColor=\"#ebebf7\" span=\"6\">Interview</col></row>"
      "<row autofitRow=\"true\"><col>Semantic Domain:<bold/></col>"
      "<col span=\"5\" wrap=\"true\">  A B</col></row>"
      "<row/>"
      "<row><col backgroundColor=\"#2e75b6\" autofitCol=\"true\">Code</col>"
      "<col backgroundColor=\"#2e75b6\" autofitCol=\"true\">Coder</col>"
      "<col backgroundColor=\"#2e75b6\" autofitCol=\"true\">Applied*</col>"
      "<col backgroundColor=\"#2e75b6\" autofitCol=\"true\">Units*</col>"
      "<col backgroundColor=\"#2e75b6\" autofitCol=\"true\">Total Units*</col>"
      "<col backgroundColor=\"#2e75b6\" autofitCol=\"true\">Total Coverage*</col></row>"
      "<row><col backgroundColor=\"#9dc3e6\">A</col><col backgroundColor=\"#9dc3e6\"/>"
      "<col backgroundColor=\"#9dc3e6\"/><col backgroundColor=\"#9dc3e6\"/>"
      "<col backgroundColor=\"#9dc3e6\"/><col backgroundColor=\"#9dc3e6\"/></row>"
      "<row><col backgroundColor=\"#9dc3e6\"/><col backgroundColor=\"#9dc3e6\">Ann</col>"
      "<col backgroundColor=\"#9dc3e6\" type=\"integer\">1</col>"
      "<col backgroundColor=\"#9dc3e6\" type=\"integer\">3</col>"
      "<col backgroundColor=\"#9dc3e6\" type=\"integer\">7</col>"
      "<col backgroundColor=\"#9dc3e6\" type=\"percentage\">42.857143</col></row>"
      "<row><col backgroundColor=\"#9dc3e6\"/><col backgroundColor=\"#9dc3e6\">Bob</col>"
      "<col backgroundColor=\"#9dc3e6\" type=\"integer\">1</col>"
      "<col backgroundColor=\"#9dc3e6\" type=\"integer\">3</col>"
      "<col backgroundColor=\"#9dc3e6\" type=\"integer\">7</col>"
      "<col backgroundColor=\"#9dc3e6\" type=\"percentage\">42.857143</col></row>"
      "<row><col backgroundColor=\"#deebf7\">B</col><col backgroundColor=\"#deebf7\"/>"
      "<col backgroundColor=\"#deebf7\"/><col backgroundColor=\"#deebf7\"/>"
      "<col backgroundColor=\"#deebf7\"/><col backgroundColor=\"#deebf7\"/></row>"
      "<row><col backgroundColor=\"#deebf7\"/><col backgroundColor=\"#deebf7\">Ann</col>"
      "<col backgroundColor=\"#deebf7\" type=\"integer\">1</col>"
      "<col backgroundColor=\"#deebf7\" type=\"integer\">1</col>"
      "<col backgroundColor=\"#deebf7\" type=\"integer\">7</col>"
      "<col backgroundColor=\"#deebf7\" type=\"percentage\">14.285715</col></row>"
      "<row><col backgroundColor=\"#deebf7\"/><col backgroundColor=\"#deebf7\">Bob</col>"
      "<col backgroundColor=\"#deebf7\" type=\"integer\">0</col>"
      "<col backgroundColor=\"#deebf7\" type=\"integer\">0</col>"
      "<col backgroundColor=\"#deebf7\" type=\"integer\">7</col>"
      "<col backgroundColor=\"#deebf7\" type=\"percentage\">0.000000</col></row>"
      "<row><col/><col/><col/><col/><col/><col/></row>"
      "<row/>"
      "<row><col/><col/><col/>"
      "<col backgroundColor=\"#ffffff\" span=\"3\">Reliability Coefficient</col><col/></row>"
      "<row><col/><col/><col/><col backgroundColor=\"#9dc3e6\" span=\"3\" "
      "textAlignment=\"right\">Simple Percent Agreement: 75.0 %</col></row>"
      "<row><col/><col/><col/><col/><col/><col/></row>"
      "<row/>"
      "</sheet>";

} // namespace

// Two coders, one document of 7 units, the domain {A, B}: Ann and Bob code A on [0, 3), Ann B
// on [3, 4). Coverages are single-precision: 1 of 7 is 14.285715.
TEST_F(AgreementExport, TheAgreementSheetListsEachCodeAndCoderOfADocument)
{
    coders[0]->setName(u"Ann"_s);
    coders[1]->setName(u"Bob"_s);
    VKTDocument *interview = document(1, 7, { { 0, 0, 3, { 0, 1 } }, { 1, 3, 1, { 0 } } });
    const auto analysis = session({ interview }, { tags[0], tags[1] },
                                  VKTAgreementCoefficientTypeSimplePercentAgreement);

    const VKTAgreementExportWorkbook workbook = VKTAgreementExport::workbookWithDocumentItems(
        *analysis, { item(u"Interview"_s, interview) });

    EXPECT_EQ(agreementSheet(workbook.xml), QString::fromUtf8(goldenSheet));
    EXPECT_EQ(workbookXPath(workbook.xml, "count(/workbook/sheet)"), QStringList { u"2"_s });
    EXPECT_EQ(workbookXPath(workbook.xml, "/workbook/sheet[2]/row[1]/col[2]"),
              QStringList { u"Tavrel - Intercoder Agreement"_s });
    EXPECT_EQ(workbook.maxNumberOfRows, 28u) << "every row of the agreement sheet";
    EXPECT_EQ(workbook.maxNumberOfColumns, 7u) << "the label row: 3 cells, a span of 3, 1 cell";
}

// Sections follow the document items in order, collapsed ones left out; each shows the
// statistics of its own document key, the item over all documents those of the continuum over
// all of them (Ann's A: 3 + 1 of 7 + 3 units).
TEST_F(AgreementExport, SectionsShowTheStatisticsOfTheirDocumentKey)
{
    VKTDocument *first = document(1, 7, { { 0, 0, 3, { 0, 1 } }, { 1, 3, 1, { 0 } } });
    VKTDocument *second = document(2, 3, { { 0, 0, 1, { 0 } } });
    const auto analysis = session({ first, second }, { tags[0], tags[1] },
                                  VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_multi);
    const struct
    {
        const char *name;
        QList<VKTAgreementExportDocumentItem> items;
        QStringList titles;
        QStringList coverages; // per section, code and coder
    } cases[] = {
        { "second and all",
          { item(u"Interview 1"_s, first, true), item(u"Interview 2"_s, second),
            item(u"All Documents"_s, nullptr) },
          { u"Interview 2"_s, u"All Documents"_s },
          { u"33.333336"_s, u"0.000000"_s, u"0.000000"_s, u"0.000000"_s, u"40.000000"_s,
            u"30.000002"_s, u"10.000000"_s, u"0.000000"_s } },
        { "every item collapsed",
          { item(u"Interview 1"_s, first, true), item(u"All Documents"_s, nullptr, true) },
          {},
          {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const VKTAgreementExportWorkbook workbook
            = VKTAgreementExport::workbookWithDocumentItems(*analysis, c.items);
        EXPECT_EQ(
            workbookXPath(workbook.xml, "/workbook/sheet[1]/row/col[@backgroundColor='#ebebf7']"),
            c.titles);
        EXPECT_EQ(workbookXPath(workbook.xml, "/workbook/sheet[1]/row/col[@type='percentage']"),
                  c.coverages);
        if (c.titles.isEmpty())
            EXPECT_EQ(workbookXPath(workbook.xml, "count(/workbook/sheet[1]/row)"),
                      QStringList { u"12"_s })
                << "the heading block alone: two coders + 10 rows";
    }
}

// The value cell takes the colour a further code would take; a domain without codes has only
// its column headings.
TEST_F(AgreementExport, TheCoefficientCellTakesTheColourOfAFurtherCode)
{
    auto *third = VKTTag::insertInManagedObjectContext(stores.project());
    third->setName(u"C"_s);
    third->setProject(project);
    VKTDocument *interview = document(1, 7, { { 0, 0, 3, { 0, 1 } }, { 1, 3, 1, { 0 } } });
    const struct
    {
        QList<VKTTag *> codes;
        QString colour;
        QString codeNames;
    } cases[] = {
        { {}, u"#9dc3e6"_s, u" "_s },
        { { tags[0] }, u"#deebf7"_s, u"  A"_s },
        { { tags[0], tags[1] }, u"#9dc3e6"_s, u"  A B"_s },
        { { tags[0], tags[1], third }, u"#deebf7"_s, u"  A B C"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codeNames.toStdString());
        const auto analysis = session({ interview }, c.codes, 0);
        const VKTAgreementExportWorkbook workbook = VKTAgreementExport::workbookWithDocumentItems(
            *analysis, { item(u"Interview"_s, interview) });
        EXPECT_EQ(workbookXPath(workbook.xml,
                                "/workbook/sheet[1]/row/col[@textAlignment='right']/"
                                "@backgroundColor"),
                  QStringList { c.colour });
        EXPECT_EQ(workbookXPath(workbook.xml, "/workbook/sheet[1]/row/col[@textAlignment='right']"),
                  QStringList { u"No coefficient calculated"_s });
        EXPECT_EQ(workbookXPath(workbook.xml, "/workbook/sheet[1]/row[@autofitRow='true']/col[2]"),
                  QStringList { c.codeNames });
        EXPECT_EQ(workbookXPath(workbook.xml, "count(/workbook/sheet[1]/row/col[@type='integer'])"),
                  QStringList { QString::number(c.codes.size() * 2 * 3) });
    }
}

// Types 4 to 6 name one kind; the coefficient cell names the coefficient computed.
TEST_F(AgreementExport, TheHeadingNamesTheKindOfTheSessionsType)
{
    VKTDocument *interview = document(1, 7, { { 0, 0, 3, { 0, 1 } }, { 1, 3, 1, { 0 } } });
    const struct
    {
        quint64 type;
        QString kind;
        QString value;
    } cases[] = {
        { 0, u"Not calculated"_s, u"No coefficient calculated"_s },
        { 1, u"Simple Percent Agreement"_s, u"Simple Percent Agreement: 75.0 %"_s },
        { 2, u"Holsti Index"_s, u"Holsti Index: 85.7 %"_s },
        { 4, u"Krippendorff’s Cu-α/cu-α"_s, u"Krippendorff’s cu-α: "_s },
        { 5, u"Krippendorff’s Cu-α/cu-α"_s, u"Krippendorff’s Cu-α: "_s },
        { 6, u"Krippendorff’s Cu-α/cu-α"_s, u"Krippendorff’s cu-α: "_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const auto analysis = session({ interview }, { tags[0], tags[1] }, c.type);
        const VKTAgreementExportWorkbook workbook = VKTAgreementExport::workbookWithDocumentItems(
            *analysis, { item(u"Interview"_s, interview) });
        EXPECT_EQ(workbookXPath(workbook.xml, "/workbook/sheet[1]/row[3]/col"),
                  QStringList { u"Reliability Coefficient: "_s + c.kind });
        const QStringList value
            = workbookXPath(workbook.xml, "/workbook/sheet[1]/row/col[@textAlignment='right']");
        ASSERT_EQ(value.size(), 1);
        EXPECT_TRUE(value.first().startsWith(c.value)) << value.first().toStdString();
    }
}

// Names with markup characters are written once escaped and read back as typed.
TEST_F(AgreementExport, NamesAreEscapedOnce)
{
    coders[0]->setName(u"Ann & <Co>"_s);
    tags[0]->setName(u"A \"1\" <b>"_s);
    VKTDocument *interview = document(1, 7, { { 0, 0, 3, { 0, 1 } } });
    const auto analysis = session({ interview }, { tags[0] }, 0);
    const VKTAgreementExportWorkbook workbook = VKTAgreementExport::workbookWithDocumentItems(
        *analysis, { item(u"<Interview> & co"_s, interview) });
    EXPECT_EQ(workbookXPath(workbook.xml, "/workbook/sheet[1]/row[10]/col[2]"),
              QStringList { u"Ann & <Co>"_s });
    EXPECT_EQ(workbookXPath(workbook.xml, "/workbook/sheet[1]/row/col[@backgroundColor='#ebebf7']"),
              QStringList { u"<Interview> & co"_s });
    EXPECT_EQ(workbookXPath(workbook.xml, "/workbook/sheet[1]/row[@autofitRow='true']/col[2]"),
              QStringList { u"  A \"1\" <b>"_s });
    EXPECT_EQ(workbookXPath(workbook.xml, "count(//b)"), QStringList { u"0"_s });
}

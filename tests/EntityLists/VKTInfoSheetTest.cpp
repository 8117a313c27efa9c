// The info sheet of table exports: the rows each combination of facts gives (a table of sheets),
// entities looked up again in the writing context (another context of the store, another store,
// a deleted entity), and the written XML read back with XPath: "&" and "<" escaped once by the
// writer, characters XML cannot carry replaced, a 10,000-character name kept whole.

#include "../Query/EphemeralTermsFixture.h"

#include "EntityLists/VKTExcelExporterXMLHelper.h"
#include "EntityLists/VKTInfoSheet.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Query/VKTEntityFilter.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace EphemeralTest;
namespace Helper = VKTExcelExporterXMLHelper;

namespace {

// A row as "caption | value" (the texts of its cells joined by " | ", an empty cell as "").
QString rowText(const VKTXMLElement &row)
{
    QStringList cells;
    for (const VKTXMLElement &cell : row.children()) {
        if (!cell.children().empty())
            cells.append(u"*"_s + cell.children().front().text() + u"*"_s);
        else
            cells.append(cell.text());
    }
    return cells.join(u" | "_s);
}

QStringList rowTexts(const VKTXMLElement &sheet)
{
    QStringList rows;
    for (const VKTXMLElement &row : sheet.children())
        rows.append(rowText(row));
    return rows;
}

// The strings an XPath expression selects in \a xml; the test fails when the XML does not parse.
QStringList xpath(const QByteArray &xml, const char *expression)
{
    QStringList out;
    xmlDocPtr document = xmlReadMemory(xml.constData(), int(xml.size()), "sheet.xml", "UTF-8",
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document) {
        ADD_FAILURE() << "not well-formed: " << xml.left(200).toStdString();
        return out;
    }
    xmlXPathContextPtr context = xmlXPathNewContext(document);
    xmlXPathObjectPtr result
        = xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(expression), context);
    if (result && result->nodesetval)
        for (int index = 0; index < result->nodesetval->nodeNr; ++index) {
            xmlChar *text = xmlNodeGetContent(result->nodesetval->nodeTab[index]);
            // A leading U+FEFF is text of the cell, not a byte order mark to drop.
            out.append(
                QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom)(
                    reinterpret_cast<const char *>(text)));
            xmlFree(text);
        }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    xmlFreeDoc(document);
    return out;
}

class InfoSheet : public EphemeralTerms
{
public:
    VKTConcreteEntityFilterPointer codeFilter(const QString &name)
    {
        VKTEntityFilterPointer filter
            = VKTEntityFilter::make({ code(name) }, type(VKTEntityTypeTag), VKTEntityFilterModeAny);
        m_filters.append(filter);
        return filter->concreteEntityFilterForResultType(type(VKTEntityTypeQuotation));
    }
    VKTEphemeralQueryTermPointer twoCodeTerm()
    {
        return node(type(VKTEntityTypeQuotation), 13,
                    { node(type(VKTEntityTypeTag), 22,
                           { identity(code(u"A"_s), type(VKTEntityTypeTag)),
                             identity(code(u"B"_s), type(VKTEntityTypeTag)) }) });
    }
    VKTProject *project(const QString &name)
    {
        auto *project = VKTProject::insertInManagedObjectContext(context());
        project->setName(name);
        return project;
    }

private:
    QList<VKTEntityFilterPointer> m_filters;
};

const QDateTime stamp(QDate(2024, 1, 15), QTime(9, 30, 5), QTimeZone::utc());

struct SheetCase
{
    const char *name;
    std::function<std::unique_ptr<VKTInfoSheet>(InfoSheet &)> sheet;
    QStringList rows; // bold captions between asterisks; "(date)" stands for the date's text
};

class SheetCases : public InfoSheet, public ::testing::WithParamInterface<SheetCase>
{
};

TEST_P(SheetCases, Rows)
{
    std::unique_ptr<VKTInfoSheet> sheet = GetParam().sheet(*this);
    const VKTXMLElement element = sheet->XMLElementWithContext(context());
    EXPECT_EQ(element.name(), u"sheet"_s);
    EXPECT_EQ(element.attribute(u"name"_s), u"Info"_s);
    QStringList expected = GetParam().rows;
    expected.replaceInStrings(u"(date)"_s, Helper::dateString(stamp));
    EXPECT_EQ(rowTexts(element), expected);
}

const SheetCase sheetCases[] = {
    { "Nothing", [](InfoSheet &) { return std::make_unique<VKTInfoSheet>(); }, {} },
    { "TitleAndTimestamp",
      [](InfoSheet &) {
          auto sheet = std::make_unique<VKTInfoSheet>();
          sheet->title = u"Codes"_s;
          sheet->timestamp = stamp;
          return sheet;
      },
      { u"*Title:* | Codes"_s, u"*Date:* | (date)"_s } },
    { "ProjectAndUser",
      [](InfoSheet &t) {
          auto sheet = std::make_unique<VKTInfoSheet>();
          sheet->setProject(t.project(u"Study"_s));
          auto *user = VKTUser::insertInManagedObjectContext(t.context());
          user->setName(u"Ada"_s);
          sheet->setUser(user);
          return sheet;
      },
      { u"*Project:* | Study"_s, u"*User:* | Ada"_s } },
    { "SearchStringThenAnEmptyLineThenTheTerm",
      [](InfoSheet &t) {
          auto sheet = std::make_unique<VKTInfoSheet>();
          sheet->searchString = u"anger"_s;
          sheet->searchTerm = t.twoCodeTerm();
          return sheet;
      },
      { u"*Search Term:* | anger\n\nIs coded with codes which must match all of the following "
        u"rules\n Is \"A\"\n Is \"B\""_s } },
    { "SearchStringAlone",
      [](InfoSheet &) {
          auto sheet = std::make_unique<VKTInfoSheet>();
          sheet->searchString = u"anger"_s;
          return sheet;
      },
      { u"*Search Term:* | anger"_s } },
    { "QueryTermIndentedOneSpacePerLevel",
      [](InfoSheet &t) {
          auto sheet = std::make_unique<VKTInfoSheet>();
          sheet->queryTerm = t.twoCodeTerm();
          return sheet;
      },
      { u"*Query Term:* | Is coded with codes which must match all of the following rules\n Is "
        u"\"A\"\n Is \"B\""_s } },
    { "ExtraRowsAfterOneEmptyRow",
      [](InfoSheet &) {
          auto sheet = std::make_unique<VKTInfoSheet>();
          sheet->title = u"Table"_s;
          sheet->auxiliaryInfos = { VKTAuxiliaryInfo::infoWithTitle(u"Cluster:"_s, u"on"_s),
                                    VKTAuxiliaryInfo::infoWithTitle(u"Show:"_s, u"counts"_s) };
          return sheet;
      },
      { u"*Title:* | Table"_s, u""_s, u"*Cluster:* | on"_s, u"*Show:* | counts"_s } },
    { "CodeDocumentCell",
      [](InfoSheet &t) {
          auto sheet = std::make_unique<VKTTagDocumentInfoSheet>();
          auto *document = VKTDocument::insertInManagedObjectContext(t.context());
          document->setName(u"Interview"_s);
          sheet->setDocument(document);
          sheet->setTag(t.code(u"Joy"_s));
          sheet->setTagGroup(t.group(u"Feelings"_s, VKTEntityTypeTag));
          return sheet;
      },
      { u""_s, u"*Quotations for document:* | Interview"_s, u"*Quotations for code:* | Joy"_s,
        u"*Quotations for code group:* | Feelings"_s } },
    { "CooccurrenceHeadingWithoutCodes",
      [](InfoSheet &) { return std::make_unique<VKTTagCooccurenceInfoSheet>(); },
      { u""_s, u"*Code co-occurrence:* |  | "_s } },
    { "CooccurrenceCell",
      [](InfoSheet &t) {
          auto sheet = std::make_unique<VKTTagCooccurenceInfoSheet>();
          sheet->setTag(t.code(u"Joy"_s));
          sheet->setRowTag(t.code(u"Fear"_s));
          sheet->setColumnTag(t.code(u"Hope"_s));
          return sheet;
      },
      { u""_s, u"*Quotations for code:* | Joy"_s, u"*Code co-occurrence:* |  | "_s,
        u" | *Row code* | Fear"_s, u" | *Column code* | Hope"_s } },
};

INSTANTIATE_TEST_SUITE_P(InfoSheet, SheetCases, ::testing::ValuesIn(sheetCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Two scope entities and one scope filter make one "Scope:" row of three lines; the filters are
// titled in the writing context.
TEST_F(InfoSheet, ScopeListsEntitiesThenFilters)
{
    VKTInfoSheet sheet;
    sheet.setScopeEntities({ code(u"Joy"_s), code(u"Fear"_s) });
    VKTConcreteEntityFilterPointer hope = codeFilter(u"Hope"_s);
    VKTConcreteEntityFilterPointer doubt = codeFilter(u"Doubt"_s);
    sheet.scopeFilter = { hope };
    sheet.globalFilter = { doubt };
    const QString hopeTitle = VKTInfoSheet::concreteEntityFilterTitle(*hope, context());
    ASSERT_TRUE(hopeTitle.contains(u"Hope"_s));
    EXPECT_EQ(rowTexts(sheet.XMLElementWithContext(context())),
              (QStringList { u"*Scope:* | Joy\nFear\n"_s + hopeTitle,
                             u"*Global Filter:* | "_s
                                 + VKTInfoSheet::concreteEntityFilterTitle(*doubt, context()) }));
}

// The sheet is filled from the main context and written in the export's: the entities are found
// again there by object ID; what that context cannot find (another store's project, a deleted
// code) leaves its row or line out.
TEST_F(InfoSheet, EntitiesAreLookedUpInTheWritingContext)
{
    VKTInfoSheet sheet;
    sheet.setProject(project(u"Study"_s));
    VKTTag *joy = code(u"Joy"_s);
    VKTTag *gone = code(u"Gone"_s);
    save();
    sheet.setScopeEntities({ joy, gone });
    context()->deleteObject(gone);
    save();

    auto writing
        = VKTManagedObjectContext::make(Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    writing->setPersistentStoreCoordinator(stores.projectCoordinator());
    EXPECT_EQ(rowTexts(sheet.XMLElementWithContext(writing.get())),
              (QStringList { u"*Project:* | Study"_s, u"*Scope:* | Joy"_s }));

    ModelKitTest::ModelStores other;
    auto *foreign = VKTProject::insertInManagedObjectContext(other.project());
    foreign->setName(u"Elsewhere"_s);
    Platform::Error error;
    ASSERT_TRUE(other.project()->save(&error));
    sheet.setProject(foreign);
    EXPECT_EQ(rowTexts(sheet.XMLElementWithContext(context())),
              (QStringList { u"*Scope:* | Joy"_s }));
}

// What the writer makes of hostile names: "&", "<" and "]]>" come back as typed (escaped once),
// a character XML cannot carry (NUL, a lone surrogate at either end) becomes U+FFFD and the
// document still parses, right-to-left text, combining marks, characters beyond the BMP, a
// leading U+FEFF and a 10,000-character name are kept whole, and formula-like text stays an
// untyped text cell.
TEST_F(InfoSheet, WrittenTextReadsBackAsTyped)
{
    const QString longName(10000, u'x');
    struct Case
    {
        QString typed;
        QString readBack;
    } cases[] = {
        { u"R&D <team> \"x\" 'y'"_s, u"R&D <team> \"x\" 'y'"_s },
        { u"a\u0001b\u001Fc\td\uFFFEe"_s, u"a\uFFFDb\uFFFDc\td\uFFFDe"_s },
        { u"one\r\ntwo\rthree\nfour"_s, u"one\r\ntwo\rthree\nfour"_s },
        { u"lone "_s + QChar(0xD800) + u"!"_s, u"lone \uFFFD!"_s },
        { u"\u05E9\u05DC\u05D5\u05DD e\u0301"_s, u"\u05E9\u05DC\u05D5\u05DD e\u0301"_s },
        { longName, longName },
        { u"]]> <![CDATA[x]]> &amp;"_s, u"]]> <![CDATA[x]]> &amp;"_s },
        { u"=cmd|' /C calc'!A0"_s, u"=cmd|' /C calc'!A0"_s },
        { QChar(0xDC00) + u"low, high at the end "_s + QChar(0xDBFF),
          u"\uFFFDlow, high at the end \uFFFD"_s },
        { u"nul "_s + QChar(0) + u" \uFFFF pair \U0001F600"_s,
          u"nul \uFFFD \uFFFD pair \U0001F600"_s },
        { u"\uFEFF\uFFFF\uFEFF\uF669"_s, u"\uFEFF\uFFFD\uFEFF\uF669"_s },
        { u"pairs only \U0001F600\U0010FFFD"_s, u"pairs only \U0001F600\U0010FFFD"_s },
        { u"pair first \U0001F600"_s + QChar(1) + u"\U0001F600"_s,
          u"pair first \U0001F600\uFFFD\U0001F600"_s },
    };
    for (const Case &c : cases) {
        VKTInfoSheet sheet;
        sheet.title = c.typed;
        sheet.setScopeEntities({ code(c.typed) });
        const QByteArray xml = sheet.XMLStringWithContext(context());
        EXPECT_EQ(xpath(xml, "/sheet/row[1]/col[2]"), QStringList { c.readBack });
        EXPECT_EQ(xpath(xml, "/sheet/row[2]/col[2]"), QStringList { c.readBack });
        EXPECT_EQ(xpath(xml, "/sheet/row[1]/col[1]/bold"), QStringList { u"Title:"_s });
        EXPECT_EQ(xpath(xml, "/sheet/row[1]/@autofitRow"), QStringList { u"true"_s });
        EXPECT_EQ(xpath(xml, "/sheet/row[1]/col[2]/@autofitCol"), QStringList { u"true"_s });
        EXPECT_EQ(xpath(xml, "/sheet/row[1]/col[2]/@wrap"), QStringList { u"true"_s });
        // Text that reads like a formula stays a text cell: no type is written for it.
        EXPECT_EQ(xpath(xml, "/sheet/row/col/@type"), QStringList {});
    }
}

// The cells of the workbook and the document around them.
TEST(ExcelExporterXMLHelper, CellsAndDocument)
{
    VKTXMLElement row = Helper::createRow();
    row.addChild(Helper::createExcelIntegerColumn(-42));
    row.addChild(Helper::createExcelTextColumn(u"wide"_s, 120));
    Helper::appendEmptyCols(row, 2);
    row.addChild(Helper::createExcelDateColumn(stamp));
    VKTXMLElement workbook(u"workbook"_s);
    workbook.addChild(std::move(row));
    const QByteArray xml = Helper::createXMLDocumentWithRootElement(workbook);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << xml.data();
    EXPECT_EQ(xpath(xml, "/workbook/row/col[@type='integer']"), QStringList { u"-42"_s });
    EXPECT_EQ(xpath(xml, "/workbook/row/col[@width='120']"), QStringList { u"wide"_s });
    EXPECT_EQ(xpath(xml, "/workbook/row/col[3]/@*").size(), 0);
    EXPECT_EQ(xpath(xml, "/workbook/row/col[4]/@*").size(), 0);

    // "yyyy-MM-dd HH:mm:ss ±HHMM" in the local zone, naming the same instant.
    const QString date = xpath(xml, "/workbook/row/col[@type='date']").value(0);
    const QRegularExpressionMatch match
        = QRegularExpression(
              u"^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) ([+-])(\\d\\d)(\\d\\d)$"_s)
              .match(date);
    ASSERT_TRUE(match.hasMatch()) << date.toStdString();
    const int offset = (match.captured(3).toInt() * 60 + match.captured(4).toInt()) * 60
        * (match.captured(2) == u"-"_s ? -1 : 1);
    const QDateTime read = QDateTime::fromString(match.captured(1), u"yyyy-MM-dd HH:mm:ss"_s);
    EXPECT_EQ(QDateTime(read.date(), read.time(), QTimeZone(offset)), stamp);
    EXPECT_EQ(Helper::dateString(QDateTime()), QString());
}

} // namespace

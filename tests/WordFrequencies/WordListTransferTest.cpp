// Word list export and import, on rows: the export's XML read back with libxml2 into the rows the
// converter would give (a round trip of type, comment, flags and comments, a word "Name" that
// must stay a word, an empty list's four rows, long texts cut); the reader as a table of sheets
// (words only, a start in column C, a row without cells, truth values of the list row, short and
// incomplete word rows, a text twice, two list sections); an import without a usable word; and
// the stop-list import: the overwrite preference both ways, and a cancel that leaves the list
// as it was.

#include "WordFrequencies/VKTWordListTransferActions.h"

#include "../ModelKit/ModelStores.h"
#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTSpreadSheetImporter.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Shell/VKTApplicationState.h"
#include "WordFrequencies/VKTWordListSheet.h"

#include "TestSupport/TavrelTest.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

using namespace Qt::StringLiterals;

namespace {

// The rows of the workbook XML's sheet, as the converter reads a written file back.
QList<VKTSpreadSheetRow> rowsOfXML(const QString &xml)
{
    const QByteArray bytes = xml.toUtf8();
    QList<VKTSpreadSheetRow> rows;
    xmlDocPtr document = xmlReadMemory(bytes.constData(), int(bytes.size()), "sheet.xml", "UTF-8",
                                       XML_PARSE_NONET);
    if (!document) {
        ADD_FAILURE() << "not well-formed";
        return rows;
    }
    const xmlNode *sheet = xmlDocGetRootElement(document)->children;
    while (sheet && sheet->type != XML_ELEMENT_NODE)
        sheet = sheet->next;
    for (const xmlNode *row = sheet ? sheet->children : nullptr; row; row = row->next) {
        if (row->type != XML_ELEMENT_NODE)
            continue;
        VKTSpreadSheetRow read;
        xmlChar *freeze = xmlGetProp(row, reinterpret_cast<const xmlChar *>("freeze"));
        read.frozen = freeze && QByteArray(reinterpret_cast<const char *>(freeze)) == "true";
        xmlFree(freeze);
        for (const xmlNode *col = row->children; col; col = col->next) {
            if (col->type != XML_ELEMENT_NODE)
                continue;
            xmlChar *text = xmlNodeGetContent(col);
            read.columns.append(QString::fromUtf8(reinterpret_cast<const char *>(text)));
            xmlFree(text);
        }
        rows.append(read);
    }
    xmlFreeDoc(document);
    return rows;
}

VKTSpreadSheetRow row(const QStringList &columns, bool frozen = false)
{
    VKTSpreadSheetRow made;
    made.columns = columns;
    made.frozen = frozen;
    return made;
}

VKTWordListRowReader readerOf(const QList<VKTSpreadSheetRow> &rows)
{
    return [rows](const QUrl &, QChar, QList<VKTSpreadSheetRow> *out, Platform::Error *) {
        *out = rows;
        return true;
    };
}

class WordListTransfer : public ::testing::Test
{
protected:
    VKTWordList *list(const QString &name, VKTWordListType type = VKTWordListTypeStopList)
    {
        auto *list = VKTWordList::insertInManagedObjectContext(stores.project());
        list->setName(name);
        list->setTypeValue(type);
        return list;
    }
    VKTWord *word(VKTWordList *list, const QString &text, bool enabled, bool regularExpression,
                  const QString &comment = {})
    {
        auto *word = VKTWord::insertInManagedObjectContext(stores.project());
        word->setText(text);
        word->setEnabledValue(enabled);
        word->setRegularExpressionValue(regularExpression);
        if (!comment.isNull())
            word->setPlainTextComment(comment);
        word->setWordList(list);
        return word;
    }
    VKTActionResultPtr run(const VKTActionPtr &action, bool cancelled = false)
    {
        VKTProgressMonitor monitor;
        monitor.setCancelled(cancelled);
        return run(action, monitor);
    }
    VKTActionResultPtr run(const VKTActionPtr &action, VKTProgressMonitor &monitor)
    {
        stores.project()->processPendingChanges();
        VKTActionContext context;
        context.setProjectContext(std::shared_ptr<Platform::ManagedObjectContext>(
            std::shared_ptr<void>(), stores.project()));
        context.setLibraryContext(std::shared_ptr<Platform::ManagedObjectContext>(
            std::shared_ptr<void>(), stores.library()));
        VKTActionResultPtr result;
        monitor.performBlock([&] { result = context.performAction(action); });
        stores.project()->processPendingChanges();
        context.finishSuccessfully(result->hasCompleted());
        return result;
    }
    std::shared_ptr<VKTImportWordListAction> import(const QList<VKTSpreadSheetRow> &rows,
                                                    const QString &file = u"terms.xlsx"_s)
    {
        auto action = std::make_shared<VKTImportWordListAction>(
            QUrl::fromLocalFile(u"/imports/"_s + file), QChar(u';'));
        action->setRowReader(readerOf(rows));
        return action;
    }
    // The words of \a list as "text enabled regex comment" lines, sorted.
    static QStringList described(const VKTWordList *list)
    {
        QStringList lines;
        for (const VKTWord *word : list->words())
            lines.append(u"%1 %2 %3 [%4]"_s.arg(word->text())
                             .arg(word->enabledValue())
                             .arg(word->regularExpressionValue())
                             .arg(word->plainTextComment()));
        lines.sort();
        return lines;
    }
    qint64 listCount() const
    {
        return Platform::ObjectStoreConvenience::countOf(*stores.project(),
                                                         VKTWordList::entityName());
    }

    ModelKitTest::ModelStores stores;
};

TEST_F(WordListTransfer, ExportedListComesBackWholeUnderAFreeName)
{
    VKTWordList *original = list(u"Lexicon"_s, VKTWordListTypeGoList);
    original->setPlainTextComment(u"terms & <names>"_s);
    word(original, u"Name"_s, true, false, u"a word like any"_s);
    word(original, u"List"_s, false, false);
    word(original, u"colou?r"_s, true, true, u"both spellings"_s);
    word(original, u"x\"y"_s, false, true);
    const auto exported = std::make_shared<VKTExportWordListAction>(original);
    ASSERT_EQ(run(exported)->type(), VKTActionResult::Unchanged);
    ASSERT_TRUE(exported->excelXML());
    EXPECT_EQ(exported->excelXML()->rows, 8);
    EXPECT_EQ(exported->excelXML()->columns, 4);

    const auto imported = import(rowsOfXML(exported->excelXML()->xml));
    ASSERT_EQ(run(imported)->type(), VKTActionResult::Success);
    VKTWordList *copy = imported->wordList();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), u"Lexicon (2)"_s);
    EXPECT_EQ(copy->typeValue(), quint64(VKTWordListTypeGoList));
    EXPECT_EQ(copy->plainTextComment(), u"terms & <names>"_s);
    EXPECT_EQ(described(copy), described(original));
}

TEST_F(WordListTransfer, EmptyListExportsFourRowsAndLongTextsAreCut)
{
    VKTWordList *empty = list(u"Empty"_s);
    const auto emptyExport = std::make_shared<VKTExportWordListAction>(empty);
    run(emptyExport);
    ASSERT_TRUE(emptyExport->excelXML());
    EXPECT_EQ(emptyExport->excelXML()->rows, 4);
    EXPECT_EQ(rowsOfXML(emptyExport->excelXML()->xml).size(), 4);

    word(empty, QString(40000, u'w'), true, false, QString(33000, u'c'));
    const auto longExport = std::make_shared<VKTExportWordListAction>(empty);
    run(longExport);
    const QList<VKTSpreadSheetRow> rows = rowsOfXML(longExport->excelXML()->xml);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.last().columns.at(0), QString(32766, u'w') + u"\u2026"_s);
    EXPECT_EQ(rows.last().columns.at(3).size(), 32767);
}

struct SheetCase
{
    const char *name;
    QList<VKTSpreadSheetRow> rows;
    std::optional<QString> listName;
    quint64 type;
    QStringList words; // "text enabled regex [comment]", comment "-" for none
};

void PrintTo(const SheetCase &c, std::ostream *os)
{
    *os << c.name;
}

class WordListSheetReading : public ::testing::TestWithParam<SheetCase>
{
};

TEST_P(WordListSheetReading, ReadsWhatTheSheetHolds)
{
    const SheetCase &c = GetParam();
    const VKTWordListSheet::Content content = VKTWordListSheet::readRows(c.rows, [](QString &text) {
        text = text.trimmed();
        return !text.isEmpty() && !text.contains(u' ');
    });
    EXPECT_EQ(content.name, c.listName);
    EXPECT_EQ(content.type, c.type);
    QStringList words;
    for (const auto &word : content.words)
        words.append(u"%1 %2 %3 %4"_s.arg(word.text)
                         .arg(word.enabled)
                         .arg(word.regularExpression)
                         .arg(word.comment.value_or(u"-"_s)));
    EXPECT_EQ(words, c.words);
}

const QStringList wordsHeader { u"Word or Regex"_s, u"Enabled"_s, u"Regex"_s, u"Comment"_s };
const QStringList listHeader { u"Name"_s, u"Stop List"_s, u""_s, u"Comment"_s };

INSTANTIATE_TEST_SUITE_P(
    Cases, WordListSheetReading,
    ::testing::Values(
        SheetCase { "WordsOnly",
                    { row(wordsHeader, true), row({ u"the"_s, u""_s }),
                      row({ u"a.b"_s, u"no"_s, u"yes"_s, u"note"_s }) },
                    std::nullopt,
                    1,
                    { u"the 1 0 -"_s, u"a.b 0 1 note"_s } },
        SheetCase { "StartInColumnC",
                    { row({ u""_s, u""_s, u"Word or Regex"_s, u"Enabled"_s, u"Regex"_s }),
                      row({ u""_s, u""_s, u"term"_s, u"yes"_s }) },
                    std::nullopt,
                    1,
                    { u"term 1 0 -"_s } },
        SheetCase { "RowWithoutCellsReadsFromColumnA",
                    { row({}), row({ u""_s, u"Word or Regex"_s, u"Enabled"_s, u"Regex"_s }),
                      row({ u""_s, u"term"_s, u"yes"_s }) },
                    std::nullopt,
                    1,
                    {} },
        SheetCase { "ShortAndTwiceRowsSkipped",
                    { row(wordsHeader), row({ u"alone"_s }), row({ u"two words"_s, u"yes"_s }),
                      row({ u"same"_s, u"yes"_s }), row({ u"same"_s, u"no"_s }),
                      row({ u""_s, u"yes"_s }) },
                    std::nullopt,
                    1,
                    { u"same 1 0 -"_s } },
        SheetCase {
            "NameIsAWordUnlessStopListFollows",
            { row(wordsHeader), row({ u"Name"_s, u"yes"_s }), row({ u"after"_s, u"yes"_s }) },
            std::nullopt,
            1,
            { u"Name 1 0 -"_s, u"after 1 0 -"_s } },
        SheetCase { "TwoSectionsTheLastListRowWins",
                    { row(listHeader), row({ u"First"_s, u"yes"_s, u""_s, u"one"_s }),
                      row(wordsHeader), row({ u"a"_s, u"yes"_s }), row(listHeader),
                      row({ u""_s, u"\u2610"_s }), row({ u"ignored"_s, u"yes"_s }),
                      row(wordsHeader), row({ u"b"_s, u"wahr"_s }) },
                    u"First"_s,
                    2,
                    { u"a 1 0 -"_s, u"b 1 0 -"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

struct TruthCase
{
    const char *name;
    QString cell;
    quint64 type;
};

class ListRowTruth : public ::testing::TestWithParam<TruthCase>
{
};

TEST_P(ListRowTruth, GivesTheType)
{
    const auto content
        = VKTWordListSheet::readRows({ row(listHeader), row({ u"L"_s, GetParam().cell }),
                                       row(wordsHeader), row({ u"w"_s, u"yes"_s }) },
                                     [](QString &) { return true; });
    EXPECT_EQ(content.type, GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListRowTruth,
    ::testing::Values(TruthCase { "Wahr", u"wahr"_s, 1 }, TruthCase { "Other", u"maybe"_s, 1 },
                      TruthCase { "No", u"no"_s, 2 }, TruthCase { "N", u"n"_s, 2 },
                      TruthCase { "Zero", u"0"_s, 2 }, TruthCase { "False", u"false"_s, 2 },
                      TruthCase { "Box", u"\u2610"_s, 2 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WordListTransfer, WordsOnlyFileMakesAStopListNamedAfterTheFile)
{
    const auto imported
        = import({ row(wordsHeader), row({ u"term"_s, u"yes"_s }) }, u"Interview terms.csv"_s);
    ASSERT_EQ(run(imported)->type(), VKTActionResult::Success);
    ASSERT_NE(imported->wordList(), nullptr);
    EXPECT_EQ(imported->wordList()->name(), u"Interview terms"_s);
    EXPECT_EQ(imported->wordList()->typeValue(), quint64(VKTWordListTypeStopList));
}

TEST_F(WordListTransfer, NoUsableWordFailsAndLeavesNoList)
{
    const auto imported = import({ row(listHeader), row({ u"L"_s, u"yes"_s }), row(wordsHeader),
                                   row({ u"two words"_s, u"yes"_s }) });
    const VKTActionResultPtr result = run(imported);
    ASSERT_EQ(result->type(), VKTActionResult::Failure);
    EXPECT_EQ(result->error().code(), 277);
    EXPECT_EQ(result->error().localizedDescription(), u"Unable to import stop or go list"_s);
    EXPECT_EQ(result->error().localizedRecoverySuggestion(), u"List is empty or corrupt"_s);
    EXPECT_EQ(listCount(), 0);
    EXPECT_EQ(imported->wordList(), nullptr);

    EXPECT_EQ(run(import({}))->type(), VKTActionResult::Unchanged);
    EXPECT_EQ(listCount(), 0);
}

struct OverwriteCase
{
    const char *name;
    bool overwrite;
    QList<VKTStopWord> expected;
};

class StopListImport : public WordListTransfer, public ::testing::WithParamInterface<OverwriteCase>
{
};

TEST_P(StopListImport, AppendsNewEntriesAndOverwritesOnlyWhenAsked)
{
    const OverwriteCase &c = GetParam();
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    const bool before = state.overwriteStoplist();
    state.setOverwriteStoplist(c.overwrite);
    auto stopList = std::make_shared<VKTStopList>(
        VKTStopList::withWords({ { u"the"_s, false, true, u"old"_s } }));
    auto action = std::make_shared<VKTImportStopListAction>(stopList, QUrl::fromLocalFile(u"/s"_s));
    action->setRowReader(readerOf({
        row({ u"word"_s, u"regex"_s, u"enabled"_s, u"comment"_s }, true),
        row({ u"the"_s, u"no"_s, u"no"_s, u"new"_s }),
        row({ u"the"_s, u"yes"_s }),
        row({ u"and"_s }),
    }));
    const VKTActionResultPtr result = run(action);
    state.setOverwriteStoplist(before);
    EXPECT_EQ(result->type(), VKTActionResult::Success);
    EXPECT_EQ(stopList->words(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopListImport,
                         ::testing::Values(OverwriteCase { "KeepFound",
                                                           false,
                                                           { { u"the"_s, false, true, u"old"_s },
                                                             { u"the"_s, true, true, u""_s },
                                                             { u"and"_s, false, true, u""_s } } },
                                           OverwriteCase { "OverwriteFound",
                                                           true,
                                                           { { u"the"_s, false, false, u"new"_s },
                                                             { u"the"_s, true, true, u""_s },
                                                             { u"and"_s, false, true, u""_s } } }),
                         [](const auto &info) { return std::string(info.param.name); });

// A monitor whose Cancel is pressed once it has been told of \a updates units.
class CancellingMonitor : public VKTProgressMonitor
{
public:
    explicit CancellingMonitor(quint64 updates)
        : m_updates(updates)
    { }
    void updateTask(quint64 units) override
    {
        VKTProgressMonitor::updateTask(units);
        m_seen += units;
        if (m_seen >= m_updates)
            setCancelled(true);
    }

private:
    quint64 m_updates;
    quint64 m_seen = 0;
};

TEST_F(WordListTransfer, CancelledStopListImportLeavesTheListAsItWas)
{
    auto stopList = std::make_shared<VKTStopList>(VKTStopList::withWords({}));
    auto action = std::make_shared<VKTImportStopListAction>(stopList, QUrl::fromLocalFile(u"/s"_s));
    action->setRowReader(readerOf({ row({ u"new"_s }) }));
    EXPECT_EQ(run(action, true)->type(), VKTActionResult::Cancelled);
    EXPECT_TRUE(stopList->words().isEmpty());

    // Cancelled after the file was read and two of its rows merged: the rows read so far are
    // not installed either.
    const QList<VKTStopWord> before { { u"old"_s, false, true, u""_s } };
    stopList->setWords(before);
    auto midway = std::make_shared<VKTImportStopListAction>(stopList, QUrl::fromLocalFile(u"/s"_s));
    midway->setRowReader(readerOf({ row({ u"one"_s }), row({ u"two"_s }), row({ u"three"_s }) }));
    CancellingMonitor monitor(3);
    EXPECT_EQ(run(midway, monitor)->type(), VKTActionResult::Cancelled);
    EXPECT_EQ(stopList->words(), before);
}

} // namespace

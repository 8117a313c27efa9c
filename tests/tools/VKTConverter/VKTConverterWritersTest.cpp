// The converter program's spreadsheet writers: the reader of workbook XML (its vocabulary and
// what it refuses), CSV as bytes, then each format written for real through the spreadsheet
// writer and read back (the program's own sheet reader, the parts of the XLSX and ODS packages,
// the office), the failures that leave the target as it was, a Cancel that leaves no file, and
// the export action's temporary workbook file.

#include "SheetReader.h"
#include "SpreadsheetWriters.h"
#include "WorkbookXML.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverter.h"
#include "Conversion/VKTXLSWriter.h"
#include "Exports/VKTExcelExport.h"
#include "Exports/VKTExcelExportAction.h"
#include "Platform/Archiving/ZipReader.h"
#include "Shell/VKTConstants.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace VKTConverterProgram;

namespace {

using Rows = QList<QStringList>;

// A workbook as the exports write it: a named sheet with a frozen bold header of set widths, an
// empty row, empty cells, markup characters, a line break in a cell, typed cells, rich text and
// a spanning cell; an unnamed second sheet.
const QByteArray exportedWorkbook
    = "<?xml version='1.0' encoding='UTF-8'?>\n<workbook>\n"
      " <sheet name=\"Codes\">\n"
      "  <row freeze=\"true\" autofitRow=\"true\"><col width=\"30\" wrap=\"true\" "
      "backgroundColor=\"#7F7F7F\"><bold>Name</bold></col><col "
      "width=\"11\"><bold>Count</bold></col>"
      "<col autofitCol=\"true\"><bold>Share</bold></col><col><bold>Created</bold></col></row>\n"
      "  <row></row>\n"
      "  <row><col>A &amp; &lt;b&gt; \"q\" &apos;s</col><col type=\"integer\">-42</col>"
      "<col type=\"percentage\" numericFormat=\"0.0%\">50.000000</col>"
      "<col type=\"date\">2019-03-01 14:05:09 +0100</col></row>\n"
      "  <row><col/><col type=\"float\" numericFormat=\"0.00\">1.500000</col><col>two\nlines</col>"
      "<col><bold>Bold</bold> and <textColor color=\"#FF0000\">red</textColor></col></row>\n"
      "  <row><col textAlignment=\"center\" span=\"4\">Across four &#x25CF;</col></row>\n"
      " </sheet>\n"
      " <sheet><row><col>second</col></row></sheet>\n"
      "</workbook>\n";

// The first sheet as a reader of the file sees it (the spanning cell's text in its first column).
const Rows firstSheetAsText {
    { u"Name"_s, u"Count"_s, u"Share"_s, u"Created"_s },
    {},
    { u"A & <b> \"q\" 's"_s, u"-42"_s, u"50.0%"_s, u"2019-03-01 14:05:09"_s },
    { QString(), u"1.50"_s, u"two\nlines"_s, u"Bold and red"_s },
    { u"Across four \u25CF"_s },
};

// True only when all bytes went into the file. The file is closed on return, so a program started
// afterwards reads it complete.
bool writeWorkbookFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives an empty array when the file cannot be opened, which the comparisons with expected content
// then report.
QByteArray readWrittenFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Unpacks one part of an XLSX or ODS package. A package that does not open, a part that is not
// there and a failed read all give an empty array, so a check that something is absent needs
// another one beside it that proves the part was read.
QByteArray packagePart(const QString &archive, const QString &name)
{
    Platform::ZipReader reader;
    if (!reader.open(archive))
        return {};
    const Platform::ZipReaderEntry *entry = reader.entry(name);
    if (!entry)
        return {};
    return reader.readEntryData(*entry, 64 * 1024 * 1024).value_or(QByteArray());
}

// --- Reading workbook XML ---

TEST(ConverterWorkbookXML, ReadsSheetsRowsCellsAndTheirLook)
{
    Workbook workbook;
    QString problem;
    ASSERT_TRUE(readWorkbookXML(exportedWorkbook, &workbook, &problem)) << problem.toStdString();
    ASSERT_EQ(workbook.sheets.size(), 2);
    const WorkbookSheet &sheet = workbook.sheets.first();
    EXPECT_EQ(sheet.name, u"Codes"_s);
    // The reader leaves a missing sheet name empty. A name such as Sheet2 is only given when
    // sheetNames prepares the sheets for writing.
    EXPECT_TRUE(workbook.sheets.at(1).name.isEmpty());
    // The empty row counts as a row of its own, which keeps the rows after it at their places.
    ASSERT_EQ(sheet.rows.size(), 5);
    EXPECT_TRUE(sheet.rows.at(0).freeze);
    EXPECT_TRUE(sheet.rows.at(0).autofitRow);
    EXPECT_TRUE(sheet.rows.at(1).cells.isEmpty());
    const WorkbookCell &header = sheet.rows.at(0).cells.at(0);
    EXPECT_EQ(header.width, 30);
    EXPECT_TRUE(header.wrap);
    EXPECT_EQ(header.backgroundColor, u"#7f7f7f"_s); // either case, kept in lower case
    ASSERT_EQ(header.runs.size(), 1);
    EXPECT_TRUE(header.runs.first().bold);
    // A cell with one run is not rich, even when that run is bold. The cell further down with
    // three runs of different looks is.
    EXPECT_FALSE(header.isRich());
    EXPECT_TRUE(sheet.rows.at(0).cells.at(2).autofitColumn);
    EXPECT_EQ(sheet.rows.at(2).cells.at(0).text(), u"A & <b> \"q\" 's"_s);
    EXPECT_EQ(sheet.rows.at(2).cells.at(1).type, u"integer"_s);
    EXPECT_EQ(sheet.rows.at(2).cells.at(2).numericFormat, u"0.0%"_s);
    // An empty cell has no runs but still takes its column, so the number 1.5 stays in the second
    // one.
    EXPECT_TRUE(sheet.rows.at(3).cells.at(0).runs.isEmpty());
    EXPECT_EQ(sheet.rows.at(3).cells.at(2).text(), u"two\nlines"_s);
    const WorkbookCell &rich = sheet.rows.at(3).cells.at(3);
    EXPECT_TRUE(rich.isRich());
    ASSERT_EQ(rich.runs.size(), 3);
    EXPECT_TRUE(rich.runs.at(0).bold);
    // The plain text between two marked pieces is a run of its own and keeps its spaces.
    EXPECT_EQ(rich.runs.at(1).text, u" and "_s);
    EXPECT_EQ(rich.runs.at(2).color, u"#ff0000"_s);
    EXPECT_EQ(sheet.rows.at(4).cells.at(0).span, 4);
    EXPECT_EQ(sheet.rows.at(4).cells.at(0).textAlignment, u"center"_s);
}

// An unknown element is dropped with all it contains, so "hidden" is lost while the text on both
// sides of it joins to "ab". The same goes for a row inside an unknown element, which does not
// become a row of the sheet.
TEST(ConverterWorkbookXML, PassesOverWhatItDoesNotKnow)
{
    Workbook workbook;
    QString problem;
    ASSERT_TRUE(readWorkbookXML(
        "<workbook><sheet><row><col><font name=\"Arial\" size=\"12\"/>a<em>hidden</em>b</col>"
        "<col width=\"wide\" span=\"-3\" backgroundColor=\"red\">c</col></row>text between"
        "<other><row><col>not a row of the sheet</col></row></other></sheet></workbook>",
        &workbook, &problem))
        << problem.toStdString();
    ASSERT_EQ(workbook.sheets.first().rows.size(), 1);
    const QList<WorkbookCell> &cells = workbook.sheets.first().rows.first().cells;
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(cells.at(0).text(), u"ab"_s);
    // Values that cannot be used count as not given: a width in words leaves 0, a negative span
    // leaves 1 and a color that is not in the hash form leaves none.
    EXPECT_EQ(cells.at(1).width, 0);
    EXPECT_EQ(cells.at(1).span, 1);
    EXPECT_TRUE(cells.at(1).backgroundColor.isEmpty());
}

// The first cell sets each attribute checked below. A cell with text and an empty one follow it,
// as the look must be cleared for both forms.
TEST(ConverterWorkbookXML, EachCellStartsWithoutTheLookOfTheOneBefore)
{
    Workbook workbook;
    QString problem;
    ASSERT_TRUE(readWorkbookXML(
        "<workbook><sheet><row><col type=\"float\" numericFormat=\"0.00\" width=\"20\" "
        "wrap=\"true\" autofitCol=\"true\" freeze=\"true\" textAlignment=\"right\" "
        "verticalAlignment=\"top\" backgroundColor=\"#AABBCC\" textColor=\"#112233\" "
        "span=\"2\"><bold>1.5</bold></col><col>plain</col><col/></row></sheet></workbook>",
        &workbook, &problem))
        << problem.toStdString();
    const QList<WorkbookCell> &cells = workbook.sheets.first().rows.first().cells;
    ASSERT_EQ(cells.size(), 3);
    const WorkbookCell &looked = cells.at(0);
    EXPECT_EQ(looked.type, u"float"_s);
    EXPECT_EQ(looked.span, 2);
    EXPECT_EQ(looked.textColor, u"#112233"_s);
    for (qsizetype c = 1; c < cells.size(); ++c) {
        SCOPED_TRACE(c);
        const WorkbookCell &cell = cells.at(c);
        EXPECT_TRUE(cell.type.isEmpty());
        EXPECT_TRUE(cell.numericFormat.isEmpty());
        EXPECT_EQ(cell.width, 0);
        EXPECT_FALSE(cell.wrap);
        EXPECT_FALSE(cell.autofitColumn);
        EXPECT_FALSE(cell.freeze);
        EXPECT_TRUE(cell.textAlignment.isEmpty());
        EXPECT_TRUE(cell.verticalAlignment.isEmpty());
        EXPECT_TRUE(cell.backgroundColor.isEmpty());
        EXPECT_TRUE(cell.textColor.isEmpty());
        EXPECT_EQ(cell.span, 1);
    }
    // The bold state of the first cell's text must not run on into the next cell either.
    ASSERT_EQ(cells.at(1).runs.size(), 1);
    EXPECT_FALSE(cells.at(1).runs.first().bold);
    EXPECT_EQ(cells.at(1).text(), u"plain"_s);
    EXPECT_TRUE(cells.at(2).runs.isEmpty());
}

// largestSheetCellCount works on the raw bytes, also on ones cut off in the middle, and gives the
// count of the sheet with the most cells, not the sum.
TEST(ConverterWorkbookXML, CellsAreCountedOnTheBytesAsTheReaderSeesThem)
{
    // A cell counts once its name is followed by a space, a tab, a line break, a slash or a
    // bracket, so colgroup and cols do not count, nor does a name cut off by the end. In
    // "OtherNamesAlike" the sheets element must not start a new sheet, as the two cells would then
    // be counted apart and the largest count would be 1. Comments, CDATA and instructions hide
    // what stands in them.
    const struct
    {
        const char *name;
        QByteArrayView xml;
        qint64 largest;
    } cases[] = {
        { "OneSheet", "<workbook><sheet><row><col>a</col><col/><col\n>b</col></row></sheet>", 3 },
        { "TheLargerSheet",
          "<sheet><row><col/></row></sheet><sheet name=\"x\"><row><col/><col/></row></sheet>"
          "<sheet><row><col/></row></sheet>",
          2 },
        { "OtherNamesAlike", "<sheet><row><colgroup/><cols/><col\t/><sheets/><col/></row>", 2 },
        { "InAComment", "<sheet><row><!-- <col/><col/> --><col/></row></sheet>", 1 },
        { "InCDATA", "<sheet><row><col><![CDATA[<col/><col/>]]></col></row></sheet>", 1 },
        { "InAnInstruction", "<?work <col/><col/> ?><sheet><row><col/></row></sheet>", 1 },
        { "AnOpenCommentToTheEnd", "<sheet><row><col/><!-- <col/><col/>", 1 },
        { "CutAfterTheName", "<sheet><row><col/><col", 1 },
        { "CutAfterTheBracket", "<sheet><row><col/><", 1 },
        { "Nothing", "", 0 },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(largestSheetCellCount(row.xml), row.largest);
    }
}

TEST(ConverterWorkbookXML, RefusesWhatItCannotHold)
{
    // Bounds small enough for each case to pass them by one: three rows against two, six
    // characters against five, and a cell followed by one with a span of three, which makes four
    // columns against three.
    WorkbookLimits small;
    small.maximumRows = 2;
    small.maximumColumns = 3;
    small.maximumCellLength = 5;
    const struct
    {
        const char *name;
        QByteArray xml;
        QString problemPart;
    } cases[] = {
        { "NotWellFormed", "<workbook><sheet><row><col>a</row></sheet></workbook>",
          u"not well-formed"_s },
        { "AnotherRoot", "<html><body/></html>", u"no workbook"_s },
        { "DocumentTypeWithEntities",
          "<!DOCTYPE workbook [<!ENTITY x \"boom\">]><workbook><sheet><row><col>&x;</col></row>"
          "</sheet></workbook>",
          u"not well-formed"_s },
        { "TooManyRows", "<workbook><sheet><row/><row/><row/></sheet></workbook>", u"rows"_s },
        { "TooManyColumnsBySpan",
          "<workbook><sheet><row><col>a</col><col span=\"3\">b</col></row></sheet></workbook>",
          u"columns"_s },
        { "CellTooLong", "<workbook><sheet><row><col>abcdef</col></row></sheet></workbook>",
          u"characters"_s },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        Workbook workbook;
        // The workbook already holds a sheet before the read. A refused read must leave it as it
        // was, without the sheets read up to the problem.
        workbook.sheets.append(WorkbookSheet { u"before"_s, {} });
        QString problem;
        EXPECT_FALSE(readWorkbookXML(row.xml, &workbook, &problem, small));
        EXPECT_TRUE(problem.contains(row.problemPart)) << problem.toStdString();
        ASSERT_EQ(workbook.sheets.size(), 1);
        EXPECT_EQ(workbook.sheets.first().name, u"before"_s);
    }
}

// Every call a read makes, each text with whether it is null, and a refusal at a given cell.
class RecordingReceiver : public WorkbookReceiver
{
public:
    // Cells are counted from 1, so the default of -1 is never reached and each cell is taken.
    explicit RecordingReceiver(qint64 refuseAt = -1)
        : m_refuseAt(refuseAt)
    { }

    // One line for each call, in the order of the calls. Two reads did the same when their lists
    // are equal.
    QStringList calls;

    void beginSheet(const QString &name) override { calls.append(u"sheet "_s + shown(name)); }
    void beginRow(const WorkbookRow &row) override
    {
        calls.append(u"row %1 %2 %3"_s.arg(row.freeze).arg(row.autofitRow).arg(row.cells.size()));
    }
    // Writes all fields of the cell into one line before it decides on a refusal, so the refused
    // cell is still the last one recorded.
    bool cell(const WorkbookCell &cell, QString *problem) override
    {
        QString call = u"cell"_s;
        for (const QString *text :
             { &cell.type, &cell.numericFormat, &cell.textAlignment, &cell.verticalAlignment,
               &cell.backgroundColor, &cell.textColor })
            call += u' ' + shown(*text);
        call += u" %1 %2 %3 %4 %5"_s.arg(cell.width)
                    .arg(cell.wrap)
                    .arg(cell.autofitColumn)
                    .arg(cell.freeze)
                    .arg(cell.span);
        // The color and the text go in with one call of arg, so a percent sign in a cell's text is
        // not taken for a placeholder.
        for (const WorkbookRun &run : cell.runs)
            call += u" run %1 %2 %3"_s.arg(run.bold).arg(shown(run.color), shown(run.text));
        calls.append(call);
        if (++m_cells != m_refuseAt)
            return true;
        *problem = u"Refused at cell %1."_s.arg(m_cells);
        return false;
    }

private:
    // Two strings compare as equal when one is null and the other empty. Writing them differently
    // is what lets the comparison of the calls see that difference.
    static QString shown(const QString &text)
    {
        return text.isNull() ? u"null"_s : u'[' + text + u']';
    }

    qint64 m_refuseAt;
    qint64 m_cells = 0;
};

// Cells of many looks, enough of them for several of the blocks the reading thread hands on,
// then what \a ending puts after them.
QByteArray manyCells(int rows, QByteArrayView ending)
{
    // A head row with one cell comes first, then each row below adds seven. Ten rows make 71 cells
    // and 6000 rows make 42001, numbers that the refusal cases rely on.
    QByteArray xml = "<workbook><sheet name=\"\"><row freeze=\"true\"><col><bold>Head</bold></col>"
                     "</row>";
    for (int r = 0; r < rows; ++r) {
        xml += r % 7 ? "<row>" : "<row autofitRow=\"true\">";
        // Three forms of an empty or blank cell stand side by side here: a closed element, an
        // empty pair and a single space.
        xml += "<col>text " + QByteArray::number(r) + "</col><col type=\"integer\">"
            + QByteArray::number(r * 3) + "</col><col/><col></col><col> </col>";
        // A type with spaces around it and an attribute that is there but empty, which is not the
        // same as one left out.
        xml += "<col type=\" date \" numericFormat=\"\" textAlignment=\"left\" span=\"2\" "
               "backgroundColor=\"#A0B0C0\" wrap=\"true\">2020-01-02</col>";
        // The first character takes four bytes in UTF-8 and two code units in a QString. The
        // length of the text behind it runs from 0 to 299, so the cells differ in size.
        xml += "<col><bold>b</bold><textColor color=\"#010203\">\xF0\x9F\x98\x80 "
            + QByteArray(r % 300, 'x') + "</textColor>&amp;\n</col></row>";
        // After each thousand rows a new sheet begins. The last sheet stays open for the ending,
        // which either closes the document properly, breaks it or leaves it cut short.
        if (r % 1000 == 999)
            xml += "</sheet><sheet name=\"S" + QByteArray::number(r) + "\">";
    }
    return xml + ending;
}

// Reads the same file in both ways, with a receiver each. The plain read is the measure: result,
// problem text and the whole list of calls of the other one must be the same, also where the read
// ends early.
TEST(ConverterWorkbookXML, ReadOnAThreadOfItsOwnHandsOnWhatTheReadDoes)
{
    WorkbookLimits small;
    small.maximumRows = 2;
    small.maximumCellLength = 5;
    const struct
    {
        const char *name;
        QByteArray xml;
        WorkbookLimits limits;
        // The number of the cell, counted from 1, at which the receiver says no. It has to lie
        // within the cells of the document for the refusal to happen.
        qint64 refuseAt; // -1: the receiver takes every cell
        bool read;
    } cases[] = {
        { "TheExportedWorkbook", exportedWorkbook, {}, -1, true },
        { "ManyCells", manyCells(6000, "</sheet></workbook>"), {}, -1, true },
        { "NotWellFormedAfterManyCells",
          manyCells(6000, "</sheet></row></workbook>"),
          {},
          -1,
          false },
        { "CutShortAfterManyCells", manyCells(6000, ""), {}, -1, false },
        { "TooManyCells", manyCells(6000, "</sheet></workbook>"),
          WorkbookLimits { .maximumCells = 25000 }, -1, false },
        { "TooManyRows", "<workbook><sheet><row/><row/><row/></sheet></workbook>", small, -1,
          false },
        { "CellTooLong", "<workbook><sheet><row><col>ab</col><col>abcdef</col></row></sheet>",
          small, -1, false },
        { "AnotherRoot", "<html><body/></html>", {}, -1, false },
        { "RefusedEarly", manyCells(6000, "</sheet></row></workbook>"), {}, 3, false },
        // The receiver's refusal comes first in the document: the reader has read past it, to
        // the end that is not well-formed, on its own thread.
        { "RefusedLate", manyCells(6000, "</sheet></row></workbook>"), {}, 41000, false },
        { "RefusedAtTheLastCell", manyCells(10, "</sheet></workbook>"), {}, 71, false },
    };
    QTemporaryDir folder;
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const QString path = folder.filePath(QString::fromLatin1(row.name) + u".xml"_s);
        ASSERT_TRUE(writeWorkbookFile(path, row.xml));
        // Each read gets a new receiver, as the count of cells and the recorded calls belong to
        // one read.
        RecordingReceiver plain(row.refuseAt);
        QString plainProblem;
        EXPECT_EQ(readWorkbookXMLFile(path, plain, &plainProblem, row.limits), row.read)
            << plainProblem.toStdString();
        RecordingReceiver alongside(row.refuseAt);
        QString alongsideProblem;
        EXPECT_EQ(readWorkbookXMLFileAlongside(path, alongside, &alongsideProblem, row.limits),
                  row.read);
        EXPECT_EQ(alongsideProblem, plainProblem);
        // The sizes are compared first, so a difference shows as two numbers. The lists themselves
        // are compared as a plain condition, which keeps tens of thousands of lines out of the
        // output.
        EXPECT_EQ(alongside.calls.size(), plain.calls.size());
        EXPECT_TRUE(alongside.calls == plain.calls);
        if (row.refuseAt > 0) {
            // The receiver's own words must come through, even where the document is broken
            // further on.
            EXPECT_EQ(plainProblem, u"Refused at cell %1."_s.arg(row.refuseAt));
        }
        if (!row.read) {
            EXPECT_FALSE(plainProblem.isEmpty());
        }
    }
}

// A receiver that throws ends the read with its exception, the reading thread stopped and
// waited for: it is blocks ahead, waiting for room that the receiver no longer makes.
TEST(ConverterWorkbookXML, ReadOnAThreadOfItsOwnEndsWithTheReceiversException)
{
    // Throws at its third cell out of 42001, while nearly all of the document is still to be
    // handed on.
    class ThrowingReceiver : public WorkbookReceiver
    {
    public:
        qint64 cells = 0;
        void beginSheet(const QString &) override { }
        void beginRow(const WorkbookRow &) override { }
        bool cell(const WorkbookCell &, QString *) override
        {
            if (++cells == 3)
                throw std::runtime_error("no room left");
            return true;
        }
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(u"many.xml"_s);
    ASSERT_TRUE(writeWorkbookFile(path, manyCells(6000, "</sheet></workbook>")));
    ThrowingReceiver receiver;
    QString problem;
    EXPECT_THROW(readWorkbookXMLFileAlongside(path, receiver, &problem), std::runtime_error);
    // No cell may be handed over after the exception. The problem text stays empty, because the
    // exception itself is the report.
    EXPECT_EQ(receiver.cells, 3);
    EXPECT_TRUE(problem.isEmpty());
}

// --- CSV and sheet names ---

TEST(ConverterSpreadsheetWriting, CSVIsRFC4180InUTF8WithAByteOrderMark)
{
    Workbook workbook;
    QString problem;
    ASSERT_TRUE(readWorkbookXML(exportedWorkbook, &workbook, &problem));
    // Only the first sheet is written: the word of the second one is nowhere in the bytes. Each
    // row is filled up to the widest one, so the empty row becomes three delimiters and the cell
    // across four columns is followed by three. The quotes inside a field are doubled.
    EXPECT_EQ(csvBytes(workbook, u';'),
              "\xEF\xBB\xBFName;Count;Share;Created\r\n"
              ";;;\r\n"
              "\"A & <b> \"\"q\"\" 's\";-42;50.0%;2019-03-01 14:05:09\r\n"
              ";1.50;\"two\nlines\";Bold and red\r\n"
              "Across four \xE2\x97\x8F;;;\r\n");
    // The workbook is read into again and must then hold the new sheet alone, as the comparisons
    // below have no trace of the first one.
    ASSERT_TRUE(readWorkbookXML("<workbook><sheet><row><col>a\tb</col><col>c,d</col>"
                                "<col>\"x\"</col></row></sheet></workbook>",
                                &workbook, &problem));
    // A field is quoted when it holds the delimiter, a quote or a line break, and only then.
    EXPECT_EQ(csvBytes(workbook, u'\t'), "\xEF\xBB\xBF\"a\tb\"\tc,d\t\"\"\"x\"\"\"\r\n");
    EXPECT_EQ(csvBytes(workbook, u','),
              "\xEF\xBB\xBF"
              "a\tb,\"c,d\",\"\"\"x\"\"\"\r\n");
    // Even a workbook without sheets gives the byte order mark.
    EXPECT_EQ(csvBytes(Workbook {}, u','), "\xEF\xBB\xBF");
}

// Whole numbers are written rounded; those beyond 64 bits as they were given, not wrapped.
TEST(ConverterSpreadsheetWriting, CSVIntegerCellsKeepTheirValue)
{
    // 12.5 becomes 13, a half being rounded away from zero. Twenty nines are more than an unsigned
    // 64-bit number can hold, so they come out as the digits given, and a space before such a
    // number is dropped.
    const struct
    {
        const char *text;
        QByteArray shown;
    } cases[] = {
        { "-42", "-42" },
        { "12.5", "13" },
        { "9007199254740992", "9007199254740992" },
        { "99999999999999999999", "99999999999999999999" },
        { " -123456789012345678901234", "-123456789012345678901234" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.text);
        Workbook workbook;
        QString problem;
        const QByteArray xml = QByteArray("<workbook><sheet><row><col type=\"integer\">") + row.text
            + "</col></row></sheet></workbook>";
        ASSERT_TRUE(readWorkbookXML(xml, &workbook, &problem));
        EXPECT_EQ(csvBytes(workbook, u','), QByteArray("\xEF\xBB\xBF") + row.shown + "\r\n");
    }
}

// Typed cells are read by their text: dates in the forms the exports and peers write (the time,
// its seconds and a zone optional), decimals plain or in any form a number takes; anything else
// stays the text it is.
TEST(ConverterSpreadsheetWriting, TypedCellsAreReadByTheirText)
{
    // A zone is read and then left out, without shifting the time: 14:05:09 +0100 stays 14:05:09.
    // Missing times become midnight. One-digit seconds, an hour alone, a month of 13, the hour 24
    // and a day in 1899 leave the cell as text. Decimals take the format's two places, with halves
    // rounded up in 0.125 and 12.345. A lone minus is no number and is written as text behind an
    // apostrophe.
    const struct
    {
        const char *type;
        const char *text;
        QByteArray shown;
    } cases[] = {
        { "date", "2019-03-01 14:05:09 +0100", "2019-03-01 14:05:09" },
        { "date", " 2019-03-01T14:05:09Z ", "2019-03-01 14:05:09" },
        { "date", "2019-03-01 14:05", "2019-03-01 14:05:00" },
        { "date", "2019-03-01", "2019-03-01 00:00:00" },
        { "date", "2019-03-01 +01:00", "2019-03-01 00:00:00" },
        { "date", "2019-03-01 14:05:09-0330", "2019-03-01 14:05:09" },
        { "date", "2019-03-01 14:05:0", "2019-03-01 14:05:0" },
        { "date", "2019-03-01 14", "2019-03-01 14" },
        { "date", "2019-03-01 Z", "2019-03-01 Z" },
        { "date", "2019-03-01 14:05:09 +01", "2019-03-01 14:05:09 +01" },
        { "date", "2019-13-01 00:00:00", "2019-13-01 00:00:00" },
        { "date", "1899-12-31 00:00:00", "1899-12-31 00:00:00" },
        { "date", "2019-03-01 24:00:00", "2019-03-01 24:00:00" },
        { "date", "Ù¢Ù Ù¡Ù©-03-01", "Ù¢Ù Ù¡Ù©-03-01" },
        { "float", "-12.5", "-12.50" },
        { "float", " 007 ", "7.00" },
        { "float", "1e3", "1000.00" },
        { "float", ".5", "0.50" },
        { "float", "+2", "2.00" },
        { "float", "2.", "2.00" },
        { "float", "0.125", "0.13" },
        { "float", "1.2.3", "1.2.3" },
        { "float", "-", "'-" },
        { "percentage", "12.345", "12.35%" },
        { "integer", "-0", "0" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.text);
        // The number format goes onto each row whatever its type. The expected dates and whole
        // numbers show no effect of it, and the percentage keeps its percent sign though the
        // format has none.
        const QByteArray xml = QByteArray("<workbook><sheet><row><col type=\"") + row.type
            + "\" numericFormat=\"0.00\">" + row.text + "</col></row></sheet></workbook>";
        Workbook workbook;
        QString problem;
        ASSERT_TRUE(readWorkbookXML(xml, &workbook, &problem)) << problem.toStdString();
        EXPECT_EQ(csvBytes(workbook, u';'), QByteArray("\xEF\xBB\xBF") + row.shown + "\r\n");
    }
}

// Forbidden characters each become an underscore, an unnamed sheet is named by its place and
// quotes at both ends are dropped. The third name equals the first but for its case, so it gets a
// number. Names end at 31 characters: the last one is cut to 27 to make room for the four of "
// (2)", which keeps it apart from the one before.
TEST(ConverterSpreadsheetWriting, SheetNamesAreOnesTheFormatsTake)
{
    Workbook workbook;
    for (const QString &name :
         { u"Codes: a/b [1]?*"_s, QString(), u"codes_ a_b _1___"_s, u"'quoted'"_s,
           u"A name that is far longer than thirty-one characters"_s,
           u"A name that is far longer than thirty-one characters too"_s })
        workbook.sheets.append(WorkbookSheet { name, {} });
    EXPECT_EQ(sheetNames(workbook),
              (QStringList { u"Codes_ a_b _1___"_s, u"Sheet2"_s, u"codes_ a_b _1___ (2)"_s,
                             u"quoted"_s, u"A name that is far longer than "_s,
                             u"A name that is far longer t (2)"_s }));
}

// --- Written for real ---

// A monitor that presses Cancel at the first step the program reports.
class CancellingMonitor : public VKTProgressMonitor
{
public:
    // The step is passed on to the base class first. The check keeps later steps from cancelling
    // again.
    void updateTask(quint64 units) override
    {
        VKTProgressMonitor::updateTask(units);
        if (!isCancelled())
            cancel();
    }
};

// Gives each test a new folder with the exported workbook in it and runs the export on that file.
class ConverterWritersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty(VKTConverterPathEnvironmentVariable))
            qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(writeWorkbookFile(path(u"workbook.xml"_s), exportedWorkbook));
    }

    // Builds a path in the test's folder. The file or folder need not exist, which the failure
    // tests make use of.
    QString path(const QString &name) const { return m_folder.filePath(name); }

    // Always exports the file workbook.xml of the test's folder, so a test that needs other input
    // writes that file anew before the call.
    bool write(quint64 format, const QString &target, Platform::Error *error,
               char16_t delimiter = u';', VKTProgressMonitor *monitor = nullptr)
    {
        VKTXLSWriter writer;
        bool written = false;
        // The export sits in a lambda so that the same call can run inside a monitor's block or on
        // its own.
        const auto run = [&] {
            written
                = writer.exportToDocument(QUrl::fromLocalFile(path(u"workbook.xml"_s)),
                                          QUrl::fromLocalFile(target), format, delimiter, error);
        };
        if (monitor)
            monitor->performBlock(run);
        else
            run();
        if (written) {
            // The output file is only checked after a success.
            EXPECT_EQ(writer.outputFile(), QUrl::fromLocalFile(target));
        }
        return written;
    }

    // Files of the folder other than the workbook XML.
    QStringList otherFiles() const
    {
        // Hidden files are listed too, so a temporary file whose name starts with a dot would be
        // noticed. Folders are not listed.
        QStringList names
            = QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(u"workbook.xml"_s);
        return names;
    }

    QTemporaryDir m_folder;
};

TEST_F(ConverterWritersTest, EachFormatIsWrittenAndReadBack)
{
    // ODS cells are read as their values: the plain number and the percentage without the
    // decimals of their format.
    Rows fromODS = firstSheetAsText;
    // The format 0.0% would show 50.0%, and the format 0.00 would show 1.50. The read from ODS
    // gives the bare values instead, so just these two cells differ from the common expectation.
    fromODS[2][2] = u"50%"_s;
    fromODS[3][1] = u"1.5"_s;
    // The names hold an apostrophe and a space, which must come through the whole way to the
    // program and into the file's name.
    const struct
    {
        quint64 format;
        QString name;
        Rows rows;
    } cases[] = {
        { VKTXLSWriter::FormatExcel, u"O'Brien report.xlsx"_s, firstSheetAsText },
        { VKTXLSWriter::FormatOpenOffice, u"O'Brien report.ods"_s, fromODS },
        { VKTXLSWriter::FormatCSV, u"O'Brien report.csv"_s, firstSheetAsText },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name.toStdString());
        Platform::Error error;
        ASSERT_TRUE(write(row.format, path(row.name), &error))
            << error.localizedDescription().toStdString();
        Sheet sheet;
        QString problem;
        SheetReadOptions options;
        // Needed for the CSV file, which is written with the semicolon that write uses unless told
        // otherwise.
        options.separator = u';';
        ASSERT_TRUE(readSheet(path(row.name), options, &sheet, &problem)) << problem.toStdString();
        EXPECT_EQ(sheet.rows, row.rows);
    }
    // Nothing but the three files stays beside them.
    EXPECT_EQ(otherFiles().size(), 3);
}

TEST_F(ConverterWritersTest, XLSXCarriesFormatsRichCellsTheFrozenHeaderAndWidths)
{
    Platform::Error error;
    const QString target = path(u"codes.xlsx"_s);
    ASSERT_TRUE(write(VKTXLSWriter::FormatExcel, target, &error));
    const QString first = QString::fromUtf8(packagePart(target, u"xl/worksheets/sheet1.xml"_s));
    EXPECT_TRUE(first.contains(u"<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
                               "state=\"frozen\"/>"_s))
        << first.toStdString();
    // The cell stands in the fifth row and spans four columns from the first, hence A5 to D5.
    EXPECT_TRUE(first.contains(u"<mergeCell ref=\"A5:D5\"/>"_s));
    // Set widths of 30 and 11 are stored with the same 0.7109375 added to each.
    EXPECT_TRUE(first.contains(u"<col min=\"1\" max=\"1\" width=\"30.7109375\""_s));
    EXPECT_TRUE(first.contains(u"<col min=\"2\" max=\"2\" width=\"11.7109375\""_s));
    // The autofit column is as wide as its longest line: "two\nlines" counts as five characters,
    // which leaves the narrowest width.
    EXPECT_TRUE(first.contains(u"<col min=\"3\" max=\"3\" width=\"9.140625\"/>"_s));
    // Typed cells are numbers, not text.
    EXPECT_TRUE(first.contains(u"<v>-42</v>"_s));
    // The workbook gives the percentage as 50, while the package holds the fraction 50 / 100 =
    // 0.5, which the percent format multiplies again for display.
    EXPECT_TRUE(first.contains(u"<v>0.5</v>"_s));
    const QString strings = QString::fromUtf8(packagePart(target, u"xl/sharedStrings.xml"_s));
    EXPECT_TRUE(strings.contains(u"<r><rPr><b/>"_s)) << strings.toStdString();
    // The package wants four parts in a color: the two digits FF come before the red, green and
    // blue of the workbook's value.
    EXPECT_TRUE(strings.contains(u"<color rgb=\"FFFF0000\"/>"_s));
    const QString styles = QString::fromUtf8(packagePart(target, u"xl/styles.xml"_s));
    EXPECT_TRUE(styles.contains(u"<fgColor rgb=\"FF7F7F7F\"/>"_s));
    EXPECT_TRUE(styles.contains(u"formatCode=\"0.0%\""_s));
    const QString book = QString::fromUtf8(packagePart(target, u"xl/workbook.xml"_s));
    EXPECT_TRUE(book.contains(u"name=\"Codes\""_s));
    EXPECT_TRUE(book.contains(u"name=\"Sheet2\""_s));
}

// Cells hold data, never formulas: text that looks like one stays text in both packages.
TEST_F(ConverterWritersTest, FormulaLikeTextStaysText)
{
    // Replaces the workbook of the setup. The last cell says it is a number but its text is not
    // one, so it too has to end up as text.
    ASSERT_TRUE(writeWorkbookFile(
        path(u"workbook.xml"_s),
        "<workbook><sheet><row><col>=cmd|' /C calc'!A0</col><col>+1</col><col>-1</col>"
        "<col>@SUM(A1)</col><col type=\"float\">=1+1</col></row></sheet></workbook>"));
    Platform::Error error;
    ASSERT_TRUE(write(VKTXLSWriter::FormatExcel, path(u"f.xlsx"_s), &error));
    const QString sheet
        = QString::fromUtf8(packagePart(path(u"f.xlsx"_s), u"xl/worksheets/sheet1.xml"_s));
    EXPECT_FALSE(sheet.contains(u"<f>"_s)) << sheet.toStdString();
    // Counting all five cells as shared strings proves that the sheet was read, which the check
    // for no formula alone would not.
    EXPECT_EQ(sheet.count(u"t=\"s\""_s), 5) << sheet.toStdString();
    const QString strings
        = QString::fromUtf8(packagePart(path(u"f.xlsx"_s), u"xl/sharedStrings.xml"_s));
    EXPECT_TRUE(strings.contains(u"<t>=cmd|' /C calc'!A0</t>"_s)) << strings.toStdString();
    ASSERT_TRUE(write(VKTXLSWriter::FormatOpenOffice, path(u"f.ods"_s), &error));
    const QString content = QString::fromUtf8(packagePart(path(u"f.ods"_s), u"content.xml"_s));
    EXPECT_FALSE(content.contains(u"table:formula"_s)) << content.toStdString();
    // The same double check for ODS: no formula attribute, and five cells marked as strings.
    EXPECT_EQ(content.count(u"office:value-type=\"string\""_s), 5) << content.toStdString();
}

// A cell across columns keeps its type: a number stays a number, a date a date.
TEST_F(ConverterWritersTest, XLSXSpanningCellsKeepTheirType)
{
    ASSERT_TRUE(writeWorkbookFile(path(u"workbook.xml"_s),
                                  "<workbook><sheet><row><col span=\"2\" type=\"integer\">7</col>"
                                  "<col span=\"2\" type=\"date\">2019-03-01 14:05:09</col>"
                                  "<col span=\"2\">text</col></row></sheet></workbook>"));
    Platform::Error error;
    ASSERT_TRUE(write(VKTXLSWriter::FormatExcel, path(u"s.xlsx"_s), &error));
    const QString sheet
        = QString::fromUtf8(packagePart(path(u"s.xlsx"_s), u"xl/worksheets/sheet1.xml"_s));
    EXPECT_TRUE(sheet.contains(u"<c r=\"A1\"><v>7</v></c>"_s)) << sheet.toStdString();
    // 43525 is the day number of 2019-03-01 in the sheet's date system. The time 14:05:09 is 50709
    // of 86400 seconds, which gives the fraction .5869. The cell is in column C because the one
    // before it takes A and B.
    EXPECT_TRUE(sheet.contains(u"<c r=\"C1\" s=\"1\"><v>43525.5869"_s)) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(u"<mergeCell ref=\"C1:D1\"/>"_s));
    EXPECT_TRUE(sheet.contains(u"<c r=\"E1\" t=\"s\">"_s));
}

TEST_F(ConverterWritersTest, ODSHasItsMimetypeFirstAndStoredAndItsFrozenHeader)
{
    Platform::Error error;
    const QString target = path(u"codes.ods"_s);
    ASSERT_TRUE(write(VKTXLSWriter::FormatOpenOffice, target, &error));
    const QByteArray bytes = readWrittenFile(target);
    // A local header has 30 fixed bytes, then the eight of the name, so the content begins at 38
    // and runs for the 46 characters of the type. The size is checked before single bytes are
    // read.
    ASSERT_GT(bytes.size(), 38 + 46);
    // The first local header: method 0 (stored), name "mimetype", no extra field, then the type.
    EXPECT_EQ(bytes.mid(0, 4), QByteArray("PK\x03\x04", 4));
    EXPECT_EQ(bytes.at(8), 0);
    EXPECT_EQ(bytes.at(9), 0);
    EXPECT_EQ(bytes.at(28), 0);
    EXPECT_EQ(bytes.mid(30, 8), "mimetype");
    EXPECT_EQ(bytes.mid(38, 46), "application/vnd.oasis.opendocument.spreadsheet");
    const QString settings = QString::fromUtf8(packagePart(target, u"settings.xml"_s));
    // The split position counts rows: 1 is the frozen header row alone.
    EXPECT_TRUE(
        settings.contains(u"config:name=\"VerticalSplitPosition\" config:type=\"int\">1<"_s))
        << settings.toStdString();
    const QString content = QString::fromUtf8(packagePart(target, u"content.xml"_s));
    EXPECT_TRUE(content.contains(u"table:number-columns-spanned=\"4\""_s));
    // A line break in a cell becomes a second paragraph in ODS.
    EXPECT_TRUE(content.contains(u"<text:p>two</text:p><text:p>lines</text:p>"_s));
}

// The office opens what the program writes and sees the same cells.
TEST_F(ConverterWritersTest, TheOfficeReadsTheXLSXAndODSFiles)
{
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    for (const QString name : { u"codes.xlsx"_s, u"codes.ods"_s }) {
        SCOPED_TRACE(name.toStdString());
        Platform::Error error;
        ASSERT_TRUE(write(name.endsWith(u"xlsx"_s) ? VKTXLSWriter::FormatExcel
                                                   : VKTXLSWriter::FormatOpenOffice,
                          path(name), &error));
        // Both files have the same base name and would become the same codes.csv, so each
        // conversion gets a folder of its own. Otherwise the second check could read the first
        // result.
        const QString outFolder = path(u"office-"_s + name);
        ASSERT_TRUE(QDir().mkpath(outFolder));
        QProcess office;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Home folder and profile both point into a temporary folder, so the user's own office
        // settings neither affect the run nor are changed by it.
        environment.insert(u"HOME"_s, profile.path());
        office.setProcessEnvironment(environment);
        // The numbers after the filter's name set the form of the CSV. 59 and 34 are the character
        // codes of the semicolon and the double quote, and the semicolon is the separator that the
        // read below is given.
        office.start(u"soffice"_s,
                     { u"--headless"_s, u"--norestore"_s,
                       u"-env:UserInstallation="_s
                           + QUrl::fromLocalFile(profile.filePath(u"profile"_s)).toString(),
                       u"--convert-to"_s, u"csv:Text - txt - csv (StarCalc):59,34,76,1"_s,
                       u"--outdir"_s, outFolder, path(name) });
        ASSERT_TRUE(office.waitForFinished(180000));
        const QString csv
            = QDir(outFolder).filePath(QFileInfo(name).completeBaseName() + u".csv"_s);
        Sheet sheet;
        QString problem;
        SheetReadOptions options;
        options.separator = u';';
        ASSERT_TRUE(readSheet(csv, options, &sheet, &problem))
            << problem.toStdString() << office.readAllStandardError().toStdString();
        ASSERT_EQ(sheet.rows.size(), firstSheetAsText.size());
        // For these rows just the first column is compared, and single cells of the others follow.
        // How the office shows the percentage, the date and the decimal number is left unchecked.
        for (const qsizetype r : { 0, 2, 4 })
            EXPECT_EQ(sheet.rows.at(r).first(), firstSheetAsText.at(r).first());
        EXPECT_EQ(sheet.rows.at(3).at(2), u"two\nlines"_s);
        EXPECT_EQ(sheet.rows.at(3).at(3), u"Bold and red"_s);
        EXPECT_EQ(sheet.rows.at(2).at(1), u"-42"_s);
    }
}

TEST_F(ConverterWritersTest, AFailureLeavesTheTargetAsItWas)
{
    ASSERT_TRUE(writeWorkbookFile(path(u"old.xlsx"_s), "the older file"));
    // The XLSX writer takes each cell as it is read: a workbook that breaks off after cells (a
    // whole row, in a sheet large enough to be written row by row) leaves no file either.
    QByteArray written = "<workbook><sheet>";
    // 20001 rows of five cells are 100005, just over the 100,000 from which a sheet is written row
    // by row.
    for (int r = 0; r < 20001; ++r)
        written += "<row><col>a</col><col>b</col><col>c</col><col>d</col><col>e</col></row>";
    // The breaks come at different stages: before the first cell is complete, after a few rows,
    // after many written rows and at a bound. In the last case one cell and a span of 16384 make
    // 16385 columns, one more than an XLSX sheet has.
    const struct
    {
        const char *name;
        QByteArray xml;
        QString problemPart;
    } broken[] = {
        { "OpenFirstCell", "<workbook><sheet><row><col>open", u"not well-formed"_s },
        { "AfterWholeRows", "<workbook><sheet><row><col>a</col></row><row><col>b</row>",
          u"not well-formed"_s },
        { "AfterManyRows", written + "<row><col>a</row>", u"not well-formed"_s },
        { "PastABound",
          written + "<row><col>a</col><col span=\"16384\">wide</col></row></sheet></workbook>",
          u"columns"_s },
    };
    Platform::Error error;
    for (const auto &row : broken) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(writeWorkbookFile(path(u"workbook.xml"_s), row.xml));
        EXPECT_FALSE(write(VKTXLSWriter::FormatExcel, path(u"old.xlsx"_s), &error));
        // The code is the same for each failed export. What went wrong is told by the text in the
        // error's user info.
        EXPECT_EQ(error.code(), 262);
        EXPECT_TRUE(
            error.userInfo().value(kVKTAsposeExceptionKey).toString().contains(row.problemPart))
            << error.userInfo().value(kVKTAsposeExceptionKey).toString().toStdString();
        EXPECT_EQ(error.userInfo().value(Platform::URLErrorKey).toUrl(),
                  QUrl::fromLocalFile(path(u"old.xlsx"_s)));
        // The old content must still be there byte for byte, and the list of files below shows
        // that no partly written file stays beside it.
        EXPECT_EQ(readWrittenFile(path(u"old.xlsx"_s)), "the older file");
        EXPECT_EQ(otherFiles(), QStringList { u"old.xlsx"_s });
    }

    // A folder that is not there takes no file.
    ASSERT_TRUE(writeWorkbookFile(path(u"workbook.xml"_s), exportedWorkbook));
    EXPECT_FALSE(write(VKTXLSWriter::FormatCSV, path(u"missing/codes.csv"_s), &error));
    EXPECT_EQ(error.code(), 262);
    EXPECT_EQ(otherFiles(), QStringList { u"old.xlsx"_s });
}

// The bound on a workbook's cells holds while cells are held in memory: a sheet written row by
// row (more than 100,000 cells) goes past it, a workbook of smaller sheets does not.
TEST_F(ConverterWritersTest, RowByRowSheetsAreNotBoundByTheCellCount)
{
    // The bound is far below the number of cells in each case, so the way of writing alone decides
    // whether it applies.
    WorkbookLimits limits;
    limits.maximumCells = 1000;
    const auto workbook = [](int sheets, int rows) {
        QByteArray xml = "<workbook>";
        for (int s = 0; s < sheets; ++s) {
            xml += "<sheet>";
            for (int r = 0; r < rows; ++r)
                xml += "<row><col>a</col><col>b</col><col>c</col><col>d</col><col>e</col></row>";
            xml += "</sheet>";
        }
        return QByteArray(xml + "</workbook>");
    };
    // Two sheets of 50,005 cells each are more than 100,000 cells together, but neither sheet is.
    const struct
    {
        // One sheet of 100005 cells is written row by row and passes. One of 1005 is held in
        // memory and is refused at the bound of 1000. Two of 50005 are refused as well, since it
        // is the size of a single sheet that counts and not the sum of 100010.
        int sheets;
        int rows;
        bool written;
    } cases[] = { { 1, 20001, true }, { 1, 201, false }, { 2, 10001, false } };
    for (const auto &row : cases) {
        // A single number that tells the cases apart in the output, such as 210001 for two sheets
        // of 10001 rows.
        SCOPED_TRACE(row.sheets * 100000 + row.rows);
        ASSERT_TRUE(writeWorkbookFile(path(u"workbook.xml"_s), workbook(row.sheets, row.rows)));
        QString problem;
        // Calls the writer directly rather than through the converter program, because the limits
        // are passed as an argument here.
        EXPECT_EQ(writeXLSXFile(path(u"workbook.xml"_s), path(u"bounded.xlsx"_s), m_folder.path(),
                                &problem, {}, limits),
                  row.written)
            << problem.toStdString();
        EXPECT_EQ(QFileInfo::exists(path(u"bounded.xlsx"_s)), row.written);
        if (!row.written)
            EXPECT_TRUE(problem.contains(u"more than 1000 cells"_s)) << problem.toStdString();
        // Removed after each case, as a file left by one that was written would make the next
        // check on its existence wrong.
        QFile::remove(path(u"bounded.xlsx"_s));
    }
}

TEST_F(ConverterWritersTest, CancelEndsTheProgramAndLeavesNoFile)
{
    // Big enough that the writing is still going on when the first step is reported.
    QByteArray big = "<workbook><sheet>";
    for (int r = 0; r < 20000; ++r) {
        big += "<row>";
        for (int c = 0; c < 10; ++c)
            big += "<col>cell " + QByteArray::number(r * 10 + c) + "</col>";
        big += "</row>";
    }
    big += "</sheet></workbook>";
    ASSERT_TRUE(writeWorkbookFile(path(u"workbook.xml"_s), big));
    for (const quint64 format : { VKTXLSWriter::FormatExcel, VKTXLSWriter::FormatOpenOffice }) {
        SCOPED_TRACE(format);
        // A new monitor for each format, because a cancelled one stays cancelled and would not
        // test a Cancel during the second export.
        CancellingMonitor monitor;
        Platform::Error error;
        // The target's extension belongs to no format: the kind of file is chosen by the format
        // argument.
        EXPECT_FALSE(write(format, path(u"big.sheet"_s), &error, u';', &monitor));
        EXPECT_TRUE(monitor.isCancelled());
        // A Cancel is reported with the same code as a failed export, so it is the monitor that
        // tells the two apart.
        EXPECT_EQ(error.code(), 262);
        EXPECT_TRUE(otherFiles().isEmpty()) << otherFiles().join(u", "_s).toStdString();
    }
}

TEST_F(ConverterWritersTest, TheExportActionKeepsItsWorkbookFileOnlyAfterAFailure)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QByteArray previous = qgetenv("TMPDIR");
    // Sends the temporary files of this process to a folder that was empty before, so the workbook
    // file found there can only come from the action.
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const auto workbookFiles = [&] {
        return QDir(temporary.path())
            .entryList({ u"VKTExcelExport-*"_s }, QDir::Files | QDir::NoDotAndDotDot);
    };
    // Runs one export action within a monitor's block and returns its result with the undo name
    // that it set on the context, which itself ends with the call.
    const auto perform = [&](const QString &target) {
        VKTExcelExportAction action(
            VKTExcelExport::makeWithXMLString(QString::fromUtf8(exportedWorkbook), 5, 4), 1, '\t',
            QUrl::fromLocalFile(target));
        VKTActionContext context;
        VKTProgressMonitor monitor;
        VKTActionResultPtr result;
        monitor.performBlock([&] { result = action.performWithContext(context); });
        return std::make_pair(result, context.undoActionName());
    };

    const auto [done, undoName] = perform(path(u"codes.csv"_s));
    ASSERT_TRUE(done && done->hasCompleted());
    EXPECT_EQ(undoName, u"Export Data"_s);
    // Tabs between the fields show that the delimiter given to the action reached the written
    // file.
    EXPECT_TRUE(readWrittenFile(path(u"codes.csv"_s)).startsWith("\xEF\xBB\xBFName\tCount\t"));
    EXPECT_TRUE(workbookFiles().isEmpty());

    // The folder of the target does not exist, so the export fails after the workbook file has
    // been made.
    const auto [failed, ignored] = perform(path(u"missing/codes.csv"_s));
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->hasCompleted());
    EXPECT_EQ(failed->error().code(), 262);
    const QStringList kept = workbookFiles();
    ASSERT_EQ(kept.size(), 1);
    // The kept file must be the exported workbook unchanged, so that the failed export can be
    // looked into with the same input.
    EXPECT_EQ(readWrittenFile(QDir(temporary.path()).filePath(kept.first())), exportedWorkbook);
    // The variable belongs to the whole process, so later tests need it back. An empty earlier
    // value is treated as one that was not set.
    if (previous.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previous);
}

} // namespace

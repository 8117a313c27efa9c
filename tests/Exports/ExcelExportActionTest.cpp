// The spreadsheet export action through the converter program, each format read back by another
// reader (openpyxl, odfpy, the office): cells in place, markup characters, a line break in a
// header, bold, spans, frozen panes, widths; no cell ever a formula; where the files go on
// success, failure and Cancel.

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverter.h"
#include "Exports/VKTExcelExport.h"
#include "Exports/VKTExcelExportAction.h"
#include "Platform/FileSystem/FaultInjection.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>

using namespace Qt::StringLiterals;
using Platform::FileSystem::FaultStep;

namespace {

// A table as the exports write it: a frozen bold header whose second cell breaks its line, set
// widths and a frozen first column; an empty row; markup characters, an empty cell and a
// negative integer; texts a spreadsheet program would take for formulas; cells spanning 4 and 6
// columns; an unnamed second sheet.
const QString workbook = uR"(<?xml version='1.0' encoding='UTF-8'?>
<workbook>
 <sheet name="Table">
  <row freeze="true" autofitRow="true">
   <col width="30" freeze="true" wrap="true"><bold>Code</bold></col>
   <col width="20" wrap="true"><bold>Two
lines</bold></col>
   <col width="11"><bold>Count</bold></col>
  </row>
  <row></row>
  <row><col wrap="true">A &amp; &lt;b&gt; &quot;q&quot; &apos;s</col><col/><col type="integer">-3</col></row>
  <row><col>=HYPERLINK("http://x","y")</col><col>@SUM(1)</col><col>-1+2</col></row>
  <row><col span="4">four</col></row>
  <row><col span="6">six</col></row>
 </sheet>
 <sheet><row><col>second</col></row></sheet>
</workbook>
)"_s;

const QString formulaText = uR"(=HYPERLINK("http://x","y"))"_s;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Presses Cancel when the writer's run has ended, so the file has been written by then.
class CancelAfterWritingMonitor : public VKTProgressMonitor
{
public:
    void beginTask(quint64 units) override
    {
        ++m_depth;
        VKTProgressMonitor::beginTask(units);
    }
    void endTask() override
    {
        VKTProgressMonitor::endTask();
        if (--m_depth == 1 && !isCancelled())
            cancel();
    }

private:
    int m_depth = 0;
};

class ExcelExportActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty(VKTConverterPathEnvironmentVariable))
            qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_temporary.isValid());
        m_previousTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temporary.path()));
    }
    void TearDown() override
    {
        if (m_previousTemporary.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_previousTemporary);
    }

    QString path(const QString &name) const { return m_folder.filePath(name); }

    VKTActionResultPtr perform(quint64 format, char delimiter, const QString &target,
                               VKTProgressMonitor *monitor = nullptr, QString *undoName = nullptr)
    {
        VKTExcelExportAction action(VKTExcelExport::makeWithXMLString(workbook, 6, 6), format,
                                    delimiter, QUrl::fromLocalFile(target));
        VKTActionContext context;
        VKTProgressMonitor plain;
        VKTActionResultPtr result;
        (monitor ? monitor : &plain)->performBlock([&] {
            result = action.performWithContext(context);
        });
        if (undoName)
            *undoName = context.undoActionName();
        return result;
    }

    QStringList workbookFiles() const
    {
        return QDir(m_temporary.path())
            .entryList({ u"VKTExcelExport-*"_s }, QDir::Files | QDir::NoDotAndDotDot);
    }
    // Everything in the target folder, hidden files included.
    QStringList targetFolder() const
    {
        return QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // What a Python reader answers as JSON on its standard output (the system's Python, which
    // the readers' packages serve).
    QJsonObject python(const QString &script, const QString &file) const
    {
        QProcess process;
        process.start(u"/usr/bin/python3"_s, { u"-c"_s, script, file });
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    }

    // The first sheet of \a file as the office reads it, written back as CSV (comma, UTF-8).
    QByteArray officeCSV(const QString &file, const QString &inputFilter = QString()) const
    {
        QTemporaryDir out;
        QStringList arguments {
            u"-env:UserInstallation=file://%1/profile"_s.arg(out.path()),
            u"--headless"_s,
            u"--convert-to"_s,
            u"csv:Text - txt - csv (StarCalc):44,34,76,1"_s,
            u"--outdir"_s,
            out.path(),
        };
        if (!inputFilter.isEmpty())
            arguments << u"--infilter=%1"_s.arg(inputFilter);
        arguments << file;
        QProcess process;
        process.start(u"soffice"_s, arguments);
        EXPECT_TRUE(process.waitForFinished(180000));
        const QStringList made = QDir(out.path()).entryList({ u"*.csv"_s }, QDir::Files);
        EXPECT_EQ(made.size(), 1) << process.readAllStandardError().toStdString();
        return made.isEmpty() ? QByteArray() : fileBytes(QDir(out.path()).filePath(made.first()));
    }

    QTemporaryDir m_folder;
    QTemporaryDir m_temporary;
    QByteArray m_previousTemporary;
};

TEST_F(ExcelExportActionTest, XLSXHoldsTheCellsAndTheirLook)
{
    QString undoName;
    const VKTActionResultPtr result = perform(0, ';', path(u"table.xlsx"_s), nullptr, &undoName);
    ASSERT_TRUE(result && result->hasCompleted())
        << result->error().debugDescription().toStdString();
    EXPECT_EQ(undoName, u"Export Data"_s);
    EXPECT_TRUE(workbookFiles().isEmpty());
    EXPECT_EQ(targetFolder(), QStringList { u"table.xlsx"_s });

    const QJsonObject read = python(uR"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
ws = book.worksheets[0]
cell = lambda r, c: ws.cell(row=r, column=c)
print(json.dumps({
    "sheets": book.sheetnames,
    "header": [cell(1, c).value for c in range(1, 4)],
    "bold": [bool(cell(1, c).font.b) for c in range(1, 4)],
    "emptyRow": [cell(2, c).value for c in range(1, 4)],
    "row3": [cell(3, c).value for c in range(1, 4)],
    "row4": [cell(4, c).value for c in range(1, 4)],
    "row4Types": [cell(4, c).data_type for c in range(1, 4)],
    "integerType": cell(3, 3).data_type,
    "merged": sorted(str(m) for m in ws.merged_cells.ranges),
    "freeze": ws.freeze_panes,
    "widths": [int(ws.column_dimensions[c].width) for c in "ABC"],
}))
)"_s,
                                    path(u"table.xlsx"_s));
    EXPECT_EQ(read[u"sheets"_s].toArray().first().toString(), u"Table"_s);
    EXPECT_EQ(read[u"sheets"_s].toArray().size(), 2);
    EXPECT_EQ(read[u"header"_s].toArray(), QJsonArray({ u"Code"_s, u"Two\nlines"_s, u"Count"_s }));
    EXPECT_EQ(read[u"bold"_s].toArray(), QJsonArray({ true, true, true }));
    EXPECT_EQ(read[u"emptyRow"_s].toArray(),
              QJsonArray({ QJsonValue(), QJsonValue(), QJsonValue() }));
    EXPECT_EQ(read[u"row3"_s].toArray(), QJsonArray({ u"A & <b> \"q\" 's"_s, QJsonValue(), -3 }));
    EXPECT_EQ(read[u"integerType"_s].toString(), u"n"_s);
    // Text that looks like a formula is a string cell, never a formula.
    EXPECT_EQ(read[u"row4"_s].toArray(), QJsonArray({ formulaText, u"@SUM(1)"_s, u"-1+2"_s }));
    EXPECT_EQ(read[u"row4Types"_s].toArray(), QJsonArray({ u"s"_s, u"s"_s, u"s"_s }));
    EXPECT_EQ(read[u"merged"_s].toArray(), QJsonArray({ u"A5:D5"_s, u"A6:F6"_s }));
    EXPECT_EQ(read[u"freeze"_s].toString(), u"B2"_s);
    EXPECT_EQ(read[u"widths"_s].toArray(), QJsonArray({ 30, 20, 11 }));
}

TEST_F(ExcelExportActionTest, ODSHoldsTheCellsAsStrings)
{
    const VKTActionResultPtr result = perform(2, ';', path(u"table.ods"_s));
    ASSERT_TRUE(result && result->hasCompleted())
        << result->error().debugDescription().toStdString();
    const QJsonObject read = python(uR"(
import json, sys
from odf.opendocument import load
from odf.table import Table, TableRow, TableCell
from odf import teletype
doc = load(sys.argv[1])
tables = doc.spreadsheet.getElementsByType(Table)
def cells(row):
    out = []
    for c in row.getElementsByType(TableCell):
        out.append({"text": "\n".join(teletype.extractText(p) for p in c.childNodes),
                    "type": c.getAttribute("valuetype"),
                    "formula": c.getAttribute("formula"),
                    "span": c.getAttribute("numbercolumnsspanned")})
    return out
rows = tables[0].getElementsByType(TableRow)
print(json.dumps({"names": [t.getAttribute("name") for t in tables],
                  "rows": [cells(r) for r in rows]}))
)"_s,
                                    path(u"table.ods"_s));
    EXPECT_EQ(read[u"names"_s].toArray().first().toString(), u"Table"_s);
    const QJsonArray rows = read[u"rows"_s].toArray();
    ASSERT_GE(rows.size(), 6);
    EXPECT_EQ(rows[0].toArray()[1].toObject()[u"text"_s].toString(), u"Two\nlines"_s);
    EXPECT_EQ(rows[2].toArray()[0].toObject()[u"text"_s].toString(), u"A & <b> \"q\" 's"_s);
    EXPECT_EQ(rows[2].toArray()[2].toObject()[u"type"_s].toString(), u"float"_s);
    for (const QJsonValue &value : rows[3].toArray()) {
        SCOPED_TRACE(value.toObject()[u"text"_s].toString().toStdString());
        EXPECT_EQ(value.toObject()[u"type"_s].toString(), u"string"_s);
        EXPECT_TRUE(value.toObject()[u"formula"_s].isNull()
                    || value.toObject()[u"formula"_s].toString().isEmpty());
    }
    EXPECT_EQ(rows[3].toArray()[0].toObject()[u"text"_s].toString(), formulaText);
    EXPECT_EQ(rows[4].toArray()[0].toObject()[u"span"_s].toString(), u"4"_s);
    EXPECT_EQ(rows[5].toArray()[0].toObject()[u"span"_s].toString(), u"6"_s);
}

// Each delimiter the save panel offers; text a spreadsheet program would take for a formula
// starts with an apostrophe, a typed negative number does not; RFC 4180 quoting.
TEST_F(ExcelExportActionTest, CSVWithEachDelimiterHoldsNoFormula)
{
    for (const char delimiter : { ',', ';', '\t' }) {
        SCOPED_TRACE(int(delimiter));
        const QString target = path(u"table-%1.csv"_s.arg(int(delimiter)));
        const VKTActionResultPtr result = perform(1, delimiter, target);
        ASSERT_TRUE(result && result->hasCompleted());
        const QByteArray d(1, delimiter);
        const QByteArray expected = "\xEF\xBB\xBF"
                                    "Code"
            + d + "\"Two\nlines\"" + d + "Count" + d + d + d + "\r\n" + d + d + d + d + d + "\r\n"
            + "\"A & <b> \"\"q\"\" 's\"" + d + d + "-3" + d + d + d + "\r\n"
            + "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"" + d + "'@SUM(1)" + d + "'-1+2" + d + d
            + d + "\r\n" + "four" + d + d + d + d + d + "\r\n" + "six" + d + d + d + d + d + "\r\n";
        EXPECT_EQ(fileBytes(target), expected);
    }
}

// The office opens each kind and reads the formula-looking text back as text.
TEST_F(ExcelExportActionTest, TheOfficeReadsEachFormatBackAsText)
{
    ASSERT_TRUE(perform(0, ';', path(u"table.xlsx"_s))->hasCompleted());
    ASSERT_TRUE(perform(2, ';', path(u"table.ods"_s))->hasCompleted());
    ASSERT_TRUE(perform(1, ',', path(u"table.csv"_s))->hasCompleted());
    const struct
    {
        const char *file;
        const char *filter;
    } cases[] = { { "table.xlsx", "" }, { "table.ods", "" }, { "table.csv", "CSV:44,34,76,1" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray csv
            = officeCSV(path(QString::fromUtf8(c.file)), QString::fromUtf8(c.filter));
        EXPECT_TRUE(csv.contains("Code")) << csv.toStdString();
        EXPECT_TRUE(csv.contains("HYPERLINK(\"\"http://x\"\",\"\"y\"\")")) << csv.toStdString();
        EXPECT_TRUE(csv.contains("@SUM(1)")) << csv.toStdString();
    }
}

// A Cancel noticed after the writer has written leaves an existing target as it was and no
// other file; a Cancel before leaves nothing either.
TEST_F(ExcelExportActionTest, CancelLeavesTheTargetAsItWas)
{
    const QString target = path(u"table.xlsx"_s);
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    CancelAfterWritingMonitor afterWriting;
    const VKTActionResultPtr late = perform(0, ';', target, &afterWriting);
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->isCancelled());
    EXPECT_EQ(fileBytes(target), "old");
    EXPECT_EQ(targetFolder(), QStringList { u"table.xlsx"_s });
    EXPECT_TRUE(workbookFiles().isEmpty());

    VKTProgressMonitor early;
    early.cancel();
    const VKTActionResultPtr cancelled = perform(1, ';', path(u"new.csv"_s), &early);
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancelled->isCancelled());
    EXPECT_EQ(targetFolder(), QStringList { u"table.xlsx"_s });
}

// A writer failure is the writer's error, described in the converter's words, and keeps exactly
// the workbook file; the workbook file that cannot be written and the rename that fails are the
// file system's errors, the target untouched and nothing left beside it.
TEST_F(ExcelExportActionTest, FailuresAreTheirOwnErrorsAndLeaveTheTarget)
{
    const VKTActionResultPtr writer = perform(1, ';', path(u"missing/table.csv"_s));
    ASSERT_TRUE(writer);
    EXPECT_FALSE(writer->hasCompleted());
    EXPECT_EQ(writer->error().code(), 262);
    // What the alert shows is the converter's own account, not the bare domain and code.
    const QString shown = writer->error().localizedDescription();
    EXPECT_TRUE(shown.startsWith(u"The spreadsheet cannot be written"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(u" (Error code: 262)"_s)) << shown.toStdString();
    const QStringList kept = workbookFiles();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(fileBytes(QDir(m_temporary.path()).filePath(kept.first())), workbook.toUtf8());
    QFile::remove(QDir(m_temporary.path()).filePath(kept.first()));

    const QString target = path(u"table.csv"_s);
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const struct
    {
        FaultStep step;
        int error;
    } cases[] = { { FaultStep::WriteData, ENOSPC },
                  { FaultStep::SyncFile, EIO },
                  { FaultStep::RenameIntoPlace, EACCES } };
    for (const auto &c : cases) {
        SCOPED_TRACE(Platform::FileSystem::faultStepName(c.step).toStdString());
        const Platform::FileSystem::ScopedFaultHook hook(
            [&](FaultStep step, const QString &) { return step == c.step ? c.error : 0; });
        const VKTActionResultPtr result = perform(1, ';', target);
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->hasCompleted());
        EXPECT_FALSE(result->isCancelled());
        EXPECT_EQ(result->error().code(), c.error);
        EXPECT_EQ(fileBytes(target), "old");
        EXPECT_EQ(targetFolder(), QStringList { u"table.csv"_s });
        EXPECT_TRUE(workbookFiles().isEmpty());
    }
}

// A sheet of more than 100,000 cells is written a row at a time (its strings inline, no shared
// string table) and still holds every cell, its bold frozen header, its widths and the merge of
// its spanning cell.
TEST_F(ExcelExportActionTest, ALargeSheetIsWrittenRowByRow)
{
    QString large = uR"(<?xml version='1.0' encoding='UTF-8'?>
<workbook><sheet name="Large"><row freeze="true"><col width="30"><bold>Name</bold></col><col><bold>Count</bold></col><col/><col/><col/></row>
)"_s;
    for (int r = 1; r <= 20001; ++r)
        large += u"<row><col>row %1</col><col type=\"integer\">%1</col><col>=%1</col><col>b</col>"
                 "<col>c</col></row>\n"_s.arg(r);
    large += u"<row><col>last</col><col span=\"3\">across</col><col>after</col></row>\n"
             "</sheet></workbook>\n"_s;
    const QString target = path(u"large.xlsx"_s);
    VKTExcelExportAction action(VKTExcelExport::makeWithXMLString(large, 20003, 5), 0, ';',
                                QUrl::fromLocalFile(target));
    VKTActionContext context;
    VKTProgressMonitor monitor;
    VKTActionResultPtr result;
    monitor.performBlock([&] { result = action.performWithContext(context); });
    ASSERT_TRUE(result && result->hasCompleted())
        << result->error().debugDescription().toStdString();
    const QJsonObject read = python(uR"(
import json, sys, zipfile, openpyxl
package = zipfile.ZipFile(sys.argv[1])
sheet = package.read("xl/worksheets/sheet1.xml").decode()
book = openpyxl.load_workbook(sys.argv[1])
ws = book.worksheets[0]
print(json.dumps({
    "inline": "inlineStr" in sheet,
    "shared": "xl/sharedStrings.xml" in package.namelist(),
    "rows": ws.max_row,
    "last": [ws.cell(row=20002, column=c).value for c in range(1, 4)],
    "bold": bool(ws.cell(row=1, column=1).font.b),
    "freeze": ws.freeze_panes,
    "width": int(ws.column_dimensions["A"].width),
    "merged": [str(r) for r in ws.merged_cells.ranges],
    "across": [ws.cell(row=20003, column=c).value for c in (2, 5)],
}))
)"_s,
                                    target);
    EXPECT_TRUE(read[u"inline"_s].toBool());
    EXPECT_FALSE(read[u"shared"_s].toBool());
    EXPECT_EQ(read[u"rows"_s].toInt(), 20003);
    EXPECT_EQ(read[u"last"_s].toArray(), QJsonArray({ u"row 20001"_s, 20001, u"=20001"_s }));
    EXPECT_TRUE(read[u"bold"_s].toBool());
    EXPECT_EQ(read[u"freeze"_s].toString(), u"A2"_s);
    EXPECT_EQ(read[u"width"_s].toInt(), 30);
    EXPECT_EQ(read[u"merged"_s].toArray(), QJsonArray({ u"B20003:D20003"_s }));
    EXPECT_EQ(read[u"across"_s].toArray(), QJsonArray({ u"across"_s, u"after"_s }));
}

} // namespace

// The converter program's sheet modes at size: importExcel of a 10,000-row × 20-column XLSX to
// its row file (the program run as the bridge runs it), against libxml2's reader going through
// the sheet part alone, already unzipped, in memory: goal ratio at most 3. The survey mode on the
// same sheet writes its case files within 10 s (counter "survey_s" beside "survey_limit_s").
// The spreadsheet writer: workbook XML of 100,000 cells written as XLSX by the program, against
// libxlsxwriter writing the same cells from memory: goal ratio at most 1.5.

#include "Platform/Archiving/ZipArchive.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <libxml/xmlreader.h>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace {

// The count takes in the header: row 1 holds the questions, so 9,999 rows of answers follow and
// the sheet has 200,000 cells.
constexpr int rowCount = 10000;
constexpr int columnCount = 20;

// Builds the sheet part from the row and column numbers alone, so the same bytes come out every
// run. The header's texts stand inline in the cells; the rows below take their texts from the
// shared strings. No cell carries a reference, so its place in the row is its column.
QByteArray sheetPart()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://"
                     "schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    xml += "<row r=\"1\">";
    for (int c = 0; c < columnCount; ++c)
        xml += "<c t=\"inlineStr\"><is><t>Question " + QByteArray::number(c + 1) + "</t></is></c>";
    xml += "</row>";
    for (int r = 2; r <= rowCount; ++r) {
        xml += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < columnCount; ++c) {
            // Odd columns hold numbers, even ones an index into the shared strings. Row 2 starts
            // with index 2 (2 % 100), then the number 2 (2 * 0.5 + 1).
            if (c % 2)
                xml += "<c><v>" + QByteArray::number(r * 0.5 + c) + "</v></c>";
            else
                xml += "<c t=\"s\"><v>" + QByteArray::number((r + c) % 100) + "</v></c>";
        }
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

// The 100 entries answer the indexes 0 to 99 that sheetPart() makes with % 100; change one count
// and the other must follow.
QByteArray sharedStringsPart()
{
    QByteArray xml = "<sst>";
    for (int i = 0; i < 100; ++i)
        xml += "<si><t>An answer of some words, number " + QByteArray::number(i) + "</t></si>";
    return xml + "</sst>";
}

// The id rId1 ties the sheet in the workbook part to its file through the relationships part, so
// it must be the same in both. The first step that fails ends the chain and gives false.
bool writeWorkbook(const QString &path, const QByteArray &sheet)
{
    Platform::ZipArchive archive;
    return archive.create(path)
        && archive.addData("<workbook xmlns:r=\"r\"><sheets><sheet r:id=\"rId1\"/></sheets>"
                           "</workbook>",
                           u"xl/workbook.xml"_s)
        && archive.addData("<Relationships><Relationship Id=\"rId1\" "
                           "Target=\"worksheets/sheet1.xml\"/></Relationships>",
                           u"xl/_rels/workbook.xml.rels"_s)
        && archive.addData(sheet, u"xl/worksheets/sheet1.xml"_s)
        && archive.addData(sharedStringsPart(), u"xl/sharedStrings.xml"_s) && archive.close();
}

QString converterPath()
{
    // Unset and empty count alike: both fall back to the path compiled in.
    const QString path = qEnvironmentVariable("VKT_CONVERTER_PATH");
    return path.isEmpty() ? QStringLiteral(TAVREL_CONVERTER_PROGRAM) : path;
}

// Seconds of one run of the program in \a mode, in a fresh private request folder.
double runMode(const QString &input, const QString &mode, bool *succeeded)
{
    // The folder and what the program left in it are removed when the function returns, after the
    // seconds are taken, so clearing up is not in the figure.
    QTemporaryDir request;
    QFile::setPermissions(request.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The clock covers the start of the process as well as its work, up to its end or the two
    // minutes of the wait.
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(converterPath(), { input, request.path(), mode });
    process.waitForFinished(120000);
    // The exit code alone is not enough: the reply must be on standard output too, which a program
    // that never started cannot have written.
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    *succeeded = process.exitCode() == 0 && process.readAllStandardOutput().contains("return: 0");
    return seconds;
}

double readWithLibxml(const QByteArray &sheet)
{
    QElapsedTimer timer;
    timer.start();
    // The reader pulls the nodes from the bytes in memory and makes nothing of them; unzipping and
    // reading a file are no part of this time.
    xmlTextReaderPtr reader = xmlReaderForMemory(sheet.constData(), int(sheet.size()), nullptr,
                                                 nullptr, XML_PARSE_NONET);
    int nodes = 0;
    while (xmlTextReaderRead(reader) == 1)
        ++nodes;
    xmlFreeTextReader(reader);
    // Keeps the count in use, so that the compiler cannot drop the work behind it.
    benchmark::DoNotOptimize(nodes);
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_ConverterSheet_ImportExcelAgainstLibxml(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString input = folder.filePath(u"answers.xlsx"_s);
    const QByteArray sheet = sheetPart();
    if (!writeWorkbook(input, sheet)) {
        state.SkipWithError("the workbook could not be written");
        return;
    }
    double programSeconds = 0;
    double libxmlSeconds = 0;
    double surveySeconds = 0;
    bool succeeded = true;
    for (auto _ : state) {
        bool ran = false;
        // Each call of runMode() overwrites the flag, so it is folded into the result before the
        // next one. One failed run marks the whole benchmark.
        programSeconds += runMode(input, u"importExcel"_s, &ran);
        succeeded = succeeded && ran;
        libxmlSeconds += readWithLibxml(sheet);
        surveySeconds += runMode(input, u"survey"_s, &ran);
        succeeded = succeeded && ran;
    }
    if (!succeeded)
        state.SkipWithError("the program failed");
    const double iterations = double(state.iterations());
    state.counters["importExcel_s"] = programSeconds / iterations;
    state.counters["libxml_s"] = libxmlSeconds / iterations;
    // The ratio is taken from the sums over all iterations: 1.2 s against 0.6 s gives 2, within
    // the limit of 3.
    state.counters["ratio"] = libxmlSeconds > 0 ? programSeconds / libxmlSeconds : 0;
    state.counters["limit"] = 3;
    state.counters["survey_s"] = surveySeconds / iterations;
    state.counters["survey_limit_s"] = 10;
    state.counters["sheet_bytes"] = double(sheet.size());
}
BENCHMARK(BM_ConverterSheet_ImportExcelAgainstLibxml)->Iterations(3)->Unit(benchmark::kMillisecond);

constexpr int writtenRows = 10000;
constexpr int writtenColumns = 10;

// The text of cell \a c of row \a r: every other one a number.
QByteArray writtenCell(int r, int c)
{
    // Cell 1 of row 1 is 8 (1 * 7 + 1), cell 0 is "Answer 1". Both writers take their cells from
    // here, so they write the same values.
    return c % 2 ? QByteArray::number(r * 7 + c) : "Answer " + QByteArray::number((r + c) % 500);
}

QByteArray workbookXML()
{
    QByteArray xml = "<?xml version='1.0' encoding='UTF-8'?>\n<workbook>\n <sheet name=\"Data\">\n";
    xml += "  <row freeze=\"true\">";
    for (int c = 0; c < writtenColumns; ++c)
        xml += "<col width=\"20\"><bold>Column " + QByteArray::number(c + 1) + "</bold></col>";
    xml += "</row>\n";
    for (int r = 1; r < writtenRows; ++r) {
        xml += "  <row>";
        // The integer type goes to the odd columns, the ones where writtenCell() gives a number;
        // the two tests must agree.
        for (int c = 0; c < writtenColumns; ++c)
            xml += (c % 2 ? "<col type=\"integer\">" : "<col>") + writtenCell(r, c) + "</col>";
        xml += "</row>\n";
    }
    return xml + " </sheet>\n</workbook>\n";
}

double writeWithLibxlsxwriter(const QString &path)
{
    // The cells ready in memory, as the program holds them once read.
    std::vector<QByteArray> texts;
    // Filled row by row, as the loop below reads it: cell 3 of row 2 is at 2 * 10 + 3 = 23.
    texts.reserve(size_t(writtenRows) * writtenColumns);
    for (int r = 0; r < writtenRows; ++r)
        for (int c = 0; c < writtenColumns; ++c)
            texts.push_back(r == 0 ? "Column " + QByteArray::number(c + 1) : writtenCell(r, c));
    QElapsedTimer timer;
    timer.start();
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Data");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    // Width, bold header and frozen first row repeat what workbookXML() asks of the program.
    worksheet_set_column(sheet, 0, writtenColumns - 1, 20, nullptr);
    for (int r = 0; r < writtenRows; ++r) {
        for (int c = 0; c < writtenColumns; ++c) {
            const QByteArray &text = texts[size_t(r) * writtenColumns + size_t(c)];
            // The header row is text in every column, so the odd columns hold numbers from row 1
            // on.
            if (r > 0 && c % 2)
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), text.toDouble(), nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.constData(),
                                       r == 0 ? bold : nullptr);
        }
    }
    worksheet_freeze_panes(sheet, 1, 0);
    // Closing writes the file and frees the book with its sheet and format, so it comes last and
    // before the clock is read.
    workbook_close(book);
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_ConverterSheet_WriteXLSXAgainstLibxlsxwriter(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString input = folder.filePath(u"workbook.xml"_s);
    {
        // The block ends the file's life, which flushes and closes it before the program reads it.
        QFile file(input);
        const QByteArray xml = workbookXML();
        if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size()) {
            state.SkipWithError("the workbook XML could not be written");
            return;
        }
    }
    double programSeconds = 0;
    double librarySeconds = 0;
    bool succeeded = true;
    for (auto _ : state) {
        const QString target = folder.filePath(u"written.xlsx"_s);
        // Without this, the file of an earlier iteration could pass the size check below.
        QFile::remove(target);
        bool ran = false;
        // Percent encoding keeps the slashes but turns a space into %20 and a single quote into
        // %27, so the path cannot end the quoted argument early.
        programSeconds += runMode(
            input,
            u"writeExcelXML='%1'"_s.arg(QString::fromLatin1(QUrl::toPercentEncoding(target, "/"))),
            &ran);
        succeeded = succeeded && ran && QFileInfo(target).size() > 0;
        librarySeconds += writeWithLibxlsxwriter(folder.filePath(u"direct.xlsx"_s));
    }
    if (!succeeded)
        state.SkipWithError("the program failed");
    const double iterations = double(state.iterations());
    state.counters["program_s"] = programSeconds / iterations;
    state.counters["libxlsxwriter_s"] = librarySeconds / iterations;
    state.counters["ratio"] = librarySeconds > 0 ? programSeconds / librarySeconds : 0;
    state.counters["limit"] = 1.5;
    state.counters["cells"] = double(writtenRows) * writtenColumns;
}
BENCHMARK(BM_ConverterSheet_WriteXLSXAgainstLibxlsxwriter)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // No event loop is run: runMode() waits for its process with a blocking call.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Feeds arbitrary bytes to the converter program's reader of workbook XML, the input of its
// spreadsheet writers, and to the count of cells taken on those bytes before reading. A workbook
// that is read stays within the reader's bounds, and what the writers make of it in memory
// holds: the CSV text is UTF-8 with its byte-order mark, the content part of the spreadsheet
// document is well-formed XML, the sheet names are unique and short enough.

#include "SpreadsheetWriters.h"
#include "WorkbookXML.h"

#include "Platform/XML/XMLEventParser.h"

#include <QSet>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace VKTConverterProgram;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The count taken on the bytes before reading stays within them.
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qint64 counted = largestSheetCellCount(bytes);
    if (counted < 0 || counted > qint64(size) / 4)
        std::abort();

    WorkbookLimits limits;
    limits.maximumRows = 2000;
    limits.maximumColumns = 200;
    limits.maximumCells = 20000;
    limits.maximumCellLength = 4096;
    Workbook workbook;
    QString problem;
    if (!readWorkbookXML(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)),
                         &workbook, &problem, limits)) {
        if (problem.isEmpty())
            std::abort();
        return 0;
    }
    qint64 cells = 0;
    for (const WorkbookSheet &sheet : workbook.sheets) {
        if (sheet.rows.size() > limits.maximumRows)
            std::abort();
        for (const WorkbookRow &row : sheet.rows) {
            qint64 columns = 0;
            for (const WorkbookCell &cell : row.cells)
                columns += cell.span;
            cells += row.cells.size();
            if (columns > limits.maximumColumns)
                std::abort();
        }
    }
    if (cells > limits.maximumCells)
        std::abort();

    const QByteArray csv = csvBytes(workbook, QChar(u';'));
    if (!csv.startsWith("\xEF\xBB\xBF"))
        std::abort();
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)utf8.decode(csv);
    if (utf8.hasError())
        std::abort();

    Platform::XMLEventHandler handler;
    Platform::XMLEventParser parser(handler);
    if (!parser.parse(odsContentXML(workbook)))
        std::abort();

    QSet<QString> seen;
    for (const QString &name : sheetNames(workbook)) {
        if (name.isEmpty() || name.size() > 31 || seen.contains(name.toLower()))
            std::abort();
        seen.insert(name.toLower());
    }
    return 0;
}

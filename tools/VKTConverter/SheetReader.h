#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace VKTConverterProgram {

// What a sheet reader accepts. The defaults are the bounds of the workbook formats themselves
// (rows and columns) and what one import can hold in memory.
struct SheetLimits
{
    qint64 maximumRows = 1048576;
    qint64 maximumColumns = 16384;
    // Cells held, the empty ones before a cell of its row included.
    qint64 maximumCells = 5000000;
    // Characters of one cell.
    qint64 maximumCellLength = 1 << 20;
    // Bytes of a file read whole (a CSV or XLS file) or of one part of a workbook (its sheet, its
    // shared strings), uncompressed.
    qint64 maximumPartBytes = qint64(256) * 1024 * 1024;
    // Memory the XLS library may take while it opens a workbook: it sets up the grid every
    // sheet declares (up to 65,536 × 256 cells each), whatever the sheet holds.
    qint64 maximumXLSMemoryBytes = qint64(2) * 1024 * 1024 * 1024;
};

// The first sheet of a workbook: its rows of cell texts, in order, without trailing empty cells
// and without trailing empty rows.
struct Sheet
{
    QList<QStringList> rows;
};

struct SheetReadOptions
{
    // The CSV separator; a null QChar: found from the text.
    QChar separator;
    // The CSV code page ("encoding=<code page>"); none: from the byte-order mark, else UTF-8,
    // else Windows-1252.
    std::optional<quint32> codePage;
    SheetLimits limits;
};

/*!
    \brief Reads the first sheet of an XLSX, ODS or XLS workbook or a CSV file into cell texts.

    The kind is taken from the content (a zip archive holding a workbook part or a spreadsheet
    document, a compound file, else text), never from the name. Cells become text as a reader
    of the sheet sees them: shared and inline strings as written; numbers with the decimals and
    percent sign of their format, without digit grouping; dates and times as "yyyy-MM-dd",
    "HH:mm:ss" or "yyyy-MM-dd HH:mm:ss"; booleans "TRUE" and "FALSE"; errors as their code
    ("#N/A"); formulas as their last value.

    Everything is bounded (SheetLimits, and the zip reader's own limits); a file past a bound,
    damaged, not well-formed or in an encoding that does not decode fails with a sentence in
    \a problem, and \a sheet is left as it was.
*/
bool readSheet(const QString &path, const SheetReadOptions &options, Sheet *sheet,
               QString *problem);

// The pieces, for the tests and the fuzz target.
bool readCSV(QByteArrayView bytes, const SheetReadOptions &options, Sheet *sheet, QString *problem);
// A workbook's sheet part given its shared strings part, its styles part and whether the
// workbook counts days from 1904 (each part may be empty).
bool readSpreadsheetMLParts(QByteArrayView sheetPart, QByteArrayView sharedStringsPart,
                            QByteArrayView stylesPart, bool date1904, const SheetLimits &limits,
                            Sheet *sheet, QString *problem);
// The content part of a spreadsheet document.
bool readOpenDocumentContent(QByteArrayView contentPart, const SheetLimits &limits, Sheet *sheet,
                             QString *problem);

// The text of a CSV file of the code page given, or found as readSheet() does. A null string
// and \a problem when it does not decode.
QString decodeCSVText(QByteArrayView bytes, std::optional<quint32> codePage, QString *problem);
// The separator a CSV text uses most consistently: ',', ';' or a tab (',' when none shows).
QChar sniffSeparator(QStringView text);

} // namespace VKTConverterProgram

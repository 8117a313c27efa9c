#pragma once

#include "WorkbookXML.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

namespace VKTConverterProgram {

class ReplyWriter;
struct ConverterRequest;

// Whether the request is one of the spreadsheet writers' ("writeExcelXML", "writeCSV",
// "writeOpenOffice").
bool isSpreadsheetRequest(const ConverterRequest &request);
// Reads the request's workbook XML and writes the spreadsheet the request names: "max:", a
// "done: 1" per step, "url:" of the written file and "return: 0"; or, when the workbook cannot
// be read or the file cannot be written, a "warning:" and an "exceptionInfo:" with the reason,
// and no file at the target (an older one there stays as it was). Answers the exit status.
int runSpreadsheetWriter(const ConverterRequest &request, ReplyWriter &replies);

// The names the sheets get: unnamed ones "Sheet<n>", the characters : \ / ? * [ ] as "_", at
// most 31 characters, each name once (a later one numbered).
QStringList sheetNames(const Workbook &workbook);

// The writers, each into \a path (written whole: the caller moves it into place).
// XLSX through libxlsxwriter from the workbook XML file at \a workbookPath, each cell written as
// it is read (\a read is called once all are, before the file is made); \a scratchFolder takes
// libxlsxwriter's temporary files. A workbook with a sheet of more than 100,000 cells is
// written in constant-memory mode, and then without the bound of \a limits on its cells. A
// workbook that cannot be read leaves no file.
bool writeXLSXFile(const QString &workbookPath, const QString &path, const QString &scratchFolder,
                   QString *problem, const std::function<void()> &read = {},
                   const WorkbookLimits &limits = {});
// The first sheet as CSV (RFC 4180: fields with the delimiter, a quote or a line break quoted,
// quotes doubled, CRLF between records), UTF-8 with a byte-order mark. Every record has as
// many fields as the widest row.
QByteArray csvBytes(const Workbook &workbook, QChar delimiter);
// An OpenDocument spreadsheet: the mimetype entry first and stored, then content, styles,
// settings (frozen rows and columns) and the manifest.
bool writeODS(const Workbook &workbook, const QString &path, QString *problem);
// The content part of the OpenDocument spreadsheet.
QByteArray odsContentXML(const Workbook &workbook);

} // namespace VKTConverterProgram

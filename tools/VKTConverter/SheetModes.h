#pragma once

#include "SheetReader.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace VKTConverterProgram {

class ReplyWriter;
struct ConverterRequest;

// Whether \a mode is one of the sheet modes: "importExcel", "importCodeBook",
// "importDocumentGroups", "survey".
bool isSheetMode(const QString &mode);
// Reads the request's sheet and writes the mode's files into the request folder; replies
// "max:", a "done:" per item, "url:" of each result and "return: 0", or, when the sheet cannot
// be read or a file cannot be written, a "warning:" and an "exceptionInfo:" with the reason and
// no result file. Answers the exit status.
int runSheetMode(const ConverterRequest &request, ReplyWriter &replies);

// The files of the modes, built from a sheet (docs/converter.md, "Sheet modes").
// importExcel: every row, the first frozen.
QByteArray rowXML(const Sheet &sheet);
// importCodeBook: a "code" record for the first row (the header; the import skips it when
// asked to) and for every later row that has a cell.
QByteArray codeListXML(const Sheet &sheet, qint64 *records = nullptr);
// importDocumentGroups: a "document" per row after the header that names a document.
QByteArray documentGroupsXML(const Sheet &sheet, qint64 *documents = nullptr);

// survey: one case per row after the header that has a cell.
struct SurveyCase
{
    qint64 position = 0; // from 1
    QString contentName; // the case's text, QHTML2 ("case-0001.html")
    QByteArray content;
    QString caseName; // the case file beside it ("case-0001.xml")
    QByteArray caseXML;
};
// \a folder is where the files are to lie: the case files name their content by path.
QList<SurveyCase> surveyCases(const Sheet &sheet, const QString &folder);

} // namespace VKTConverterProgram

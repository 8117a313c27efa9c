#pragma once

#include <QByteArray>
#include <QString>

namespace VKTConverterProgram {

class ReplyWriter;
struct ConverterRequest;

// Whether the request is one of the report writers' ("exportDOC", "exportDOCX", "exportPDF",
// "exportOpenOffice", "exportHTML") or the HTML-to-DOCX conversion ("convertHTMLTo").
bool isReportRequest(const ConverterRequest &request);

/*!
    \brief Writes the request's report (an XHTML or HTML file) as the document its option names
    (docs/converter.md): DOC, DOCX, PDF and OpenDocument text through the office's HTML import
    (headless, a private profile in the request folder, a process group of its own), HTML as a
    cleaned copy; "convertHTMLTo" as DOCX. The pictures the page names beside it, or as data:
    addresses, go into the document itself.

    Replies "max: 3", a "done: 1" per step, then "url:" of the target and "return: 0". The file
    is written whole in the request folder and put in place beside the target at the end; a
    failure leaves what was at the target: an input that cannot be read "exception: 2", one that
    is no page (binary bytes) 1, one too large 12, the office's failure 4; a target that is no
    absolute path or cannot be written "warning:" and "exceptionInfo:" with the reason. Answers
    the exit status.
*/
int runReportWriter(const ConverterRequest &request, ReplyWriter &replies);

// The page of a report as the HTML export writes it: scripts, frames, embedded objects, event
// attributes, script addresses and styles that load something removed; a charset declared.
QByteArray cleanedReportPage(const QByteArray &page, const QString &pictureFolder);

} // namespace VKTConverterProgram

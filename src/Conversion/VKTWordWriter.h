#pragma once

#include "Conversion/VKTConverterWriter.h"

#include <QList>
#include <QUrl>

/*!
    \brief Writes a report (the XHTML file a report action writes) as a document through the
    converter program: format 0 DOC ("exportDOC"), 1 DOCX ("exportDOCX"), 2 PDF ("exportPDF"),
    3 OpenDocument text ("exportOpenOffice"), 4 HTML ("exportHTML"); 5 or more passes the child
    only its two positional arguments. The target path reaches the program percent-encoded, a
    "'" as "%27".

    The run and its outcome are the writers' (VKTConverterWriter): true once the target is
    written whole; a failure keeps the file that was there. An "exception:" reply is described
    ("Unknown file format.", "Cannot parse report.", "Out of memory.", else "Error exporting
    report.", each with "(Error code: 275)") while the error carries 262. A "url:" reply naming
    the target sets outputFile() and adds it to the documents list when one is given; any other
    path is refused.

    \note One run at a time; the calling thread waits for the program's end.
*/
class VKTWordWriter : public VKTConverterWriter
{
public:
    enum Format : quint64 {
        FormatDOC = 0,
        FormatDOCX = 1,
        FormatPDF = 2,
        FormatOpenOffice = 3,
        FormatHTML = 4,
    };

    VKTWordWriter();
    ~VKTWordWriter() override;

    // exportWord:toDocument:format:error:
    bool exportWord(const QUrl &reportURL, const QUrl &targetURL, quint64 format,
                    Platform::Error *error);
    // exportWord:toDocument:format:documents:error: — \a documents (not owned, may be null)
    // receives the file of every "url:" reply.
    bool exportWord(const QUrl &reportURL, const QUrl &targetURL, quint64 format,
                    QList<QUrl> *documents, Platform::Error *error);
    // exportData:toDocument:format:error:
    bool exportData(const QUrl &reportURL, const QUrl &targetURL, quint64 format,
                    Platform::Error *error);

protected:
    QList<Reply> replies() const override;
    QString exceptionDescription(quint64 number) const override;
    void outputFileTaken(const QUrl &url) override;
};

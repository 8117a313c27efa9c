#pragma once

#include "Conversion/VKTConverterWriter.h"

#include <QUrl>

/*!
    \brief Turns the HTML of a text document into a DOCX file through the converter program
    ("convertHTMLTo", the target path as it is).

    The run and its outcome are the writers' (VKTConverterWriter): true once the DOCX file is
    written whole at the target; a failure keeps the file that was there. "url:" replies are not
    read. An "exception:" reply is described ("Unknown file format.", "Out of memory.", else
    "Error converting document.", each with "(Error code: 275)") while the error carries 262; an
    "exceptionInfo:" text is taken from the second character after its marker.

    \note One run at a time; the calling thread waits for the program's end.
*/
class VKTDocumentExporter : public VKTConverterWriter
{
public:
    VKTDocumentExporter();
    ~VKTDocumentExporter() override;

    // convertHTML:docxURL:error: — the HTML file \a htmlURL as a DOCX file at \a docxURL; false
    // with the error.
    bool convertHTML(const QUrl &htmlURL, const QUrl &docxURL, Platform::Error *error);

protected:
    QList<Reply> replies() const override;
    QString exceptionDescription(quint64 number) const override;
    qsizetype exceptionInfoOffset() const override { return 1; }
};

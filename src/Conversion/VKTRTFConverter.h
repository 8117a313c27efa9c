#pragma once

#include "Conversion/VKTConverterImporter.h"

/*!
    \brief Imports a word-processor document (DOC, DOCX, OpenDocument text, RTF …) as a QHTML2
    file with the pictures it holds, or a presentation (PPT, PPTX, OpenDocument presentation) as
    a PDF file, through the converter program with no mode.

    convert() runs the importer base with the warning text "Could not convert document." and
    hands back the result file, whatever the outcome. The replies are handled here ("done:",
    "exception:", "exceptionInfo:", "url:", "return:", "image:", "warning:", "max:", the first
    found):

    - "url:": an HTML result must pass the QHTML2 validator, else the import fails with
      "Document could not be converted for import. (Error code: 262)" and no file; a PDF
      result (a presentation's, read with Platform::PDFDocument) is taken as it is. A path
      outside the request folder is refused as by the base.
    - "image:": a picture of the document (a path of at least 4 characters inside the request
      folder).
    - "exception:" only when the marker begins within the first 30 characters of its line; the
      office documents' own table of messages (8 asks for the password, "Cancel" then fails the
      import without ending the child or cancelling the monitor).
    - "return: 0" finishes unless the run failed, "return: 1" finishes in any case, "return: -1"
      fails; a finished import without a result file fails too (a success must hand back a
      file).
    - The second "done:" names the progress task "Import document "<name>"".

    \note convert() runs on a background thread (the prompt waits for the main thread).
*/
class VKTRTFConverter final : public VKTConverterImporter
{
public:
    VKTRTFConverter();
    ~VKTRTFConverter() override;

    // convert:toDocument:files:error:
    bool convert(const QUrl &fileURL, QUrl *outputFile, QList<QUrl> *files, Platform::Error *error);

    QUrl outputFile() const { return m_outputFile; }
    quint64 doneCounter() const { return m_doneCounter; }
    QString documentName() const { return m_documentName; }

    // The stale log of an earlier import, which the library removes before a document import.
    static QString exceptionLogName();

protected:
    void checkFeedback(const QString &line) override;

private:
    void applyOfficeException(quint64 number);
    void takeResultFile(const QString &value);

    QUrl m_outputFile;
    bool m_startedTask = false;
    // The task of the latest "max:" has not been ended yet.
    bool m_taskOpen = false;
    QString m_documentName;
    quint64 m_doneCounter = 0;
};

#pragma once

#include "Conversion/VKTConverter.h"

#include <QUrl>

/*!
    \brief Writes a spreadsheet file from a workbook XML file through the converter program:
    format 0 an Excel workbook ("writeExcelXML"), 1 a CSV file with a delimiter ("writeCSV",
    "delimiter=<c>"), 2 an OpenDocument spreadsheet ("writeOpenOffice"); any other format passes
    the child only its two positional arguments.

    A run answers true once the program has written the target: it replied "return: 0", nothing
    of a failure ("exceptionInfo:", a launch that failed, the time limit) was recorded, and the
    target exists and is not empty. The program writes the file under a temporary name beside
    the target and renames it when complete, so the target is never a half file.

    Cancel on the monitor ends the program (its group) and fails the run; the caller checks
    the monitor afterwards. After a failure the writer logs five warnings: the error, the
    program's path, the arguments, the replies and the error output.

    \note One run at a time; the calling thread waits for the program's end.
*/
class VKTXLSWriter : public VKTConverter
{
public:
    enum Format : quint64 {
        FormatExcel = 0,
        FormatCSV = 1,
        FormatOpenOffice = 2,
    };

    VKTXLSWriter();
    ~VKTXLSWriter() override;

    // exportExcel:toDocument:error:, exportOpenOffice:toDocument:error:,
    // exportCSV:toDocument:delimiter:error:
    bool exportExcel(const QUrl &workbookURL, const QUrl &targetURL, Platform::Error *error);
    bool exportOpenOffice(const QUrl &workbookURL, const QUrl &targetURL, Platform::Error *error);
    bool exportCSV(const QUrl &workbookURL, const QUrl &targetURL, char16_t delimiter,
                   Platform::Error *error);
    // export:toDocument:format:delimiter:error:
    bool exportToDocument(const QUrl &workbookURL, const QUrl &targetURL, quint64 format,
                          char16_t delimiter, Platform::Error *error);

    // The file of the program's last "url:" reply that named the target, else empty.
    QUrl outputFile() const;
    void setOutputFile(const QUrl &url);

protected:
    void processOutput(const QString &text) override;
    void processErrorOutput(const QString &text) override;

private:
    void handleLine(const QString &line);

    QUrl m_outputFile;
    QString m_targetPath;
};

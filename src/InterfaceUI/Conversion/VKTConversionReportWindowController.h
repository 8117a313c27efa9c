#pragma once

#include "InterfaceUI/VKTWindowController.h"
#include "Platform/Foundation/Error.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>

class QLabel;
class QPushButton;
class QTextEdit;

namespace Platform {
class AttributedString;
} // namespace Platform

/*!
    \brief The window that reports the results of a document conversion: a title, a
    description, one row per conversion record and a Done button.

    The records (reportData) are the list under VKTConversionSummaryKey, each a variant map with
    "title", "userFacingDescription", "errorDescription", "time" (seconds) and "status". A row
    shows the title in bold, then the descriptions and "Processing time: 1.23s" (only for a time
    above 0), each on a line of its own, on the colour of the record's status (0 when it has
    none; no colour for a status other than 0 to 3). The detailed errors are kept with the
    report, not listed. Setting a property refreshes a window already loaded. showWindow() puts
    the window above normal windows (it floats) and makes it key; the window is not modal. Done
    (also Return or Enter) closes it and offers the issue report (done()); Export writes the rows
    as an RTF file and opens it (exportReport()).

    \note Main thread only.
*/
class VKTConversionReportWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    explicit VKTConversionReportWindowController(QObject *parent = nullptr);
    ~VKTConversionReportWindowController() override;

    QString reportTitle() const { return m_reportTitle; }
    void setReportTitle(const QString &title);
    QString reportDescription() const { return m_reportDescription; }
    void setReportDescription(const QString &description);
    QVariant reportData() const { return m_reportData; }
    void setReportData(const QVariant &data);
    QList<Platform::Error> detailedErrors() const { return m_detailedErrors; }
    void setDetailedErrors(const QList<Platform::Error> &errors);

    // The text of each record's row, its lines joined by line breaks.
    QStringList summaryLines() const;
    // The detailed errors' descriptions.
    QStringList errorLines() const;
    // The background of a row of \a status: white, green, yellow or red for 0 to 3, else none.
    [[nodiscard]] static std::optional<QColor> backgroundColorForConversionResultStatus(int status);

    // The text of one record's row: the title in the bold system font of the regular control
    // size, then the user-facing description, the error description and "Processing time:
    // %.2fs" (a time above 0), each on a new line, in the regular system font and indented 14
    // points; all in the interface's text colour on the record's status colour (none for a
    // status other than 0 to 3).
    [[nodiscard]] static Platform::AttributedString formatString(const QVariant &record);

    // "done:": closes the window, or ends its sheet with the return code 1 when it is shown as a
    // sheet. Then, when a record has a "preConversionURL", the modal alert "Please report these
    // conversion issues." with the single button "Create Report", after which the application
    // delegate (a VKTConversionIssueReporting) prepares the report with the records and the
    // detailed errors. No such record: no alert; no such delegate: no alert, a Warning line.
    // Last, the folders of copies the records point into (VKTPreConversionCopies) are removed,
    // whether the report was prepared or not; no other file is touched.
    void done();
    // "export:": the text of every row, the rows joined by line breaks (none after the last),
    // written atomically as RTF to a new file in the temporary folder, named by a new UUID with
    // the extension "rtf", then opened with the desktop's default application for it. When the
    // file cannot be written, a warning sheet on the window says "Could not create conversion
    // error report" and nothing opens. Answers the file's path, empty when it was not written.
    QString exportReport();

    void showWindow(QObject *sender) override;

protected:
    void loadWindow() override;

private:
    void offerIssueReport(const QVariantList &records, const QList<Platform::Error> &errors);
    void updateWindow();

    QString m_reportTitle;
    QString m_reportDescription;
    QVariant m_reportData;
    QList<Platform::Error> m_detailedErrors;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_descriptionLabel;
    QPointer<QTextEdit> m_rowsView;
    QPointer<QPushButton> m_doneButton;
    QPointer<QPushButton> m_exportButton;
};

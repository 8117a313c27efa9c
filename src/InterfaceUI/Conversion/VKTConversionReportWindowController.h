#pragma once

#include "InterfaceUI/VKTWindowController.h"
#include "Platform/Foundation/Error.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QLabel;
class QPushButton;
class QTextEdit;

/*!
    \brief The window that reports the results of a document conversion: a title, a
    description, one row per conversion record and a Done button.

    The records (reportData) are the list under VKTConversionSummaryKey, each a variant map with
    "title", "userFacingDescription", "errorDescription", "time" (seconds) and "status". A row
    shows the title in bold, then the descriptions and "Processing time: 1.23s" (only for a time
    above 0), each on a line of its own, on the colour of the record's status (none for a status
    other than 0 to 3). The detailed errors are kept with the report, not listed. Setting a
    property refreshes a window already loaded. showWindow() puts the window above normal
    windows (it floats) and makes it key; the window is not modal. Done (also Return or Enter)
    closes it.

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

    // "done:": closes the window.
    void done();

    void showWindow(QObject *sender) override;

protected:
    void loadWindow() override;

private:
    void updateWindow();

    QString m_reportTitle;
    QString m_reportDescription;
    QVariant m_reportData;
    QList<Platform::Error> m_detailedErrors;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_descriptionLabel;
    QPointer<QTextEdit> m_rowsView;
    QPointer<QPushButton> m_doneButton;
};

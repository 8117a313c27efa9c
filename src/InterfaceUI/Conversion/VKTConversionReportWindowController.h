#pragma once

#include "InterfaceUI/VKTWindowController.h"
#include "Platform/Foundation/Error.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class QLabel;
class QPlainTextEdit;

/*!
    \brief The window that reports the results of a document conversion: a title, a
    description, the conversion summary listed as lines of text and one line per detailed
    error.

    The summary (reportData) is the list under VKTConversionSummaryKey: each entry one line (a
    dictionary as its "key: value" pairs in key order, anything else as its text). Setting a
    property refreshes a window already loaded. showWindow() puts the window above normal
    windows (it floats) and makes it key; the window is not modal.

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

    // The lines the window lists: the summary's, then the detailed errors'.
    QStringList summaryLines() const;
    QStringList errorLines() const;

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
    QPointer<QPlainTextEdit> m_summaryText;
    QPointer<QPlainTextEdit> m_errorsText;
};

#pragma once

#include "Actions/VKTAction.h"

#include <QString>
#include <QUrl>

/*!
    \brief Writes a table export's workbook XML as a spreadsheet file: format 0 XLSX, 1 CSV with
    \a delimiter, 2 ODS, through the spreadsheet writer (VKTXLSWriter).

    The workbook XML goes into a new file in the user's temporary folder first, which the writer
    reads. A writer failure fails the action with the writer's error and keeps that file for
    diagnosis; otherwise it goes. A Cancel during the writing ends the converter program and
    answers cancelled, with no file written at the target. Changes nothing in the project.
*/
class VKTExcelExportAction : public VKTProjectAction
{
public:
    // \a xmlString must not be empty, \a targetURL must be given.
    VKTExcelExportAction(const QString &xmlString, quint64 format, char delimiter,
                         const QUrl &targetURL);
    ~VKTExcelExportAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

    const QString &xmlString() const { return m_xmlString; }
    quint64 format() const { return m_format; }
    char delimiter() const { return m_delimiter; }
    const QUrl &targetURL() const { return m_targetURL; }

private:
    QString m_xmlString;
    quint64 m_format;
    char m_delimiter;
    QUrl m_targetURL;
};

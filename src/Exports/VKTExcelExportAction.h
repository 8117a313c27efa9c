#pragma once

#include "Actions/VKTAction.h"

#include <QString>
#include <QUrl>

#include <memory>

class VKTExcelExport;

/*!
    \brief Writes a table export's workbook XML as a spreadsheet file: format 0 XLSX, 1 CSV with
    the delimiter, 2 ODS, through the spreadsheet writer (VKTXLSWriter). Changes nothing in the
    project.

    The workbook XML goes into a new file in the user's temporary folder first, which the writer
    reads; the writer writes beside the target under a temporary name, and that file is renamed
    onto the target only when the run was not cancelled, so a Cancel (also one after the writer
    has finished) leaves an existing target as it was and no new file. A writer failure fails
    the action with the writer's error and keeps the workbook file (owner-only) for diagnosis;
    a failure to write the workbook file or to rename is the file system's error.
*/
class VKTExcelExportAction : public VKTProjectAction
{
public:
    // \a excelExport must hold a document, \a targetURL must be given.
    VKTExcelExportAction(std::shared_ptr<const VKTExcelExport> excelExport, quint64 format,
                         char delimiter, const QUrl &targetURL);
    ~VKTExcelExportAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

    const std::shared_ptr<const VKTExcelExport> &excelExport() const { return m_excelExport; }
    quint64 format() const { return m_format; }
    char delimiter() const { return m_delimiter; }
    const QUrl &targetURL() const { return m_targetURL; }

private:
    std::shared_ptr<const VKTExcelExport> m_excelExport;
    quint64 m_format;
    char m_delimiter;
    QUrl m_targetURL;
};

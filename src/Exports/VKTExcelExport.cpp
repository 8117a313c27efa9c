/*
 * Keeps a workbook document in one of two forms, a string or a shared spool, and hands a copy of
 * itself to the action that writes the spreadsheet file.
 */
#include "Exports/VKTExcelExport.h"

#include "Exports/VKTExcelExportAction.h"
#include "Exports/VKTWorkbookSpool.h"
#include "Platform/Foundation/Assertions.h"

VKTExcelExport::VKTExcelExport(const QString &xmlString, quint64 maxNumberOfRows,
                               quint64 maxNumberOfColumns)
    : m_xmlString(xmlString)
    , m_rows(maxNumberOfRows)
    , m_columns(maxNumberOfColumns)
{
    TAVREL_PARAMETER_ASSERT(xmlString.size() > 0);
    TAVREL_PARAMETER_ASSERT(maxNumberOfRows > 0);
    TAVREL_PARAMETER_ASSERT(maxNumberOfColumns > 0);
}

VKTExcelExport::VKTExcelExport(std::shared_ptr<const VKTWorkbookSpool> spool,
                               quint64 maxNumberOfRows, quint64 maxNumberOfColumns)
    : m_spool(std::move(spool))
    , m_rows(maxNumberOfRows)
    , m_columns(maxNumberOfColumns)
{
    // The checks read m_spool because the parameter has already been moved from and is null by
    // now.
    TAVREL_PARAMETER_ASSERT(m_spool && m_spool->isFinished() && m_spool->size() > 0);
    TAVREL_PARAMETER_ASSERT(maxNumberOfRows > 0);
    TAVREL_PARAMETER_ASSERT(maxNumberOfColumns > 0);
}

VKTExcelExport::~VKTExcelExport() = default;

std::shared_ptr<VKTExcelExport> VKTExcelExport::makeWithXMLString(const QString &xmlString,
                                                                  quint64 maxNumberOfRows,
                                                                  quint64 maxNumberOfColumns)
{
    return std::make_shared<VKTExcelExport>(xmlString, maxNumberOfRows, maxNumberOfColumns);
}

QString VKTExcelExport::xmlString() const
{
    // A set spool decides the source, as m_xmlString stays empty in that case. Each call reads and
    // decodes the whole spool again.
    return m_spool ? QString::fromUtf8(m_spool->readAll()) : m_xmlString;
}

VKTActionPtr VKTExcelExport::exportAction(quint64 format, char16_t delimiter, const QUrl &url) const
{
    // The action gets its own copy, so it can outlive this object; the copy shares the spool
    // rather than duplicating its file. The cast keeps one byte of the delimiter.
    return std::make_shared<VKTExcelExportAction>(std::make_shared<VKTExcelExport>(*this), format,
                                                  char(delimiter), url);
}

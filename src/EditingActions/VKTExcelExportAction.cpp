/*
 * Exports a table by way of a temporary file: the workbook XML is written there as UTF-8, closed,
 * and handed by path to the spreadsheet writer, which produces the target. The temporary file's
 * life follows the outcome: it is removed when the action returns, unless the writer fails without
 * a cancel.
 */
#include "EditingActions/VKTExcelExportAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Conversion/VKTXLSWriter.h"
#include "EditingActions/EditingActionsLogging.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"

#include <QDir>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

VKTExcelExportAction::VKTExcelExportAction(const QString &xmlString, quint64 format, char delimiter,
                                           const QUrl &targetURL)
    : m_xmlString(xmlString)
    , m_format(format)
    , m_delimiter(delimiter)
    , m_targetURL(targetURL)
{
    TAVREL_PARAMETER_ASSERT(xmlString.size() > 0);
    TAVREL_PARAMETER_ASSERT(!targetURL.isEmpty());
}

VKTExcelExportAction::~VKTExcelExportAction() = default;

QString VKTExcelExportAction::className() const
{
    return u"VKTExcelExportAction"_s;
}

VKTActionResultPtr VKTExcelExportAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 1, Support::localized("Exporting data…"));

    QTemporaryFile workbook(QDir(QDir::tempPath()).filePath(u"VKTExcelExport-XXXXXX.xml"_s));
    const QByteArray bytes = m_xmlString.toUtf8();
    // A short write counts as a failure too, and flush() brings out errors that buffering would
    // hide. The error returned is a plain EIO; the actual reason goes to the log only.
    if (!workbook.open() || workbook.write(bytes) != bytes.size() || !workbook.flush()) {
        const Platform::Error error = Platform::Error::posix(
            EIO, workbook.fileName().isEmpty() ? QDir::tempPath() : workbook.fileName());
        TAVREL_LOG(lcEditingActions, Warning).noquote()
            << u"Could not write report XML: %1"_s.arg(workbook.errorString());
        return VKTActionResult::failureWithError(error);
    }
    // Closing keeps the file on disk and its name valid, so the writer can open it by path.
    workbook.close();

    TAVREL_LOG(lcEditingActions, Info).noquote() << u"XML Document: %1"_s.arg(workbook.fileName());
    TAVREL_LOG(lcEditingActions, Info).noquote()
        << u"Excel Document: %1"_s.arg(m_targetURL.toLocalFile());
    VKTXLSWriter writer;
    Platform::Error error;
    // The delimiter as the writer takes it: the 8-bit character widened with its sign.
    const char16_t delimiter = char16_t(qint16(static_cast<signed char>(m_delimiter)));
    // Characters below 0x80 pass through unchanged: ';' arrives as 0x003B. A byte of 0xA7 is -89
    // when signed and arrives as 0xFFA7.
    if (!writer.exportToDocument(QUrl::fromLocalFile(workbook.fileName()), m_targetURL, m_format,
                                 delimiter, &error)) {
        // Asked before the error is used, because a cancelled export also comes back as a failure.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        // Kept for diagnosis.
        workbook.setAutoRemove(false);
        return VKTActionResult::failureWithError(error);
    }
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(Support::localized("Export Data"));
    // Success is reported as unchanged, since the project itself was not altered.
    return VKTActionResult::unchanged();
}

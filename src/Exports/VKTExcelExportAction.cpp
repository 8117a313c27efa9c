/*
 * Turns a finished workbook into a spreadsheet file in three stages: XML into a temporary file,
 * conversion into a pending file beside the target, then a rename onto the target. The XML comes
 * from the export's spool or string, and the temporary file's path is what links the first stage
 * to the converter. The target is touched only by the final rename, so every earlier exit just has
 * to drop the pending file.
 */
#include "Exports/VKTExcelExportAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTXLSWriter.h"
#include "Exports/ExportsLogging.h"
#include "Exports/VKTExcelExport.h"
#include "Exports/VKTPendingTargetFile.h"
#include "Exports/VKTWorkbookSpool.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"

#include <QFile>

#include <cerrno>

using namespace Qt::StringLiterals;
using Platform::FileSystem::FaultStep;

namespace {

QString localizedText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The workbook document into \a file, synced; the spool's file is copied in blocks.
bool writeWorkbook(const VKTExcelExport &excelExport, Platform::TemporaryFile &file,
                   Platform::Error *error)
{
    // A negative descriptor means the temporary file could not be created, so its own error is
    // passed on.
    if (file.fileDescriptor() < 0) {
        *error = file.error();
        return false;
    }
    const QString path = file.path();
    // Returns true when a fault is injected for this step and fills in the error, so callers can
    // stop at once.
    const auto fault = [&](FaultStep step) {
        if (const int injected = Platform::FileSystem::injectedFault(step, path)) {
            *error = Platform::Error::posix(injected, path);
            return true;
        }
        return false;
    };
    if (fault(FaultStep::WriteData))
        return false;
    if (const auto &spool = excelExport.spool()) {
        QFile source(spool->path());
        if (!source.open(QIODevice::ReadOnly)) {
            *error = Platform::Error::posix(ENOENT, spool->path());
            return false;
        }
        while (!source.atEnd()) {
            // Reads at most 1,048,576 bytes at a time, so memory use doesn't grow with the size of
            // the spool.
            const QByteArray block = source.read(1 << 20);
            if (block.isEmpty() || !file.fileHandle().writeAll(block, error))
                return false;
        }
    } else if (!file.fileHandle().writeAll(excelExport.xmlString().toUtf8(), error)) {
        return false;
    }
    // An injected fault short-circuits the real sync. Syncing comes last, after all blocks are
    // written, since the converter opens the file by its path.
    return !fault(FaultStep::SyncFile) && file.fileHandle().synchronize(error);
}

} // namespace

VKTExcelExportAction::VKTExcelExportAction(std::shared_ptr<const VKTExcelExport> excelExport,
                                           quint64 format, char delimiter, const QUrl &targetURL)
    : m_excelExport(std::move(excelExport))
    , m_format(format)
    , m_delimiter(delimiter)
    , m_targetURL(targetURL)
{
    // The spool is tested first so that a spooled document isn't read into memory just to see that
    // it has content.
    TAVREL_PARAMETER_ASSERT(m_excelExport
                            && (m_excelExport->spool() || !m_excelExport->xmlString().isEmpty()));
    TAVREL_PARAMETER_ASSERT(!targetURL.isEmpty());
}

VKTExcelExportAction::~VKTExcelExportAction() = default;

QString VKTExcelExportAction::className() const
{
    return u"VKTExcelExportAction"_s;
}

VKTActionResultPtr VKTExcelExportAction::performWithContext(VKTActionContext &context)
{
    // The current monitor is asked for only when one exists; otherwise the task gets null.
    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    VKTActionProgressTask task(monitor, 1, localizedText("Exporting data…"));

    Platform::TemporaryFile workbook;
    workbook.setPrefix(u"VKTExcelExport-"_s);
    workbook.setSuffix(u".xml"_s);
    Platform::Error error;
    if (!writeWorkbook(*m_excelExport, workbook, &error)) {
        TAVREL_LOG(lcExports, Warning).noquote()
            << u"Could not write report XML: %1"_s.arg(error.debugDescription());
        return VKTActionResult::failureWithError(error);
    }

    const QString target = m_targetURL.toLocalFile();
    const QString pending = VKTPendingTargetFile::pathBeside(target);
    TAVREL_LOG(lcExports, Info).noquote() << u"XML Document: %1"_s.arg(workbook.path());
    TAVREL_LOG(lcExports, Info).noquote() << u"Excel Document: %1"_s.arg(target);
    // Widening example: a semicolon, 0x3B, stays 0x3B, while a byte with its top bit set, such as
    // 0xA7, becomes 0xFFA7.
    VKTXLSWriter writer;
    // The delimiter as the writer takes it: the 8-bit character widened with its sign.
    const char16_t delimiter = char16_t(qint16(static_cast<signed char>(m_delimiter)));
    const bool written
        = writer.exportToDocument(QUrl::fromLocalFile(workbook.path()),
                                  QUrl::fromLocalFile(pending), m_format, delimiter, &error);
    // Cancellation is tested before the writer's result, so a cancelled run reports cancelled even
    // when the writer also returned false. This is the last check before the target is replaced.
    if (task.isCancelled()) {
        QFile::remove(pending);
        return VKTActionResult::cancelled();
    }
    if (!written) {
        QFile::remove(pending);
        // Kept for diagnosis (the temporary file is the owner's alone).
        workbook.setDeleteOnDestruction(false);
        return VKTActionResult::failureWithError(error);
    }
    // From here the pending file either becomes the target or is removed.
    if (!VKTPendingTargetFile::renameIntoPlace(pending, target, &error)) {
        QFile::remove(pending);
        return VKTActionResult::failureWithError(error);
    }
    // The single unit of progress counts only once the file is in place.
    task.advance();
    context.setUndoActionName(localizedText("Export Data"));
    return VKTActionResult::unchanged();
}

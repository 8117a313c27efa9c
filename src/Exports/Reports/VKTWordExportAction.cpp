/*
 * Two entry points lead to one conversion: performWithContext makes a one-unit task of its own,
 * while convertReport works on a task its caller already runs and takes two units of it. Both end
 * in convertIntoPlace, which has the writer fill a pending file and only then chooses between
 * cancel, failure and rename. The members are set at construction and only read afterwards.
 */
#include "Exports/Reports/VKTWordExportAction.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTWordWriter.h"
#include "Exports/VKTPendingTargetFile.h"
#include "Platform/Foundation/Assertions.h"

#include <QFile>

using namespace Qt::StringLiterals;

VKTWordExportAction::VKTWordExportAction(quint64 format, const QUrl &url, const QUrl &reportURL)
    : m_format(format)
    , m_url(url)
    , m_reportURL(reportURL)
{
    TAVREL_ASSERT(!url.isEmpty(), Platform::invalidParameterMessage("URL"));
    TAVREL_ASSERT(!reportURL.isEmpty(), Platform::invalidParameterMessage("reportURL"));
}

VKTWordExportAction::~VKTWordExportAction() = default;

QString VKTWordExportAction::className() const
{
    return u"VKTWordExportAction"_s;
}

VKTActionResultPtr VKTWordExportAction::performWithContext(VKTActionContext &)
{
    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    VKTActionProgressTask task(
        monitor, 1, VKTLocalization::VKTLocalizedString("Creating report…", u"Creating report…"_s));
    // No unit is advanced here: convertIntoPlace advances the task's single unit once the document
    // is in place.
    return convertIntoPlace(task, m_reportURL, m_url, m_format);
}

VKTActionResultPtr VKTWordExportAction::convertReport(VKTActionProgressTask &task,
                                                      const QUrl &reportURL, const QUrl &url,
                                                      quint64 format)
{
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    return convertIntoPlace(task, reportURL, url, format);
}

VKTActionResultPtr VKTWordExportAction::convertIntoPlace(VKTActionProgressTask &task,
                                                         const QUrl &reportURL, const QUrl &url,
                                                         quint64 format)
{
    // The document goes beside the target first: a cancel that comes while or after the
    // converter writes leaves the target as it was.
    const QString target = url.toLocalFile();
    const QString pending = VKTPendingTargetFile::pathBeside(target);
    VKTWordWriter writer;
    Platform::Error error;
    const bool written = writer.exportWord(reportURL, QUrl::fromLocalFile(pending), format, &error);
    // Asked before the writer's answer is looked at, so a conversion that failed after a cancel is
    // reported as Cancelled, not as Failure.
    if (task.isCancelled()) {
        QFile::remove(pending);
        return VKTActionResult::cancelled();
    }
    if (!written || !VKTPendingTargetFile::renameIntoPlace(pending, target, &error)) {
        // Also reached when the writer succeeded but the rename failed. If no pending file exists,
        // the removal just returns false.
        QFile::remove(pending);
        return VKTActionResult::failureWithError(error);
    }
    task.advance();
    return VKTActionResult::unchanged();
}

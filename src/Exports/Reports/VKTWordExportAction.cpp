#include "Exports/Reports/VKTWordExportAction.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTWordWriter.h"
#include "Platform/Foundation/Assertions.h"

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
    VKTWordWriter writer;
    Platform::Error error;
    if (!writer.exportWord(m_reportURL, m_url, m_format, &error))
        return VKTActionResult::failureWithError(error);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    return VKTActionResult::unchanged();
}

VKTActionResultPtr VKTWordExportAction::convertReport(VKTActionProgressTask &task,
                                                      const QUrl &reportURL, const QUrl &url,
                                                      quint64 format)
{
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    VKTWordWriter writer;
    Platform::Error error;
    if (!writer.exportWord(reportURL, url, format, &error))
        return VKTActionResult::failureWithError(error);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    return VKTActionResult::unchanged();
}

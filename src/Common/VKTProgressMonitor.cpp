#include "Common/VKTProgressMonitor.h"

#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/MainThread.h"

#include <QVariant>

namespace {

const QString ProgressMonitorKey = QStringLiteral("VKTProgressMonitorKey");

} // namespace

VKTProgressMonitor::~VKTProgressMonitor() = default;

VKTProgressMonitor *VKTProgressMonitor::currentProgressMonitor()
{
    auto *monitor = static_cast<VKTProgressMonitor *>(
        Platform::threadDictionary().value(ProgressMonitorKey).value<void *>());
    if (!monitor) {
        Platform::DiagnosticsSink &sink = Platform::diagnostics();
        if (sink.shouldLog(Platform::LogLevel::Warning)) {
            sink.log(Platform::LogLevel::Warning, __FILE__, Q_FUNC_INFO, __LINE__,
                     QStringLiteral("No progress monitor found"));
        }
    }
    return monitor;
}

void VKTProgressMonitor::setCurrentProgressMonitor(VKTProgressMonitor *monitor)
{
    if (monitor)
        Platform::threadDictionary().insert(ProgressMonitorKey,
                                            QVariant::fromValue(static_cast<void *>(monitor)));
    else
        Platform::threadDictionary().remove(ProgressMonitorKey);
}

void VKTProgressMonitor::beginTask(quint64) { }

void VKTProgressMonitor::updateTask(quint64) { }

void VKTProgressMonitor::endTask() { }

bool VKTProgressMonitor::isCancelled() const
{
    return m_cancelled;
}

void VKTProgressMonitor::cancel()
{
    m_cancelled = true;
}

#include "Common/VKTProgressMonitor.h"

#include "Common/KitLogging.h"
#include "Platform/Foundation/Log.h"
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
        TAVREL_LOG(lcKit, Warning).noquote() << QStringLiteral("No progress monitor found");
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

#include "Actions/VKTActionProgressTask.h"

#include "Common/VKTProgressMonitor.h"

VKTActionProgressTask::VKTActionProgressTask(VKTProgressMonitor *monitor, quint64 units)
    : m_monitor(monitor)
{
    if (m_monitor)
        m_monitor->beginTask(units);
}

VKTActionProgressTask::VKTActionProgressTask(VKTProgressMonitor *monitor, quint64 units,
                                             const QString &name)
    : VKTActionProgressTask(monitor, units)
{
    if (m_monitor)
        m_monitor->setTaskName(name);
}

VKTActionProgressTask::~VKTActionProgressTask()
{
    if (m_monitor)
        m_monitor->endTask();
}

bool VKTActionProgressTask::isCancelled() const
{
    return m_monitor && m_monitor->isCancelled();
}

void VKTActionProgressTask::advance(quint64 units)
{
    if (m_monitor)
        m_monitor->updateTask(units);
}

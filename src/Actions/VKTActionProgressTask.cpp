/*
 * Brackets a stretch of work with a begin and an end on the monitor and gathers small advances
 * into fewer updates. The tasks of a thread are linked from the innermost outwards, so a new one
 * can first empty what the outer ones hold.
 */
#include "Actions/VKTActionProgressTask.h"

#include "Common/VKTProgressMonitor.h"

namespace {

// The innermost task of this thread, so that a task begun inside it first hands on what it
// holds.
thread_local VKTActionProgressTask *innermost = nullptr;

} // namespace

VKTActionProgressTask::VKTActionProgressTask(VKTProgressMonitor *monitor, quint64 units)
    : m_monitor(monitor)
{
    if (!m_monitor)
        return;
    m_outer = innermost;
    // updateTask() names no task, so held units have to go out before beginTask() starts another
    // one.
    for (VKTActionProgressTask *outer = m_outer; outer; outer = outer->m_outer)
        outer->flush();
    innermost = this;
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
    if (!m_monitor)
        return;
    flush();
    m_monitor->endTask();
    if (innermost == this)
        innermost = m_outer;
}

bool VKTActionProgressTask::isCancelled() const
{
    return m_monitor && m_monitor->isCancelled();
}

void VKTActionProgressTask::advance(quint64 units)
{
    if (!m_monitor)
        return;
    m_held += units;
    flush();
}

void VKTActionProgressTask::advanceCoalesced(quint64 units)
{
    if (!m_monitor)
        return;
    m_held += units;
    const auto now = std::chrono::steady_clock::now();
    // With one unit per call at 0, 10 and 50 ms, the monitor gets 1, then nothing, then 2.
    if (m_updated && now - m_lastUpdate < UpdateInterval)
        return;
    m_updated = true;
    m_lastUpdate = now;
    flush();
}

void VKTActionProgressTask::flush()
{
    if (m_held == 0)
        return;
    m_monitor->updateTask(m_held);
    m_held = 0;
}

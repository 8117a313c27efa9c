#pragma once

#include <chrono>
#include <memory>

class VKTProgressMonitor;

/*!
    Holds back the changes the calling thread makes to a progress monitor (tasks begun, advanced
    and ended, names) while it lives, and queues them in one piece at most every \a interval and
    when it goes, in call order: the monitor goes through the same states, a little later. A loop
    that opens, advances and closes tasks for each of thousands of small items then wakes the
    monitor's queue a few times in all instead of once or more per item (each wake takes a core
    from the loop for a moment, and on a busy machine the loop may wait long to get it back).
    VKTProgressMonitor::progressPercent() and the observers see the changes up to \a interval
    late; taskName() and description() asked on the holding thread queue what is held first.

    A batch inside another of the same monitor on the same thread adds nothing; one of another
    monitor queues what the outer one holds before it starts. A null monitor holds nothing.

    \note Thread: the one that made it, where it must also go, before its monitor.
*/
class VKTProgressMonitorBatch
{
public:
    VKTProgressMonitorBatch(VKTProgressMonitor *monitor, std::chrono::nanoseconds interval);
    ~VKTProgressMonitorBatch();
    VKTProgressMonitorBatch(const VKTProgressMonitorBatch &) = delete;
    VKTProgressMonitorBatch &operator=(const VKTProgressMonitorBatch &) = delete;

private:
    struct Held;
    std::unique_ptr<Held> m_held;
};

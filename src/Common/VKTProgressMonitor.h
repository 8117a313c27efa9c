#pragma once

#include <QtGlobal>

#include <atomic>

/*!
    \brief The progress of nested tasks on one thread, and its cancellation.

    Only what long text searches need of it: a monitor registered as current for a thread takes
    begin/update/end calls from work running on that thread and answers whether it was
    cancelled. The progress window implements the presentation; this base keeps the task stack's
    depth and the cancelled flag and does nothing else.

    \note The monitor must outlive its registration: unregister it (setCurrentProgressMonitor
    with null) before destroying it.
*/
class VKTProgressMonitor
{
public:
    virtual ~VKTProgressMonitor();

    // The monitor registered for the calling thread (under "VKTProgressMonitorKey" of the
    // thread's dictionary), or null after logging "No progress monitor found" at Warning level.
    static VKTProgressMonitor *currentProgressMonitor();
    // Registers \a monitor (not owned; null unregisters) for the calling thread.
    static void setCurrentProgressMonitor(VKTProgressMonitor *monitor);

    // Opens a task of \a units progress units.
    virtual void beginTask(quint64 units);
    // Adds \a units done to the current task.
    virtual void updateTask(quint64 units);
    // Closes the current task.
    virtual void endTask();

    // True once cancel() was called. Any thread.
    virtual bool isCancelled() const;
    void cancel();

private:
    std::atomic_bool m_cancelled { false };
};

#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

/*!
    \brief One level of a progress monitor's task stack: a name, a size in progress units and the
    units done so far.
*/
class VKTProgressTask
{
public:
    VKTProgressTask(const QString &name, quint64 progressUnits);

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    quint64 completeProgressUnits() const { return m_completeProgressUnits; }
    quint64 progressUnits() const { return m_progressUnits; }
    void setProgressUnits(quint64 units) { m_progressUnits = units; }

    // "<VKTProgressTask: 0x…> {name=…, completeProgressUnits=…, progressUnits=…}".
    QString debugDescription() const;

private:
    QString m_name;
    quint64 m_completeProgressUnits;
    quint64 m_progressUnits = 0;
};

/*!
    \brief The progress of nested tasks, their name and their cancellation.

    Work opens a task of a number of units (beginTask), advances it (updateTask) and closes it
    (endTask); code it calls opens inner tasks. The monitor folds the open tasks into one fraction
    from 0.0 to 1.0 (progressPercent): walking from the innermost task outward,
    p = (done + p) / size, clamped into [0, 1], where 0 / 0 counts as 0 and a positive number
    divided by 0 as 1. With no task open it keeps the last fraction.

    Every change is queued, in call order, on the monitor's serial queue "VKTProgressMonitor" and
    returns at once, so working loops never wait for the display; taskName() and description()
    wait for the queue, so they see every change the same thread queued before. Updating or
    ending with no task open, and advancing a task beyond its size, are soft assertions (logged,
    "DebugAssert" posted); the first two change nothing, the excess of the last stays.

    Observers are told of changes of the fraction on the monitor's queue, of the task name on
    the queue or the thread that ends a task, and of a change of the cancel flag (only when its
    value changes) at once on the thread that sets it: they move to their own thread themselves.

    Each thread has at most one current monitor, kept in its thread dictionary under
    "VKTProgressMonitorKey": the work asks for it with currentProgressMonitor() instead of being
    handed it through every call.

    \note All members are thread-safe. The destructor waits for the queued changes. A monitor
    must stop being current on every thread before it is destroyed.
*/
class VKTProgressMonitor
{
public:
    enum class Property { ProgressPercent, TaskName, Cancelled };
    using Observer = std::function<void(Property)>;

    VKTProgressMonitor();
    virtual ~VKTProgressMonitor();
    VKTProgressMonitor(const VKTProgressMonitor &) = delete;
    VKTProgressMonitor &operator=(const VKTProgressMonitor &) = delete;

    // Whether the calling thread has a current monitor.
    static bool hasCurrentProgressMonitor();
    // The calling thread's current monitor, or null after logging "No progress monitor found" at
    // Warning level.
    static VKTProgressMonitor *currentProgressMonitor();
    // Makes \a monitor (not owned; null clears) the calling thread's current monitor, whatever
    // was current before.
    static void setCurrentProgressMonitor(VKTProgressMonitor *monitor);

    // Becomes the calling thread's current monitor; when the thread has one already, logs
    // "Progress monitor is already active" at Warning level and changes nothing.
    void becomeCurrent();
    // Stops being the calling thread's current monitor; when it is not, logs "Progress monitor is
    // not active" at Warning level and changes nothing.
    void resignCurrent();
    // Runs \a block with this monitor current on the calling thread, and restores the thread's
    // previous current monitor afterwards (also when \a block throws). A null block fails the hard
    // assertion "Invalid parameter not satisfying: block".
    void performBlock(const std::function<void()> &block);

    // Opens an inner task of \a units, named as the innermost open task (or the last name).
    virtual void beginTask(quint64 units);
    // Adds \a units done to the innermost task.
    virtual void updateTask(quint64 units);
    // Closes the innermost task.
    virtual void endTask();

    // Names the innermost task and every unnamed task around it up to the first named one; a
    // null name only the innermost task. The name is also kept as the last name.
    void setTaskName(const QString &name);
    // The innermost task's name, else the last name given.
    QString taskName() const;
    double progressPercent() const;

    // Set from outside (the Cancel button), polled by the work; never reset by the monitor.
    virtual bool isCancelled() const;
    void setCancelled(bool cancelled);
    void cancel() { setCancelled(true); }

    // Returns an identifier for removeObserver().
    quint64 addObserver(Observer observer);
    void removeObserver(quint64 identifier);

    // "<VKTProgressMonitor: 0x…> {taskName=…, progressPercent=…, cancelled=…, \n\ttasks=(…)\n}".
    QString description() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

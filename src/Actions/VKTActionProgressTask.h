#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>

class VKTProgressMonitor;

/*!
    \brief A task of a progress monitor that an action begins and that is ended on every way out
    of the scope that holds it.

    The constructor begins a task of \a units on \a monitor and, in the second form, names it
    \a name; the destructor ends it. With a null monitor every member does nothing and
    isCancelled() is false.

    advance() hands its units to the monitor at once. advanceCoalesced(), for loops that complete
    one unit per object of many, hands them on together: the first at once, later ones at most
    every UpdateInterval, and whatever is still held before a task begun inside this one, before
    the next advance() and before this task ends. The monitor therefore sees every unit, in the
    same tasks, and ends in the same state; only the number of updates it gets is smaller.

    \note Used on the thread that performs the action; not copyable.
*/
class VKTActionProgressTask
{
public:
    static constexpr std::chrono::milliseconds UpdateInterval { 40 };

    VKTActionProgressTask(VKTProgressMonitor *monitor, quint64 units);
    VKTActionProgressTask(VKTProgressMonitor *monitor, quint64 units, const QString &name);
    ~VKTActionProgressTask();
    VKTActionProgressTask(const VKTActionProgressTask &) = delete;
    VKTActionProgressTask &operator=(const VKTActionProgressTask &) = delete;

    VKTProgressMonitor *monitor() const { return m_monitor; }
    bool isCancelled() const;
    // Advances the task by \a units.
    void advance(quint64 units = 1);
    // Advances the task by \a units, handed to the monitor together with others that follow
    // quickly (see above).
    void advanceCoalesced(quint64 units = 1);

private:
    void flush();

    VKTProgressMonitor *m_monitor;
    VKTActionProgressTask *m_outer = nullptr;
    quint64 m_held = 0;
    std::chrono::steady_clock::time_point m_lastUpdate {};
    bool m_updated = false;
};

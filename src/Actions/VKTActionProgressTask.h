#pragma once

#include <QString>
#include <QtGlobal>

class VKTProgressMonitor;

/*!
    \brief A task of a progress monitor that an action begins and that is ended on every way out
    of the scope that holds it.

    The constructor begins a task of \a units on \a monitor and, in the second form, names it
    \a name; the destructor ends it. With a null monitor every member does nothing and
    isCancelled() is false.

    \note Used on the thread that performs the action; not copyable.
*/
class VKTActionProgressTask
{
public:
    VKTActionProgressTask(VKTProgressMonitor *monitor, quint64 units);
    VKTActionProgressTask(VKTProgressMonitor *monitor, quint64 units, const QString &name);
    ~VKTActionProgressTask();
    VKTActionProgressTask(const VKTActionProgressTask &) = delete;
    VKTActionProgressTask &operator=(const VKTActionProgressTask &) = delete;

    VKTProgressMonitor *monitor() const { return m_monitor; }
    bool isCancelled() const;
    // Advances the task by \a units.
    void advance(quint64 units = 1);

private:
    VKTProgressMonitor *m_monitor;
};

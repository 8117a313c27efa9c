#pragma once

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UndoManager.h"

#include <QList>
#include <QMutex>

/*!
    \brief A project's undo manager: the platform's, recording when each top-level undo step and
    each redo step came into being.

    The stacks hold seconds since the reference date (1 January 2001, UTC), newest first. Closing
    a top-level group that holds an action while registration is enabled pushes an undo timestamp
    (the platform drops an empty top-level group, which leaves none); undoing a top-level
    step moves one to the redo stack (with the time of the undo), redoing moves one back; a new
    registration outside undo and redo empties the redo stack. Popping an empty stack does
    nothing.

    \note Main thread, as the platform's undo manager; the stacks themselves may be read from any
    thread.
*/
class VKTUndoManager : public Platform::UndoManager
{
public:
    VKTUndoManager();
    ~VKTUndoManager() override;

    void registerUndoWithTarget(const void *target, std::function<void()> action) override;
    void removeAllActions() override;
    void removeAllActionsWithTarget(const void *target) override;

    QList<double> undoTimestampStack() const;
    QList<double> redoTimestampStack() const;
    // The newest entry, 0 when the stack is empty.
    double undoTimestamp() const;
    double redoTimestamp() const;
    void pushUndoTimestamp();
    void pushRedoTimestamp();
    void popUndoTimestamp();
    void popRedoTimestamp();
    void clearTimestampStacks();
    void clearUndoTimestampStack();
    void clearRedoTimestampStack();

    int lastCheckpointGroupingLevel() const { return m_lastCheckpointGroupingLevel; }

private:
    void observe(const QString &name, std::function<void()> reaction);
    // A top-level step undone or redone: its stamp leaves \a from, the time of now joins \a to
    // (unless registration is off).
    void moveTopLevelTimestamp(QList<double> &from, QList<double> &to);

    mutable QMutex m_mutex;
    QList<double> m_undoTimestamps;
    QList<double> m_redoTimestamps;
    int m_lastCheckpointGroupingLevel = 0;
    // Whether the open top-level group holds a registered action: the platform drops an empty
    // top-level group when it closes, and such a group must leave no timestamp.
    bool m_openGroupHasActions = false;
    QList<Platform::NotificationCenter::ObserverToken> m_observers;
};

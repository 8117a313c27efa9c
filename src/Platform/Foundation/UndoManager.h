#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace Platform {

// The names of the notifications an undo manager posts on the default centre, with the undo
// manager as the sender and no user info.
extern const QString NSUndoManagerCheckpointNotification;
extern const QString NSUndoManagerWillUndoChangeNotification;
extern const QString NSUndoManagerDidUndoChangeNotification;
extern const QString NSUndoManagerWillRedoChangeNotification;
extern const QString NSUndoManagerDidRedoChangeNotification;
extern const QString NSUndoManagerDidOpenUndoGroupNotification;
extern const QString NSUndoManagerWillCloseUndoGroupNotification;
extern const QString NSUndoManagerDidCloseUndoGroupNotification;

/*!
    \brief Undo and redo stacks of nested groups of actions.

        undoManager.beginUndoGrouping();
        undoManager.registerUndoWithTarget(quotation, [=] { quotation->setName(oldName); });
        undoManager.endUndoGrouping();
        undoManager.setActionName(tr("Rename"));   // names the group that just closed
        ...
        undoManager.undo();                         // runs the group's actions, newest first

    Groups. beginUndoGrouping() and endUndoGrouping() nest; groupingLevel() counts the open
    groups. Closing a top-level group (level back to 0) makes it one undo step; closing a nested
    group adds it, as one entry, to the group around it. A top-level group that received no
    action is dropped when it closes: it leaves no empty undo step, and setActionName() and
    undoNestedGroup() right after it leave the earlier steps alone.

    No implicit grouping. groupsByEvent() is kept and reported, but the manager opens no group
    per event by itself: the code that makes a change opens the group. An action registered while
    no group is open gets a top-level group of its own (and a warning is logged), so it is never
    lost.

    Registering. registerUndoWithTarget() adds an action to the innermost open group. While an
    undo runs, registrations go to the redo step being built; while a redo runs, to the undo
    step being built; at any other time a registration also clears the redo stack. An action
    that registers itself again therefore runs on every undo and every redo. Registration is
    ignored while disabled; disableUndoRegistration() calls nest and need as many
    enableUndoRegistration() calls.

    Undoing. undo() closes an open top-level group first (more than one open group fails a hard
    assertion) and then undoes the last top-level step. undoNestedGroup() undoes the last group
    without closing anything: with a group open, the last nested group closed inside it (a hard
    assertion fails when the open group's last entry is an action rather than a group); with
    none open, the last top-level step. To undo a group without leaving a redo step, as a failed
    operation must, call undoNestedGroup() between disableUndoRegistration() and
    enableUndoRegistration(): the actions run, but nothing they register is kept.

    Notifications, in this order:
    - beginUndoGrouping(): Checkpoint (groupingLevel() not yet raised), DidOpenUndoGroup;
    - endUndoGrouping(): Checkpoint, WillCloseUndoGroup, DidCloseUndoGroup (groupingLevel()
      already lowered in the last one);
    - undo(), redo(), undoNestedGroup(): Checkpoint, WillUndo/WillRedoChange, the actions,
      DidUndo/DidRedoChange (nothing beyond the checkpoint when there is nothing to undo);
    - canRedo(): Checkpoint, as the menu validation that asks it relies on.
    Groups used internally while an undo or redo runs post nothing and leave groupingLevel()
    alone.

    \note Main thread only: every member fails a hard assertion on another thread.
*/
class UndoManager
{
public:
    UndoManager();
    virtual ~UndoManager();
    UndoManager(const UndoManager &) = delete;
    UndoManager &operator=(const UndoManager &) = delete;

    bool groupsByEvent() const;
    void setGroupsByEvent(bool groupsByEvent);

    int groupingLevel() const;
    void beginUndoGrouping();
    // A hard assertion fails when no group is open.
    void endUndoGrouping();
    // The top-level group closed last received no action and was dropped: it left no undo
    // step. Observers of DidCloseUndoGroup read it to tell a change from an empty group.
    bool lastGroupWasDropped() const;

    bool isUndoRegistrationEnabled() const;
    void disableUndoRegistration();
    // A hard assertion fails when registration is not disabled.
    void enableUndoRegistration();

    // The most top-level undo steps kept; 0 (the default) keeps all. Older steps are dropped.
    int levelsOfUndo() const;
    void setLevelsOfUndo(int levels);

    // \a target is an identity only (for removeAllActionsWithTarget); it may be null.
    virtual void registerUndoWithTarget(const void *target, std::function<void()> action);

    bool canUndo() const;
    bool canRedo();
    bool isUndoing() const;
    bool isRedoing() const;

    void undo();
    void redo();
    void undoNestedGroup();

    virtual void removeAllActions();
    virtual void removeAllActionsWithTarget(const void *target);

    // Names the step being built: the redo or undo step while an undo or redo runs, else the
    // open top-level group, else the last top-level step.
    void setActionName(const QString &actionName);
    QString undoActionName() const;
    QString redoActionName() const;
    // "Undo %1" / "Redo %1" with the action name, or "Undo" / "Redo" when it is empty.
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;
    static QString undoMenuTitleForUndoActionName(const QString &actionName);
    static QString redoMenuTitleForUndoActionName(const QString &actionName);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

} // namespace Platform

#pragma once

#include <QString>

#include <functional>

namespace Platform {
class UndoManager;
}

/*!
    \brief What the failsafe undo group needs of a project controller: muting its heads-up
    messages while a failed block is undone, so that no "Undo: …" message shows for it.
*/
class VKTUndoHudHost
{
public:
    virtual ~VKTUndoHudHost();
    virtual bool muteHud() const = 0;
    virtual void setMuteHud(bool muteHud) = 0;
};

/*!
    Blocks run inside undo groups that are rolled back when the block reports failure. The undo
    manager is touched on the main thread only; the block of performFailsafeBlock may run on any
    thread.
*/
namespace VKTAdditions {

// Opens two nested groups on the main thread (grouping by event off meanwhile), runs \a block on
// the calling thread, then on the main thread closes the groups it opened; when \a block answered
// false, undoes them without a redo step, with \a hudHost's messages muted (when given). The
// groups are closed also when \a block throws, and the exception goes on.
void performFailsafeBlock(Platform::UndoManager &undoManager, const std::function<bool()> &block,
                          VKTUndoHudHost *hudHost);
// Runs \a block in a group named \a actionName (when not empty); a block that answered false is
// undone without a redo step. A block that answered true but left the grouping level changed
// fails the hard assertion "Unexpected grouping level: %1" once its groups are closed. A block
// that throws is undone like a failed one, and its exception goes on. Main thread.
bool addGroupingWithActionName(Platform::UndoManager &undoManager, const QString &actionName,
                               const std::function<bool()> &block);
// Runs \a block in a group, closing any group it left open, also when it throws. Main thread.
void performBlockInSafeUndoGroup(Platform::UndoManager &undoManager,
                                 const std::function<void()> &block);
// Undoes the last group without leaving a redo step. Main thread.
void undoNestedGroupingWithoutRegisteringRedo(Platform::UndoManager &undoManager);

} // namespace VKTAdditions

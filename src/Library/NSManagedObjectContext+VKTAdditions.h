#pragma once

#include <functional>
#include <memory>

namespace Platform {
class Error;
class ManagedObjectContext;
class UndoManager;
} // namespace Platform
class VKTUndoHudHost;

/*!
    Work in a fresh private child context of a context: the work runs on the child's queue while
    the caller waits, and its changes are saved one level up into the given context (which is not
    saved to its store). When the given context has an undo manager, the run is a failsafe undo
    group, so that a failed run leaves nothing in its undo history.

    The child has no undo manager and lives for one call; the observations of its objects are
    stopped when the call ends in any way. The caller's current progress monitor is current while
    the work runs. The undo bookkeeping happens on the main thread: a call from another thread
    waits for it there, so it must not come from a thread the main thread waits for.
*/
namespace VKTAdditions {

// The work: true to go on and save the child, false (with \a error set) when it failed.
using VKTChildContextWork
    = std::function<bool(Platform::ManagedObjectContext &child, Platform::Error *error)>;

// The same as the next with no project controller.
bool performBlockInChildContext(const std::shared_ptr<Platform::ManagedObjectContext> &context,
                                const VKTChildContextWork &block, Platform::Error *error = nullptr);
// Takes the variant with undo manager when \a context has one (read on its queue), else the one
// without. \a projectController (may be null) is muted while a failed run is rolled back. The
// work is required: hard assertion "Invalid parameter not satisfying: block". False with the
// error of the work, of the permanent IDs or of the save; an exception of the work goes on after
// the clean-up.
bool performBlockInChildContext(const std::shared_ptr<Platform::ManagedObjectContext> &context,
                                const VKTChildContextWork &block, VKTUndoHudHost *projectController,
                                Platform::Error *error = nullptr);
bool performBlockWithoutUndoManagerInChildContext(
    const std::shared_ptr<Platform::ManagedObjectContext> &context,
    const VKTChildContextWork &block, VKTUndoHudHost *projectController,
    Platform::Error *error = nullptr);
bool performBlockWithUndoManager(const std::shared_ptr<Platform::ManagedObjectContext> &context,
                                 Platform::UndoManager &undoManager,
                                 const VKTChildContextWork &block,
                                 VKTUndoHudHost *projectController,
                                 Platform::Error *error = nullptr);

} // namespace VKTAdditions

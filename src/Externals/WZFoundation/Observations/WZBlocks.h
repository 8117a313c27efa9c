#pragma once

#include <functional>

#include <QString>

namespace Platform {
class DispatchQueue;
class UndoManager;
} // namespace Platform

/*!
    Running a block on the main thread or in the background, now or after a delay, with a handle
    that cancels it before it runs. Delays are seconds; WZBlocksAsSoonAsPossible means the next
    pass of the run loop.

    \code
    const WZBlocks::CancelHandle handle = WZBlocks::performBlockOnMainThread([] { ... }, 0.5);
    ...
    WZBlocks::cancelBlock(handle);   // the block never runs
    \endcode

    \note The cancel flag is a plain flag shared by the handle and the block: cancel main-thread
    blocks from the main thread.
*/
namespace WZBlocks {

// Called with true it cancels the block; with false it runs it unless cancelled.
using CancelHandle = std::function<void(bool)>;

inline constexpr double WZBlocksAsSoonAsPossible = -100000.0;

// On the main thread never inside the caller: on the next pass, also during a modal session or a
// drag. Elsewhere asynchronously on the main queue.
CancelHandle performBlockOnMainThread(std::function<void()> block);
// With a delay of 0 or less, called on the main thread: runs the block before returning.
CancelHandle performBlockOnMainThread(std::function<void()> block, double delay);
CancelHandle performBlockInBackground(std::function<void()> block);
CancelHandle performBlockInBackground(std::function<void()> block, double delay);
// Hard parameter assertion on \a block.
CancelHandle performBlock(std::function<void()> block, Platform::DispatchQueue &queue,
                          double delay);
// Hard parameter assertion "block != nil" on \a handle.
void cancelBlock(const CancelHandle &handle);

// Undo as blocks. Begins a group, calls \a block with the manager, ends the group, then names it.
void groupUndoWithActionName(Platform::UndoManager &undoManager, const QString &actionName,
                             const std::function<void(Platform::UndoManager &)> &block);
// Registers \a block as the undo action; every undo and every redo of it runs the same block
// (with the manager), each time registering it again as the inverse action.
void registerUndoWithBlock(Platform::UndoManager &undoManager,
                           std::function<void(Platform::UndoManager &)> block);
// Registers \a block again as the inverse action, then calls it. Hard parameter assertion on
// \a block.
void performBlock(Platform::UndoManager &undoManager,
                  const std::function<void(Platform::UndoManager &)> &block);

} // namespace WZBlocks

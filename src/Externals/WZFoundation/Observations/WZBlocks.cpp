/*
 * Wraps a block in a function that can either run or cancel it, then picks how that wrapper
 * reaches its queue: directly, through a run loop timer or through the dispatch queue. The four
 * thread helpers only choose a queue and a delay for the general performBlock(). The undo
 * functions work as a loop: a registered action calls the undo overload of performBlock(), which
 * registers the action again before running the block.
 */
#include "Externals/WZFoundation/Observations/WZBlocks.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Foundation/UndoManager.h"

#include <chrono>
#include <memory>

namespace WZBlocks {

namespace {

// Fractions of a nanosecond are cut off and the sign is kept, so callers clamp or test the delay
// first: 0.5 gives 500000000 ns.
std::chrono::nanoseconds toDuration(double seconds)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(seconds));
}

void runOnTimer(const CancelHandle &wrapper, double delay)
{
    Platform::RunLoop::main().addTimer(
        Platform::Timer::make(toDuration(delay > 0 ? delay : 0.0), false,
                              [wrapper](Platform::Timer &) { wrapper(false); }),
        Platform::CommonRunLoopModes);
}

} // namespace

CancelHandle performBlock(std::function<void()> block, Platform::DispatchQueue &queue, double delay)
{
    TAVREL_PARAMETER_ASSERT(block);
    // Copying a std::function copies its captures, so a plain bool would give the scheduled copy
    // and the returned handle separate flags. The shared pointer lets a cancel through one reach
    // the other.
    auto cancelled = std::make_shared<bool>(false);
    const CancelHandle wrapper = [cancelled, block = std::move(block)](bool cancel) {
        if (cancel)
            *cancelled = true;
        else if (!*cancelled)
            block();
    };
    const bool mainHere
        = queue.kind() == Platform::DispatchQueue::Kind::Main && Platform::isMainThread();
    // From the main thread to the main queue, a delay of 0 or -1 runs the block inline, so the
    // returned handle comes too late to cancel that run; -100000.0 takes the zero-second timer
    // instead. Other combinations go to the queue asynchronously.
    if (delay <= 0) {
        if (mainHere && delay != WZBlocksAsSoonAsPossible)
            wrapper(false);
        else if (mainHere)
            runOnTimer(wrapper, 0.0);
        else
            queue.async([wrapper] { wrapper(false); });
    } else if (mainHere) {
        runOnTimer(wrapper, delay);
    } else {
        queue.after(toDuration(delay), [wrapper] { wrapper(false); });
    }
    return wrapper;
}

CancelHandle performBlockOnMainThread(std::function<void()> block)
{
    return performBlock(std::move(block), Platform::DispatchQueue::main(),
                        WZBlocksAsSoonAsPossible);
}

CancelHandle performBlockOnMainThread(std::function<void()> block, double delay)
{
    return performBlock(std::move(block), Platform::DispatchQueue::main(), delay);
}

CancelHandle performBlockInBackground(std::function<void()> block)
{
    return performBlock(std::move(block), Platform::DispatchQueue::global(),
                        WZBlocksAsSoonAsPossible);
}

CancelHandle performBlockInBackground(std::function<void()> block, double delay)
{
    return performBlock(std::move(block), Platform::DispatchQueue::global(), delay);
}

void cancelBlock(const CancelHandle &handle)
{
    TAVREL_ASSERT(handle, Platform::invalidParameterMessage("block != nil"));
    handle(true);
}

void groupUndoWithActionName(Platform::UndoManager &undoManager, const QString &actionName,
                             const std::function<void(Platform::UndoManager &)> &block)
{
    // An empty block is accepted: the group is still opened, closed and named.
    undoManager.beginUndoGrouping();
    if (block)
        block(undoManager);
    undoManager.endUndoGrouping();
    undoManager.setActionName(actionName);
}

void registerUndoWithBlock(Platform::UndoManager &undoManager,
                           std::function<void(Platform::UndoManager &)> block)
{
    TAVREL_PARAMETER_ASSERT(block);
    // The manager owns its actions, so the action may refer to it.
    undoManager.registerUndoWithTarget(
        &undoManager,
        [manager = &undoManager, block = std::move(block)] { performBlock(*manager, block); });
}

void performBlock(Platform::UndoManager &undoManager,
                  const std::function<void(Platform::UndoManager &)> &block)
{
    TAVREL_PARAMETER_ASSERT(block);
    registerUndoWithBlock(undoManager, block);
    block(undoManager);
}

} // namespace WZBlocks

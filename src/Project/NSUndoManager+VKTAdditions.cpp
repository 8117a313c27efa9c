#include "Project/NSUndoManager+VKTAdditions.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/UndoManager.h"

#include <exception>

VKTUndoHudHost::~VKTUndoHudHost() = default;

namespace {

void closeUndoGroupsDownTo(Platform::UndoManager &undoManager, int level)
{
    while (undoManager.groupingLevel() > level)
        undoManager.endUndoGrouping();
}

} // namespace

namespace VKTAdditions {

void undoNestedGroupingWithoutRegisteringRedo(Platform::UndoManager &undoManager)
{
    undoManager.disableUndoRegistration();
    struct Enable
    {
        Platform::UndoManager &undoManager;
        ~Enable() { undoManager.enableUndoRegistration(); }
    } enable { undoManager };
    undoManager.undoNestedGroup();
}

void performFailsafeBlock(Platform::UndoManager &undoManager, const std::function<bool()> &block,
                          VKTUndoHudHost *hudHost)
{
    TAVREL_PARAMETER_ASSERT(block);
    bool groupedByEvent = false;
    int level = 0;
    Platform::DispatchQueue::main().sync([&] {
        groupedByEvent = undoManager.groupsByEvent();
        undoManager.setGroupsByEvent(false);
        level = undoManager.groupingLevel();
        undoManager.beginUndoGrouping();
        undoManager.beginUndoGrouping();
    });

    const auto finish = [&](bool succeeded) {
        Platform::DispatchQueue::main().sync([&] {
            if (succeeded) {
                closeUndoGroupsDownTo(undoManager, level);
            } else {
                const bool muted = hudHost && hudHost->muteHud();
                if (hudHost)
                    hudHost->setMuteHud(true);
                closeUndoGroupsDownTo(undoManager, level);
                undoNestedGroupingWithoutRegisteringRedo(undoManager);
                if (hudHost)
                    hudHost->setMuteHud(muted);
            }
            undoManager.setGroupsByEvent(groupedByEvent);
        });
    };

    bool succeeded = false;
    try {
        succeeded = block();
    } catch (...) {
        // What the block did is rolled back before its exception goes on.
        finish(false);
        throw;
    }
    finish(succeeded);
}

bool addGroupingWithActionName(Platform::UndoManager &undoManager, const QString &actionName,
                               const std::function<bool()> &block)
{
    TAVREL_PARAMETER_ASSERT(block);
    undoManager.beginUndoGrouping();
    const int level = undoManager.groupingLevel();
    bool succeeded = false;
    try {
        succeeded = block();
    } catch (...) {
        // A group left open would swallow every later step: what the block did is undone and
        // its exception goes on.
        closeUndoGroupsDownTo(undoManager, level - 1);
        undoNestedGroupingWithoutRegisteringRedo(undoManager);
        throw;
    }
    if (!actionName.isEmpty())
        undoManager.setActionName(actionName);
    const int reached = undoManager.groupingLevel();
    closeUndoGroupsDownTo(undoManager, level - 1);
    if (succeeded && reached != level)
        TAVREL_ASSERT(false, QStringLiteral("Unexpected grouping level: %1").arg(reached));
    if (!succeeded)
        undoNestedGroupingWithoutRegisteringRedo(undoManager);
    return succeeded;
}

void performBlockInSafeUndoGroup(Platform::UndoManager &undoManager,
                                 const std::function<void()> &block)
{
    TAVREL_PARAMETER_ASSERT(block);
    undoManager.beginUndoGrouping();
    const int level = undoManager.groupingLevel();
    // The groups are closed also when the block throws.
    struct Close
    {
        Platform::UndoManager &undoManager;
        int level;
        ~Close() { closeUndoGroupsDownTo(undoManager, level - 1); }
    } close { undoManager, level };
    block();
}

} // namespace VKTAdditions

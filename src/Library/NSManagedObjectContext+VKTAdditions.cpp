#include "Library/NSManagedObjectContext+VKTAdditions.h"

#include "Common/VKTProgressMonitor.h"
#include "Library/LibraryLogging.h"
#include "ModelKit/NSError+VKTModel.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Project/NSUndoManager+VKTAdditions.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace VKTAdditions {

namespace {

// One private child of a context for the length of one call; its objects stop observing when
// the call ends in any way.
class ChildContextRun
{
public:
    explicit ChildContextRun(const std::shared_ptr<Platform::ManagedObjectContext> &parent)
        : m_child(VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue))
        , m_monitor(VKTProgressMonitor::hasCurrentProgressMonitor()
                        ? VKTProgressMonitor::currentProgressMonitor()
                        : nullptr)
    {
        m_child->setParentContext(parent);
        m_child->setUndoManager(nullptr);
    }

    ~ChildContextRun()
    {
        Platform::ManagedObjectContext *child = m_child.get();
        child->performAndWait([child] { VKTModel::stopObservationsIfNecessary(child); });
        m_child.reset();
    }

    ChildContextRun(const ChildContextRun &) = delete;
    ChildContextRun &operator=(const ChildContextRun &) = delete;

    // Runs the work on the child's queue, with the caller's monitor current there.
    bool runWork(const VKTChildContextWork &block, Platform::Error *error)
    {
        bool succeeded = false;
        Platform::Error workError;
        std::exception_ptr failure;
        Platform::ManagedObjectContext &child = *m_child;
        m_child->performAndWait([&] {
            try {
                if (m_monitor)
                    m_monitor->performBlock([&] { succeeded = block(child, &workError); });
                else
                    succeeded = block(child, &workError);
            } catch (...) {
                failure = std::current_exception();
            }
            workError = VKTModel::safeError(workError);
        });
        if (failure)
            std::rethrow_exception(failure);
        if (!succeeded)
            Platform::setError(error, workError);
        return succeeded;
    }

    bool hasChanges()
    {
        bool changes = false;
        m_child->performAndWait([&] { changes = m_child->hasChanges(); });
        return changes;
    }

    void processPendingChanges()
    {
        m_child->performAndWait([&] { m_child->processPendingChanges(); });
    }

    // Permanent IDs for the inserted objects, then the save into the parent.
    bool save(Platform::Error *error)
    {
        bool saved = false;
        Platform::Error saveError;
        m_child->performAndWait([&] {
            Platform::ManagedObjectContext *child = m_child.get();
            if (!child->insertedObjects().isEmpty()
                && !VKTModel::obtainPermanentIDsForInsertedObjects(child, &saveError)) {
                saveError = VKTModel::safeError(saveError);
                return;
            }
            saved = child->save(&saveError);
            if (!saved) {
                TAVREL_LOG(lcLibrary, Info).noquote()
                    << u"Error occurred during save: "_s + saveError.debugDescription();
            }
            saveError = VKTModel::safeError(saveError);
        });
        if (!saved)
            Platform::setError(error, saveError);
        return saved;
    }

private:
    std::shared_ptr<Platform::ManagedObjectContext> m_child;
    VKTProgressMonitor *m_monitor;
};

void postUndoCheckpoint(Platform::UndoManager &undoManager)
{
    const auto post = [&undoManager] {
        Platform::NotificationCenter::defaultCenter().post(
            Platform::NSUndoManagerCheckpointNotification, &undoManager);
    };
    if (Platform::isMainThread())
        post();
    else
        Platform::DispatchQueue::main().sync(post);
}

} // namespace

bool performBlockInChildContext(const std::shared_ptr<Platform::ManagedObjectContext> &context,
                                const VKTChildContextWork &block, Platform::Error *error)
{
    return performBlockInChildContext(context, block, nullptr, error);
}

bool performBlockInChildContext(const std::shared_ptr<Platform::ManagedObjectContext> &context,
                                const VKTChildContextWork &block, VKTUndoHudHost *projectController,
                                Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(block);
    Platform::UndoManager *undoManager = nullptr;
    context->performAndWait([&] { undoManager = context->undoManager(); });
    if (undoManager)
        return performBlockWithUndoManager(context, *undoManager, block, projectController, error);
    return performBlockWithoutUndoManagerInChildContext(context, block, projectController, error);
}

bool performBlockWithoutUndoManagerInChildContext(
    const std::shared_ptr<Platform::ManagedObjectContext> &context,
    const VKTChildContextWork &block, VKTUndoHudHost *, Platform::Error *error)
{
    ChildContextRun run(context);
    if (!run.runWork(block, error))
        return false;
    if (!run.hasChanges())
        return true;
    return run.save(error);
}

bool performBlockWithUndoManager(const std::shared_ptr<Platform::ManagedObjectContext> &context,
                                 Platform::UndoManager &undoManager,
                                 const VKTChildContextWork &block,
                                 VKTUndoHudHost *projectController, Platform::Error *error)
{
    ChildContextRun run(context);
    bool result = true;
    performFailsafeBlock(
        undoManager,
        [&] {
            if (!run.runWork(block, error)) {
                result = false;
                return false;
            }
            run.processPendingChanges();
            postUndoCheckpoint(undoManager);
            if (!run.hasChanges())
                return true;
            if (!run.save(error)) {
                result = false;
                return false;
            }
            return true;
        },
        projectController);
    return result;
}

} // namespace VKTAdditions

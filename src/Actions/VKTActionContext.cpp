/*
 * Drives actions through validation, performing and finishing, and keeps the records that link the
 * first two steps to the last. performAction appends a record for each action, and
 * finishSuccessfully later takes the whole list and calls the finish hooks in that order.
 * Questions to the user take a separate path, through a process-wide handler guarded by a mutex
 * or, without one, the main queue.
 */
#include "Actions/VKTActionContext.h"

#include "Actions/ActionsLogging.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"

#include <QMutex>

namespace {

struct UserInteractionRegistry
{
    QMutex mutex;
    VKTActionContext::UserInteractionHandler handler;
};

UserInteractionRegistry &userInteractionRegistry()
{
    static UserInteractionRegistry registry;
    return registry;
}

// Every hook's answer passes through here before it is dereferenced, so a missing result stops at
// the assertion, not at a null pointer.
VKTActionResultPtr requiredResult(VKTActionResultPtr result)
{
    TAVREL_ASSERT(result != nullptr, QStringLiteral("Expected action result"));
    return result;
}

} // namespace

VKTActionContext::VKTActionContext()
{
    m_invocationResults.reserve(2);
}

// The object contexts are shared with the parent, not duplicated, so changes made through either
// are seen by both. Records stay apart: finishing the parent doesn't finish actions performed in
// the child.
VKTActionContext::VKTActionContext(const VKTActionContext &parent)
    : m_projectContext(parent.m_projectContext)
    , m_libraryContext(parent.m_libraryContext)
    , m_projectLibraryController(parent.m_projectLibraryController)
    , m_projectController(parent.m_projectController)
    , m_window(parent.m_window)
{
    m_invocationResults.reserve(2);
}

// Needing the project implies needing the library, even for an action whose requiresLibrary() says
// false.
void VKTActionContext::checkRequirements(const VKTAction &action) const
{
    if (action.requiresProject())
        TAVREL_ASSERT(m_projectContext != nullptr,
                      QStringLiteral("Action %1 requires project context").arg(action.className()));
    if (action.requiresProject() || action.requiresLibrary())
        TAVREL_ASSERT(m_libraryContext != nullptr,
                      QStringLiteral("Action %1 requires library context").arg(action.className()));
}

VKTActionResultPtr VKTActionContext::validateAction(const VKTActionPtr &action)
{
    TAVREL_PARAMETER_ASSERT(action);
    checkRequirements(*action);
    return requiredResult(action->validateWithContext(*this));
}

VKTActionResultPtr VKTActionContext::performAction(const VKTActionPtr &action)
{
    VKTActionResultPtr result = validateAction(action);
    if (result->isValid())
        result = requiredResult(action->performWithContext(*this));
    // Actions that failed or were skipped by validation are recorded too, so their finish hooks
    // also run. The record is added after performing: if an action performs another in this same
    // context, the inner one is recorded, and later finished, first. An action that throws leaves
    // no record.
    m_invocationResults.append({ action, result });
    return result;
}

VKTActionResultPtr VKTActionContext::finishSuccessfully(bool successfully)
{
    VKTActionResultPtr combined = VKTActionResult::unchanged();
    // Finish hooks may perform further steps; only the records made so far are finished here.
    const QList<VKTActionInvocationResult> records = std::exchange(m_invocationResults, {});
    // A failed finish doesn't end the loop; it only turns the flag false for those after it. With
    // three records and a failure in the second, the hooks receive true, true and false when the
    // run itself succeeded.
    for (const VKTActionInvocationResult &record : records) {
        const VKTActionResultPtr finished = requiredResult(
            record.action->finishSuccessfully(successfully && combined->hasCompleted(), *this));
        if (!finished->hasCompleted())
            TAVREL_LOG(lcActions, Warning).noquote()
                << QStringLiteral("Unable to finish action: %1").arg(record.action->className());
        combined = combined->resultByCombiningWithResult(*finished);
    }
    return combined;
}

void VKTActionContext::performUserInteraction(const std::function<void()> &block)
{
    TAVREL_PARAMETER_ASSERT(block);
    // On the main thread, the synchronous call to the main queue below would wait for itself.
    TAVREL_ASSERT(!Platform::isMainThread(),
                  QStringLiteral("User interaction of an action must be asked from its "
                                 "background thread"));
    // The handler is copied under the lock and called outside it. The block may wait for the user
    // for a long time, and meanwhile other threads can still read or replace the handler.
    UserInteractionHandler handler;
    {
        UserInteractionRegistry &registry = userInteractionRegistry();
        QMutexLocker locker(&registry.mutex);
        handler = registry.handler;
    }
    if (handler)
        handler(block);
    else
        Platform::DispatchQueue::main().sync(block);
}

void VKTActionContext::setUserInteractionHandler(UserInteractionHandler handler)
{
    UserInteractionRegistry &registry = userInteractionRegistry();
    QMutexLocker locker(&registry.mutex);
    registry.handler = std::move(handler);
}

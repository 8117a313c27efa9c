#pragma once

#include "Actions/VKTAction.h"
#include "Actions/VKTActionResult.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace Platform {
class ManagedObjectContext;
}
class VKTProjectController;
class VKTProjectLibraryController;

// The record of one performed action: the action and its result.
struct VKTActionInvocationResult
{
    VKTActionPtr action;
    VKTActionResultPtr result;
};

/*!
    \brief What one run of actions works in: the object contexts, the controllers and window, the
    undo name, and one record per performed action for finishing them later in order.

    Used by one thread at a time: the run's background thread for validating and performing, then
    the main thread for finishing. The controller and window references are weak: a context never
    keeps them alive.
*/
class VKTActionContext
{
public:
    VKTActionContext();
    // A context with \a parent's object contexts, controllers and window; the undo name and the
    // records start empty.
    explicit VKTActionContext(const VKTActionContext &parent);
    VKTActionContext &operator=(const VKTActionContext &) = delete;

    // Validates \a action (required) and, when valid, performs it; records and returns the result.
    // An action that needs the project or library without the context having it fails the hard
    // assertion "Action %1 requires project context" / "… requires library context"; a hook that
    // answers nothing fails "Expected action result".
    VKTActionResultPtr performAction(const VKTActionPtr &action);
    // The validation of performAction alone; records nothing.
    VKTActionResultPtr validateAction(const VKTActionPtr &action);
    // Finishes every recorded action in order, each with \a successfully and whether the results
    // so far completed; empties the records and returns the combined result.
    VKTActionResultPtr finishSuccessfully(bool successfully);

    // Runs \a block on the main thread and returns once it ran, through the installed handler
    // (the progress window hides its panel meanwhile). Not on the main thread (hard assertion).
    void performUserInteraction(const std::function<void()> &block);
    // The handler performUserInteraction hands its block to; without one the block runs on the
    // main queue and the caller waits. Any thread.
    using UserInteractionHandler = std::function<void(const std::function<void()> &)>;
    static void setUserInteractionHandler(UserInteractionHandler handler);

    std::shared_ptr<Platform::ManagedObjectContext> projectContext() const
    {
        return m_projectContext;
    }
    void setProjectContext(std::shared_ptr<Platform::ManagedObjectContext> context)
    {
        m_projectContext = std::move(context);
    }
    std::shared_ptr<Platform::ManagedObjectContext> libraryContext() const
    {
        return m_libraryContext;
    }
    void setLibraryContext(std::shared_ptr<Platform::ManagedObjectContext> context)
    {
        m_libraryContext = std::move(context);
    }
    QString undoActionName() const { return m_undoActionName; }
    void setUndoActionName(const QString &name) { m_undoActionName = name; }
    std::shared_ptr<VKTProjectLibraryController> projectLibraryController() const
    {
        return m_projectLibraryController.lock();
    }
    void setProjectLibraryController(const std::shared_ptr<VKTProjectLibraryController> &controller)
    {
        m_projectLibraryController = controller;
    }
    std::shared_ptr<VKTProjectController> projectController() const
    {
        return m_projectController.lock();
    }
    void setProjectController(const std::shared_ptr<VKTProjectController> &controller)
    {
        m_projectController = controller;
    }
    // The window for sheets and dialogs; null once it is gone.
    QObject *window() const { return m_window.data(); }
    void setWindow(QObject *window) { m_window = window; }
    const QList<VKTActionInvocationResult> &invocationResults() const
    {
        return m_invocationResults;
    }

private:
    void checkRequirements(const VKTAction &action) const;

    std::shared_ptr<Platform::ManagedObjectContext> m_projectContext;
    std::shared_ptr<Platform::ManagedObjectContext> m_libraryContext;
    QString m_undoActionName;
    std::weak_ptr<VKTProjectLibraryController> m_projectLibraryController;
    std::weak_ptr<VKTProjectController> m_projectController;
    QPointer<QObject> m_window;
    QList<VKTActionInvocationResult> m_invocationResults;
};

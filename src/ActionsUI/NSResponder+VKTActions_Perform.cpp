// The perform pipeline: one road for every action from the interface to the stores.

#include "ActionsUI/NSResponder+VKTActions.h"

#include "Actions/NSError+VKTActions.h"
#include "Actions/VKTActionContext.h"
#include "ActionsUI/ActionsUILogging.h"
#include "ActionsUI/VKTProgressWindowController.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Windows/NSResponder+WZErrorPresentationAdditions.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/NSError+VKTModel.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Project/NSUndoManager+VKTAdditions.h"
#include "Project/VKTUndoManager.h"
#include "ProjectController/VKTProjectController.h"
#include "Shell/VKTMetricsEvent.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <exception>
#include <functional>

using namespace Qt::StringLiterals;

namespace VKTActions {

namespace {

// The slot of the executing action. Main thread only.
VKTAction *s_executingAction = nullptr;

QString localized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// Logs \a headline, then the thrown exception and the underlying errors of \a error along the
// chain, each line after \a indent.
void logErrorChain(const QString &headline, const Platform::Error &error, const QString &indent)
{
    // The headline goes out first, unindented, so that the lines below it read as its details.
    TAVREL_LOG(lcActionsUI, Warning).noquote() << headline;
    if (error.userInfo().contains(VKTThrownExceptionErrorKey))
        TAVREL_LOG(lcActionsUI, Warning).noquote() << indent + u"Exception occurred: "_s
                + error.userInfoValue(VKTThrownExceptionErrorKey).toString();
    // The walk ends at the first error without an underlying one, since a null error tests false.
    // An error A over B over C logs A's own exception, then B, B's exception, C and C's exception,
    // where exceptions are present.
    for (Platform::Error underlying = error.underlyingError(); underlying;
         underlying = underlying.underlyingError()) {
        TAVREL_LOG(lcActionsUI, Warning).noquote()
            << indent + u"Underlying error: "_s + underlying.debugDescription();
        if (underlying.userInfo().contains(VKTThrownExceptionErrorKey))
            TAVREL_LOG(lcActionsUI, Warning).noquote() << indent + u"Underlying exception: "_s
                    + underlying.userInfoValue(VKTThrownExceptionErrorKey).toString();
    }
}

// The first error the object-store layer reports for one child context, kept for the run.
class ChildErrorKeeper
{
public:
    explicit ChildErrorKeeper(QString prefix)
        : m_prefix(std::move(prefix))
    { }
    // Called from the child context's error handler. The first error decides the outcome of the
    // run; later ones are logged but do not replace it, since they are often consequences of the
    // first.
    void keep(const Platform::Error &error)
    {
        // The error is converted before the lock is taken and logged after it is released, so the
        // mutex covers nothing but the comparison and the assignment.
        const Platform::Error safe = VKTModel::safeError(error);
        {
            QMutexLocker locker(&m_mutex);
            if (!m_error)
                m_error = safe;
        }
        logErrorChain(m_prefix + u", because an error occurred: "_s + safe.debugDescription(), safe,
                      QString());
    }
    // A null error means the context reported nothing; childQueue relies on that when it tests the
    // value.
    Platform::Error error() const
    {
        QMutexLocker locker(&m_mutex);
        return m_error;
    }

private:
    const QString m_prefix;
    // Mutable because error() is const and still has to lock.
    mutable QMutex m_mutex;
    Platform::Error m_error;
};

// One private child context of a main context for one run.
struct ChildContext
{
    std::shared_ptr<VKTManagedObjectContext> context;
    // Shared with the error handler installed in makeChild, so the keeper lives as long as the
    // context can still report to it, even after this struct is reset.
    std::shared_ptr<ChildErrorKeeper> errors;
};

// Runs \a work inside \a context's queue and carries an exception out of it.
void performAndWaitCarrying(Platform::ManagedObjectContext &context,
                            const std::function<void()> &work)
{
    // The exception is parked here and thrown again on the calling side, so it never unwinds
    // through performAndWait itself. Results come back the same way, through variables that the
    // work captures by reference.
    std::exception_ptr failure;
    context.performAndWait([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
}

ChildContext makeChild(const std::shared_ptr<Platform::ManagedObjectContext> &parent,
                       const QString &name, const QString &problemPrefix)
{
    // The child gets a queue of its own; its name, undo manager and error handler are then set on
    // that queue, before anyone else sees the context.
    ChildContext child { VKTManagedObjectContext::make(
                             Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue),
                         std::make_shared<ChildErrorKeeper>(problemPrefix) };
    child.context->setParentContext(parent);
    child.context->performAndWait([&] {
        child.context->setName(name);
        // Children record no undo. The undo steps come from the main contexts, which register the
        // changes once a child is saved into them.
        child.context->setUndoManager(nullptr);
        // The handler holds the keeper by value. Capturing child by reference would dangle, as it
        // is a local of this function.
        child.context->setErrorHandler(
            [errors = child.errors](const Platform::Error &error) { errors->keep(error); });
    });
    return child;
}

VKTActionResultPtr combinedFailure(const VKTActionResultPtr &result, const Platform::Error &error)
{
    // Keeps what the result already says and adds the failure to it, rather than replacing it. The
    // result must not be null.
    return result->resultByCombiningWithResult(
        *VKTActionResult::failureWithError(VKTModel::safeError(error)));
}

bool contextHasChanges(Platform::ManagedObjectContext &context)
{
    // The flag is read on the context's own queue and carried out by reference, as a context may
    // not be touched from elsewhere.
    bool changes = false;
    context.performAndWait([&] { changes = context.hasChanges(); });
    return changes;
}

QString exceptionDescription(const std::exception_ptr &exception, QString *name)
{
    // Throwing the exception again is the way to find its type. The pointer must not be null, so
    // call this with the exception currently being handled. The name is set in every branch; the
    // reason is empty for a type that is neither of the two known ones.
    try {
        std::rethrow_exception(exception);
    } catch (const Platform::InternalInconsistency &inconsistency) {
        *name = Platform::InternalInconsistency::name();
        return inconsistency.reason();
    } catch (const std::exception &other) {
        *name = u"std::exception"_s;
        return QString::fromUtf8(other.what());
    } catch (...) {
        *name = u"unknown"_s;
        return {};
    }
}

// Everything one run works with, found before it starts.
struct Run
{
    VKTActionPtr action;
    std::shared_ptr<VKTProjectController> projectController;
    std::shared_ptr<VKTManagedObjectContext> projectContext;
    std::shared_ptr<Platform::ManagedObjectContext> libraryContext;
    // Not owned. Null is allowed for an action that requires no project, and stageK then runs
    // without undo groups.
    VKTUndoManager *undoManager = nullptr;
    Platform::Window *window = nullptr;
    Platform::Responder *presenter = nullptr;
    // Passed on to the progress window, and also keeps performRun from presenting the error; the
    // caller still gets it in the result.
    bool quiet = false;
    VKTPerformOptions options;
    QString origin;

    // Both children are made by performRun. An absent one makes the stages that belong to it pass
    // straight through to the next.
    std::optional<ChildContext> libraryChild;
    std::optional<ChildContext> projectChild;
    // Pointed at the children while the action runs and at the main contexts when the run is
    // finished, so what it holds depends on the stage.
    VKTActionContext actionContext;
    // Known from stageF on, because it belongs to the progress window's block. childQueue reads it
    // further in.
    VKTProgressMonitor *monitor = nullptr;

    // The stages nest, each wrapping the next: M, L, K, J, the saves, F, E, D, C, B and A, where
    // the action runs. Setup therefore happens from the outside in, and saving and cleaning up
    // from the inside out. Moving a stage changes what is covered by undo, by the progress window
    // or by a save.
    VKTActionResultPtr perform();

private:
    VKTActionResultPtr stageM();
    VKTActionResultPtr stageL();
    VKTActionResultPtr stageK();
    VKTActionResultPtr stageJ();
    VKTActionResultPtr stageSaves();
    VKTActionResultPtr stageF();
    VKTActionResultPtr stageE();
    VKTActionResultPtr stageD();
    VKTActionResultPtr stageC();
    VKTActionResultPtr stageB();
    VKTActionResultPtr stageA();
    VKTActionResultPtr childSave(const std::shared_ptr<Platform::ManagedObjectContext> &main,
                                 ChildContext &child, const QString &message,
                                 const std::function<VKTActionResultPtr()> &inner);
    VKTActionResultPtr childQueue(ChildContext &child,
                                  const std::function<VKTActionResultPtr()> &inner);
};

VKTActionResultPtr Run::perform()
{
    return stageM();
}

VKTActionResultPtr Run::stageM()
{
    VKTActionResultPtr result;
    // Delayed invocations stay paused for the whole run, including undo grouping and saves.
    WZDelayedInvocationPausedDuringBlock([&] { result = stageL(); });
    return result;
}

VKTActionResultPtr Run::stageL()
{
    // Nothing to mute without a project controller, and nothing wanted when the options ask for
    // the HUD.
    if (options.showHUD || !projectController)
        return stageK();
    struct HudRestore
    {
        VKTProjectController &controller;
        // The previous value is put back instead of false, so a caller that had already muted the
        // HUD finds it still muted. The destructor does this, so an exception from the action
        // restores it as well.
        bool previous;
        ~HudRestore() { controller.setMuteHud(previous); }
    } restore { *projectController, projectController->muteHud() };
    projectController->setMuteHud(true);
    return stageK();
}

VKTActionResultPtr Run::stageK()
{
    if (!undoManager)
        return stageJ();
    // The library context (an action that needs neither context has none) gets an undo manager
    // for the run, so that a run that is not valid is rolled back there too; it gives it back on
    // every way out.
    Platform::UndoManager libraryUndo;
    // Declared after libraryUndo and so destroyed before it: the context lets go of the undo
    // manager while that still exists. Swapping the two declarations would leave the context with
    // a dangling pointer.
    struct UndoManagerRemoval
    {
        // Stays null until the undo manager is really installed. If the assertion below fails, the
        // destructor then leaves the context's existing undo manager alone.
        Platform::ManagedObjectContext *library;
        ~UndoManagerRemoval()
        {
            if (library)
                library->performAndWait([this] { library->setUndoManager(nullptr); });
        }
    } removal { nullptr };
    if (libraryContext) {
        Platform::ManagedObjectContext &library = *libraryContext;
        library.performAndWait([&] {
            TAVREL_ASSERT(library.undoManager() == nullptr, u"Unexpected undo manager"_s);
            // Changes made before the run are settled while there is no undo manager yet.
            // Otherwise they would be registered in the run's group and rolled back together with
            // it.
            library.processPendingChanges();
            library.setUndoManager(&libraryUndo);
        });
        removal.library = &library;
    }

    VKTActionResultPtr result;
    // Set inside the block and read after it, both as the answer of the outer group and for the
    // action name. It stays false until stageJ has returned a valid result.
    bool valid = false;
    const auto projectGroup = [&] {
        VKTAdditions::performFailsafeBlock(
            *undoManager,
            [&] {
                result = stageJ();
                valid = result->isValid();
                // The main contexts register what the children pushed into them inside the
                // groups, so that a run that is not valid is undone whole.
                if (libraryContext)
                    libraryContext->performAndWait(
                        [&] { libraryContext->processPendingChanges(); });
                if (projectContext)
                    projectContext->performAndWait(
                        [&] { projectContext->processPendingChanges(); });
                // The same answer goes to the library's group and the project's group, so the two
                // are kept or rolled back together.
                return valid;
            },
            projectController.get());
        return valid;
    };
    // The library's group encloses the project's. Its undo manager is local to this stage, so it
    // serves the rollback alone; the steps the user can undo later are those in the project's undo
    // manager.
    if (libraryContext)
        VKTAdditions::performFailsafeBlock(libraryUndo, projectGroup, nullptr);
    else
        projectGroup();
    // A name is given only to a run that was kept. It is read after the run because the action can
    // set it on the context while it works.
    if (valid) {
        const QString name = actionContext.undoActionName();
        if (name.isEmpty())
            TAVREL_LOG(lcActionsUI, Info).noquote()
                << u"WARNING: No action name set for undo of action %1"_s.arg(action->className());
        else
            undoManager->setActionName(name);
    }
    return result;
}

VKTActionResultPtr Run::stageJ()
{
    VKTActionResultPtr result = stageSaves();
    // stageA left the action context pointing at the children. By now they have been saved into
    // the main contexts, so finishing works on those.
    actionContext.setLibraryContext(libraryContext);
    actionContext.setProjectContext(projectContext);
    const VKTActionResultPtr finish = actionContext.finishSuccessfully(result->hasCompleted());
    // The children are let go once finishing has completed. Otherwise they stay until the run
    // itself is destroyed, and the outcome of finishing is merged into the result.
    if (finish->hasCompleted()) {
        libraryChild.reset();
        projectChild.reset();
        return result;
    }
    return result->resultByCombiningWithResult(*finish, false);
}

VKTActionResultPtr Run::stageSaves()
{
    // The project context may be dereferenced here, because checkRequirements has insisted on it
    // for an action that requires a project.
    if (projectController && action->requiresProject()) {
        // G: unsaved changes of the project are written before the action runs.
        if (contextHasChanges(*projectContext)) {
            Platform::Error error;
            // When this save fails the action is not started at all, so the failure is the whole
            // result.
            if (!projectController->autosave(&error)) {
                printError(error, u"Project wasn't saved, because an error occurred"_s);
                return VKTActionResult::failureWithError(VKTModel::safeError(error));
            }
        }
        VKTActionResultPtr result = stageF();
        // H: and what the action changed, after it.
        if (result->isValid() && contextHasChanges(*projectContext)) {
            Platform::Error error;
            if (!projectController->autosave(&error)) {
                printError(error, u"Project wasn't saved, because an error occurred"_s);
                result = combinedFailure(result, error);
            }
        }
        return result;
    }
    // An action that requires neither a project nor the library has no library context, and so has
    // nothing to save.
    if (!libraryContext)
        return stageF();
    // I: the library alone.
    VKTActionResultPtr result = stageF();
    if (result->isValid() && contextHasChanges(*libraryContext)) {
        Platform::Error error;
        const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
        // A missing controller leaves the error null, as save is then not called. One is made
        // below so that the log and the combined result have something to report.
        if (!library || !library->save(&error)) {
            if (!library)
                error = Platform::Error::make(VKTErrorDomain, 137,
                                              u"No library controller to save the library"_s);
            printError(error, u"Library wasn't saved, because an error occurred"_s);
            result = combinedFailure(result, error);
        }
    }
    return result;
}

VKTActionResultPtr Run::stageF()
{
    VKTActionResultPtr result;
    // A run without a project controller has no background queue to offer, and the progress window
    // is told so with null.
    Platform::OperationQueue *queue
        = projectController ? &projectController->backgroundOperationQueue() : nullptr;
    VKTProgressWindowController::sharedInstance().performBlock(
        [&] {
            // Picked up inside the block, where the progress window's monitor is the current one,
            // and kept in the run for the child queues.
            monitor = VKTProgressMonitor::currentProgressMonitor();
            result = stageE();
        },
        window, queue, quiet);
    return result;
}

VKTActionResultPtr Run::childSave(const std::shared_ptr<Platform::ManagedObjectContext> &main,
                                  ChildContext &child, const QString &message,
                                  const std::function<VKTActionResultPtr()> &inner)
{
    // The child's objects stop observing on every way out, also when an exception passes.
    struct ObservationStop
    {
        // The stop object is destroyed on return, after the child has been saved, so observation
        // is still in place during the save.
        VKTManagedObjectContext &child;
        ~ObservationStop()
        {
            child.performAndWait([this] { VKTModel::stopObservationsIfNecessary(&child); });
        }
    } stop { *child.context };

    Platform::Error error;
    bool obtained = false;
    // Objects newly inserted in the main context get permanent IDs before the action sees them
    // through the child. Without them the child could hold temporary IDs that change with a later
    // save.
    main->performAndWait([&] {
        main->processPendingChanges();
        obtained = VKTModel::obtainPermanentIDsForInsertedObjects(main.get(), &error);
        if (!obtained)
            error = VKTModel::safeError(error);
    });
    // The action has not run yet at this point, so there is nothing to combine and the error alone
    // is returned.
    if (!obtained)
        return VKTActionResult::failureWithError(error);

    VKTActionResultPtr result = inner();
    // A result that has not completed leaves the child unsaved. Its changes then go away with the
    // child and never reach the main context.
    if (result->hasCompleted()) {
        Platform::ManagedObjectContext &context = *child.context;
        // Starts true because a child without changes counts as saved; the block then returns
        // early.
        bool saved = true;
        performAndWaitCarrying(context, [&] {
            context.processPendingChanges();
            if (!context.hasChanges())
                return;
            // The save is tried only once the IDs are permanent. Either call can fill the same
            // error, so one check covers both.
            saved = VKTModel::obtainPermanentIDsForInsertedObjects(&context, &error)
                && context.save(&error);
            if (!saved)
                error = VKTModel::safeError(error);
        });
        if (!saved) {
            printError(error, message, &context);
            result = combinedFailure(result, error);
        }
    }
    return result;
}

VKTActionResultPtr Run::stageE()
{
    if (!projectChild)
        return stageD();
    // stageD runs inside this call, so the library child is saved before the project child. If
    // that save turns the result into one that has not completed, the project child stays unsaved.
    return childSave(projectContext, *projectChild,
                     u"Project context wasn't saved, because an error occurred"_s,
                     [this] { return stageD(); });
}

VKTActionResultPtr Run::stageD()
{
    if (!libraryChild)
        return stageC();
    return childSave(libraryContext, *libraryChild,
                     u"Library context wasn't saved, because an error occurred"_s,
                     [this] { return stageC(); });
}

VKTActionResultPtr Run::childQueue(ChildContext &child,
                                   const std::function<VKTActionResultPtr()> &inner)
{
    VKTActionResultPtr result;
    // The inner stage runs on the child's queue while this thread waits. An exception from the
    // action is carried out of the queue, so the guards of the outer stages still unwind.
    performAndWaitCarrying(*child.context, [&] {
        if (monitor)
            monitor->performBlock([&] { result = inner(); });
        else
            result = inner();
    });
    // An action may return success although its context reported an error on the way. The kept
    // error is therefore merged in afterwards: a success plus a kept error no longer passes as a
    // plain success, whatever the action itself noticed.
    if (const Platform::Error error = child.errors->error())
        result = combinedFailure(result, error);
    return result;
}

VKTActionResultPtr Run::stageC()
{
    if (!projectChild)
        return stageB();
    // stageB enters the library child's queue from within this one, so with two children both
    // queues are held while the action runs.
    return childQueue(*projectChild, [this] { return stageB(); });
}

VKTActionResultPtr Run::stageB()
{
    if (!libraryChild)
        return stageA();
    return childQueue(*libraryChild, [this] { return stageA(); });
}

VKTActionResultPtr Run::stageA()
{
    // The action is given the children, not the main contexts, so its changes can still be dropped
    // as a whole. A context it did not require is null.
    actionContext.setLibraryContext(libraryChild ? libraryChild->context : nullptr);
    actionContext.setProjectContext(projectChild ? projectChild->context : nullptr);
    try {
        VKTActionResultPtr result = actionContext.performAction(action);
        // Logged here, close to the action, and still returned; showing it to the user is left to
        // performRun.
        if (result->isFailure() || result->isMixed())
            printError(result->error(), u"Error occurred in action"_s);
        return result;
    } catch (...) {
        QString name;
        const QString reason = exceptionDescription(std::current_exception(), &name);
        TAVREL_LOG(lcActionsUI, Info).noquote()
            << u"Exception occurred during action: '%1', reason: '%2'\n%3\nUserInfo: %4"_s.arg(
                   name, reason, u"(no call stack)"_s, u"{}"_s);
        // Logged and passed on, so that the stages outside can clean up.
        // performActionFromInterface is where such an exception is turned into a result.
        throw;
    }
}

// The origin of the usage event: the first name for metrics from the key window's first
// responder along the chain.
QString metricsOrigin()
{
    Platform::Window *keyWindow = Platform::Application::shared().keyWindow();
    if (!keyWindow)
        return {};
    // With no first responder the search starts at the window itself.
    Platform::Responder *first = keyWindow->firstResponder();
    if (!first)
        first = keyWindow;
    for (Platform::Responder *link : currentResponderChain(first)) {
        // A link that offers no name, or an empty one, is passed over. If a view gives an empty
        // name and its window gives "Editor", the origin is "Editor".
        if (const auto *naming = dynamic_cast<const VKTMetricsNaming *>(link)) {
            const QString name = naming->vkt_nameForMetrics();
            if (!name.isEmpty())
                return name;
        }
    }
    return {};
}

QString resultPropertyValue(const VKTActionResult &result)
{
    switch (result.type()) {
    case VKTActionResult::Failure:
        return u"failure"_s;
    case VKTActionResult::Success:
        return u"success"_s;
    case VKTActionResult::Unchanged:
        return u"unchanged"_s;
    case VKTActionResult::Mixed:
        return u"mixed"_s;
    case VKTActionResult::Cancelled:
        return u"cancelled"_s;
    }
    // Reached only with a value outside the five above; the property is then an empty string.
    return {};
}

void presentUnknownFailure(Platform::Window *window)
{
    Platform::Alert alert;
    alert.setMessageText(localized("Unable to perform action."));
    alert.setInformativeText(localized("The action failed because of an unknown reason."));
    alert.addButton(localized("OK"));
    // With a window the alert is attached to it as a sheet; without one it runs as a modal dialog
    // of its own.
    if (window)
        alert.beginSheetModalForWindow(window, {});
    else
        alert.runModal();
}

VKTActionResultPtr performRun(Run &run)
{
    VKTAction &action = *run.action;
    VKTMetricsEvent event;
    // Taken first, because committing editors or showing progress can change the key window, and
    // the origin should be where the action was started.
    run.origin = metricsOrigin();

    if (run.undoManager)
        Platform::NotificationCenter::defaultCenter().post(
            Platform::NSUndoManagerCheckpointNotification,
            static_cast<Platform::UndoManager *>(run.undoManager));

    // The editors commit first; one that cannot ends the run quietly.
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    if (library && library->isEditing()) {
        Platform::Error error;
        if (!library->commitEditingAndReturnError(&error)) {
            if (run.projectController)
                library->presentError(error, run.window ? run.window->responderObject() : nullptr);
            // Returns before any child context is made and before the usage event, so such an
            // attempt is not counted. The error is shown only when the run has a project
            // controller.
            return VKTActionResult::cancelled();
        }
    }

    if (run.libraryContext) {
        // The URL is read on the main context's queue and set on the child's, each context being
        // used on its own queue. The child needs its own copy because it is a separate context.
        QUrl dataURL;
        run.libraryContext->performAndWait(
            [&] { dataURL = VKTModel::dataURL(run.libraryContext.get()); });
        TAVREL_ASSERT(!dataURL.isEmpty(), u"Missing data URL"_s);
        run.libraryChild
            = makeChild(run.libraryContext, u"Library Child Context for "_s + action.className(),
                        u"Library context had problem"_s);
        VKTManagedObjectContext &child = *run.libraryChild->context;
        child.performAndWait([&] { VKTModel::setDataURL(&child, dataURL); });
    }
    // The library child comes first, since the project child is linked to it below.
    if (action.requiresProject()) {
        run.projectChild
            = makeChild(run.projectContext, u"Project Child Context for "_s + action.className(),
                        u"Project context had problem"_s);
        VKTManagedObjectContext &child = *run.projectChild->context;
        // Linking to the library child, not the main library context, keeps the two children
        // consistent: what the action changes in the library is visible from the project side
        // before anything is saved.
        std::shared_ptr<Platform::ManagedObjectContext> libraryChild;
        if (run.libraryChild)
            libraryChild = run.libraryChild->context;
        child.performAndWait(
            [&] { VKTModel::setLibraryManagedObjectContext(&child, libraryChild); });
    }
    run.actionContext.setProjectLibraryController(library);
    run.actionContext.setProjectController(run.projectController);
    run.actionContext.setWindow(run.window ? run.window->responderObject() : nullptr);

    // One action at a time.
    if (s_executingAction) {
        // Actions run on the main thread, so a second one can only arrive from within the first,
        // for example when the action starts another or an event is handled while it runs. It is
        // refused before touching the slot, which stays with the first action.
        Platform::softAssertionFailed(__FILE__, __LINE__,
                                      u"Cannot perform action %1 parallel to %2"_s.arg(
                                          action.className(), s_executingAction->className()));
        return VKTActionResult::failureWithError(
            Platform::Error::make(VKTErrorDomain, VKTErrorCodeParallelAction,
                                  localized("Cannot perform action parallel to other actions.")));
    }
    VKTActionResultPtr result;
    {
        // The slot is cleared on an exception too. Otherwise a single throwing action would cause
        // every later one to be refused as parallel.
        struct SlotClear
        {
            ~SlotClear() { s_executingAction = nullptr; }
        } clear;
        s_executingAction = &action;
        result = run.perform();
    }

    // From here on the code is reached by returned results only; an exception from the run skips
    // the usage event and the presentation.
    if (!result->hasCompleted())
        TAVREL_LOG(lcActionsUI, Warning).noquote() << u"Action %1 finished with result: %2"_s.arg(
            action.className(), result->description());

    QVariantMap properties = action.metricProperties();
    // Inserted after the action's own properties, so this value wins if the action supplies the
    // same key.
    properties.insert(u"Result"_s, resultPropertyValue(*result));
    event.postWithEventName(action.metricEventName(), properties, action.metricMeasurements(),
                            run.origin, run.options.sender);

    // A cancelled or unchanged result shows nothing. For a mixed one the error is shown even
    // though part of the work was done.
    if (run.options.presentError && !run.quiet && (result->isFailure() || result->isMixed())) {
        // A failure may come without an error; the user then gets a general message, unless the
        // library is headless and nobody is there to read it.
        if (const Platform::Error error = result->error())
            WZErrorPresentationAdditions::presentError(run.presenter, error, run.window);
        else if (!library || !library->isHeadless())
            presentUnknownFailure(run.window);
    }
    return result;
}

void checkPreconditions(const VKTActionPtr &action)
{
    TAVREL_PARAMETER_ASSERT(action);
    // The executing slot has no lock, so the single thread is what protects it.
    TAVREL_ASSERT(Platform::isMainThread(), u"Action should only be executed on the main thread"_s);
}

// Used in assertion messages. A link without an object appears as "(responder)", and a null
// responder gives "()".
QString chainDescription(Platform::Responder *responder)
{
    QStringList names;
    if (responder) {
        for (Platform::Responder *link : currentResponderChain(responder)) {
            QObject *object = link->responderObject();
            names.append(object ? QString::fromUtf8(object->metaObject()->className())
                                : u"(responder)"_s);
        }
    }
    return u"("_s + names.join(u", "_s) + u")"_s;
}

// The lookups of the preparation: the contexts and the undo manager an action requires.
void checkRequirements(const Run &run, const QString &chain)
{
    const VKTAction &action = *run.action;
    if (action.requiresProject())
        TAVREL_ASSERT(run.projectContext,
                      u"Action %1 requires project context with responder chain %2"_s.arg(
                          action.className(), chain));
    // A project action needs the library context as well, because its project child is linked to a
    // library child.
    if (action.requiresProject() || action.requiresLibrary())
        TAVREL_ASSERT(run.libraryContext,
                      u"Action %1 requires library context with responder chain %2"_s.arg(
                          action.className(), chain));
    // A library action may run without an undo manager; its run is then simply not grouped.
    if (action.requiresProject())
        TAVREL_ASSERT(run.undoManager,
                      u"Action %1 requires undo manager with responder chain %2"_s.arg(
                          action.className(), chain));
}

void fillFromProjectController(Run &run)
{
    if (!run.projectController)
        return;
    run.projectContext = run.projectController->managedObjectContext();
    run.undoManager = run.projectController->undoManager();
}

} // namespace

VKTAction *executingAction()
{
    // Null between runs. The run holds the action, so the pointer should not be kept beyond it.
    return s_executingAction;
}

VKTActionResultPtr performAction(Platform::Responder *responder, const VKTActionPtr &action,
                                 const VKTPerformOptions &options)
{
    checkPreconditions(action);
    Run run;
    run.action = action;
    run.options = options;
    run.presenter = responder;
    run.quiet = !options.withProgressWindow;
    run.projectController = projectControllerForAction(responder);
    run.projectContext = projectManagedObjectContextForAction(responder);
    // Looked up only when required. If it were filled in regardless, performRun would make a
    // library child and the run would save a library the action has no business with.
    if (action->requiresProject() || action->requiresLibrary())
        run.libraryContext = libraryManagedObjectContextForAction(responder);
    run.undoManager = undoManagerForAction(responder);
    // An option that is set but null means explicitly no window; only an unset one leads to the
    // lookup along the responder chain.
    run.window = options.windowForSheet ? *options.windowForSheet : windowForAction(responder);
    checkRequirements(run, chainDescription(responder));
    return performRun(run);
}

VKTActionResultPtr performAction(const std::shared_ptr<VKTProjectController> &projectController,
                                 const VKTActionPtr &action, const VKTPerformOptions &options)
{
    checkPreconditions(action);
    TAVREL_PARAMETER_ASSERT(projectController);
    Run run;
    run.action = action;
    run.options = options;
    // Here the controller decides whether the run is quiet; the option for the progress window is
    // not consulted. The presenter stays null, as there is no responder.
    run.quiet = projectController->isHeadless();
    run.projectController = projectController;
    fillFromProjectController(run);
    // A closed project has no context: a project action then fails the requirement below, and a
    // library action takes the library controller's context, as along a responder chain.
    if (action->requiresProject() || action->requiresLibrary()) {
        // The library linked to the project has precedence; the shared controller's context is the
        // fallback.
        if (run.projectContext)
            run.libraryContext = VKTModel::libraryManagedObjectContext(run.projectContext.get());
        if (!run.libraryContext) {
            if (const auto library = VKTProjectLibraryController::sharedProjectLibraryController())
                run.libraryContext = library->managedObjectContext();
        }
    }
    // There is no responder to ask for a window, so an unset option means none.
    run.window = options.windowForSheet.value_or(nullptr);
    checkRequirements(run, u"(project controller)"_s);
    return performRun(run);
}

VKTActionResultPtr performAction(VKTProjectLibraryController &libraryController,
                                 const VKTActionPtr &action, const VKTPerformOptions &options)
{
    checkPreconditions(action);
    Run run;
    run.action = action;
    run.options = options;
    run.quiet = libraryController.isHeadless();
    // A project action ends at the requirement check below, since this road never sets a project
    // context. A library action runs without project controller and undo manager, so stageK adds
    // no groups.
    if (action->requiresProject() || action->requiresLibrary())
        run.libraryContext = libraryController.managedObjectContext();
    run.window = options.windowForSheet.value_or(nullptr);
    checkRequirements(run, u"(library controller)"_s);
    return performRun(run);
}

VKTActionResultPtr performActionFromInterface(Platform::Responder *responder,
                                              const VKTActionPtr &action,
                                              const VKTPerformOptions &options)
{
    // The last stop for exceptions coming from the interface: assertions, failures in preparation
    // and whatever the action threw become a failure result, so callers need no handler.
    try {
        return performAction(responder, action, options);
    } catch (...) {
        QString name;
        const QString reason = exceptionDescription(std::current_exception(), &name);
        // The action can be null here, because the check for that is itself among the things that
        // can throw.
        TAVREL_LOG(lcActionsUI, Warning).noquote()
            << u"Exception while performing action %1: '%2', reason: '%3'"_s.arg(
                   action ? action->className() : u"(none)"_s, name, reason);
        if (options.withProgressWindow)
            presentUnknownFailure(options.windowForSheet ? *options.windowForSheet
                                                         : windowForAction(responder));
        // The general text is the description, and the reason of the exception goes along as the
        // failure reason, so the details survive in the returned error.
        return VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, VKTErrorCodeProjectException, localized("Unable to perform action."),
            { { Platform::LocalizedFailureReasonErrorKey, reason } }));
    }
}

VKTActionResultPtr validateAction(Platform::Responder *responder, const VKTActionPtr &action)
{
    // Validation works on the main contexts directly. It makes no children, takes no slot and asks
    // for no undo manager, so it can also be used while an action is executing.
    TAVREL_PARAMETER_ASSERT(action);
    Run run;
    run.action = action;
    run.projectContext = projectManagedObjectContextForAction(responder);
    run.libraryContext = libraryManagedObjectContextForAction(responder);
    const QString chain = chainDescription(responder);
    if (action->requiresProject())
        TAVREL_ASSERT(run.projectContext,
                      u"Action %1 requires project context with responder chain %2"_s.arg(
                          action->className(), chain));
    if (action->requiresProject() || action->requiresLibrary())
        TAVREL_ASSERT(run.libraryContext,
                      u"Action %1 requires library context with responder chain %2"_s.arg(
                          action->className(), chain));
    VKTActionContext context;
    // For an action that requires neither context these may be null, or be whatever the responder
    // chain offers.
    context.setProjectContext(run.projectContext);
    context.setLibraryContext(run.libraryContext);
    return context.validateAction(action);
}

void printError(const Platform::Error &error, const QString &message,
                Platform::ManagedObjectContext *context)
{
    // The description is built inside the lambda and not before it, so that with a context given
    // it is made on that context's queue, where objects the error refers to may be read.
    const auto print = [&] {
        logErrorChain(u"%1: %2"_s.arg(message, error.debugDescription()), error, u"\t"_s);
    };
    if (context)
        context->performAndWait(print);
    else
        print();
}

} // namespace VKTActions

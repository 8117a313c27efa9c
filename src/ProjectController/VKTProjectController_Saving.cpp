// Autosave, save and the synchronisation of the project's library record.
#include "ProjectController/VKTProjectController.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "Library/NSManagedObjectContext+VKTAdditions.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTProjectLibrarySynchronizationAction.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/RunLoopMode.h"
#include "Platform/Foundation/Timer.h"
#include "ProjectController/ProjectControllerLogging.h"

#include <QDateTime>
#include <QMutex>
#include <QScopedValueRollback>

#include <algorithm>
#include <chrono>
#include <exception>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Platform::Error;
using Platform::setError;

namespace {

// Guards the function behind reopener(), which setReopener() writes and closeAndReopen() copies.
QMutex reopenerMutex;

// The function is built on first use, so it does not depend on the initialisation order of other
// globals. The reference is to be used only while reopenerMutex is held.
VKTProjectController::Reopener &reopener()
{
    static VKTProjectController::Reopener function;
    return function;
}

// The user info key of an exception's description in error 129.
const QString ThrownExceptionErrorKey = u"VKTThrownExceptionErrorKey"_s;

// An InternalInconsistency carries its own reason text; the text of other exceptions is read as
// UTF-8.
QString reasonOf(const std::exception &exception)
{
    if (const auto *inconsistency
        = dynamic_cast<const Platform::InternalInconsistency *>(&exception))
        return inconsistency->reason();
    return QString::fromUtf8(exception.what());
}

// The format takes the reason at %1. The bare reason also goes into the user info, where it can be
// read without the localized text around it.
Error exceptionError(const char *key, const QString &format, const QString &reason)
{
    return Error::make(VKTErrorDomain, VKTErrorCodeProjectException,
                       VKTLocalization::VKTLocalizedString(key, format).arg(reason),
                       { { ThrownExceptionErrorKey, reason } });
}

Error libraryNotOpenError()
{
    return Error::make(VKTErrorDomain, VKTErrorCodeProjectLibraryNotSynchronized,
                       u"The project library is not open."_s);
}

// Restores the context's extended validations on every way out.
class ExtendedValidationsOff
{
public:
    // The old value is read in the initialiser list, before the body switches the validations off.
    // The context must outlive this object, which keeps only a plain pointer to it.
    explicit ExtendedValidationsOff(Platform::ManagedObjectContext *context)
        : m_context(context)
        , m_value(VKTModel::useExtendedValidations(context))
    {
        VKTModel::setUseExtendedValidations(m_context, false);
    }
    ~ExtendedValidationsOff() { VKTModel::setUseExtendedValidations(m_context, m_value); }
    // A copy would restore the value a second time, possibly while the other object still needs
    // the validations off.
    ExtendedValidationsOff(const ExtendedValidationsOff &) = delete;
    ExtendedValidationsOff &operator=(const ExtendedValidationsOff &) = delete;

private:
    Platform::ManagedObjectContext *m_context;
    bool m_value;
};

} // namespace

// An empty function is accepted: closeAndReopen() then closes the project without opening it
// again.
void VKTProjectController::setReopener(Reopener function)
{
    const QMutexLocker locker(&reopenerMutex);
    reopener() = std::move(function);
}

// Needs the main thread, as closeImmediately() does. The project is closed at once with its
// working copy kept, and the reopening follows from a timer 100 ms later, after this call has
// returned.
void VKTProjectController::closeAndReopen()
{
    VKTProjectProxy *proxy = m_projectProxy.get();
    closeImmediately();
    Reopener function;
    {
        // The function is copied under the lock and called without it, so a reopener that itself
        // calls setReopener() does not block on the mutex.
        const QMutexLocker locker(&reopenerMutex);
        function = reopener();
    }
    if (!function) {
        TAVREL_LOG(lcProjectController, Info).noquote()
            << u"Project %1 closed; it opens from its working copy next time"_s.arg(
                   proxy ? proxy->name() : QString());
        return;
    }
    // The timer holds the function and a weak reference to the proxy, not this controller. If the
    // proxy is gone when the timer fires, nothing is reopened.
    const Platform::WeakRef<VKTProjectProxy> weakProxy(proxy);
    Platform::Timer::schedule(100ms, false, [function, weakProxy](Platform::Timer &) {
        if (VKTProjectProxy *reopened = weakProxy.get())
            function(reopened);
    });
}

// Wraps the cause in an error whose one recovery option closes and reopens the project. The code
// is VKTErrorCodeProjectNotSaved whatever the cause was, and a null cause only leaves the end of
// the suggestion empty. The handler holds the controller weakly, so an error that outlives it does
// nothing.
Error VKTProjectController::autosaveErrorWithError(const Error &error)
{
    const std::weak_ptr<VKTProjectController> weak = weak_from_this();
    const QString projectName = m_project.get() ? m_project.get()->name() : QString();
    const QString description
        = VKTLocalization::VKTLocalizedString("Unable to save project \"%@\". (Error code: %llu)",
                                              u"Unable to save project \"%1\". (Error code: %2)"_s)
              .arg(projectName, QString::number(VKTErrorCodeProjectNotSaved));
    const QString suggestion
        = VKTLocalization::VKTLocalizedString(
              "Tavrel encountered a problem during autosave and will close the project for "
              "safety reasons.",
              u"Tavrel encountered a problem during autosave and will close the project for "
              "safety reasons."_s)
        + u"\n\n"_s + (error.isNull() ? QString() : error.localizedDescription());
    return WZRecovery::errorWithDomain(VKTErrorDomain, VKTErrorCodeProjectNotSaved, error,
                                       description, suggestion,
                                       { VKTLocalization::VKTLocalizedString("Close", u"Close"_s) },
                                       [weak](const Error &, quint64) {
                                           if (const auto self = weak.lock())
                                               self->closeAndReopen();
                                           return false;
                                       });
}

// A closed project counts as a success with nothing to do. This overload does not look at
// m_autosaveEnabled, so save() can call it while the periodic autosave is off; exceptions from the
// editors or the steps come back as errors.
bool VKTProjectController::autosave(Error *error)
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (m_closed)
        return true;
    bool wrote = false;
    try {
        // The autosaves nested in this one (those of the editors' own actions, the library's
        // pass over the open projects) leave the editors to it.
        const bool outermost = !m_autosaving;
        // The rollback restores the flag on return and on a throw alike. Left set, it would make
        // later autosaves take themselves for nested ones and skip the editors.
        const QScopedValueRollback<bool> autosaving(m_autosaving, true);
        if (outermost) {
            // This comes before autosaveSteps() looks for changes, so that input still in an
            // editor is part of this write.
            commitEditorsBeforeAutosave();
            // An editor's commit runs an action, which may have ended in closing the project.
            if (m_closed)
                return true;
        }
        if (!autosaveSteps(&wrote, error))
            return false;
    } catch (const std::exception &exception) {
        TAVREL_LOG(lcProjectController, Warning).noquote()
            << u"Exception occurred during autosave: %1"_s.arg(reasonOf(exception));
        setError(error,
                 autosaveErrorWithError(exceptionError(
                     "Exception occurred: %@", u"Exception occurred: %1"_s, reasonOf(exception))));
        // Both switches go off, so the periodic autosave does not run into the same exception
        // again and again.
        m_autosaveEnabled = false;
        m_autosavePausedBySave = false;
        return false;
    }
    // An autosave without changes leaves the switch as it was.
    if (wrote) {
        m_autosaveEnabled = true;
        m_autosavePausedBySave = false;
    }
    return true;
}

// A timer that is kept but no longer valid does not count, so it cannot hold up the scheduling of
// a new one.
bool VKTProjectController::isBackupRefreshScheduled() const
{
    return m_backupTimer && m_backupTimer->isValid();
}

void VKTProjectController::refreshBackupsInBackground()
{
    // A refresh started now covers what the pending timer was waiting for. The timer is dropped
    // even when the checks below end the call without a refresh.
    if (m_backupTimer) {
        m_backupTimer->invalidate();
        m_backupTimer.reset();
    }
    if (!m_storeManager || !m_storeManager->isStarted() || !m_backgroundQueue)
        return;
    // The work is obtained here and then run on the background queue. Without any, the times below
    // stay as they are, so the writes still count as missing from the backups.
    const VKTRestorableStoreManager::BackupRefresh refresh = m_storeManager->backupRefresh();
    if (!refresh)
        return;
    m_lastBackupRefresh = Platform::Clock::currentTime();
    // A negative value means that no write is waiting for a refresh. It is set when the refresh is
    // queued, not when it ends, so a write made meanwhile starts a new wait.
    m_firstUnrefreshedWrite = std::chrono::nanoseconds(-1);
    m_backgroundQueue->addOperationWithBlock(refresh);
}

// After a write: the refresh waits for a quiet period, comes at most once per interval, and at
// the latest a fixed time after the first write the backups lack.
void VKTProjectController::scheduleBackupRefresh()
{
    const std::chrono::nanoseconds now = Platform::Clock::currentTime();
    // Each write moves m_lastWrite, but only the first one since the last refresh sets
    // m_firstUnrefreshedWrite, from which the latest time is counted.
    m_lastWrite = now;
    if (m_firstUnrefreshedWrite.count() < 0)
        m_firstUnrefreshedWrite = now;
    // A running timer is not moved by further writes: backupTimerFired() reads m_lastWrite and
    // waits longer if it has to.
    if (isBackupRefreshScheduled())
        return;
    // The later of the two limits wins. With a quiet period of 5 s and an interval of 60 s, for
    // example, a write at 100 s after a refresh at 70 s is due at max(105, 130) = 130 s, so the
    // timer runs for 30 s.
    const std::chrono::nanoseconds due
        = std::max(now + BackupQuietPeriod, m_lastBackupRefresh + BackupInterval);
    const std::weak_ptr<VKTProjectController> weak = weak_from_this();
    m_backupTimer = Platform::Timer::schedule(
        due - now, false,
        Platform::Timer::weakly<VKTProjectController>(
            weak, [](VKTProjectController &self, Platform::Timer &) { self.backupTimerFired(); }),
        Platform::CommonRunLoopModes);
}

// Either waits on or starts the refresh. Suppose a quiet period of 5 s and a latest delay of 60 s,
// with writes from 100 s to 158 s: firing at 159 s, it sees quiet at 163 s but the limit at 160 s,
// waits 1 s more and then refreshes in spite of the recent write.
void VKTProjectController::backupTimerFired()
{
    m_backupTimer.reset();
    if (m_closed)
        return;
    const std::chrono::nanoseconds now = Platform::Clock::currentTime();
    const std::chrono::nanoseconds quietUntil = m_lastWrite + BackupQuietPeriod;
    const std::chrono::nanoseconds latest = m_firstUnrefreshedWrite + BackupLatest;
    if (now < quietUntil && now < latest) {
        const std::weak_ptr<VKTProjectController> weak = weak_from_this();
        // Both times lie after now at this point, so the delay is positive.
        m_backupTimer = Platform::Timer::schedule(
            std::min(quietUntil, latest) - now, false,
            Platform::Timer::weakly<VKTProjectController>(
                weak,
                [](VKTProjectController &self, Platform::Timer &) { self.backupTimerFired(); }),
            Platform::CommonRunLoopModes);
        return;
    }
    refreshBackupsInBackground();
}

// The library record is brought up to date first, then the project store is written, then the
// library is autosaved. *wrote is set only once the store has been written and a library is there;
// a call without changes returns true and leaves it false, which tells the caller to keep its
// switches.
bool VKTProjectController::autosaveSteps(bool *wrote, Error *error)
{
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    if (!context) {
        // A store that was forgotten or failed to shut down has nothing to write into.
        m_autosaveEnabled = false;
        m_autosavePausedBySave = false;
        return setError(
            error,
            autosaveErrorWithError(Error::make(VKTErrorDomain, VKTErrorCodeProjectInvalid,
                                               u"The project store is not open."_s)));
    }
    bool hasChanges = false;
    // The question is put inside performAndWait() because a context may be used only on its own
    // queue.
    context->performAndWait([&] { hasChanges = context->hasChanges(); });
    if (!hasChanges)
        return true;

    // Posted only when there are changes, and before the synchronization and the write, so that
    // what observers still change in the context can be part of both.
    Platform::NotificationCenter::defaultCenter().post(VKTManagedObjectWillSaveNotification, this);
    const std::shared_ptr<Platform::ManagedObjectContext> libraryContext
        = VKTModel::libraryManagedObjectContext(context.get());
    TAVREL_ASSERT(libraryContext, u"Missing library context"_s);

    Error syncError;
    // Passing true has the time of the save set in the library record. A failure here returns
    // before the store is written.
    if (!synchronizeLibraryWithProject(m_project.get(), m_projectProxy.get(), true, context,
                                       libraryContext, &syncError)) {
        if (error) {
            // The handler holds the controller strongly, so the project can still be closed and
            // reopened for as long as the error exists.
            const std::shared_ptr<VKTProjectController> self = shared_from_this();
            const QString suggestion
                = VKTLocalization::VKTLocalizedString(
                      "VKTProjectController.autosave.syncError.recoverySuggestion",
                      u"Tavrel is unable to synchronize project data with the project library. "
                      "The project will be re-opened."_s)
                + u"\n\n"_s + syncError.localizedDescription();
            *error = WZRecovery::errorWithDomain(
                VKTErrorDomain, VKTErrorCodeProjectLibraryNotSynchronized, syncError,
                VKTLocalization::VKTLocalizedString(
                    "Unable to synchronize project data with project library.",
                    u"Unable to synchronize project data with project library."_s),
                suggestion,
                { VKTLocalization::VKTLocalizedString("Close & Reopen", u"Close & Reopen"_s) },
                [self](const Error &, quint64) {
                    self->closeAndReopen();
                    return false;
                });
        }
        m_autosaveEnabled = false;
        m_autosavePausedBySave = false;
        return false;
    }

    Error storeError;
    bool written = false;
    {
        // The braces limit this to the store write: the validations are back to their former value
        // before the result is looked at.
        const ExtendedValidationsOff validationsOff(context.get());
        written = m_storeManager->autosave(&storeError);
    }
    if (!written) {
        setError(error, autosaveErrorWithError(storeError));
        m_autosaveEnabled = false;
        m_autosavePausedBySave = false;
        return false;
    }
    // Only a write that succeeded leaves the backups behind the working copy.
    scheduleBackupRefresh();
    const std::shared_ptr<VKTProjectLibraryController> library = libraryController();
    if (!library)
        return setError(error, libraryNotOpenError());
    *wrote = true;
    return library->autosave(error);
}

// The periodic form: it respects the switches and presents its own errors. False can mean a
// failure or simply that there was nothing to do while autosaving was off.
bool VKTProjectController::autosave()
{
    // A save pauses the periodic autosave only while there is nothing to write: changes made
    // since then are written like any others, never skipped while the library saves.
    if (!m_autosaveEnabled) {
        // Switched off for another reason than a save, such as a failed autosave, it stays off
        // whatever changes there are.
        if (!m_autosavePausedBySave)
            return false;
        const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
        bool hasChanges = false;
        if (context)
            context->performAndWait([&] { hasChanges = context->hasChanges(); });
        // Input typed into an editor since the save is a change too.
        if (!hasChanges && !hasUncommittedEdits())
            return false;
    }
    Error error;
    if (autosave(&error))
        return true;
    TAVREL_LOG(lcProjectController, Warning).noquote()
        << u"Unable to autosave project %1: %2"_s.arg(description(), error.debugDescription());
    // Switched off before the error is presented, so that a periodic autosave asked for meanwhile
    // returns at once and does not present a second one.
    m_autosaveEnabled = false;
    m_autosavePausedBySave = false;
    if (error.isNull())
        error = autosaveErrorWithError(Error());
    // A true answer only switches autosaving on again. The failed write is not repeated here but
    // left to a later call.
    if (presentError(error))
        m_autosaveEnabled = true;
    return false;
}

// Commits the editors, autosaves, has the store manager save and then saves the library. The first
// step that fails ends the save, so the change count is cleared only after all of them succeeded.
// The project must not be closed yet.
bool VKTProjectController::save(Error *error)
{
    TAVREL_ASSERT_MAIN_THREAD();
    TAVREL_ASSERT(!m_closed, u"Project is already closed"_s);
    try {
        // A failure to commit stops the save and is reported, whereas the commit inside autosave()
        // has no result that is checked.
        if (!commitEditorsBeforeSaving(error))
            return false;
        // Comes before the store manager's save, so that the pending changes are in the store by
        // then.
        if (!autosave(error))
            return false;
        if (!m_storeManager->save(error))
            return false;
        const std::shared_ptr<VKTProjectLibraryController> library = libraryController();
        if (!library)
            return setError(error, libraryNotOpenError());
        if (!library->save(error))
            return false;
    } catch (const std::exception &exception) {
        return setError(error,
                        exceptionError("Error occurred during save: %@",
                                       u"Error occurred during save: %1"_s, reasonOf(exception)));
    }
    updateChangeCount(ChangeCleared);
    // The pair means paused, not failed: the periodic autosave returns early until the context has
    // changes or an editor holds uncommitted input. The next autosave that writes switches it
    // fully on again.
    m_autosaveEnabled = false;
    m_autosavePausedBySave = true;
    // The saved state becomes the repair source of the working copy too.
    refreshBackupsInBackground();
    return true;
}

// Presents the error of a failed save and tries again for as long as presentError() answers true.
// Each new attempt runs the whole sequence from the editors on.
bool VKTProjectController::save()
{
    Error error;
    if (save(&error))
        return true;
    TAVREL_LOG(lcProjectController, Warning).noquote()
        << u"Unable to save project %1: %2"_s.arg(description(), error.debugDescription());
    // A failure without an error still gets a message, but no second attempt.
    if (error.isNull()) {
        presentError(WZRecovery::errorWithDomain(
            VKTErrorDomain, VKTErrorCodeProjectNotSaved,
            VKTLocalization::VKTLocalizedString("Unable to save project.",
                                                u"Unable to save project."_s),
            VKTLocalization::VKTLocalizedString(
                "Tavrel is unable to save the project because of an unknown reason.",
                u"Tavrel is unable to save the project because of an unknown reason."_s)));
        return false;
    }
    if (presentError(error))
        return save();
    return false;
}

// Runs the synchronization action in a child of the library context, with the project context's
// own block nested inside it. With wasSaved the record also gets a new save time; the call made
// after closing passes false and leaves that time alone.
bool VKTProjectController::synchronizeLibraryWithProject(
    VKTProject * /*project*/, VKTProjectProxy *projectProxy, bool wasSaved,
    const std::shared_ptr<Platform::ManagedObjectContext> &projectContext,
    const std::shared_ptr<Platform::ManagedObjectContext> &libraryContext, Error *error)
{
    TAVREL_PARAMETER_ASSERT(projectContext);
    TAVREL_PARAMETER_ASSERT(libraryContext);
    const std::shared_ptr<VKTProjectController> self = shared_from_this();
    // The ID is taken here because a managed object belongs to one context: the child looks up its
    // own record by it. It is used only when wasSaved is true.
    const Platform::ObjectID proxyID
        = projectProxy ? projectProxy->objectID() : Platform::ObjectID();
    const auto work = [&](Platform::ManagedObjectContext &child, Error *workError) {
        child.setName(u"SYNCHRONIZE LIBRARY CHILD CONTEXT"_s);
        // The action works with the project context too, so it runs in that context's block while
        // the child's block waits.
        const bool synchronized = VKTModel::performBlockAndWait(
            projectContext.get(),
            [&](Error *blockError) {
                VKTActionContext actionContext;
                actionContext.setLibraryContext(child.shared_from_this());
                actionContext.setProjectContext(projectContext);
                actionContext.setProjectLibraryController(libraryController());
                actionContext.setProjectController(self);
                VKTActionResultPtr result;
                VKTProgressMonitor monitor;
                monitor.performBlock([&] {
                    result = actionContext.performAction(
                        std::make_shared<VKTProjectLibrarySynchronizationAction>());
                });
                if (result->hasNotCompleted()) {
                    // The action context is finished after a failure as well, as unsuccessful, and
                    // the error reported is the action's own.
                    actionContext.finishSuccessfully(false);
                    return setError(blockError, result->error());
                }
                const VKTActionResultPtr finished = actionContext.finishSuccessfully(true);
                // Finishing can fail although the action completed, so its result is checked
                // separately.
                if (finished->hasNotCompleted())
                    return setError(blockError, finished->error());
                return true;
            },
            workError);
        // A failure leaves with the error already in workError; a success without wasSaved needs
        // no save time.
        if (!synchronized || !wasSaved)
            return synchronized;
        Error fetchError;
        auto *record
            = dynamic_cast<VKTProjectProxy *>(child.existingObjectWithID(proxyID, &fetchError));
        // The cast gives null for a missing record and also for an object of another type. In the
        // second case the lookup may have reported no error, so one is made here and the failure
        // does not go out with a null error.
        if (!record) {
            if (fetchError.isNull())
                fetchError = Error(Platform::CocoaErrorDomain, 133000);
            return setError(workError, fetchError);
        }
        record->setLastSaved(QDateTime::currentDateTimeUtc());
        return true;
    };
    return VKTAdditions::performBlockInChildContext(libraryContext, work, this, error);
}

// Opening a project, its state and its teardown.
#include "ProjectController/VKTProjectController.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Project/VKTUndoManager.h"
#include "ProjectController/ProjectControllerLogging.h"
#include "Shell/VKTApplicationState.h"

#include <QMutex>

using namespace Qt::StringLiterals;
using Platform::Error;
using Platform::setError;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

QMutex hooksMutex;

VKTProjectController::RepairBackupPerformer &repairBackupPerformer()
{
    static VKTProjectController::RepairBackupPerformer performer;
    return performer;
}

VKTProjectController::CloseQuestion &defaultCloseQuestion()
{
    static VKTProjectController::CloseQuestion question;
    return question;
}

VKTProjectController::PasswordPrompt &passwordPrompt()
{
    static VKTProjectController::PasswordPrompt prompt;
    return prompt;
}

// The installed prompt's answer for \a hash and \a projectUUID; false without a prompt (the
// project does not open unasked).
bool askForPassword(const QByteArray &hash, const QUuid &projectUUID)
{
    VKTProjectController::PasswordPrompt prompt;
    {
        const QMutexLocker locker(&hooksMutex);
        prompt = passwordPrompt();
    }
    return prompt && prompt(hash, projectUUID);
}

QString proxyName(VKTProjectProxy *proxy)
{
    return proxy ? proxy->name() : QString();
}

Error projectError(VKTProjectProxy *proxy, const Error &underlying, const char *descriptionKey,
                   const QString &description, const char *suggestionKey, const QString &suggestion)
{
    const QString text
        = VKTLocalization::VKTLocalizedString(descriptionKey, description).arg(proxyName(proxy));
    const QString recovery = VKTLocalization::VKTLocalizedString(suggestionKey, suggestion)
        + u"\n\n"_s + underlying.localizedDescription();
    return WZRecovery::errorWithDomain(VKTErrorDomain, VKTErrorCodeProjectInvalid, underlying, text,
                                       recovery, QStringList(), {});
}

} // namespace

namespace {

VKTProjectController::Maker &projectControllerMaker()
{
    static VKTProjectController::Maker maker;
    return maker;
}

} // namespace

void VKTProjectController::setMaker(Maker maker)
{
    projectControllerMaker() = std::move(maker);
}

std::shared_ptr<VKTProjectController>
VKTProjectController::make(VKTProjectProxy *projectProxy, VKTProjectControllerOptions options,
                           Error *error)
{
    TAVREL_ASSERT_MAIN_THREAD();
    TAVREL_PARAMETER_ASSERT(projectProxy);
    const bool headless = (options & VKTProjectControllerOptionHeadless) != 0;
    const Maker &maker = projectControllerMaker();
    std::shared_ptr<VKTProjectController> controller(
        !headless && maker ? maker(projectProxy, options)
                           : new VKTProjectController(projectProxy, options));
    if (!controller->open(options, error))
        return nullptr;
    return controller;
}

VKTProjectController::VKTProjectController(VKTProjectProxy *projectProxy,
                                           VKTProjectControllerOptions options)
    : m_projectProxy(projectProxy)
    , m_headless((options & VKTProjectControllerOptionHeadless) != 0)
    , m_closed(true)
{ }

VKTProjectController::~VKTProjectController()
{
    // A hard assertion cannot leave a destructor: the broken expectation is reported instead.
    TAVREL_SOFT_ASSERT_MSG(m_closed, u"Project should be closed before deallocation"_s, (void)0);
    removeObservations();
}

bool VKTProjectController::open(VKTProjectControllerOptions options, Error *error)
{
    VKTProjectProxy *proxy = m_projectProxy.get();
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    // A damaged record without identifier names no store folder.
    if (proxy->UUID().isNull()) {
        return setError(error,
                        checkErrorWithError(proxy,
                                            Error::make(VKTErrorDomain, VKTErrorCodeProjectInvalid,
                                                        u"The project record has no UUID."_s)));
    }
    // Headless and the skip-password option open without the password prompt. The prompt comes
    // before the store is touched: the record carries the project's UUID and verifier, so a
    // refused password leaves no working copy behind, and the next opening is not taken for one
    // restored after a crash. A record without the project's UUID cannot check the entry: it is
    // asked once the store has started, with the UUID of the store's project.
    const bool asksForPassword = !m_headless
        && (options & VKTProjectControllerOptionSkipPassword) == 0 && proxy->hasPassword();
    const bool asksBeforeStartup = asksForPassword && !proxy->projectUUID().isNull();
    if (asksBeforeStartup && !askForPassword(proxy->passwordHash(), proxy->projectUUID()))
        return setError(error, WZUserCancelled::userCancelledError());
    // Discarding changes deletes the working copy at start-up: without a persistent copy to
    // start from it is the project's only copy, and is opened instead.
    bool discardChanges = (options & VKTProjectControllerOptionDiscardChanges) != 0;
    if (discardChanges) {
        QString persistentPath
            = resources.projectPersistentURLForUUID(proxy->UUID(), resources.applicationDataURL())
                  .toLocalFile();
        while (persistentPath.size() > 1 && persistentPath.endsWith(u'/'))
            persistentPath.chop(1);
        if (!Platform::FileSystem::exists(persistentPath)) {
            TAVREL_LOG(lcProjectController, Warning).noquote()
                << u"Not discarding the changes of %1: the project has no persistent copy"_s.arg(
                       proxy->name());
            discardChanges = false;
        }
    }
    m_storeManager = VKTRestorableStoreManager::storeManagerForProjectWithUUID(
        proxy->UUID(), resources.applicationDataURL(),
        discardChanges ? unsigned(VKTRestorableStoreManagerOptionDiscardChanges) : 0U);

    // A background check that found the persistent copy damaged left its mark: this opening
    // repairs.
    const bool marked = m_storeManager->isMarkedForRepair();
    if (marked)
        TAVREL_LOG(lcProjectController, Warning).noquote()
            << u"Project %1 was marked for repair by a failed check; repairing"_s.arg(
                   proxy->name());
    const bool repairing = (options & VKTProjectControllerOptionRepair) != 0 || marked;
    Error checkError;
    if (repairing) {
        Error repairError;
        if (!m_storeManager->repair(&repairError)) {
            TAVREL_LOG(lcProjectController, Info).noquote()
                << u"Unable to repair project: %1"_s.arg(repairError.debugDescription());
            return setError(error, repairErrorWithError(proxy, repairError));
        }
        TAVREL_LOG(lcProjectController, Info) << "Project library data repaired";
        if (!m_storeManager->check(&checkError))
            return setError(error, repairErrorWithError(proxy, checkError));
    } else if (!m_storeManager->check(&checkError)) {
        return setError(error, checkErrorWithError(proxy, checkError));
    }

    // A record whose store is gone, or whose only copies the repair had to move aside, is
    // refused: start-up would make a new, empty store for it.
    if (!m_storeManager->exists()) {
        const QUrl storeURL = m_storeManager->persistentStoreURL();
        const Error missing
            = Error::make(Platform::CocoaErrorDomain, Platform::FileReadNoSuchFileError,
                          u"The project store %1 does not exist."_s.arg(storeURL.toString()),
                          { { Platform::URLErrorKey, storeURL } });
        return setError(error,
                        repairing ? repairErrorWithError(proxy, missing)
                                  : checkErrorWithError(proxy, missing));
    }

    if (!m_storeManager->startup(error))
        return false;
    if (m_storeManager->isRestoredFromWorkingCopy())
        updateChangeCount(ChangeDone);
    m_autosaveEnabled = true;

    const std::shared_ptr<VKTManagedObjectContext> context = m_storeManager->managedObjectContext();
    Platform::ManagedObjectContext *libraryContext = proxy->managedObjectContext();
    m_undoManager = std::make_unique<VKTUndoManager>();
    context->performAndWait([&] {
        context->setName(u"MAIN PROJECT CONTEXT"_s);
        VKTModel::setUseExtendedValidations(context.get(), true);
        VKTModel::setUpdateModifyingUserAndDate(context.get(), true);
        VKTModel::setLibraryManagedObjectContext(
            context.get(), libraryContext ? libraryContext->shared_from_this() : nullptr);
        context->setUndoManager(m_undoManager.get());
    });
    observeUndoManager();
    observeDeletedEntities();

    VKTProject *project = nullptr;
    context->performAndWait([&] {
        project = dynamic_cast<VKTProject *>(
            Store::findFirst(*context, VKTProject::entityName(), {}, {}, nullptr));
    });
    // The store check has made sure that a project exists.
    TAVREL_ASSERT(project, u"Project entity expected"_s);
    m_project = project;

    m_backgroundQueue
        = std::make_unique<Platform::OperationQueue>(u"VKTProjectController background queue"_s);
    m_backgroundQueue->setMaxConcurrentOperationCount(1);

    // The store has started: a refused password leaves its working copy for the next opening.
    // The empty password's hash for the store's project is no password.
    const QUuid storedProjectUUID = project->UUID();
    if (asksForPassword && !asksBeforeStartup
        && (storedProjectUUID.isNull()
            || !VKTProjectProxy::isEmptyPassword(proxy->passwordHash(), storedProjectUUID))
        && !askForPassword(proxy->passwordHash(), storedProjectUUID))
        return setError(error, WZUserCancelled::userCancelledError());
    m_closed = false;
    checkPersistentCopyInBackground();
    return true;
}

void VKTProjectController::checkPersistentCopyInBackground()
{
    // The opening ran the quick check; the full one runs here once the project is usable.
    const VKTRestorableStoreManager::PersistentCopyCheck check
        = m_storeManager->persistentCopyCheck();
    const std::weak_ptr<VKTProjectController> weak = weak_from_this();
    m_backgroundQueue->addOperationWithBlock([check, weak] {
        Error error;
        if (check(&error))
            return;
        Platform::DispatchQueue::main().async([weak, error] {
            if (const auto self = weak.lock())
                Platform::NotificationCenter::defaultCenter().post(
                    VKTProjectStoreDamagedNotification, self.get(),
                    { { u"error"_s, QVariant::fromValue(error) } });
        });
    });
}

void VKTProjectController::observeUndoManager()
{
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    const std::weak_ptr<VKTProjectController> weak = weak_from_this();
    const void *sender = m_undoManager.get();
    const auto observe = [&](const QString &name, void (*effect)(VKTProjectController &)) {
        m_observations.append(
            center.addObserver(name, sender, [weak, effect](const Platform::Notification &) {
                TAVREL_ASSERT(Platform::isMainThread(),
                              u"Expect undo notification on main thread"_s);
                if (const auto self = weak.lock())
                    effect(*self);
            }));
    };
    observe(Platform::NSUndoManagerDidOpenUndoGroupNotification, [](VKTProjectController &self) {
        self.m_lastCheckpointGroupingLevel = quint64(self.m_undoManager->groupingLevel());
    });
    observe(Platform::NSUndoManagerDidCloseUndoGroupNotification, [](VKTProjectController &self) {
        self.m_lastCheckpointGroupingLevel = quint64(self.m_undoManager->groupingLevel());
        // A top-level group that received nothing (a run that failed, was cancelled or changed
        // nothing) leaves no undo step, so it is no change either.
        if (self.m_lastCheckpointGroupingLevel == 0
            && !self.m_undoManager->lastTopLevelGroupWasDropped()) {
            self.updateChangeCount(ChangeDone);
            const QString name = self.m_undoManager->undoActionName();
            self.showUndoHud(name, name);
        }
    });
    observe(Platform::NSUndoManagerWillUndoChangeNotification, [](VKTProjectController &self) {
        const QString name = self.m_undoManager->undoActionName();
        self.showUndoHud(name,
                         VKTLocalization::VKTLocalizedString("Undo: %@", u"Undo: %1"_s).arg(name));
    });
    observe(Platform::NSUndoManagerDidUndoChangeNotification, [](VKTProjectController &self) {
        if (self.m_lastCheckpointGroupingLevel == 0) {
            self.updateChangeCount(ChangeUndone);
            self.autosave(nullptr);
        }
    });
    observe(Platform::NSUndoManagerWillRedoChangeNotification, [](VKTProjectController &self) {
        const QString name = self.m_undoManager->redoActionName();
        self.showUndoHud(name,
                         VKTLocalization::VKTLocalizedString("Redo: %@", u"Redo: %1"_s).arg(name));
    });
    observe(Platform::NSUndoManagerDidRedoChangeNotification, [](VKTProjectController &self) {
        if (self.m_lastCheckpointGroupingLevel == 0) {
            self.updateChangeCount(ChangeDone);
            self.autosave(nullptr);
        }
    });
}

void VKTProjectController::showUndoHud(const QString &actionName, const QString &text)
{
    if (actionName.isEmpty() || m_muteHud || !VKTApplicationState::sharedInstance().showUndoRedo())
        return;
    showHud(text);
}

void VKTProjectController::removeObservations()
{
    stopObservingGlobalFilters();
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    for (const Platform::NotificationCenter::ObserverToken token : std::as_const(m_observations))
        center.removeObserver(token);
    m_observations.clear();
}

Error VKTProjectController::checkErrorWithError(VKTProjectProxy *proxy, const Error &error)
{
    return projectError(
        proxy, error, "Project \"%@\" is not valid.", u"Project \"%1\" is not valid."_s,
        "Tavrel is unable to load the project because of an invalid integrity check.",
        u"Tavrel is unable to load the project because of an invalid integrity check."_s);
}

Error VKTProjectController::repairErrorWithError(VKTProjectProxy *proxy, const Error &error)
{
    return projectError(
        proxy, error, "Unable to repair project \"%@\"", u"Unable to repair project \"%1\""_s,
        "Tavrel is unable to repair the project.", u"Tavrel is unable to repair the project."_s);
}

void VKTProjectController::setRepairBackupPerformer(RepairBackupPerformer performer)
{
    const QMutexLocker locker(&hooksMutex);
    repairBackupPerformer() = std::move(performer);
}

void VKTProjectController::setDefaultCloseQuestion(CloseQuestion question)
{
    const QMutexLocker locker(&hooksMutex);
    defaultCloseQuestion() = std::move(question);
}

VKTProjectController::CloseQuestion VKTProjectController::closeQuestion() const
{
    if (m_closeQuestion)
        return m_closeQuestion;
    const QMutexLocker locker(&hooksMutex);
    return defaultCloseQuestion();
}

void VKTProjectController::setPasswordPrompt(PasswordPrompt prompt)
{
    const QMutexLocker locker(&hooksMutex);
    passwordPrompt() = std::move(prompt);
}

bool VKTProjectController::createRepairBackup()
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    QUrl destination;
    for (qint64 index = 0;; ++index) {
        destination = resources.repairBackupURLWithIndex(index);
        QString path = destination.toLocalFile();
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        if (!Platform::FileSystem::exists(path))
            break;
    }
    RepairBackupPerformer performer;
    {
        const QMutexLocker locker(&hooksMutex);
        performer = repairBackupPerformer();
    }
    Error error;
    if (performer && performer(destination, &error))
        return true;
    if (!performer) {
        error = Error::make(VKTErrorDomain, VKTErrorCodeProjectInvalid,
                            u"No backup of the project library can be made here."_s);
    }
    TAVREL_LOG(lcProjectController, Warning).noquote()
        << u"Could not create backup of project library. %1"_s.arg(error.debugDescription());
    return false;
}

std::shared_ptr<VKTManagedObjectContext> VKTProjectController::managedObjectContext() const
{
    return m_storeManager && m_storeManager->isStarted() ? m_storeManager->managedObjectContext()
                                                         : nullptr;
}

const Platform::ObjectModel &VKTProjectController::managedObjectModel() const
{
    TAVREL_ASSERT(m_storeManager, u"Missing store manager"_s);
    return m_storeManager->managedObjectModel();
}

void VKTProjectController::updateChangeCount(ChangeKind kind)
{
    switch (kind) {
    case ChangeDone:
        ++m_changeCount;
        break;
    case ChangeUndone:
        --m_changeCount;
        break;
    case ChangeCleared:
        m_changeCount = 0;
        break;
    default:
        return;
    }
    changeCountDidChange();
}

QString VKTProjectController::displayName() const
{
    const QString name = m_project ? m_project->name() : proxyName(m_projectProxy.get());
    return name.isEmpty() ? VKTLocalization::VKTLocalizedString("Untitled", u"Untitled"_s) : name;
}

QString VKTProjectController::description() const
{
    return u"<VKTProjectController: 0x%1> %2"_s.arg(quintptr(this), 0, 16).arg(displayName());
}

std::shared_ptr<VKTProjectLibraryController> VKTProjectController::libraryController() const
{
    return VKTProjectLibraryController::sharedProjectLibraryController();
}

bool VKTProjectController::presentError(const Error &error) const
{
    const Error presented = willPresentError(error);
    if (const auto library = libraryController())
        return library->presentError(presented);
    TAVREL_LOG(lcProjectController, Warning).noquote()
        << u"Error without library controller: %1"_s.arg(presented.debugDescription());
    return false;
}

Error VKTProjectController::willPresentError(const Error &error) const
{
    if (!error.hasDomainAndCode(Platform::CocoaErrorDomain,
                                Platform::ValidationMultipleErrorsError))
        return error;
    const QList<Error> detailedErrors = error.detailedErrors();
    const qsizetype listed = std::min<qsizetype>(detailedErrors.size(), 10);
    QString recovery = VKTLocalization::VKTLocalizedString(
        "VKTProjectController.willPresentError.validationError.recoverySuggestion",
        u"Unable to save project because of an invalid state. Please close the document and "
        u"reopen it.\n\nErrors:"_s);
    for (qsizetype index = 0; index < listed; ++index) {
        const Error &detailed = detailedErrors.at(index);
        TAVREL_LOG(lcProjectController, Info).noquote()
            << u"detailedError=%1"_s.arg(detailed.debugDescription());
        recovery += u'\n';
        const auto *invalid = Platform::objectCast<Platform::ManagedObject>(
            detailed.userInfoValue(Platform::ValidationObjectErrorKey));
        if (invalid) {
            TAVREL_LOG(lcProjectController, Info).noquote()
                << u"validationObject=%1"_s.arg(invalid->entityName());
            recovery += invalid->entityName() + u": "_s;
        }
        recovery += detailed.localizedDescription();
    }
    if (detailedErrors.size() > listed)
        recovery += u"\n[\u2026]"_s;
    std::weak_ptr<const VKTProjectController> weakSelf = weak_from_this();
    return WZRecovery::errorWithDomain(
        VKTErrorDomain, VKTErrorCodeProjectInvalid, error,
        VKTLocalization::VKTLocalizedString("There are %lu validation errors",
                                            u"There are %1 validation errors"_s)
            .arg(detailedErrors.size()),
        recovery,
        { VKTLocalization::VKTLocalizedString("Close", u"Close"_s),
          VKTLocalization::VKTLocalizedString("Cancel", u"Cancel"_s) },
        [weakSelf](const Error &, quint64 optionIndex) {
            if (optionIndex != 0)
                return false;
            if (const auto self = weakSelf.lock())
                std::const_pointer_cast<VKTProjectController>(self)->closeImmediately();
            return true;
        });
}

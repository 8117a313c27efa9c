// Closing a project: the ordinary, the immediate and the deferred close.
#include "ProjectController/VKTProjectController.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/NSManagedObjectContext+VKTAdditions.h"
#include "Library/VKTCompactMediaAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/RunLoopMode.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "ProjectController/ProjectControllerLogging.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"

#include <QDebug>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Platform::Error;
using Platform::setError;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// "Error occurred: <error>(<code>, <user info>)".
void logCloseError(const Error &error)
{
    QString userInfo;
    QDebug(&userInfo).nospace() << error.userInfo();
    TAVREL_LOG(lcProjectController, Error).noquote() << u"Error occurred: %1(%2, %3)"_s.arg(
        error.localizedDescription(), QString::number(error.code()), userInfo);
}

QString pathOf(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

void VKTProjectController::waitForBackgroundWork()
{
    m_backgroundQueue->waitUntilAllOperationsAreFinished(Platform::RunLoopMode::Default);
}

bool VKTProjectController::canClose()
{
    if (!commitEditorsBeforeClosing())
        return false;
    if (!isEdited())
        return true;
    CloseAnswer answer = CloseAnswerCancel;
    if (const CloseQuestion question = closeQuestion()) {
        answer = question(displayName());
    } else {
        TAVREL_LOG(lcProjectController, Info).noquote()
            << u"Not closing %1: unsaved changes and nobody to ask"_s.arg(description());
    }
    switch (answer) {
    case CloseAnswerSave:
        return save();
    case CloseAnswerDiscard:
        return true;
    case CloseAnswerCancel:
        break;
    }
    return false;
}

bool VKTProjectController::close(bool forced)
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (m_closed)
        return true;
    // A close asked while another one runs (from the run loop its question or its wait keeps
    // turning) leaves the project to that one: it closes once that one has decided to.
    if (m_closing)
        return m_closeUnderWay;
    m_closing = true;
    if (!forced && !canClose()) {
        m_closing = false;
        return false;
    }
    m_closeUnderWay = true;
    // Whether the changes were left unsaved on purpose is decided now: a change that reaches the
    // change count while the background work below runs (an undo group that closes as the run
    // loop turns) was never asked about, and is saved with the rest.
    const bool edited = isEdited();
    // Held past the store: areas the closed windows delete on a later turn may keep the
    // context alive after this controller and its undo manager are gone.
    const std::shared_ptr<VKTManagedObjectContext> mainContext = managedObjectContext();
    closeWindows(WindowClosing::Ordinary);

    // Background work of the project runs to its end first.
    if (m_backupTimer) {
        m_backupTimer->invalidate();
        m_backupTimer.reset();
    }
    waitForBackgroundWork();

    bool saveFailed = false;
    if (!edited) {
        // The save follows a compaction that completed; after one that did not, the project
        // closes unsaved.
        Error error;
        if (!compactMedia(&error)) {
            logCloseError(error);
        } else {
            saveFailed = !save(&error);
            if (saveFailed && !error.isNull())
                logCloseError(error);
        }
    }

    // The store goes below. The query pass that may still be reading it ends first, and no
    // other starts: the areas of the closed windows can hold the context a while and still change
    // its terms.
    if (mainContext)
        VKTComputationQueries::queryContext(mainContext.get())->stop();

    // Shutting down deletes the working copy. It is kept, as by the immediate close, and the
    // next opening restores from it, when it holds what the persistent copy lacks: the save of
    // an unedited project failed, or there is no persistent copy (a project never saved, or
    // whose persistent copy a repair had to move aside) and the working copy is the only one.
    const bool onlyCopy = !Platform::FileSystem::exists(pathOf(m_storeManager->persistentURL()));
    if (onlyCopy || saveFailed) {
        TAVREL_LOG(lcProjectController, Warning).noquote()
            << u"Keeping the working copy of %1: %2"_s.arg(
                   description(),
                   onlyCopy ? u"the project has no persistent copy"_s : u"it could not be saved"_s);
        if (m_storeManager->isStarted()) {
            if (const auto context = m_storeManager->managedObjectContext())
                context->performAndWait([&] { context->setUndoManager(nullptr); });
            // The kept working copy is what the next opening starts from: its backups get
            // the state it closes with.
            if (m_storeManager->areBackupsDue())
                m_storeManager->refreshBackups();
        }
        m_storeManager.reset();
    } else {
        Error shutdownError;
        if (!m_storeManager->shutdown(&shutdownError) && !shutdownError.isNull()) {
            logCloseError(shutdownError);
            presentError(shutdownError);
        }
    }
    if (mainContext)
        mainContext->performAndWait([&] { mainContext->setUndoManager(nullptr); });
    removeObservations();
    m_closing = false;
    m_closeUnderWay = false;
    m_closed = true;

    // Without a persistent copy there is no saved state to bring the record back to.
    if (edited && !onlyCopy) {
        Error error;
        if (!synchronizeLibraryAfterCloseWithError(&error) && !error.isNull()) {
            logCloseError(error);
            presentError(error);
        }
    }
    if (const auto library = libraryController())
        library->removeProjectController(shared_from_this());
    return true;
}

bool VKTProjectController::compactMedia(Error *error)
{
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    if (!context)
        return true;
    const std::shared_ptr<Platform::ManagedObjectContext> libraryContext
        = VKTModel::libraryManagedObjectContext(context.get());
    TAVREL_ASSERT(libraryContext, u"Missing library context"_s);
    const std::shared_ptr<VKTProjectController> self = shared_from_this();
    const auto action = std::make_shared<VKTCompactMediaAction>(m_exportedMediumUUIDs);
    const auto work = [&](Platform::ManagedObjectContext &child, Error *workError) {
        child.setName(u"Project Child Context for "_s + action->className());
        VKTModel::setLibraryManagedObjectContext(&child, libraryContext);
        VKTActionContext actionContext;
        actionContext.setProjectContext(child.shared_from_this());
        actionContext.setLibraryContext(libraryContext);
        actionContext.setProjectLibraryController(libraryController());
        actionContext.setProjectController(self);
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        monitor.performBlock([&] { result = actionContext.performAction(action); });
        const VKTActionResultPtr finished
            = actionContext.finishSuccessfully(result->hasCompleted());
        if (result->hasNotCompleted())
            return setError(workError, result->error());
        if (finished->hasNotCompleted())
            return setError(workError, finished->error());
        return true;
    };
    return VKTAdditions::performBlockInChildContext(context, work, this, error);
}

void VKTProjectController::closeImmediately()
{
    TAVREL_ASSERT_MAIN_THREAD();
    closeWindows(WindowClosing::Immediate);
    if (m_backupTimer) {
        m_backupTimer->invalidate();
        m_backupTimer.reset();
    }
    // The store is forgotten, not shut down: its working copy stays for the next opening. Its
    // context no longer uses this controller's undo manager. Background work still running
    // holds what it needs itself.
    if (m_storeManager && m_storeManager->isStarted()) {
        if (const auto context = m_storeManager->managedObjectContext())
            context->performAndWait([&] { context->setUndoManager(nullptr); });
    }
    m_storeManager.reset();
    removeObservations();
    m_closed = true;
    if (const auto library = libraryController())
        library->removeProjectController(shared_from_this());
}

void VKTProjectController::closeWithDeferredShutdown()
{
    if (m_closing || m_closed)
        return;
    closeWindows(WindowClosing::Deferred);
    const std::weak_ptr<VKTProjectController> weak = weak_from_this();
    Platform::Timer::schedule(0ms, false, [weak](Platform::Timer &) {
        if (const auto self = weak.lock())
            self->close(true);
    });
}

bool VKTProjectController::synchronizeLibraryAfterCloseWithError(Error *error)
{
    TAVREL_ASSERT(m_storeManager, u"Missing store manager"_s);
    auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
        m_storeManager->managedObjectModel());
    if (!Platform::FileSystem::exists(pathOf(m_storeManager->persistentURL())))
        return true;
    Platform::SQLiteStoreOptions options;
    options.readOnly = true;
    options.createIfMissing = false;
    if (!coordinator->addPersistentStore(Platform::SQLiteStoreType,
                                         pathOf(m_storeManager->persistentStoreURL()), options,
                                         error))
        return false;

    const std::shared_ptr<VKTProjectLibraryController> library = libraryController();
    const std::shared_ptr<VKTManagedObjectContext> libraryContext
        = library ? library->managedObjectContext() : nullptr;
    TAVREL_ASSERT(libraryContext, u"Missing library context"_s);

    const std::shared_ptr<VKTManagedObjectContext> context = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    context->setPersistentStoreCoordinator(coordinator);
    VKTProject *project = nullptr;
    context->performAndWait([&] {
        context->setName(u"Main Project Context"_s);
        VKTModel::setLibraryManagedObjectContext(context.get(), libraryContext);
        context->setUndoManager(nullptr);
        project = dynamic_cast<VKTProject *>(
            Store::findFirst(*context, VKTProject::entityName(), {}, {}, nullptr));
        VKTModel::stopObservationsIfNecessary(context.get());
    });
    Error syncError;
    const bool synchronized = synchronizeLibraryWithProject(project, m_projectProxy.get(), false,
                                                            context, libraryContext, &syncError);
    if (!synchronized)
        return setError(error, syncError);
    return library->autosave(error);
}

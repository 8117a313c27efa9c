/*
 * Starts and stops the project library behind one shared controller. makeStarted() optionally
 * repairs and checks the data, attaches a store manager, ensures the directories exist and hands
 * over to startup(), which opens the store, corrects stale project records, publishes the
 * controller and, unless headless, restores windows and installs observers and timers. While it
 * runs, closing the last project leads through a short timer to a cleanup and the library window.
 * shutdown() goes the other way and can stop partway, leaving the controller started. User
 * interface work goes through process-wide optional hooks, which should be set before the start.
 */
#include "Library/VKTProjectLibraryController.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Library/LibraryLogging.h"
#include "Library/VKTProjectControlling.h"
#include "Library/VKTProjectLibraryCheck.h"
#include "Library/VKTProjectLibrarySynchronizationAction.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSFileManager+VKTAdditions.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Shell/VKTApplicationState.h"
#include "Shell/VKTMetricsEvent.h"
#include "Shell/VKTSystemInfo.h"

#include <chrono>

using namespace Qt::StringLiterals;
using Platform::Error;

namespace {

constexpr auto openProjectLibraryDelay = std::chrono::milliseconds(200);

// A function-local static, so the hooks exist from the first use and are shared by all
// controllers. Each hook may be empty and is tested before it is called.
VKTProjectLibraryController::LifecycleHooks &lifecycleHooks()
{
    static VKTProjectLibraryController::LifecycleHooks hooks;
    return hooks;
}

// Passes the controller's event name and measurements to a metrics event. It keeps a plain
// reference, so the controller must outlive it; in makeStarted() the local shared pointer sees to
// that.
class LibraryStartupMetrics : public VKTMetricsProvider
{
public:
    explicit LibraryStartupMetrics(const VKTProjectLibraryController &controller)
        : m_controller(controller)
    { }
    QString metricEventName() const override { return m_controller.metricEventName(); }
    QVariantMap metricProperties() const override { return {}; }
    QVariantMap metricMeasurements() const override { return m_controller.metricMeasurements(); }

private:
    const VKTProjectLibraryController &m_controller;
};

// Builds one error whose text joins the localized sentence with the underlying description, and
// which also carries the underlying error itself for callers that inspect the cause.
Error appendedError(qint64 code, const char *key, const QString &english, const Error &underlying)
{
    const QString description = VKTLocalization::vkt_stringByAppendingLocalizedDescriptionForError(
        VKTLocalization::VKTLocalizedString(key, english), underlying, false);
    return Error::make(VKTErrorDomain, code, description).withUnderlyingError(underlying);
}

} // namespace

void VKTProjectLibraryController::setLifecycleHooks(LifecycleHooks hooks)
{
    lifecycleHooks() = std::move(hooks);
}

// Returns null on failure, with the reason in error. The order matters: the check and repair work
// on the data before a store manager is attached to it, and the directories must exist before
// startup() runs.
std::shared_ptr<VKTProjectLibraryController>
VKTProjectLibraryController::makeStarted(unsigned options, Error *error)
{
    TAVREL_ASSERT(!sharedProjectLibraryController(),
                  u"Shared project library controller already created."_s);
    const VKTMetricsEvent startupEvent;
    const std::shared_ptr<VKTProjectLibraryController> controller = make(options);
    VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl dataURL = resources.applicationDataURL();

    // Either option leads to the check; repair alone is not enough. With only the repair option
    // set, the data is repaired first and then checked, and a failure of either step ends the
    // start with its own error code.
    if (options
        & (VKTProjectLibraryControllerOptionCheck | VKTProjectLibraryControllerOptionRepair)) {
        const VKTProjectLibraryCheck check(false, dataURL);
        Error checkError;
        if (options & VKTProjectLibraryControllerOptionRepair) {
            if (!check.repairWithError(&checkError)) {
                TAVREL_LOG(lcLibrary, Info).noquote()
                    << u"Unable to repair project library: %1"_s.arg(checkError.debugDescription());
                Platform::setError(
                    error,
                    appendedError(VKTErrorCodeLibraryNotRepaired,
                                  "VKTProjectLibraryController.initWithOptions.unableToRepairError."
                                  "description",
                                  u"Project library could not be repaired."_s, checkError));
                return nullptr;
            }
            TAVREL_LOG(lcLibrary, Info).noquote() << u"Project library data repaired"_s;
        }
        // Cleared so that a failing check reports its own cause and nothing left over from the
        // repair.
        checkError = Error();
        if (!check.checkWithError(&checkError)) {
            TAVREL_LOG(lcLibrary, Info).noquote()
                << u"Unsuccessful check of project library: %1"_s.arg(
                       checkError.debugDescription());
            Platform::setError(error,
                               appendedError(VKTErrorCodeValidationErrors,
                                             "error.projectLibraryCorrupt.description",
                                             u"Project library is corrupt."_s, checkError));
            return nullptr;
        }
    }

    controller->setStoreManager(
        VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(dataURL, 0));
    if (!VKTAdditions::ensureDirectoryURL(resources.libraryContentsURLWithDataURL(dataURL), error)
        || !VKTAdditions::ensureDirectoryURL(resources.projectsURLWithDataURL(dataURL), error))
        return nullptr;
    controller->setAutosaveEnabled(true);
    if (!controller->startup(error))
        return nullptr;

    // Both events are posted only after startup() succeeded; the early returns above post nothing.
    VKTMetricsEvent().postWithMetricsProvider(&VKTSystemInfo::sharedSystemInfo());
    const LibraryStartupMetrics metrics(*controller);
    startupEvent.postWithMetricsProvider(&metrics);
    return controller;
}

QString VKTProjectLibraryController::metricEventName() const
{
    return VKTMetricsStartupLibraryEventName;
}

// Counts the project records on the context's own queue. performAndWait() blocks until the block
// is done, which is why count can be captured by reference. Without a context, or when the count
// fails, the result is 0.
QVariantMap VKTProjectLibraryController::metricMeasurements() const
{
    qint64 count = 0;
    if (const auto context = managedObjectContext()) {
        context->performAndWait([&] {
            Platform::FetchRequest request(VKTProjectProxy::entityName());
            count = context->count(request).value_or(0);
        });
    }
    return { { u"NumProjects"_s, count } };
}

// Needs a store manager and may not run twice without a shutdown() between. Opening the store is
// the one step that can fail the start; later problems are logged or handled on the way.
bool VKTProjectLibraryController::startup(Error *error)
{
    TAVREL_ASSERT(!m_started, u"Library controller already started"_s);
    TAVREL_ASSERT(m_storeManager, u"Library controller has no library store"_s);
    if (!m_storeManager->startup(error))
        return false;
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    const QUrl dataURL = VKTResourceManager::sharedResourceManager().applicationDataURL();
    context->performAndWait([&] {
        VKTModel::setDataURL(context.get(), dataURL);
        context->setName(u"MAIN LIBRARY CONTEXT"_s);
    });
    // After an end that was not clean a project's autosave may have outrun the library's:
    // its record is brought in line with the working copy the next opening starts from.
    context->performAndWait([&] {
        // The store is saved only if at least one record was changed. A failed save is logged and
        // the start goes on.
        if (VKTProjectLibrarySynchronizationAction::synchronizeRecordsWithWorkingCopies(*context)
            > 0) {
            Error saveError;
            if (!m_storeManager->autosave(&saveError))
                TAVREL_LOG(lcLibrary, Warning).noquote()
                    << u"Could not save the corrected project records: %1"_s.arg(
                           saveError.debugDescription());
        }
    });
    // Published before the hooks below run, so that code they reach can already find the shared
    // controller.
    setSharedProjectLibraryController(shared_from_this());
    // The hook is called directly because runGarbageCollection() asserts m_started, which is still
    // false here.
    if (const auto &cleanUp = lifecycleHooks().performCleanUp)
        cleanUp(*this);
    // A headless controller stops here: no menu, restoration, library window, observers or
    // autosave timer.
    if (m_headless) {
        m_started = true;
        return true;
    }

    const LifecycleHooks &hooks = lifecycleHooks();
    if (hooks.installRecentProjectsMenu)
        hooks.installRecentProjectsMenu();
    VKTApplicationState &state = applicationState();
    if (state.inStateRestoration()) {
        // The last restoration never finished: its state file must not stop this start too.
        deleteStateData();
        state.setInStateRestoration(false);
    } else if (!(hooks.restorationSuppressedByKeys && hooks.restorationSuppressedByKeys())) {
        // The flag brackets the restoration. If the process dies inside restoreStateData(), the
        // flag stays set and the next start takes the branch above. A state file that cannot be
        // read is deleted at once.
        state.setInStateRestoration(true);
        if (!restoreStateData())
            deleteStateData();
        state.setInStateRestoration(false);
    }
    // Nothing was restored, so the library window is shown instead.
    if (m_projectControllers.isEmpty())
        openProject();

    // The controller holds this observation until shutdown(); a strong pointer in the callback
    // would let the controller keep itself alive.
    const std::weak_ptr<VKTProjectLibraryController> weak = weak_from_this();
    m_projectControllersObservation = addProjectControllersObserver(
        [weak](const ProjectControllers &oldValue, const ProjectControllers &newValue) {
            const auto self = weak.lock();
            if (!self || self->m_headless || oldValue == newValue)
                return;
            self->markRestorableStateInvalid();
            // Only the step from some open projects to none starts the timer. Going from two
            // projects to one just marks the window state as changed; going from one to none also
            // schedules the library window 200 ms later.
            if (!oldValue.isEmpty() && newValue.isEmpty()) {
                if (self->m_openProjectLibraryTimer)
                    self->m_openProjectLibraryTimer->invalidate();
                self->m_openProjectLibraryTimer = Platform::Timer::schedule(
                    openProjectLibraryDelay, false,
                    Platform::Timer::weakly<VKTProjectLibraryController>(
                        weak, [](VKTProjectLibraryController &controller, Platform::Timer &) {
                            controller.timedOpenProjectLibrary();
                        }));
            }
        });
    // Begun after the restoration, so changes posted while windows were being restored do not
    // schedule a write of the state.
    startObservingRestorableState();
    startAutosaveTimer();
    m_started = true;
    return true;
}

// Opens no project itself: it shows the library window through the hook, or does nothing without
// one.
void VKTProjectLibraryController::openProject()
{
    if (const auto &show = lifecycleHooks().showLibraryWindow)
        show();
}

void VKTProjectLibraryController::timedOpenProjectLibrary()
{
    if (m_openProjectLibraryTimer) {
        m_openProjectLibraryTimer->invalidate();
        m_openProjectLibraryTimer.reset();
    }
    // A project opened during the delay, say 150 ms after the last one closed, cancels both the
    // cleanup and the window.
    if (!m_projectControllers.isEmpty())
        return;
    runGarbageCollection();
    openProject();
}

// Cleans up only while no project is open; otherwise it returns without effect.
void VKTProjectLibraryController::runGarbageCollection()
{
    TAVREL_ASSERT(m_started, u"Library controller not started"_s);
    if (!m_projectControllers.isEmpty())
        return;
    if (const auto &cleanUp = lifecycleHooks().performCleanUp)
        cleanUp(*this);
}

// Closes the projects in order and stops at the first that refuses, returning false. With no open
// project it succeeds.
bool VKTProjectLibraryController::closeAll()
{
    // The loop walks a copy, so changes to the member list while a project closes do not disturb
    // it.
    const ProjectControllers controllers = m_projectControllers;
    for (const ProjectControllerPtr &controller : controllers) {
        if (!controller->close(m_headless)) {
            // The ones closed before stay closed; this one and the rest stay open.
            ProjectControllers remaining;
            // Turns true at the refusing controller and stays true. For A, B, C with B refusing, A
            // is skipped and B and C remain.
            bool found = false;
            for (const ProjectControllerPtr &other : controllers) {
                found = found || other == controller;
                if (found)
                    remaining.append(other);
            }
            setProjectControllers(remaining);
            return false;
        }
    }
    setProjectControllers({});
    return true;
}

// The window state is saved before closeAll(), since it is built from the open controllers and
// would list no projects afterwards.
bool VKTProjectLibraryController::shutdown(Error *error)
{
    TAVREL_ASSERT(m_started, u"Library controller not started"_s);
    if (!m_headless && !saveRestorableStateData(error))
        return false;
    // Taken before closing, because the list is empty by the time it decides on the cleanup.
    const qsizetype openProjects = m_projectControllers.size();
    if (!closeAll())
        return Platform::setError(error,
                                  Error::make(VKTErrorDomain, VKTErrorCodeTerminationAborted,
                                              VKTLocalization::VKTLocalizedString(
                                                  "Termination of application was aborted",
                                                  u"Termination of application was aborted"_s)));
    if (const auto &release = lifecycleHooks().releaseLibraryWindow)
        release();
    if (openProjects > 0)
        runGarbageCollection();
    // Without a started store (a failed shutdown before) save() fails with 133 and touches nothing.
    if (!save(error) || !m_storeManager->shutdown(error))
        return false;

    // Reached only once the store has shut down. After any earlier failure the timers, observers
    // and m_started stay as they were, so shutdown() can be called again.
    setSharedProjectLibraryController(nullptr);
    stopAutosaveTimer();
    // Closing the last project may have scheduled the library window; it must not appear after the
    // shutdown.
    if (m_openProjectLibraryTimer) {
        m_openProjectLibraryTimer->invalidate();
        m_openProjectLibraryTimer.reset();
    }
    stopObservingRestorableState();
    if (m_projectControllersObservation) {
        removeProjectControllersObserver(m_projectControllersObservation);
        m_projectControllersObservation = 0;
    }
    m_started = false;
    return true;
}

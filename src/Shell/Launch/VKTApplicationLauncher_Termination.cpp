// Termination, project import and the library switch of the application launcher.

#include "Shell/Launch/VKTApplicationLauncher.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTSwitchLibraryAction.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "ProjectController/VKTProjectOpening.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"
#include "Shell/Launch/ShellLaunchLogging.h"
#include "Shell/Launch/VKTLaunchLock.h"
#include "Shell/Launch/VKTLaunchPresenter.h"
#include "Shell/Launch/VKTLauncherApplicationDelegate.h"
#include "Shell/VKTConstants.h"

using namespace Qt::StringLiterals;
using Platform::Error;

// Tries to shut the library controller down until it succeeds, the user cancels or the failure is
// given up on. Only the Terminated outcome removes the lock and clears m_finishedLaunching;
// Cancelled and ForceQuit leave both as they were, so callers must tell the three apart.
VKTApplicationLauncher::ShutdownOutcome VKTApplicationLauncher::shutDownLibrary()
{
    const std::shared_ptr<VKTProjectLibraryController> controller
        = VKTProjectLibraryController::sharedProjectLibraryController();
    // Shared by every exit that counts as a clean end. It must run only once the controller is
    // down, because removing the lock frees the library folder for others.
    const auto terminated = [this] {
        unlockLibrary();
        m_finishedLaunching = false;
        return ShutdownOutcome::Terminated;
    };
    if (!controller)
        return terminated();
    for (;;) {
        if (!controller->isStarted())
            return terminated();
        // Declared inside the loop so that each retry starts with a null error; the isNull() test
        // below relies on that.
        Error error;
        if (controller->shutdown(&error))
            return terminated();
        // The user's own cancel arrives as an error with this code. It is sorted out before the
        // logging and the alert, so cancelling is not shown as a failure.
        if (error.hasDomainAndCode(VKTErrorDomain, VKTErrorCodeTerminationAborted))
            return ShutdownOutcome::Cancelled;
        TAVREL_LOG(lcShellLaunch, Warning).noquote()
            << u"Could not terminate application: %1"_s.arg(error.debugDescription());
        // A shutdown that answers false without filling in an error counts as terminated, so the
        // lock goes here as well.
        if (error.isNull())
            return terminated();
        if (m_headless) {
            // Nobody to ask: the process may end, the lock stays for the next launch.
            return ShutdownOutcome::ForceQuit;
        }
        const qint64 answer = critAlertWithMessage(
            VKTLocalization::VKTLocalizedString("Could not terminate application.",
                                                u"Could not terminate application."_s),
            VKTLocalization::vkt_stringByAppendingLocalizedDescriptionForError(
                VKTLocalization::VKTLocalizedString(
                    "VKTApplicationLauncher.terminateApplication.alert.informativeText",
                    u"A problem occurred during application termination."_s),
                error, true),
            VKTLocalization::VKTLocalizedString("Force Quit", u"Force Quit"_s),
            VKTLocalization::VKTLocalizedString("Try Again", u"Try Again"_s));
        // The answer is 1000 plus the button index: Force Quit gives 1000 and leaves the loop, Try
        // Again gives 1001 and runs shutdown() once more.
        if (answer != VKTLaunchAlertFirstButtonReturn + 1)
            return ShutdownOutcome::ForceQuit;
    }
}

// Answers false only when the user cancelled. Force Quit also answers true, but then the lock file
// stays and m_finishedLaunching remains set.
bool VKTApplicationLauncher::terminateApplication()
{
    if (!m_finishedLaunching) {
        TAVREL_LOG(lcShellLaunch, Info).noquote() << u"Application was not launched"_s;
        return true;
    }
    // Set by switchApplicationFilesURL() after a Force Quit. Without this test, the termination it
    // requests would try the failed shutdown again and could raise the same alert a second time.
    if (m_forceQuitApproved)
        return true;
    return shutDownLibrary() != ShutdownOutcome::Cancelled;
}

void VKTApplicationLauncher::unlockLibrary()
{
    const QString lockPath
        = VKTResourceManager::sharedResourceManager().lockDataURL().toLocalFile();
    if (!Platform::FileSystem::exists(lockPath))
        return;
    const VKTProjectLibraryControllerDetail::LockRecord record
        = VKTLaunchLock::readLockRecord(lockPath);
    // A record without a user ID is treated like another user's, so the file stays.
    if (!record.userID || *record.userID != VKTConstants::localUserUUID()) {
        TAVREL_LOG(lcShellLaunch, Info).noquote()
            << u"Lock file belongs to another user and stays"_s;
        return;
    }
    // A failed removal is only logged; callers get no answer and termination goes on with the file
    // still in place.
    Error error;
    if (!VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(lockPath), &error))
        TAVREL_LOG(lcShellLaunch, Warning).noquote()
            << u"Unable to remove lock file: %1"_s.arg(error.debugDescription());
}

bool VKTApplicationLauncher::importProjectFromURL(const QUrl &url, bool headless)
{
    // Also applies after a shutdown, during a library switch, since m_finishedLaunching is false
    // again until the chain completes. Only the URL is queued, not the headless argument, and true
    // here does not yet mean imported.
    if (!m_finishedLaunching) {
        m_importProjectURLs.append(url);
        return true;
    }
    const std::shared_ptr<VKTProjectLibraryController> library
        = VKTProjectLibraryController::sharedProjectLibraryController();
    if (!library) {
        TAVREL_LOG(lcShellLaunch, Warning).noquote()
            << u"Unable to import project from %1: no library"_s.arg(url.toString());
        return false;
    }
    const auto action = std::make_shared<VKTImportProjectFromFileAction>(url);
    if (headless || m_headless || !m_presenter) {
        // No progress window: performed and finished here, the library saved in between.
        VKTActionContext context;
        context.setLibraryContext(library->managedObjectContext());
        context.setProjectLibraryController(library);
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        monitor.performBlock([&] { result = context.performAction(action); });
        bool completed = result && result->hasCompleted();
        Error error;
        // A failed save turns a completed import into a failure, which leads to the rollback
        // below, so no half-done import stays in the library context.
        if (completed && !library->managedObjectContext()->save(&error)) {
            result = VKTActionResult::failureWithError(error);
            completed = false;
        }
        if (!completed)
            library->managedObjectContext()->rollback();
        // Called on both paths, after the save or the rollback, so the context learns the final
        // outcome.
        const VKTActionResultPtr finished = context.finishSuccessfully(completed);
        // When the import and save worked but finishing did not, the finishing result takes over,
        // so the warning below describes the actual cause.
        if (completed && finished->hasNotCompleted())
            result = finished;
        const bool succeeded = result && result->isSuccess() && finished->hasCompleted();
        if (succeeded)
            TAVREL_LOG(lcShellLaunch, Info).noquote()
                << u"Imported project from %1"_s.arg(url.toString());
        else
            TAVREL_LOG(lcShellLaunch, Warning).noquote()
                << u"Unable to import project from %1: %2"_s.arg(
                       url.toString(), result ? result->description() : QString());
        return succeeded;
    }
    const VKTActionResultPtr result = m_presenter->performActionWithProgressWindow(action);
    // A result that neither completed nor failed, such as a cancelled import, answers false
    // without an alert.
    if (!result || !result->hasCompleted()) {
        if (result && result->isFailure())
            m_presenter->presentError(result->error());
        return false;
    }
    // Without a proxy nothing is opened, yet the import still counts as successful.
    if (VKTProjectProxy *proxy = action->projectProxy())
        VKTProjectOpening::openProjectController(*library, proxy, 0, true);
    return true;
}

void VKTApplicationLauncher::switchApplicationFilesURL(const QUrl &url, unsigned mode)
{
    // Remembered first because a successful shutDownLibrary() clears m_finishedLaunching; reading
    // the member later would skip the relaunch.
    const bool wasFinished = m_finishedLaunching;
    if (wasFinished) {
        switch (shutDownLibrary()) {
        case ShutdownOutcome::Terminated:
            break;
        case ShutdownOutcome::Cancelled:
            return;
        case ShutdownOutcome::ForceQuit:
            // The library did not shut down: the application quits instead of switching, and
            // the chain does not run again (its lock stays for the next launch).
            m_forceQuitApproved = true;
            TAVREL_LOG(lcShellLaunch, Info).noquote()
                << u"Library switch abandoned by Force Quit"_s;
            terminateAndReturn();
            return;
        }
    }
    // Runs only after the old library is down, or at once when none had been launched; in that
    // case the chain is not started here either.
    const VKTActionResultPtr result
        = runAction(std::make_shared<VKTSwitchLibraryAction>(url, mode));
    if (result->isFailure())
        TAVREL_LOG(lcShellLaunch, Warning).noquote()
            << u"Unable to switch library: %1"_s.arg(result->error().debugDescription());
    // Relaunches even when the switch failed, so the user gets back a library from whichever
    // folder is in force.
    if (wasFinished) {
        if (!m_headless && m_appDelegate)
            m_appDelegate->resetLaunchState();
        launchApplication();
    }
    // Presented after the relaunch call so that the failure does not hold up reopening the
    // library. The chain may still be waiting for the telemetry manager at this point.
    if (result->isFailure() && !m_headless && m_presenter)
        m_presenter->presentError(result->error());
}

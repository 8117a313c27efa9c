/*
 * Runs the switch as a sequence of checks followed by changes: both paths are brought to one
 * comparable form, the refusals are decided, the destination is prepared, and the new location is
 * recorded after that. Errors from the checks share one code and differ in their reason text,
 * while file system errors are passed on as they came. Cancellation is tested between the stages,
 * not inside the folder copy.
 */
#include "Library/VKTSwitchLibraryAction.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/LibraryLogging.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "ModelKit/NSFileManager+VKTAdditions.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Shell/VKTApplicationState.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;
namespace FileSystem = Platform::FileSystem;
using Platform::Error;

namespace {

// Without a reason the error carries just its general description; the caller passes one where it
// can tell the user what stands in the way.
Error switchError(const QString &reason = {})
{
    Error error = Error::make(VKTErrorDomain, VKTErrorCodeUnableToSwitchLibrary,
                              VKTLocalization::VKTLocalizedString("Unable to switch library",
                                                                  u"Unable to switch library"_s));
    if (reason.isEmpty())
        return error;
    return error.withUserInfoValue(Platform::LocalizedFailureReasonErrorKey, reason);
}

// Both folders go through this function, so that equality and nesting can be decided on plain
// text. Callers check isLocalFile() first, because toLocalFile() gives an empty string for other
// URLs.
QString cleanedPath(const QUrl &url)
{
    return QDir::cleanPath(FileSystem::resolvingSymlinks(QDir::cleanPath(url.toLocalFile())));
}

// An empty folder counts as usable, since a library can start there without mixing with other
// files. A folder that cannot be listed is refused, as its contents are unknown. For example, a
// folder holding just "notes.txt" gives false, and one that also holds a "Data" folder gives true.
bool isApplicationFilesFolder(const QString &path)
{
    const auto names = FileSystem::contentsOfDirectory(path, true);
    if (!names)
        return false;
    if (names->isEmpty())
        return true;
    return FileSystem::isDirectory(path + u"/Data"_s);
}

// A missing controller or store manager counts as closed, so the action also works before a
// library was set up.
bool libraryStoreIsOpen()
{
    const auto controller = VKTProjectLibraryController::sharedProjectLibraryController();
    return controller && controller->storeManager() && controller->storeManager()->isStarted();
}

// Copies the folder at \a current to \a destination, which must not exist: a complete copy is
// built in a private folder beside the destination and renamed into place without replacing
// anything, so a folder that appeared at the destination during the copy is never overwritten.
bool copyLibraryFolder(const QString &current, const QString &destination, Error *error)
{
    if (!FileSystem::ensureDirectory(QFileInfo(destination).absolutePath(), error))
        return false;
    // The parent folder has to exist by now, because the private folder is created next to the
    // destination; being beside it lets the finished copy be renamed instead of copied again.
    const auto holder = FileSystem::itemReplacementDirectory(destination, error);
    if (!holder)
        return false;
    const QString copy = *holder + u'/' + QFileInfo(destination).fileName();
    // The move runs only when the whole copy succeeded, so a partial copy never gets the
    // destination's name.
    const bool copied = FileSystem::atomicCopyItem(current, copy, error)
        && FileSystem::moveItem(copy, destination, error);
    // Runs on success and on failure, and so also clears away a partial copy. No error is passed,
    // which keeps the one from the copy or the move for the caller.
    FileSystem::removeItem(*holder);
    return copied;
}

} // namespace

VKTSwitchLibraryAction::VKTSwitchLibraryAction(const QUrl &destinationURL, unsigned mode)
    : m_destinationURL(destinationURL)
    , m_mode(mode)
{
    TAVREL_ASSERT(!destinationURL.isEmpty(), Platform::invalidParameterMessage("destinationURL"));
}

VKTSwitchLibraryAction::~VKTSwitchLibraryAction() = default;

bool VKTSwitchLibraryAction::requiresLibrary() const
{
    return false;
}

bool VKTSwitchLibraryAction::requiresProject() const
{
    return false;
}

QString VKTSwitchLibraryAction::className() const
{
    return u"VKTSwitchLibraryAction"_s;
}

bool VKTSwitchLibraryAction::isPathInside(const QString &inner, const QString &outer)
{
    // The root already ends in the separator, so the general rule would fail for it: for "/home"
    // it would look at index 1 and find "h" instead of "/".
    if (outer == u"/"_s)
        return inner.startsWith(u'/') && inner != outer;
    // The character after the prefix decides. With outer "/a/Lib" (6 characters), inner
    // "/a/Lib/Data" has "/" at index 6 and lies inside, while "/a/Lib2" has "2" there and does
    // not. The size test comes first, so that at() stays in range and equal paths give false.
    return inner.size() > outer.size() && inner.startsWith(outer) && inner.at(outer.size()) == u'/';
}

VKTActionResultPtr VKTSwitchLibraryAction::performWithContext(VKTActionContext &context)
{
    Q_UNUSED(context);
    // Checked again although the constructor asserts it, because setDestinationURL() accepts an
    // empty URL.
    TAVREL_ASSERT(!m_destinationURL.isEmpty(), u"Expected destination URL"_s);
    TAVREL_ASSERT(m_destinationURL.isLocalFile(),
                  u"Expected file URL: %1"_s.arg(m_destinationURL.toString()));
    VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QString destination = cleanedPath(m_destinationURL);
    const QUrl currentURL = resources.applicationFilesURL();
    if (!currentURL.isLocalFile())
        return VKTActionResult::failureWithError(switchError());
    const QString current = cleanedPath(currentURL);
    // Has to come before the existence check below, which would otherwise report the current
    // folder as an existing destination in the create, copy and move modes.
    if (current == destination)
        return VKTActionResult::unchanged();
    // Tested in both directions: copying into a subfolder would make the copy part of its own
    // source, and removing an outer folder after a move would take the new library with it.
    if (isPathInside(destination, current) || isPathInside(current, destination))
        return VKTActionResult::failureWithError(switchError(VKTLocalization::VKTLocalizedString(
            "One library folder cannot lie inside the other.",
            u"One library folder cannot lie inside the other."_s)));
    const bool copying = m_mode == VKTSwitchLibraryModeCopy || m_mode == VKTSwitchLibraryModeMove;
    if (copying && libraryStoreIsOpen())
        return VKTActionResult::failureWithError(switchError(VKTLocalization::VKTLocalizedString(
            "The library is still open.", u"The library is still open."_s)));

    // Three units, one for each stage: preparing the folder, the middle stage, and recording the
    // location with any removal. The refusals above return before a task exists.
    VKTActionProgressTask task(
        VKTProgressMonitor::hasCurrentProgressMonitor()
            ? VKTProgressMonitor::currentProgressMonitor()
            : nullptr,
        3, VKTLocalization::VKTLocalizedString("Switching Library…", u"Switching Library…"_s));
    Error error;
    const bool destinationExists = FileSystem::exists(destination);
    if (m_mode != VKTSwitchLibraryModeOpen && destinationExists)
        return VKTActionResult::failureWithError(switchError(VKTLocalization::VKTLocalizedString(
            "The destination exists already.", u"The destination exists already."_s)));
    if (copying) {
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance(1);
        if (FileSystem::exists(current) && !copyLibraryFolder(current, destination, &error))
            return VKTActionResult::failureWithError(error);
    } else {
        // An existing destination can reach this branch in open mode alone, as the other modes
        // have failed above.
        if (m_mode == VKTSwitchLibraryModeOpen && destinationExists
            && !isApplicationFilesFolder(destination))
            return VKTActionResult::failureWithError(
                switchError(VKTLocalization::VKTLocalizedString(
                    "The folder holds other files and no library.",
                    u"The folder holds other files and no library."_s)));
        if (!VKTAdditions::ensureDirectoryURL(QUrl::fromLocalFile(destination), &error))
            return VKTActionResult::failureWithError(error);
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance(1);
    }

    // The second stage hides the destination's extension; folders here have no such attribute.
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance(1);

    // Recorded before the old folder is removed, so the stored path does not point at a deleted
    // folder if the removal stops halfway. A failed removal is reported, but the new location
    // stays recorded.
    VKTApplicationState::sharedInstance().setApplicationFilesPath(destination);
    if (m_mode == VKTSwitchLibraryModeMove && FileSystem::exists(current)
        && !VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(current), &error))
        return VKTActionResult::failureWithError(error);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance(1);
    return VKTActionResult::success();
}

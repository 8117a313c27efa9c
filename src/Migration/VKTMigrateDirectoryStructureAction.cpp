/*
 * Brings a library stored in the older folder layout into the current one by moving or copying
 * folders and files one at a time. The run first lists the older projects and the older backups
 * that exist, so the progress total is known before anything moves, then takes the fixed items,
 * the projects, the migration folder, the backups and the backup folder in turn. Each of these
 * goes through one static helper that looks at both places on disk and answers with a result.
 * Those results are folded into one, and the run stops at the first that has not completed. No
 * record of progress is kept: a later run reads from the disk what is left to do.
 */
#include "Migration/VKTMigrateDirectoryStructureAction.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Migration/MigrationLogging.h"
#include "ModelKit/NSFileManager+VKTAdditions.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"

#include <QDir>
#include <QFileInfo>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using Platform::Error;
namespace FS = Platform::FileSystem;

namespace {

// Drops trailing slashes so that folder URLs and plain paths compare equal: "/a/b/" becomes
// "/a/b". The size check keeps the root "/" from becoming an empty path.
QString directoryStructurePath(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// The slashes must go first, because QFileInfo takes "/a/b/" to lie in "/a/b" rather than in "/a".
// With them stripped, "/a/b/" gives "/a/".
QUrl directoryStructureParentURL(const QUrl &url)
{
    return QUrl::fromLocalFile(QFileInfo(directoryStructurePath(url)).absolutePath() + u'/');
}

} // namespace

VKTMigrateDirectoryStructureAction::VKTMigrateDirectoryStructureAction() = default;
VKTMigrateDirectoryStructureAction::~VKTMigrateDirectoryStructureAction() = default;

bool VKTMigrateDirectoryStructureAction::requiresLibrary() const
{
    return false;
}

bool VKTMigrateDirectoryStructureAction::requiresProject() const
{
    return false;
}

QString VKTMigrateDirectoryStructureAction::className() const
{
    return u"VKTMigrateDirectoryStructureAction"_s;
}

// The state of the two places decides the outcome. With both taken it returns at once, before the
// cancel check and the progress step. With nothing at the older place it touches no file but still
// advances the task, since its unit was counted.
VKTActionResultPtr VKTMigrateDirectoryStructureAction::migrateURL(const QUrl &previousURL,
                                                                  const QUrl &newURL, bool move,
                                                                  VKTProgressMonitor *monitor)
{
    TAVREL_ASSERT(!previousURL.isEmpty(), u"Invalid parameter not satisfying: previousURL"_s);
    TAVREL_ASSERT(!newURL.isEmpty(), u"Invalid parameter not satisfying: newURL"_s);
    const QString previousPath = directoryStructurePath(previousURL);
    const QString newPath = directoryStructurePath(newURL);
    // Compares the stripped paths, so two URLs that differ by a trailing slash count as equal
    // here.
    TAVREL_ASSERT(previousPath != newPath,
                  u"Invalid parameter not satisfying: ![previousURL isEqualTo:newURL]"_s);

    // Kept in a variable because a move empties the older place, and the final result still
    // depends on what was there before.
    const bool previousExists = FS::exists(previousPath);
    if (previousExists && FS::exists(newPath))
        return VKTActionResult::unchanged();
    if (previousExists) {
        Error error;
        if (!VKTAdditions::ensureDirectoryURL(directoryStructureParentURL(newURL), &error))
            return VKTActionResult::failureWithError(error);
        const bool done = move ? FS::moveItem(previousPath, newPath, &error)
                               : FS::copyItem(previousPath, newPath, &error);
        if (!done) {
            TAVREL_LOG(lcMigration, Warning).noquote() << u"Unable to %1 %2 to %3: %4"_s.arg(
                move ? u"move"_s : u"copy"_s, previousPath, newPath, error.debugDescription());
            return VKTActionResult::failureWithError(error);
        }
        TAVREL_LOG(lcMigration, Info).noquote()
            << u"%1 %2 to %3"_s.arg(move ? u"Moved"_s : u"Copied"_s, previousPath, newPath);
    }
    // Checked after the file operation, so a cancel never interrupts a move halfway: the item just
    // moved stays in its new place and the run ends before the next one.
    if (monitor && monitor->isCancelled())
        return VKTActionResult::cancelled();
    if (monitor)
        monitor->updateTask(1);
    return previousExists ? VKTActionResult::success() : VKTActionResult::unchanged();
}

VKTActionResultPtr VKTMigrateDirectoryStructureAction::performWithContext(VKTActionContext &)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl dataURL = resources.applicationDataURL();
    // Has no trailing slash, which lets the entry paths below be joined with a single "/".
    const QString legacyProjectsPath = directoryStructurePath(resources.legacyProjectsURL());

    // 1. The older projects, listed before anything moves.
    QStringList projectEntries;
    const bool hasLegacyProjects = FS::exists(legacyProjectsPath);
    if (hasLegacyProjects) {
        Error error;
        const std::optional<QStringList> listed
            = FS::contentsOfDirectory(legacyProjectsPath, false, &error);
        // A failure here leaves the disk as it was, as nothing has been moved yet.
        if (!listed)
            return VKTActionResult::failureWithError(error);
        projectEntries = *listed;
    }

    // 2. The older migration backups that exist.
    std::vector<std::pair<QUrl, QUrl>> backups;
    // The bound is inclusive, so indices 0 to 49 are tried. Gaps in the numbering do no harm, and
    // each backup keeps its index in the new place.
    for (qint64 index = 0; index <= MaximumMigrationBackupIndex; ++index) {
        const QUrl previous = resources.legacyMigrationBackupURLWithIndex(index);
        if (FS::exists(directoryStructurePath(previous)))
            backups.emplace_back(previous, resources.migrationBackupURLWithIndex(index));
    }

    // 3.
    VKTProgressMonitor *monitor = VKTProgressMonitor::currentProgressMonitor();
    // The 7 stands for the five first moves, the migration folder and the backup folder. With 3
    // project entries and 2 backups the total is 12. It is an upper bound: entries skipped below
    // and items present in both places use up no unit.
    const VKTActionProgressTask task(
        monitor, quint64(projectEntries.size()) + quint64(backups.size()) + 7,
        VKTLocalization::VKTLocalizedString("Reorganizing project library…",
                                            u"Reorganizing project library…"_s));

    VKTActionResultPtr result = VKTActionResult::unchanged();
    // Folds the next result into the shared one and tells the caller whether to go on. On false,
    // the callers return the combined result as it stands.
    const auto combine = [&](const VKTActionResultPtr &next) {
        result = result->resultByCombiningWithResult(*next);
        return result->hasCompleted();
    };

    // 4. Moves 1 to 5.
    const std::pair<QUrl, QUrl> firstMoves[] = {
        { resources.legacyApplicationDataStorageURL(), resources.applicationDataStorageURL() },
        { resources.legacyVersionDataURL(), resources.versionDataURLWithDataURL(dataURL) },
        { resources.legacyLibraryPersistentURL(),
          resources.libraryPersistentURLWithDataURL(dataURL) },
        { resources.legacyLibraryBackupURL(), resources.libraryWorkingCopyURLWithDataURL(dataURL) },
        { resources.legacyLibraryContentsURL(), resources.libraryContentsURLWithDataURL(dataURL) },
    };
    for (const auto &[previous, current] : firstMoves) {
        // The older version record is copied: it stays beside the data folder.
        const bool move = previous != resources.legacyVersionDataURL();
        // Because the version record remains at its older place, a later run finds it in both and
        // leaves the newer copy untouched.
        if (!combine(migrateURL(previous, current, move, monitor)))
            return result;
    }

    // 5. and 6. The projects.
    if (hasLegacyProjects) {
        Error error;
        if (!VKTAdditions::ensureDirectoryURL(resources.projectsURLWithDataURL(dataURL), &error))
            return VKTActionResult::failureWithError(error);
        for (const QString &name : std::as_const(projectEntries)) {
            const QString path = legacyProjectsPath + u'/' + name;
            // Plain files and symbolic links, even links to folders, stay where they are.
            if (!FS::isDirectory(path) || QFileInfo(path).isSymLink())
                continue;
            const QUrl url = QUrl::fromLocalFile(path + u'/');
            const bool workingCopy = resources.isLegacyProjectWorkingCopyURL(url);
            // An entry that is neither a working copy nor a persistent project is left alone, as
            // is one that yields no UUID. Anything visible left this way also keeps the older
            // folder from being removed in step 7.
            if (!workingCopy && !resources.isLegacyProjectPersistentURL(url))
                continue;
            const QUuid uuid = resources.legacyUUIDForProjectURL(url);
            if (uuid.isNull())
                continue;
            const QUrl current = workingCopy ? resources.projectWorkingCopyURLForUUID(uuid, dataURL)
                                             : resources.projectPersistentURLForUUID(uuid, dataURL);
            if (!combine(migrateURL(url, current, true, monitor)))
                return result;
        }
    }

    // 7. The older "Projects" goes once nothing visible is left in it.
    if (FS::exists(legacyProjectsPath)) {
        Error error;
        // Listed afresh, since the earlier list still names the projects that have moved away.
        const std::optional<QStringList> left
            = FS::contentsOfDirectory(legacyProjectsPath, false, &error);
        if (!left)
            return VKTActionResult::failureWithError(error);
        // The removal is attempted only for an empty listing, and the failure is returned only if
        // that removal fails.
        if (left->isEmpty()
            && !VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(legacyProjectsPath), &error))
            return VKTActionResult::failureWithError(error);
    }

    // 8. The older migration folder.
    if (!combine(migrateURL(resources.legacyMigrationFilesURL(), resources.migrationDataURL(), true,
                            monitor)))
        return result;

    // 9. The older migration backups.
    for (const auto &[previous, current] : backups) {
        if (!combine(migrateURL(previous, current, true, monitor)))
            return result;
    }

    // 10. The older backup folder.
    combine(
        migrateURL(resources.legacyBackupFilesURL(), resources.backupFilesURL(), true, monitor));
    return result;
}

/*
 * Builds a backup of the application data in a scratch folder and swaps it into place at the end.
 * performWithContext drives the run: it compares the data versions, has copyTree fill the scratch
 * folder, syncs it, then has unlockTree prepare an older backup for its replacement. Control
 * leaves through a VKTActionResult at the first error, and a local guard object removes the
 * scratch folder on the way out. The order of the steps matters: the version check comes before
 * anything is written, and the older backup is touched only after the new one is complete and
 * synced.
 */
#include "Library/VKTBackupAction.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/LibraryLogging.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/NSURL+VKTAdditions.h"
#include "Library/VKTStoreFileCopy.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

#include <limits>

using namespace Qt::StringLiterals;
namespace FileSystem = Platform::FileSystem;
using Platform::Error;

namespace {

// Cuts trailing slashes because QFileInfo::fileName() is empty for a path that ends in one, and
// the names inside the backup are taken from it: "/data/Projects/" becomes "/data/Projects", whose
// file name is "Projects". The root "/" keeps its slash. A URL that is not a file URL gives an
// empty path.
QString pathOf(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// HardLinks serves content files on a volume that has links, Copies serves them elsewhere, and
// Stores serves items that may hold databases. A live store must not be hard-linked: SQLite writes
// into the file in place, so the backup would change along with it.
enum class FileCopy { HardLinks, Copies, Stores };

// Copies the tree at \a source to \a destination (which must not exist), never following a
// symbolic link: a link is left out of the backup with a Warning, so nothing outside the data
// folder is reached through it and no backup carries a link. Regular files are hard links, copies, or, in the
// Stores form, copies where every "*.sqlite" file goes through the store copy (and its side
// files are then left out).
bool copyTree(const QString &source, const QString &destination, FileCopy form, Error *error)
{
    const auto attributes = FileSystem::attributes(source, error);
    if (!attributes)
        return false;
    if (attributes->type == FileSystem::FileType::SymbolicLink) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Leaving the symbolic link %1 out of the backup"_s.arg(source);
        return true;
    }
    // The recursion ends here for whatever is neither a link nor a folder. Linking and the store
    // copy are attempts with an error object of their own, so a failure there is logged and falls
    // through to copyItem, which alone reports to the caller.
    if (attributes->type != FileSystem::FileType::Directory) {
        if (attributes->type == FileSystem::FileType::Regular && form == FileCopy::HardLinks) {
            Error linkError;
            if (FileSystem::linkItem(source, destination, &linkError))
                return true;
            // A locked file or a file system without links for this item: a plain copy.
            TAVREL_LOG(lcLibrary, Info).noquote() << u"Copying %1 instead of linking it: %2"_s.arg(
                source, linkError.debugDescription());
        }
        // Reached when the tree handed in is itself a store file. For a store inside a folder the
        // first loop below has made this attempt already, and the second loop passes Copies.
        if (attributes->type == FileSystem::FileType::Regular && form == FileCopy::Stores
            && source.endsWith(u".sqlite"_s)) {
            Error storeError;
            if (VKTStoreFileCopy::copyStoreFile(source, destination, &storeError))
                return true;
            TAVREL_LOG(lcLibrary, Info).noquote()
                << u"Copying the store file %1 byte for byte: %2"_s.arg(
                       source, storeError.debugDescription());
        }
        return FileSystem::copyItem(source, destination, error);
    }
    if (!FileSystem::ensureDirectory(destination, error))
        return false;
    const auto names = FileSystem::contentsOfDirectory(source, true, error);
    if (!names)
        return false;
    QSet<QString> skipped;
    if (form == FileCopy::Stores) {
        // Stores first: a side file goes along only when its store was copied byte for byte.
        for (const QString &name : *names) {
            if (!name.endsWith(u".sqlite"_s))
                continue;
            const QString path = source + u'/' + name;
            const auto storeAttributes = FileSystem::attributes(path);
            // Links and folders that merely carry the ending are left to the second loop, where
            // copyTree logs a link or walks into a folder.
            if (!storeAttributes || storeAttributes->type != FileSystem::FileType::Regular)
                continue;
            Error storeError;
            if (VKTStoreFileCopy::copyStoreFile(path, destination + u'/' + name, &storeError)) {
                skipped.insert(name);
                // For "A.sqlite" the set receives that name and the name with each suffix, such as
                // "A.sqlite-wal". The finished copy is complete without them, and a log left
                // beside it could be applied to a database it no longer matches.
                for (const QString &suffix : VKTStoreFileCopy::storeSideFileSuffixes())
                    skipped.insert(name + suffix);
            } else {
                TAVREL_LOG(lcLibrary, Info).noquote()
                    << u"Copying the store file %1 byte for byte: %2"_s.arg(
                           path, storeError.debugDescription());
            }
        }
    }
    for (const QString &name : *names) {
        if (skipped.contains(name))
            continue;
        const QString target = destination + u'/' + name;
        if (FileSystem::exists(target))
            continue; // a store copied above
        // A store that gets this far has failed the store copy, so it goes down as Copies; Stores
        // would try SQLite a second time. Its side files were not added to the skipped names and
        // are copied by this same loop.
        if (!copyTree(source + u'/' + name, target,
                      form == FileCopy::Stores && name.endsWith(u".sqlite"_s) ? FileCopy::Copies
                                                                              : form,
                      error))
            return false;
    }
    // New links are entries of the folder, not file data, so the folder itself is synced to make
    // them last.
    return form != FileCopy::HardLinks || VKTStoreFileCopy::syncPath(destination, true, error);
}

// Unlocks every locked item below \a path (links not followed) so that it can be removed.
bool unlockTree(const QString &path, Error *error)
{
    const auto attributes = FileSystem::attributes(path, error);
    if (!attributes)
        return false;
    // The flag is cleared before the walk goes deeper, because entries of an immutable folder
    // cannot be removed.
    if (attributes->immutable && !FileSystem::clearImmutable(path, error))
        return false;
    if (attributes->type != FileSystem::FileType::Directory)
        return true;
    const auto names = FileSystem::contentsOfDirectory(path, true, error);
    if (!names)
        return false;
    for (const QString &name : *names)
        if (!unlockTree(path + u'/' + name, error))
            return false;
    return true;
}

} // namespace

VKTBackupAction::VKTBackupAction(const QUrl &destinationURL)
    : m_destinationURL(destinationURL)
{ }

VKTBackupAction::~VKTBackupAction() = default;

bool VKTBackupAction::requiresLibrary() const
{
    return false;
}

bool VKTBackupAction::requiresProject() const
{
    return false;
}

QString VKTBackupAction::className() const
{
    return u"VKTBackupAction"_s;
}

// Reads much like C's atoi, but with a defined result for long numbers: " 42" gives 42, "-7 beta"
// gives -7, while "v3" and empty data give 0.
qint64 VKTBackupAction::dataVersionFromData(const QByteArray &data)
{
    qsizetype index = 0;
    while (index < data.size() && QChar::isSpace(uchar(data.at(index))))
        ++index;
    bool negative = false;
    if (index < data.size() && (data.at(index) == '+' || data.at(index) == '-')) {
        negative = data.at(index) == '-';
        ++index;
    }
    qint64 value = 0;
    constexpr qint64 limit = std::numeric_limits<qint32>::max();
    // The cap in each round keeps the product far below the 64-bit limit however many digits
    // follow. "3000000000" stops at 2147483648, one above the limit; that extra one is needed for
    // the lowest negative 32-bit value, and a positive result is cut back to 2147483647 at the
    // end.
    for (; index < data.size() && data.at(index) >= '0' && data.at(index) <= '9'; ++index)
        value = std::min(limit + 1, value * 10 + (data.at(index) - '0'));
    if (negative)
        return -std::min(value, limit + 1);
    return std::min(value, limit);
}

qint64 VKTBackupAction::dataVersionAtURL(const QUrl &url)
{
    const QString path = url.toLocalFile();
    // Absent and unusable are kept apart: -1 makes performWithContext look at the legacy version
    // file, 0 does not, and neither counts there as a known version.
    if (!FileSystem::exists(path))
        return -1;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MaximumVersionFileSize)
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The read is bounded as well, since the file may have grown after its size was checked.
    return dataVersionFromData(file.read(MaximumVersionFileSize));
}

VKTActionResultPtr VKTBackupAction::performWithContext(VKTActionContext &context)
{
    Q_UNUSED(context);
    TAVREL_ASSERT(!m_destinationURL.isEmpty(), u"Expected backup URL"_s);
    VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl dataURL = resources.applicationDataURL();
    const QString dataPath = pathOf(dataURL);
    if (!FileSystem::exists(dataPath))
        return VKTActionResult::unchanged();

    // Five steps: one for each of the four items below and one for the finished swap. "Contents"
    // has no step of its own.
    VKTActionProgressTask task(
        VKTProgressMonitor::hasCurrentProgressMonitor()
            ? VKTProgressMonitor::currentProgressMonitor()
            : nullptr,
        5, VKTLocalization::VKTLocalizedString("Backing up files…", u"Backing up files…"_s));
    const QString destination = pathOf(m_destinationURL);
    Error error;
    const bool replacing = FileSystem::exists(destination);
    if (replacing) {
        qint64 currentVersion = dataVersionAtURL(resources.versionDataURLWithDataURL(dataURL));
        if (currentVersion == -1)
            currentVersion = dataVersionAtURL(resources.legacyVersionDataURL());
        const qint64 backupVersion
            = dataVersionAtURL(QUrl::fromLocalFile(destination + u"/Version.txt"_s));
        // Both versions must be known for the run to stop. 12 against 12 keeps the older backup
        // and 12 against 11 replaces it; 0 against 0 replaces it too, because two unreadable
        // versions say nothing about being equal.
        if (currentVersion >= 1 && backupVersion >= 1 && currentVersion == backupVersion) {
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << u"Will not replace backup because of the same version"_s;
            return VKTActionResult::unchanged();
        }
    }

    // The new backup is built beside the destination and takes its place only when complete.
    const QString parent = QFileInfo(destination).absolutePath();
    if (!FileSystem::ensureDirectory(parent, &error))
        return VKTActionResult::failureWithError(error);
    // The scratch folder lies beside the destination, so the last step can be a rename within one
    // volume instead of a copy that might stop halfway.
    const auto holder = FileSystem::itemReplacementDirectory(destination, &error);
    if (!holder)
        return VKTActionResult::failureWithError(error);
    // Its destructor runs on each return below, on success as well as on failure and cancellation.
    // After a successful swap the new backup has already left the holder, so just the remains are
    // removed.
    struct HolderRemoval
    {
        QString path;
        ~HolderRemoval()
        {
            if (FileSystem::exists(path))
                VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(path));
        }
    } holderRemoval { *holder };
    const QString building = *holder + u'/' + QFileInfo(destination).fileName();

    auto fail = [](const Error &failure) { return VKTActionResult::failureWithError(failure); };
    if (!FileSystem::ensureDirectory(building, &error))
        return fail(error);

    // The volume asked about is the one the scratch folder lies on, and the answer holds for that
    // volume as a whole. When the data lies on another volume a link cannot be made, and copyTree
    // falls back to a copy file by file.
    const QString contents = pathOf(resources.libraryContentsURLWithDataURL(dataURL));
    if (FileSystem::exists(contents)
        && !copyTree(contents, building + u"/Contents"_s,
                     VKTAdditions::vkt_supportsHardLinks(QUrl::fromLocalFile(building))
                         ? FileCopy::HardLinks
                         : FileCopy::Copies,
                     &error))
        return fail(error);

    const QStringList items = { pathOf(resources.libraryPersistentURLWithDataURL(dataURL)),
                                pathOf(resources.libraryWorkingCopyURLWithDataURL(dataURL)),
                                pathOf(resources.projectsURLWithDataURL(dataURL)),
                                pathOf(resources.versionDataURLWithDataURL(dataURL)) };
    // The step is counted before the copy and also for an item that does not exist, which keeps
    // the total at five. A cancellation during a large folder takes effect once that folder is
    // done.
    for (const QString &item : items) {
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance(1);
        if (!FileSystem::exists(item))
            continue;
        if (!copyTree(item, building + u'/' + QFileInfo(item).fileName(), FileCopy::Stores, &error))
            return fail(error);
    }
    // The last point at which cancelling has an effect; after it the older backup may be changed.
    if (task.isCancelled())
        return VKTActionResult::cancelled();

    // Must come before the swap: otherwise a power loss could leave the destination's name on a
    // folder whose entries never reached the disk.
    if (!VKTStoreFileCopy::syncPath(building, true, &error))
        return fail(error);
    if (replacing) {
        // Done this late because it alters the older backup: a run that fails earlier leaves the
        // locked files there locked.
        if (!unlockTree(destination, &error))
            return fail(error);
        if (!FileSystem::replaceItem(destination, building, {}, nullptr, &error))
            return fail(error);
    } else if (!FileSystem::moveItem(building, destination, &error)) {
        return fail(error);
    }
    task.advance(1);
    return VKTActionResult::unchanged();
}

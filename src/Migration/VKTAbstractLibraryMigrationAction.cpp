/*
 * Brings the library's "Data" folder up to the program's migration number, one pending number at a
 * time. Each number is built in a separate "Migration" folder: the library part runs first, then
 * the project part on copies of the project stores, then the remaining files are brought along and
 * the number is recorded. Only then does the folder take the place of "Data", so a number that
 * fails or is cancelled earlier leaves "Data" at the number before. Stores that opened well are
 * remembered by their file state, which lets the next number tell an unchanged copy from others.
 */
#include "Migration/VKTAbstractLibraryMigrationAction.h"
#include "Migration/VKTAbstractLibraryMigrationAction_p.h"

#include "Actions/NSManagedObjectContext+VKTActions.h"
#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/NSURL+VKTAdditions.h"
#include "Library/VKTRestorableStoreManager.h"
#include "Migration/MigrationLogging.h"
#include "Migration/VKTLibraryMigrationAction.h"
#include "Migration/VKTMigrationManager.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSFileManager+VKTAdditions.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/DirectoryEnumerator.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "Shell/VKTApplicationVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Platform::Error;
namespace FS = Platform::FileSystem;
namespace Store = Platform::ObjectStoreConvenience;

namespace VKTLibraryMigrationRunner {

// Trailing slashes go because they would change what the path means to the callers: "/a/Data/" has
// an empty file name in QFileInfo, while "/a/Data" has "Data". The root "/" is left alone.
QString pathOf(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Null when no monitor is current; code that sets a task name tests for that first.
VKTProgressMonitor *runnerMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

Error migrationFailedError()
{
    return Error::make(VKTErrorDomain, VKTErrorCodeLibraryNotMigrated,
                       VKTLocalization::VKTLocalizedString(
                           "Migration of project library failed. (Error code: %llu)",
                           u"Migration of project library failed. (Error code: %1)"_s)
                           .arg(VKTErrorCodeLibraryNotMigrated));
}

VKTActionResultPtr failure(const Error &error)
{
    return VKTActionResult::failureWithError(error);
}

} // namespace VKTLibraryMigrationRunner

using VKTLibraryMigrationRunner::failure;
using VKTLibraryMigrationRunner::migrationFailedError;
using VKTLibraryMigrationRunner::pathOf;
using VKTLibraryMigrationRunner::runnerMonitor;

namespace {

Error corruptStoreError(const Error &underlying)
{
    QString description = VKTLocalization::VKTLocalizedString(
        "error.projectLibraryCorrupt.description", u"Project library is corrupt."_s);
    // The cause goes into the text as well as into the underlying error, so a message that shows
    // only the description still names it. Without a cause the plain sentence stands alone.
    if (!underlying.isNull())
        description += u" "_s
            + VKTLocalization::VKTLocalizedString("Error: %@", u"Error: %1"_s)
                  .arg(underlying.localizedDescription());
    Error error = Error::make(VKTErrorDomain, VKTErrorCodeProjectLibraryCorrupt, description);
    return underlying.isNull() ? error : error.withUnderlyingError(underlying);
}

// The one identifier of a store's metadata, or nothing.
std::optional<QString> singleIdentifier(const QVariantMap &metadata)
{
    const QStringList identifiers
        = metadata.value(Platform::StoreModelVersionIdentifiersKey).toStringList();
    // With no identifier, or with two or more, the metadata do not say on which model the store is
    // to be opened.
    if (identifiers.size() != 1)
        return std::nullopt;
    return identifiers.first();
}

// The folders beside "Migration" in which stores are read through a copy.
const QString ReadCopyFolderPrefix = QStringLiteral(".MigrationRead-");

// The error code a read-only open gives when the store needs a write first (a hot journal).
constexpr qint64 ReadOnlyNeedsWriteCode = 256;

// The step in which the file system stamps times, as far as \a timeNs (a time it stamped)
// shows it: the largest power of ten that divides it, up to a second. A file system that stamps
// in seconds or microseconds only gives whole multiples of its step; one that stamps in
// nanoseconds gives a multiple of a large power of ten only by chance.
qint64 timestampStep(qint64 timeNs)
{
    // A time ending in 123456000 ns gives a step of 1000: it divides by 1000 but not by 10000. The
    // loop ends at 1000000000 even for a time of 0, which every power of ten divides.
    qint64 step = 1;
    while (step < 1000000000 && timeNs % (step * 10) == 0)
        step *= 10;
    return step;
}

// Waits until the clock the file system stamps changes with is a whole step of its timestamps
// past \a changeTimeNs (one clock tick at most), so that a later write to a file changed at
// that time gets a later change time; false when the clock does not get there, or when the
// file system stamps so coarsely (a step over a millisecond: seconds on some file systems) that
// a write within the same step would keep the time.
bool clockPast(qint64 changeTimeNs)
{
    const qint64 step = timestampStep(changeTimeNs);
    // A nanosecond time that happens to end in seven zeros is refused here too. That costs only
    // the shortcut for that store, since its state is then not recorded.
    if (step > 1000000)
        return false;
    // The sleeps add up to at least 50 ms before the wait is given up.
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now {};
        if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
            return false;
        // With a change time of 5000 and a step of 1000 the clock must have reached 6000; at 5999
        // a write could still be stamped 5000 again.
        if (qint64(now.tv_sec) * 1000000000 + now.tv_nsec >= changeTimeNs + step)
            return true;
        ::usleep(500);
    }
    return false;
}

// A rollback journal or a write-ahead log beside the store: SQLite reads pages from either
// when the store is opened, so the file alone is not what an opening would use.
bool hasJournal(const QString &storePath)
{
    for (const QString &suffix : { u"-journal"_s, u"-wal"_s }) {
        const QFileInfo journal(storePath + suffix);
        // `exists` follows a link and is false for a dangling one, hence the second test. An empty
        // journal counts too, which is stricter than the size tests made where stores are opened.
        if (journal.exists() || journal.isSymLink())
            return true;
    }
    return false;
}

// Copies into \a migration every entry of \a data it lacks but those named in \a built (what a
// number builds: the record, written for it, the library and the contents) and, below the
// projects folder \a projectsName, entry by entry: the recorded projects' folders are there
// already, and whatever else "Data" holds (its own files, project folders no record names, which
// the library keeps as the user's work, set-aside copies) goes along unchanged, since
// "Migration" takes its place whole. Symbolic links are not followed or reproduced.
bool bringRemainingDataAlong(const QString &data, const QString &migration,
                             const QStringList &built, const QString &projectsName, Error *error)
{
    const std::optional<QStringList> names = FS::contentsOfDirectory(data, true, error);
    if (!names)
        return false;
    for (const QString &name : *names) {
        const QString source = data + u'/' + name;
        const QString target = migration + u'/' + name;
        // The built entries are left out even when "Migration" lacks them: a library folder that
        // was not built must not slip in from the old data and pass for migrated.
        if (built.contains(name) || QFileInfo(source).isSymLink())
            continue;
        // An entry that is already in "Migration" is the migrated one and is not overwritten.
        if (!FS::exists(target)) {
            // The nested call gets no list of built names and no projects name, so the merge goes
            // one level down and no further. If "Migration" already has the folder of project P,
            // that folder is kept whole; if it lacks the folder of project Q, Q is copied whole.
            if (!FS::atomicCopyItem(source, target, error))
                return false;
        } else if (name == projectsName && FS::isDirectory(source) && FS::isDirectory(target)
                   && !bringRemainingDataAlong(source, target, {}, {}, error)) {
            return false;
        }
    }
    return true;
}

} // namespace

VKTAbstractLibraryMigrationAction::VKTAbstractLibraryMigrationAction() = default;

VKTAbstractLibraryMigrationAction::~VKTAbstractLibraryMigrationAction()
{
    // A store left running by a run that ended early is closed; its working copy stays in
    // "Migration", which the next run removes.
    m_migrationLibraryStore.reset();
    closeMigratedStores();
}

QString VKTAbstractLibraryMigrationAction::className() const
{
    return u"VKTAbstractLibraryMigrationAction"_s;
}

QUrl VKTAbstractLibraryMigrationAction::dataURL()
{
    return VKTResourceManager::sharedResourceManager().applicationDataURL();
}

QUrl VKTAbstractLibraryMigrationAction::migrationURL()
{
    return VKTResourceManager::sharedResourceManager().migrationDataURL();
}

// A number takes at most one library block and one project block; the two are kept in separate
// maps, so the same number may have both. The block is moved in and runs only when the number is
// pending.
void VKTAbstractLibraryMigrationAction::addLibraryMigrationToMigrationNumber(
    quint64 migrationNumber, VKTLibraryMigrationBlock block)
{
    TAVREL_PARAMETER_ASSERT(block);
    TAVREL_ASSERT(!m_libraryMigrations.contains(migrationNumber),
                  u"Migration for migrationNumber %1 already defined"_s.arg(migrationNumber));
    m_libraryMigrations.insert(migrationNumber, std::move(block));
}

// The block runs once for each copy of a project that is found, so up to twice per project, and
// must expect both the persistent and the working copy.
void VKTAbstractLibraryMigrationAction::addProjectMigrationToMigrationNumber(
    quint64 migrationNumber, VKTProjectMigrationBlock block)
{
    TAVREL_PARAMETER_ASSERT(block);
    TAVREL_ASSERT(!m_projectMigrations.contains(migrationNumber),
                  u"Migration for migrationNumber %1 already defined"_s.arg(migrationNumber));
    m_projectMigrations.insert(migrationNumber, std::move(block));
}

// Registers a block that moves the library store from one model version to another. The version is
// read when the block runs, not at registration, because an earlier number may have changed the
// store by then. The data URL, in contrast, is fixed at registration.
void VKTAbstractLibraryMigrationAction::addLibraryMigrationToMigrationNumber(
    quint64 migrationNumber, quint64 previousModelVersion, quint64 newModelVersion)
{
    const QUrl data = dataURL();
    addLibraryMigrationToMigrationNumber(
        migrationNumber,
        [this, data, previousModelVersion,
         newModelVersion](quint64, quint64 second, VKTActionContext &) -> VKTActionResultPtr {
            // Read from the metadata, or a copy when the store needs a write first: the store
            // manager's reader would open a store with a hot journal read-write in "Data".
            const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
            QUrl store = resources.libraryPersistentStoreURLWithDataURL(data);
            // The persistent store is preferred; the working copy's store is asked only when there
            // is no persistent one.
            if (!FS::exists(pathOf(store)))
                store = resources.libraryWorkingCopyStoreURLWithDataURL(data);
            Error error;
            const std::optional<QString> identifier
                = modelVersionIdentifierForLibraryStoreURL(store, &error);
            if (!identifier)
                return failure(error);
            // Text that is not a number gives 0, which then ends in the warning below unless 0 is
            // the expected version.
            const quint64 version = identifier->toULongLong();
            // The library store is already at the target model in the step from 7 to 8, so there
            // is nothing to convert in it. The copies are still made, because the number needs a
            // "Migration" folder to put in place.
            if (previousModelVersion == 7 && version == 8 && newModelVersion == 8)
                return prepareProjectMigration();
            if (version == previousModelVersion)
                return migrateWithSourceModelVersion(version, newModelVersion);
            // Any other version is refused rather than converted from a model it was not written
            // with.
            TAVREL_LOG(lcMigration, Warning).noquote()
                << u"Unexpected model version (expected %1 for %2): %3"_s.arg(previousModelVersion)
                       .arg(second)
                       .arg(version);
            return failure(migrationFailedError());
        });
}

// Runs the pending numbers, then cleans up after a run that did not complete or relabels the
// stores of data that are current. The context passed in is not used; the blocks get contexts of
// their own.
VKTActionResultPtr VKTAbstractLibraryMigrationAction::performWithContext(VKTActionContext &)
{
    const VKTActionResultPtr result = runPendingMigrations();
    if (result->hasNotCompleted()) {
        // The copy of a number that did not complete is of no use: it goes now, so that the
        // contents' hard links are released and "Data" is as it was at the last number.
        m_migrationLibraryStore.reset();
        // The stores must be closed before their files are removed below.
        closeMigratedStores();
        const QString migration = pathOf(migrationURL());
        if (FS::exists(migration))
            VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(migration));
        return result;
    }
    // Current data whose stores carry the identifiers of before the models' later versions
    // are labelled with the current ones; the data are complete either way, so a store that
    // cannot be relabelled is only logged (the program opens it as it is).
    if (FS::exists(pathOf(dataURL()))
        && VKTApplicationVersion::migrationNumberOfApplicationData()
            == VKTMigrationManager::defaultManager().currentMigrationNumber()) {
        Error error;
        if (!relabelStoresOfCurrentData(&error))
            TAVREL_LOG(lcMigration, Warning).noquote()
                << u"Cannot relabel the stores: %1"_s.arg(error.debugDescription());
    }
    return result;
}

// Removes leftovers, finds the numbers between that of the data and that of the program, and takes
// each through build, record and replacement. An early return leaves the cleaning of "Migration"
// to `performWithContext`. The result is unchanged when there are no data, no library or no
// pending number.
VKTActionResultPtr VKTAbstractLibraryMigrationAction::runPendingMigrations()
{
    const QString data = pathOf(dataURL());
    const QString migration = pathOf(migrationURL());
    // A leftover "Migration" (a run killed or failed, or killed between the replacement and the
    // removal of the old data) never becomes data: it goes at every run.
    if (FS::exists(migration) || QFileInfo(migration).isSymLink()) {
        Error error;
        if (!VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(migration), &error))
            return failure(error);
    }
    // So do the copies of stores read through a copy that a kill left behind.
    const QString files = QFileInfo(migration).absolutePath();
    // This cleaning is best effort: a folder that cannot be listed or removed does not stop the
    // run, unlike a leftover "Migration", which would get in the way of the build.
    if (const auto names = FS::contentsOfDirectory(files, true)) {
        for (const QString &name : *names) {
            if (name.startsWith(ReadCopyFolderPrefix))
                VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(files + u'/' + name));
        }
    }
    // What an earlier run proved about files says nothing about them now, so each run starts
    // without proofs.
    m_soundStores.clear();
    m_provenCopies.clear();
    m_soundOpenings.clear();
    if (!FS::exists(data))
        return VKTActionResult::unchanged();

    const quint64 start = VKTApplicationVersion::migrationNumberOfApplicationData();
    const quint64 current = VKTMigrationManager::defaultManager().currentMigrationNumber();
    if (start == current)
        return VKTActionResult::unchanged();
    // Data from a newer program are refused before anything in "Data" is touched, as no block
    // leads back to a lower number.
    if (start > current) {
        TAVREL_LOG(lcMigration, Warning).noquote()
            << u"Unexpected current migrationNumber %1 newer than application migrationNumber %2."_s
                   .arg(start)
                   .arg(current);
        return failure(Error::make(VKTErrorDomain, VKTErrorCodeLibraryNotMigrated,
                                   VKTLocalization::VKTLocalizedString(
                                       "Data is newer than application. (Error code: %llu)",
                                       u"Data is newer than application. (Error code: %1)"_s)
                                       .arg(VKTErrorCodeLibraryNotMigrated)));
    }
    TAVREL_LOG(lcMigration, Info).noquote() << u"Current migrationNumber of data: %1"_s.arg(start);
    TAVREL_LOG(lcMigration, Info).noquote() << u"Current migrationNumber: %1"_s.arg(current);

    Error error;
    // Immutable files would block the copying by hard link, the replacement and the removal of the
    // old data, so the flags go before the first number starts.
    if (!ensurePermissionsWithError(&error))
        return failure(error);
    if (!VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(
             dataURL(), VKTRestorableStoreManagerOptionBackgroundQueue)
             ->exists())
        return VKTActionResult::unchanged();

    QList<quint64> pending;
    // The joined key lists name a number twice when it has both a library and a project block;
    // `contains` drops the second. With data at 5, a program at 8, library blocks for 6 and 8 and
    // project blocks for 8 and 9, the pending numbers are 6 and 8.
    for (quint64 number : m_libraryMigrations.keys() + m_projectMigrations.keys()) {
        if (number > start && number <= current && !pending.contains(number))
            pending.append(number);
    }
    // Ascending order matters, because each number builds on the "Data" that the one before it put
    // in place.
    std::sort(pending.begin(), pending.end());
    QStringList pendingText;
    for (quint64 number : pending)
        pendingText.append(QString::number(number));
    TAVREL_LOG(lcMigration, Info).noquote()
        << u"Pending migrations: (%1)"_s.arg(pendingText.join(u", "_s));
    if (pending.isEmpty())
        return VKTActionResult::unchanged();

    // Each number advances four units: library part, project part, building the rest of the
    // folder, and replacement. Two pending numbers make 8.
    VKTActionProgressTask task(runnerMonitor(), 4 * quint64(pending.size()));
    VKTActionResultPtr result = VKTActionResult::unchanged();
    // `start` keeps the number the data had when the run began, while `reached` follows the number
    // they have now; the project blocks get both.
    quint64 reached = start;
    const auto combine = [&result](const VKTActionResultPtr &other) {
        result = result->resultByCombiningWithResult(*other);
    };
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const quint64 number = pending.at(i);
        TAVREL_LOG(lcMigration, Info).noquote() << u"Migrate to migrationNumber %1"_s.arg(number);
        if (VKTProgressMonitor *monitor = task.monitor()) {
            monitor->setTaskName(pending.size() == 1
                                     ? VKTLocalization::VKTLocalizedString(
                                         "VKTLibraryMigrationAction.task.migratingData",
                                         u"Migrating data… this may take a minute"_s)
                                     : VKTLocalization::VKTLocalizedString(
                                           "VKTLibraryMigrationAction.task.migratingDataNumbered",
                                           u"Migrating data (%1/%2)… this may take a minute"_s)
                                           .arg(i + 1)
                                           .arg(pending.size()));
        }
        // Stores and proofs belong to the folder of one number. `m_soundStores` is deliberately
        // not cleared with them: it was recorded at the end of the last number and is used when
        // this number copies the project stores.
        closeMigratedStores();
        m_runningMigrationNumber = number;
        m_provenCopies.clear();
        m_soundOpenings.clear();
        if (FS::exists(migration)) {
            if (!VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(migration), &error))
                return failure(error);
        }

        // The library part.
        if (const auto block = m_libraryMigrations.constFind(number);
            block != m_libraryMigrations.cend()) {
            VKTActionContext context;
            // A failure of the block and a failure in finishing its context both end up in
            // `result`, which is tested once after the block.
            combine((*block)(start, start, context));
            combine(context.finishSuccessfully(result->hasCompleted()));
        }
        if (result->hasNotCompleted())
            return result;
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();

        // The project part.
        if (const auto block = m_projectMigrations.constFind(number);
            block != m_projectMigrations.cend()) {
            // A library block may already have built "Migration", with the library store converted
            // in it. Copying again would mix the old library into it, so the preparation is left
            // for numbers that have only a project block.
            if (!FS::exists(migration))
                combine(prepareProjectMigration());
            if (result->hasNotCompleted())
                return result;
            combine(migrateProjectsWithStartMigrationNumber(start, reached, *block));
        }
        if (result->hasNotCompleted())
            return result;
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();

        // The stores of this number are closed before "Migration" goes anywhere.
        closeMigratedStores();
        // The library store is saved and shut down here even if no project step ran, since a
        // preparation alone starts it as well.
        if (!stopMigrationLibraryStore(true, &error))
            return failure(error);
        if (!FS::exists(migration)) {
            // Nothing was built at this number: the data are not recorded as migrated.
            TAVREL_LOG(lcMigration, Warning).noquote()
                << u"Nothing was migrated at migrationNumber %1"_s.arg(number);
            return failure(migrationFailedError());
        }
        // This must follow the closing of the stores, which may still change their files, and
        // precede the replacement, after which the noted paths under "Migration" no longer exist.
        recordSoundStores();
        {
            const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
            const QUrl data = dataURL();
            const auto nameOf = [](const QUrl &url) { return QFileInfo(pathOf(url)).fileName(); };
            // The four names are passed as file names because the entries of "Data" are compared
            // by name. The projects folder is named separately: it is not skipped but merged,
            // since "Migration" has only the projects that the library records.
            if (!bringRemainingDataAlong(pathOf(data), migration,
                                         { nameOf(resources.versionDataURLWithDataURL(data)),
                                           nameOf(resources.libraryPersistentURLWithDataURL(data)),
                                           nameOf(resources.libraryWorkingCopyURLWithDataURL(data)),
                                           nameOf(resources.libraryContentsURLWithDataURL(data)) },
                                         nameOf(resources.projectsURLWithDataURL(data)), &error))
                return failure(error);
        }
        // The number is written into "Migration" when everything else is in it, so that data and
        // number come into place together. Written into "Data" before the replacement, it would
        // claim a migration that a failure could still prevent.
        if (!FS::writeDataAtomically(
                QByteArray::number(number),
                pathOf(VKTResourceManager::sharedResourceManager().versionDataURLWithDataURL(
                    migrationURL())),
                &error))
            return failure(error);
        // This is the last point where a cancel leaves "Data" as it was; the built folder is then
        // thrown away.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();

        if (!replaceApplicationDataWithMigrationFilesWithError(&error))
            return failure(error);
        // A cancel here keeps the number just put in place, because its record came along with the
        // folder. Only the numbers after it are left for another run.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
        reached = number;
    }
    return result;
}

// Clears the immutable flag on files and folders below "Data"; owners and permission bits are not
// changed. The first flag that cannot be cleared ends the walk with an error, and those already
// cleared stay cleared.
bool VKTAbstractLibraryMigrationAction::ensurePermissionsWithError(Error *error)
{
    const auto entries = FS::DirectoryEnumerator::entries(
        pathOf(dataURL()),
        FS::EnumerationOption::IncludeDirectories | FS::EnumerationOption::RefuseLinkedRoot, {},
        error);
    if (!entries)
        return false;
    for (const FS::DirectoryEntry &entry : *entries) {
        // A link is never followed: what it points at is not the library's to unlock.
        if (entry.isSymbolicLink || !entry.attributes.immutable)
            continue;
        if (!FS::clearImmutable(entry.path, error))
            return false;
    }
    return true;
}

// Puts "Migration" in the place of "Data" and then renews the second copy of the version record.
// The caller must have closed the stores in both folders and written the version record into
// "Migration".
bool VKTAbstractLibraryMigrationAction::replaceApplicationDataWithMigrationFilesWithError(
    Error *error)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    // A folder without the library store never takes the place of the data.
    if (!QFileInfo(pathOf(resources.libraryPersistentStoreURLWithDataURL(migrationURL())))
             .isFile()) {
        TAVREL_LOG(lcMigration, Warning).noquote()
            << u"The migrated data have no library store: %1"_s.arg(pathOf(migrationURL()));
        return Platform::setError(error, migrationFailedError());
    }
    if (!FS::replaceItem(pathOf(dataURL()), pathOf(migrationURL()), {}, nullptr, error))
        return false;
    // The record at the legacy place is renewed only after the replacement, so that it does not
    // run ahead of the data. It is copied from the new "Data" and so carries the same number.
    const QString legacy = pathOf(resources.legacyVersionDataURL());
    if (FS::exists(legacy))
        VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(legacy));
    return FS::atomicCopyItem(pathOf(resources.versionDataURLWithDataURL(dataURL())), legacy,
                              error);
}

// Returns the running store of the library copy in "Migration", starting it on first use so that
// preparation and project steps share one manager. The action owns it: the pointer must not be
// used after `stopMigrationLibraryStore`. Null means that the start failed and `error` was handed
// to it.
VKTRestorableStoreManager *
VKTAbstractLibraryMigrationAction::startMigrationLibraryStore(Error *error)
{
    if (m_migrationLibraryStore && m_migrationLibraryStore->isStarted())
        return m_migrationLibraryStore.get();
    m_migrationLibraryStore = VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(
        migrationURL(),
        VKTRestorableStoreManagerOptionBackgroundQueue
            | VKTRestorableStoreManagerOptionAllModelVersions);
    if (!m_migrationLibraryStore->startup(error)) {
        // A manager that did not start is not kept, so a later call tries with a new one.
        m_migrationLibraryStore.reset();
        return nullptr;
    }
    return m_migrationLibraryStore.get();
}

bool VKTAbstractLibraryMigrationAction::stopMigrationLibraryStore(bool save, Error *error)
{
    if (!m_migrationLibraryStore)
        return true;
    // Moving the manager out first leaves the member empty on every way out, also when saving or
    // shutting down fails; the manager itself is destroyed on return. With no manager, or one that
    // is not started, there is nothing to do and the answer is true.
    const std::unique_ptr<VKTRestorableStoreManager> manager = std::move(m_migrationLibraryStore);
    if (!manager->isStarted())
        return true;
    // A failed save is reported before the shutdown, so the caller stops the number instead of
    // putting a folder without these changes in place.
    if (save && !manager->save(error))
        return false;
    return manager->shutdown(error);
}

// Fills "Migration" with copies to work on: the two library folders, the contents, and the folders
// of the projects that the library names. It leaves the library store running for the project
// steps. "Data" is only read.
VKTActionResultPtr VKTAbstractLibraryMigrationAction::prepareProjectMigration()
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl data = dataURL();
    const QUrl migration = migrationURL();
    Error error;
    if (!VKTAdditions::ensureDirectoryURL(migration, &error))
        return failure(error);
    // Either folder may be missing, and a link in its place is passed over. If neither yields a
    // store, the start of the library store below decides the outcome.
    for (const auto &folder : { &VKTResourceManager::libraryPersistentURLWithDataURL,
                                &VKTResourceManager::libraryWorkingCopyURLWithDataURL }) {
        const QString source = pathOf((resources.*folder)(data));
        if (FS::isDirectory(source) && !QFileInfo(source).isSymLink()
            && !FS::atomicCopyItem(source, pathOf((resources.*folder)(migration)), &error))
            return failure(error);
    }
    const QString contents = pathOf(resources.libraryContentsURLWithDataURL(data));
    const QString migratedContents = pathOf(resources.libraryContentsURLWithDataURL(migration));
    if (FS::isDirectory(contents) && !QFileInfo(contents).isSymLink()) {
        FS::AtomicCopyOptions options;
        // Content files are written by a rename, never in place: a link stands for the same
        // bytes in both folders.
        if (VKTAdditions::vkt_supportsHardLinks(migration))
            options.share = [](const QString &) { return true; };
        if (!FS::atomicCopyItem(contents, migratedContents, options, &error))
            return failure(error);
    } else if (!FS::ensureDirectory(migratedContents, &error)) {
        // A library without contents gets an empty folder, as a new library has.
        return failure(error);
    }

    // The store is started from the copy just made, so it comes after the copying; reading the
    // project list does not open the library in "Data".
    VKTRestorableStoreManager *store = startMigrationLibraryStore(&error);
    if (!store)
        return failure(error);
    if (!VKTAdditions::ensureDirectoryURL(resources.projectsURLWithDataURL(migration), &error))
        return failure(error);
    const std::shared_ptr<VKTManagedObjectContext> library = store->managedObjectContext();
    // The block runs on the queue of the library context and is waited for, which is why it may
    // capture the locals by reference.
    return VKTActions::performActionBlockAndWait(*library, [&]() -> VKTActionResultPtr {
        // Sets the context's data URL to "Migration" before any record is fetched, as the context
        // belongs to the copy.
        VKTModel::setDataURL(library.get(), migration);
        Error fetchError;
        const QList<Platform::ManagedObject *> proxies
            = Store::findAll(*library, VKTProjectProxy::entityName(), {}, {}, &fetchError);
        if (!fetchError.isNull())
            return failure(fetchError);
        // Two units per project, one for the persistent and one for the working copy. A copy that
        // does not exist advances the task too, so the total is reached.
        VKTActionProgressTask task(runnerMonitor(), 2 * quint64(proxies.size()));
        for (Platform::ManagedObject *object : proxies) {
            const QUuid uuid = static_cast<VKTProjectProxy *>(object)->UUID();
            for (const bool workingCopy : { false, true }) {
                const QString source
                    = pathOf(workingCopy ? resources.projectWorkingCopyURLForUUID(uuid, data)
                                         : resources.projectPersistentURLForUUID(uuid, data));
                const QString target
                    = pathOf(workingCopy ? resources.projectWorkingCopyURLForUUID(uuid, migration)
                                         : resources.projectPersistentURLForUUID(uuid, migration));
                // A record without a UUID has no folder to look for, and a project may lack one of
                // its two copies; neither is an error.
                if (!uuid.isNull() && FS::isDirectory(source) && !QFileInfo(source).isSymLink()) {
                    const QString store = pathOf(
                        workingCopy ? resources.projectWorkingCopyStoreURLForUUID(uuid, data)
                                    : resources.projectPersistentStoreURLForUUID(uuid, data));
                    // The state is taken before the copying and compared again afterwards by
                    // `noteCopyOfStore`. Taken only afterwards, it could not show a change made
                    // while the bytes were being read.
                    const std::optional<StoreFileState> before = recordedStateOfDataStore(store);
                    if (!FS::atomicCopyItem(source, target, &fetchError))
                        return failure(fetchError);
                    noteCopyOfStore(
                        store, before,
                        pathOf(workingCopy
                                   ? resources.projectWorkingCopyStoreURLForUUID(uuid, migration)
                                   : resources.projectPersistentStoreURLForUUID(uuid, migration)));
                }
                if (task.isCancelled())
                    return VKTActionResult::cancelled();
                task.advance();
            }
        }
        return VKTActionResult::success();
    });
}

// Runs a project block over the copies of the projects that the library in "Migration" records,
// then saves and stops that library. The first copy that does not complete ends the walk. With no
// projects folder the answer is unchanged and the library store is not started here.
VKTActionResultPtr VKTAbstractLibraryMigrationAction::migrateProjectsWithStartMigrationNumber(
    quint64 startMigrationNumber, quint64 currentMigrationNumber,
    const VKTProjectMigrationBlock &block)
{
    TAVREL_LOG(lcMigration, Info).noquote()
        << u"Migrate projects with current migrationNumber %1"_s.arg(currentMigrationNumber);
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl migration = migrationURL();
    if (!FS::isDirectory(pathOf(resources.projectsURLWithDataURL(migration))))
        return VKTActionResult::unchanged();
    Error error;
    VKTRestorableStoreManager *store = startMigrationLibraryStore(&error);
    if (!store)
        return failure(error);
    const std::shared_ptr<VKTManagedObjectContext> library = store->managedObjectContext();
    const VKTActionResultPtr answer
        = VKTActions::performActionBlockAndWait(*library, [&]() -> VKTActionResultPtr {
              VKTModel::setDataURL(library.get(), migration);
              Error fetchError;
              const QList<Platform::ManagedObject *> proxies
                  = Store::findAll(*library, VKTProjectProxy::entityName(), {}, {}, &fetchError);
              if (!fetchError.isNull())
                  return failure(fetchError);
              VKTActionProgressTask task(runnerMonitor(), 2 * quint64(proxies.size()));
              VKTActionResultPtr result = VKTActionResult::unchanged();
              for (Platform::ManagedObject *object : proxies) {
                  const auto *proxy = static_cast<VKTProjectProxy *>(object);
                  const QString name = proxy->name();
                  if (task.monitor())
                      task.monitor()->setTaskName(
                          VKTLocalization::VKTLocalizedString("Migrating project \"%@\"",
                                                              u"Migrating project \"%1\""_s)
                              .arg(name));
                  // The persistent copy of a project comes before its working copy, and the block
                  // is told which one it has.
                  for (bool workingCopy : { false, true }) {
                      TAVREL_LOG(lcMigration, Info).noquote()
                          << (workingCopy ? u"Migrating working copy of project \"%1\""_s
                                          : u"Migrating persistent copy of project \"%1\""_s)
                                 .arg(name);
                      result
                          = result->resultByCombiningWithResult(*migrateProjectWithProjectProxyUUID(
                              proxy->UUID(), workingCopy, library, startMigrationNumber,
                              currentMigrationNumber, block));
                      // Tested after each copy: the later ones would only be thrown away together
                      // with the folder.
                      if (result->hasNotCompleted())
                          return result;
                      if (task.isCancelled())
                          return VKTActionResult::cancelled();
                      task.advance();
                  }
              }
              return result;
          });
    // The library store stays running here and is dropped by `performWithContext`, without saving
    // what the blocks changed in it.
    if (answer->hasNotCompleted())
        return answer;
    // Blocks can change the library through the context they are given, so these changes are saved
    // once the last project is done.
    if (!stopMigrationLibraryStore(true, &error))
        return failure(error);
    return answer;
}

// Opens one copy of a project in "Migration", gives the block a private context on it together
// with the library context, and saves the project when the block has completed. A project whose
// folder is missing, is a link or has no UUID is unchanged, so a project without a working copy
// passes quietly.
VKTActionResultPtr VKTAbstractLibraryMigrationAction::migrateProjectWithProjectProxyUUID(
    const QUuid &projectProxyUUID, bool workingCopy,
    const std::shared_ptr<Platform::ManagedObjectContext> &libraryContext,
    quint64 startMigrationNumber, quint64 currentMigrationNumber,
    const VKTProjectMigrationBlock &block)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl migration = migrationURL();
    const QUrl folder = workingCopy
        ? resources.projectWorkingCopyURLForUUID(projectProxyUUID, migration)
        : resources.projectPersistentURLForUUID(projectProxyUUID, migration);
    const QUrl storeURL = workingCopy
        ? resources.projectWorkingCopyStoreURLForUUID(projectProxyUUID, migration)
        : resources.projectPersistentStoreURLForUUID(projectProxyUUID, migration);
    if (projectProxyUUID.isNull() || !FS::isDirectory(pathOf(folder))
        || QFileInfo(pathOf(folder)).isSymLink())
        return VKTActionResult::unchanged();
    TAVREL_LOG(lcMigration, Info).noquote() << u"Migrating project at %1"_s.arg(folder.toString());

    Error error;
    // The store the model migration of this number left open, else one opening that reads the
    // model version and opens the store on its model.
    std::unique_ptr<Platform::SQLiteStore> opened = takeMigratedStore(pathOf(storeURL));
    if (!opened)
        opened = openProjectStoreForSteps(pathOf(storeURL), currentMigrationNumber,
                                          isProvenCopy(pathOf(storeURL)), &error);
    if (!opened)
        return failure(error);
    // Noted as soon as the store has opened, whichever way it was opened. Its file state is taken
    // later, in `recordSoundStores`, since the steps below may still write to it.
    noteSoundOpening(pathOf(storeURL));
    // The model is taken from the store before the store is moved into the coordinator; the other
    // way round `opened` would be null here.
    auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(opened->model());
    Platform::SQLiteStoreOptions options;
    options.createIfMissing = false;
    if (!coordinator->addOpenedPersistentStore(std::move(opened), options, &error))
        return failure(error);
    const std::shared_ptr<VKTManagedObjectContext> context = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    context->setPersistentStoreCoordinator(coordinator);
    return VKTActions::performActionBlockAndWait(*context, [&]() -> VKTActionResultPtr {
        // Its destructor stops the observations on every way out of the block. It is declared
        // first and thus destroyed last, after the action context that uses the project context.
        struct StopObservations
        {
            Platform::ManagedObjectContext *context;
            ~StopObservations() { VKTModel::stopObservationsIfNecessary(context); }
        } stop { context.get() };
        VKTModel::setLibraryManagedObjectContext(context.get(), libraryContext);
        // The steps are not undone one by one, so no undo history is built up while the block
        // runs.
        context->setUndoManager(nullptr);
        VKTActionContext actionContext;
        actionContext.setLibraryContext(libraryContext);
        actionContext.setProjectContext(context);
        VKTActionResultPtr result = block(startMigrationNumber, currentMigrationNumber,
                                          projectProxyUUID, workingCopy, actionContext);
        result = result->resultByCombiningWithResult(
            *actionContext.finishSuccessfully(result->hasCompleted()));
        // Changes of a block that did not complete stay unsaved. A failed save replaces the
        // result, so the number does not go into place with a project that lacks its changes.
        if (result->hasCompleted() && context->hasChanges()) {
            Error saveError;
            if (!context->save(&saveError)) {
                TAVREL_LOG(lcMigration, Warning).noquote()
                    << u"Cannot save context: %1"_s.arg(saveError.debugDescription());
                return failure(saveError);
            }
        }
        return result;
    });
}

// Opens a project store for writing on the model that its own metadata name, in one opening when
// no journal is waiting. On failure it returns null with one of three errors: corrupt when the
// metadata cannot be read or name no single version, not migrated for an unknown model, or else
// the error of the opening itself.
std::unique_ptr<Platform::SQLiteStore> VKTAbstractLibraryMigrationAction::openProjectStoreForSteps(
    const QString &path, quint64 currentMigrationNumber, bool knownSound, Error *error)
{
    const auto unexpected = [&](const QString &identifier) {
        // A store of a model this build does not know (a newer one): nothing is touched.
        TAVREL_LOG(lcMigration, Warning).noquote()
            << u"Unexpected model version (expected %1 for %2): %3"_s
                   .arg(VKTApplicationVersion::currentProjectModelVersion)
                   .arg(currentMigrationNumber)
                   .arg(identifier);
        Platform::setError(error, migrationFailedError());
        return nullptr;
    };
    Platform::SQLiteStoreOptions options;
    options.createIfMissing = false;
    // An empty journal holds nothing to play back, so only one with content takes the slower way.
    // A path that is no regular file goes the same way, where the reader reports it as corrupt.
    const QFileInfo journal(path + u"-journal"_s);
    if (!QFileInfo(path).isFile() || (journal.isFile() && journal.size() > 0)) {
        // Missing, or with a journal to play back first: the model version is read as its own
        // reader reads it (through a copy), then the store is opened on that model.
        const std::optional<QString> identifier
            = modelVersionIdentifierForProjectPersistentStoreURL(QUrl::fromLocalFile(path), error);
        if (!identifier)
            return nullptr;
        const Platform::ObjectModel model
            = VKTProjectModel::managedObjectModelWithVersionIdentifier(*identifier);
        if (model.isNull())
            return unexpected(*identifier);
        // This opening is not read-only, so SQLite can roll the journal back in the copy under
        // "Migration". `knownSound` is not passed on: the pages are about to change.
        return Platform::SQLiteStore::open(path, model, options, error);
    }
    // True only when `isProvenCopy` has matched this file with the state noted after its copying.
    options.wholeFileKnownSound = knownSound;
    // What the metadata said, as the opening read them.
    bool metadataRead = false;
    std::optional<QString> identifier;
    Error openError;
    std::unique_ptr<Platform::SQLiteStore> store = Platform::SQLiteStore::openWithModelForMetadata(
        path,
        [&](const QVariantMap &metadata) {
            metadataRead = true;
            identifier = singleIdentifier(metadata);
            // A null model makes the store unusable, and the tests after the opening turn it into
            // the matching error.
            return identifier
                ? VKTProjectModel::managedObjectModelWithVersionIdentifier(*identifier)
                : Platform::ObjectModel();
        },
        options, &openError);
    if (store)
        return store;
    // The order of these tests matters: `identifier` says something only once the metadata have
    // been read, and the model can be looked up only with an identifier.
    if (!metadataRead) {
        TAVREL_LOG(lcMigration, Info).noquote() << u"Unable to load store from %1 : %2"_s.arg(
            QUrl::fromLocalFile(path).toString(), openError.debugDescription());
        Platform::setError(error, corruptStoreError(openError));
        return nullptr;
    }
    if (!identifier) {
        Platform::setError(error, corruptStoreError(Error()));
        return nullptr;
    }
    if (VKTProjectModel::managedObjectModelWithVersionIdentifier(*identifier).isNull())
        return unexpected(*identifier);
    // The metadata and the model were in order, so the opening failed for another reason, which is
    // passed on unchanged.
    Platform::setError(error, openError);
    return nullptr;
}

// Takes ownership in either case. Beyond `MigratedStoresKept` the store is destroyed with the
// parameter on return, which closes it; the project step then opens the file anew.
void VKTAbstractLibraryMigrationAction::keepMigratedStore(
    std::unique_ptr<Platform::SQLiteStore> store)
{
    if (store && m_migratedStores.size() < MigratedStoresKept)
        m_migratedStores.push_back(std::move(store));
}

// Hands a kept store over to the caller and forgets it, so a second call for the same path finds
// nothing. Paths are compared as text, so both sides must be written alike, as `pathOf` writes
// them.
std::unique_ptr<Platform::SQLiteStore>
VKTAbstractLibraryMigrationAction::takeMigratedStore(const QString &path)
{
    for (auto it = m_migratedStores.begin(); it != m_migratedStores.end(); ++it) {
        if ((*it)->path() == path) {
            std::unique_ptr<Platform::SQLiteStore> store = std::move(*it);
            m_migratedStores.erase(it);
            return store;
        }
    }
    return nullptr;
}

void VKTAbstractLibraryMigrationAction::closeMigratedStores()
{
    m_migratedStores.clear();
}

// Describes a file closely enough to notice a write or a replacement: device and inode tell
// another file, size and times tell another content. Nothing is returned for a missing file or one
// that is not regular.
std::optional<VKTAbstractLibraryMigrationAction::StoreFileState>
VKTAbstractLibraryMigrationAction::storeFileState(const QString &path)
{
    struct stat st
    {
    };
    // `lstat` describes a link itself and not its target, so a link fails the test for a regular
    // file.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    StoreFileState state;
    state.device = quint64(st.st_dev);
    state.inode = quint64(st.st_ino);
    state.size = qint64(st.st_size);
    // Seconds and nanoseconds become one number: 1700000000 s and 5 ns give 1700000000000000005,
    // which is well within 63 bits.
    state.modificationTimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    state.changeTimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return state;
}

// A path is noted once, even if its store is opened again during the same number.
void VKTAbstractLibraryMigrationAction::noteSoundOpening(const QString &path)
{
    if (!m_soundOpenings.contains(path))
        m_soundOpenings.append(path);
}

// Turns the openings noted during a number into file states that the next number can check. It
// needs the stores closed, and it starts afresh, so states from the number before do not live on.
void VKTAbstractLibraryMigrationAction::recordSoundStores()
{
    m_soundStores.clear();
    // The closing slash keeps a neighbour such as "Migration2" from matching the prefix.
    const QString migration = pathOf(migrationURL()) + u'/';
    for (const QString &path : std::as_const(m_soundOpenings)) {
        // A journal beside the store: the file is not as a commit left it.
        if (!path.startsWith(migration) || hasJournal(path))
            continue;
        const std::optional<StoreFileState> state = storeFileState(path);
        // The key is relative to the folder: ".../Migration/x/store" is kept as "x/store" and is
        // found as ".../Data/x/store" after the replacement. A state whose change time the clock
        // has not passed is left out, since a later write could bear the same time.
        if (state && clockPast(state->changeTimeNs))
            m_soundStores.insert(path.mid(migration.size()), *state);
    }
    m_soundOpenings.clear();
}

// Answers with the present state of a store in "Data" only if it equals the one recorded at the
// last number. A path outside "Data", a store not recorded, a journal beside it or any difference
// gives nothing.
std::optional<VKTAbstractLibraryMigrationAction::StoreFileState>
VKTAbstractLibraryMigrationAction::recordedStateOfDataStore(const QString &dataPath) const
{
    const QString data = pathOf(dataURL()) + u'/';
    if (!dataPath.startsWith(data))
        return std::nullopt;
    const auto recorded = m_soundStores.constFind(dataPath.mid(data.size()));
    if (recorded == m_soundStores.cend() || hasJournal(dataPath))
        return std::nullopt;
    const std::optional<StoreFileState> state = storeFileState(dataPath);
    if (!state || *state != *recorded)
        return std::nullopt;
    return state;
}

// Accepts a copy as proven only if the source had its recorded state before the copying and still
// has it afterwards. A source that was not recorded has no `before` and is passed over.
void VKTAbstractLibraryMigrationAction::noteCopyOfStore(const QString &dataPath,
                                                        const std::optional<StoreFileState> &before,
                                                        const QString &migrationPath)
{
    if (!before || recordedStateOfDataStore(dataPath) != before || hasJournal(migrationPath))
        return;
    const std::optional<StoreFileState> copy = storeFileState(migrationPath);
    // A copy is a new file with its own inode and times, so only the size can be compared with the
    // source. The copy's own state is stored, to be checked again when it is opened.
    if (copy && copy->size == before->size)
        m_provenCopies.insert(migrationPath, *copy);
}

// Compares the file as it is now with the state noted after copying, so a write, a replacement or
// a journal since then ends the proof. A missing file has no state and does not match either.
bool VKTAbstractLibraryMigrationAction::isProvenCopy(const QString &migrationPath) const
{
    const auto copy = m_provenCopies.constFind(migrationPath);
    return copy != m_provenCopies.cend() && !hasJournal(migrationPath)
        && storeFileState(migrationPath) == *copy;
}

// The current project model serves only if the store must be opened through a copy to get at its
// metadata; the identifier comes from the metadata, not from this model.
std::optional<QString>
VKTAbstractLibraryMigrationAction::modelVersionIdentifierForProjectPersistentStoreURL(
    const QUrl &storeURL, Error *error)
{
    return modelVersionIdentifierForStoreURL(storeURL, VKTProjectModel::currentManagedObjectModel(),
                                             error);
}

std::optional<QString>
VKTAbstractLibraryMigrationAction::modelVersionIdentifierForLibraryStoreURL(const QUrl &storeURL,
                                                                            Error *error)
{
    return modelVersionIdentifierForStoreURL(
        storeURL, VKTLocalLibraryModel::currentManagedObjectModel(), error);
}

// Asks for the metadata directly first, which needs no model, and opens the store on `model` only
// when that fails. Whatever goes wrong is reported as a corrupt library, with the cause attached
// when one is known.
std::optional<QString> VKTAbstractLibraryMigrationAction::modelVersionIdentifierForStoreURL(
    const QUrl &storeURL, const Platform::ObjectModel &model, Error *error)
{
    const QString path = pathOf(storeURL);
    // Without this test a missing file would go through both ways of reading before failing.
    if (!QFileInfo(path).isFile()) {
        Platform::setError(error, corruptStoreError(Error()));
        return std::nullopt;
    }
    Error readError;
    std::optional<QVariantMap> metadata
        = Platform::SQLiteStore::metadataForStoreAtPath(path, &readError);
    if (!metadata) {
        const VKTStoreForReading read = openStoreForReading(path, model, &readError);
        if (!read.store) {
            Platform::setError(error, corruptStoreError(readError));
            return std::nullopt;
        }
        // The metadata are copied out before the block ends, because `read` then closes the store
        // and removes the folder of its copy.
        metadata = read.store->metadata();
    }
    if (const std::optional<QString> identifier = singleIdentifier(*metadata))
        return identifier;
    Platform::setError(error, corruptStoreError(Error()));
    return std::nullopt;
}

VKTStoreForReading::VKTStoreForReading() = default;
VKTStoreForReading::VKTStoreForReading(VKTStoreForReading &&) noexcept = default;
VKTStoreForReading &VKTStoreForReading::operator=(VKTStoreForReading &&) noexcept = default;
VKTStoreForReading::~VKTStoreForReading()
{
    // The store closes before the folder of its copy goes.
    store.reset();
}

// Opens a store read-only where it lies or, when it needs a write first, a copy of it read-write
// in a temporary folder. The result owns both store and folder, so the caller must keep it for as
// long as the store is used. On failure its `store` is null and `error` is set.
VKTStoreForReading VKTAbstractLibraryMigrationAction::openStoreForReading(
    const QString &path, const Platform::ObjectModel &model, Error *error, bool checkWholeFile)
{
    VKTStoreForReading read;
    Platform::SQLiteStoreOptions readOnly;
    readOnly.readOnly = true;
    readOnly.createIfMissing = false;
    readOnly.checkWholeFile = checkWholeFile;
    Error openError;
    // A journal beside the store may hold a transaction to roll back, which a read-only
    // connection cannot do (it fails with 256, or reads the half-written pages).
    const QFileInfo journal(path + u"-journal"_s);
    // A journal of 0 bytes has nothing to roll back and does not prevent the read-only opening.
    const bool journalBeside = journal.isFile() && journal.size() > 0;
    if (!journalBeside)
        read.store = Platform::SQLiteStore::open(path, model, readOnly, &openError);
    // Only a pending write is a reason to copy; after another error the copy would be of no more
    // use than the store.
    if (!read.store && (journalBeside || openError.code() == ReadOnlyNeedsWriteCode)) {
        TAVREL_LOG(lcMigration, Info).noquote() << u"Unable to load library read-only: %1"_s.arg(
            journalBeside ? u"a journal is beside the store"_s : openError.debugDescription());
        // The store needs a write (a hot journal to roll back): a copy of it and its journal
        // is opened read-write, never the store itself.
        read.copyFolder
            = std::make_unique<QTemporaryDir>(QFileInfo(pathOf(migrationURL())).absolutePath()
                                              + u'/' + ReadCopyFolderPrefix + u"XXXXXX"_s);
        // The file name is kept and the journal is copied under that name plus "-journal", because
        // SQLite finds a journal only by the name of its database.
        const QString copy = read.copyFolder->filePath(QFileInfo(path).fileName());
        Error copyError;
        bool copied = read.copyFolder->isValid() && FS::copyItem(path, copy, &copyError);
        if (copied && FS::exists(path + u"-journal"_s))
            copied = FS::copyItem(path + u"-journal"_s, copy + u"-journal"_s, &copyError);
        if (copied) {
            // Writable because the rollback writes to the file; `checkWholeFile` applies only to
            // the read-only opening above.
            Platform::SQLiteStoreOptions writable;
            writable.createIfMissing = false;
            read.store = Platform::SQLiteStore::open(copy, model, writable, &openError);
        } else {
            openError = copyError;
        }
    }
    if (!read.store) {
        TAVREL_LOG(lcMigration, Info).noquote() << u"Unable to load store from %1 : %2"_s.arg(
            QUrl::fromLocalFile(path).toString(), openError.debugDescription());
        Platform::setError(error, openError);
        // Without a store the copy has no user, so its folder is removed at once.
        read.copyFolder.reset();
    }
    return read;
}

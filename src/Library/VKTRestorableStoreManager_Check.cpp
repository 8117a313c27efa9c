// Checking one store file, both copies of a store, and repairing them from their backups.

#include "Library/VKTRestorableStoreManager.h"

#include "Library/VKTRestorableStoreManager_p.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Library/LibraryLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include <QFileInfo>

#include <tuple>

using Platform::Error;
namespace FileSystem = Platform::FileSystem;
using namespace VKTStoreFiles;
using Platform::setError;

namespace {

// The options of \a dictionary for a check: it never creates a store, not even in its
// read-write retry.
Platform::SQLiteStoreOptions optionsFrom(const QVariantMap &dictionary)
{
    return storeOptions(dictionary, false);
}

} // namespace

// Runs from cheap to costly: links, then size, then opening, then the deeper integrity check, then
// the additional check; the first failure ends it with that step's error. It works on a
// coordinator and context of its own, so check(), repairCopy() and checkPersistentCopy() can call
// it on a manager that was never started.
bool VKTRestorableStoreManager::checkStoreAtURL(const QUrl &storeURL, VKTStoreCheckDepth depth,
                                                Error *error) const
{
    const QString path = pathOf(storeURL);
    // Asked before the size and the opening, because opening would follow a link and judge a file
    // outside the copy.
    if (const std::optional<QString> link = linkAmongStoreFiles(path)) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("Store file %1 is a symbolic link").arg(*link);
        return setError(error, linkedStoreError(*link));
    }
    const auto attributes = FileSystem::attributes(path);
    // SQLite takes a file of zero bytes for a valid, empty database, so without this test it could
    // open as a store with no data. A missing file has no attributes and passes here; it fails at
    // the opening below, whose options never create a store.
    if (attributes && attributes->size < 1) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("Empty store found at %1").arg(storeURL.toString());
        const QString description = VKTLocalization::VKTLocalizedString(
            "Unexpected empty project found %@. (Error code: %llu)",
            QStringLiteral("Unexpected empty project found %1. (Error code: %2)"));
        return setError(
            error,
            Error::make(VKTErrorDomain, VKTErrorCodeEmptyStore,
                        description.arg(storeURL.toString()).arg(VKTErrorCodeEmptyStore),
                        { { Platform::URLErrorKey, storeURL } }));
    }

    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    // Local to this call: the store pointer below is used only while this coordinator is alive.
    auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(m_model);
    Error openError;
    Platform::PersistentStore *store = coordinator->addPersistentStore(
        Platform::SQLiteStoreType, path, optionsFrom(resources.readOnlyStoreOptions()), &openError);
    if (!store) {
        // A model mismatch gets no second attempt: the read-write retry would use the same model
        // and meet the same mismatch.
        if (openError.domain() == Platform::CocoaErrorDomain
            && openError.code() == Platform::PersistentStoreIncompatibleVersionHashError) {
            TAVREL_SOFT_ASSERT_MSG(
                false,
                QStringLiteral(
                    "Could not load data, because of incompatible model version found: %1")
                    .arg(openError.debugDescription()), );
        } else if (openError.domain() == Platform::CocoaErrorDomain
                   && openError.code() == Platform::FileReadUnknownError) {
            // Only this code leads to a retry with write access. SQLite may need to write before
            // it can read, for instance to roll back a journal left by a crash, which a read-only
            // connection cannot do. So a check can change the files beside the store.
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << QStringLiteral("Unable to load database read-only from %1: %2")
                       .arg(storeURL.toString(), openError.debugDescription());
            // Cleared so that the error returned after a failed retry is the retry's own, not that
            // of the read-only attempt.
            openError = Error();
            store = coordinator->addPersistentStore(Platform::SQLiteStoreType, path,
                                                    optionsFrom(resources.defaultStoreOptions()),
                                                    &openError);
        }
    }
    // Reached with a null store both when no retry was made and when the retry failed; openError
    // holds the error of the last attempt in either case.
    if (!store) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("Unable to load database from %1: %2")
                   .arg(storeURL.toString(), openError.debugDescription());
        return setError(error, openError);
    }
    // Every opening runs SQLite's quick check; the full check goes on to the indexes.
    Error integrityError;
    if (depth == VKTStoreCheckDepth::Full
        && !store->sqliteStore().checkIntegrity(&integrityError)) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("Store at %1 failed its integrity check: %2")
                   .arg(storeURL.toString(), integrityError.debugDescription());
        return setError(error, integrityError);
    }
    if (!m_additionalCheck)
        return true;

    // The private queue lets the check run on whichever thread calls it, including the background
    // thread of persistentCopyCheck().
    auto context = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    context->setPersistentStoreCoordinator(coordinator);
    bool passed = false;
    // The call blocks until the block has run, so capturing locals by reference is sound and the
    // result is set before it is read below.
    context->performAndWait([&] {
        passed = m_additionalCheck(*context);
        // Done inside the block, on the context's own queue, whether or not the additional check
        // passed.
        VKTModel::stopObservationsIfNecessary(context.get());
    });
    if (passed)
        return true;
    const QString description = VKTLocalization::VKTLocalizedString(
        "The store at %@ holds no usable data. (Error code: %llu)",
        QStringLiteral("The store at %1 holds no usable data. (Error code: %2)"));
    return setError(
        error,
        Error::make(VKTErrorDomain, VKTErrorCodeInvalidStoreFolder,
                    description.arg(storeURL.toString()).arg(VKTErrorCodeInvalidStoreFolder),
                    { { Platform::URLErrorKey, storeURL } }));
}

namespace {

// Relies on attributes() describing the link itself and not its target. Callers ask this beside
// exists(), so that a link whose target is gone is still noticed instead of passing for a missing
// copy.
bool isLink(const QString &path)
{
    const auto attributes = FileSystem::attributes(path);
    return attributes && attributes->type == FileSystem::FileType::SymbolicLink;
}

} // namespace

// Looks at the persistent copy first and stops at the first unsound one, whose error the caller
// gets. A copy that does not exist is skipped, so a store with neither folder passes.
bool VKTRestorableStoreManager::check(Error *error) const
{
    // Raises only the depth for the persistent copy, as the working copy is checked fully anyway.
    // Example: unmarked with a leftover working copy gives quick, then full; marked without a
    // working copy gives one full check.
    const bool marked = isMarkedForRepair();
    // A working copy that still exists was left by an end that was not clean.
    const std::tuple<const QUrl *, const QUrl *, bool> copies[]
        = { { &m_persistentURL, &m_persistentStoreURL, marked },
            { &m_workingCopyURL, &m_workingCopyStoreURL, true } };
    for (const auto &[folder, store, full] : copies) {
        const QString path = pathOf(*folder);
        if (!FileSystem::exists(path) && !isLink(path))
            continue;
        if (isNonFolder(path) || isLink(path)) {
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << QStringLiteral("Could not create directory at %1").arg(folder->toString());
            return setError(error, folderError(*folder));
        }
        if (!checkStoreAtURL(*store, full ? VKTStoreCheckDepth::Full : VKTStoreCheckDepth::Quick,
                             error))
            return false;
    }
    // Recorded only once the loop has passed both copies; an unsound copy returns earlier. The
    // field is mutable because this method is const.
    m_checkedPersistentStore = fileIdentity(pathOf(m_persistentStoreURL));
    return true;
}

bool VKTRestorableStoreManager::isMarkedForRepair() const
{
    // The mark is a file inside the persistent-copy folder, so it goes wherever the folder goes:
    // replacing the folder or setting it aside takes the mark away too. Only its existence counts.
    return FileSystem::exists(pathOf(m_persistentURL) + u'/' + RepairMarkName);
}

bool VKTRestorableStoreManager::markForRepair(Error *error) const
{
    const QString folder = pathOf(m_persistentURL);
    // Without a real folder there is no place for the mark, and through a link it would be written
    // outside the library. That counts as success, with nothing written.
    if (!FileSystem::isDirectory(folder) || isLink(folder))
        return true;
    return FileSystem::writeDataAtomically(QByteArrayLiteral("The background check failed.\n"),
                                           folder + u'/' + RepairMarkName, error);
}

VKTRestorableStoreManager::PersistentCopyCheck
VKTRestorableStoreManager::persistentCopyCheck() const
{
    // A manager of its own (never started) on the same files and model, sharing the flag that
    // makes the next save check fully.
    auto checker = std::make_shared<VKTRestorableStoreManager>(
        m_currentModel, m_allModels, m_persistentURL, m_persistentStoreURL, m_workingCopyURL,
        m_workingCopyStoreURL, VKTRestorableStoreManagerOptionBackgroundQueue);
    // Set after construction, so the checker opens the store with the model this manager chose,
    // whatever its own options would select.
    checker->m_model = m_model;
    // A copy taken now: a later setAdditionalCheck() does not reach a check already handed out.
    // The function runs on the thread that calls the returned check, so it must not depend on the
    // main thread.
    checker->m_additionalCheck = m_additionalCheck;
    // Shares the pointer, not the value: a flag set by the checker is seen by this manager's next
    // save.
    checker->m_fullCheckAtSave = m_fullCheckAtSave;
    // The lambda holds the checker by shared pointer, which keeps it alive after this manager is
    // gone.
    return [checker](Error *error) { return checker->checkPersistentCopy(error); };
}

// Answers false only for damage proved in the copy the check started on. Sound, missing and
// inconclusive all answer true, and the last of these shows only in the log.
bool VKTRestorableStoreManager::checkPersistentCopy(Error *error)
{
    const QString folder = pathOf(m_persistentURL);
    if (!FileSystem::exists(folder) && !isLink(folder))
        return true;
    Error checkError;
    const QString storePath = pathOf(m_persistentStoreURL);
    const auto identity = [&storePath] {
        const auto attributes = FileSystem::attributes(storePath);
        return attributes ? std::make_tuple(attributes->device, attributes->inode, attributes->size,
                                            attributes->modificationTimeNs)
                          : std::make_tuple(quint64(0), quint64(0), quint64(0), qint64(0));
    };
    // Must be taken before the check starts. If a save swaps the folder meanwhile, the store file
    // has another inode: before ends in inode 10, the later call gives 11, and the finding is
    // dropped because it may concern either file.
    const auto before = identity();
    bool sound = !isNonFolder(folder) && !isLink(folder);
    if (!sound)
        checkError = folderError(m_persistentURL);
    else
        sound = checkStoreAtURL(m_persistentStoreURL, VKTStoreCheckDepth::Full, &checkError);
    if (sound)
        return true;
    // A save may replace the persistent copy while the check reads it, and a store that is
    // missing or busy says nothing of damage: only damage found in the copy the check began
    // with marks it.
    const bool damage = checkError.domain() == Platform::CocoaErrorDomain
        ? checkError.code() == Platform::FileReadCorruptFileError
        : checkError.domain() == VKTErrorDomain
            && (checkError.code() == VKTErrorCodeInvalidStoreFolder
                || checkError.code() == VKTErrorCodeEmptyStore);
    if (!damage || identity() != before) {
        TAVREL_LOG(lcLibrary, Info).noquote()
            << QStringLiteral("The check of the persistent copy %1 was inconclusive: %2")
                   .arg(m_persistentURL.toString(), checkError.debugDescription());
        // The error argument is left untouched here, since true must not come with an error.
        return true;
    }
    TAVREL_LOG(lcLibrary, Warning).noquote()
        << QStringLiteral("The persistent copy %1 failed its check; it is repaired at its next "
                          "opening: %2")
               .arg(m_persistentURL.toString(), checkError.debugDescription());
    // Set before the mark is written, so the next save checks fully even if writing the mark
    // fails. It is atomic because the save may run on another thread.
    m_fullCheckAtSave->store(true);
    Error markError;
    if (!markForRepair(&markError))
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("Could not mark %1 for repair: %2")
                   .arg(folder, markError.debugDescription());
    // Gives the error of the check; a failure to write the mark is only logged and does not
    // replace it.
    return setError(error, checkError);
}

bool VKTRestorableStoreManager::repair(Error *error)
{
    // Repair replaces, removes and moves store files, which must not happen under an open SQLite
    // connection.
    TAVREL_ASSERT(!m_started, QStringLiteral("Unable to repair while the store is opened"));
    TAVREL_LOG(lcLibrary, Warning).noquote()
        << QStringLiteral("Will check for repair of store: %1").arg(m_persistentURL.toString());
    // The persistent copy comes first; if its repair fails, the working copy is not touched.
    if (!repairCopy(pathOf(m_persistentURL), pathOf(m_persistentStoreURL), true, error)
        || !repairCopy(pathOf(m_workingCopyURL), pathOf(m_workingCopyStoreURL), false, error))
        return false;
    // Removed last, after both copies were dealt with, so a failed repair leaves the mark for the
    // next opening. It may already be gone if the persistent copy was set aside with it.
    const QString mark = pathOf(m_persistentURL) + u'/' + RepairMarkName;
    if (FileSystem::exists(mark) && !FileSystem::removeItem(mark, error))
        return false;
    return true;
}

namespace {

// Restores the store file of \a folder from its backup, and its side files only from backups of
// the same autosave (not older than the store's backup); every side file without such a backup
// is removed, since SQLite would take a stale journal for the restored store's own. Nothing is
// restored without a backup of the store file itself. \a restored tells whether the store file
// was restored; false answers a removal that failed (with its error).
bool restoreFromBackups(const QString &storePath, const QString &label, bool *restored,
                        Error *error)
{
    *restored = false;
    const QString storeBackup = storePath + QStringLiteral(".vrqbak");
    const auto storeBackupAttributes = FileSystem::attributes(storeBackup);
    // The type test also refuses a link or folder under the backup's name. Answering true with
    // restored still false tells repairCopy() that there was nothing to restore, not that
    // something failed.
    if (!storeBackupAttributes || storeBackupAttributes->type != FileSystem::FileType::Regular)
        return true;
    // The side files are settled before the store file is replaced: if a stale one cannot be
    // removed, the function returns with the store file still as it was.
    for (const QString &suffix : SideFileSuffixes) {
        const QString side = storePath + suffix;
        const QString sideBackup = side + QStringLiteral(".vrqbak");
        const auto backupAttributes = FileSystem::attributes(sideBackup);
        // Example: with a store backup of time 500, a side backup of 500 or 520 is used, while one
        // of 480 belongs to an earlier state and is not.
        const bool sameGeneration = backupAttributes
            && backupAttributes->type == FileSystem::FileType::Regular
            && backupAttributes->modificationTimeNs >= storeBackupAttributes->modificationTimeNs;
        if (sameGeneration) {
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << QStringLiteral("Restore file of %1: %2").arg(label, side);
            // When this copy fails, control goes on to the removal below, so the old side file
            // does not stay beside the restored store.
            if (FileSystem::atomicCopyItem(sideBackup, side))
                continue;
        }
        if (FileSystem::exists(side)) {
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << QStringLiteral("Remove side file without backup of its generation: %1")
                       .arg(side);
            if (!removeRobustly(side, error))
                return false;
        }
    }
    TAVREL_LOG(lcLibrary, Warning).noquote()
        << QStringLiteral("Restore file of %1: %2").arg(label, storePath);
    *restored = FileSystem::atomicCopyItem(storeBackup, storePath);
    // A failed copy of the store file is not reported as an error; restored stays false and
    // repairCopy() sets the copy aside.
    return true;
}

} // namespace

// True means the copy is sound, absent or out of the way, not that its data was saved; false means
// that removing, creating or moving something failed, with that error.
bool VKTRestorableStoreManager::repairCopy(const QString &folderPath, const QString &storePath,
                                           bool persistent, Error *error)
{
    const QString label
        = persistent ? QStringLiteral("persistent copy") : QStringLiteral("working copy");
    // A link in a copy's place leads out of the library: it is set aside as it is, never
    // followed.
    if (isLink(folderPath)) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("The %1 %2 is a symbolic link").arg(label, folderPath);
        return setAside(folderPath, error);
    }
    // Example: a plain file in the folder's place becomes an empty folder; the check finds no
    // store, there is no backup, and the empty folder is removed at the end. The copy then counts
    // as absent.
    if (isNonFolder(folderPath)) {
        if (!removeRobustly(folderPath, error) || !FileSystem::ensureDirectory(folderPath, error))
            return false;
    }
    if (!FileSystem::exists(folderPath))
        return true;
    const QUrl storeURL = QUrl::fromLocalFile(storePath);
    Error checkError;
    if (const std::optional<QString> link = linkAmongStoreFiles(storePath)) {
        // Restoring over or from a link would write or read outside the library.
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("%1 holds a symbolic link, will set it aside: %2").arg(label, *link);
        return setAside(folderPath, error);
    }
    // The full check. Its error goes to a local and only into the log, because a damaged copy is
    // what this method handles and no failure of the repair.
    if (checkStoreAtURL(storeURL, &checkError))
        return true;
    if (persistent)
        TAVREL_LOG(lcLibrary, Warning).noquote() << "Persistent copy is corrupt, will repair";
    else
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("Working copy is corrupt, will repair: %1")
                   .arg(checkError.debugDescription());
    bool restored = false;
    if (!restoreFromBackups(storePath, label, &restored, error))
        return false;
    // A restored backup is not taken on trust: it must pass the same full check, or the folder is
    // set aside with the restored file in it.
    if (restored) {
        checkError = Error();
        if (checkStoreAtURL(storeURL, &checkError)) {
            if (!persistent)
                TAVREL_LOG(lcLibrary, Warning).noquote() << "Working copy is now valid";
            return true;
        }
    }
    TAVREL_LOG(lcLibrary, Warning).noquote()
        << QStringLiteral("%1 still invalid: %2")
               .arg(persistent ? QStringLiteral("Persistent copy") : QStringLiteral("Working copy"),
                    checkError.debugDescription());
    TAVREL_LOG(lcLibrary, Warning).noquote()
        << (persistent ? "Will remove persistent copy" : "Will remove working copy");
    // An empty folder holds nothing to keep; anything else is moved aside, never deleted.
    const std::optional<QStringList> entries = FileSystem::contentsOfDirectory(folderPath, true);
    // If the folder cannot be listed there is no value, and the copy is set aside as though it
    // held something.
    if (entries && entries->isEmpty())
        return removeRobustly(folderPath, error);
    return setAside(folderPath, error);
}

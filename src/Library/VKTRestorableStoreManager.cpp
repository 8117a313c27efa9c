#include "Library/VKTRestorableStoreManager.h"

#include "Library/VKTRestorableStoreManager_p.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Library/LibraryLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

using Platform::Error;
namespace FileSystem = Platform::FileSystem;
using namespace VKTStoreFiles;
using Platform::setError;

bool VKTStoreFiles::isWritableFile(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::stat(encoded.constData(), &info) != 0 || (info.st_mode & 0222) == 0)
        return false;
    return ::access(encoded.constData(), W_OK) == 0;
}

// The folders of replaced persistent copies that wait for their removal. Each folder is taken
// by one remover only.
struct VKTStoreFiles::ReplacedCopies
{
    std::mutex mutex;
    QStringList folders;

    void add(const QString &folder)
    {
        const std::lock_guard lock(mutex);
        folders << folder;
    }
    void removeAll()
    {
        QStringList taken;
        {
            const std::lock_guard lock(mutex);
            taken.swap(folders);
        }
        for (const QString &folder : std::as_const(taken)) {
            Error error;
            if (const int fault
                = FileSystem::injectedFault(FileSystem::FaultStep::RemoveReplacementFolder, folder))
                error = Error::posix(fault, folder);
            // A folder left behind is removed by the next start-up's recovery.
            if (!error.isNull() || !FileSystem::removeItem(folder, &error))
                TAVREL_LOG(lcLibrary, Info).noquote()
                    << QStringLiteral("Failed to remove the replaced copy %1: %2")
                           .arg(folder, error.debugDescription());
        }
    }
};

namespace {

// Removes the working copy at \a path. It first leaves its place in one rename
// (FileSystem::takeItemAside()) and is then removed where it went, the robust way: a removal
// that stops part-way (a crash, a file that will not go) never leaves in the copy's place a
// working copy without its store, or with only its backups, which the next start would take
// for unsaved work (and restore from those older backups). What such a removal leaves is
// removed by start-up's recovery and the library clean-up. Where the copy cannot be taken
// aside, it is removed in place.
bool removeWorkingCopy(const QString &path, Error *error)
{
    Error asideError;
    const std::optional<QString> aside = FileSystem::takeItemAside(path, &asideError);
    if (!aside) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("Could not take the working copy %1 aside, removing it in place: %2")
                   .arg(path, asideError.debugDescription());
        return removeRobustly(path, error);
    }
    Error removeError;
    if (!removeRobustly(*aside, &removeError))
        TAVREL_LOG(lcLibrary, Info).noquote()
            << QStringLiteral("The working copy %1, taken aside to %2, is removed later: %3")
                   .arg(path, *aside, removeError.debugDescription());
    return true;
}

const QString BackupExtension = QStringLiteral("vrqbak");

// The eight store file names autosave backs up.
bool isStoreFileName(const QString &name)
{
    for (const QString &store :
         { QStringLiteral("Project.sqlite"), QStringLiteral("Library.sqlite") }) {
        if (name == store)
            return true;
        for (const QString &suffix : SideFileSuffixes) {
            if (name == store + suffix)
                return true;
        }
    }
    return false;
}

QString backupPathOf(const QString &path)
{
    return path + u'.' + BackupExtension;
}

// Whether \a path names the backup of a store file. A backup is never written in place: each
// refresh writes a synced file under another name and renames it over the old one. A copy of a
// store folder may therefore share its backups with the source (a hard link) instead of copying
// their bytes again.
bool isBackupPath(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QString suffix = u'.' + BackupExtension;
    return name.endsWith(suffix) && isStoreFileName(name.chopped(suffix.size()));
}

bool isCocoaError(const Error &error, qint64 code)
{
    return error.domain() == Platform::CocoaErrorDomain && error.code() == code;
}

std::optional<QString> singleVersionIdentifier(const QVariantMap &metadata)
{
    const QStringList identifiers
        = metadata.value(Platform::StoreModelVersionIdentifiersKey).toStringList();
    if (identifiers.size() != 1)
        return std::nullopt;
    return identifiers.first();
}

// The metadata of the store file at \a path: read without opening it, else from a read-only
// (after a 256, read-write, never creating) opening with \a model. \a lastError receives the
// last open error.
std::optional<QVariantMap> readStoreMetadata(const QString &path,
                                             const Platform::ObjectModel &model, Error *lastError)
{
    Error error;
    std::optional<QVariantMap> metadata
        = Platform::PersistentStoreCoordinator::metadataForPersistentStore(
            Platform::SQLiteStoreType, path, &error);
    if (metadata)
        return metadata;
    Platform::PersistentStoreCoordinator coordinator(model);
    error = Error();
    Platform::PersistentStore *store = coordinator.addPersistentStore(
        Platform::SQLiteStoreType, path, readOnlyStoreOptions(), &error);
    if (!store && isCocoaError(error, Platform::FileReadUnknownError)) {
        TAVREL_LOG(lcLibrary, Info).noquote()
            << QStringLiteral("Unable to load library read-only: %1").arg(error.debugDescription());
        error = Error();
        store = coordinator.addPersistentStore(Platform::SQLiteStoreType, path,
                                               defaultStoreOptions(false), &error);
    }
    if (!store) {
        TAVREL_LOG(lcLibrary, Info).noquote() << QStringLiteral("Unable to load store from %1 : %2")
                                                     .arg(path, error.debugDescription());
        if (lastError)
            *lastError = error;
        return std::nullopt;
    }
    return store->metadata();
}

} // namespace

std::unique_ptr<VKTRestorableStoreManager>
VKTRestorableStoreManager::storeManagerForProjectLibraryWithDataURL(const QUrl &dataURL,
                                                                    unsigned options)
{
    const Platform::ObjectModel current = VKTLocalLibraryModel::currentManagedObjectModel();
    TAVREL_ASSERT(!current.isNull(), QStringLiteral("No current model found"));
    const QList<Platform::ObjectModel> all = VKTLocalLibraryModel::allManagedObjectModels();
    TAVREL_ASSERT(!all.isEmpty(), QStringLiteral("No model found"));
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    return std::make_unique<VKTRestorableStoreManager>(
        current, all, resources.libraryPersistentURLWithDataURL(dataURL),
        resources.libraryPersistentStoreURLWithDataURL(dataURL),
        resources.libraryWorkingCopyURLWithDataURL(dataURL),
        resources.libraryWorkingCopyStoreURLWithDataURL(dataURL), options);
}

std::unique_ptr<VKTRestorableStoreManager>
VKTRestorableStoreManager::storeManagerForProjectWithUUID(const QUuid &uuid, const QUrl &dataURL,
                                                          unsigned options)
{
    const Platform::ObjectModel current = VKTProjectModel::currentManagedObjectModel();
    TAVREL_ASSERT(!current.isNull(), QStringLiteral("No current model found"));
    const QList<Platform::ObjectModel> all = VKTProjectModel::allManagedObjectModels();
    TAVREL_ASSERT(!all.isEmpty(), QStringLiteral("No model found"));
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    auto manager = std::make_unique<VKTRestorableStoreManager>(
        current, all, resources.projectPersistentURLForUUID(uuid, dataURL),
        resources.projectPersistentStoreURLForUUID(uuid, dataURL),
        resources.projectWorkingCopyURLForUUID(uuid, dataURL),
        resources.projectWorkingCopyStoreURLForUUID(uuid, dataURL), options);
    manager->m_refreshFollowsSave = true;
    manager->setAdditionalCheck([](Platform::ManagedObjectContext &context) {
        Platform::FetchRequest request(QStringLiteral("Project"));
        request.fetchLimit = 1;
        const std::optional<qint64> count = context.count(request);
        return count && *count > 0;
    });
    return manager;
}

VKTRestorableStoreManager::VKTRestorableStoreManager(
    const Platform::ObjectModel &currentModel, const QList<Platform::ObjectModel> &allModels,
    const QUrl &persistentURL, const QUrl &persistentStoreURL, const QUrl &workingCopyURL,
    const QUrl &workingCopyStoreURL, unsigned options)
    : m_currentModel(currentModel)
    , m_allModels(allModels)
    , m_persistentURL(persistentURL)
    , m_persistentStoreURL(persistentStoreURL)
    , m_workingCopyURL(workingCopyURL)
    , m_workingCopyStoreURL(workingCopyStoreURL)
    , m_useMainThread(!(options & VKTRestorableStoreManagerOptionBackgroundQueue))
    , m_useAllModelVersions(options & VKTRestorableStoreManagerOptionAllModelVersions)
    , m_discardChanges(options & VKTRestorableStoreManagerOptionDiscardChanges)
    , m_backupsDue(std::make_shared<std::atomic<bool>>(false))
    , m_fullCheckAtSave(std::make_shared<std::atomic<bool>>(false))
    , m_replacedCopies(std::make_shared<ReplacedCopies>())
{
    TAVREL_ASSERT(!currentModel.isNull(),
                  Platform::invalidParameterMessage("currentManagedObjectModel"));
    TAVREL_ASSERT(!allModels.isEmpty(),
                  Platform::invalidParameterMessage("allManagedObjectModels.count > 0"));
    TAVREL_ASSERT(!persistentURL.isEmpty(), Platform::invalidParameterMessage("persistentURL"));
    TAVREL_ASSERT(!persistentStoreURL.isEmpty(),
                  Platform::invalidParameterMessage("persistentStoreURL"));
    TAVREL_ASSERT(!workingCopyURL.isEmpty(), Platform::invalidParameterMessage("workingCopyURL"));
    TAVREL_ASSERT(!workingCopyStoreURL.isEmpty(),
                  Platform::invalidParameterMessage("workingCopyStoreURL"));

    m_model = m_currentModel;
    if (m_useAllModelVersions) {
        const QString version = versionIdentifier();
        const auto match = std::find_if(m_allModels.cbegin(), m_allModels.cend(),
                                        [&](const Platform::ObjectModel &model) {
                                            return model.versionIdentifiers().contains(version);
                                        });
        if (match != m_allModels.cend())
            m_model = *match;
    }
}

VKTRestorableStoreManager::~VKTRestorableStoreManager()
{
    m_replacedCopies->removeAll();
}

std::shared_ptr<Platform::PersistentStoreCoordinator>
VKTRestorableStoreManager::persistentStoreCoordinator() const
{
    TAVREL_ASSERT(m_started,
                  QStringLiteral("Access is not permitted if the manager is not started"));
    return m_coordinator;
}

std::shared_ptr<VKTManagedObjectContext> VKTRestorableStoreManager::managedObjectContext() const
{
    TAVREL_ASSERT(m_started,
                  QStringLiteral("Access is not permitted if the manager is not started"));
    return m_context;
}

bool VKTRestorableStoreManager::exists() const
{
    return FileSystem::exists(pathOf(m_persistentURL))
        || FileSystem::exists(pathOf(m_workingCopyURL));
}

bool VKTRestorableStoreManager::isRestorableFromWorkingCopy() const
{
    return FileSystem::exists(pathOf(m_workingCopyURL));
}

QString VKTRestorableStoreManager::setAsideName(const QString &folderPath, const QString &reason)
{
    const QFileInfo info(folderPath);
    const QString base = info.fileName() + QStringLiteral(" - ") + reason + u' '
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; FileSystem::exists(info.absolutePath() + u'/' + name); ++n)
        name = base + u'-' + QString::number(n);
    return name;
}

bool VKTRestorableStoreManager::setAside(const QString &folderPath, Error *error) const
{
    const QString destination
        = QFileInfo(folderPath).absolutePath() + u'/' + setAsideName(folderPath);
    if (!FileSystem::moveItem(folderPath, destination, error))
        return false;
    TAVREL_LOG(lcLibrary, Warning).noquote()
        << QStringLiteral("Moved unusable copy %1 aside to %2").arg(folderPath, destination);
    return true;
}

// Opens the working-copy store on the coordinator; only a store that may be new creates its
// file.
bool VKTRestorableStoreManager::openWorkingCopy(bool create, Error *error)
{
    const QString storePath = pathOf(m_workingCopyStoreURL);
    if (const std::optional<QString> link = linkAmongStoreFiles(storePath))
        return setError(error, linkedStoreError(*link));
    if (isNonFolder(pathOf(m_workingCopyURL))
        || FileSystem::attributes(pathOf(m_workingCopyURL))
                .value_or(FileSystem::FileAttributes())
                .type
            == FileSystem::FileType::SymbolicLink)
        return setError(error, folderError(m_workingCopyURL));
    // SQLite would open a file it may not write read-only without a word, and every autosave
    // would then fail.
    if (FileSystem::exists(storePath) && !isWritableFile(storePath))
        return setError(error, readOnlyStoreError(storePath));
    return m_coordinator->addPersistentStore(Platform::SQLiteStoreType,
                                             pathOf(m_workingCopyStoreURL),
                                             defaultStoreOptions(create), error)
        != nullptr;
}

// Proves that the persistent copy opens, replaces the working copy by a copy of it and opens
// that.
bool VKTRestorableStoreManager::startFromPersistentCopy(Error *error)
{
    // A file the check just found sound opens; any other is proved first.
    const auto identity = fileIdentity(pathOf(m_persistentStoreURL));
    if (!identity || identity != m_checkedPersistentStore) {
        Platform::PersistentStore *probe = m_coordinator->addPersistentStore(
            Platform::SQLiteStoreType, pathOf(m_persistentStoreURL), readOnlyStoreOptions(), error);
        if (!probe || !m_coordinator->removePersistentStore(probe, error))
            return false;
    }
    bool copied = false;
    // The backups are copied, not shared: the working copy is the one in use, set aside as a
    // whole when it cannot be used, and the persistent copy keeps repair sources of its own.
    m_coordinator->performAndWait([&] {
        copied
            = FileSystem::atomicCopyItem(pathOf(m_persistentURL), pathOf(m_workingCopyURL), error);
    });
    // The repair mark belongs to the persistent copy alone.
    const QString copiedMark = pathOf(m_workingCopyURL) + u'/' + RepairMarkName;
    if (copied && FileSystem::exists(copiedMark))
        FileSystem::removeItem(copiedMark);
    return copied && openWorkingCopy(false, error);
}

bool VKTRestorableStoreManager::startup(Error *error)
{
    TAVREL_ASSERT(!m_started, QStringLiteral("Manager already started"));
    TAVREL_ASSERT(!m_model.isNull(), QStringLiteral("Model not found"));
    m_coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(m_model);
    const auto dropCoordinator = [this] {
        m_coordinator.reset();
        return false;
    };

    const QString persistentPath = pathOf(m_persistentURL);
    const QString workingCopyPath = pathOf(m_workingCopyURL);
    // A save or copy that a crash interrupted leaves its item under a known name.
    for (const QString &path : { persistentPath, workingCopyPath }) {
        if (!FileSystem::isDirectory(QFileInfo(path).absolutePath()))
            continue;
        Error recoveryError;
        FileSystem::recoverInterruptedReplacement(path, {}, &recoveryError);
        if (!recoveryError.isNull())
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << QStringLiteral("Could not recover an interrupted replacement of %1: %2")
                       .arg(path, recoveryError.debugDescription());
    }

    if (m_discardChanges && FileSystem::exists(workingCopyPath)
        && !removeWorkingCopy(workingCopyPath, error))
        return dropCoordinator();

    const bool persistentExists = FileSystem::exists(persistentPath);
    const bool workingCopyExists = FileSystem::exists(workingCopyPath);
    m_created = false;
    m_restoredFromWorkingCopy = false;

    if (workingCopyExists && persistentExists) {
        if (!FileSystem::attributes(workingCopyPath, error)
            || !FileSystem::attributes(persistentPath, error))
            return dropCoordinator();
        Error openError;
        if (openWorkingCopy(false, &openError)) {
            m_restoredFromWorkingCopy = true;
        } else if (isCocoaError(openError, Platform::FileWriteNoPermissionError)) {
            // A copy that cannot be written holds the user's work as it is: it stays, and the
            // user learns which file it is.
            setError(error, openError);
            return dropCoordinator();
        } else {
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << QStringLiteral("Unable to open working copy %1, starting from the persistent "
                                  "copy: %2")
                       .arg(workingCopyPath, openError.debugDescription());
            if (!setAside(workingCopyPath, error) || !startFromPersistentCopy(error))
                return dropCoordinator();
        }
    } else if (workingCopyExists) {
        if (!openWorkingCopy(false, error))
            return dropCoordinator();
        m_restoredFromWorkingCopy = true;
    } else if (persistentExists) {
        if (!startFromPersistentCopy(error))
            return dropCoordinator();
    } else {
        // Neither copy: the only case that makes a new store, which restores nothing.
        if (!FileSystem::ensureDirectory(workingCopyPath, error) || !openWorkingCopy(true, error))
            return dropCoordinator();
        m_created = true;
    }

    m_context = VKTManagedObjectContext::make(
        m_useMainThread ? Platform::ManagedObjectContext::ConcurrencyType::MainQueue
                        : Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    m_context->setPersistentStoreCoordinator(m_coordinator);
    m_context->performAndWait([this] { m_context->setUndoManager(nullptr); });
    m_started = true;
    return true;
}

namespace {

// Copies the open \a store to \a backup, which the copy replaces only once it passes the checks
// of an opening (quick_check): a store damaged since its last refresh never takes the place of
// a sound backup, which stays the source of a repair. The copy is made under a hidden name
// beside the backup (a leftover of a killed refresh is replaced) and renamed over it.
bool copyCheckedStore(Platform::SQLiteStore &store, const QString &backup, Error *error)
{
    const QFileInfo info(backup);
    const QString folder = info.absolutePath();
    const QString temporary
        = folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".new");
    if (FileSystem::exists(temporary) && !FileSystem::removeItem(temporary, error))
        return false;
    if (!store.copyToPath(temporary, error))
        return false;
    Platform::SQLiteStoreOptions options;
    options.readOnly = true;
    options.createIfMissing = false;
    Error checkError;
    const bool sound
        = Platform::SQLiteStore::open(temporary, store.model(), options, &checkError) != nullptr;
    if (!sound) {
        FileSystem::removeItem(temporary);
        return setError(error, checkError);
    }
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(backup).constData())
        != 0) {
        const Error renameError = Error::posix(errno, backup);
        FileSystem::removeItem(temporary);
        return setError(error, renameError);
    }
    const int descriptor
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return setError(error, Error::posix(errno, folder));
    const bool synced = ::fsync(descriptor) == 0;
    const int syncErrno = errno;
    ::close(descriptor);
    return synced || setError(error, Error::posix(syncErrno, folder));
}

// The persistent copy carries the backups its working copy had at the save, often older than
// the saved state, and a project's save shares them with the working copy (one file under both
// names). Once its store file is newer than its own backup, or that backup is still the working
// copy's \a workingBackup, it becomes a checked copy of the saved state of its own, read on a
// read-only connection of its own (the file is no store of the coordinator): a working copy
// lost as a whole, backups included, leaves the persistent copy its repair source. Runs under
// the coordinator's lock, so no save replaces the folder meanwhile. A folder, store or backup
// that is a link, or a store that does not open, is left alone.
void refreshPersistentBackup(const QString &persistentStorePath, const Platform::ObjectModel &model,
                             qint64 generation, const QString &workingBackup)
{
    const auto folderAttributes
        = FileSystem::attributes(QFileInfo(persistentStorePath).absolutePath());
    const auto storeAttributes = FileSystem::attributes(persistentStorePath);
    if (!folderAttributes || folderAttributes->type != FileSystem::FileType::Directory
        || !storeAttributes || storeAttributes->type != FileSystem::FileType::Regular
        || linkAmongStoreFiles(persistentStorePath))
        return;
    // A copy the background check found damaged keeps the backup its repair restores.
    if (FileSystem::exists(QFileInfo(persistentStorePath).absolutePath() + u'/' + RepairMarkName))
        return;
    const QString backup = backupPathOf(persistentStorePath);
    const auto backupAttributes = FileSystem::attributes(backup);
    const auto workingBackupAttributes = FileSystem::attributes(workingBackup);
    const bool shared = backupAttributes && workingBackupAttributes
        && backupAttributes->device == workingBackupAttributes->device
        && backupAttributes->inode == workingBackupAttributes->inode;
    if (!shared && backupAttributes && backupAttributes->type == FileSystem::FileType::Regular
        && storeAttributes->modificationTimeNs <= backupAttributes->modificationTimeNs)
        return;
    Platform::SQLiteStoreOptions options;
    options.readOnly = true;
    options.createIfMissing = false;
    Error error;
    std::unique_ptr<Platform::SQLiteStore> store
        = Platform::SQLiteStore::open(persistentStorePath, model, options, &error);
    bool copied = store && copyCheckedStore(*store, backup, &error);
    store.reset();
    if (copied && !FileSystem::setModificationTime(backup, generation, &error))
        copied = false;
    if (!copied)
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << QStringLiteral("Could not create backup file at %1: %2")
                   .arg(backup, error.debugDescription());
}

// Brings the backup of each store file of \a folder that changed since its backup up to date.
// Each backup is written under a temporary name and renamed over the old one, so a backup is
// never missing; the live store is copied through its own connection. All backups of one
// refresh get the same modification time: repair restores a side file only with the store
// backup of its generation. Runs under the coordinator's lock, so no context writes meanwhile;
// does nothing once the store at \a storePath is no longer open on \a coordinator. Then the
// persistent copy's store backup (refreshPersistentBackup).
void refreshBackupsOf(Platform::PersistentStoreCoordinator &coordinator, const QString &folder,
                      const QString &storePath, const QString &persistentStorePath)
{
    coordinator.performAndWait([&] {
        Platform::PersistentStore *store = coordinator.persistentStoreForPath(storePath);
        if (!store)
            return;
        Error error;
        const std::optional<QStringList> names
            = FileSystem::contentsOfDirectory(folder, false, &error);
        if (!names) {
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << QStringLiteral("Unable to list the working copy %1: %2")
                       .arg(folder, error.debugDescription());
            return;
        }
        const qint64 generation = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000000;
        for (const QString &name : *names) {
            if (!isStoreFileName(name))
                continue;
            const QString entry = folder + u'/' + name;
            const QString backup = backupPathOf(entry);
            error = Error();
            const auto entryAttributes = FileSystem::attributes(entry, &error);
            if (!entryAttributes)
                TAVREL_LOG(lcLibrary, Warning).noquote()
                    << QStringLiteral("Unable to get modification date of store file: %1")
                           .arg(error.debugDescription());
            // A link is no store file of ours: neither it nor what it points to is copied.
            if (entryAttributes && entryAttributes->type != FileSystem::FileType::Regular) {
                TAVREL_LOG(lcLibrary, Warning).noquote()
                    << QStringLiteral("Not backing up %1: it is no regular file").arg(entry);
                continue;
            }
            if (FileSystem::exists(backup)) {
                error = Error();
                const auto backupAttributes = FileSystem::attributes(backup, &error);
                if (!backupAttributes)
                    TAVREL_LOG(lcLibrary, Warning).noquote()
                        << QStringLiteral("Unable to get modification date of backup file: %1")
                               .arg(error.debugDescription());
                if (entryAttributes && backupAttributes
                    && backupAttributes->type == FileSystem::FileType::Regular
                    && entryAttributes->modificationTimeNs <= backupAttributes->modificationTimeNs)
                    continue;
                // A link in the backup's place is removed, never written through.
                if (backupAttributes && backupAttributes->type == FileSystem::FileType::SymbolicLink
                    && !FileSystem::removeItem(backup, &error)) {
                    TAVREL_LOG(lcLibrary, Warning).noquote()
                        << QStringLiteral("Could not create backup file at %1: %2")
                               .arg(backup, error.debugDescription());
                    continue;
                }
            }
            error = Error();
            Platform::PersistentStore *entryStore = coordinator.persistentStoreForPath(entry);
            bool copied = entryStore ? copyCheckedStore(entryStore->sqliteStore(), backup, &error)
                                     : FileSystem::atomicCopyItem(entry, backup, &error);
            if (copied && !FileSystem::setModificationTime(backup, generation, &error))
                copied = false;
            if (!copied)
                TAVREL_LOG(lcLibrary, Warning).noquote()
                    << QStringLiteral("Could not create backup file at %1: %2")
                           .arg(backup, error.debugDescription());
        }
        refreshPersistentBackup(persistentStorePath, store->sqliteStore().model(), generation,
                                backupPathOf(storePath));
    });
}

} // namespace

bool VKTRestorableStoreManager::areBackupsDue() const
{
    return m_backupsDue && m_backupsDue->load();
}

void VKTRestorableStoreManager::refreshBackups()
{
    if (const BackupRefresh refresh = backupRefresh())
        refresh();
}

VKTRestorableStoreManager::BackupRefresh VKTRestorableStoreManager::backupRefresh() const
{
    if (!m_coordinator)
        return {};
    const std::weak_ptr<Platform::PersistentStoreCoordinator> weak = m_coordinator;
    const std::shared_ptr<std::atomic<bool>> due = m_backupsDue;
    const QString folder = pathOf(m_workingCopyURL);
    const QString storePath = pathOf(m_workingCopyStoreURL);
    const QString persistentStorePath = pathOf(m_persistentStoreURL);
    const std::shared_ptr<ReplacedCopies> replaced = m_replacedCopies;
    return [weak, due, folder, storePath, persistentStorePath, replaced] {
        // Outside the coordinator's lock: no context waits for the removal.
        replaced->removeAll();
        const std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator = weak.lock();
        if (!coordinator)
            return;
        // Cleared first: an autosave during the refresh makes the next one due again.
        due->store(false);
        refreshBackupsOf(*coordinator, folder, storePath, persistentStorePath);
    };
}

bool VKTRestorableStoreManager::autosave(Error *error)
{
    TAVREL_ASSERT(m_started, QStringLiteral("Manager has to be started"));
    if (!m_context || !m_coordinator)
        return setError(error, folderError(m_workingCopyURL));
    bool hasChanges = false;
    m_context->performAndWait([&] { hasChanges = m_context->hasChanges(); });
    if (!hasChanges)
        return true;
    // The backups keep the state of their last refresh, which the owner runs off the action
    // path; only a store without any backup yet gets one first.
    if (!FileSystem::exists(backupPathOf(pathOf(m_workingCopyStoreURL))))
        refreshBackups();
    bool saved = false;
    m_context->performAndWait([&] { saved = m_context->save(error); });
    if (!saved)
        return false;
    m_backupsDue->store(true);
    return FileSystem::setModificationDate(pathOf(m_workingCopyURL),
                                           QDateTime::currentDateTimeUtc(), error);
}

bool VKTRestorableStoreManager::save(Error *error)
{
    TAVREL_ASSERT(m_started, QStringLiteral("Manager has to be started"));
    if (!m_context || !m_coordinator)
        return setError(error, folderError(m_workingCopyURL));
    if (!autosave(error))
        return false;
    bool saved = false;
    // The check and the copy both run with the coordinator locked: no context writes the
    // store meanwhile, and this process holds no lock on it that a plain copy could drop. The
    // quick check finds pages that are damaged; after the background check found the
    // persistent copy damaged, the working copy made from it gets the full check.
    const bool full = m_fullCheckAtSave->load();
    // A project's backups are shared with the working copy, never copied again (the refresh
    // that follows the save gives the persistent copy a backup of its own), and its old
    // persistent copy is removed off the save's path: the exchange made the new one durable.
    m_replacedCopies->removeAll();
    QString replacedFolder;
    FileSystem::AtomicCopyOptions copyOptions;
    if (m_refreshFollowsSave) {
        copyOptions.share = isBackupPath;
        copyOptions.replacedItemFolder = &replacedFolder;
    }
    m_coordinator->performAndWait([&] {
        saved = checkStoreAtURL(m_workingCopyStoreURL,
                                full ? VKTStoreCheckDepth::Full : VKTStoreCheckDepth::Quick, error)
            && FileSystem::atomicCopyItem(pathOf(m_workingCopyURL), pathOf(m_persistentURL),
                                          copyOptions, error);
    });
    if (!replacedFolder.isEmpty())
        m_replacedCopies->add(replacedFolder);
    if (saved && full)
        m_fullCheckAtSave->store(false);
    return saved;
}

bool VKTRestorableStoreManager::shutdown(Error *error)
{
    TAVREL_ASSERT(m_started, QStringLiteral("Manager has to be started"));
    if (m_coordinator) {
        if (Platform::PersistentStore *store
            = m_coordinator->persistentStoreForPath(pathOf(m_workingCopyStoreURL))) {
            Error removeError;
            bool removed = false;
            m_coordinator->performAndWait(
                [&] { removed = m_coordinator->removePersistentStore(store, &removeError); });
            if (!removed)
                TAVREL_LOG(lcLibrary, Warning).noquote()
                    << QStringLiteral("Could not remove persistent store: %1")
                           .arg(removeError.debugDescription());
        }
    }
    if (m_context)
        m_context->performAndWait(
            [this] { VKTModel::stopObservationsIfNecessary(m_context.get()); });
    m_context.reset();
    m_coordinator.reset();
    m_replacedCopies->removeAll();
    const QString workingCopyPath = pathOf(m_workingCopyURL);
    if (FileSystem::exists(workingCopyPath) && !removeWorkingCopy(workingCopyPath, error))
        return false;
    m_started = false;
    return true;
}

std::optional<QString> VKTRestorableStoreManager::versionIdentifierIfExists() const
{
    QString path = pathOf(m_persistentStoreURL);
    if (!FileSystem::exists(path)) {
        path = pathOf(m_workingCopyStoreURL);
        if (!FileSystem::exists(path))
            return std::nullopt;
    }
    const auto attributes = FileSystem::attributes(path);
    if (attributes && attributes->size < 1)
        return std::nullopt;
    const std::optional<QVariantMap> metadata = readStoreMetadata(path, m_currentModel, nullptr);
    if (!metadata)
        return std::nullopt;
    // Every model version carries one identifier: a store that records several is not ours.
    return singleVersionIdentifier(*metadata);
}

QString VKTRestorableStoreManager::versionIdentifier() const
{
    if (const std::optional<QString> version = versionIdentifierIfExists())
        return *version;
    const QSet<QString> identifiers = m_currentModel.versionIdentifiers();
    return identifiers.isEmpty() ? QString() : *identifiers.cbegin();
}

std::optional<QString>
VKTPersistentStoreHelper::versionIdentifierForProjectPersistentStoreURL(const QUrl &storeURL,
                                                                        Error *error)
{
    const QString path = pathOf(storeURL);
    if (!FileSystem::exists(path))
        return std::nullopt;
    Error openError;
    const std::optional<QVariantMap> metadata
        = readStoreMetadata(path, VKTProjectModel::currentManagedObjectModel(), &openError);
    if (!metadata && !openError.isNull())
        return std::nullopt;
    if (metadata) {
        if (std::optional<QString> version = singleVersionIdentifier(*metadata))
            return version;
    }
    const QString description = VKTLocalization::vkt_stringByAppendingLocalizedDescriptionForError(
        VKTLocalization::VKTLocalizedString("error.projectLibraryCorrupt.description",
                                            QStringLiteral("Project library is corrupt.")),
        openError, false);
    Error corrupt = Error::make(VKTErrorDomain, VKTErrorCodeProjectLibraryCorrupt, description);
    if (!openError.isNull())
        corrupt = corrupt.withUnderlyingError(openError);
    setError(error, corrupt);
    return std::nullopt;
}

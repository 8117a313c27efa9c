/*
 * Restores the two documents of synchro lists in a project from what a backup recorded. First
 * readPreviousMappings reads the backup's library for the project UUIDs, then each project's
 * stores, and files the document pairs in one process-wide table guarded by a mutex, keyed by
 * project UUID and by persistent or working copy. Later performWithContext, running on a project,
 * takes that project's pairs from the table and sets them on lists that do not have exactly two
 * documents. The reading must come first and clearMappings only after the projects are done:
 * without a table the action ends unchanged.
 */
#include "Migration/VKTFixMissingSynchroListDocumentRelationshipsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Migration/MigrationLogging.h"
#include "Migration/VKTAbstractLibraryMigrationAction.h"
#include "Migration/VKTLibraryMigrationAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <mutex>

using namespace Qt::StringLiterals;
using Platform::Error;
namespace FS = Platform::FileSystem;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// The UUID of an entity's stored data; null when it is missing or malformed (never an assertion
// on stored data).
QUuid storedUUID(const VKTEntity *entity)
{
    return VKTModelObject::UUIDFromData(entity->uuidData());
}

// The outer optional tells "not read, or cleared" (no value) from "read, nothing found" (an empty
// hash). The bool of the key is true for a project's working copy and false for its persistent
// store.
struct MappingStore
{
    // Held for each access to the mappings, but not while a store is being read. It is not
    // recursive, so a function holding it must not call another that takes it.
    std::mutex mutex;
    std::optional<
        QHash<QPair<QUuid, bool>, VKTFixMissingSynchroListDocumentRelationshipsAction::Mappings>>
        mappings;
};

MappingStore &mappingStore()
{
    static MappingStore store;
    return store;
}

// Trailing slashes go because QFileInfo::fileName() is empty for a path that ends in one, and
// ReadOnlyStore::open names its copy by it. "/a/b//" becomes "/a/b"; the size check keeps "/" as
// it is.
QString storePath(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// A symbolic link to a folder does not count, so a linked library or project folder is treated as
// absent and its target is not read.
bool isFolder(const QUrl &url)
{
    const QString path = storePath(url);
    return FS::isDirectory(path) && !QFileInfo(path).isSymLink();
}

// A store of the backup, opened for reading only: read-only, or, when the store needs a write
// first (a hot journal), a copy of it and its journal in a temporary folder, read-write.
struct ReadOnlyStore
{
    // Set only when a copy was needed. Declared first so that it is destroyed last: the context
    // and the coordinator are released before the temporary folder and the copied store in it are
    // removed.
    std::optional<QTemporaryDir> copyFolder;
    std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<VKTManagedObjectContext> context;

    // On failure returns false with the reason in error and leaves the context null; use the
    // context only after true.
    bool open(const Platform::ObjectModel &model, const QString &path, Error *error)
    {
        coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
        Platform::SQLiteStoreOptions readOnly;
        readOnly.readOnly = true;
        readOnly.createIfMissing = false;
        Error openError;
        if (!coordinator->addPersistentStore(Platform::SQLiteStoreType, path, readOnly,
                                             &openError)) {
            // A journal beside the store may hold a transaction to roll back, which a read-only
            // connection cannot do (it fails with 256, or reads the half-written pages).
            const QFileInfo journal(path + u"-journal"_s);
            // Two cases lead to the copy: error code 256, or a journal that is a file with
            // content. With another code and a journal of 0 bytes the first error is returned;
            // with the same code and a journal of 512 bytes the copy is tried.
            if (openError.code() != 256 && !(journal.isFile() && journal.size() > 0))
                return Platform::setError(error, openError);
            copyFolder.emplace();
            const QString copy = copyFolder->filePath(QFileInfo(path).fileName());
            if (!copyFolder->isValid() || !FS::copyItem(path, copy, error))
                return false;
            // SQLite finds a rollback journal by the database's file name plus "-journal", so it
            // must lie beside the copy under that name. Without it, opening the copy could not
            // roll the unfinished transaction back.
            if (FS::exists(path + u"-journal"_s)
                && !FS::copyItem(path + u"-journal"_s, copy + u"-journal"_s, error))
                return false;
            Platform::SQLiteStoreOptions writable;
            writable.createIfMissing = false;
            // A fresh coordinator, so that nothing of the failed attempt on the original stays
            // attached.
            coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
            if (!coordinator->addPersistentStore(Platform::SQLiteStoreType, copy, writable, error))
                return false;
        }
        // The context has a private queue, so its objects are to be used inside performAndWait, as
        // both readers below do.
        context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        context->setPersistentStoreCoordinator(coordinator);
        return true;
    }
};

Error modelNotFoundError(const QString &identifier)
{
    TAVREL_LOG(lcMigration, Warning).noquote() << u"Model not found: %1"_s.arg(identifier);
    return Error::make(VKTErrorDomain, VKTErrorCodeLibraryNotMigrated,
                       VKTLocalization::VKTLocalizedString(
                           "Migration of project library failed. (Error code: %llu)",
                           u"Migration of project library failed. (Error code: %1)"_s)
                           .arg(VKTErrorCodeLibraryNotMigrated));
}

// Null when there is no current monitor; the check comes before the monitor is asked for.
VKTProgressMonitor *mappingsMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

} // namespace

VKTFixMissingSynchroListDocumentRelationshipsAction::
    VKTFixMissingSynchroListDocumentRelationshipsAction(const QUuid &projectProxyUUID,
                                                        bool workingCopy)
    : m_projectProxyUUID(projectProxyUUID)
    , m_workingCopy(workingCopy)
{
    // The reading skips null UUIDs, so no pairs could ever be found for one.
    TAVREL_PARAMETER_ASSERT(!projectProxyUUID.isNull());
}

VKTFixMissingSynchroListDocumentRelationshipsAction::
    ~VKTFixMissingSynchroListDocumentRelationshipsAction()
    = default;

QString VKTFixMissingSynchroListDocumentRelationshipsAction::className() const
{
    return u"VKTFixMissingSynchroListDocumentRelationshipsAction"_s;
}

void VKTFixMissingSynchroListDocumentRelationshipsAction::clearMappings()
{
    // Goes back to the "not read" state, which also frees the pairs; an action performed after
    // this finds nothing and ends unchanged.
    std::lock_guard lock(mappingStore().mutex);
    mappingStore().mappings.reset();
}

// Returns a copy, so the caller works on it without the lock. No value means either that nothing
// was read or that this project copy has no entry; an entry whose store held no complete pair
// comes back as an empty hash.
std::optional<VKTFixMissingSynchroListDocumentRelationshipsAction::Mappings>
VKTFixMissingSynchroListDocumentRelationshipsAction::mappingsForProject(const QUuid &uuid,
                                                                        bool workingCopy)
{
    std::lock_guard lock(mappingStore().mutex);
    if (!mappingStore().mappings)
        return std::nullopt;
    const auto found = mappingStore().mappings->constFind({ uuid, workingCopy });
    if (found == mappingStore().mappings->cend())
        return std::nullopt;
    return *found;
}

VKTActionResultPtr VKTFixMissingSynchroListDocumentRelationshipsAction::readPreviousMappings()
{
    return readPreviousMappingsWithBackupURL(
        VKTResourceManager::sharedResourceManager().backupFilesURL());
}

VKTActionResultPtr
VKTFixMissingSynchroListDocumentRelationshipsAction::readPreviousMappingsWithBackupURL(
    const QUrl &backupURL)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    {
        // Starts a new table and drops that of an earlier run. The inner block releases the mutex
        // before the stores are read, since it is locked again below for each insertion.
        std::lock_guard lock(mappingStore().mutex);
        mappingStore().mappings.emplace();
    }
    // A backup without a library or projects folder is no error: the table stays empty and there
    // is nothing to restore.
    if (!isFolder(resources.libraryPersistentURLWithDataURL(backupURL))
        || !isFolder(resources.projectsURLWithDataURL(backupURL)))
        return VKTActionResult::success();

    const QString libraryPath
        = storePath(resources.libraryPersistentStoreURLWithDataURL(backupURL));
    Error error;
    const std::optional<QString> identifier
        = VKTAbstractLibraryMigrationAction::modelVersionIdentifierForLibraryStoreURL(
            QUrl::fromLocalFile(libraryPath), &error);
    if (!identifier)
        return VKTActionResult::failureWithError(error);
    // The model is picked by the identifier read from the store itself, so that a store of an
    // older version is opened with a model that fits it.
    const Platform::ObjectModel model
        = VKTLocalLibraryModel::managedObjectModelWithVersionIdentifier(*identifier);
    if (model.isNull())
        return VKTActionResult::failureWithError(modelNotFoundError(*identifier));
    // The backup's library is read, never started: starting it would leave a working copy in
    // the backup and change the safety net.
    ReadOnlyStore library;
    if (!library.open(model, libraryPath, &error))
        return VKTActionResult::failureWithError(error);

    // Plain UUIDs are collected, not the proxies, because the loop below runs outside the
    // context's queue.
    QList<QUuid> projects;
    library.context->performAndWait([&] {
        VKTModel::setDataURL(library.context.get(), backupURL);
        Error fetchError;
        for (Platform::ManagedObject *object :
             Store::findAll(*library.context, VKTProjectProxy::entityName(), {}, {}, &fetchError))
            projects.append(static_cast<VKTProjectProxy *>(object)->UUID());
        // No early exit on a failed fetch, so that the observations are stopped in that case too.
        if (!fetchError.isNull())
            error = fetchError;
        VKTModel::stopObservationsIfNecessary(library.context.get());
    });
    if (!error.isNull())
        return VKTActionResult::failureWithError(error);

    // Two units for each project, one per copy: 3 projects make 6. A copy that is skipped still
    // advances the task, so the total is reached.
    VKTActionProgressTask task(mappingsMonitor(), 2 * quint64(projects.size()));
    for (const QUuid &uuid : projects) {
        for (bool workingCopy : { false, true }) {
            const QUrl folder = workingCopy
                ? resources.projectWorkingCopyURLForUUID(uuid, backupURL)
                : resources.projectPersistentURLForUUID(uuid, backupURL);
            // A skipped copy gets no entry, which lets performWithContext turn to the project's
            // other copy.
            if (!uuid.isNull() && isFolder(folder)) {
                const std::optional<Mappings> mappings
                    = readMappingsWithProjectProxyUUID(uuid, workingCopy, backupURL, &error);
                // One unreadable project ends the whole reading with a failure. The entries made
                // before it stay in the table, as they do after a cancel.
                if (!mappings)
                    return VKTActionResult::failureWithError(error);
                std::lock_guard lock(mappingStore().mutex);
                mappingStore().mappings->insert({ uuid, workingCopy }, *mappings);
            }
            if (task.isCancelled())
                return VKTActionResult::cancelled();
            task.advance();
        }
    }
    return VKTActionResult::success();
}

std::optional<VKTFixMissingSynchroListDocumentRelationshipsAction::Mappings>
VKTFixMissingSynchroListDocumentRelationshipsAction::readMappingsWithProjectProxyUUID(
    const QUuid &uuid, bool workingCopy, const QUrl &backupURL, Error *error)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const auto folderOf = [&](bool working) {
        return working ? resources.projectWorkingCopyURLForUUID(uuid, backupURL)
                       : resources.projectPersistentURLForUUID(uuid, backupURL);
    };
    // Falls back to the other copy when the requested folder is absent; with neither there, the
    // result is an empty hash and not an error. The loop above has already checked the folder it
    // asks for.
    bool copy = workingCopy;
    if (!isFolder(folderOf(copy))) {
        copy = !copy;
        if (!isFolder(folderOf(copy)))
            return Mappings();
    }
    const QUrl storeURL = copy ? resources.projectWorkingCopyStoreURLForUUID(uuid, backupURL)
                               : resources.projectPersistentStoreURLForUUID(uuid, backupURL);
    const std::optional<QString> identifier
        = VKTAbstractLibraryMigrationAction::modelVersionIdentifierForProjectPersistentStoreURL(
            storeURL, error);
    if (!identifier)
        return std::nullopt;
    const Platform::ObjectModel model
        = VKTProjectModel::managedObjectModelWithVersionIdentifier(*identifier);
    if (model.isNull()) {
        Platform::setError(error, modelNotFoundError(*identifier));
        return std::nullopt;
    }
    ReadOnlyStore project;
    if (!project.open(model, storePath(storeURL), error))
        return std::nullopt;
    Mappings mappings;
    Error fetchError;
    project.context->performAndWait([&] {
        // Its destructor stops the observations when the block is left, still on the context's
        // queue, even if an exception ends the fetch or the loop.
        struct StopObservations
        {
            Platform::ManagedObjectContext *context;
            ~StopObservations() { VKTModel::stopObservationsIfNecessary(context); }
        } stop { project.context.get() };
        project.context->setUndoManager(nullptr);
        for (Platform::ManagedObject *object :
             Store::findAll(*project.context, VKTSynchroList::entityName(), {}, {}, &fetchError)) {
            const QList<VKTDocument *> documents
                = static_cast<VKTSynchroList *>(object)->documents();
            const QUuid list = storedUUID(static_cast<VKTSynchroList *>(object));
            // Only complete pairs are kept; a list with 0, 1 or 3 documents in the backup records
            // nothing. The order of the two is preserved for setDocuments later. A document's UUID
            // may be null here, which the repair checks for.
            if (documents.size() == 2 && !list.isNull())
                mappings.insert(list, { storedUUID(documents.at(0)), storedUUID(documents.at(1)) });
        }
    });
    if (!fetchError.isNull()) {
        Platform::setError(error, fetchError);
        return std::nullopt;
    }
    return mappings;
}

VKTActionResultPtr
VKTFixMissingSynchroListDocumentRelationshipsAction::performWithContext(VKTActionContext &context)
{
    // The pairs of the same copy are preferred. When they are missing or empty, those of the other
    // copy serve: a working copy without an entry is repaired from the persistent store's pairs.
    std::optional<Mappings> mappings = mappingsForProject(m_projectProxyUUID, m_workingCopy);
    if (!mappings || mappings->isEmpty())
        mappings = mappingsForProject(m_projectProxyUUID, !m_workingCopy);
    if (!mappings || mappings->isEmpty())
        return VKTActionResult::unchanged();
    Platform::ManagedObjectContext &project = *context.projectContext();
    Error error;
    const QList<Platform::ManagedObject *> lists
        = Store::findAll(project, VKTSynchroList::entityName(), {}, {}, &error);
    if (!error.isNull())
        return VKTActionResult::failureWithError(error);
    QHash<QUuid, VKTDocument *> documents;
    bool documentsRead = false;
    bool repaired = false;
    for (Platform::ManagedObject *object : lists) {
        auto *list = static_cast<VKTSynchroList *>(object);
        // A list that has two documents is left alone even if the backup names others, so
        // performing the action again does not disturb repaired lists.
        if (list->documents().size() == 2)
            continue;
        const auto mapping = mappings->constFind(storedUUID(list));
        // Skips lists the backup did not know or had no full pair for, and pairs with a null UUID,
        // which would otherwise match a document whose own UUID is missing.
        if (mapping == mappings->cend() || mapping->first.isNull() || mapping->second.isNull())
            continue;
        // The documents are fetched only once a list needs them. A flag is used because the hash
        // may stay empty in a project without documents, and testing the hash would repeat the
        // fetch for each list.
        if (!documentsRead) {
            // One fetch of the documents, looked up by UUID; of documents sharing a UUID (a
            // fault repaired later at this number) the first in fetch order.
            for (Platform::ManagedObject *object :
                 Store::findAll(project, VKTDocument::entityName(), {}, {}, &error)) {
                auto *document = static_cast<VKTDocument *>(object);
                const QUuid uuid = storedUUID(document);
                if (!documents.contains(uuid))
                    documents.insert(uuid, document);
            }
            if (!error.isNull())
                return VKTActionResult::failureWithError(error);
            documentsRead = true;
        }
        VKTDocument *first = documents.value(mapping->first);
        VKTDocument *second = documents.value(mapping->second);
        // Both documents must still exist in the project. If one was deleted since the backup, the
        // list keeps what it has rather than getting half a pair.
        if (!first || !second)
            continue;
        list->setDocuments({ first, second });
        repaired = true;
    }
    context.setUndoActionName(
        VKTLocalization::VKTLocalizedString("Migrate Project", u"Migrate Project"_s));
    // Success is reported only if at least one list was given its pair; lists that could not be
    // repaired do not make the action fail.
    return repaired ? VKTActionResult::success() : VKTActionResult::unchanged();
}

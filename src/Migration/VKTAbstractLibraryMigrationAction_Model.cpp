// The model migration of the library migration: every store copy of "Data" brought from one
// model version to the next in its place in "Migration", and the relabelling of current data.

#include "Migration/VKTAbstractLibraryMigrationAction.h"
#include "Migration/VKTAbstractLibraryMigrationAction_p.h"

#include "Actions/NSManagedObjectContext+VKTActions.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/NSURL+VKTAdditions.h"
#include "Library/VKTRestorableStoreManager.h"
#include "Migration/MigrationLogging.h"
#include "Migration/VKTLibraryMigrationAction.h"
#include "Migration/VKTStoreMigrationManager.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSFileManager+VKTAdditions.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "Shell/VKTApplicationVersion.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>

using namespace Qt::StringLiterals;
using Platform::Error;
namespace FS = Platform::FileSystem;

namespace {

// The identifiers are sorted as text, so the log line does not depend on the order in which the
// model hands them out. Identifiers 9 and 10 give "(10, 9)".
QString identifiersText(const Platform::ObjectModel &model)
{
    QStringList identifiers(model.versionIdentifiers().cbegin(), model.versionIdentifiers().cend());
    identifiers.sort();
    return u"("_s + identifiers.join(u", "_s) + u")"_s;
}

// Builds one log line from the metadata, in key order as a QVariantMap iterates. Byte arrays, such
// as a version hash, become hex because their bytes need not be printable. String lists are joined
// by hand, as QVariant turns a list into text only where it has exactly one element.
QString metadataText(const QVariantMap &metadata)
{
    QStringList entries;
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it) {
        const QVariant &value = it.value();
        entries.append(it.key() + u" = "_s
                       + (value.typeId() == QMetaType::QByteArray
                              ? QString::fromLatin1(value.toByteArray().toHex())
                              : value.typeId() == QMetaType::QStringList
                              ? value.toStringList().join(u", "_s)
                              : value.toString()));
    }
    return u"{"_s + entries.join(u"; "_s) + u"}"_s;
}

// The store of a copy opened with the source model, checked to be of that model's shape and to
// record exactly the source version; else a failure (138 where it is another model's store).
VKTActionResultPtr openSourceStore(const QUrl &storeURL, quint64 sourceVersion,
                                   const Platform::ObjectModel &sourceModel,
                                   VKTStoreForReading &read)
{
    Error error;
    const QString path = VKTLibraryMigrationRunner::pathOf(storeURL);
    // The source is only copied whole into "Migration": the opening of the copy, which the
    // migration works on, checks the whole file; this one checks header, metadata and tables.
    read = VKTAbstractLibraryMigrationAction::openStoreForReading(path, sourceModel, &error, false);
    std::optional<QVariantMap> metadata;
    // Three outcomes: an open store brings its own metadata; a store of another shape has its
    // metadata read from the file for the log and is refused below; any other error goes back to
    // the caller unchanged.
    if (read.store) {
        metadata = read.store->metadata();
    } else if (error.code() == Platform::PersistentStoreIncompatibleVersionHashError) {
        metadata = Platform::SQLiteStore::metadataForStoreAtPath(path);
    } else {
        return VKTLibraryMigrationRunner::failure(error);
    }
    const QStringList identifiers = metadata
        ? metadata->value(Platform::StoreModelVersionIdentifiersKey).toStringList()
        : QStringList();
    // The label must be exactly the one source version, compared as text: for source 6, a list of
    // "6" passes, while an empty list, "06" or "5" with "6" is refused. A store that opened with
    // the source model is therefore still refused where its label differs.
    if (!read.store || identifiers != QStringList { QString::number(sourceVersion) }) {
        TAVREL_LOG(lcMigration, Warning).noquote()
            << u"Source model %1 is not compatible with store: %2"_s.arg(
                   identifiersText(sourceModel), metadata ? metadataText(*metadata) : u"{}"_s);
        // Closes a store that opened but carries the wrong label, so the caller does not receive
        // it together with the failure.
        read = VKTStoreForReading();
        return VKTLibraryMigrationRunner::failure(
            VKTLibraryMigrationRunner::migrationFailedError());
    }
    // A null answer means "go on": callers return anything else as their own result, and from here
    // the open store is theirs in read.
    return nullptr;
}

Platform::ObjectModel libraryModel(quint64 version)
{
    // Models are looked up by the decimal text of the version, the same form in which the stores
    // record it. A version without a model is met by the assertion and not by a failure result, so
    // callers must pass versions the program has a model for.
    const Platform::ObjectModel model
        = VKTLocalLibraryModel::managedObjectModelWithVersionIdentifier(QString::number(version));
    TAVREL_ASSERT(!model.isNull(), u"Model not found"_s);
    return model;
}

Platform::ObjectModel projectModel(quint64 version)
{
    const Platform::ObjectModel model
        = VKTProjectModel::managedObjectModelWithVersionIdentifier(QString::number(version));
    TAVREL_ASSERT(!model.isNull(), u"Model not found"_s);
    return model;
}

// The mapping of the program for the pair, else the inferred one.
std::optional<VKTMappingModel> mappingFor(VKTMappingModel::Store store, quint64 source,
                                          const Platform::ObjectModel &sourceModel, quint64 target,
                                          const Platform::ObjectModel &targetModel, Error *error)
{
    if (std::optional<VKTMappingModel> mapping
        = VKTMappingModel::mappingModel(store, source, target))
        return mapping;
    // An empty result means that neither way gave a mapping; the error is handed to the inference
    // alone, as the lookup above reports none.
    return VKTMappingModel::inferredMappingModel(sourceModel, targetModel, error);
}

// The other files of a store copy's folder in "Data" (the stop list older releases kept beside a
// project, the autosave's backups) go along into the folder of the migrated store, as a copy of
// the whole folder for the steps takes them: the folder in "Migration" takes the place of the one
// in "Data". The store's own journal files stay behind.
bool bringOtherFilesAlong(const QString &sourceFolder, const QString &targetFolder,
                          const QString &storeName, Error *error)
{
    const std::optional<QStringList> names = FS::contentsOfDirectory(sourceFolder, true, error);
    if (!names)
        return false;
    for (const QString &name : *names) {
        // SQLite names these files after the store, so a store "a" has "a-wal" and "a-shm". They
        // describe pages of the old file, and SQLite could play an old journal into the migrated
        // store if it found one beside it.
        if (name == storeName || name == storeName + u"-journal"_s || name == storeName + u"-wal"_s
            || name == storeName + u"-shm"_s)
            continue;
        const QString source = sourceFolder + u'/' + name;
        const QString target = targetFolder + u'/' + name;
        // Links are not followed or copied, and nothing in the target is overwritten. This runs
        // after the store's migration, so a file the migration has already put there wins over the
        // one from "Data".
        if (QFileInfo(source).isSymLink() || FS::exists(target))
            continue;
        if (!FS::atomicCopyItem(source, target, error))
            return false;
    }
    return true;
}

} // namespace

// Migrates the library first and the projects second. The order matters: the projects are found
// through the project proxies of the library in "Migration", which exists there once the first
// step has run.
VKTActionResultPtr VKTAbstractLibraryMigrationAction::migrateWithSourceModelVersion(quint64 source,
                                                                                    quint64 target)
{
    TAVREL_LOG(lcMigration, Info).noquote()
        << u"Migrate library from modelVersion %1 to modelVersion %2"_s.arg(source).arg(target);
    VKTActionProgressTask task(VKTLibraryMigrationRunner::runnerMonitor(), 2);
    Error error;
    if (!VKTAdditions::ensureDirectoryURL(migrationURL(), &error))
        return VKTLibraryMigrationRunner::failure(error);
    VKTActionResultPtr result = VKTActionResult::unchanged();
    result = result->resultByCombiningWithResult(
        *migrateLibraryWithSourceModelVersion(source, target));
    // A library that did not complete ends the run before any project store is opened.
    if (result->hasNotCompleted())
        return result;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    result = result->resultByCombiningWithResult(
        *migrateProjectsWithSourceModelVersion(source, target));
    if (result->hasNotCompleted())
        return result;
    // Cancellation is looked at after each step's work. A cancel that arrives during the projects
    // step still gives a cancelled result, although migrated stores may already lie in
    // "Migration".
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    return result;
}

// Runs the overload for a single copy twice, for the persistent copy and then for the working
// copy, with one pair of models and one mapping. The library contents are brought along last,
// after both stores have completed.
VKTActionResultPtr
VKTAbstractLibraryMigrationAction::migrateLibraryWithSourceModelVersion(quint64 source,
                                                                        quint64 target)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl data = dataURL();
    const QUrl migration = migrationURL();
    const Platform::ObjectModel sourceModel = libraryModel(source);
    const Platform::ObjectModel targetModel = libraryModel(target);
    Error error;
    const std::optional<VKTMappingModel> mapping = mappingFor(
        VKTMappingModel::Store::Library, source, sourceModel, target, targetModel, &error);
    if (!mapping)
        return VKTLibraryMigrationRunner::failure(error);
    // The last argument chooses the copy: false is the persistent one, true the working copy. A
    // copy without a folder in "Data" answers unchanged, so a library without a working copy is no
    // failure.
    VKTActionResultPtr result = migrateLibraryWithSourceModelVersion(source, sourceModel, target,
                                                                     targetModel, *mapping, false);
    if (result->hasNotCompleted())
        return result;
    result = result->resultByCombiningWithResult(*migrateLibraryWithSourceModelVersion(
        source, sourceModel, target, targetModel, *mapping, true));
    if (result->hasNotCompleted())
        return result;

    const QString contents
        = VKTLibraryMigrationRunner::pathOf(resources.libraryContentsURLWithDataURL(data));
    const QString migratedContents
        = VKTLibraryMigrationRunner::pathOf(resources.libraryContentsURLWithDataURL(migration));
    // Contents already present in "Migration" are left as they are, neither replaced nor merged.
    if (!FS::exists(migratedContents)) {
        // A contents folder that is a link is not followed; it falls to the branch below and
        // counts as a library without contents.
        if (FS::isDirectory(contents) && !QFileInfo(contents).isSymLink()) {
            FS::AtomicCopyOptions options;
            // Content files are written by a rename, never in place: a link stands for the
            // same bytes in both folders.
            if (VKTAdditions::vkt_supportsHardLinks(migration))
                options.share = [](const QString &) { return true; };
            if (!FS::atomicCopyItem(contents, migratedContents, options, &error))
                return VKTLibraryMigrationRunner::failure(error);
        } else if (!FS::ensureDirectory(migratedContents, &error)) {
            // A library without contents gets an empty folder, as a new library has.
            return VKTLibraryMigrationRunner::failure(error);
        }
    }
    return result;
}

// Migrates one store copy of the library: opens the source, writes the new store into "Migration",
// brings the neighbouring files along and checks the recorded version of the result. The store in
// "Data" serves as the source and is not replaced here.
VKTActionResultPtr VKTAbstractLibraryMigrationAction::migrateLibraryWithSourceModelVersion(
    quint64 source, const Platform::ObjectModel &sourceModel, quint64 target,
    const Platform::ObjectModel &targetModel, const VKTMappingModel &mapping, bool workingCopy)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl data = dataURL();
    const QUrl migration = migrationURL();
    const QString folder = VKTLibraryMigrationRunner::pathOf(
        workingCopy ? resources.libraryWorkingCopyURLWithDataURL(data)
                    : resources.libraryPersistentURLWithDataURL(data));
    // A missing or linked folder means there is no such copy, and nothing is created for it in
    // "Migration". A folder that does exist must hold a store that opens, otherwise the next step
    // returns a failure.
    if (!FS::isDirectory(folder) || QFileInfo(folder).isSymLink())
        return VKTActionResult::unchanged();
    const QUrl sourceStore = workingCopy ? resources.libraryWorkingCopyStoreURLWithDataURL(data)
                                         : resources.libraryPersistentStoreURLWithDataURL(data);
    const QUrl targetStore = workingCopy
        ? resources.libraryWorkingCopyStoreURLWithDataURL(migration)
        : resources.libraryPersistentStoreURLWithDataURL(migration);
    VKTStoreForReading read;
    if (VKTActionResultPtr refused = openSourceStore(sourceStore, source, sourceModel, read))
        return refused;
    Error error;
    // The folder of the target store has to exist before the manager writes the store file into
    // it.
    if (!FS::ensureDirectory(
            QFileInfo(VKTLibraryMigrationRunner::pathOf(targetStore)).absolutePath(), &error))
        return VKTLibraryMigrationRunner::failure(error);
    // One unit stands for the migration with its neighbouring files, the other for the check. The
    // migration reports its percentages through a task of its own in migrateWithManager.
    VKTActionProgressTask task(VKTLibraryMigrationRunner::runnerMonitor(), 2);
    VKTStoreMigrationManager manager(sourceModel, targetModel);
    manager.setUserInfo({ { VKTMigrationSourceDataURL, data },
                          { VKTMigrationTargetDataURL, migration },
                          { VKTMigrationWorkingCopy, workingCopy } });
    // The migrated store stays open for its check, which then reads what this opening read.
    std::unique_ptr<Platform::SQLiteStore> migratedStore;
    const VKTActionResultPtr migrated
        = migrateWithManager(manager, *read.store, mapping, targetStore, &migratedStore);
    // The source store is lent to the manager by reference, so it must stay open up to this point.
    // It is closed before the result is looked at, which releases it after a failure too.
    read = VKTStoreForReading();
    if (migrated->hasNotCompleted())
        return migrated;
    if (!bringOtherFilesAlong(
            folder, QFileInfo(VKTLibraryMigrationRunner::pathOf(targetStore)).absolutePath(),
            QFileInfo(VKTLibraryMigrationRunner::pathOf(sourceStore)).fileName(), &error))
        return VKTLibraryMigrationRunner::failure(error);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    const bool checked
        = checkOpenedStoreWithTargetVersion(*migratedStore, target, targetStore, &error);
    // Closed whatever the check said, and before this method returns: the projects step next
    // starts the library store in "Migration" itself. The error was already filled by the check
    // and does not need the store.
    migratedStore.reset();
    if (!checked)
        return VKTLibraryMigrationRunner::failure(error);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    return VKTActionResult::success();
}

// Walks the project proxies of the migrated library, not the folders on disk, and migrates both
// copies of each project. A project folder in "Data" that no proxy names is therefore not migrated
// by this method.
VKTActionResultPtr
VKTAbstractLibraryMigrationAction::migrateProjectsWithSourceModelVersion(quint64 source,
                                                                         quint64 target)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl data = dataURL();
    const QUrl migration = migrationURL();
    const QString projects
        = VKTLibraryMigrationRunner::pathOf(resources.projectsURLWithDataURL(data));
    // Without a real projects folder the library store is not even started and the answer is
    // unchanged.
    if (!FS::isDirectory(projects) || QFileInfo(projects).isSymLink())
        return VKTActionResult::unchanged();
    Error error;
    if (!VKTAdditions::ensureDirectoryURL(resources.projectsURLWithDataURL(migration), &error))
        return VKTLibraryMigrationRunner::failure(error);
    const Platform::ObjectModel sourceModel = projectModel(source);
    const Platform::ObjectModel targetModel = projectModel(target);
    const std::optional<VKTMappingModel> mapping = mappingFor(
        VKTMappingModel::Store::Project, source, sourceModel, target, targetModel, &error);
    if (!mapping)
        return VKTLibraryMigrationRunner::failure(error);
    VKTRestorableStoreManager *store = startMigrationLibraryStore(&error);
    if (!store)
        return VKTLibraryMigrationRunner::failure(error);
    const std::shared_ptr<VKTManagedObjectContext> library = store->managedObjectContext();
    // The block works on the library's context and the call waits for it, which is why it may
    // capture local variables such as the models and the mapping by reference.
    const VKTActionResultPtr answer = VKTActions::performActionBlockAndWait(
        *library, [&]() -> VKTActionResultPtr {
            VKTModel::setDataURL(library.get(), migration);
            Error fetchError;
            const QList<Platform::ManagedObject *> proxies
                = Platform::ObjectStoreConvenience::findAll(*library, VKTProjectProxy::entityName(),
                                                            {}, {}, &fetchError);
            // Failure is judged by the error and not by the list, since a library without projects
            // rightly gives an empty list. The loop then does nothing and the result stays
            // unchanged.
            if (!fetchError.isNull())
                return VKTLibraryMigrationRunner::failure(fetchError);
            // Two units for each proxy, one for each copy: three projects give 6 units. The unit
            // is also counted for a copy that does not exist, so the sum comes out right.
            VKTActionProgressTask task(VKTLibraryMigrationRunner::runnerMonitor(),
                                       2 * quint64(proxies.size()));
            VKTActionResultPtr result = VKTActionResult::unchanged();
            for (Platform::ManagedObject *object : proxies) {
                const auto *proxy = static_cast<VKTProjectProxy *>(object);
                const QString name = proxy->name();
                const QUuid uuid = proxy->UUID();
                if (task.monitor())
                    task.monitor()->setTaskName(
                        VKTLocalization::VKTLocalizedString("Migrating project \"%@\"",
                                                            u"Migrating project \"%1\""_s)
                            .arg(name));
                for (bool workingCopy : { false, true }) {
                    TAVREL_LOG(lcMigration, Info).noquote()
                        << (workingCopy ? u"Migrating model of working copy of project \"%1\""_s
                                        : u"Migrating model of persistent copy of project \"%1\""_s)
                               .arg(name);
                    QVariantMap userInfo { { VKTMigrationProjectProxyUUID, uuid },
                                           { VKTMigrationWorkingCopy, workingCopy } };
                    // The two data folders go along for the persistent copy alone. Code that reads
                    // the user info during the migration of a working copy must not count on these
                    // keys.
                    if (!workingCopy) {
                        userInfo.insert(VKTMigrationSourceDataURL, data);
                        userInfo.insert(VKTMigrationTargetDataURL, migration);
                    }
                    result
                        = result->resultByCombiningWithResult(*migrateProjectWithProjectProxyUUID(
                            uuid, workingCopy, source, sourceModel, target, targetModel, *mapping,
                            userInfo, library));
                    // The first copy that does not complete ends the whole walk; the projects
                    // after it are not tried.
                    if (result->hasNotCompleted())
                        return result;
                    if (task.isCancelled())
                        return VKTActionResult::cancelled();
                    task.advance();
                }
            }
            return result;
        });
    if (answer->hasNotCompleted())
        return answer;
    // The library store is stopped after the block has returned, because the proxies and the
    // context used in it belong to that store. If stopping fails, the whole step counts as failed,
    // even with all projects migrated.
    if (!stopMigrationLibraryStore(true, &error))
        return VKTLibraryMigrationRunner::failure(error);
    return answer;
}

// Does for one copy of a project what the library overload does for a library copy. It differs in
// taking its user info from the caller, in giving the manager the library's context, and in
// possibly keeping the migrated store open for later steps.
VKTActionResultPtr VKTAbstractLibraryMigrationAction::migrateProjectWithProjectProxyUUID(
    const QUuid &projectProxyUUID, bool workingCopy, quint64 source,
    const Platform::ObjectModel &sourceModel, quint64 target,
    const Platform::ObjectModel &targetModel, const VKTMappingModel &mapping,
    const QVariantMap &userInfo, const std::shared_ptr<Platform::ManagedObjectContext> &library)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl data = dataURL();
    const QUrl migration = migrationURL();
    const QString folder = VKTLibraryMigrationRunner::pathOf(
        workingCopy ? resources.projectWorkingCopyURLForUUID(projectProxyUUID, data)
                    : resources.projectPersistentURLForUUID(projectProxyUUID, data));
    // A proxy without a UUID, a copy without a folder and a linked folder all count as nothing to
    // migrate, so a project that has no working copy does not stop the others.
    if (projectProxyUUID.isNull() || !FS::isDirectory(folder) || QFileInfo(folder).isSymLink())
        return VKTActionResult::unchanged();
    const QUrl sourceStore = workingCopy
        ? resources.projectWorkingCopyStoreURLForUUID(projectProxyUUID, data)
        : resources.projectPersistentStoreURLForUUID(projectProxyUUID, data);
    const QUrl targetStore = workingCopy
        ? resources.projectWorkingCopyStoreURLForUUID(projectProxyUUID, migration)
        : resources.projectPersistentStoreURLForUUID(projectProxyUUID, migration);
    VKTStoreForReading read;
    if (VKTActionResultPtr refused = openSourceStore(sourceStore, source, sourceModel, read))
        return refused;
    Error error;
    if (!FS::ensureDirectory(
            QFileInfo(VKTLibraryMigrationRunner::pathOf(targetStore)).absolutePath(), &error))
        return VKTLibraryMigrationRunner::failure(error);
    VKTActionProgressTask task(VKTLibraryMigrationRunner::runnerMonitor(), 2);
    VKTStoreMigrationManager manager(sourceModel, targetModel);
    manager.setUserInfo(userInfo);
    // The caller is inside the block of this context, so work on the library during the migration
    // has to stay within this call and not move to another thread.
    manager.setLibraryContext(library);
    TAVREL_LOG(lcMigration, Info).noquote()
        << u"Migrate model of project at %1"_s.arg(sourceStore.toString());
    // The migrated store stays open: its check reads what this opening read, and the steps of
    // this number then work through it.
    std::unique_ptr<Platform::SQLiteStore> migratedStore;
    const VKTActionResultPtr migrated
        = migrateWithManager(manager, *read.store, mapping, targetStore, &migratedStore);
    read = VKTStoreForReading();
    if (migrated->hasNotCompleted())
        return migrated;
    if (!bringOtherFilesAlong(
            folder, QFileInfo(VKTLibraryMigrationRunner::pathOf(targetStore)).absolutePath(),
            QFileInfo(VKTLibraryMigrationRunner::pathOf(sourceStore)).fileName(), &error))
        return VKTLibraryMigrationRunner::failure(error);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    TAVREL_LOG(lcMigration, Info).noquote()
        << u"Finished model migration of project at %1"_s.arg(sourceStore.toString());
    if (!checkOpenedStoreWithTargetVersion(*migratedStore, target, targetStore, &error))
        return VKTLibraryMigrationRunner::failure(error);
    // Opened with the check of the whole file, written since only through this store.
    noteSoundOpening(VKTLibraryMigrationRunner::pathOf(targetStore));
    // The store is handed on when the running migration number has project steps; otherwise it
    // closes as this method returns. After the move migratedStore is empty and must not be used
    // below.
    if (m_projectMigrations.contains(m_runningMigrationNumber))
        keepMigratedStore(std::move(migratedStore));
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    return VKTActionResult::success();
}

// Runs the manager on one store and turns its progress fraction into 100 units of the runner's
// monitor. On success the new store is handed out through openMigrated, still open.
VKTActionResultPtr VKTAbstractLibraryMigrationAction::migrateWithManager(
    VKTStoreMigrationManager &manager, Platform::SQLiteStore &sourceStore,
    const VKTMappingModel &mapping, const QUrl &targetURL,
    std::unique_ptr<Platform::SQLiteStore> *openMigrated)
{
    VKTActionProgressTask task(VKTLibraryMigrationRunner::runnerMonitor(), 100);
    quint64 reported = 0;
    // Whole percent, told only when it rises.
    manager.setProgressHandler([&](double progress) {
        // Clamped while still signed, so a slightly negative value does not wrap to a huge
        // unsigned one, and a value above 1 stays at 100. For example, 0.426 becomes 43.
        const quint64 units = quint64(std::clamp(std::llround(progress * 100.0), 0LL, 100LL));
        if (units > reported) {
            // Advances by the difference: with 43 reported, a progress of 0.50 adds 7. The test
            // above also keeps this unsigned subtraction from wrapping when progress falls back.
            task.advance(units - reported);
            reported = units;
        }
    });
    Error error;
    const bool migrated
        = manager.migrateStore(sourceStore, mapping, VKTLibraryMigrationRunner::pathOf(targetURL),
                               Platform::SQLiteStoreOptions(), &error, openMigrated);
    // The handler refers to task and reported, which end with this method, while the manager
    // belongs to the caller and lives on. It is removed on success and failure alike, so that no
    // later call reaches dead variables.
    manager.setProgressHandler({});
    if (!migrated)
        return VKTLibraryMigrationRunner::failure(error);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    // Adds what rounding or a missing last report left open: with 97 reported, the remaining 3 are
    // added, so a successful migration fills its 100 units.
    task.advance(100 - reported);
    return VKTActionResult::success();
}

// Checks a store by its URL: opens it with the target model, then leaves the version check to
// checkOpenedStoreWithTargetVersion. The migrations above call that method directly, as they
// already hold the open store.
bool VKTAbstractLibraryMigrationAction::checkStoreWithTargetModel(
    const Platform::ObjectModel &targetModel, quint64 targetModelVersion,
    const QUrl &targetStoreURL, Error *error)
{
    const QString path = VKTLibraryMigrationRunner::pathOf(targetStoreURL);
    Platform::SQLiteStoreOptions options;
    options.readOnly = true;
    options.createIfMissing = false;
    Error openError;
    std::unique_ptr<Platform::SQLiteStore> store
        = Platform::SQLiteStore::open(path, targetModel, options, &openError);
    // Error 256 from the read-only attempt leads to a second one that allows writing; any other
    // error is final. createIfMissing stays false for both, so a missing file is not answered with
    // a new empty store.
    if (!store && openError.code() == 256) {
        TAVREL_LOG(lcMigration, Warning).noquote()
            << u"Unable to load database read-only from %1: %2"_s.arg(targetStoreURL.toString(),
                                                                      openError.debugDescription());
        options.readOnly = false;
        store = Platform::SQLiteStore::open(path, targetModel, options, &openError);
    }
    if (!store) {
        TAVREL_LOG(lcMigration, Warning).noquote() << u"Unable to load database from %1: %2"_s.arg(
            targetStoreURL.toString(), openError.debugDescription());
        Platform::setError(error, openError);
        return false;
    }
    return checkOpenedStoreWithTargetVersion(*store, targetModelVersion, targetStoreURL, error);
}

// Compares the recorded version alone; that the tables fit the model is a matter of the opening
// that came before. There must be exactly one identifier, and it must be the target's number.
bool VKTAbstractLibraryMigrationAction::checkOpenedStoreWithTargetVersion(
    const Platform::SQLiteStore &store, quint64 targetModelVersion, const QUrl &targetStoreURL,
    Error *error)
{
    const QStringList identifiers
        = store.metadata().value(Platform::StoreModelVersionIdentifiersKey).toStringList();
    if (identifiers.size() == 1) {
        bool isNumber = false;
        const quint64 recorded = identifiers.first().toULongLong(&isNumber);
        // Compared as numbers, so "07" would pass for target 7, unlike the text comparison in
        // openSourceStore. isNumber is needed because unreadable text converts to 0, which would
        // otherwise equal a target of 0.
        if (isNumber && recorded == targetModelVersion)
            return true;
        TAVREL_LOG(lcMigration, Warning).noquote() << u"Invalid model version from %1: %2"_s.arg(
            targetStoreURL.toString(), identifiers.first());
    } else {
        TAVREL_LOG(lcMigration, Warning).noquote()
            << u"Unable to load model version from %1: (%2)"_s.arg(targetStoreURL.toString(),
                                                                   identifiers.join(u", "_s));
    }
    // Both kinds of mismatch end here with the same general error; the details are in the log.
    Platform::setError(error, VKTLibraryMigrationRunner::migrationFailedError());
    return false;
}

// Works on the stores in "Data" in place, without "Migration". It first gathers the paths of all
// library and project copies, then opens those whose label is older than the current version while
// their shape still matches that label. Stores that do not qualify are passed over without an
// error.
bool VKTAbstractLibraryMigrationAction::relabelStoresOfCurrentData(Error *error)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl data = dataURL();
    struct Copy
    {
        QString path;
        Platform::ObjectModel current;
        // Chooses the family of models in which the store's label is looked up, since library and
        // project models share the same numbering.
        bool library;
    };
    QList<Copy> copies;
    const Platform::ObjectModel currentLibrary = VKTLocalLibraryModel::currentManagedObjectModel();
    const Platform::ObjectModel currentProject = VKTProjectModel::currentManagedObjectModel();
    for (const QUrl &url : { resources.libraryPersistentStoreURLWithDataURL(data),
                             resources.libraryWorkingCopyStoreURLWithDataURL(data) })
        copies.append({ VKTLibraryMigrationRunner::pathOf(url), currentLibrary, true });
    const QUrl projects = resources.projectsURLWithDataURL(data);
    // A projects folder that cannot be listed is no error here; the two library stores are then
    // the whole list.
    if (const auto names
        = FS::contentsOfDirectory(VKTLibraryMigrationRunner::pathOf(projects), false)) {
        QList<QUuid> uuids;
        for (const QString &name : *names) {
            const QString entry = VKTLibraryMigrationRunner::pathOf(projects) + u'/' + name;
            if (!FS::isDirectory(entry) || QFileInfo(entry).isSymLink())
                continue;
            const QUuid uuid = resources.UUIDForProjectURL(QUrl::fromLocalFile(entry + u'/'), data);
            // Entries that yield no UUID are not projects. Two entries may yield the same UUID,
            // and the test keeps the stores of that project from being listed twice.
            if (!uuid.isNull() && !uuids.contains(uuid))
                uuids.append(uuid);
        }
        for (const QUuid &uuid : uuids) {
            for (const QUrl &url : { resources.projectPersistentStoreURLForUUID(uuid, data),
                                     resources.projectWorkingCopyStoreURLForUUID(uuid, data) })
                copies.append({ VKTLibraryMigrationRunner::pathOf(url), currentProject, false });
        }
    }
    const QString current = QString::number(VKTApplicationVersion::currentProjectModelVersion);
    for (const Copy &copy : copies) {
        const QFileInfo info(copy.path);
        // Paths were listed without a look at the disk, so copies that do not exist drop out here,
        // as do links.
        if (!info.isFile() || info.isSymLink())
            continue;
        const std::optional<QVariantMap> metadata
            = Platform::SQLiteStore::metadataForStoreAtPath(copy.path);
        if (!metadata)
            continue; // not readable without a write: the program's own opening deals with it
        const QStringList identifiers
            = metadata->value(Platform::StoreModelVersionIdentifiersKey).toStringList();
        bool isNumber = false;
        // value(0) gives an empty string for an empty list, where first() would not be allowed.
        // That converts to 0 with isNumber false and is refused below.
        const quint64 recorded = identifiers.value(0).toULongLong(&isNumber);
        // With a current version of 9, a store at "8" goes on, while "9" and "10" are passed over.
        // The same bound serves library and project stores.
        if (identifiers.size() != 1 || !isNumber
            || recorded >= VKTApplicationVersion::currentProjectModelVersion)
            continue;
        // Only a store of the shape its label names (a library at "6" gains the current
        // shape's linkData on the way); any other is left to the program's own opening.
        const Platform::ObjectModel labelled = copy.library
            ? VKTLocalLibraryModel::managedObjectModelWithVersionIdentifier(identifiers.first())
            : VKTProjectModel::managedObjectModelWithVersionIdentifier(identifiers.first());
        // Guards against a label that has no model in the program, and against a store whose
        // recorded hash is not that of the model its label names.
        if (labelled.isNull()
            || metadata->value(Platform::StoreModelVersionHashKey).toByteArray()
                != labelled.versionHash())
            continue;
        Platform::SQLiteStoreOptions options;
        options.createIfMissing = false;
        options.migratesOtherIdentifiers = true;
        options.migrationSourceModels = { labelled };
        // The opening itself does the relabelling; the returned store is not kept and closes as
        // soon as the condition is evaluated. A failure ends the walk at once, while stores done
        // before it stay relabelled and are passed over by their version on a repeat.
        if (!Platform::SQLiteStore::open(copy.path, copy.current, options, error))
            return false;
        TAVREL_LOG(lcMigration, Info).noquote()
            << u"Relabelled the store at %1 from model version %2 to %3"_s.arg(
                   copy.path, identifiers.first(), current);
    }
    // True also where no store needed a new label.
    return true;
}

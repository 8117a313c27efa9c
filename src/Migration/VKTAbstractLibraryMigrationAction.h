#pragma once

#include "Actions/VKTAction.h"
#include "Migration/VKTMigrationMetadata.h"

#include <QHash>
#include <QMap>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTemporaryDir;
class VKTMappingModel;
class VKTRestorableStoreManager;
class VKTStoreMigrationManager;
namespace Platform {
class Error;
class ManagedObjectContext;
class ObjectModel;
class SQLiteStore;
} // namespace Platform

// A store opened read-only, and the folder of the copy it was opened from when the store
// itself needed a write first (removed after the store is closed).
struct VKTStoreForReading
{
    VKTStoreForReading();
    VKTStoreForReading(VKTStoreForReading &&) noexcept;
    VKTStoreForReading &operator=(VKTStoreForReading &&) noexcept;
    ~VKTStoreForReading();

    std::unique_ptr<QTemporaryDir> copyFolder;
    std::unique_ptr<Platform::SQLiteStore> store;
};

// The library part registered at a migration number: (start number, start number, an action
// context without library or project).
using VKTLibraryMigrationBlock
    = std::function<VKTActionResultPtr(quint64, quint64, VKTActionContext &)>;

/*!
    \brief Brings the data folder ("Data": the library store, both copies of every project store,
    the contents) from its migration number up to the current one, one registered number at a
    time: each number's migrated copy is built whole in "Migration" and then takes the place of
    "Data" in one replacement, so "Data" always holds the data of one number, and "Version.txt"
    says which.

    At each pending number the library part (a model migration, or the copy the steps need) and
    the project part (the entry's steps on both copies of every project) run; a failure or a
    cancellation ends the run with "Data" at the last completed number. Nothing in "Data" is
    opened read-write: the stores worked on are the copies in "Migration", and a store whose
    metadata cannot be read is opened read-only (or, when that needs a write, a copy of it).

    \note Runs on the action pipeline's background queue; every store manager it starts is
    background-queue and is shut down before a replacement.
*/
class VKTAbstractLibraryMigrationAction : public VKTAction
{
public:
    VKTAbstractLibraryMigrationAction();
    ~VKTAbstractLibraryMigrationAction() override;

    bool requiresLibrary() const override { return false; }
    bool requiresProject() const override { return false; }
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    // One block of each kind per number; a second is a programming error (hard assertion
    // "Migration for migrationNumber %li already defined").
    void addLibraryMigrationToMigrationNumber(quint64 migrationNumber,
                                              VKTLibraryMigrationBlock block);
    void addProjectMigrationToMigrationNumber(quint64 migrationNumber,
                                              VKTProjectMigrationBlock block);
    // Registers the model migration of the library and every project store from
    // \a previousModelVersion to \a newModelVersion at \a migrationNumber.
    void addLibraryMigrationToMigrationNumber(quint64 migrationNumber, quint64 previousModelVersion,
                                              quint64 newModelVersion);

    const QMap<quint64, VKTLibraryMigrationBlock> &libraryMigrations() const
    {
        return m_libraryMigrations;
    }
    const QMap<quint64, VKTProjectMigrationBlock> &projectMigrations() const
    {
        return m_projectMigrations;
    }

    // Unlocks every locked item below "Data" (links are not followed).
    bool ensurePermissionsWithError(Platform::Error *error);
    // Puts "Migration" in the place of "Data" (it must hold the library store) and renews the
    // older-layout "Version.txt".
    bool replaceApplicationDataWithMigrationFilesWithError(Platform::Error *error);
    // Copies the library, the contents (hard-linked where the volume allows) and both copies of
    // every project into "Migration".
    VKTActionResultPtr prepareProjectMigration();
    VKTActionResultPtr
    migrateProjectsWithStartMigrationNumber(quint64 startMigrationNumber,
                                            quint64 currentMigrationNumber,
                                            const VKTProjectMigrationBlock &block);
    VKTActionResultPtr migrateProjectWithProjectProxyUUID(
        const QUuid &projectProxyUUID, bool workingCopy,
        const std::shared_ptr<Platform::ManagedObjectContext> &libraryContext,
        quint64 startMigrationNumber, quint64 currentMigrationNumber,
        const VKTProjectMigrationBlock &block);
    // The model version identifier recorded in the store at \a storeURL (from its metadata; the
    // store is opened read-only only when they cannot be read), or nothing and error 132.
    static std::optional<QString>
    modelVersionIdentifierForProjectPersistentStoreURL(const QUrl &storeURL,
                                                       Platform::Error *error);
    // The same for a library store (opened, when it must be, with the library's model).
    static std::optional<QString> modelVersionIdentifierForLibraryStoreURL(const QUrl &storeURL,
                                                                           Platform::Error *error);

    // Opens the store at \a path with \a model for reading: read-only, or, when that needs a
    // write (a hot journal to roll back: 256, or a journal beside it), a copy of the store and
    // its journal in a folder beside "Migration" read-write (logged "Unable to load library
    // read-only: …"). The file at \a path is never opened for writing. A null store and
    // \a error (the store's) on failure, logged "Unable to load store from … : …".
    // With \a checkWholeFile false the read-only opening leaves the check of the whole file to
    // the opening of the copy made from it (SQLiteStoreOptions::checkWholeFile).
    static VKTStoreForReading openStoreForReading(const QString &path,
                                                  const Platform::ObjectModel &model,
                                                  Platform::Error *error,
                                                  bool checkWholeFile = true);

    // The model migration (src/Migration/VKTAbstractLibraryMigrationAction_Model.cpp): the
    // library store, then both copies of every project store, from the model version
    // \a source to \a target, each from "Data" to its place in "Migration" with the mapping of
    // the pair; the contents are linked (or copied) along with the library. "Data" is only read.
    VKTActionResultPtr migrateWithSourceModelVersion(quint64 source, quint64 target);
    VKTActionResultPtr migrateLibraryWithSourceModelVersion(quint64 source, quint64 target);
    VKTActionResultPtr
    migrateLibraryWithSourceModelVersion(quint64 source, const Platform::ObjectModel &sourceModel,
                                         quint64 target, const Platform::ObjectModel &targetModel,
                                         const VKTMappingModel &mapping, bool workingCopy);
    VKTActionResultPtr migrateProjectsWithSourceModelVersion(quint64 source, quint64 target);
    VKTActionResultPtr migrateProjectWithProjectProxyUUID(
        const QUuid &projectProxyUUID, bool workingCopy, quint64 source,
        const Platform::ObjectModel &sourceModel, quint64 target,
        const Platform::ObjectModel &targetModel, const VKTMappingModel &mapping,
        const QVariantMap &userInfo,
        const std::shared_ptr<Platform::ManagedObjectContext> &library);
    // One store copy: copied from \a sourceStore into \a targetURL and migrated there, in a
    // task of 100 units that ends at exactly 100. With \a migrated, the migrated store is
    // handed over there, still open.
    VKTActionResultPtr
    migrateWithManager(VKTStoreMigrationManager &manager, Platform::SQLiteStore &sourceStore,
                       const VKTMappingModel &mapping, const QUrl &targetURL,
                       std::unique_ptr<Platform::SQLiteStore> *migrated = nullptr);
    // Whether the migrated store at \a targetStoreURL opens with \a targetModel and records
    // exactly \a targetModelVersion; else false and \a error (the opening error, or 138).
    static bool checkStoreWithTargetModel(const Platform::ObjectModel &targetModel,
                                          quint64 targetModelVersion, const QUrl &targetStoreURL,
                                          Platform::Error *error);
    // The same for a migrated store that is open (on the target model): whether it records
    // exactly \a targetModelVersion (else false, 138, logged as above with \a targetStoreURL).
    static bool checkOpenedStoreWithTargetVersion(const Platform::SQLiteStore &store,
                                                  quint64 targetModelVersion,
                                                  const QUrl &targetStoreURL,
                                                  Platform::Error *error);
    // Relabels every store copy of "Data" below the current model version to it (metadata
    // only, one transaction per store), as stores of the current shape written before the
    // models had their later versions are; logged at Info. For data at the current number.
    bool relabelStoresOfCurrentData(Platform::Error *error);

    static QUrl dataURL();
    static QUrl migrationURL();

private:
    static std::optional<QString>
    modelVersionIdentifierForStoreURL(const QUrl &storeURL, const Platform::ObjectModel &model,
                                      Platform::Error *error);
    VKTActionResultPtr runPendingMigrations();
    // Starts the store manager of the library in "Migration" (kept for the project part).
    VKTRestorableStoreManager *startMigrationLibraryStore(Platform::Error *error);
    // Saves and stops it; nothing when none runs.
    bool stopMigrationLibraryStore(bool save, Platform::Error *error);

    // The project stores in "Migration" that the model migration of the running number left
    // open, by path, for the steps of the same number: the steps open them through these
    // instead of opening (and checking) each file again. At most MigratedStoresKept are kept
    // (each holds a file open); all are closed before a replacement and when a run ends.
    static constexpr qsizetype MigratedStoresKept = 16;
    void keepMigratedStore(std::unique_ptr<Platform::SQLiteStore> store);
    std::unique_ptr<Platform::SQLiteStore> takeMigratedStore(const QString &path);
    void closeMigratedStores();
    // Opens the project store at \a path in "Migration" for the steps, once: read-write on the
    // model of the identifier it records (the identifier read by the same opening). Errors as
    // modelVersionIdentifierForProjectPersistentStoreURL() gives them (132) while the metadata
    // cannot be read, 138 for an identifier of no known model, else the opening's error.
    // With \a knownSound (a proven copy, below) the opening leaves out the check of the whole
    // file.
    static std::unique_ptr<Platform::SQLiteStore>
    openProjectStoreForSteps(const QString &path, quint64 currentMigrationNumber, bool knownSound,
                             Platform::Error *error);

    // A project store file is checked whole once in a run, by the first opening of its copy in
    // "Migration"; after that the run writes it only through its own connections. At the end
    // of each number the state of every such file (device, inode, size, modification and
    // change times: any later write changes the change time) is recorded; at the next number,
    // a copy made of the file in "Data" while it still had that state is a proven copy, and
    // its opening for the steps, while the copy is as it was made, leaves the check out. Any
    // other write to the file between the numbers, or to the copy, makes the opening check it.
    struct StoreFileState
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modificationTimeNs = 0;
        qint64 changeTimeNs = 0;
        bool operator==(const StoreFileState &) const = default;
    };
    static std::optional<StoreFileState> storeFileState(const QString &path);
    // Notes the store at \a path in "Migration" as opened with the check (or as a proven copy).
    void noteSoundOpening(const QString &path);
    // Records the state of the stores noted at this number (all closed), by their path below
    // the data folder, in place of those of the number before.
    void recordSoundStores();
    // Called around the copy of the file \a dataPath of "Data" to \a migrationPath: marks the
    // copy as proven when the file had the state recorded for it before and after the copy.
    void noteCopyOfStore(const QString &dataPath, const std::optional<StoreFileState> &before,
                         const QString &migrationPath);
    std::optional<StoreFileState> recordedStateOfDataStore(const QString &dataPath) const;
    bool isProvenCopy(const QString &migrationPath) const;

    QMap<quint64, VKTLibraryMigrationBlock> m_libraryMigrations;
    QMap<quint64, VKTProjectMigrationBlock> m_projectMigrations;
    std::unique_ptr<VKTRestorableStoreManager> m_migrationLibraryStore;
    std::vector<std::unique_ptr<Platform::SQLiteStore>> m_migratedStores;
    // The pending number being run (0 outside a run).
    quint64 m_runningMigrationNumber = 0;
    QStringList m_soundOpenings;
    QHash<QString, StoreFileState> m_soundStores; // by the path below the data folder
    QHash<QString, StoreFileState> m_provenCopies; // by the path in "Migration", as made
};

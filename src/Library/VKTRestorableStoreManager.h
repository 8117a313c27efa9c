#pragma once

#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

namespace Platform {
class Error;
class ManagedObjectContext;
class PersistentStoreCoordinator;
} // namespace Platform

class VKTManagedObjectContext;
namespace VKTStoreFiles {
struct ReplacedCopies;
}

// Option bits of the store manager's factories and initializer.
enum VKTRestorableStoreManagerOption : unsigned {
    VKTRestorableStoreManagerOptionBackgroundQueue = 1,
    VKTRestorableStoreManagerOptionAllModelVersions = 2,
    VKTRestorableStoreManagerOptionDiscardChanges = 4,
};

// How deep a store check looks: SQLite's quick_check (the pages and their structure), or the
// full integrity_check (also every index against its table).
enum class VKTStoreCheckDepth { Quick, Full };

// Codes of VKTErrorDomain the store manager gives.
enum VKTStoreManagerErrorCode : qint64 {
    VKTErrorCodeProjectLibraryCorrupt = 132,
    VKTErrorCodeInvalidStoreFolder = 133,
    VKTErrorCodeEmptyStore = 151,
};

/*!
    \brief One store kept as a persistent copy (the state of the last save), a working copy
    beside it (the store in use, " Working Copy") and the "vrqbak" backups autosave makes.

    startup: opens the working copy — a leftover one as found, else a fresh copy of the
    persistent copy, else (neither folder exists) a new empty store; autosave: saves the context
    into the working copy and marks the backups due; refreshBackups (the owner runs it off the
    action path, after a quiet period and at save) brings the backups of the store files that
    changed up to date; save: checks the working copy and replaces the persistent-copy folder by
    a copy of it in one step;
    shutdown: closes the store and removes the working copy. Only the case "neither folder"
    creates a store: in every other case a missing store file is an open failure, so a
    half-removed working copy never passes for an empty restored store. An unopenable working
    copy is moved aside (setAsideName()) before the persistent copy replaces it, so work after
    the last save is never deleted.

    check:, repair: and the version readers run on a manager that need not be started and never
    use its coordinator or context; repair runs only on a stopped manager.

    \note Not thread-safe: one caller at a time (the main thread for the library and open
    projects, a background thread with the background-queue option for migrations and readers).
    Every use of the context goes through its performAndWait, every change of the store files
    through the coordinator's.
*/
class VKTRestorableStoreManager
{
public:
    using AdditionalCheck = std::function<bool(Platform::ManagedObjectContext &context)>;

    [[nodiscard]] static std::unique_ptr<VKTRestorableStoreManager>
    storeManagerForProjectLibraryWithDataURL(const QUrl &dataURL, unsigned options);
    [[nodiscard]] static std::unique_ptr<VKTRestorableStoreManager>
    storeManagerForProjectWithUUID(const QUuid &uuid, const QUrl &dataURL, unsigned options);

    VKTRestorableStoreManager(const Platform::ObjectModel &currentModel,
                              const QList<Platform::ObjectModel> &allModels,
                              const QUrl &persistentURL, const QUrl &persistentStoreURL,
                              const QUrl &workingCopyURL, const QUrl &workingCopyStoreURL,
                              unsigned options);
    ~VKTRestorableStoreManager();
    VKTRestorableStoreManager(const VKTRestorableStoreManager &) = delete;
    VKTRestorableStoreManager &operator=(const VKTRestorableStoreManager &) = delete;

    bool startup(Platform::Error *error = nullptr);
    bool autosave(Platform::Error *error = nullptr);
    bool save(Platform::Error *error = nullptr);
    bool shutdown(Platform::Error *error = nullptr);

    // The persistent-copy folder or the working-copy folder exists.
    bool exists() const;
    bool isRestorableFromWorkingCopy() const;

    // Whether the store file at \a storeURL is sound: neither it nor a side file or backup of it
    // is a symbolic link (259), not empty (151), opens read-only with the chosen model
    // (read-write, never creating, after a 256; every opening runs quick_check), passes the
    // integrity check of \a depth, and passes the additional check (133 when it does not).
    bool checkStoreAtURL(const QUrl &storeURL, VKTStoreCheckDepth depth,
                         Platform::Error *error = nullptr) const;
    // The full check.
    bool checkStoreAtURL(const QUrl &storeURL, Platform::Error *error = nullptr) const
    {
        return checkStoreAtURL(storeURL, VKTStoreCheckDepth::Full, error);
    }
    // Whether both copies that exist are sound (133 for a file or a link where a folder
    // belongs). The quick check, except the full one for a working copy left by an end that was
    // not clean (the store was not shut down) and for both copies of a store marked for repair.
    bool check(Platform::Error *error = nullptr) const;
    // Brings both copies into a usable state from their backups, or sets a copy aside that
    // cannot be repaired (full checks). Clears the repair mark. Hard assertion on a started
    // manager.
    bool repair(Platform::Error *error = nullptr);

    // The mark a failed background check leaves in the persistent copy: the next opening
    // repairs. Survives the process; a successful repair or a save over the persistent copy
    // (which then runs the full check) removes it.
    bool isMarkedForRepair() const;
    bool markForRepair(Platform::Error *error = nullptr) const;

    // The full check of the persistent copy on a connection of its own, for a background
    // thread while the store is in use: a damaged copy is marked for repair, the next save runs
    // the full check on the working copy, and the answer is false with the check's error.
    // True when there is no persistent copy.
    bool checkPersistentCopy(Platform::Error *error = nullptr);
    // The same check without the manager, for a background queue that may outlive it.
    using PersistentCopyCheck = std::function<bool(Platform::Error *error)>;
    PersistentCopyCheck persistentCopyCheck() const;

    // Whether an autosave wrote into the working copy since its backups were last refreshed.
    bool areBackupsDue() const;
    // Refreshes the backups of the working copy's store files that changed since their backups
    // were made (logged, never failing). Any thread while the store is started: the copies run
    // under the coordinator's lock. BackupRefresh is the same work without the manager, for a
    // background queue that may outlive it (it does nothing once the store is closed).
    void refreshBackups();
    using BackupRefresh = std::function<void()>;
    BackupRefresh backupRefresh() const;
    // The model version recorded in the store file (persistent copy first), or nothing.
    std::optional<QString> versionIdentifierIfExists() const;
    // versionIdentifierIfExists(), else one of the current model's identifiers.
    QString versionIdentifier() const;

    // The name an unusable copy at \a folderPath is moved to: "<name> - Unopenable <stamp>"
    // (or another \a reason in place of "Unopenable"), with "-<n>" added while that name is
    // taken. No UUID folder name and no "DELETABLE" name, so neither the library check nor the
    // clean-up take it for theirs; the clean-up keeps it for a while from the stamp on.
    static QString setAsideName(const QString &folderPath,
                                const QString &reason = QStringLiteral("Unopenable"));

    const Platform::ObjectModel &currentManagedObjectModel() const { return m_currentModel; }
    const QList<Platform::ObjectModel> &allManagedObjectModels() const { return m_allModels; }
    const Platform::ObjectModel &managedObjectModel() const { return m_model; }
    const QUrl &persistentURL() const { return m_persistentURL; }
    const QUrl &persistentStoreURL() const { return m_persistentStoreURL; }
    const QUrl &workingCopyURL() const { return m_workingCopyURL; }
    const QUrl &workingCopyStoreURL() const { return m_workingCopyStoreURL; }
    bool useMainThread() const { return m_useMainThread; }
    bool useAllModelVersions() const { return m_useAllModelVersions; }
    bool discardChanges() const { return m_discardChanges; }
    const AdditionalCheck &additionalCheck() const { return m_additionalCheck; }
    void setAdditionalCheck(AdditionalCheck check) { m_additionalCheck = std::move(check); }
    bool isCreated() const { return m_created; }
    bool isRestoredFromWorkingCopy() const { return m_restoredFromWorkingCopy; }
    bool isStarted() const { return m_started; }

    // Hard assertion "Access is not permitted if the manager is not started". Null after a
    // failed shutdown (started, but the store is closed).
    std::shared_ptr<Platform::PersistentStoreCoordinator> persistentStoreCoordinator() const;
    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const;

private:
    bool openWorkingCopy(bool create, Platform::Error *error);
    bool startFromPersistentCopy(Platform::Error *error);
    bool setAside(const QString &folderPath, Platform::Error *error) const;
    bool repairCopy(const QString &folderPath, const QString &storePath, bool persistent,
                    Platform::Error *error);

    Platform::ObjectModel m_currentModel;
    QList<Platform::ObjectModel> m_allModels;
    Platform::ObjectModel m_model;
    QUrl m_persistentURL;
    QUrl m_persistentStoreURL;
    QUrl m_workingCopyURL;
    QUrl m_workingCopyStoreURL;
    bool m_useMainThread = true;
    bool m_useAllModelVersions = false;
    bool m_discardChanges = false;
    AdditionalCheck m_additionalCheck;
    bool m_created = false;
    bool m_restoredFromWorkingCopy = false;
    bool m_started = false;
    std::shared_ptr<Platform::PersistentStoreCoordinator> m_coordinator;
    std::shared_ptr<VKTManagedObjectContext> m_context;
    // Set by an autosave that wrote, cleared when a refresh starts; shared with BackupRefresh.
    std::shared_ptr<std::atomic<bool>> m_backupsDue;
    // The background check found the persistent copy damaged: the next save checks fully.
    std::shared_ptr<std::atomic<bool>> m_fullCheckAtSave;
    // Project stores, whose owner runs a backup refresh in the background after every save: the
    // save shares the backups with the new persistent copy (the refresh gives it backups of its
    // own), and the persistent copy it replaced is removed by that refresh (or the next save,
    // shutdown, destruction), not on the save's path. The folders are shared with BackupRefresh.
    bool m_refreshFollowsSave = false;
    std::shared_ptr<VKTStoreFiles::ReplacedCopies> m_replacedCopies;
    // The persistent store file as check() last found it sound (device, inode, size,
    // modification time): start-up need not prove again that this very file opens.
    mutable std::optional<std::tuple<quint64, quint64, quint64, qint64>> m_checkedPersistentStore;
};

/*!
    Reads the model version of a project store file without opening it for use.
*/
class VKTPersistentStoreHelper
{
public:
    // Nothing without an error for a missing or unopenable file; nothing with error 132 when
    // the store records no single version identifier.
    static std::optional<QString>
    versionIdentifierForProjectPersistentStoreURL(const QUrl &storeURL,
                                                  Platform::Error *error = nullptr);
};

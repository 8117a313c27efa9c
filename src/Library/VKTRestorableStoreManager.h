#pragma once

#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class Error;
class ManagedObjectContext;
class PersistentStoreCoordinator;
} // namespace Platform

class VKTManagedObjectContext;

// Option bits of the store manager's factories and initializer.
enum VKTRestorableStoreManagerOption : unsigned {
    VKTRestorableStoreManagerOptionBackgroundQueue = 1,
    VKTRestorableStoreManagerOptionAllModelVersions = 2,
    VKTRestorableStoreManagerOptionDiscardChanges = 4,
};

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
    persistent copy, else (neither folder exists) a new empty store; autosave: refreshes the
    backups of the store files that changed and saves the context into the working copy; save:
    checks the working copy and replaces the persistent-copy folder by a copy of it in one step;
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

    // Whether the store file at \a storeURL is sound: not empty (151), opens read-only with the
    // chosen model (read-write, never creating, after a 256), passes the full integrity check,
    // and passes the additional check (133 when it does not).
    bool checkStoreAtURL(const QUrl &storeURL, Platform::Error *error = nullptr) const;
    // Whether both copies that exist are sound (133 for a file where a folder belongs).
    bool check(Platform::Error *error = nullptr) const;
    // Brings both copies into a usable state from their backups, or sets a copy aside that
    // cannot be repaired. Hard assertion on a started manager.
    bool repair(Platform::Error *error = nullptr);
    // The model version recorded in the store file (persistent copy first), or nothing.
    std::optional<QString> versionIdentifierIfExists() const;
    // versionIdentifierIfExists(), else one of the current model's identifiers.
    QString versionIdentifier() const;

    // The name an unusable copy at \a folderPath is moved to: "<name> - Unopenable <stamp>",
    // with "-<n>" added while that name is taken. No UUID folder name and no "DELETABLE" name,
    // so neither the library check nor the clean-up take it for theirs.
    static QString setAsideName(const QString &folderPath);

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
    void refreshBackups();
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

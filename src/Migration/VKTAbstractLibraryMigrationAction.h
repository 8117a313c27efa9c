#pragma once

#include "Actions/VKTAction.h"
#include "Migration/VKTMigrationMetadata.h"

#include <QMap>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class VKTRestorableStoreManager;
namespace Platform {
class Error;
class ManagedObjectContext;
class ObjectModel;
} // namespace Platform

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

    // The model migration of every store from \a source to \a target (not available in this
    // build: failure 138).
    VKTActionResultPtr migrateWithSourceModelVersion(quint64 source, quint64 target);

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

    QMap<quint64, VKTLibraryMigrationBlock> m_libraryMigrations;
    QMap<quint64, VKTProjectMigrationBlock> m_projectMigrations;
    std::unique_ptr<VKTRestorableStoreManager> m_migrationLibraryStore;
};

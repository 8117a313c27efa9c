#pragma once

#include "Platform/ObjectStore/ObjectModel.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class VKTEntityMigrationPolicy;
namespace Platform {
class Error;
class ManagedObjectContext;
class SQLiteStore;
struct SQLiteStoreOptions;
} // namespace Platform

// Keys of a store migration's user info (each equal to its name).
inline const QString VKTMigrationSourceDataURL = QStringLiteral("VKTMigrationSourceDataURL");
inline const QString VKTMigrationTargetDataURL = QStringLiteral("VKTMigrationTargetDataURL");
inline const QString VKTMigrationWorkingCopy = QStringLiteral("VKTMigrationWorkingCopy");
inline const QString VKTMigrationLibraryManagedObjectContext
    = QStringLiteral("VKTMigrationLibraryManagedObjectContext");
inline const QString VKTMigrationProjectProxyUUID = QStringLiteral("VKTMigrationProjectProxyUUID");

/*!
    \brief What maps the stores of one model version onto the next: the entity policies that
    run inside the store's migration, in order. The models of one store share their shape
    (the library gains `Content.linkData` at 7), so every other entity maps as it is stored.

    mappingModel() answers the mapping the program carries for a pair of versions (those with
    policies); inferredMappingModel() the mapping of every entity as stored, for any other pair
    whose source shape the store can migrate from (it adds what the target adds).
*/
class VKTMappingModel
{
public:
    enum class Store { Library, Project };

    QList<std::shared_ptr<const VKTEntityMigrationPolicy>> policies;

    static std::optional<VKTMappingModel> mappingModel(Store store, quint64 sourceVersion,
                                                       quint64 targetVersion);
    // Nothing and \a error (134140) when \a target drops or changes what \a source stores.
    static std::optional<VKTMappingModel> inferredMappingModel(const Platform::ObjectModel &source,
                                                               const Platform::ObjectModel &target,
                                                               Platform::Error *error);
};

/*!
    \brief The migration of one store copy from a source model to a target model: the source is
    copied whole (SQLite's online backup from its read-only connection) to the target path, and
    the copy is opened with the target model, migrating from the source model (the mapping's
    policies as its step, in one transaction). The source file is never written.

    userInfo holds the keys above as plain values (URLs, a boolean, a UUID); the library's
    context, `VKTMigrationLibraryManagedObjectContext`, is held beside it. migrationProgress()
    rises from 0 to 1 while migrateStore() runs; the progress handler is told each rise.
*/
class VKTStoreMigrationManager
{
public:
    VKTStoreMigrationManager(Platform::ObjectModel sourceModel,
                             Platform::ObjectModel destinationModel);
    ~VKTStoreMigrationManager();

    const Platform::ObjectModel &sourceModel() const { return m_sourceModel; }
    const Platform::ObjectModel &destinationModel() const { return m_destinationModel; }

    const QVariantMap &userInfo() const { return m_userInfo; }
    void setUserInfo(const QVariantMap &userInfo) { m_userInfo = userInfo; }
    const std::shared_ptr<Platform::ManagedObjectContext> &libraryContext() const
    {
        return m_libraryContext;
    }
    void setLibraryContext(std::shared_ptr<Platform::ManagedObjectContext> context)
    {
        m_libraryContext = std::move(context);
    }

    double migrationProgress() const { return m_progress; }
    void setProgressHandler(std::function<void(double)> handler)
    {
        m_progressHandler = std::move(handler);
    }

    // Copies \a source (open, at the source model) to \a targetPath and migrates the copy with
    // \a mapping; false and \a error on failure (the copy may be left at \a targetPath). With
    // \a migrated, the migrated store is handed over there open (read-write, on the target
    // model) instead of being closed.
    bool migrateStore(Platform::SQLiteStore &source, const VKTMappingModel &mapping,
                      const QString &targetPath, const Platform::SQLiteStoreOptions &targetOptions,
                      Platform::Error *error,
                      std::unique_ptr<Platform::SQLiteStore> *migrated = nullptr);

private:
    Platform::ObjectModel m_sourceModel;
    Platform::ObjectModel m_destinationModel;
    QVariantMap m_userInfo;
    std::shared_ptr<Platform::ManagedObjectContext> m_libraryContext;
    double m_progress = 0;
    std::function<void(double)> m_progressHandler;
};

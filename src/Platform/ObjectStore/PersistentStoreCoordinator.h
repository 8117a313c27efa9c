#pragma once

#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {

class Error;
class PersistentStoreCoordinator;

/*!
    \brief One store added to a coordinator: its type, path, options and the open SQLite store.

    Owned by its coordinator; valid until removed. The SQLite store is used through the
    coordinator's lock (contexts do so; direct users call PersistentStoreCoordinator::
    performAndWait()).
*/
class PersistentStore
{
public:
    QString type() const { return SQLiteStoreType; }
    QString path() const { return m_store->path(); }
    QString identifier() const;
    bool isReadOnly() const { return m_store->isReadOnly(); }
    const SQLiteStoreOptions &options() const { return m_options; }
    QVariantMap metadata() const { return m_store->metadata(); }
    SQLiteStore &sqliteStore() const { return *m_store; }
    PersistentStoreCoordinator *coordinator() const { return m_coordinator; }

private:
    friend class PersistentStoreCoordinator;
    PersistentStore(PersistentStoreCoordinator *coordinator, std::unique_ptr<SQLiteStore> store,
                    const SQLiteStoreOptions &options);

    PersistentStoreCoordinator *m_coordinator;
    std::unique_ptr<SQLiteStore> m_store;
    SQLiteStoreOptions m_options;
};

/*!
    \brief Connects an object model with the stores that hold its objects.

    Each store is one SQLite file (type "SQLite"). A context works over a coordinator with
    exactly one store: with more, inserting, saving and fetching through a context fail with
    134070 (the coordinator itself may hold several, for direct use through
    persistentStores()). Several coordinators may have the same file open in one process;
    each has its own connection (SQLite's locks order their writes).

    New object IDs come from here: keys are reserved from the store in blocks, so inserting
    objects one by one does not commit a transaction per object (unused keys of a block are
    never handed out again, also after a crash).

    \note Thread-safe: every member takes the coordinator's lock (recursive). performAndWait()
    runs work with that lock held, so no context reads or writes the stores meanwhile.
*/
class PersistentStoreCoordinator
{
public:
    explicit PersistentStoreCoordinator(const ObjectModel &model);
    ~PersistentStoreCoordinator();

    PersistentStoreCoordinator(const PersistentStoreCoordinator &) = delete;
    PersistentStoreCoordinator &operator=(const PersistentStoreCoordinator &) = delete;

    const ObjectModel &managedObjectModel() const { return m_model; }

    // Opens the store at \a path (\a type must be "SQLite", else 134070). Errors as for
    // SQLiteStore::open(). A path already added to this coordinator fails with 134070 too.
    PersistentStore *addPersistentStore(const QString &type, const QString &path,
                                        const SQLiteStoreOptions &options = {},
                                        Error *error = nullptr);
    // Adds \a store, already open on this coordinator's model (same version hash and
    // identifiers, else 134070), as addPersistentStore() with \a options would have opened it.
    PersistentStore *addOpenedPersistentStore(std::unique_ptr<SQLiteStore> store,
                                              const SQLiteStoreOptions &options = {},
                                              Error *error = nullptr);
    // Closes \a store; a store of another coordinator fails with 134070.
    bool removePersistentStore(PersistentStore *store, Error *error = nullptr);
    PersistentStore *persistentStoreForPath(const QString &path) const;
    QList<PersistentStore *> persistentStores() const;
    // The store that holds \a id (by store UUID), or null.
    PersistentStore *persistentStoreForObjectID(const ObjectID &id) const;

    // Metadata of the store file at \a path without opening it for use.
    [[nodiscard]] static std::optional<QVariantMap>
    metadataForPersistentStore(const QString &type, const QString &path, Error *error = nullptr);

    // Runs \a work with the coordinator locked against every other use, from any thread.
    void performAndWait(const std::function<void()> &work);

    // A new permanent ID of \a entity in the store. Null and \a error when there is no store
    // or more than one, it is read-only, or the allocation failed.
    ObjectID newObjectID(const EntityDescription &entity, Error *error = nullptr);

private:
    struct Private;
    ObjectModel m_model;
    std::unique_ptr<Private> const d;
};

} // namespace Platform

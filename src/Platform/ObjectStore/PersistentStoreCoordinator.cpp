/*
 * Holds the open SQLite stores of one object model and hands out new object IDs for them. Adding a
 * store opens it, or takes one already open, wraps it in a PersistentStore the coordinator owns,
 * and answers a plain pointer that lasts until the store is removed. newObjectID() draws keys from
 * a block kept in memory per entity name and goes to the store when that block is used up. The
 * store list and the key blocks share one recursive mutex, so members can call one another, and
 * work run by performAndWait() can call back in, on the same thread.
 */
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace Platform {

namespace {

constexpr int FirstKeyBlock = 16;
// Each block after the first is this many times the last, up to the largest: 100,000 inserts
// of one entity take five reservations (each a durable commit), a handful take one.
constexpr int KeyBlockGrowth = 16;
// With growth by 16 the blocks run 16, 256, 4096, 65536, 1048576; the fifth reaches this limit and
// later ones stay there.
constexpr int LargestKeyBlock = 1 << 20;

// Brings different spellings of one path, symbolic links included, to the same string so that they
// can be compared. canonicalFilePath() is empty for a file that does not exist, so such a path
// falls back to its absolute form.
QString canonicalPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

Error operationError(const QString &description)
{
    return Error::make(CocoaErrorDomain, PersistentStoreOperationError, description);
}

} // namespace

PersistentStore::PersistentStore(PersistentStoreCoordinator *coordinator,
                                 std::unique_ptr<SQLiteStore> store,
                                 const SQLiteStoreOptions &options)
    : m_coordinator(coordinator)
    , m_store(std::move(store))
    , m_options(options)
{ }

QString PersistentStore::identifier() const
{
    return m_store->storeUUID().toString(QUuid::WithoutBraces).toUpper();
}

struct PersistentStoreCoordinator::Private
{
    // Recursive because addPersistentStore() and addOpenedPersistentStore() call
    // persistentStoreForPath() while they hold it.
    mutable std::recursive_mutex mutex;
    // Held by pointer, so the PersistentStore addresses given to callers stay good when the vector
    // grows or another store is erased.
    std::vector<std::unique_ptr<PersistentStore>> stores;
    // Keys reserved in a store and not handed out yet, per entity name.
    struct KeyBlock
    {
        // The store the keys were reserved in; removePersistentStore() finds the blocks to drop by
        // it.
        QUuid store;
        // The block is used up when next equals end, which is also the state of a new entry (both
        // 0).
        qint64 next = 0;
        qint64 end = 0; // past the last reserved key
        int size = 0; // of the last block reserved
    };
    std::unordered_map<QString, KeyBlock> keyBlocks; // nodes stay put: lastBlock may point in
    // Points at the key inside the map's node, so it lives exactly as long as the entry does.
    const QString *lastEntityName = nullptr; // the entity whose block was used last ...
    KeyBlock *lastBlock = nullptr; // ... and that block
};

PersistentStoreCoordinator::PersistentStoreCoordinator(const ObjectModel &model)
    : m_model(model)
    , d(std::make_unique<Private>())
{ }

// Defined here because destroying d needs the complete Private.
PersistentStoreCoordinator::~PersistentStoreCoordinator() = default;

PersistentStore *PersistentStoreCoordinator::addPersistentStore(const QString &type,
                                                                const QString &path,
                                                                const SQLiteStoreOptions &options,
                                                                Error *error)
{
    if (type != SQLiteStoreType) {
        setError(error, operationError(QStringLiteral("Unsupported store type %1").arg(type)));
        return nullptr;
    }
    std::lock_guard lock(d->mutex);
    // Looked up under the same lock that covers the push below, so two threads cannot both add one
    // path.
    if (persistentStoreForPath(path)) {
        setError(error,
                 operationError(QStringLiteral("The store at %1 is already added").arg(path)));
        return nullptr;
    }
    std::unique_ptr<SQLiteStore> store = SQLiteStore::open(path, m_model, options, error);
    if (!store)
        return nullptr;
    // The constructor is private to PersistentStore and its friend, so make_unique cannot call it.
    d->stores.push_back(
        std::unique_ptr<PersistentStore>(new PersistentStore(this, std::move(store), options)));
    return d->stores.back().get();
}

// Takes ownership at once: on a failure the store is destroyed with the parameter, so the caller
// does not get it back.
PersistentStore *PersistentStoreCoordinator::addOpenedPersistentStore(
    std::unique_ptr<SQLiteStore> store, const SQLiteStoreOptions &options, Error *error)
{
    TAVREL_PARAMETER_ASSERT(store);
    std::lock_guard lock(d->mutex);
    if (store->model().versionHash() != m_model.versionHash()
        || store->model().versionIdentifiers() != m_model.versionIdentifiers()) {
        setError(
            error,
            operationError(
                QStringLiteral("The store at %1 is open on another model").arg(store->path())));
        return nullptr;
    }
    if (persistentStoreForPath(store->path())) {
        setError(
            error,
            operationError(QStringLiteral("The store at %1 is already added").arg(store->path())));
        return nullptr;
    }
    d->stores.push_back(
        std::unique_ptr<PersistentStore>(new PersistentStore(this, std::move(store), options)));
    return d->stores.back().get();
}

bool PersistentStoreCoordinator::removePersistentStore(PersistentStore *store, Error *error)
{
    std::lock_guard lock(d->mutex);
    const auto found = std::find_if(d->stores.begin(), d->stores.end(),
                                    [&](const auto &owned) { return owned.get() == store; });
    if (found == d->stores.end())
        return setError(error, operationError(QStringLiteral("The store is not added here")));
    // Read before the erase below destroys the store.
    const QUuid uuid = (*found)->sqliteStore().storeUUID();
    // Left-over keys go with their store. Otherwise newObjectID() could hand out the rest of this
    // block, with the removed store's UUID, after another store took its place.
    std::erase_if(d->keyBlocks, [&](const auto &entry) { return entry.second.store == uuid; });
    // The erase above may have freed the node these two point into; cleared, they make the next
    // newObjectID() look its block up again.
    d->lastEntityName = nullptr;
    d->lastBlock = nullptr;
    d->stores.erase(found);
    return true;
}

// Compares canonical paths, so a store added through a symbolic link is also found by the path of
// its target.
PersistentStore *PersistentStoreCoordinator::persistentStoreForPath(const QString &path) const
{
    std::lock_guard lock(d->mutex);
    const QString wanted = canonicalPath(path);
    for (const auto &store : d->stores) {
        if (canonicalPath(store->path()) == wanted)
            return store.get();
    }
    return nullptr;
}

QList<PersistentStore *> PersistentStoreCoordinator::persistentStores() const
{
    std::lock_guard lock(d->mutex);
    QList<PersistentStore *> result;
    for (const auto &store : d->stores)
        result.append(store.get());
    return result;
}

PersistentStore *PersistentStoreCoordinator::persistentStoreForObjectID(const ObjectID &id) const
{
    std::lock_guard lock(d->mutex);
    for (const auto &store : d->stores) {
        if (store->sqliteStore().storeUUID() == id.storeUUID())
            return store.get();
    }
    return nullptr;
}

std::optional<QVariantMap>
PersistentStoreCoordinator::metadataForPersistentStore(const QString &type, const QString &path,
                                                       Error *error)
{
    if (type != SQLiteStoreType) {
        setError(error, operationError(QStringLiteral("Unsupported store type %1").arg(type)));
        return std::nullopt;
    }
    return SQLiteStore::metadataForStoreAtPath(path, error);
}

// The work may call the coordinator's members on this thread, but must not wait for another thread
// that needs the coordinator: that thread would block on the mutex held here.
void PersistentStoreCoordinator::performAndWait(const std::function<void()> &work)
{
    std::lock_guard lock(d->mutex);
    work();
}

ObjectID PersistentStoreCoordinator::newObjectID(const EntityDescription &entity, Error *error)
{
    std::lock_guard lock(d->mutex);
    if (d->stores.empty()) {
        setError(error, operationError(QStringLiteral("The coordinator has no store")));
        return {};
    }
    if (d->stores.size() > 1) {
        // Which store would hold the object is not decided anywhere: refuse rather than guess.
        setError(error,
                 operationError(QStringLiteral("The coordinator has %1 stores; contexts "
                                               "insert and save only over a coordinator "
                                               "with exactly one store")
                                    .arg(d->stores.size())));
        return {};
    }
    SQLiteStore &store = d->stores.front()->sqliteStore();
    // Checked before the block is looked at, so a read-only store gives no ID even if keys were
    // left over.
    if (store.isReadOnly()) {
        setError(error,
                 operationError(QStringLiteral("The store at %1 is read-only").arg(store.path())));
        return {};
    }
    // Inserts come in runs of one entity: its block is found without hashing the name.
    const QString &name = entity.name();
    Private::KeyBlock *block = d->lastBlock;
    // Names are compared by value, so equal names from different EntityDescription objects share
    // one block.
    if (!block || !d->lastEntityName || *d->lastEntityName != name) {
        // Finds the entity's block or makes an empty one, whose next and end are equal, so that
        // the reservation below follows.
        const auto found = d->keyBlocks.try_emplace(name).first;
        block = &found->second;
        d->lastEntityName = &found->first;
        d->lastBlock = block;
    }
    if (block->next == block->end) {
        // Blocks grow with use, so a few inserts waste few keys and many cost few commits
        // (each allocation is a durable commit of its own, some milliseconds of syncing).
        block->size = block->size == 0 ? FirstKeyBlock
                                       : std::min(block->size * KeyBlockGrowth, LargestKeyBlock);
        // When this fails, next and end stay equal, and the next call tries to reserve again
        // instead of handing out a key that was not reserved.
        const std::optional<qint64> first = store.allocateKeys(name, block->size, error);
        if (!first)
            return {};
        block->store = store.storeUUID();
        block->next = *first;
        // With a first key of 101 and a size of 16, end is 117: the keys 101 to 116 are handed
        // out, then a new block is reserved.
        block->end = *first + block->size;
    }
    return ObjectID(&entity, block->next++, block->store);
}

} // namespace Platform

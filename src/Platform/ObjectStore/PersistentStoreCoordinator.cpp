#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"

#include <QtCore/QFileInfo>
#include <QtCore/QHash>

#include <algorithm>
#include <mutex>

namespace Platform {

namespace {

constexpr int FirstKeyBlock = 16;
constexpr int LargestKeyBlock = 4096;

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
    mutable std::recursive_mutex mutex;
    std::vector<std::unique_ptr<PersistentStore>> stores;
    // Reserved keys not handed out yet, per entity name: next free ID list.
    QHash<QString, QList<ObjectID>> reservedIDs;
    QHash<QString, int> blockSizes;
};

PersistentStoreCoordinator::PersistentStoreCoordinator(const ObjectModel &model)
    : m_model(model)
    , d(std::make_unique<Private>())
{ }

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
    if (persistentStoreForPath(path)) {
        setError(error,
                 operationError(QStringLiteral("The store at %1 is already added").arg(path)));
        return nullptr;
    }
    std::unique_ptr<SQLiteStore> store = SQLiteStore::open(path, m_model, options, error);
    if (!store)
        return nullptr;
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
    const QUuid uuid = (*found)->sqliteStore().storeUUID();
    for (auto it = d->reservedIDs.begin(); it != d->reservedIDs.end();) {
        if (!it->isEmpty() && it->first().storeUUID() == uuid)
            it = d->reservedIDs.erase(it);
        else
            ++it;
    }
    d->stores.erase(found);
    return true;
}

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
    if (store.isReadOnly()) {
        setError(error,
                 operationError(QStringLiteral("The store at %1 is read-only").arg(store.path())));
        return {};
    }
    QList<ObjectID> &reserved = d->reservedIDs[entity.name()];
    if (reserved.isEmpty()) {
        // Blocks grow with use, so a few inserts waste few keys and many cost few commits.
        int &size = d->blockSizes[entity.name()];
        size = size == 0 ? FirstKeyBlock : std::min(size * 2, LargestKeyBlock);
        QList<ObjectID> allocated = store.allocateObjectIDs(entity.name(), size, error);
        if (allocated.isEmpty())
            return {};
        std::reverse(allocated.begin(), allocated.end());
        reserved = allocated;
    }
    return reserved.takeLast();
}

} // namespace Platform

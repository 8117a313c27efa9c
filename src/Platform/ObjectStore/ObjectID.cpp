/*
 * Gives every stored object a small identity made of interned names, a key and an interned store
 * UUID, so that copying an ID copies two pointers and a number. The constructor fetches both
 * pointers from process-wide tables that are locked while in use and never drop an entry.
 * Comparison, hashing and ordering work on the root entity's name rather than the entity's own,
 * which lets IDs from different levels of one inheritance tree match. The URI functions turn an ID
 * into text and back against a model. A separate locked list records which derived ID types have
 * been registered.
 */
#include "Platform/ObjectStore/ObjectID.h"

#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ObjectModel.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <memory>

namespace Platform {

// Small enough for a variant to hold it in place (three words).
static_assert(sizeof(ObjectID) <= 3 * sizeof(void *));

struct ObjectID::Names
{
    QString entity;
    QString root;
    size_t rootHash;
    const Names *rootNames; // the names of the root entity's own IDs
};

namespace {

// Calls itself at most once, because the inner call has entity equal to root and asks for nothing
// further. That call must finish before locking: the mutex is not recursive, so taking it twice on
// one thread would deadlock. For Note under Item, the entry "Item/Item" is made first and
// "Item/Note" then points to it.
const ObjectID::Names *internNames(const QString &entity, const QString &root)
{
    // Asked before the lock is taken: the root's names are interned the same way.
    const ObjectID::Names *rootNames = entity == root ? nullptr : internNames(root, root);
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<ObjectID::Names>> table; // key: root + '/' + entity
    const QString key = root + u'/' + entity;
    QMutexLocker locker(&mutex);
    // A new key yields an empty slot, filled under the same lock. The names live in their own heap
    // block, so the returned address survives a rehash of the table.
    auto &slot = table[key];
    if (!slot) {
        slot = std::make_shared<ObjectID::Names>(
            ObjectID::Names { entity, root, qHash(root), rootNames });
        // A root points to itself, so treeIdentity() gives the same address for the root and its
        // descendants.
        if (!slot->rootNames)
            slot->rootNames = slot.get();
    }
    return slot.get();
}

// The process's one copy of \a uuid (null for the null UUID). The last one asked for on this
// thread answers without the lock: IDs are made by the thousand for one store.
const QUuid *internStore(const QUuid &uuid)
{
    if (uuid.isNull())
        return nullptr;
    thread_local const QUuid *last = nullptr;
    if (last && *last == uuid)
        return last;
    static QMutex mutex;
    static QHash<QUuid, std::shared_ptr<const QUuid>> table;
    QMutexLocker locker(&mutex);
    auto &slot = table[uuid];
    if (!slot)
        slot = std::make_shared<const QUuid>(uuid);
    last = slot.get();
    return last;
}

const QString UriScheme = QStringLiteral("x-tavrel-store");

} // namespace

const ObjectID::Names *ObjectID::namesFor(const EntityDescription *entity)
{
    return internNames(entity->name(), entity->rootEntity()->name());
}

// An entity prepared by the model builder already carries its names, which spares the table
// lookup. With a null entity the ID counts as null whatever key and store were passed.
ObjectID::ObjectID(const EntityDescription *entity, qint64 key, const QUuid &storeUUID)
    : m_names(!entity                       ? nullptr
                  : entity->m_objectIDNames ? entity->m_objectIDNames
                                            : namesFor(entity))
    , m_key(key)
    , m_store(internStore(storeUUID))
{ }

const QUuid &ObjectID::storeUUID() const
{
    static const QUuid none;
    return m_store ? *m_store : none;
}

QString ObjectID::entityName() const
{
    return m_names ? m_names->entity : QString();
}

QString ObjectID::rootEntityName() const
{
    return m_names ? m_names->root : QString();
}

const void *ObjectID::treeIdentity() const
{
    return m_names ? m_names->rootNames : nullptr;
}

bool ObjectID::rootsEqual(const ObjectID &other) const
{
    if (m_names == other.m_names)
        return true;
    if (!m_names || !other.m_names)
        return false;
    // Different name pointers may still share a root, as with Note and its super-entity Item.
    // Comparing the stored hashes first settles most mismatches without reading the strings.
    return m_names->rootHash == other.m_names->rootHash && m_names->root == other.m_names->root;
}

bool ObjectID::operator<(const ObjectID &other) const
{
    // Interning makes unequal addresses mean unequal UUIDs, but the order comes from the UUID
    // values, since addresses differ from run to run.
    if (m_store != other.m_store)
        return storeUUID() < other.storeUUID();
    if (!rootsEqual(other)) {
        static const QString none;
        const QString &a = m_names ? m_names->root : none;
        const QString &b = other.m_names ? other.m_names->root : none;
        return a < b;
    }
    return m_key < other.m_key;
}

size_t qHash(const ObjectID &id, size_t seed) noexcept
{
    const size_t root = id.m_names ? id.m_names->rootHash : 0;
    // The store is left out, so equal IDs still hash alike, while the same key and root in two
    // stores collide and are told apart by operator==.
    return qHashMulti(seed, id.m_key, root);
}

QUrl ObjectID::uriRepresentation() const
{
    if (isNull())
        return QUrl();
    QUrl url;
    url.setScheme(UriScheme);
    url.setHost(storeUUID().toString(QUuid::WithoutBraces));
    url.setPath(u'/' + entityName() + u"/p" + QString::number(m_key));
    return url;
}

ObjectID ObjectID::fromURIRepresentation(const QUrl &uri, const ObjectModel &model)
{
    if (uri.scheme() != UriScheme)
        return ObjectID();
    const QUuid store = QUuid::fromString(uri.host());
    // The path "/Note/p42" splits into "", "Note" and "p42", hence three parts with an empty first
    // one. A key of zero or below is refused further down, so "p0" gives a null ID.
    const QStringList parts = uri.path().split(u'/');
    if (store.isNull() || parts.size() != 3 || !parts[0].isEmpty() || !parts[2].startsWith(u'p'))
        return ObjectID();
    const EntityDescription *entity = model.entityNamed(parts[1]);
    bool ok = false;
    const qint64 key = parts[2].mid(1).toLongLong(&ok);
    if (!entity || !ok || key <= 0)
        return ObjectID();
    return ObjectID(entity, key, store);
}

QString ObjectID::debugDescription() const
{
    return isNull() ? QStringLiteral("<null object ID>")
                    : u'<' + uriRepresentation().toString() + u'>';
}

} // namespace Platform

namespace Platform {

namespace {

// The registered subtypes, by metatype ID: a handful, noted once each, read from any thread.
struct SubtypeRegistry
{
    QMutex mutex;
    QList<int> types;
    std::atomic<bool> any { false };
};

SubtypeRegistry &subtypeRegistry()
{
    static SubtypeRegistry registry;
    return registry;
}

} // namespace

void ObjectID::noteSubtype(QMetaType type)
{
    SubtypeRegistry &registry = subtypeRegistry();
    QMutexLocker lock(&registry.mutex);
    if (!registry.types.contains(type.id()))
        registry.types.append(type.id());
    // Set after the append, so a thread that sees the flag goes on to take the lock and finds the
    // type.
    registry.any.store(true, std::memory_order_release);
}

bool ObjectID::isSubtype(QMetaType type)
{
    SubtypeRegistry &registry = subtypeRegistry();
    // Until a first subtype is registered, this answers without touching the mutex.
    if (!registry.any.load(std::memory_order_acquire) || !type.isValid())
        return false;
    QMutexLocker lock(&registry.mutex);
    return registry.types.contains(type.id());
}

} // namespace Platform

#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <type_traits>

namespace Platform {

class EntityDescription;
class ObjectModel;

/*!
    \brief The identity of one stored object: entity, 64-bit key, store UUID.

    Keys are allocated by the store when an object is inserted into a context (see
    SQLiteStore::allocateObjectIDs), so an ID is permanent from the start and never rewritten;
    isTemporaryID() is always false for IDs made that way.

    Immutable, trivially copyable (the entity names and store UUIDs are interned once per
    process, so an ID is three words and a variant holds it without a heap block), hashable and
    safe to hand to any thread. Two IDs are equal when store, hierarchy and key match: a row is
    found by its hierarchy table and key, so an ID that names a super-entity of the row's entity
    (as a to-one whose destination has sub-entities may) still equals the exact one.

    URI form: "x-tavrel-store://<store UUID without braces>/<Entity>/p<key>".
*/
class ObjectID
{
public:
    ObjectID() = default;
    ObjectID(const EntityDescription *entity, qint64 key, const QUuid &storeUUID);

    bool isNull() const { return m_names == nullptr; }
    QString entityName() const;
    // The root of the entity's inheritance tree, which names the table.
    QString rootEntityName() const;
    qint64 key() const { return m_key; }
    // The ID of the same entity and store with \a key: what the constructor makes, without
    // looking the entity's names and the store's UUID up again (for reading many rows).
    ObjectID withKey(qint64 key) const
    {
        ObjectID id(*this);
        id.m_key = key;
        return id;
    }
    const QUuid &storeUUID() const;
    bool isTemporaryID() const { return false; }

    QUrl uriRepresentation() const;
    // Parses the URI form against \a model; a null ID for anything else.
    static ObjectID fromURIRepresentation(const QUrl &uri, const ObjectModel &model);

    bool operator==(const ObjectID &other) const
    {
        return m_key == other.m_key && rootsEqual(other) && m_store == other.m_store;
    }
    bool operator!=(const ObjectID &other) const { return !(*this == other); }
    // Orders by store, root entity name, key (for sorting and maps).
    bool operator<(const ObjectID &other) const;

    friend size_t qHash(const ObjectID &id, size_t seed) noexcept;
    friend class ObjectRegistry;

    // One address per inheritance tree (the same for every entity of it), for the process.
    const void *treeIdentity() const;

    // "<x-tavrel-store://…/Entity/p42>" for logs and errors.
    QString debugDescription() const;

    struct Names;
    // The interned names of \a entity's IDs (made once per entity, kept for the process).
    static const Names *namesFor(const EntityDescription *entity);

    // A type derived from ObjectID (the typed IDs of the model's classes) that variants may
    // hold: once registered, such a variant converts to its ObjectID, and predicates and value
    // comparisons treat it as one (isSubtype()). Call it before making such variants.
    template<class T> static bool registerSubtype()
    {
        static_assert(std::is_base_of_v<ObjectID, T> && sizeof(T) == sizeof(ObjectID));
        if (!QMetaType::hasRegisteredConverterFunction<T, ObjectID>())
            QMetaType::registerConverter<T, ObjectID>([](const T &id) { return ObjectID(id); });
        noteSubtype(QMetaType::fromType<T>());
        return true;
    }
    static bool isSubtype(QMetaType type);

private:
    static void noteSubtype(QMetaType type);

    bool rootsEqual(const ObjectID &other) const;

    const Names *m_names = nullptr; // interned for the process, never freed
    qint64 m_key = 0;
    const QUuid *m_store = nullptr; // interned likewise: equal UUIDs, one address
};

size_t qHash(const ObjectID &id, size_t seed = 0) noexcept;

} // namespace Platform

Q_DECLARE_METATYPE(Platform::ObjectID)
Q_DECLARE_METATYPE(QList<Platform::ObjectID>)

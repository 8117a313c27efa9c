#pragma once

#include "Platform/ObjectStore/ObjectID.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace Platform {
class Error;
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform

/*!
    \brief The objects of a context by UUID data, for the UUID uniqueness checks.

    Built for the UUIDs a save looks up: those of the objects inserted in the context, or whose
    UUID changed there, when the map is made. Each entity that has "uuidData" (tombstones of
    "DeletedEntity" left out) is asked for the rows holding one of them, which the store finds
    in the entity's UUID index, with the pending changes of the context and its ancestors laid
    over the rows: unsaved insertions and changes count, unsaved deletions do not. No object is
    made and no fault is fired for it, so the cost follows the number of changed objects, not
    the size of the project. A UUID asked for later is looked up the same way when first asked
    for, and kept from then on.

    Kept in the context's transient cache under "VKTObjectUUIDMap", so a save (which empties
    that cache before and after) always works with a fresh map; between saves the map is not
    updated.

    \note Thread: the context's queue.
*/
class VKTObjectUUIDMap
{
public:
    explicit VKTObjectUUIDMap(Platform::ManagedObjectContext *context);

    // The context's map, built on first use.
    static std::shared_ptr<VKTObjectUUIDMap> objectUUIDMap(Platform::ManagedObjectContext *context);

    // Object IDs by the UUID data looked up so far (stored rows, then the objects changed in
    // the context chain); nothing when a fetch failed (logged: "Unable to fetch objects: %@"),
    // and validateUUIDData() then fails with that fetch's error. Made on each call.
    std::optional<QHash<QByteArray, QList<Platform::ObjectID>>> objectIDsByUUID() const;

    // The existing, not deleted objects with \a uuidData; empty when the map has no entry. IDs
    // that cannot be fetched are logged ("Cannot fetch object with ID %@: %@") and skipped.
    QList<Platform::ManagedObject *>
    objectsByUUIDData(const QByteArray &uuidData, Platform::ManagedObjectContext *context) const;
    // The existing object of \a id in \a context; null, logged at the Warning level ("Cannot
    // fetch object with ID %@: %@"), when it cannot be fetched; null without a warning when the
    // object is deleted in \a context and not yet saved. Shared by the per-context maps.
    static Platform::ManagedObject *existingObject(Platform::ManagedObjectContext *context,
                                                   const Platform::ObjectID &id);
    // The UUID rule of stored objects: with extended validations on and a model of version 8 or
    // later, non-empty \a value must be a valid UUID (VKTModelErrorDomain 1) that no other object
    // of the context carries (2). Errors name \a object by its object ID. When the map could not
    // be read from the store, the validation fails with the store's error. During a save, an
    // object saved before whose UUID did not change is not looked up: its UUID was found unique
    // when it was saved.
    static bool validateUUIDData(Platform::ManagedObject &object, const QVariant &value,
                                 Platform::Error *error);
    // Whether the map has a non-empty entry for \a uuidData.
    bool containsUUIDData(const QByteArray &uuidData) const;

private:
    // The entities whose objects carry UUIDs (tombstones left out).
    QStringList entityNamesWithUUIDs() const;
    // Whether the map of a save's \a rows inserted objects with UUIDs (and no other candidate) is
    // made from those objects alone (see the source).
    bool takesInsertedRows(Platform::ManagedObjectContext *context, qsizetype rows) const;
    // Adds the objects holding \a uuids to the map.
    void lookUp(const QSet<QByteArray> &uuids) const;
    void ensureLookedUp(const QByteArray &uuidData) const;

    // The objects holding one UUID value: the first found, then any others.
    struct Holders
    {
        Platform::ObjectID first;
        QList<Platform::ObjectID> others;

        QList<Platform::ObjectID> all() const
        {
            return QList<Platform::ObjectID> { first } + others;
        }
        // Whether no object but \a id holds the value.
        bool onlyHolder(const Platform::ObjectID &id) const;
    };
    // The objects by UUID value: values of 16 bytes keyed by the UUID they read as (one hash
    // without a block per key, which a save of many objects asks once per object), any other
    // value by its bytes.
    struct IDsByUUID
    {
        QHash<QUuid, Holders> byUUID;
        QHash<QByteArray, Holders> byOtherData;

        void add(const QByteArray &data, const Platform::ObjectID &id);
        const Holders *find(const QByteArray &data) const;
    };

    Platform::ManagedObjectContext *m_context;
    mutable std::optional<IDsByUUID> m_objectIDsByUUID;
    mutable QSet<QByteArray> m_lookedUp;
    // Made from a save's inserted objects alone: the UUIDs the map holds were looked up too.
    bool m_lookedUpAreMapped = false;
    // The error of the fetch that left the map without a dictionary.
    mutable std::shared_ptr<const Platform::Error> m_fetchError;
};

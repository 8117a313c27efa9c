#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/ObjectStore/StoreChangeSet.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
class Predicate;
} // namespace Platform

namespace VKTEntityValueMaps {

// The stored rows (object ID and \a key) of the entities of \a resultType, filtered by item kind
// for groups and by relation type for relations, and by \a predicate when one is given. Nothing,
// and no fetch, when the entity has no attribute \a key; a failed fetch logs a Warning line and
// answers nothing too. A missing context or a result type without entity fails the hard
// assertion.
std::optional<QList<Platform::StoreRow>>
storedValueRows(const VKTResultType &resultType, const QString &key,
                Platform::ManagedObjectContext *context,
                const Platform::Predicate *predicate = nullptr);

// Whether the context's one store holds no row of any of \a entityNames (each counted with its
// subentities): a project being built (an import's) has all its objects pending. False where
// that cannot be told (no store, several, a count that fails).
bool storeHoldsNoRowOf(Platform::ManagedObjectContext *context, const QStringList &entityNames);

} // namespace VKTEntityValueMaps

/*!
    \brief The entities of one result type by their number (documents, quotations).

    Built from one fetch of the stored state (the context's unsaved changes are not read), kept in
    the context's transient cache under "VKTEntityNumberMap" per result type and so dropped by
    every save. Every answer is checked against the live objects of the asking context: an object
    whose number has changed since, or that is deleted, is left out.

    \note Thread: the context's queue.
*/
class VKTEntityNumberMap
{
public:
    VKTEntityNumberMap(const VKTResultType &resultType, Platform::ManagedObjectContext *context);

    // The context's map for \a resultType, built on first use ("entitiyNumberMapWithType:").
    static std::shared_ptr<VKTEntityNumberMap>
    entitiyNumberMapWithType(const VKTResultType &resultType,
                             Platform::ManagedObjectContext *context);

    // The entities with \a number that can be fetched, are not deleted and still carry that
    // number; nothing when the map has no entry for it. IDs that cannot be fetched are logged at
    // the Warning level ("Cannot fetch object with ID %@: %@") and skipped.
    std::optional<QList<Platform::ManagedObject *>>
    entitiesByNumber(quint64 number, Platform::ManagedObjectContext *context) const;

private:
    QHash<quint64, QList<Platform::ObjectID>> m_objectIDsByNumber;
};

/*!
    \brief How many objects of one entity carry each number, as the context sees them: the stored
    rows with the pending changes of the context and its parent chain (unsaved objects included,
    deleted ones left out).

    Counted for the numbers asked about: those given, or else those of the objects of the entity
    inserted or changed in the context when the counts are made, read with one fetch of the rows
    between the smallest and the largest of them; a number asked for later is counted the same way
    when first asked for. A save of many new objects of an entity the store holds none of, in a
    context without parent, counts its inserted objects where they lie and reads no row. While
    the context saves (VKTModel::isSaving) the counts are kept in the transient cache under
    "VKTEntityNumberCounts" per entity, so validating every document of a save costs one fetch;
    the cache is emptied when the save ends. Outside a save every question
    counts afresh, since the numbers may change in between.

    With a scope (a to-one key, "layer" for quotations) a number counts only among the objects of
    the same destination: each row read gives its destination beside its number, and the counts
    are kept per destination and number.

    \note Thread: the context's queue.
*/
class VKTEntityNumberCounts
{
public:
    VKTEntityNumberCounts(const QString &entityName, Platform::ManagedObjectContext *context,
                          std::optional<QSet<quint64>> numbers = std::nullopt,
                          const QString &scopeKey = {});

    // True when an object of \a object's entity other than \a object carries \a number (with a
    // \a scopeKey: one with the same destination of that to-one). A fetch that fails logs a
    // Warning line and finds no other object.
    static bool anotherCarriesNumber(const Platform::ManagedObject &object, quint64 number,
                                     const QString &scopeKey = {});

    qint64 count(quint64 number, const Platform::ObjectID &scope = {}) const;

private:
    // Counts the objects carrying one of \a numbers.
    void lookUp(const QSet<quint64> &numbers) const;
    // Counts \a numbers, those of the context's \a inserted objects of the entity (it changed
    // no saved one), from those objects alone when no other object can carry one: the context
    // has no parent and its store holds none of the entity. False, with nothing counted, when
    // the store must be asked.
    bool countsPendingObjects(const QList<Platform::ManagedObject *> &inserted,
                              const QSet<quint64> &numbers);

    Platform::ManagedObjectContext *m_context;
    QString m_entityName;
    QString m_scopeKey;
    mutable QHash<std::pair<Platform::ObjectID, quint64>, qint64> m_counts;
    // The numbers counted; nothing once a fetch failed.
    mutable std::optional<QSet<quint64>> m_lookedUp;
};

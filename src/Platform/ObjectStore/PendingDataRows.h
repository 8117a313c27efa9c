#pragma once

#include "Platform/ObjectStore/StoreChangeSet.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {

class Error;
class ManagedObject;
class ManagedObjectContext;

/*!
    The rows of the objects of \a entityNames (each name its own entity, subentities not
    included) whose binary attribute \a attribute holds one of \a values, as
    ManagedObjectContext::fetchDictionariesIncludingPendingChanges() gives rows: \a attribute
    is their one value, objects deleted in \a context or its ancestors are left out, and each
    object changed there gives its current row instead of its stored one.

    The cost follows the number of values, not the size of the entities: the store reads an
    entity whole only when it has fewer rows than there are values, and otherwise looks each
    value up in the attribute's index (SQLiteStore::rowsWithBinaryValues(), all entities in one
    read transaction); the changes of each context of the chain are gone through once for all
    the entities. A child context asks its parent on the parent's queue.

    \note Thread: \a context's queue.
*/
std::optional<QList<StoreRow>> fetchDataRowsIncludingPendingChanges(ManagedObjectContext *context,
                                                                    const QStringList &entityNames,
                                                                    const QString &attribute,
                                                                    const QSet<QByteArray> &values,
                                                                    Error *error = nullptr);

// One row of fetchDataValuesIncludingPendingChanges(): the object and its value of the
// attribute asked for.
struct DataValueRow
{
    ObjectID objectID;
    QByteArray value;
};

/*!
    The rows of fetchDataRowsIncludingPendingChanges() as object IDs and values, without a
    value map per row (what a check of many objects' values at once reads).

    \note Thread: \a context's queue.
*/
std::optional<QList<DataValueRow>>
fetchDataValuesIncludingPendingChanges(ManagedObjectContext *context,
                                       const QStringList &entityNames, const QString &attribute,
                                       const QSet<QByteArray> &values, Error *error = nullptr);

/*!
    The objects of \a entityName (subentities included) inserted in \a context and not deleted,
    as ManagedObjectContext::insertedObjects() holds them; updatedObjectsOfEntity(): those
    updated there (ManagedObject::isUpdated()). Read from the context's changed objects kept by
    entity, so the cost follows the entity's objects rather than all the changes; the order is
    not that of insertedObjects().
    \note Thread: \a context's queue.
*/
QList<ManagedObject *> insertedObjectsOfEntity(ManagedObjectContext *context,
                                               const QString &entityName);
QList<ManagedObject *> updatedObjectsOfEntity(ManagedObjectContext *context,
                                              const QString &entityName);

} // namespace Platform

#pragma once

#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/ObjectStore/StoreValues.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace Platform {

/*!
    \brief One stored object's values, as the store reads and writes them.

    Keys are property names. Attributes hold their value form (see AttributeType); a
    Transformable holds its stored bytes. A to-one holds a Platform::ObjectID (nil or absent: no
    destination). A to-many holds a QList<Platform::ObjectID> (QVariant::fromValue), in list
    order for ordered ones; the store reads to-manys only on request (see
    SQLiteStore::relationshipTargets), so fetched rows carry attributes and to-ones.
*/
struct StoreRow
{
    ObjectID objectID;
    StoreValues values;
};

/*!
    \brief Rows of one entity as object IDs only: each row's own ID and the destinations of a
    fixed list of its to-one relationships, without a value map per row.

    \a toOnes holds \a width IDs per row, in row order and in the order the to-ones were asked
    for; a null ID where a row has no destination.
*/
struct StoreIDRows
{
    qsizetype width = 0;
    std::vector<ObjectID> objectIDs;
    std::vector<ObjectID> toOnes;

    qsizetype size() const { return qsizetype(objectIDs.size()); }
    const ObjectID &toOne(qsizetype row, qsizetype column) const
    {
        return toOnes[std::size_t(row * width + column)];
    }
};

/*!
    \brief A row to insert, read where its values are kept rather than copied into a StoreRow.

    \a attributes holds a value for every attribute of the row's entity, in the entity's
    attribute order (transient ones are passed over); \a toOnes an ID for every relationship
    of the entity, in its relationship order, where those of to-ones name the destination (a
    null ID: none) and those of to-manys are not read. \a attributes stays valid until the
    save ends, \a toOnes until the next row is asked for.
*/
struct StoreRowView
{
    const QVariant *attributes = nullptr;
    const ObjectID *toOnes = nullptr;
};

/*!
    \brief What one save writes: rows to insert, rows to update, objects to delete.

    An inserted row gives every value it has (absent attributes get their defaults); an updated
    row gives only what changed. A to-many value replaces the whole list. When both ends of a
    relationship are given they must agree; to-ones are written first, then to-many lists.
    Deletions also delete the cascade destinations, refuse while a deny destination is left, and
    clear every reference to the deleted rows.
*/
struct StoreChangeSet
{
    QList<StoreRow> insertedRows;
    QList<StoreRow> updatedRows;
    QList<ObjectID> deletedObjectIDs;
    // More rows to insert, after insertedRows, made one at a time as the save reaches them so
    // that a large save never holds all of them at once: their IDs in order, and what fills
    // the values of the row with the ID at an index. The row comes with that ID and the values
    // of the row made before it, which the call replaces (StoreValues::assign() and truncate()
    // keep the entries, so rows of one entity in turn copy no keys).
    QList<ObjectID> madeRowIDs = {};
    std::function<void(qsizetype index, StoreRow &row)> makeRow = {};
    // When set, asked first for the made row at an index: true when the view it fills gives
    // every stored value of the row (it has no to-many list to write); false sends the row
    // through makeRow.
    std::function<bool(qsizetype index, StoreRowView &view)> viewRow = {};

    bool isEmpty() const
    {
        return insertedRows.isEmpty() && madeRowIDs.isEmpty() && updatedRows.isEmpty()
            && deletedObjectIDs.isEmpty();
    }
};

// What a successful save did beyond what was asked.
struct StoreSaveResult
{
    // Every deleted object, the requested ones first, then those reached by cascade.
    QList<ObjectID> deletedObjectIDs;
};

} // namespace Platform

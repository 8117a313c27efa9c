#pragma once

// The inside of a managed object, shared by the object and its context.

#include "Platform/Foundation/OrderedSet.h"
#include "Platform/ObjectStore/ManagedObject.h"

#include <QtCore/QList>
#include <QtCore/QVariant>

#include <optional>

namespace Platform {

class EntityDescription;
class RelationshipDescription;

// One relationship's value. Not loaded: the members are not known yet (a to-many nobody read,
// or a fault); \a pendingIDs then may already name them (a to-one read with its row), to be
// resolved to objects on first access.
struct RelationshipSlot
{
    bool loaded = false;
    OrderedSet<ManagedObject *> members;
    QList<ObjectID> pendingIDs;
    bool hasPendingIDs = false;
};

// All values of an object: attributes in the entity's attribute order, relationships in its
// relationship order. Copies are cheap (implicitly shared containers).
struct ObjectState
{
    QList<QVariant> attributes;
    QList<RelationshipSlot> relationships;
};

// Values as they travel between contexts and from the store: relationships as IDs; a
// relationship that is not known is nullopt.
struct ObjectSnapshot
{
    ObjectID objectID; // exact: names the object's own entity
    QList<QVariant> attributes;
    QList<std::optional<QList<ObjectID>>> relationships;
};

struct ManagedObjectPrivate
{
    ManagedObject *q = nullptr;
    const EntityDescription *entity = nullptr;
    ManagedObjectContext *context = nullptr;
    ObjectID objectID;
    ObjectState values;

    bool fault = false;
    // Since the last save.
    bool inserted = false;
    bool updated = false;
    bool deleted = false;
    // Dropped from the context by undoing its insertion (may come back with a redo).
    bool removed = false;
    // Deleted, and the delete rules applied.
    bool deleteProcessed = false;
    // The saved (or loaded) state, kept once the object changes after a save.
    std::optional<ObjectState> committed;

    // The pending batch (since the last processPendingChanges).
    bool inBatch = false;
    bool batchExisted = true; // whether the object existed (registered, not deleted) before it
    std::optional<ObjectState> batchStart;

    // Set while the context fills values (loading, merging): no change tracking.
    bool applying = false;

    int attributeIndex(const QString &key) const;
    int relationshipIndex(const QString &key) const;
    const RelationshipDescription &relationship(int index) const;

    // Loads the values of a fault. Const in spirit: loading changes no value.
    void ensureLoaded();
    void ensureRelationshipLoaded(int index);
    // Loads \a snapshot as the object's state (a fault's first values or a refresh).
    void applySnapshot(const ObjectSnapshot &snapshot);
    // The state with relationships as IDs; unloaded relationships stay unknown.
    ObjectSnapshot snapshot() const;
    // The IDs of the members of the relationship at \a index (loading it).
    QList<ObjectID> relationshipIDs(int index);

    // Tracks a change that is about to happen (takes the snapshots, tells the context).
    void willModify();
    void announceWill(int relationshipIndex, const QString &key);

    // Relationship changes without inverse maintenance but with notice and tracking.
    void addMember(int index, ManagedObject *object, qsizetype position = -1);
    void removeMember(int index, ManagedObject *object);
    void setToOneMember(int index, ManagedObject *object);
    // The inverse side of a change of \a source's relationship: keeps this object's end.
    void linkInverse(const RelationshipDescription &inverse, ManagedObject *source);
    void unlinkInverse(const RelationshipDescription &inverse, ManagedObject *source);

    static ManagedObjectPrivate *get(ManagedObject *object) { return object->d.get(); }
    static const ManagedObjectPrivate *get(const ManagedObject *object) { return object->d.get(); }
};

// Whether two states hold the same values (relationships compared where both are loaded;
// unordered ones as sets).
bool statesEqual(const EntityDescription &entity, const ObjectState &a, const ObjectState &b);
// The keys whose values differ (same rule).
QStringList changedKeys(const EntityDescription &entity, const ObjectState &from,
                        const ObjectState &to);

} // namespace Platform

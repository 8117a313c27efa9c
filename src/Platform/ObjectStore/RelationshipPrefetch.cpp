#include "Platform/ObjectStore/RelationshipPrefetch.h"

#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ManagedObjectContext_p.h"
#include "Platform/ObjectStore/ManagedObject_p.h"
#include "Platform/ObjectStore/RelationshipDescription.h"
#include "Platform/ObjectStore/StoreChangeSet.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace Platform::RelationshipPrefetch {

namespace {

Predicate inList(const Expression &left, const QList<ObjectID> &ids)
{
    return Predicate::comparison(left, Predicate::Operator::In,
                                 Expression::constant(QVariant::fromValue(ids)));
}

bool isLive(const ManagedObjectPrivate *od)
{
    return !od->deleted && !od->removed;
}

// Loads the rows of the faults among \a objects: per entity, one query per chunk of them, or
// one over the entity for many.
void loadRows(ManagedObjectContext &context, const QList<ManagedObject *> &objects)
{
    QHash<const EntityDescription *, QList<ObjectID>> faults;
    for (ManagedObject *object : objects) {
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        // A fault whose row came with a fetch takes it without a read.
        if (od->context == &context && od->fault && !od->prefetched && !od->inserted && isLive(od))
            faults[od->entity].append(od->objectID);
    }
    for (auto it = faults.cbegin(); it != faults.cend(); ++it) {
        const QList<ObjectID> &ids = it.value();
        if (ids.size() < 2)
            continue; // one read, as on first use
        FetchRequest request(it.key()->name());
        request.includesSubentities = false;
        request.includesPendingChanges = false;
        if (ids.size() >= WholeEntityThreshold) {
            (void)context.fetch(request);
            continue;
        }
        for (qsizetype at = 0; at < ids.size(); at += ChunkSize) {
            request.predicate = inList(Expression::evaluatedObject(), ids.mid(at, ChunkSize));
            (void)context.fetch(request);
        }
    }
}

// A child context: the rows of the faults among \a objects, in one visit to the parent (which
// reads its own faults among them, and those it does not hold, with one read below). Each is as
// the parent holds it, as a fault firing alone reads it; one the parent has deleted, or that is
// gone from the store, stays a fault, which reads as gone when it fires.
void loadRowsThroughParent(ManagedObjectContext &context, const QList<ManagedObject *> &objects)
{
    QList<ManagedObject *> faults;
    QList<ObjectID> ids;
    QSet<ManagedObject *> seen;
    for (ManagedObject *object : objects) {
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        if (od->context == &context && od->fault && !od->prefetched && !od->inserted && isLive(od)
            && !seen.contains(object)) {
            seen.insert(object);
            faults.append(object);
            ids.append(od->objectID);
        }
    }
    if (ids.size() < 2)
        return; // one read, as on first use
    const QHash<ObjectID, ObjectSnapshot> loaded
        = ManagedObjectContextPrivate::get(&context)->loadSnapshots(ids);
    QList<ManagedObject *> woken;
    for (ManagedObject *object : std::as_const(faults)) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        const auto found = loaded.constFind(od->objectID);
        if (found == loaded.cend() || !od->fault)
            continue;
        od->applySnapshot(*found);
        od->fault = false;
        woken.append(object);
    }
    // All values are in place before any awakes: an awake may read another of them.
    for (ManagedObject *object : std::as_const(woken)) {
        if (!ManagedObjectPrivate::get(object)->fault)
            object->awakeFromFetch();
    }
}

struct Owners
{
    const RelationshipDescription *relationship = nullptr;
    int index = -1;
    QList<ManagedObjectPrivate *> objects;
    QList<ObjectID> ids;
};

// The stored members of the to-many \a relationship of each of \a ids (a root context's), in
// key order as a relationship read gives them, with one query per chunk of owners (or one over
// the destination for many); an owner without members has none in the answer. Nothing for a
// relationship that is ordered or not kept by the members' key column, or when a read fails.
std::optional<QHash<ObjectID, QList<ObjectID>>>
storedMembers(ManagedObjectContext &context, const RelationshipDescription &relationship,
              const QList<ObjectID> &ids)
{
    if (relationship.isOrdered()
        || relationship.storage() != RelationshipDescription::Storage::InverseKeyColumn
        || !relationship.inverseRelationship())
        return std::nullopt;
    const QString inverse = relationship.inverseRelationship()->name();
    FetchRequest request(relationship.destinationEntity()->name());
    request.includesPendingChanges = false; // what lies below this context
    request.propertiesToFetch = { inverse };
    QList<StoreRow> rows;
    if (ids.size() >= WholeEntityThreshold) {
        std::optional<QList<StoreRow>> all = context.fetchDictionaries(request);
        if (!all)
            return std::nullopt;
        rows = std::move(*all);
    } else {
        for (qsizetype at = 0; at < ids.size(); at += ChunkSize) {
            request.predicate = inList(Expression::keyPath(inverse), ids.mid(at, ChunkSize));
            std::optional<QList<StoreRow>> chunk = context.fetchDictionaries(request);
            if (!chunk)
                return std::nullopt;
            rows += *chunk;
        }
    }
    const QSet<ObjectID> wanted(ids.cbegin(), ids.cend());
    QHash<ObjectID, QList<ObjectID>> members;
    for (const StoreRow &row : std::as_const(rows)) {
        const QVariant owner = row.values.value(inverse);
        if (!owner.isValid())
            continue;
        const ObjectID ownerID = owner.value<ObjectID>();
        if (wanted.contains(ownerID))
            members[ownerID].append(row.objectID);
    }
    for (QList<ObjectID> &list : members)
        std::sort(list.begin(), list.end());
    return members;
}

// Reads the members of the to-manys of \a owners that the store keeps by the members' key
// column, as one relationship read each would give them.
void loadMembers(ManagedObjectContext &context, const Owners &owners)
{
    // Without an answer each owner reads its members when it needs them.
    if (const std::optional<QHash<ObjectID, QList<ObjectID>>> members
        = storedMembers(context, *owners.relationship, owners.ids))
        ManagedObjectContextPrivate::setLoadedMembersByOwner(owners.objects, owners.index,
                                                             *members);
}

// A child context: the members of the to-manys of \a owners, each as the parent answers it to a
// relationship read of the child on its own, all in one visit to the parent. The parent reads
// them for the objects it holds together (see prefetch()); an owner it has deleted is left to
// be read on first use.
void loadMembersThroughParent(ManagedObjectContext &context, const Owners &owners)
{
    ManagedObjectContext *parentContext = context.parentContext();
    const RelationshipDescription &relationship = *owners.relationship;
    QHash<ObjectID, QList<ObjectID>> members;
    members.reserve(owners.ids.size());
    parentContext->performAndWait([&] {
        ManagedObjectContextPrivate *pd = ManagedObjectContextPrivate::get(parentContext);
        QList<ManagedObject *> held;
        held.reserve(owners.ids.size());
        for (const ObjectID &id : owners.ids) {
            if (ManagedObject *object = pd->registered.value(id);
                object && isLive(ManagedObjectPrivate::get(object)))
                held.append(object);
        }
        prefetch(*parentContext, held, { relationship.name() });
        QList<ObjectID> unheld;
        for (const ObjectID &id : owners.ids) {
            if (ManagedObject *object = pd->registered.value(id)) {
                ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
                if (!isLive(od))
                    continue;
                const int index = od->relationshipIndex(relationship.name());
                if (index >= 0)
                    members.insert(id, od->relationshipIDs(index));
            } else {
                unheld.append(id);
            }
        }
        // What the parent does not hold it reads from the store below, as one relationship
        // read would; a root parent reads them together.
        if (!pd->parent && unheld.size() >= 2) {
            if (std::optional<QHash<ObjectID, QList<ObjectID>>> stored
                = storedMembers(*parentContext, relationship, unheld)) {
                for (const ObjectID &id : std::as_const(unheld))
                    members.insert(id, stored->value(id));
                return;
            }
        }
        for (const ObjectID &id : std::as_const(unheld)) {
            if (std::optional<QList<ObjectID>> read = pd->loadRelationship(id, relationship))
                members.insert(id, std::move(*read));
        }
    });
    for (ManagedObjectPrivate *od : owners.objects) {
        const RelationshipSlot &slot = od->values.relationships.at(owners.index);
        if (slot.loaded || slot.hasPendingIDs || !isLive(od))
            continue;
        const auto found = members.constFind(od->objectID);
        if (found != members.cend())
            od->setLoadedMembers(owners.index, *found);
    }
}

// One step of a key path: reads the relationship \a name of \a objects and, when \a reaching
// (a further name reads them), answers the objects it reaches (those known without a read).
QList<ManagedObject *> step(ManagedObjectContext &context, const QList<ManagedObject *> &objects,
                            const QString &name, bool reaching)
{
    ManagedObjectContextPrivate *cd = ManagedObjectContextPrivate::get(&context);
    const bool throughParent = cd->parent != nullptr;
    if (throughParent)
        loadRowsThroughParent(context, objects);
    else
        loadRows(context, objects);
    QHash<std::pair<const EntityDescription *, int>, Owners> wanted;
    for (ManagedObject *object : objects) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        const int index = od->relationshipIndex(name);
        if (index < 0 || od->context != &context || !isLive(od) || od->inserted)
            continue;
        const RelationshipDescription &relationship = od->relationship(index);
        if (!relationship.isToMany())
            continue;
        // The parent answers any to-many as a read on its own would; the store's query here
        // reads only those kept by the members' key column.
        if (!throughParent
            && (relationship.isOrdered()
                || relationship.storage() != RelationshipDescription::Storage::InverseKeyColumn
                || !relationship.inverseRelationship()))
            continue;
        od->ensureLoaded(); // a fault whose row just came takes it without a read
        if (!isLive(od))
            continue;
        const RelationshipSlot &slot = od->values.relationships.at(index);
        if (slot.loaded || slot.hasPendingIDs)
            continue;
        Owners &owners = wanted[{ od->entity, index }];
        owners.relationship = &relationship;
        owners.index = index;
        owners.objects.append(od);
        owners.ids.append(od->objectID);
    }
    for (const Owners &owners : std::as_const(wanted)) {
        if (owners.objects.size() < 2)
            continue;
        if (throughParent)
            loadMembersThroughParent(context, owners);
        else
            loadMembers(context, owners);
    }

    if (!reaching)
        return {};
    QList<ManagedObject *> reached;
    QSet<ManagedObject *> seen;
    const auto reach = [&](ManagedObject *member) {
        if (member && !seen.contains(member) && isLive(ManagedObjectPrivate::get(member))) {
            seen.insert(member);
            reached.append(member);
        }
    };
    for (ManagedObject *object : objects) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        const int index = od->relationshipIndex(name);
        if (index < 0 || od->context != &context || !isLive(od))
            continue;
        od->ensureLoaded(); // the row came with loadRows() above
        if (!isLive(od))
            continue;
        const RelationshipSlot &slot = od->values.relationships.at(index);
        if (slot.loaded) {
            for (ManagedObject *member : slot.members)
                reach(member);
        } else if (slot.hasPendingIDs) {
            for (const ObjectID &id : slot.pending())
                reach(cd->memberForID(id));
        }
    }
    return reached;
}

} // namespace

void prefetch(ManagedObjectContext &context, const QList<ManagedObject *> &objects,
              const QStringList &keyPaths)
{
    for (const QString &keyPath : keyPaths) {
        QList<ManagedObject *> current = objects;
        const QStringList names = keyPath.split(u'.', Qt::SkipEmptyParts);
        for (qsizetype at = 0; at < names.size(); ++at) {
            const QString &name = names.at(at);
            if (current.isEmpty())
                break;
            if (name.startsWith(u'@'))
                break; // an operator ("@count") reads the members, not their values
            const ManagedObjectPrivate *first = ManagedObjectPrivate::get(current.first());
            if (first->relationshipIndex(name) < 0) {
                // An attribute of the objects reached: their rows.
                if (ManagedObjectContextPrivate::get(&context)->parent)
                    loadRowsThroughParent(context, current);
                else
                    loadRows(context, current);
                break;
            }
            const bool reaching = at + 1 < names.size() && !names.at(at + 1).startsWith(u'@');
            current = step(context, current, name, reaching);
        }
    }
}

} // namespace Platform::RelationshipPrefetch

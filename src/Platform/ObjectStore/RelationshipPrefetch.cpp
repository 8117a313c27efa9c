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

struct Owners
{
    const RelationshipDescription *relationship = nullptr;
    int index = -1;
    QList<ManagedObjectPrivate *> objects;
    QList<ObjectID> ids;
};

// Reads the members of the to-manys of \a owners that the store keeps by the members' key
// column, as one relationship read each would give them.
void loadMembers(ManagedObjectContext &context, const Owners &owners)
{
    const QString inverse = owners.relationship->inverseRelationship()->name();
    FetchRequest request(owners.relationship->destinationEntity()->name());
    request.includesPendingChanges = false; // what lies below this context
    request.propertiesToFetch = { inverse };
    QList<StoreRow> rows;
    if (owners.ids.size() >= WholeEntityThreshold) {
        std::optional<QList<StoreRow>> all = context.fetchDictionaries(request);
        if (!all)
            return; // each owner reads its members when it needs them
        rows = std::move(*all);
    } else {
        for (qsizetype at = 0; at < owners.ids.size(); at += ChunkSize) {
            request.predicate = inList(Expression::keyPath(inverse), owners.ids.mid(at, ChunkSize));
            std::optional<QList<StoreRow>> chunk = context.fetchDictionaries(request);
            if (!chunk)
                return;
            rows += *chunk;
        }
    }
    QHash<ObjectID, QList<ObjectID>> members;
    for (const StoreRow &row : std::as_const(rows)) {
        const QVariant owner = row.values.value(inverse);
        if (owner.isValid())
            members[owner.value<ObjectID>()].append(row.objectID);
    }
    ManagedObjectContextPrivate::setLoadedMembersByOwner(owners.objects, owners.index, members);
}

// One step of a key path: reads the relationship \a name of \a objects and, when \a reaching
// (a further name reads them), answers the objects it reaches (those known without a read).
QList<ManagedObject *> step(ManagedObjectContext &context, const QList<ManagedObject *> &objects,
                            const QString &name, bool reaching)
{
    ManagedObjectContextPrivate *cd = ManagedObjectContextPrivate::get(&context);
    loadRows(context, objects);
    QHash<std::pair<const EntityDescription *, int>, Owners> wanted;
    for (ManagedObject *object : objects) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        const int index = od->relationshipIndex(name);
        if (index < 0 || od->context != &context || !isLive(od) || od->inserted)
            continue;
        const RelationshipDescription &relationship = od->relationship(index);
        if (!relationship.isToMany() || relationship.isOrdered()
            || relationship.storage() != RelationshipDescription::Storage::InverseKeyColumn
            || !relationship.inverseRelationship())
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
        if (owners.objects.size() >= 2)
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
    // A child context reads through its parent, one object at a time.
    if (ManagedObjectContextPrivate::get(&context)->parent)
        return;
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
                loadRows(context, current);
                break;
            }
            const bool reaching = at + 1 < names.size() && !names.at(at + 1).startsWith(u'@');
            current = step(context, current, name, reaching);
        }
    }
}

} // namespace Platform::RelationshipPrefetch

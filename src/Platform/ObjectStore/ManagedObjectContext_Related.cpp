// Fetches with pending changes, for predicates that read through relationships: an object that
// did not change may still change its answer when an object on one of its key paths changed
// here. Such objects are found by asking the parent (or the store) which objects reach a
// changed object through the key path, and are then judged by their current values here.

#include "Platform/ObjectStore/ManagedObjectContext.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext_p.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include <QSet>

#include <algorithm>

namespace Platform {

namespace {

// Object IDs per probe: small enough for SQLite's limits on expressions and parameters.
constexpr qsizetype ProbeChunk = 200;

void collectKeyPaths(const Expression &expression, QList<QStringList> &paths)
{
    switch (expression.kind()) {
    case Expression::Kind::KeyPath:
        paths.append(expression.keyPathComponents());
        break;
    case Expression::Kind::Aggregate:
        for (const Expression &part : expression.subexpressions())
            collectKeyPaths(part, paths);
        break;
    default:
        break;
    }
}

void collectKeyPaths(const Predicate &predicate, QList<QStringList> &paths)
{
    if (predicate.isNull())
        return;
    if (predicate.kind() == Predicate::Kind::Comparison) {
        collectKeyPaths(predicate.leftExpression(), paths);
        collectKeyPaths(predicate.rightExpression(), paths);
        return;
    }
    for (const Predicate &part : predicate.subpredicates())
        collectKeyPaths(part, paths);
}

} // namespace

QList<ManagedObject *>
ManagedObjectContextPrivate::changedObjectsOfKind(const EntityDescription *entity) const
{
    // An object inserted here is unknown below, so nothing there reaches it; an object that
    // reaches it here changed itself to do so.
    QList<ManagedObject *> result = changedObjectsOf(entity, true);
    result.removeIf(
        [](ManagedObject *object) { return ManagedObjectPrivate::get(object)->inserted; });
    return result;
}

bool ManagedObjectContextPrivate::readsOwnValuesOnly(const Predicate &predicate)
{
    QList<QStringList> paths;
    collectKeyPaths(predicate, paths);
    // A key or a relationship of the object itself: a change of either changes the object
    // (an inverse is kept from both ends). A longer path may read another object's change.
    return std::all_of(paths.cbegin(), paths.cend(),
                       [](const QStringList &components) { return components.size() <= 1; });
}

QList<Predicate> ManagedObjectContextPrivate::relatedChangeProbes(const FetchRequest &request) const
{
    QList<Predicate> probes;
    if (!request.includesPendingChanges || request.predicate.isNull()
        || (inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty() && batch.isEmpty()))
        return probes;
    const EntityDescription *root = model.entityNamed(request.entityName);
    if (!root)
        return probes;
    QList<QStringList> paths;
    collectKeyPaths(request.predicate, paths);
    QSet<QString> probed;
    for (const QStringList &components : std::as_const(paths)) {
        const EntityDescription *entity = root;
        bool throughToMany = false;
        for (qsizetype i = 0; i < components.size() && entity; ++i) {
            const RelationshipDescription *relationship
                = entity->relationshipNamed(components.at(i));
            if (!relationship)
                break; // an attribute or an operator ends the path
            throughToMany = throughToMany || relationship->isToMany();
            entity = relationship->destinationEntity();
            const QString prefix = components.mid(0, i + 1).join(u'.');
            if (probed.contains(prefix))
                continue;
            probed.insert(prefix);
            const QList<ManagedObject *> changed = changedObjectsOfKind(entity);
            for (qsizetype from = 0; from < changed.size(); from += ProbeChunk) {
                QList<ObjectID> ids;
                for (ManagedObject *object : changed.mid(from, ProbeChunk))
                    ids.append(object->objectID());
                // "prefix IN ids"; through a to-many, any member among them.
                probes.append(Predicate::comparison(
                    Expression::keyPath(prefix), Predicate::Operator::In,
                    Expression::constant(QVariant::fromValue(ids)),
                    throughToMany ? Predicate::Modifier::Any : Predicate::Modifier::Direct));
            }
        }
    }
    return probes;
}

std::optional<QList<ObjectID>>
ManagedObjectContextPrivate::fetchIDsBelow(const FetchRequest &request, Error *error,
                                           QList<StoreRow> *storeRows)
{
    std::optional<QList<ObjectID>> ids;
    if (parent) {
        ManagedObjectContext *parentContext = parent.get();
        parentContext->performAndWait([&] {
            ManagedObjectContextPrivate *pd = ManagedObjectContextPrivate::get(parentContext);
            ids = pd->fetchIDsIncludingPending(request, error, storeRows);
            if (ids && storeRows) {
                storeRows->removeIf(
                    [pd](const StoreRow &row) { return pd->registered.contains(row.objectID); });
            }
        });
    } else if (PersistentStore *target = store()) {
        if (storeRows) {
            FetchRequest rowsRequest = request;
            rowsRequest.propertiesToFetch.clear();
            std::optional<QList<StoreRow>> rows;
            target->coordinator()->performAndWait(
                [&] { rows = target->sqliteStore().fetchRows(rowsRequest, error); });
            if (rows) {
                ids.emplace();
                ids->reserve(rows->size());
                for (const StoreRow &row : std::as_const(*rows))
                    ids->append(row.objectID);
                *storeRows = std::move(*rows);
            }
        } else {
            target->coordinator()->performAndWait(
                [&] { ids = target->sqliteStore().fetchObjectIDs(request, error); });
        }
    } else {
        setError(error, noStoreError());
    }
    return ids;
}

std::optional<QList<ManagedObject *>> ManagedObjectContextPrivate::objectsReachingChanges(
    const FetchRequest &request, const QList<Predicate> &probes,
    const QList<ManagedObject *> &judged, Error *error)
{
    QSet<ObjectID> skip;
    for (ManagedObject *object : judged)
        skip.insert(object->objectID());
    QList<ManagedObject *> result;
    for (const Predicate &probe : probes) {
        FetchRequest reaching(request.entityName, probe);
        reaching.includesSubentities = request.includesSubentities;
        reaching.includesPendingChanges = request.includesPendingChanges;
        const std::optional<QList<ObjectID>> ids = fetchIDsBelow(reaching, error);
        if (!ids)
            return std::nullopt;
        for (const ObjectID &id : *ids) {
            if (skip.contains(id))
                continue;
            skip.insert(id);
            if (ManagedObject *object = q->objectWithID(id))
                result.append(object);
        }
    }
    return result;
}

} // namespace Platform

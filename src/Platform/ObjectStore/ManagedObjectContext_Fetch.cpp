#include "Platform/ObjectStore/ManagedObjectContext.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/Expression.h"
#include "Platform/ObjectStore/ManagedObjectContext_p.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"
#include "Platform/ObjectStore/PendingDataRows.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/ValueComparison.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace Platform {

// --- reading managed objects for predicates and sorts ----------------------------------------

QVariant ManagedObjectKeyValueAccess::valueForKey(const QVariant &object, const QString &key) const
{
    ManagedObject *managed = objectCast<ManagedObject>(object);
    if (!managed)
        return {};
    const EntityDescription &entity = managed->entity();
    if (entity.hasAttribute(key))
        return managed->value(key);
    if (const RelationshipDescription *relationship = entity.relationshipNamed(key)) {
        if (!relationship->isToMany())
            return objectVariant(managed->toOne(key));
        QVariantList members;
        for (ManagedObject *member : managed->toMany(key))
            members.append(objectVariant(member));
        return members;
    }
    return {};
}

QVariant ManagedObjectKeyValueAccess::comparableValue(const QVariant &value) const
{
    if (ManagedObject *managed = objectCast<ManagedObject>(value))
        return QVariant::fromValue(managed->objectID());
    return value;
}

const ManagedObjectKeyValueAccess &ManagedObjectKeyValueAccess::shared()
{
    static const ManagedObjectKeyValueAccess access;
    return access;
}

namespace {

QVariant constantWithObjectIDs(const QVariant &value)
{
    if (ManagedObject *managed = objectCast<ManagedObject>(value))
        return QVariant::fromValue(managed->objectID());
    const ToMany::Kind kind = ToMany::kind(value);
    if (kind == ToMany::Kind::None || value.metaType() == QMetaType::fromType<QStringList>())
        return value;
    const QVariantList elements = ToMany::elements(value);
    bool anyObject = false;
    QList<ObjectID> ids;
    for (const QVariant &element : elements) {
        if (ManagedObject *managed = objectCast<ManagedObject>(element)) {
            anyObject = true;
            ids.append(managed->objectID());
        } else if (ValueComparison::family(element) == ValueComparison::Family::Object) {
            ids.append(element.value<ObjectID>());
        } else {
            return value;
        }
    }
    return anyObject ? QVariant::fromValue(ids) : value;
}

Expression expressionWithObjectIDs(const Expression &expression)
{
    switch (expression.kind()) {
    case Expression::Kind::Constant:
        return Expression::constant(constantWithObjectIDs(expression.constantValue()));
    case Expression::Kind::Aggregate: {
        QList<Expression> parts;
        for (const Expression &part : expression.subexpressions())
            parts.append(expressionWithObjectIDs(part));
        return Expression::aggregate(parts);
    }
    default:
        return expression;
    }
}

} // namespace

Predicate predicateWithObjectIDs(const Predicate &predicate)
{
    if (predicate.isNull())
        return predicate;
    switch (predicate.kind()) {
    case Predicate::Kind::True:
    case Predicate::Kind::False:
        return predicate;
    case Predicate::Kind::Comparison:
        return Predicate::comparison(expressionWithObjectIDs(predicate.leftExpression()),
                                     predicate.comparisonOperator(),
                                     expressionWithObjectIDs(predicate.rightExpression()),
                                     predicate.modifier(), predicate.options());
    case Predicate::Kind::And:
    case Predicate::Kind::Or: {
        QList<Predicate> parts;
        for (const Predicate &part : predicate.subpredicates())
            parts.append(predicateWithObjectIDs(part));
        return predicate.kind() == Predicate::Kind::And ? Predicate::andPredicate(parts)
                                                        : Predicate::orPredicate(parts);
    }
    case Predicate::Kind::Not:
        return Predicate::notPredicate(predicateWithObjectIDs(predicate.subpredicates().value(0)));
    }
    return predicate;
}

Error noStoreError()
{
    return Error::make(CocoaErrorDomain, PersistentStoreOperationError,
                       QStringLiteral("The context has no store to use: its coordinator has "
                                      "none, or more than one (a context works over exactly "
                                      "one store)"));
}

ObjectSnapshot snapshotFromRow(const EntityDescription &entity, const StoreValues &values)
{
    ObjectSnapshot snapshot;
    const auto &attributes = entity.attributes();
    snapshot.attributes.reserve(qsizetype(attributes.size()));
    for (const AttributeDescription &attribute : attributes) {
        if (attribute.isTransient()) {
            snapshot.attributes.append(attribute.defaultValue());
            continue;
        }
        const auto found = values.constFind(attribute.name());
        snapshot.attributes.append(found == values.cend() ? QVariant() : found.value());
    }
    const auto &relationships = entity.relationships();
    snapshot.relationships.reserve(qsizetype(relationships.size()));
    for (const RelationshipDescription &relationship : relationships) {
        if (relationship.isToMany()) {
            snapshot.relationships.append(std::nullopt);
            continue;
        }
        QList<ObjectID> ids;
        const ObjectID id = values.value(relationship.name()).value<ObjectID>();
        if (!id.isNull())
            ids.append(id);
        snapshot.relationships.append(ids);
    }
    return snapshot;
}

// --- loading from the parent or the store ----------------------------------------------------

ManagedObjectContext *ManagedObjectContextPrivate::rootContext()
{
    ManagedObjectContext *context = q;
    while (ManagedObjectContext *parentContext = context->parentContext())
        context = parentContext;
    return context;
}

PersistentStore *ManagedObjectContextPrivate::store() const
{
    PersistentStoreCoordinator *coordinator = q->persistentStoreCoordinator();
    if (!coordinator)
        return nullptr;
    // Exactly one: objects carry no choice of store, so several would be guesswork.
    const QList<PersistentStore *> stores = coordinator->persistentStores();
    return stores.size() == 1 ? stores.first() : nullptr;
}

namespace {

// Asks the parent on its queue: \a registered gets the parent's own object for \a id (the
// answer stays empty when the parent has it deleted), \a elsewhere runs when the parent has
// no object for it.
template<class R, class Registered, class Elsewhere>
std::optional<R> askParent(ManagedObjectContext *parentContext, const ObjectID &id,
                           Registered registered, Elsewhere elsewhere)
{
    std::optional<R> result;
    parentContext->performAndWait([&] {
        ManagedObjectContextPrivate *pd = ManagedObjectContextPrivate::get(parentContext);
        if (ManagedObject *object = pd->registered.value(id)) {
            ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
            if (!od->deleted && !od->removed)
                result = registered(pd, object, od);
            return;
        }
        result = elsewhere(pd);
    });
    return result;
}

} // namespace

std::optional<ObjectSnapshot> ManagedObjectContextPrivate::loadSnapshot(const ObjectID &id,
                                                                        Error *error)
{
    if (parent) {
        return askParent<ObjectSnapshot>(
            parent.get(), id,
            [&](ManagedObjectContextPrivate *pd, ManagedObject *object,
                ManagedObjectPrivate *od) -> std::optional<ObjectSnapshot> {
                if (od->fault) {
                    // Not through ensureLoaded(): a row that is gone must read as gone here.
                    if (!od->takePrefetched()) {
                        std::optional<ObjectSnapshot> loaded = pd->loadSnapshot(id, error);
                        if (!loaded)
                            return std::nullopt;
                        od->applySnapshot(*loaded);
                    }
                    od->fault = false;
                    object->awakeFromFetch();
                }
                ObjectSnapshot snapshot = od->snapshot();
                snapshot.objectID = od->objectID;
                return snapshot;
            },
            [&](ManagedObjectContextPrivate *pd) { return pd->loadSnapshot(id, error); });
    }
    PersistentStore *target = store();
    if (!target)
        return std::nullopt;
    std::optional<QList<StoreRow>> rows;
    target->coordinator()->performAndWait(
        [&] { rows = target->sqliteStore().rowsForObjectIDs({ id }, {}, error); });
    if (!rows || rows->isEmpty())
        return std::nullopt;
    const StoreRow &row = rows->first();
    const EntityDescription *entity = model.entityNamed(row.objectID.entityName());
    if (!entity)
        return std::nullopt;
    ObjectSnapshot snapshot = snapshotFromRow(*entity, row.values);
    snapshot.objectID = row.objectID;
    return snapshot;
}

QHash<ObjectID, ObjectSnapshot>
ManagedObjectContextPrivate::loadSnapshots(const QList<ObjectID> &ids)
{
    QHash<ObjectID, ObjectSnapshot> result;
    if (ids.isEmpty())
        return result;
    if (parent) {
        ManagedObjectContext *parentContext = parent.get();
        parentContext->performAndWait([&] {
            ManagedObjectContextPrivate *pd = ManagedObjectContextPrivate::get(parentContext);
            const auto answer = [&](ManagedObject *object, ManagedObjectPrivate *od) {
                ObjectSnapshot snapshot = od->snapshot();
                snapshot.objectID = od->objectID;
                result.insert(od->objectID, std::move(snapshot));
                Q_UNUSED(object);
            };
            // As loadSnapshot() asks its parent, each ID in turn, but with the parent's own
            // faults and the IDs it does not hold loaded together from below.
            QList<ObjectID> below;
            for (const ObjectID &id : ids) {
                ManagedObject *object = pd->registered.value(id);
                if (!object) {
                    below.append(id);
                    continue;
                }
                ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
                if (od->deleted || od->removed)
                    continue;
                if (od->fault && !od->takePrefetched()) {
                    below.append(id);
                    continue;
                }
                if (od->fault) {
                    od->fault = false;
                    object->awakeFromFetch();
                }
                answer(object, od);
            }
            const QHash<ObjectID, ObjectSnapshot> loaded = pd->loadSnapshots(below);
            for (const ObjectID &id : std::as_const(below)) {
                const auto found = loaded.constFind(id);
                if (found == loaded.cend())
                    continue;
                ManagedObject *object = pd->registered.value(id);
                ManagedObjectPrivate *od = object ? ManagedObjectPrivate::get(object) : nullptr;
                if (!od) {
                    result.insert(id, *found);
                    continue;
                }
                if (od->deleted || od->removed)
                    continue;
                if (od->fault) {
                    od->applySnapshot(*found);
                    od->fault = false;
                    object->awakeFromFetch();
                }
                answer(object, od);
            }
        });
        return result;
    }
    PersistentStore *target = store();
    if (!target)
        return result;
    std::optional<QList<StoreRow>> rows;
    target->coordinator()->performAndWait(
        [&] { rows = target->sqliteStore().rowsForObjectIDs(ids, {}, nullptr); });
    if (!rows)
        return result;
    for (const StoreRow &row : std::as_const(*rows)) {
        const EntityDescription *entity = model.entityNamed(row.objectID.entityName());
        if (!entity)
            continue;
        ObjectSnapshot snapshot = snapshotFromRow(*entity, row.values);
        snapshot.objectID = row.objectID;
        result.insert(row.objectID, std::move(snapshot));
    }
    return result;
}

std::optional<ObjectSnapshot>
ManagedObjectContextPrivate::loadFaultSnapshot(ManagedObject *object, QList<ManagedObject *> *batch)
{
    const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
    if (!parent || loadingFaultBatch || ++faultsLoadedAlone < FaultBatchFrom)
        return loadSnapshot(od->objectID);
    // Faults that fire one after another through the parent are most often objects fetched
    // together, at neighbouring keys: those registered here as faults come along, so that a
    // run of them costs one visit to the parent (and one read of the store) per batch rather
    // than one each.
    QList<ObjectID> ids { od->objectID };
    QList<ManagedObject *> neighbours;
    const qint64 key = od->objectID.key();
    for (qint64 next = key + 1; next < key + FaultBatchSize; ++next) {
        ManagedObject *neighbour
            = registered.value(ObjectID(od->entity, next, od->objectID.storeUUID()));
        if (!neighbour)
            continue;
        const ManagedObjectPrivate *nd = ManagedObjectPrivate::get(neighbour);
        if (!nd->fault || nd->prefetched || nd->deleted || nd->removed || nd->context != q)
            continue;
        ids.append(nd->objectID);
        neighbours.append(neighbour);
    }
    if (neighbours.isEmpty()) {
        // Scattered faults: the next FaultBatchFrom fire alone again without looking around.
        faultsLoadedAlone = 0;
        return loadSnapshot(od->objectID);
    }
    loadingFaultBatch = true;
    const auto done = qScopeGuard([&] { loadingFaultBatch = false; });
    const QHash<ObjectID, ObjectSnapshot> loaded = loadSnapshots(ids);
    for (ManagedObject *neighbour : std::as_const(neighbours)) {
        ManagedObjectPrivate *nd = ManagedObjectPrivate::get(neighbour);
        const auto found = loaded.constFind(nd->objectID);
        // One that is gone stays a fault: its own firing finds it gone, as it would have.
        if (found == loaded.cend() || !nd->fault)
            continue;
        nd->applySnapshot(*found);
        nd->fault = false;
        batch->append(neighbour);
    }
    const auto found = loaded.constFind(od->objectID);
    if (found == loaded.cend())
        return std::nullopt;
    return *found;
}

std::optional<QList<ObjectID>>
ManagedObjectContextPrivate::loadRelationship(const ObjectID &id,
                                              const RelationshipDescription &relationship)
{
    if (parent) {
        return askParent<QList<ObjectID>>(
            parent.get(), id,
            [&](ManagedObjectContextPrivate *, ManagedObject *,
                ManagedObjectPrivate *od) -> std::optional<QList<ObjectID>> {
                const int index = od->relationshipIndex(relationship.name());
                if (index < 0)
                    return std::nullopt;
                return od->relationshipIDs(index);
            },
            [&](ManagedObjectContextPrivate *pd) {
                return pd->loadRelationship(id, relationship);
            });
    }
    PersistentStore *target = store();
    if (!target)
        return std::nullopt;
    std::optional<QList<ObjectID>> ids;
    target->coordinator()->performAndWait(
        [&] { ids = target->sqliteStore().relationshipTargets(id, relationship.name()); });
    return ids;
}

// --- fetching --------------------------------------------------------------------------------

namespace {

// Places in the walk over the changes: the set (inserted, updated, deleted, then the batch),
// then the place in it.
constexpr qint64 placeOf(int set, qsizetype position)
{
    return (qint64(set) << 48) | qint64(position);
}

bool isOfKind(const EntityDescription *entity, const EntityDescription *asked, bool subentities)
{
    return subentities ? entity->isKindOfEntity(asked) : entity == asked;
}

// The key of \a value among values that a predicate's equality (no string options) compares:
// values equal to each other share their key; nullopt when equality is not the key's.
std::optional<QByteArray> valueKey(const QVariant &value)
{
    using ValueComparison::Family;
    switch (ValueComparison::family(value)) {
    case Family::Nil:
        return QByteArray(1, 'n');
    case Family::Number: {
        // An unsigned number above the signed range equals the signed one of its bit pattern
        // (as it is stored) but also the double of its value: no one key holds both.
        if ((value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong)
            && value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        // Numbers compare by value across kinds; whole numbers beyond a double's precision may
        // share a key with a neighbour, which only makes one more object to judge.
        double number = value.toDouble();
        if (std::isnan(number))
            return std::nullopt;
        if (number == 0)
            number = 0; // -0 equals 0
        QByteArray key(1, '#');
        key.append(reinterpret_cast<const char *>(&number), sizeof number);
        return key;
    }
    case Family::Date: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return QByteArray(1, 'D');
        const qint64 msecs = date.toMSecsSinceEpoch();
        QByteArray key(1, 'd');
        key.append(reinterpret_cast<const char *>(&msecs), sizeof msecs);
        return key;
    }
    case Family::String: {
        const QString text = value.toString();
        QByteArray key(1, 's');
        key.append(reinterpret_cast<const char *>(text.constData()),
                   text.size() * qsizetype(sizeof(QChar)));
        return key;
    }
    case Family::Data:
        return QByteArray(1, 'b') + value.toByteArray();
    case Family::Object:
    case Family::Collection:
    case Family::Other:
        return std::nullopt;
    }
    return std::nullopt;
}

// The key of the values that have none: every look takes these objects too.
const QByteArray &unkeyedValue()
{
    static const QByteArray key(1, '\0');
    return key;
}

// The attribute and the constant of "attribute == constant" (no modifier, no string options),
// or of such a condition among the parts of a conjunction: the objects that match hold that
// value. nullopt for any other predicate.
std::optional<std::pair<QString, QVariant>> equalityOnAttribute(const Predicate &predicate,
                                                                const EntityDescription &entity)
{
    if (predicate.isNull())
        return std::nullopt;
    if (predicate.kind() == Predicate::Kind::And) {
        for (const Predicate &part : predicate.subpredicates()) {
            if (auto found = equalityOnAttribute(part, entity))
                return found;
        }
        return std::nullopt;
    }
    if (predicate.kind() != Predicate::Kind::Comparison
        || predicate.comparisonOperator() != Predicate::Operator::Equal
        || predicate.modifier() != Predicate::Modifier::Direct || predicate.options() != 0)
        return std::nullopt;
    const Expression *path = &predicate.leftExpression();
    const Expression *constant = &predicate.rightExpression();
    if (path->kind() != Expression::Kind::KeyPath)
        std::swap(path, constant);
    if (path->kind() != Expression::Kind::KeyPath || constant->kind() != Expression::Kind::Constant
        || path->keyPathComponents().size() != 1
        || !entity.hasAttribute(path->keyPathComponents().first()))
        return std::nullopt;
    return std::pair { path->keyPathComponents().first(), constant->constantValue() };
}

void fileByValue(ManagedObjectContextPrivate::ChangedByEntity::ValueIndex &index,
                 ManagedObject *object)
{
    ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
    od->valueFiled = true;
    // A fault's values are not known here: it is judged with every look (which loads it).
    std::optional<QByteArray> key;
    if (!od->fault && index.index < od->values.attributes.size())
        key = valueKey(od->values.attributes.at(index.index));
    const QByteArray &filedAs = key ? *key : unkeyedValue();
    const auto found = index.filed.find(object);
    if (found != index.filed.end()) {
        if (found.value() == filedAs)
            return;
        index.objects[found.value()].removeOne(object);
        found.value() = filedAs;
    } else {
        index.filed.insert(object, filedAs);
    }
    index.objects[filedAs].append(object);
}

} // namespace

void ManagedObjectPrivate::queueValueWrite()
{
    if (!context)
        return;
    valueWriteQueued = true;
    ManagedObjectContextPrivate::get(context)->valueWrites.append(q);
}

void ManagedObjectContextPrivate::forgetChangedByEntity() const
{
    changedByEntity = {};
}

const ManagedObjectContextPrivate::ChangedByEntity &
ManagedObjectContextPrivate::changedObjectsByEntity() const
{
    ChangedByEntity &index = changedByEntity;
    const std::array<const OrderedObjectSet *, 3> sets { &inserted, &updated, &deleted };
    // Up to date but for the objects added since, or to be built anew.
    bool grown = index.built;
    for (size_t s = 0; grown && s < sets.size(); ++s) {
        grown = sets[s]->size() >= index.sizes[s]
            && (index.sizes[s] == 0 || sets[s]->generation() == index.generations[s]);
    }
    grown = grown && batch.size() >= index.batchSize
        && (index.batchSize == 0 || batchRemovals == index.batchRemovals);
    if (!grown) {
        index = {};
        index.built = true;
    }
    // One read of each new object's entity, as a walk over them costs: the objects are not
    // hashed here (those of the entities asked for are, once, when first asked for).
    ChangedByEntity::Objects *last = nullptr;
    const auto add = [&](ManagedObject *object, qint64 place) {
        const EntityDescription *entity = &object->entity();
        if (!last || last->entity != entity) {
            last = nullptr;
            for (ChangedByEntity::Objects &objects : index.byEntity) {
                if (objects.entity == entity) {
                    last = &objects;
                    break;
                }
            }
            if (!last) {
                index.byEntity.append({ entity, {}, false, true, {} });
                last = &index.byEntity.last();
            }
        }
        ChangedByEntity::Objects &objects = *last;
        if (objects.once) {
            if (const auto found = objects.at.constFind(object); found != objects.at.cend()) {
                auto &entry = objects.objects[found.value()];
                if (place < entry.first) {
                    entry.first = place;
                    objects.ordered = false;
                }
                return;
            }
            objects.at.insert(object, objects.objects.size());
        }
        if (!objects.objects.isEmpty() && place < objects.objects.last().first)
            objects.ordered = false;
        objects.objects.append({ place, object });
        for (ChangedByEntity::ValueIndex &values : index.valueIndexes) {
            if (values.entity == entity)
                fileByValue(values, object);
        }
    };
    for (size_t s = 0; s < sets.size(); ++s) {
        const OrderedObjectSet &set = *sets[s];
        for (qsizetype i = index.sizes[s]; i < set.size(); ++i)
            add(set.begin()[i], placeOf(int(s), i));
        index.sizes[s] = set.size();
        index.generations[s] = set.generation();
    }
    for (qsizetype i = index.batchSize; i < batch.size(); ++i)
        add(batch.at(i), placeOf(3, i));
    index.batchSize = batch.size();
    index.batchRemovals = batchRemovals;
    return index;
}

void ManagedObjectContextPrivate::keepFirstPlaces(ChangedByEntity::Objects &objects)
{
    if (objects.once && objects.ordered)
        return;
    const auto byPlace = [](const auto &a, const auto &b) { return a.first < b.first; };
    if (!objects.ordered)
        std::stable_sort(objects.objects.begin(), objects.objects.end(), byPlace);
    objects.ordered = true;
    if (!objects.once) {
        // An object in two of the sets, or in the batch as well, keeps its first place.
        QSet<ManagedObject *> seen;
        seen.reserve(objects.objects.size());
        objects.objects.removeIf([&](const std::pair<qint64, ManagedObject *> &entry) {
            if (seen.contains(entry.second))
                return true;
            seen.insert(entry.second);
            return false;
        });
        objects.once = true;
    }
    objects.at.clear();
    objects.at.reserve(objects.objects.size());
    for (qsizetype i = 0; i < objects.objects.size(); ++i)
        objects.at.insert(objects.objects.at(i).second, i);
}

bool ManagedObjectContextPrivate::anyChangedObjectsOf(const EntityDescription *entity,
                                                      bool subentities) const
{
    if (!entity
        || (inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty() && batch.isEmpty()))
        return false;
    for (const ChangedByEntity::Objects &objects : changedObjectsByEntity().byEntity) {
        if (!objects.objects.isEmpty() && isOfKind(objects.entity, entity, subentities))
            return true;
    }
    return false;
}

QList<ManagedObject *> ManagedObjectContextPrivate::objectsOfEntityInSet(const QString &entityName,
                                                                         int set) const
{
    QList<ManagedObject *> result;
    const EntityDescription *entity = model.entityNamed(entityName);
    if (!entity || (set == 0 ? inserted : updated).isEmpty())
        return result;
    // The entries placed in the set asked for. An object in two sets may keep only its first
    // place: one inserted and updated then comes as inserted alone, which is what is asked.
    for (const ChangedByEntity::Objects &objects : changedObjectsByEntity().byEntity) {
        if (!isOfKind(objects.entity, entity, true))
            continue;
        for (const auto &[place, object] : objects.objects) {
            if ((place >> 48) != set)
                continue;
            const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
            if (set == 0 ? od->inserted && !od->deleted
                         : od->updated && !od->inserted && !od->deleted)
                result.append(object);
        }
    }
    return result;
}

bool ManagedObjectContextPrivate::anyChangedObjectsOfEntity(const FetchRequest &request) const
{
    return request.includesPendingChanges
        && anyChangedObjectsOf(model.entityNamed(request.entityName), request.includesSubentities);
}

QList<ManagedObject *>
ManagedObjectContextPrivate::changedObjectsOf(const EntityDescription *entity,
                                              bool subentities) const
{
    QList<ManagedObject *> result;
    if (!entity
        || (inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty() && batch.isEmpty()))
        return result;
    changedObjectsByEntity();
    QList<const QList<std::pair<qint64, ManagedObject *>> *> lists;
    for (ChangedByEntity::Objects &objects : changedByEntity.byEntity) {
        if (!isOfKind(objects.entity, entity, subentities))
            continue;
        keepFirstPlaces(objects);
        lists.append(&objects.objects);
    }
    if (lists.size() == 1) {
        result.reserve(lists.first()->size());
        for (const auto &[place, object] : *lists.first())
            result.append(object);
        return result;
    }
    // Objects of several entities: back into the walk's order.
    QList<std::pair<qint64, ManagedObject *>> merged;
    for (const auto *list : std::as_const(lists))
        merged += *list;
    std::sort(merged.begin(), merged.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    result.reserve(merged.size());
    for (const auto &[place, object] : std::as_const(merged))
        result.append(object);
    return result;
}

std::optional<QList<ManagedObject *>>
ManagedObjectContextPrivate::changedObjectsWithValue(const EntityDescription *entity,
                                                     bool subentities, const QString &attribute,
                                                     const QVariant &value) const
{
    const std::optional<QByteArray> key
        = valueKey(ManagedObjectKeyValueAccess::shared().comparableValue(value));
    if (!entity || !key)
        return std::nullopt;
    ChangedByEntity &index = changedByEntity;
    changedObjectsByEntity();
    // Objects written since they were filed are filed again under their values now.
    for (ManagedObject *object : std::exchange(valueWrites, {})) {
        ManagedObjectPrivate::get(object)->valueWriteQueued = false;
        for (ChangedByEntity::ValueIndex &values : index.valueIndexes) {
            if (values.entity == &object->entity() && values.filed.contains(object))
                fileByValue(values, object);
        }
    }
    QList<ManagedObject *> result;
    for (ChangedByEntity::Objects &objects : index.byEntity) {
        if (!isOfKind(objects.entity, entity, subentities))
            continue;
        keepFirstPlaces(objects);
        ChangedByEntity::ValueIndex *values = nullptr;
        for (ChangedByEntity::ValueIndex &candidate : index.valueIndexes) {
            if (candidate.entity == objects.entity && candidate.attribute == attribute) {
                values = &candidate;
                break;
            }
        }
        if (!values) {
            const auto &attributes = objects.entity->attributes();
            const auto found = std::find_if(
                attributes.cbegin(), attributes.cend(),
                [&](const AttributeDescription &a) { return a.name() == attribute; });
            if (found == attributes.cend())
                return std::nullopt; // the predicate reads nil there: judge every object
            index.valueIndexes.append(
                { objects.entity, attribute, int(found - attributes.cbegin()), {}, {} });
            values = &index.valueIndexes.last();
            for (const auto &[place, object] : std::as_const(objects.objects))
                fileByValue(*values, object);
        }
        result += values->objects.value(*key);
        result += values->objects.value(unkeyedValue());
    }
    return result;
}

bool ManagedObjectContextPrivate::isChangedObjectOf(ManagedObject *object,
                                                    const EntityDescription *entity,
                                                    bool subentities) const
{
    const EntityDescription *own = &object->entity();
    if (!isOfKind(own, entity, subentities))
        return false;
    for (const ChangedByEntity::Objects &objects : changedByEntity.byEntity) {
        if (objects.entity == own)
            return objects.once && objects.at.contains(object);
    }
    return false;
}

QList<ManagedObject *>
ManagedObjectContextPrivate::changedObjectsOfEntity(const FetchRequest &request) const
{
    if (!request.includesPendingChanges)
        return {};
    return changedObjectsOf(model.entityNamed(request.entityName), request.includesSubentities);
}

QList<ObjectID> ManagedObjectContextPrivate::mergeChanges(const FetchRequest &request,
                                                          const QList<ObjectID> &ids,
                                                          const QList<ManagedObject *> &changed,
                                                          bool anyChanged)
{
    // The changed objects that match and are not in the answer are added: in key order, those
    // inserted here last, so that added objects and ties of the sort below come out the same
    // way every time.
    const auto tieOrder = [](const ManagedObject *a, const ManagedObject *b) {
        const ManagedObjectPrivate *ad = ManagedObjectPrivate::get(a);
        const ManagedObjectPrivate *bd = ManagedObjectPrivate::get(b);
        const bool aNew = ad->inserted && !ad->deleted, bNew = bd->inserted && !bd->deleted;
        if (aNew != bNew)
            return bNew;
        return ad->objectID < bd->objectID;
    };
    QList<ObjectID> result = ids;
    const QSet<ObjectID> present(result.cbegin(), result.cend());
    const ManagedObjectKeyValueAccess &access = ManagedObjectKeyValueAccess::shared();
    QList<ManagedObject *> adding;
    QSet<ObjectID> leaving;
    for (ManagedObject *object : changed) {
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        const bool matches = !od->deleted && !od->removed
            && request.predicate.evaluate(objectVariant(object), access);
        if (matches && !present.contains(od->objectID))
            adding.append(object);
        else if (!matches && present.contains(od->objectID))
            leaving.insert(od->objectID);
    }
    if (!leaving.isEmpty()) // the first of each
        result.removeIf([&](const ObjectID &id) { return leaving.remove(id); });
    // Changed objects mostly come in that order already (inserted one after another): a stable
    // sort leaves sorted objects as they are, so only a list out of order is sorted.
    if (!std::is_sorted(adding.cbegin(), adding.cend(), tieOrder))
        std::stable_sort(adding.begin(), adding.end(), tieOrder);
    for (ManagedObject *object : std::as_const(adding))
        result.append(object->objectID());
    if (!request.sortDescriptors.isEmpty() && (anyChanged || !changed.isEmpty())) {
        // The sort is stable: ties keep the store's key order, objects inserted here after
        // the others (also in key order, which is the order they were inserted in).
        QList<ManagedObject *> ordered;
        ordered.reserve(result.size());
        for (const ObjectID &id : std::as_const(result)) {
            if (ManagedObject *object = q->objectWithID(id))
                ordered.append(object);
        }
        if (!std::is_sorted(ordered.cbegin(), ordered.cend(), tieOrder))
            std::stable_sort(ordered.begin(), ordered.end(), tieOrder);
        QVariantList objects;
        objects.reserve(ordered.size());
        for (ManagedObject *object : std::as_const(ordered))
            objects.append(objectVariant(object));
        SortDescriptor::sortObjects(objects, request.sortDescriptors, access);
        result.clear();
        for (const QVariant &object : std::as_const(objects)) {
            if (ManagedObject *managed = objectCast<ManagedObject>(object))
                result.append(managed->objectID());
        }
    }
    if (request.fetchOffset > 0)
        result = result.mid(qsizetype(request.fetchOffset));
    if (request.fetchLimit > 0 && result.size() > request.fetchLimit)
        result.resize(qsizetype(request.fetchLimit));
    return result;
}

std::optional<QList<ObjectID>>
ManagedObjectContextPrivate::fetchIDsIncludingPending(const FetchRequest &request, Error *error,
                                                      QList<StoreRow> *storeRows)
{
    if (request.includesPendingChanges)
        applyPendingDeletes();
    FetchRequest base = request;
    base.predicate = predicateWithObjectIDs(request.predicate);
    const EntityDescription *entity
        = request.includesPendingChanges ? model.entityNamed(request.entityName) : nullptr;
    const bool anyChanged = anyChangedObjectsOf(entity, request.includesSubentities);
    const QList<Predicate> probes = relatedChangeProbes(request);
    if (!anyChanged && probes.isEmpty())
        return fetchIDsBelow(base, error, storeRows);
    base.fetchLimit = 0;
    base.fetchOffset = 0;
    // An equality on an attribute looks the changed objects that may match up by their value;
    // the others are judged one by one.
    std::optional<QList<ManagedObject *>> lookedUp;
    if (anyChanged && probes.isEmpty()) {
        if (const auto equality = equalityOnAttribute(request.predicate, *entity)) {
            lookedUp = changedObjectsWithValue(entity, request.includesSubentities, equality->first,
                                               equality->second);
        }
    }
    QList<ManagedObject *> changed = lookedUp
        ? QList<ManagedObject *>()
        : changedObjectsOf(entity, request.includesSubentities);
    const std::optional<QList<ObjectID>> ids = fetchIDsBelow(base, error, storeRows);
    if (!ids)
        return std::nullopt;
    if (lookedUp) {
        // Those that may match, and the changed objects of the answer below (which may no
        // longer match): the others neither match nor are in the answer.
        QSet<ManagedObject *> seen;
        seen.reserve(lookedUp->size());
        for (ManagedObject *object : std::as_const(*lookedUp)) {
            if (!seen.contains(object)) {
                seen.insert(object);
                changed.append(object);
            }
        }
        for (const ObjectID &id : std::as_const(*ids)) {
            ManagedObject *object = registered.value(id);
            if (object && !seen.contains(object)
                && isChangedObjectOf(object, entity, request.includesSubentities)) {
                seen.insert(object);
                changed.append(object);
            }
        }
    }
    if (!probes.isEmpty()) {
        // Unchanged objects whose related objects changed here are judged here too.
        const std::optional<QList<ManagedObject *>> reaching
            = objectsReachingChanges(base, probes, changed, error);
        if (!reaching)
            return std::nullopt;
        changed += *reaching;
    }
    return mergeChanges(request, *ids, changed, anyChanged);
}

std::optional<QList<ObjectID>> ManagedObjectContext::fetchObjectIDs(const FetchRequest &request,
                                                                    Error *error)
{
    return d->fetchIDsIncludingPending(request, error);
}

std::optional<QList<ManagedObject *>> ManagedObjectContext::fetch(const FetchRequest &request,
                                                                  Error *error)
{
    if (request.includesPendingChanges)
        d->applyPendingDeletes();
    // Straight from the store's rows when nothing here changes the answer: one query fills
    // every object.
    if (!d->parent && !request.returnsObjectsAsFaults && !d->anyChangedObjectsOfEntity(request)
        && d->relatedChangeProbes(request).isEmpty()) {
        PersistentStore *target = d->store();
        if (!target) {
            setError(error, noStoreError());
            return std::nullopt;
        }
        FetchRequest base = request;
        base.propertiesToFetch.clear();
        base.predicate = predicateWithObjectIDs(request.predicate);
        // The objects are filled as the store reads their rows; they awake once the store is
        // free again, since awakeFromFetch() may use it.
        QList<ManagedObject *> result;
        QList<ManagedObject *> filled;
        QString lastName; // interned entity names: the last one is known by its characters
        const EntityDescription *lastEntity = nullptr;
        const auto fill = [&](StoreRow &row) {
            ManagedObject *object = d->registered.value(row.objectID);
            if (object && !object->isFault()) {
                result.append(object);
                return;
            }
            const QString name = row.objectID.entityName();
            if (!lastEntity || name.constData() != lastName.constData()
                || name.size() != lastName.size()) {
                lastEntity = d->model.entityNamed(name);
                lastName = name;
            }
            if (!lastEntity)
                return;
            if (!object) {
                object = d->makeObject(*lastEntity);
                d->registerObject(object, row.objectID);
            }
            ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
            od->fault = false;
            od->prefetched = false;
            od->takeRow(row.values);
            filled.append(object);
            result.append(object);
        };
        bool fetched = false;
        target->coordinator()->performAndWait(
            [&] { fetched = target->sqliteStore().visitRows(base, fill, error); });
        if (!fetched)
            return std::nullopt;
        for (ManagedObject *object : std::as_const(filled))
            object->awakeFromFetch();
        return result;
    }
    // A root context takes the rows with the IDs: the faults keep their values until first
    // access, which then needs no query of its own. A child that fills its objects takes the
    // rows of those no context above it holds, instead of asking for them again by ID.
    QList<StoreRow> rows;
    std::shared_ptr<const std::atomic<quint64>> counter;
    quint64 before = 0;
    // Not for a limited fetch: where a context of the chain has changes of the entity the store
    // is asked without the limit, and its rows would then be read for every match.
    const bool rowsFromBelow = d->parent && !request.returnsObjectsAsFaults
        && request.fetchLimit == 0 && request.fetchOffset == 0;
    if (!d->parent && request.returnsObjectsAsFaults) {
        if (PersistentStore *target = d->store()) {
            counter = target->sqliteStore().changeCounter();
            // Read before the query: a save meanwhile leaves the rows newer than the count,
            // which only costs a query later.
            before = counter ? counter->load() : 0;
        }
    }
    const std::optional<QList<ObjectID>> ids
        = d->fetchIDsIncludingPending(request, error, counter || rowsFromBelow ? &rows : nullptr);
    if (!ids)
        return std::nullopt;
    if (!rows.isEmpty() && !rowsFromBelow) {
        if (d->prefetchCounter && d->prefetchCounter != counter) {
            // Another store's counts say nothing about the values fetched from the last one.
            for (ManagedObject *object : std::as_const(d->registered))
                ManagedObjectPrivate::get(object)->prefetched = false;
        }
        d->prefetchCounter = counter;
        for (const StoreRow &row : std::as_const(rows)) {
            ManagedObject *object = d->registered.value(row.objectID);
            if (object && !object->isFault())
                continue;
            if (!object) {
                const EntityDescription *entity = d->model.entityNamed(row.objectID.entityName());
                if (!entity || entity->isAbstract())
                    continue;
                object = d->makeObject(*entity);
                d->registerObject(object, row.objectID);
            }
            ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
            od->fault = true;
            od->applyRow(row.values);
            od->prefetched = true;
            od->prefetchedAt = before;
        }
    }
    QList<ManagedObject *> result;
    result.reserve(ids->size());
    for (const ObjectID &id : *ids) {
        if (ManagedObject *object = objectWithID(id))
            result.append(object);
    }
    // Filled once every object is registered: the faults fetched together then fire in batches
    // of neighbouring keys through a parent, not one visit to it each.
    if (!request.returnsObjectsAsFaults) {
        if (!rows.isEmpty()) {
            // The faults the rows answer take them, as their firing would have read them from
            // the store; they awake once all are filled.
            QHash<ObjectID, qsizetype> rowOf;
            rowOf.reserve(rows.size());
            for (qsizetype i = 0; i < rows.size(); ++i)
                rowOf.insert(rows.at(i).objectID, i);
            QList<ManagedObject *> filled;
            filled.reserve(result.size());
            for (ManagedObject *object : std::as_const(result)) {
                ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
                if (!od->fault || od->prefetched || od->deleted || od->removed
                    || od->context != this)
                    continue;
                const auto found = rowOf.constFind(od->objectID);
                if (found == rowOf.cend())
                    continue;
                od->fault = false;
                od->takeRow(rows[*found].values);
                filled.append(object);
            }
            for (ManagedObject *object : std::as_const(filled))
                object->awakeFromFetch();
        }
        for (ManagedObject *object : std::as_const(result))
            ManagedObjectPrivate::get(object)->ensureLoaded();
    }
    return result;
}

std::optional<qint64> ManagedObjectContextPrivate::countBelow(const FetchRequest &request,
                                                              Error *error)
{
    if (parent) {
        std::optional<qint64> result;
        ManagedObjectContext *parentContext = parent.get();
        parentContext->performAndWait([&] { result = parentContext->count(request, error); });
        return result;
    }
    PersistentStore *target = store();
    if (!target) {
        setError(error, noStoreError());
        return std::nullopt;
    }
    std::optional<qint64> result;
    target->coordinator()->performAndWait(
        [&] { result = target->sqliteStore().countForFetchRequest(request, error); });
    return result;
}

std::optional<qint64> ManagedObjectContext::count(const FetchRequest &request, Error *error)
{
    if (request.includesPendingChanges)
        d->applyPendingDeletes();
    FetchRequest base = request;
    base.predicate = predicateWithObjectIDs(request.predicate);
    base.sortDescriptors.clear();
    QList<ManagedObject *> judged = d->changedObjectsOfEntity(request);
    const QList<Predicate> probes = d->relatedChangeProbes(request);
    if (judged.isEmpty() && probes.isEmpty())
        return d->countBelow(base, error);
    if (request.fetchLimit > 0 || request.fetchOffset > 0) {
        const std::optional<QList<ObjectID>> ids = d->fetchIDsIncludingPending(request, error);
        if (!ids)
            return std::nullopt;
        return qint64(ids->size());
    }

    // The count below, corrected by the objects judged here: each one that matches here and
    // not below adds one, each one that matches below and not here takes one away. Which of
    // them match below is one fetch of their IDs, so the count costs what the change costs.
    if (!probes.isEmpty()) {
        const std::optional<QList<ManagedObject *>> reaching
            = d->objectsReachingChanges(base, probes, judged, error);
        if (!reaching)
            return std::nullopt;
        judged += *reaching;
    }
    const std::optional<qint64> below = d->countBelow(base, error);
    if (!below)
        return std::nullopt;
    // An object inserted here since the last save has no row below: only the others are asked
    // for (an import's count would otherwise list every object it made).
    QList<ObjectID> judgedIDs;
    judgedIDs.reserve(judged.size());
    for (ManagedObject *object : std::as_const(judged)) {
        if (!ManagedObjectPrivate::get(object)->inserted)
            judgedIDs.append(object->objectID());
    }
    QSet<ObjectID> belowSet;
    if (!judgedIDs.isEmpty()) {
        const Predicate listed
            = Predicate::comparison(Expression::evaluatedObject(), Predicate::Operator::In,
                                    Expression::constant(QVariant::fromValue(judgedIDs)));
        FetchRequest membership = base;
        membership.predicate
            = base.predicate.isNull() || base.predicate.kind() == Predicate::Kind::True
            ? listed
            : Predicate::andPredicate({ base.predicate, listed });
        const std::optional<QList<ObjectID>> matchingBelow = d->fetchIDsBelow(membership, error);
        if (!matchingBelow)
            return std::nullopt;
        belowSet = QSet<ObjectID>(matchingBelow->cbegin(), matchingBelow->cend());
    }
    const ManagedObjectKeyValueAccess &access = ManagedObjectKeyValueAccess::shared();
    qint64 total = *below;
    for (ManagedObject *object : std::as_const(judged)) {
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        const bool matches = !od->deleted && !od->removed
            && request.predicate.evaluate(objectVariant(object), access);
        total += qint64(matches) - qint64(belowSet.contains(od->objectID));
    }
    return total;
}

std::optional<QList<StoreRow>> ManagedObjectContext::fetchDictionaries(const FetchRequest &request,
                                                                       Error *error)
{
    PersistentStore *target = d->store();
    if (!target) {
        setError(error, noStoreError());
        return std::nullopt;
    }
    FetchRequest base = request;
    base.predicate = predicateWithObjectIDs(request.predicate);
    std::optional<QList<StoreRow>> rows;
    target->coordinator()->performAndWait(
        [&] { rows = target->sqliteStore().fetchRows(base, error); });
    return rows;
}

// --- rows with pending changes ---------------------------------------------------------------

namespace {

// The stored form of \a path (a property or a key path through to-ones) of a live object:
// attributes as their state holds them (the stored form), to-ones as object IDs; invalid for a
// nil value on the way.
QVariant rowValue(ManagedObject *object, const QString &path)
{
    // A plain attribute, the common case of the overlays, is read without splitting its path.
    if (!path.contains(QLatin1Char('.'))) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        od->ensureLoaded();
        if (const int attribute = od->attributeIndex(path); attribute >= 0)
            return od->values.attributes.value(attribute);
    }
    const QStringList parts = path.split(QLatin1Char('.'));
    for (qsizetype i = 0; object && i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        const bool last = i == parts.size() - 1;
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        od->ensureLoaded();
        const int attribute = od->attributeIndex(part);
        if (attribute >= 0)
            return last ? od->values.attributes.value(attribute) : QVariant();
        const RelationshipDescription *relationship = object->entity().relationshipNamed(part);
        if (!relationship || relationship->isToMany())
            return {};
        ManagedObject *next = object->toOne(part);
        if (last)
            return next ? QVariant::fromValue(next->objectID()) : QVariant();
        object = next;
    }
    return {};
}

// The keys of the rows of one entity and where each is read: an attribute by its place, a
// to-one by its name, any other key path through rowValue(). Made once per entity of a fetch.
struct RowPlan
{
    struct Key
    {
        QString name;
        int attribute = -1;
        bool toOne = false;
    };
    const EntityDescription *entity = nullptr;
    QList<Key> keys;

    void prepare(const EntityDescription &of, const FetchRequest &request)
    {
        if (entity == &of)
            return;
        entity = &of;
        keys.clear();
        QStringList names = request.propertiesToFetch;
        if (names.isEmpty()) {
            for (const AttributeDescription &attribute : of.attributes()) {
                if (!attribute.isTransient())
                    names.append(attribute.name());
            }
            for (const RelationshipDescription &relationship : of.relationships()) {
                if (!relationship.isToMany())
                    names.append(relationship.name());
            }
        }
        for (const QString &name : std::as_const(names)) {
            Key key { name };
            if (const AttributeDescription *attribute = of.attributeNamed(name))
                key.attribute = int(attribute - of.attributes().data());
            else if (const RelationshipDescription *relationship = of.relationshipNamed(name))
                key.toOne = !relationship->isToMany();
            keys.append(key);
        }
    }
};

StoreRow rowOfObject(ManagedObject *object, RowPlan &plan, const FetchRequest &request)
{
    StoreRow row;
    row.objectID = object->objectID();
    ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
    plan.prepare(*od->entity, request);
    od->ensureLoaded();
    row.values.reserve(plan.keys.size());
    for (const RowPlan::Key &key : std::as_const(plan.keys)) {
        QVariant value;
        if (key.attribute >= 0) {
            value = od->values.attributes.value(key.attribute);
        } else if (key.toOne) {
            const ObjectID destination = object->toOneObjectID(key.name);
            if (!destination.isNull())
                value = QVariant::fromValue(destination);
        } else {
            value = rowValue(object, key.name);
        }
        if (value.isValid())
            row.values.insert(key.name, value);
    }
    return row;
}

} // namespace

std::optional<QList<StoreRow>>
ManagedObjectContextPrivate::fetchRowsIncludingPending(const FetchRequest &request, Error *error)
{
    applyPendingDeletes();
    const QList<ManagedObject *> changed = changedObjectsOfEntity(request);
    std::optional<QList<StoreRow>> rows;
    if (parent) {
        ManagedObjectContext *parentContext = parent.get();
        parentContext->performAndWait([&] {
            rows = ManagedObjectContextPrivate::get(parentContext)
                       ->fetchRowsIncludingPending(request, error);
        });
    } else {
        rows = q->fetchDictionaries(request, error);
    }
    if (!rows || changed.isEmpty())
        return rows;

    QHash<ObjectID, qsizetype> positions;
    positions.reserve(rows->size());
    for (qsizetype i = 0; i < rows->size(); ++i)
        positions.insert(rows->at(i).objectID, i);
    QList<bool> dropped(rows->size(), false);
    QList<StoreRow> current;
    current.reserve(changed.size());
    RowPlan plan;
    const ManagedObjectKeyValueAccess &access = ManagedObjectKeyValueAccess::shared();
    for (ManagedObject *object : changed) {
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        if (!positions.isEmpty()) {
            if (const auto found = positions.constFind(od->objectID); found != positions.cend())
                dropped[found.value()] = true;
        }
        if (!od->deleted && !od->removed
            && (request.predicate.isNull()
                || request.predicate.evaluate(objectVariant(object), access)))
            current.append(rowOfObject(object, plan, request));
    }
    QList<StoreRow> result;
    result.reserve(rows->size() + current.size());
    for (qsizetype i = 0; i < rows->size(); ++i) {
        if (!dropped.at(i))
            result.append(std::move((*rows)[i]));
    }
    result.append(std::move(current));
    return result;
}

std::optional<QList<StoreRow>>
ManagedObjectContext::fetchDictionariesIncludingPendingChanges(const FetchRequest &request,
                                                               Error *error)
{
    TAVREL_PARAMETER_ASSERT(request.sortDescriptors.isEmpty() && request.fetchLimit == 0
                            && request.fetchOffset == 0);
    FetchRequest pending = request;
    pending.includesPendingChanges = true;
    // A predicate over the objects' own values is answered at each level as it stands: the
    // store runs it, and the objects changed above it are judged by it.
    if (request.predicate.isNull()
        || ManagedObjectContextPrivate::readsOwnValuesOnly(request.predicate))
        return d->fetchRowsIncludingPending(pending, error);
    // Which objects match is the object fetch's to say (it also judges objects whose related
    // objects changed); the rows of all objects of the entity give their values.
    FetchRequest all = pending;
    all.predicate = Predicate();
    std::optional<QList<StoreRow>> rows = d->fetchRowsIncludingPending(all, error);
    if (!rows)
        return std::nullopt;
    const std::optional<QList<ObjectID>> ids = d->fetchIDsIncludingPending(pending, error);
    if (!ids)
        return std::nullopt;
    const QSet<ObjectID> wanted(ids->cbegin(), ids->cend());
    rows->removeIf([&](const StoreRow &row) { return !wanted.contains(row.objectID); });
    return rows;
}

void ManagedObjectContextPrivate::addPendingToOneIDs(const FetchRequest &request,
                                                     const QStringList &toOnes,
                                                     QSet<ObjectID> &changedIDs,
                                                     StoreIDRows &current)
{
    applyPendingDeletes();
    const QList<ManagedObject *> changed = changedObjectsOfEntity(request);
    if (parent) {
        ManagedObjectContext *parentContext = parent.get();
        parentContext->performAndWait([&] {
            ManagedObjectContextPrivate::get(parentContext)
                ->addPendingToOneIDs(request, toOnes, changedIDs, current);
        });
    }
    if (changed.isEmpty())
        return;
    // This level's changes replace what the levels below made of the same objects.
    QSet<ObjectID> ownIDs;
    ownIDs.reserve(changed.size());
    for (ManagedObject *object : changed)
        ownIDs.insert(ManagedObjectPrivate::get(object)->objectID);
    const std::size_t width = std::size_t(toOnes.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < current.objectIDs.size(); ++i) {
        if (ownIDs.contains(current.objectIDs[i]))
            continue;
        if (kept != i) {
            current.objectIDs[kept] = current.objectIDs[i];
            std::copy_n(current.toOnes.begin() + std::ptrdiff_t(i * width), width,
                        current.toOnes.begin() + std::ptrdiff_t(kept * width));
        }
        ++kept;
    }
    current.objectIDs.resize(kept);
    current.toOnes.resize(kept * width);
    for (ManagedObject *object : changed) {
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        changedIDs.insert(od->objectID);
        if (od->deleted || od->removed)
            continue;
        current.objectIDs.push_back(od->objectID);
        // A name that is no to-one leaves a null ID here: the store refuses the request.
        for (const QString &toOne : toOnes) {
            const RelationshipDescription *relationship = od->entity->relationshipNamed(toOne);
            current.toOnes.push_back(relationship && !relationship->isToMany()
                                         ? object->toOneObjectID(toOne)
                                         : ObjectID());
        }
    }
}

std::optional<StoreIDRows>
ManagedObjectContextPrivate::fetchToOneIDsIncludingPending(const FetchRequest &request,
                                                           const QStringList &toOnes, Error *error)
{
    // The pending changes first, each level on its queue (a main context's on the main thread);
    // then the store's rows, read on this thread. A save in between would lay pending values it
    // has overtaken over its rows: then both are read again (after a few tries the rows are
    // taken as they are, the later changes showing as saved).
    constexpr int Tries = 3;
    QSet<ObjectID> changedIDs;
    StoreIDRows current;
    std::optional<StoreIDRows> rows;
    for (int attempt = 1;; ++attempt) {
        changedIDs.clear();
        current = {};
        current.width = toOnes.size();
        PersistentStore *target = store();
        std::shared_ptr<const std::atomic<quint64>> counter;
        quint64 counted = 0;
        if (target) {
            target->coordinator()->performAndWait([&] {
                counter = target->sqliteStore().changeCounter();
                if (counter)
                    counted = counter->load();
            });
        }
        addPendingToOneIDs(request, toOnes, changedIDs, current);
        if (!target) {
            setError(error, noStoreError());
            return std::nullopt;
        }
        bool overtaken = false;
        target->coordinator()->performAndWait([&] {
            overtaken = attempt < Tries && counter && counter->load() != counted;
            if (!overtaken)
                rows = target->sqliteStore().fetchToOneIDRows(request.entityName, toOnes, error);
        });
        if (!overtaken)
            break;
    }
    if (!rows || changedIDs.isEmpty())
        return rows;

    // The changed objects are few beside the rows: their IDs are hashed, and the rows kept are
    // moved up in place.
    const std::size_t width = std::size_t(rows->width);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows->objectIDs.size(); ++i) {
        if (changedIDs.contains(rows->objectIDs[i]))
            continue;
        if (kept != i) {
            rows->objectIDs[kept] = rows->objectIDs[i];
            std::copy_n(rows->toOnes.begin() + std::ptrdiff_t(i * width), width,
                        rows->toOnes.begin() + std::ptrdiff_t(kept * width));
        }
        ++kept;
    }
    rows->objectIDs.resize(kept);
    rows->toOnes.resize(kept * width);
    rows->objectIDs.insert(rows->objectIDs.end(), current.objectIDs.begin(),
                           current.objectIDs.end());
    rows->toOnes.insert(rows->toOnes.end(), current.toOnes.begin(), current.toOnes.end());
    return rows;
}

std::optional<StoreIDRows>
ManagedObjectContext::fetchToOneIDsIncludingPendingChanges(const QString &entityName,
                                                           const QStringList &toOnes, Error *error)
{
    FetchRequest request(entityName);
    request.includesPendingChanges = true;
    return d->fetchToOneIDsIncludingPending(request, toOnes, error);
}

namespace {

// The stored rows of fetchDataRowsIncludingPendingChanges() (\a context is a root context). The
// rows found for each value are kept while the store's change counter stands, so the saves of a
// chain that check the same values (a child's, then its parent's) read the store once.
std::optional<QList<StoreRow>> storedDataRows(ManagedObjectContext *context,
                                              const QStringList &entityNames,
                                              const QString &attribute,
                                              const QSet<QByteArray> &values, Error *error)
{
    ManagedObjectContextPrivate *d = ManagedObjectContextPrivate::get(context);
    std::shared_ptr<const std::atomic<quint64>> counter;
    if (PersistentStore *target = d->store())
        counter = target->sqliteStore().changeCounter();
    auto &cache = d->storedRowsByValue;
    if (!cache || !counter || cache->counter != counter || cache->at != counter->load()
        || cache->attribute != attribute || cache->entityNames != entityNames) {
        cache.reset();
        if (counter)
            cache = ManagedObjectContextPrivate::StoredRowsByValue { counter,   counter->load(),
                                                                     attribute, entityNames,
                                                                     {},        {} };
    }
    // Sets are shared rather than hashed anew where nothing was asked before, or everything new.
    QSet<QByteArray> missing;
    if (!cache || cache->asked.isEmpty()) {
        missing = values;
    } else {
        for (const QByteArray &value : values) {
            if (!cache->asked.contains(value))
                missing.insert(value);
        }
    }
    std::optional<QList<StoreRow>> rows;
    rows.emplace();
    if (!missing.isEmpty()) {
        // One read transaction for every entity; see SQLiteStore::rowsWithBinaryValues().
        PersistentStore *target = d->store();
        if (!target) {
            setError(error, noStoreError());
            return std::nullopt;
        }
        target->coordinator()->performAndWait([&] {
            rows = target->sqliteStore().rowsWithBinaryValues(entityNames, attribute, missing,
                                                              error);
        });
        if (!rows)
            return std::nullopt;
    }
    if (!cache)
        return rows;
    // What the store just answered is kept by value; the values asked before come from what was
    // kept for them.
    for (const StoreRow &row : std::as_const(*rows))
        cache->rows[row.values.value(attribute).toByteArray()].append(row);
    if (cache->asked.isEmpty())
        cache->asked = missing;
    else
        cache->asked.unite(missing);
    if (missing.size() == values.size())
        return rows;
    for (const QByteArray &value : values) {
        if (missing.contains(value))
            continue;
        if (const auto found = cache->rows.constFind(value); found != cache->rows.cend())
            rows->append(*found);
    }
    return rows;
}

// fetchDataValuesIncludingPendingChanges() at the level of \a context and below.
std::optional<QList<DataValueRow>>
dataRowsIncludingPending(ManagedObjectContext *context, const QStringList &entityNames,
                         const QString &attribute, const QSet<QByteArray> &values, Error *error)
{
    ManagedObjectContextPrivate *d = ManagedObjectContextPrivate::get(context);
    d->applyPendingDeletes();
    // An updated object whose value of \a attribute is still the one it was saved or loaded
    // with keeps the row of the level below (its change lies elsewhere, as a new link in an
    // inverse to-many): that row is neither dropped nor laid anew.
    const auto keepsItsRow = [&](const ManagedObjectPrivate *od) {
        if (od->inserted || od->deleted || od->removed || od->inBatch || od->fault
            || !od->committed)
            return false;
        const int index = od->attributeIndex(attribute);
        if (index < 0 || index >= od->committed->attributes.size()
            || index >= od->values.attributes.size())
            return false;
        const QVariant &saved = od->committed->attributes.at(index);
        const QVariant &current = od->values.attributes.at(index);
        return isNil(saved) ? isNil(current) : !isNil(current) && saved == current;
    };
    // The objects of the entities changed here, each once (the context keeps them by entity).
    QList<ManagedObject *> changed;
    for (const QString &name : entityNames) {
        const EntityDescription *entity = d->model.entityNamed(name);
        if (!entity)
            continue;
        const QList<ManagedObject *> objects = d->changedObjectsOf(entity, false);
        if (changed.isEmpty() && !objects.isEmpty())
            changed.reserve(objects.size());
        for (ManagedObject *object : objects) {
            if (!keepsItsRow(ManagedObjectPrivate::get(object)))
                changed.append(object);
        }
    }
    // The updated objects come first, then the inserted, deleted and batched ones, as the
    // rows have always come.
    std::stable_partition(changed.begin(), changed.end(), [](ManagedObject *object) {
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        return od->updated && !od->inserted;
    });

    std::optional<QList<DataValueRow>> rows;
    if (d->parent) {
        ManagedObjectContext *parentContext = d->parent.get();
        parentContext->performAndWait([&] {
            rows = dataRowsIncludingPending(parentContext, entityNames, attribute, values, error);
        });
    } else {
        const std::optional<QList<StoreRow>> stored
            = storedDataRows(context, entityNames, attribute, values, error);
        if (stored) {
            rows.emplace();
            rows->reserve(stored->size() + changed.size());
            for (const StoreRow &row : *stored)
                rows->append({ row.objectID, row.values.value(attribute).toByteArray() });
        }
    }
    if (!rows || changed.isEmpty())
        return rows;

    // Only rows from below are hashed by their objects: a new project has none.
    if (!rows->isEmpty()) {
        QSet<ObjectID> changedIDs;
        changedIDs.reserve(changed.size());
        for (ManagedObject *object : std::as_const(changed))
            changedIDs.insert(ManagedObjectPrivate::get(object)->objectID);
        rows->removeIf([&](const DataValueRow &row) { return changedIDs.contains(row.objectID); });
    }
    rows->reserve(rows->size() + changed.size());
    // The attribute's place is looked up once per entity.
    const EntityDescription *lastEntity = nullptr;
    int index = -1;
    for (ManagedObject *object : std::as_const(changed)) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        if (od->deleted || od->removed)
            continue;
        if (od->entity != lastEntity) {
            lastEntity = od->entity;
            index = od->attributeIndex(attribute);
        }
        if (index < 0)
            continue;
        od->ensureLoaded();
        const QVariant value = od->values.attributes.value(index);
        if (!value.isValid() || isNil(value))
            continue;
        QByteArray data = value.toByteArray();
        if (values.contains(data))
            rows->append({ od->objectID, std::move(data) });
    }
    return rows;
}

} // namespace

QList<ManagedObject *> insertedObjectsOfEntity(ManagedObjectContext *context,
                                               const QString &entityName)
{
    return ManagedObjectContextPrivate::get(context)->objectsOfEntityInSet(entityName, 0);
}

QList<ManagedObject *> updatedObjectsOfEntity(ManagedObjectContext *context,
                                              const QString &entityName)
{
    return ManagedObjectContextPrivate::get(context)->objectsOfEntityInSet(entityName, 1);
}

std::optional<QList<DataValueRow>>
fetchDataValuesIncludingPendingChanges(ManagedObjectContext *context,
                                       const QStringList &entityNames, const QString &attribute,
                                       const QSet<QByteArray> &values, Error *error)
{
    if (values.isEmpty() || entityNames.isEmpty())
        return QList<DataValueRow>();
    return dataRowsIncludingPending(context, entityNames, attribute, values, error);
}

std::optional<QList<StoreRow>> fetchDataRowsIncludingPendingChanges(ManagedObjectContext *context,
                                                                    const QStringList &entityNames,
                                                                    const QString &attribute,
                                                                    const QSet<QByteArray> &values,
                                                                    Error *error)
{
    const std::optional<QList<DataValueRow>> found
        = fetchDataValuesIncludingPendingChanges(context, entityNames, attribute, values, error);
    if (!found)
        return std::nullopt;
    QList<StoreRow> rows;
    rows.reserve(found->size());
    for (const DataValueRow &row : *found) {
        StoreRow made { row.objectID, {} };
        made.values.insert(attribute, row.value);
        rows.append(std::move(made));
    }
    return rows;
}

} // namespace Platform

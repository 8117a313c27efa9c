#include "Platform/ObjectStore/ManagedObjectContext.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/Expression.h"
#include "Platform/ObjectStore/ManagedObjectContext_p.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include <QScopeGuard>

#include <algorithm>
#include <limits>
#include <vector>

namespace Platform {

QList<ManagedObject *> sortedByID(const OrderedObjectSet &objects)
{
    // Sorted as (key, object) pairs: each object is looked at once, and the sort runs over
    // contiguous memory. Keys differ within one entity tree; equal keys of different trees
    // fall back to the whole ID.
    struct Entry
    {
        qint64 key;
        ManagedObject *object;
    };
    const auto before = [](const Entry &a, const Entry &b) {
        if (a.key != b.key)
            return a.key < b.key;
        return ManagedObjectPrivate::get(a.object)->objectID
            < ManagedObjectPrivate::get(b.object)->objectID;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(objects.size()));
    qint64 lowest = std::numeric_limits<qint64>::max(),
           highest = std::numeric_limits<qint64>::min();
    // The set keeps the order objects were added in: new objects of one entity tree, inserted
    // one after another, come with rising keys and need no sorting at all.
    bool ascending = true;
    for (ManagedObject *object : objects) {
        const qint64 key = ManagedObjectPrivate::get(object)->objectID.key();
        ascending = ascending && (entries.empty() || entries.back().key < key);
        entries.push_back({ key, object });
        lowest = std::min(lowest, key);
        highest = std::max(highest, key);
    }
    if (ascending)
        return objects.values();
    // The new objects of one save mostly have keys that follow one another: when the keys lie
    // close together, each entry goes straight to its place by key (a count per key, then the
    // first place of each), and only entries of equal keys are sorted among themselves.
    constexpr size_t PlacedFrom = 256;
    const size_t count = entries.size();
    if (count >= PlacedFrom && quint64(highest) - quint64(lowest) < 4 * quint64(count)) {
        std::vector<quint32> places(size_t(highest - lowest) + 2, 0);
        for (const Entry &entry : entries)
            ++places[size_t(entry.key - lowest) + 1];
        for (size_t i = 1; i < places.size(); ++i)
            places[i] += places[i - 1];
        std::vector<Entry> placed(count);
        for (const Entry &entry : entries)
            placed[places[size_t(entry.key - lowest)]++] = entry;
        for (size_t first = 0; first < count;) {
            size_t end = first + 1;
            while (end < count && placed[end].key == placed[first].key)
                ++end;
            if (end - first > 1)
                std::sort(placed.begin() + qsizetype(first), placed.begin() + qsizetype(end),
                          before);
            first = end;
        }
        entries.swap(placed);
    } else {
        std::sort(entries.begin(), entries.end(), before);
    }
    QList<ManagedObject *> list;
    list.reserve(qsizetype(entries.size()));
    for (const Entry &entry : entries)
        list.append(entry.object);
    return list;
}

namespace {

// Whether the store keeps this relationship from this end (the other end of a one-to-many
// keeps the unordered ones).
bool storedFromThisEnd(const RelationshipDescription &relationship)
{
    if (!relationship.isToMany())
        return true;
    return relationship.storage() != RelationshipDescription::Storage::InverseKeyColumn
        || relationship.isOrdered();
}

QList<ObjectID> slotIDs(const RelationshipSlot &slot)
{
    if (!slot.loaded)
        return slot.pending();
    QList<ObjectID> ids;
    ids.reserve(slot.members.count());
    for (ManagedObject *member : slot.members)
        ids.append(member->objectID());
    return ids;
}

// Object IDs in variants, made once per destination for a whole save.
class IDVariants
{
public:
    QVariant of(ManagedObject *object)
    {
        auto found = m_variants.constFind(object);
        if (found == m_variants.cend())
            found = m_variants.insert(object, QVariant::fromValue(object->objectID()));
        return *found;
    }

private:
    QHash<ManagedObject *, QVariant> m_variants;
};

// Fills \a row with the values of \a object for the store, replacing what it held; \a keys
// limits them to those properties (all when null).
void fillStoreRow(const ManagedObjectPrivate &od, const QStringList *keys, IDVariants &ids,
                  StoreRow &row)
{
    const EntityDescription &entity = *od.entity;
    const auto &attributes = entity.attributes();
    const auto &relationships = entity.relationships();
    row.values.reserve(qsizetype(attributes.size() + relationships.size()));
    qsizetype filled = 0;
    for (size_t i = 0; i < attributes.size(); ++i) {
        const AttributeDescription &attribute = attributes[i];
        if (attribute.isTransient() || (keys && !keys->contains(attribute.name())))
            continue;
        row.values.assign(filled++, attribute.name(), od.values.attributes.at(qsizetype(i)));
    }
    for (size_t i = 0; i < relationships.size(); ++i) {
        const RelationshipDescription &relationship = relationships[i];
        if (!storedFromThisEnd(relationship) || (keys && !keys->contains(relationship.name())))
            continue;
        const RelationshipSlot &slot = od.values.relationships.at(qsizetype(i));
        if (!slot.loaded && !slot.hasPendingIDs)
            continue;
        if (relationship.isToMany()) {
            row.values.assign(filled++, relationship.name(), QVariant::fromValue(slotIDs(slot)));
        } else if (slot.loaded) {
            row.values.assign(filled++, relationship.name(),
                              slot.members.isEmpty() ? QVariant() : ids.of(slot.members.first()));
        } else {
            row.values.assign(filled++, relationship.name(),
                              slot.pendingOne().isNull() ? QVariant()
                                                         : QVariant::fromValue(slot.pendingOne()));
        }
    }
    row.values.truncate(filled);
}

// Asks for the heap data of the strings and byte arrays among \a values (what reading or
// binding them touches first).
void prefetchValueData(const QList<QVariant> &values)
{
    for (const QVariant &value : values) {
        const int type = value.typeId();
        if (type == QMetaType::QString)
            __builtin_prefetch(static_cast<const QString *>(value.constData())->constData());
        else if (type == QMetaType::QByteArray)
            __builtin_prefetch(static_cast<const QByteArray *>(value.constData())->constData());
    }
}

// Points \a view at the values of the inserted \a od, its to-ones' IDs put in \a toOnes; false
// when it has a to-many that the store keeps from this end (the row is made then).
bool viewStoreRow(const ManagedObjectPrivate &od, std::vector<ObjectID> &toOnes, StoreRowView &view)
{
    const auto &relationships = od.entity->relationships();
    toOnes.assign(relationships.size(), ObjectID());
    for (size_t i = 0; i < relationships.size(); ++i) {
        const RelationshipDescription &relationship = relationships[i];
        if (!storedFromThisEnd(relationship))
            continue;
        const RelationshipSlot &slot = od.values.relationships.at(qsizetype(i));
        if (!slot.loaded && !slot.hasPendingIDs)
            continue;
        if (relationship.isToMany())
            return false;
        if (!slot.loaded)
            toOnes[i] = slot.pendingOne();
        else if (!slot.members.isEmpty())
            toOnes[i] = ManagedObjectPrivate::get(slot.members.first())->objectID;
    }
    view.attributes = od.values.attributes.constData();
    view.toOnes = toOnes.data();
    return true;
}

StoreRow storeRow(const ManagedObjectPrivate &od, const QStringList *keys, IDVariants &ids)
{
    StoreRow row;
    row.objectID = od.objectID;
    fillStoreRow(od, keys, ids, row);
    return row;
}

void appendFlattened(QList<Error> &errors, const Error &error)
{
    if (error.hasDomainAndCode(CocoaErrorDomain, ValidationMultipleErrorsError)
        && !error.detailedErrors().isEmpty())
        errors += error.detailedErrors();
    else
        errors.append(error);
}

} // namespace

bool ManagedObjectContextPrivate::validateChanges(Error *error, SortedObjects *sortedInserted)
{
    QList<Error> errors;
    const ValidatorTableScope validators;
    sortedInserted->from = inserted;
    sortedInserted->objects = sortedByID(inserted);
    // Each object's values are read where they lie: the later objects' parts are asked for
    // ahead, in stages (the object, its private part, its value lists, their data).
    constexpr qsizetype Stage = 6;
    ManagedObject *const *objects = sortedInserted->objects.constData();
    const qsizetype count = sortedInserted->objects.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (i + 4 * Stage < count)
            __builtin_prefetch(&objects[i + 4 * Stage]->d);
        if (i + 3 * Stage < count)
            __builtin_prefetch(objects[i + 3 * Stage]->d.get());
        if (i + 2 * Stage < count) {
            const ManagedObjectPrivate *ahead = objects[i + 2 * Stage]->d.get();
            __builtin_prefetch(ahead->values.attributes.constData());
            __builtin_prefetch(ahead->values.relationships.constData());
        }
        if (i + Stage < count)
            prefetchValueData(objects[i + Stage]->d->values.attributes);
        ManagedObject *object = objects[i];
        Error failure;
        if (!object->isDeleted() && !object->validateForInsert(&failure))
            appendFlattened(errors, failure);
    }
    for (ManagedObject *object : sortedByID(updated)) {
        Error failure;
        if (!object->validateForUpdate(&failure))
            appendFlattened(errors, failure);
    }
    for (ManagedObject *object : sortedByID(deleted)) {
        Error failure;
        if (!ManagedObjectPrivate::get(object)->inserted && !object->validateForDelete(&failure))
            appendFlattened(errors, failure);
    }
    if (errors.isEmpty())
        return true;
    return setError(error, Error::multipleErrors(errors));
}

void ManagedObjectContext::setSaveHook(SaveHook hook)
{
    d->saveHook = std::move(hook);
}

bool ManagedObjectContext::save(Error *error)
{
    if (!d->saveHook)
        return saveChanges(error);
    // A copy: the hook may replace itself.
    const SaveHook hook = d->saveHook;
    hook(*this, SaveStage::WillSave, false);
    bool saved = false;
    const auto after = qScopeGuard([&] { hook(*this, SaveStage::DidSave, saved); });
    saved = saveChanges(error);
    return saved;
}

bool ManagedObjectContext::saveChanges(Error *error)
{
    if (!hasChanges() && d->batch.isEmpty() && d->deletesToProcess.isEmpty())
        return true;
    processPendingChanges();
    if (!hasChanges())
        return true;
    NotificationCenter::defaultCenter().post(NSManagedObjectContextWillSaveNotification, this);
    const QList<ManagedObject *> saving
        = d->inserted.values() + d->updated.values() + d->deleted.values();
    for (ManagedObject *object : saving)
        object->willSave();
    processPendingChanges();
    ManagedObjectContextPrivate::SortedObjects sortedInserted;
    if (!d->validateChanges(error, &sortedInserted))
        return false;
    return d->parent ? d->saveToParent(error) : d->saveToStore(error, sortedInserted);
}

bool ManagedObjectContextPrivate::saveToStore(Error *error, const SortedObjects &sortedInserted)
{
    PersistentStore *target = store();
    if (!target) {
        return setError(error,
                        Error::make(CocoaErrorDomain, PersistentStoreSaveError,
                                    noStoreError().localizedDescription()));
    }
    StoreChangeSet changes;
    IDVariants idVariants;
    QList<ObjectID> insertedIDs, updatedIDs, deletedIDs;
    // In key order: the store's B-trees take appended rows fastest. Validation should not
    // insert or delete objects, but a validator that did is not left out. The rows are made as
    // the store writes them.
    const SortedObjects ordered = sortedInserted.from == inserted
        ? sortedInserted
        : SortedObjects { inserted, sortedByID(inserted) };
    QList<const ManagedObjectPrivate *> insertedObjects;
    insertedObjects.reserve(ordered.objects.size());
    insertedIDs.reserve(ordered.objects.size());
    for (ManagedObject *object : ordered.objects) {
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        if (od->deleted)
            continue;
        insertedObjects.append(od);
        insertedIDs.append(od->objectID);
    }
    changes.madeRowIDs = insertedIDs;
    changes.makeRow = [&](qsizetype index, StoreRow &row) {
        fillStoreRow(*insertedObjects.at(index), nullptr, idVariants, row);
    };
    std::vector<ObjectID> toOnes;
    // The store asks for the rows in order: the objects' parts that the later rows read are
    // asked for ahead of them, in stages, as forEachPrefetching does (the private part, its
    // value lists, the data of its strings and byte arrays).
    changes.viewRow = [&](qsizetype index, StoreRowView &view) {
        constexpr qsizetype Stage = 6;
        const ManagedObjectPrivate *const *data = insertedObjects.constData();
        const qsizetype size = insertedObjects.size();
        if (index + 3 * Stage < size)
            __builtin_prefetch(data[index + 3 * Stage]);
        if (index + 2 * Stage < size) {
            const ManagedObjectPrivate *ahead = data[index + 2 * Stage];
            __builtin_prefetch(ahead->values.attributes.constData());
            __builtin_prefetch(ahead->values.relationships.constData());
        }
        if (index + Stage < size)
            prefetchValueData(data[index + Stage]->values.attributes);
        return viewStoreRow(*data[index], toOnes, view);
    };
    for (ManagedObject *object : std::as_const(updated)) {
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        updatedIDs.append(od->objectID);
        if (!od->committed)
            continue;
        const QStringList keys = changedKeys(*od->entity, *od->committed, od->values);
        StoreRow row = storeRow(*od, &keys, idVariants);
        if (!row.values.isEmpty())
            changes.updatedRows.append(row);
    }
    for (ManagedObject *object : std::as_const(deleted)) {
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        if (od->inserted)
            continue;
        changes.deletedObjectIDs.append(od->objectID);
        deletedIDs.append(od->objectID);
    }
    bool saved = true;
    if (!changes.isEmpty()) {
        target->coordinator()->performAndWait(
            [&] { saved = target->sqliteStore().save(changes, nullptr, error); });
    }
    if (!saved)
        return false;
    // The store has changed: what was kept of its rows is out of date.
    storedRowsByValue.reset();
    finishSave(insertedIDs, updatedIDs, deletedIDs, &ordered);
    return true;
}

ContextChanges ManagedObjectContextPrivate::collectChanges() const
{
    ContextChanges changes;
    changes.inserted.reserve(inserted.size());
    changes.updated.reserve(updated.size());
    changes.deleted.reserve(deleted.size());
    ManagedObjectPrivate::forEachPrefetching(inserted.values(), [&](ManagedObject *object) {
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        if (!od->deleted)
            changes.inserted.append({ od->objectID, od->entity, od->snapshot(), {}, {} });
    });
    ManagedObjectPrivate::forEachPrefetching(updated.values(), [&](ManagedObject *object) {
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        if (!od->committed)
            return;
        QStringList keys = changedKeys(*od->entity, *od->committed, od->values);
        // The parent reads only the changed keys (all when none is known): the other
        // relationships stay unknown rather than listed member by member.
        ObjectSnapshot values = od->snapshot(keys.isEmpty() ? nullptr : &keys);
        ContextChanges::Row row {
            od->objectID, od->entity, std::move(values), std::move(keys), {}
        };
        const auto &relationships = od->entity->relationships();
        row.read.resize(qsizetype(relationships.size()));
        for (size_t i = 0; i < relationships.size(); ++i) {
            const RelationshipSlot &slot = od->committed->relationships.at(qsizetype(i));
            if (relationships[i].isToMany() && slot.loaded
                && row.keys.contains(relationships[i].name()))
                row.read[qsizetype(i)] = slotIDs(slot);
        }
        changes.updated.append(std::move(row));
    });
    for (ManagedObject *object : std::as_const(deleted)) {
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        if (!od->inserted)
            changes.deleted.append(od->objectID);
    }
    return changes;
}

bool ManagedObjectContextPrivate::saveToParent(Error *)
{
    const ContextChanges changes = collectChanges();
    ManagedObjectContext *parentContext = parent.get();
    parentContext->performAndWait([&] {
        ManagedObjectContextPrivate::get(parentContext)->applyChildChanges(changes);
        parentContext->processPendingChanges();
    });
    QList<ObjectID> insertedIDs, updatedIDs;
    for (const ContextChanges::Row &row : changes.inserted)
        insertedIDs.append(row.id);
    for (const ContextChanges::Row &row : changes.updated)
        updatedIDs.append(row.id);
    finishSave(insertedIDs, updatedIDs, changes.deleted);
    return true;
}

namespace {

// The members an ordered to-many gets when the child went from \a readOrder (\a read as a
// set) to \a pushed while the parent holds \a current: the members the child removed leave,
// those it kept take its order among themselves when it reordered them (else they keep the
// parent's, which may have reordered them), those it added go before the member that follows
// them in its list (or at the end), and the parent's own additions keep their places (its own
// removals too).
QList<ManagedObject *> mergedOrder(const QList<ManagedObject *> &current,
                                   const QSet<ManagedObject *> &read,
                                   const QList<ManagedObject *> &readOrder,
                                   const QList<ManagedObject *> &pushed)
{
    const QSet<ManagedObject *> inPushed(pushed.cbegin(), pushed.cend());
    // Kept in place: what the child read and kept, and the parent's own additions. What the
    // child added is placed below, also when the other end has put it here already (the child's
    // objects arrive in no particular order).
    QList<ManagedObject *> kept;
    kept.reserve(current.size());
    for (ManagedObject *member : current) {
        if (read.contains(member) == inPushed.contains(member))
            kept.append(member);
    }
    const QSet<ManagedObject *> inKept(kept.cbegin(), kept.cend());
    // The kept members the child also holds, in the child's order when it changed their order,
    // into the places they hold.
    qsizetype next = 0;
    QList<ManagedObject *> shared;
    for (ManagedObject *member : pushed) {
        if (inKept.contains(member))
            shared.append(member);
    }
    QList<ManagedObject *> sharedAsRead;
    for (ManagedObject *member : readOrder) {
        if (inKept.contains(member) && inPushed.contains(member))
            sharedAsRead.append(member);
    }
    if (shared != sharedAsRead) {
        for (ManagedObject *&member : kept) {
            if (inPushed.contains(member))
                member = shared.at(next++);
        }
    }
    // The additions, each before the next member of the child's list that is already there.
    QHash<ManagedObject *, QList<ManagedObject *>> before;
    QList<ManagedObject *> waiting;
    for (ManagedObject *member : pushed) {
        if (!inKept.contains(member)) {
            // One the child had read and the parent removed since stays out.
            if (!read.contains(member))
                waiting.append(member);
        } else if (!waiting.isEmpty()) {
            before.insert(member, waiting);
            waiting.clear();
        }
    }
    if (before.isEmpty()) {
        kept += waiting;
        return kept;
    }
    QList<ManagedObject *> merged;
    merged.reserve(kept.size() + pushed.size());
    for (ManagedObject *member : std::as_const(kept)) {
        if (const auto found = before.constFind(member); found != before.cend())
            merged += *found;
        merged.append(member);
    }
    merged += waiting;
    return merged;
}

// Sets the values of \a row named by its keys (all when empty) on \a object, announcing each
// change. Relationships go through the setters that keep inverses, and a to-many takes the
// members the child added and removed relative to what it had read (everything it holds, for
// an object it inserted): the parent may have changed either end since the child read it.
void setFromSnapshot(ManagedObjectContextPrivate &context, ManagedObject *object,
                     const ContextChanges::Row &row)
{
    const ObjectSnapshot &snapshot = row.values;
    const QStringList &keys = row.keys;
    ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
    od->ensureLoaded();
    const EntityDescription &entity = *od->entity;
    const auto wanted = [&](const QString &key) { return keys.isEmpty() || keys.contains(key); };
    for (size_t i = 0; i < entity.attributes().size(); ++i) {
        const QString &key = entity.attributes()[i].name();
        if (qsizetype(i) >= snapshot.attributes.size() || !wanted(key))
            continue;
        const QVariant &value = snapshot.attributes.at(qsizetype(i));
        if (od->values.attributes.at(qsizetype(i)) == value
            && isNil(od->values.attributes.at(qsizetype(i))) == isNil(value))
            continue;
        object->willChangeValueForKey(key);
        object->setPrimitiveValue(key, value);
        object->didChangeValueForKey(key);
    }
    for (size_t i = 0; i < entity.relationships().size(); ++i) {
        const RelationshipDescription &relationship = entity.relationships()[i];
        if (qsizetype(i) >= snapshot.relationships.size() || !wanted(relationship.name())
            || !snapshot.relationships.at(qsizetype(i)))
            continue;
        QList<ManagedObject *> pushed;
        for (const ObjectID &id : *snapshot.relationships.at(qsizetype(i))) {
            if (ManagedObject *member = context.memberForID(id))
                pushed.append(member);
        }
        if (!relationship.isToMany()) {
            ManagedObject *member = pushed.isEmpty() ? nullptr : pushed.first();
            if (object->toOne(relationship.name()) != member)
                object->setToOne(relationship.name(), member);
            continue;
        }
        QSet<ManagedObject *> read;
        QList<ManagedObject *> readOrder;
        if (const auto &readIDs = row.read.value(qsizetype(i))) {
            read.reserve(readIDs->size());
            for (const ObjectID &id : *readIDs) {
                if (ManagedObject *member = context.registered.value(id)) {
                    read.insert(member);
                    readOrder.append(member);
                }
            }
        }
        const QList<ManagedObject *> current = object->toMany(relationship.name());
        QList<ManagedObject *> target;
        if (relationship.isOrdered()) {
            target = mergedOrder(current, read, readOrder, pushed);
        } else {
            const QSet<ManagedObject *> inPushed(pushed.cbegin(), pushed.cend());
            const QSet<ManagedObject *> inCurrent(current.cbegin(), current.cend());
            target.reserve(current.size() + pushed.size());
            for (ManagedObject *member : current) {
                if (inPushed.contains(member) || !read.contains(member))
                    target.append(member);
            }
            for (ManagedObject *member : std::as_const(pushed)) {
                if (!inCurrent.contains(member) && !read.contains(member))
                    target.append(member);
            }
        }
        if (target != current)
            object->setToMany(relationship.name(), target);
    }
}

} // namespace

void ManagedObjectContextPrivate::fetchRows(
    const QHash<const EntityDescription *, QList<ObjectID>> &rows)
{
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        FetchRequest request(
            it.key()->name(),
            Predicate::comparison(Expression::evaluatedObject(), Predicate::Operator::In,
                                  Expression::constant(QVariant::fromValue(it.value()))));
        request.includesSubentities = false;
        request.includesPendingChanges = false;
        (void)q->fetch(request);
    }
}

void ManagedObjectContextPrivate::prefetchUpdatedRows(const ContextChanges &changes)
{
    // Over the store: the rows of the updated objects that are not loaded here come with one
    // query per entity (their keys as one list) instead of one read each when their values are
    // set. A fault whose row is gone meanwhile still finds that out when it is used.
    if (parent || changes.updated.size() < 2)
        return;
    QHash<const EntityDescription *, QList<ObjectID>> unloaded;
    for (const ContextChanges::Row &row : changes.updated) {
        ManagedObject *object = registered.value(row.id);
        if ((!object || ManagedObjectPrivate::get(object)->fault) && row.entity)
            unloaded[row.entity].append(row.id);
    }
    fetchRows(unloaded);
}

void ManagedObjectContextPrivate::prefetchChangedToManys(const ContextChanges &changes)
{
    // Over the store: the to-manys that the child changed on its updated objects and that are
    // not loaded here are each read with one query per relationship (the members whose key
    // column names one of the owners), instead of one read per owner when the child's members
    // are linked to it. Ordered ones and those kept in join tables load as before.
    if (parent || changes.updated.size() < 2)
        return;
    struct Owners
    {
        const RelationshipDescription *relationship = nullptr;
        int index = -1;
        QList<ManagedObjectPrivate *> objects;
        QList<ObjectID> ids;
    };
    QHash<std::pair<const EntityDescription *, int>, Owners> wanted;
    for (const ContextChanges::Row &row : changes.updated) {
        ManagedObject *object = registered.value(row.id);
        if (!object)
            continue;
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        const auto &relationships = od->entity->relationships();
        for (size_t i = 0; i < relationships.size(); ++i) {
            const RelationshipDescription &relationship = relationships[i];
            // A to-many the child changed only through its delta comes without members: the
            // to-ones of its new and former members bring the change.
            if (!relationship.isToMany() || relationship.isOrdered()
                || relationship.storage() != RelationshipDescription::Storage::InverseKeyColumn
                || !relationship.inverseRelationship() || !row.keys.contains(relationship.name())
                || !row.values.relationships.value(qsizetype(i)))
                continue;
            // A prefetched fault takes its row now, without a read.
            od->ensureLoaded();
            if (od->deleted)
                break;
            const RelationshipSlot &slot = od->values.relationships.at(qsizetype(i));
            if (slot.loaded || slot.hasPendingIDs)
                continue;
            Owners &owners = wanted[{ od->entity, int(i) }];
            owners.relationship = &relationship;
            owners.index = int(i);
            owners.objects.append(od);
            owners.ids.append(od->objectID);
        }
    }
    for (const Owners &owners : std::as_const(wanted)) {
        if (owners.objects.size() < 2)
            continue;
        const QString inverse = owners.relationship->inverseRelationship()->name();
        FetchRequest request(
            owners.relationship->destinationEntity()->name(),
            Predicate::comparison(Expression::keyPath(inverse), Predicate::Operator::In,
                                  Expression::constant(QVariant::fromValue(owners.ids))));
        request.includesPendingChanges = false; // what lies below this context
        request.propertiesToFetch = { inverse };
        const std::optional<QList<StoreRow>> rows = q->fetchDictionaries(request);
        if (!rows)
            continue; // each owner reads its members when it needs them
        QHash<ObjectID, QList<ObjectID>> members;
        for (const StoreRow &row : *rows)
            members[row.values.value(inverse).value<ObjectID>()].append(row.objectID);
        setLoadedMembersByOwner(owners.objects, owners.index, members);
    }
}

void ManagedObjectContextPrivate::setLoadedMembersByOwner(
    const QList<ManagedObjectPrivate *> &owners, int index,
    const QHash<ObjectID, QList<ObjectID>> &membersByOwner)
{
    for (ManagedObjectPrivate *od : owners) {
        if (od->values.relationships.at(index).loaded)
            continue;
        QList<ObjectID> ids = membersByOwner.value(od->objectID);
        std::sort(ids.begin(), ids.end(),
                  [](const ObjectID &a, const ObjectID &b) { return a.key() < b.key(); });
        od->setLoadedMembers(index, ids);
    }
}

void ManagedObjectContextPrivate::applyChildChanges(const ContextChanges &changes)
{
    forgetChangedByEntity();
    // First: the inserted objects reach the updated ones through their relationships (a new
    // link its quotation), and each such fault would otherwise be read on its own.
    prefetchUpdatedRows(changes);
    prefetchChangedToManys(changes);
    QList<ManagedObject *> insertedObjects;
    for (const ContextChanges::Row &row : changes.inserted) {
        ManagedObject *object = registered.value(row.id);
        if (!object) {
            object = makeObject(*row.entity);
            registerObject(object, row.id);
            ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
            od->inserted = true;
            od->inBatch = true;
            od->batchExisted = false;
            batch.append(object);
            inserted.insert(object);
        }
        insertedObjects.append(object);
    }
    reviveDeletedForChild(insertedObjects);
    // The objects the child deleted lose their ends below before their deletion here: what
    // their delete rules read is resolved first, while nothing shares their values.
    for (const ObjectID &id : changes.deleted) {
        if (ManagedObject *object = registered.value(id))
            resolveForDeletion(ManagedObjectPrivate::get(object));
    }
    for (qsizetype i = 0; i < changes.inserted.size(); ++i)
        setFromSnapshot(*this, insertedObjects.at(i), changes.inserted.at(i));
    for (const ContextChanges::Row &row : changes.updated) {
        if (ManagedObject *object = q->objectWithID(row.id)) {
            if (!object->isDeleted())
                setFromSnapshot(*this, object, row);
        }
    }
    for (const ObjectID &id : changes.deleted) {
        if (ManagedObject *object = q->objectWithID(id))
            q->deleteObject(object);
    }
    scheduleProcessing();
}

void ManagedObjectContextPrivate::finishSave(const QList<ObjectID> &insertedIDs,
                                             const QList<ObjectID> &updatedIDs,
                                             const QList<ObjectID> &deletedIDs,
                                             const SortedObjects *insertedInOrder)
{
    forgetChangedByEntity();
    // The saved objects go straight into the sets the notification carries.
    ObjectSet savedInserted, savedUpdated, savedDeleted;
    savedInserted.reserve(inserted.size());
    savedUpdated.reserve(updated.size());
    const QList<ManagedObject *> insertedObjects
        = insertedInOrder && insertedInOrder->from == inserted ? insertedInOrder->objects
                                                               : inserted.values();
    inserted.clear();
    QList<ManagedObject *> stillInserted;
    stillInserted.reserve(insertedObjects.size());
    // A large save's objects lie all over memory: each loop asks for the next ones' parts
    // while it works on one (ManagedObjectPrivate::forEachPrefetching).
    ManagedObjectPrivate::forEachPrefetching(insertedObjects, [&](ManagedObject *object) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        od->inserted = false;
        od->committed.reset();
        if (!od->deleted) {
            savedInserted.insert(object);
            stillInserted.append(object);
        }
    });
    ManagedObjectPrivate::forEachPrefetching(
        std::exchange(updated, {}).values(), [&](ManagedObject *object) {
            ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
            od->updated = false;
            od->committed.reset();
            // What lies below holds the deltas now (by the to-ones that were saved with them).
            const auto &slots = std::as_const(od->values.relationships);
            if (std::any_of(slots.begin(), slots.end(),
                            [](const RelationshipSlot &slot) { return slot.hasDelta(); })) {
                for (RelationshipSlot &slot : od->values.relationships)
                    slot.delta.reset();
            }
            savedUpdated.insert(object);
        });
    const QList<ManagedObject *> deletedObjects = std::exchange(deleted, {}).values();
    savedDeleted.reserve(deletedObjects.size());
    ManagedObjectPrivate::forEachPrefetching(deletedObjects, [&](ManagedObject *object) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        const bool wasStored = !od->inserted;
        od->inserted = false;
        od->committed.reset();
        dropObject(object);
        if (wasStored)
            savedDeleted.insert(object);
    });
    for (ManagedObject *object : std::as_const(stillInserted))
        object->didSave();
    for (const ObjectSet *saved : { &savedUpdated, &savedDeleted }) {
        for (Object *object : *saved)
            static_cast<ManagedObject *>(object)->didSave();
    }
    QVariantMap info;
    info.insert(NSInsertedObjectsKey, QVariant::fromValue(savedInserted));
    info.insert(NSUpdatedObjectsKey, QVariant::fromValue(savedUpdated));
    info.insert(NSDeletedObjectsKey, QVariant::fromValue(savedDeleted));
    info.insert(NSInsertedObjectIDsKey, QVariant::fromValue(insertedIDs));
    info.insert(NSUpdatedObjectIDsKey, QVariant::fromValue(updatedIDs));
    info.insert(NSDeletedObjectIDsKey, QVariant::fromValue(deletedIDs));
    NotificationCenter::defaultCenter().post(NSManagedObjectContextDidSaveNotification, q, info);
}

// Whether \a relationship is a to-one whose end, one of \a deletedEntities, takes or clears
// its source when deleted.
static bool followsDeletionOf(const RelationshipDescription &relationship,
                              const QSet<const EntityDescription *> &deletedEntities)
{
    const RelationshipDescription *inverse = relationship.inverseRelationship();
    return !relationship.isToMany() && inverse && inverse->deleteRule() != DeleteRule::Deny
        && std::any_of(deletedEntities.cbegin(), deletedEntities.cend(),
                       [&](const EntityDescription *entity) {
                           return entity->isKindOfEntity(relationship.destinationEntity());
                       });
}

void ManagedObjectContextPrivate::prefetchFollowingDeletions(
    const QList<ManagedObject *> &objects, const QSet<const EntityDescription *> &deletedEntities)
{
    // Over the store: the rows of the faults among \a objects that a deletion here can reach
    // come with one query per entity instead of one read each.
    if (parent)
        return;
    QHash<const EntityDescription *, bool> reaching;
    QHash<const EntityDescription *, QList<ObjectID>> unloaded;
    for (ManagedObject *object : objects) {
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        if (!od->fault || od->deleted || od->removed || od->inserted)
            continue;
        auto known = reaching.find(od->entity);
        if (known == reaching.end()) {
            const auto &relationships = od->entity->relationships();
            known = reaching.insert(od->entity,
                                    std::any_of(relationships.cbegin(), relationships.cend(),
                                                [&](const RelationshipDescription &relationship) {
                                                    return followsDeletionOf(relationship,
                                                                             deletedEntities);
                                                }));
        }
        if (*known)
            unloaded[od->entity].append(od->objectID);
    }
    fetchRows(unloaded);
}

void ManagedObjectContextPrivate::followDeletionsHere(
    ManagedObject *object, const QSet<const EntityDescription *> &deletedEntities,
    const NamedByDeletions &namedByDeletionsHere)
{
    ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
    if (od->deleted || od->removed || od->inserted)
        return;
    const auto &relationships = od->entity->relationships();
    for (size_t i = 0; i < relationships.size(); ++i) {
        const RelationshipDescription &relationship = relationships[i];
        const RelationshipDescription *inverse = relationship.inverseRelationship();
        if (!followsDeletionOf(relationship, deletedEntities))
            continue;
        od->ensureLoaded(); // only where a deletion here can reach it
        if (od->deleted) // its row was gone already
            return;
        const RelationshipSlot &slot = od->values.relationships.at(qsizetype(i));
        const ObjectID target = slot.loaded
            ? (slot.members.isEmpty() ? ObjectID() : slot.members.first()->objectID())
            : slot.pendingOne();
        ManagedObject *owner = target.isNull() ? nullptr : registered.value(target);
        if (!owner && slot.loaded) // the refresh read nil where the save named it
            owner = namedByDeletionsHere.value({ object, int(i) });
        if (!owner || !ManagedObjectPrivate::get(owner)->deleted)
            continue;
        if (inverse->deleteRule() == DeleteRule::Cascade) {
            q->deleteObject(object);
            return;
        }
        object->setToOne(relationship.name(), nullptr);
    }
}

void ManagedObjectContext::mergeChangesFromContextDidSave(const Notification &didSave)
{
    const QList<ObjectID> insertedIDs
        = didSave.userInfo.value(NSInsertedObjectIDsKey).value<QList<ObjectID>>();
    const QList<ObjectID> updatedIDs
        = didSave.userInfo.value(NSUpdatedObjectIDsKey).value<QList<ObjectID>>();
    const QList<ObjectID> deletedIDs
        = didSave.userInfo.value(NSDeletedObjectIDsKey).value<QList<ObjectID>>();
    performAndWait([&] {
        QSet<ManagedObject *> insertedNow, updatedNow, deletedNow;
        QList<ManagedObject *> gone;
        QSet<ManagedObject *> goneHere;
        for (const ObjectID &id : deletedIDs) {
            d->goneIDs.insert(id);
            if (ManagedObject *object = d->registered.value(id)) {
                gone.append(object);
                goneHere.insert(object);
            }
        }
        // The delete rules, as for a deletion here, for the members linked to the object by an
        // unsaved change here (not in what this context last read or saved of it): cascade
        // deletes them, deny cannot stop a deletion already saved and is reported, and the rest
        // forget the object. The other context applied the rules to the stored links, which a
        // view here may hold stale (a member moved elsewhere before the deletion): those are
        // forgotten only. What the store cleared is no change here.
        QList<ManagedObject *> cascaded;
        QList<Error> conflicts;
        QSet<ManagedObject *> unlinked;
        for (ManagedObject *object : std::as_const(gone)) {
            ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
            if (od->fault)
                continue;
            const auto &relationships = od->entity->relationships();
            for (size_t i = 0; i < relationships.size(); ++i) {
                const RelationshipDescription &relationship = relationships[i];
                const RelationshipDescription *inverse = relationship.inverseRelationship();
                const RelationshipSlot &slot = od->values.relationships.at(qsizetype(i));
                if (!slot.loaded)
                    continue;
                const RelationshipSlot *read
                    = od->committed ? &od->committed->relationships.at(qsizetype(i)) : nullptr;
                for (ManagedObject *member : slot.members.values()) {
                    if (goneHere.contains(member) || member->isDeleted())
                        continue;
                    const bool linkedHere = read && read->loaded && !read->members.contains(member);
                    if (linkedHere && relationship.deleteRule() == DeleteRule::Cascade) {
                        cascaded.append(member);
                        continue;
                    }
                    if (linkedHere && relationship.deleteRule() == DeleteRule::Deny) {
                        conflicts.append(Error::make(
                            CocoaErrorDomain, ManagedObjectMergeError,
                            QStringLiteral("%1 was deleted by another context while %2 here "
                                           "still holds %3; the reference is cleared.")
                                .arg(object->description(), relationship.name(),
                                     member->description()),
                            { { QStringLiteral("NSObjectURI"), od->objectID.uriRepresentation() },
                              { ValidationKeyErrorKey, relationship.name() },
                              { ValidationObjectErrorKey, objectVariant(member) } }));
                    }
                    if (!inverse)
                        continue;
                    ManagedObjectPrivate *md = ManagedObjectPrivate::get(member);
                    const bool wasApplying = std::exchange(md->applying, true);
                    md->unlinkInverse(*inverse, object);
                    md->applying = wasApplying;
                    // Its end lost the object: reported as updated, whether or not the saving
                    // context knew of the link.
                    unlinked.insert(member);
                }
            }
        }
        for (ManagedObject *object : std::as_const(gone)) {
            ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
            d->inserted.remove(object);
            d->updated.remove(object);
            d->deleted.remove(object);
            d->batch.removeOne(object);
            ++d->batchRemovals;
            d->deletesToProcess.removeOne(object);
            od->inBatch = false;
            od->deleted = true;
            d->dropObject(object);
            deletedNow.insert(object);
        }
        if (!deletedIDs.isEmpty())
            d->forgetGoneReferences(QSet<ObjectID>(deletedIDs.cbegin(), deletedIDs.cend()),
                                    goneHere, &unlinked);
        // What the cascade reaches, however deep, stays deleted through every undo and redo.
        // Deletions made here before the merge are applied first: they are not the merge's.
        d->applyPendingDeletes();
        const OrderedObjectSet deletedBefore = d->deleted;
        for (ManagedObject *member : std::as_const(cascaded)) {
            if (!member->isDeleted() && !ManagedObjectPrivate::get(member)->removed)
                deleteObject(member);
        }
        d->applyPendingDeletes();
        for (ManagedObject *object : std::as_const(d->deleted)) {
            if (!deletedBefore.contains(object))
                d->cascadedByMerges.insert(object);
        }
        ManagedObjectContextPrivate::NamedByDeletions namedByDeletionsHere;
        d->namedByDeletionsHere = &namedByDeletionsHere;
        for (const ObjectID &id : updatedIDs) {
            ManagedObject *object = d->registered.value(id);
            if (!object)
                continue;
            if (!object->isFault())
                refreshObject(object, true);
            updatedNow.insert(object);
        }
        d->namedByDeletionsHere = nullptr;
        for (const ObjectID &id : insertedIDs) {
            if (ManagedObject *object = objectWithID(id))
                insertedNow.insert(object);
        }
        // What the save made or moved under an object deleted here and not saved yet goes
        // with it: the store's cascade takes its row at the save here, so a cascade rule
        // deletes it here too (a nullify rule clears its reference, as the store does).
        if (!d->deleted.isEmpty()) {
            QList<ManagedObject *> arrived(insertedNow.cbegin(), insertedNow.cend());
            arrived += QList<ManagedObject *>(updatedNow.cbegin(), updatedNow.cend());
            for (ManagedObject *object : d->refreshed)
                arrived.append(object);
            QSet<const EntityDescription *> deletedEntities;
            for (ManagedObject *object : std::as_const(d->deleted))
                deletedEntities.insert(&object->entity());
            d->prefetchFollowingDeletions(arrived, deletedEntities);
            for (ManagedObject *object : std::as_const(arrived))
                d->followDeletionsHere(object, deletedEntities, namedByDeletionsHere);
            d->applyPendingDeletes();
        }
        // The refreshed objects are reported below, as updated, and so is every object whose
        // relationship the deletions cleared: the saving context may not have named it (a link
        // made here, a relationship without inverse), and what is kept by it must learn.
        for (ManagedObject *object : std::exchange(d->refreshed, {}))
            updatedNow.insert(object);
        for (ManagedObject *object : std::as_const(unlinked)) {
            if (!object->isDeleted() && !goneHere.contains(object))
                updatedNow.insert(object);
        }
        processPendingChanges();
        d->postDidChange(insertedNow, updatedNow, deletedNow);
        for (const Error &conflict : std::as_const(conflicts))
            reportError(conflict);
    });
}

} // namespace Platform

#include "Platform/ObjectStore/ManagedObjectContext.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext_p.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/PlatformLogging.h"

#include <algorithm>
#include <array>
#include <typeinfo>

namespace Platform {

const QString NSManagedObjectContextObjectsDidChangeNotification
    = QStringLiteral("NSManagedObjectContextObjectsDidChangeNotification");
const QString NSManagedObjectContextWillSaveNotification
    = QStringLiteral("NSManagedObjectContextWillSaveNotification");
const QString NSManagedObjectContextDidSaveNotification
    = QStringLiteral("NSManagedObjectContextDidSaveNotification");
const QString NSInsertedObjectsKey = QStringLiteral("inserted");
const QString NSUpdatedObjectsKey = QStringLiteral("updated");
const QString NSDeletedObjectsKey = QStringLiteral("deleted");
const QString NSRefreshedObjectsKey = QStringLiteral("refreshed");
const QString NSInvalidatedAllObjectsKey = QStringLiteral("invalidatedAll");
const QString NSInsertedObjectIDsKey = QStringLiteral("inserted_objectIDs");
const QString NSUpdatedObjectIDsKey = QStringLiteral("updated_objectIDs");
const QString NSDeletedObjectIDsKey = QStringLiteral("deleted_objectIDs");

namespace {

// The private contexts whose work the calling thread runs, innermost last.
thread_local QList<const ManagedObjectContext *> t_runningContexts;

struct RunningScope
{
    explicit RunningScope(const ManagedObjectContext *context)
    {
        t_runningContexts.append(context);
    }
    ~RunningScope() { t_runningContexts.removeLast(); }
};

ObjectSet objectSet(const QSet<ManagedObject *> &objects)
{
    ObjectSet set;
    set.reserve(objects.size());
    for (ManagedObject *object : objects)
        set.insert(object);
    return set;
}

} // namespace

namespace {

// The managed object \a object is, or null: the answer of the cast is kept for the last few
// classes seen, since a notification's many objects are of a few classes.
class ManagedObjectCast
{
public:
    ManagedObject *operator()(Object *object)
    {
        if (!object)
            return nullptr;
        const std::type_info *type = &typeid(*object);
        for (const Entry &entry : m_entries) {
            if (entry.type == type)
                return entry.managed ? reinterpret_cast<ManagedObject *>(
                           reinterpret_cast<char *>(object) + entry.offset)
                                     : nullptr;
        }
        ManagedObject *managed = dynamic_cast<ManagedObject *>(object);
        m_entries[m_next]
            = { type, managed != nullptr,
                managed ? reinterpret_cast<char *>(managed) - reinterpret_cast<char *>(object)
                        : 0 };
        m_next = (m_next + 1) % m_entries.size();
        return managed;
    }

private:
    struct Entry
    {
        const std::type_info *type = nullptr;
        bool managed = false;
        std::ptrdiff_t offset = 0;
    };
    std::array<Entry, 8> m_entries {};
    size_t m_next = 0;
};

template<class Objects> QList<ManagedObject *> managedObjectsIn(const Objects &objects)
{
    QList<ManagedObject *> result;
    result.reserve(objects.size());
    ManagedObjectCast cast;
    for (Object *object : objects) {
        if (ManagedObject *managed = cast(object))
            result.append(managed);
    }
    return result;
}

} // namespace

QList<ManagedObject *> objectsInNotification(const Notification &notification, const QString &key)
{
    const QVariant value = notification.userInfo.value(key);
    // The sets and lists of objects that contexts post are read as they are.
    if (value.metaType() == QMetaType::fromType<ObjectSet>())
        return managedObjectsIn(*static_cast<const ObjectSet *>(value.constData()));
    if (value.metaType() == QMetaType::fromType<ObjectList>())
        return managedObjectsIn(*static_cast<const ObjectList *>(value.constData()));
    QList<ManagedObject *> result;
    ManagedObjectCast cast;
    for (const QVariant &element : ToMany::elements(value)) {
        if (ManagedObject *object = cast(objectFromVariant(element)))
            result.append(object);
    }
    return result;
}

// --- construction, kinds, queues -------------------------------------------------------------

ManagedObjectContext::ManagedObjectContext(ConcurrencyType type)
    : d(std::make_unique<ManagedObjectContextPrivate>())
{
    d->q = this;
    d->type = type;
    d->alive = std::make_shared<bool>(true);
    if (type == ConcurrencyType::PrivateQueue)
        d->queue = DispatchQueue::makeSerial(QStringLiteral("ManagedObjectContext"));
}

ManagedObjectContext::~ManagedObjectContext()
{
    d->alive.reset();
    if (d->checkpointToken)
        NotificationCenter::defaultCenter().removeObserver(d->checkpointToken);
    if (d->undoManager && isMainThread())
        d->undoManager->removeAllActionsWithTarget(this);
    for (ManagedObject *object : std::as_const(d->registered)) {
        ManagedObjectPrivate::get(object)->context = nullptr;
        delete object;
    }
    for (ManagedObject *object : std::as_const(d->graveyard)) {
        ManagedObjectPrivate::get(object)->context = nullptr;
        delete object;
    }
}

std::shared_ptr<ManagedObjectContext> ManagedObjectContext::make(ConcurrencyType type)
{
    return std::make_shared<ManagedObjectContext>(type);
}

ManagedObjectContext::ConcurrencyType ManagedObjectContext::concurrencyType() const
{
    return d->type;
}

void ManagedObjectContext::setPersistentStoreCoordinator(
    std::shared_ptr<PersistentStoreCoordinator> coordinator)
{
    d->coordinator = std::move(coordinator);
    d->parent.reset();
    d->model = d->coordinator ? d->coordinator->managedObjectModel() : ObjectModel();
    d->knownEntities = {};
}

PersistentStoreCoordinator *ManagedObjectContext::persistentStoreCoordinator() const
{
    if (d->parent)
        return d->parent->persistentStoreCoordinator();
    return d->coordinator.get();
}

void ManagedObjectContext::setParentContext(std::shared_ptr<ManagedObjectContext> parent)
{
    d->parent = std::move(parent);
    d->coordinator.reset();
    d->model = d->parent ? d->parent->model() : ObjectModel();
    d->knownEntities = {};
}

ManagedObjectContext *ManagedObjectContext::parentContext() const
{
    return d->parent.get();
}

const ObjectModel &ManagedObjectContext::model() const
{
    return d->model;
}

QString ManagedObjectContext::name() const
{
    return d->name;
}

void ManagedObjectContext::setName(const QString &name)
{
    d->name = name;
}

void ManagedObjectContext::perform(std::function<void()> work)
{
    std::weak_ptr<bool> alive = d->alive;
    if (d->type == ConcurrencyType::MainQueue) {
        DispatchQueue::main().async([this, alive, work = std::move(work)] {
            if (alive.lock())
                work();
        });
        return;
    }
    // The context stays alive while its own work runs, when shared pointers own it.
    std::shared_ptr<ManagedObjectContext> keep = weak_from_this().lock();
    d->queue->async([this, keep, alive, work = std::move(work)] {
        if (!alive.lock())
            return;
        std::lock_guard lock(d->executionLock);
        RunningScope scope(this);
        work();
        processPendingChanges();
    });
}

void ManagedObjectContext::performAndWait(const std::function<void()> &work)
{
    if (d->type == ConcurrencyType::MainQueue) {
        if (isMainThread())
            work();
        else
            DispatchQueue::main().sync(work);
        return;
    }
    std::lock_guard lock(d->executionLock);
    RunningScope scope(this);
    work();
}

bool ManagedObjectContext::isCurrentQueue() const
{
    if (d->type == ConcurrencyType::MainQueue)
        return isMainThread();
    return t_runningContexts.contains(this);
}

// --- objects ---------------------------------------------------------------------------------

const EntityDescription *ManagedObjectContextPrivate::entityNamed(const QString &name)
{
    for (const KnownEntity &known : knownEntities) {
        if (known.entity && known.name == name)
            return known.entity;
    }
    const EntityDescription *entity = model.entityNamed(name);
    if (entity) {
        KnownEntity &known = knownEntities[nextKnownEntity];
        nextKnownEntity = (nextKnownEntity + 1) % knownEntities.size();
        // No generation reads all ones: makeObject() reads the factory on first use.
        known = { name, entity, {}, ~quint64(0) };
    }
    return entity;
}

ManagedObject *ManagedObjectContextPrivate::makeObject(const EntityDescription &entity)
{
    const quint64 generation = model.registryGeneration();
    KnownEntity *known = nullptr;
    for (KnownEntity &candidate : knownEntities) {
        if (candidate.entity == &entity) {
            known = &candidate;
            break;
        }
    }
    ManagedObjectFactory looked;
    const ManagedObjectFactory *factory = &looked;
    if (known) {
        if (known->generation != generation) {
            known->factory = model.factoryForEntity(entity.name());
            known->generation = generation;
        }
        factory = &known->factory;
    } else {
        looked = model.factoryForEntity(entity.name());
    }
    if (*factory) {
        if (ManagedObject *object = (*factory)(entity))
            return object;
    }
    return new ManagedObject(entity);
}

void ManagedObjectContextPrivate::registerObject(ManagedObject *object, const ObjectID &id)
{
    ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
    od->context = q;
    od->objectID = id;
    registered.insert(id, object);
}

ManagedObject *ManagedObjectContextPrivate::registerFault(const ObjectID &id)
{
    const EntityDescription *entity = model.entityNamed(id.entityName());
    if (!entity)
        return nullptr;
    std::optional<ObjectSnapshot> loaded;
    ObjectID exact = id;
    if (entity->isAbstract() || !entity->subentities().isEmpty()) {
        // The ID may name a super-entity (read through a to-one): the row knows the class.
        loaded = loadSnapshot(id);
        if (loaded) {
            exact = loaded->objectID;
            entity = model.entityNamed(exact.entityName());
        }
        if (!entity || entity->isAbstract())
            return nullptr;
    }
    ManagedObject *object = makeObject(*entity);
    registerObject(object, exact);
    ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
    if (loaded) {
        od->applySnapshot(*loaded);
        object->awakeFromFetch();
    } else {
        od->fault = true;
    }
    return object;
}

ManagedObject *ManagedObjectContextPrivate::memberForID(const ObjectID &id)
{
    if (ManagedObject *object = registered.value(id)) {
        const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        return od->deleted ? nullptr : object;
    }
    if (goneIDs.contains(id))
        return nullptr;
    return registerFault(id);
}

void ManagedObjectContextPrivate::noteChange(ManagedObjectPrivate *od)
{
    if (!od->inBatch) {
        od->inBatch = true;
        od->batchExisted = !od->deleted && !od->removed;
        od->batchStart = od->values;
        batch.append(od->q);
    }
    if (!od->committed && !od->inserted)
        od->committed = od->values;
    if (!od->inserted && !od->deleted && !od->updated) {
        od->updated = true;
        updated.insert(od->q);
    }
    scheduleProcessing();
}

void ManagedObjectContextPrivate::scheduleProcessing()
{
    if (type != ManagedObjectContext::ConcurrencyType::MainQueue || processScheduled)
        return;
    processScheduled = true;
    std::weak_ptr<bool> weak = alive;
    DispatchQueue::main().async([this, weak] {
        if (!weak.lock())
            return;
        processScheduled = false;
        q->processPendingChanges();
    });
}

ManagedObject *ManagedObjectContext::insertNewObject(const QString &entityName, Error *error)
{
    const EntityDescription *entity = d->entityNamed(entityName);
    TAVREL_ASSERT(
        entity && !entity->isAbstract(),
        QStringLiteral("+entityForName: could not locate an entity named '%1'").arg(entityName));
    ManagedObject *object = d->makeObject(*entity);
    if (!insertObject(object, error)) {
        delete object;
        return nullptr;
    }
    return object;
}

ManagedObject *ManagedObjectContext::insertNewObject(const QString &entityName)
{
    Error error;
    ManagedObject *object = insertNewObject(entityName, &error);
    TAVREL_ASSERT(object,
                  QStringLiteral("A new object of %1 could not be inserted: %2")
                      .arg(entityName, error.debugDescription()));
    return object;
}

bool ManagedObjectContext::insertObject(ManagedObject *object, Error *error)
{
    TAVREL_PARAMETER_ASSERT(object);
    ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
    TAVREL_ASSERT(!od->context, QStringLiteral("An object may be inserted into one context only"));
    PersistentStoreCoordinator *coordinator = persistentStoreCoordinator();
    if (!coordinator)
        return setError(error, noStoreError());
    const ObjectID id = coordinator->newObjectID(object->entity(), error);
    if (id.isNull())
        return false;
    d->registerObject(object, id);
    od->inserted = true;
    od->inBatch = true;
    od->batchExisted = false;
    d->batch.append(object);
    d->inserted.insert(object);
    d->scheduleProcessing();
    object->awakeFromInsert();
    return true;
}

void ManagedObjectContext::deleteObject(ManagedObject *object)
{
    TAVREL_PARAMETER_ASSERT(object);
    ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
    TAVREL_ASSERT(od->context == this,
                  QStringLiteral("An object may be deleted only by its own context"));
    if (od->deleted || od->removed)
        return;
    od->ensureLoaded();
    if (od->deleted) // its row was gone already
        return;
    d->resolveForDeletion(od);
    d->noteChange(od);
    od->deleted = true;
    od->updated = false;
    od->deleteProcessed = false;
    d->updated.remove(object);
    d->inserted.remove(object);
    d->deleted.insert(object);
    d->deletesToProcess.append(object);
}

bool ManagedObjectContext::obtainPermanentIDs(const QList<ManagedObject *> &, Error *)
{
    return true;
}

ManagedObject *ManagedObjectContext::objectRegisteredForID(const ObjectID &id) const
{
    return d->registered.value(id);
}

ManagedObject *ManagedObjectContext::objectWithID(const ObjectID &id)
{
    if (id.isNull())
        return nullptr;
    if (ManagedObject *object = d->registered.value(id))
        return object;
    return d->registerFault(id);
}

ManagedObject *ManagedObjectContext::existingObjectWithID(const ObjectID &id, Error *error)
{
    const auto gone = [&] {
        setError(
            error,
            Error::make(CocoaErrorDomain, ManagedObjectReferentialIntegrityError,
                        QStringLiteral("The object with ID %1 is gone.").arg(id.debugDescription()),
                        { { QStringLiteral("NSObjectURI"), id.uriRepresentation() } }));
        return nullptr;
    };
    if (id.isNull())
        return gone();
    if (ManagedObject *object = d->registered.value(id)) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        if (od->deleted || od->removed)
            return gone();
        if (od->fault) {
            // Values fetched with the fault prove the row only while they stand.
            if (od->takePrefetched()) {
                od->fault = false;
                object->awakeFromFetch();
                return object;
            }
            // Read as a firing fault reads: faults registered at the next keys come along
            // (see loadFaultSnapshot()), so that looking up many objects by ID in a child
            // visits the parent once per batch of them.
            QList<ManagedObject *> batch;
            const std::optional<ObjectSnapshot> loaded = d->loadFaultSnapshot(object, &batch);
            const auto awakeBatch = [&batch] {
                for (ManagedObject *other : std::as_const(batch)) {
                    if (!ManagedObjectPrivate::get(other)->fault)
                        other->awakeFromFetch();
                }
            };
            if (!loaded) {
                awakeBatch();
                return gone();
            }
            od->fault = false;
            od->applySnapshot(*loaded);
            object->awakeFromFetch();
            awakeBatch();
        }
        return object;
    }
    const std::optional<ObjectSnapshot> loaded = d->loadSnapshot(id);
    if (!loaded)
        return gone();
    const EntityDescription *entity = d->model.entityNamed(loaded->objectID.entityName());
    if (!entity || entity->isAbstract())
        return gone();
    ManagedObject *object = d->makeObject(*entity);
    d->registerObject(object, loaded->objectID);
    ManagedObjectPrivate::get(object)->applySnapshot(*loaded);
    object->awakeFromFetch();
    return object;
}

QList<ManagedObject *> ManagedObjectContext::registeredObjects() const
{
    return d->registered.values();
}

QList<ManagedObject *> ManagedObjectContext::insertedObjects() const
{
    QList<ManagedObject *> result;
    for (ManagedObject *object : std::as_const(d->inserted)) {
        if (!object->isDeleted())
            result.append(object);
    }
    return result;
}

QList<ManagedObject *> ManagedObjectContext::updatedObjects() const
{
    return d->updated.values();
}

QList<ManagedObject *> ManagedObjectContext::deletedObjects() const
{
    QList<ManagedObject *> result;
    for (ManagedObject *object : std::as_const(d->deleted)) {
        if (!ManagedObjectPrivate::get(object)->inserted)
            result.append(object);
    }
    return result;
}

bool ManagedObjectContext::hasChanges() const
{
    if (!d->inserted.isEmpty() || !d->updated.isEmpty())
        return true;
    for (ManagedObject *object : std::as_const(d->deleted)) {
        if (!ManagedObjectPrivate::get(object)->inserted)
            return true;
    }
    return false;
}

// --- processing ------------------------------------------------------------------------------

void ManagedObjectContextPrivate::applyDeleteRules(ManagedObject *object)
{
    ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
    if (od->deleteProcessed || !od->deleted)
        return;
    od->deleteProcessed = true;
    object->prepareForDeletion();
    const auto &relationships = od->entity->relationships();
    for (size_t i = 0; i < relationships.size(); ++i) {
        const RelationshipDescription &relationship = relationships[i];
        if (relationship.deleteRule() == DeleteRule::Deny)
            continue;
        od->ensureRelationshipLoaded(int(i));
        const QList<ManagedObject *> members
            = od->values.relationships.at(qsizetype(i)).members.values();
        if (relationship.deleteRule() == DeleteRule::Cascade) {
            for (ManagedObject *member : members)
                q->deleteObject(member);
        }
        // The deleted object keeps its own values (readable in the notification); the
        // objects left behind lose it.
        if (const RelationshipDescription *inverse = relationship.inverseRelationship()) {
            for (ManagedObject *member : members) {
                if (!member->isDeleted())
                    ManagedObjectPrivate::get(member)->unlinkInverse(*inverse, object);
            }
        }
    }
}

void ManagedObjectContextPrivate::resolveForDeletion(ManagedObjectPrivate *od)
{
    if (od->fault || od->inBatch || od->committed)
        return;
    const auto &relationships = od->entity->relationships();
    for (size_t i = 0; i < relationships.size(); ++i) {
        if (relationships[i].deleteRule() != DeleteRule::Deny
            && !std::as_const(od->values.relationships).at(qsizetype(i)).loaded)
            od->loadRelationshipMembers(int(i));
    }
}

enum RelationshipChoice { AllRelationships, WithoutInverseOnly };

// For each entity of \a model, the indexes of its relationships (all, or only those without
// inverse) whose destination may be an object of one of \a entities.
static QHash<const EntityDescription *, QList<int>>
relationshipsReaching(const ObjectModel &model, const QSet<const EntityDescription *> &entities,
                      RelationshipChoice choice)
{
    QHash<const EntityDescription *, QList<int>> sources;
    for (const EntityDescription *entity : model.entities()) {
        const auto &relationships = entity->relationships();
        for (size_t i = 0; i < relationships.size(); ++i) {
            const RelationshipDescription &relationship = relationships[i];
            if (choice == WithoutInverseOnly && relationship.inverseRelationship())
                continue;
            for (const EntityDescription *reached : entities) {
                if (reached->isKindOfEntity(relationship.destinationEntity())) {
                    sources[entity].append(int(i));
                    break;
                }
            }
        }
    }
    return sources;
}

void ManagedObjectContextPrivate::nullifyInverselessReferences(
    const QSet<ManagedObject *> &deletedNow)
{
    // The relationships without inverse that may point at the deleted objects.
    QSet<const EntityDescription *> deletedEntities;
    for (ManagedObject *object : deletedNow)
        deletedEntities.insert(&object->entity());
    const QHash<const EntityDescription *, QList<int>> sources
        = relationshipsReaching(model, deletedEntities, WithoutInverseOnly);
    if (sources.isEmpty())
        return;
    const QList<ManagedObject *> objects = registered.values();
    for (ManagedObject *object : objects) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        if (od->fault || od->deleted)
            continue;
        const auto found = sources.constFind(od->entity);
        if (found == sources.cend())
            continue;
        for (int index : *found) {
            const RelationshipDescription &relationship = od->relationship(index);
            if (!od->values.relationships.at(index).loaded) {
                // Not resolved yet (a to-one held as an ID, a to-many nobody read): resolved to
                // its members as they were before the deletion when it holds a deleted object,
                // so that taking that one out below is a change (and undone with it).
                const RelationshipSlot &pending = od->values.relationships.at(index);
                QList<ObjectID> ids;
                if (pending.hasPendingIDs) {
                    ids = pending.pending();
                } else if (relationship.isToMany()) {
                    if (const auto read = loadRelationship(od->objectID, relationship))
                        ids = *read;
                }
                RelationshipSlot resolved;
                resolved.loaded = true;
                bool holdsDeleted = false;
                for (const ObjectID &id : std::as_const(ids)) {
                    ManagedObject *member = registered.value(id);
                    if (member && deletedNow.contains(member))
                        holdsDeleted = true;
                    else if (!member)
                        member = memberForID(id);
                    if (member)
                        resolved.members.append(member);
                }
                if (!holdsDeleted)
                    continue;
                od->values.relationships[index] = resolved;
                for (OptionalState *state : { &od->committed, &od->batchStart }) {
                    if (*state && !(*state)->relationships.at(index).loaded)
                        (*state)->relationships[index] = resolved;
                }
            }
            const RelationshipSlot &slot = od->values.relationships.at(index);
            const QList<ManagedObject *> members = slot.members.values();
            for (ManagedObject *member : members) {
                if (!deletedNow.contains(member))
                    continue;
                if (relationship.isToMany())
                    object->removeFromToMany(relationship.name(), member);
                else
                    object->setToOne(relationship.name(), nullptr);
            }
        }
    }
}

void ManagedObjectContextPrivate::forgetGoneReferences(const QSet<ObjectID> &ids,
                                                       const QSet<ManagedObject *> &objects,
                                                       QSet<ManagedObject *> *changed)
{
    QSet<const EntityDescription *> goneEntities;
    for (const ObjectID &id : ids) {
        if (const EntityDescription *entity = model.entityNamed(id.entityName()))
            goneEntities.insert(entity);
    }
    const QHash<const EntityDescription *, QList<int>> sources
        = relationshipsReaching(model, goneEntities, AllRelationships);
    if (sources.isEmpty())
        return;
    const QList<ManagedObject *> candidates = registered.values();
    for (ManagedObject *object : candidates) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        if (od->fault || od->deleted || objects.contains(object))
            continue;
        const auto found = sources.constFind(od->entity);
        if (found == sources.cend())
            continue;
        for (int index : *found) {
            const RelationshipDescription &relationship = od->relationship(index);
            const auto forget = [&](RelationshipSlot &slot) {
                if (!slot.loaded) {
                    // Unresolved: nobody has read it, so there is nothing to announce.
                    if (!relationship.isToMany() && slot.hasPendingIDs
                        && ids.contains(slot.pendingOne())) {
                        slot.setPendingOne(ObjectID());
                        return true;
                    }
                    if (slot.hasDelta()) {
                        for (ManagedObject *member : objects)
                            slot.dropFromDelta(member);
                    }
                    return false;
                }
                bool changed = false;
                for (ManagedObject *member : slot.members.values()) {
                    if (objects.contains(member))
                        changed = slot.members.remove(member) || changed;
                }
                return changed;
            };
            RelationshipSlot &current = od->values.relationships[index];
            const bool announce = current.loaded
                && std::any_of(current.members.begin(), current.members.end(),
                               [&](ManagedObject *member) { return objects.contains(member); });
            if (announce)
                object->willChangeValueForKey(relationship.name());
            if (forget(od->values.relationships[index]) && changed)
                changed->insert(object);
            for (OptionalState *state : { &od->committed, &od->batchStart }) {
                if (*state)
                    forget((*state)->relationships[index]);
            }
            if (announce)
                object->didChangeValueForKey(relationship.name());
        }
    }
}

void ManagedObjectContextPrivate::applyPendingDeletes()
{
    QSet<ManagedObject *> deletedByRules;
    while (!deletesToProcess.isEmpty()) {
        ManagedObject *object = deletesToProcess.takeFirst();
        deletedByRules.insert(object);
        applyDeleteRules(object);
    }
    if (!deletedByRules.isEmpty())
        nullifyInverselessReferences(deletedByRules);
}

void ManagedObjectContext::processPendingChanges()
{
    if (d->processing)
        return;
    d->processing = true;
    const auto done = qScopeGuard([&] { d->processing = false; });

    d->applyPendingDeletes();
    if (d->batch.isEmpty() && d->snapshotEvents.isEmpty() && d->refreshed.isEmpty())
        return;

    // Straight into the sets the notification carries.
    ObjectSet insertedNow, updatedNow, deletedNow;
    QHash<const ManagedObject *, EventStates> eventStates;
    QList<UndoRecord> records;
    const bool recordUndo = d->undoManager && d->undoManager->isUndoRegistrationEnabled();
    const QList<ManagedObject *> batch = std::exchange(d->batch, {});
    ++d->batchRemovals;
    for (ManagedObject *object : batch) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        const bool existsNow = !od->deleted && !od->removed;
        bool changed = true;
        if (!od->batchExisted && !existsNow)
            changed = false;
        else if (!od->batchExisted)
            insertedNow.insert(object);
        else if (!existsNow)
            deletedNow.insert(object);
        else if (statesEqual(*od->entity, *od->batchStart, od->values))
            changed = false;
        else
            updatedNow.insert(object);
        if (changed && recordUndo) {
            records.append(UndoRecord { object, od->batchExisted, existsNow,
                                        od->batchStart ? *od->batchStart : ObjectState(),
                                        od->values });
        }
        // Both states share their data with the object's: the old values are worked out only
        // when an observer asks for them.
        if (changed && od->batchExisted && existsNow)
            eventStates.insert(object, EventStates { *od->batchStart, od->values });
        // Changed back to the saved values: no longer updated.
        if (od->updated && !od->inserted && !od->deleted && od->committed
            && statesEqual(*od->entity, *od->committed, od->values)) {
            od->updated = false;
            od->committed.reset();
            d->updated.remove(object);
        }
        od->inBatch = false;
        od->batchStart.reset();
    }
    if (!records.isEmpty())
        d->registerUndo(records);
    const QHash<ManagedObject *, SnapshotEventFlags> events = std::exchange(d->snapshotEvents, {});
    for (auto it = events.cbegin(); it != events.cend(); ++it) {
        if (!it.key()->isDeleted() && !ManagedObjectPrivate::get(it.key())->removed)
            it.key()->awakeFromSnapshotEvents(it.value());
    }
    // The states answer changedValuesForCurrentEvent() while the notification is posted.
    const QHash<const ManagedObject *, EventStates> outer
        = std::exchange(d->currentEventStates, std::move(eventStates));
    const auto restore = qScopeGuard([&] { d->currentEventStates = outer; });
    d->postDidChange(insertedNow, updatedNow, deletedNow, std::exchange(d->refreshed, {}));
}

void ManagedObjectContextPrivate::postDidChange(const QSet<ManagedObject *> &insertedNow,
                                                const QSet<ManagedObject *> &updatedNow,
                                                const QSet<ManagedObject *> &deletedNow,
                                                const QSet<ManagedObject *> &refreshed)
{
    postDidChange(objectSet(insertedNow), objectSet(updatedNow), objectSet(deletedNow), refreshed);
}

void ManagedObjectContextPrivate::postDidChange(const ObjectSet &insertedNow,
                                                const ObjectSet &updatedNow,
                                                const ObjectSet &deletedNow,
                                                const QSet<ManagedObject *> &refreshed)
{
    if (insertedNow.isEmpty() && updatedNow.isEmpty() && deletedNow.isEmpty()
        && refreshed.isEmpty())
        return;
    QVariantMap info;
    if (!insertedNow.isEmpty())
        info.insert(NSInsertedObjectsKey, QVariant::fromValue(insertedNow));
    if (!updatedNow.isEmpty())
        info.insert(NSUpdatedObjectsKey, QVariant::fromValue(updatedNow));
    if (!deletedNow.isEmpty())
        info.insert(NSDeletedObjectsKey, QVariant::fromValue(deletedNow));
    if (!refreshed.isEmpty())
        info.insert(NSRefreshedObjectsKey, QVariant::fromValue(objectSet(refreshed)));
    NotificationCenter::defaultCenter().post(NSManagedObjectContextObjectsDidChangeNotification, q,
                                             info);
}

// --- undo ------------------------------------------------------------------------------------

void ManagedObjectContextPrivate::registerUndo(const QList<UndoRecord> &records)
{
    UndoManager *manager = undoManager;
    const bool ownGroup
        = manager->groupingLevel() == 0 && !manager->isUndoing() && !manager->isRedoing();
    if (ownGroup)
        manager->beginUndoGrouping();
    std::weak_ptr<bool> weak = alive;
    manager->registerUndoWithTarget(q, [this, weak, records] {
        if (weak.lock())
            applyUndoRecords(records, true);
    });
    if (ownGroup)
        manager->endUndoGrouping();
}

// An object whose row another context deleted (merged here, or found missing when its fault
// fired), or one that a merged deletion cascaded to here: no undo or redo brings it back, and none
// links another object to it.
static bool goneForUndo(ManagedObject *object, const QSet<ObjectID> &goneIDs,
                        const QSet<const ManagedObject *> &cascaded)
{
    // A member back from a rollback is an object like any other.
    const ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
    return (cascaded.contains(object) && (od->deleted || od->removed))
        || (od->removed && goneIDs.contains(od->objectID));
}

// The objects of \a records that the step leaves as they are: those gone for undo, and those the
// step would bring back (or keep) linked to one of them through a relationship the owner cascades
// along, and what they own in turn. They cannot exist: a member never outlives its owner, and the
// store would keep it with a nil end.
static QSet<const ManagedObject *> strandedByGoneOwners(const QList<UndoRecord> &records, bool undo,
                                                        const QSet<ObjectID> &goneIDs,
                                                        const QSet<const ManagedObject *> &cascaded)
{
    QSet<const ManagedObject *> stranded;
    if (goneIDs.isEmpty() && cascaded.isEmpty())
        return stranded;
    // The merge cleared their links to the gone owner before deleting them, so their recorded
    // state may no longer name it.
    for (const UndoRecord &record : records) {
        if (goneForUndo(record.object, goneIDs, cascaded))
            stranded.insert(record.object);
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const UndoRecord &record : records) {
            const bool exists = undo ? record.existedBefore : record.existsAfter;
            if (!exists || stranded.contains(record.object))
                continue;
            const ObjectState &state = undo ? record.before : record.after;
            const auto &relationships = record.object->entity().relationships();
            for (size_t i = 0; i < relationships.size(); ++i) {
                const RelationshipDescription *inverse = relationships[i].inverseRelationship();
                if (!inverse || inverse->deleteRule() != DeleteRule::Cascade
                    || qsizetype(i) >= state.relationships.size())
                    continue;
                const RelationshipSlot &slot = state.relationships.at(qsizetype(i));
                bool ownerGone = false;
                if (slot.loaded) {
                    for (ManagedObject *owner : slot.members.values()) {
                        if (stranded.contains(owner) || goneForUndo(owner, goneIDs, cascaded))
                            ownerGone = true;
                    }
                } else if (slot.hasPendingIDs) {
                    for (const ObjectID &id : slot.pending())
                        ownerGone = ownerGone || goneIDs.contains(id);
                }
                if (ownerGone) {
                    stranded.insert(record.object);
                    grew = true;
                    break;
                }
            }
        }
    }
    return stranded;
}

// \a state without the members the step cannot link to: those gone for undo (a member only
// nullified by the deletion elsewhere keeps the rest of its state). A stranded object stays as it
// is, so \a state holds it exactly where it is held now (\a current): the two ends agree.
static ObjectState withoutGoneMembers(const ObjectState &state, const ManagedObject *object,
                                      const QSet<const ManagedObject *> &stranded,
                                      const QSet<ObjectID> &goneIDs,
                                      const QSet<const ManagedObject *> &cascaded)
{
    const ObjectState &current = ManagedObjectPrivate::get(object)->values;
    const auto &relationships = object->entity().relationships();
    ObjectState result = state;
    for (qsizetype i = 0; i < result.relationships.size(); ++i) {
        RelationshipSlot &slot = result.relationships[i];
        const RelationshipSlot *now
            = i < current.relationships.size() && current.relationships.at(i).loaded
            ? &current.relationships.at(i)
            : nullptr;
        if (slot.loaded) {
            for (ManagedObject *member : slot.members.values()) {
                if (goneForUndo(member, goneIDs, cascaded)
                    || (stranded.contains(member) && !(now && now->members.contains(member))))
                    slot.members.remove(member);
            }
            if (now && !stranded.isEmpty() && size_t(i) < relationships.size()) {
                const bool toMany = relationships[size_t(i)].isToMany();
                for (ManagedObject *member : now->members.values()) {
                    if (stranded.contains(member) && !goneForUndo(member, goneIDs, cascaded)
                        && !slot.members.contains(member) && (toMany || slot.members.isEmpty()))
                        slot.members.append(member);
                }
            }
        } else if (slot.hasPendingIDs) {
            if (QList<ObjectID> *many = std::get_if<QList<ObjectID>>(&slot.pendingIDs))
                many->removeIf([&](const ObjectID &id) { return goneIDs.contains(id); });
            else if (goneIDs.contains(slot.pendingOne()))
                slot.setPendingOne(ObjectID());
        }
    }
    return result;
}

void ManagedObjectContextPrivate::applyUndoRecords(const QList<UndoRecord> &records, bool undo)
{
    // Pending changes belong to the step before this one.
    q->processPendingChanges();
    // An object gone for undo, or stranded by one, stays as it is (deleted); the rest of the step
    // applies without links to them.
    const QSet<const ManagedObject *> stranded
        = strandedByGoneOwners(records, undo, goneIDs, cascadedByMerges);
    const bool filter = !goneIDs.isEmpty() || !cascadedByMerges.isEmpty();
    for (const UndoRecord &record : records) {
        if (stranded.contains(record.object))
            continue;
        const bool exists = undo ? record.existedBefore : record.existsAfter;
        const bool existed = undo ? record.existsAfter : record.existedBefore;
        SnapshotEventFlags flags = SnapshotEventUndoUpdate;
        if (exists && !existed)
            flags = SnapshotEventUndoDeletion;
        else if (!exists && existed)
            flags = SnapshotEventUndoInsertion;
        const ObjectState &state = undo ? record.before : record.after;
        applyState(record.object, exists,
                   filter && exists ? withoutGoneMembers(state, record.object, stranded, goneIDs,
                                                         cascadedByMerges)
                                    : state,
                   flags, undo ? &record.after : &record.before);
    }
    // Registers the opposite step (the undo manager files it as redo while undoing) and posts
    // the change notification.
    q->processPendingChanges();
}

namespace {

// Moves \a slot by the change from \a from to \a to, two deltas over the same members below:
// what \a to adds beyond \a from joins, what it takes away leaves, on the members as they are
// now (loaded, or as a delta of their own).
void applyDeltaChange(RelationshipSlot &slot, const RelationshipSlot &from,
                      const RelationshipSlot &to)
{
    static const MemberDelta none;
    const MemberDelta &f = from.delta.constData() ? *from.delta.constData() : none;
    const MemberDelta &t = to.delta.constData() ? *to.delta.constData() : none;
    const auto add = [&](ManagedObject *object) {
        if (slot.loaded)
            slot.members.append(object);
        else
            slot.recordAddition(object);
    };
    const auto remove = [&](ManagedObject *object) {
        if (slot.loaded)
            slot.members.remove(object);
        else
            slot.recordRemoval(object);
    };
    for (ManagedObject *object : t.added) {
        if (!f.added.contains(object))
            add(object);
    }
    for (ManagedObject *object : f.removed) {
        if (!t.removed.contains(object))
            add(object);
    }
    for (ManagedObject *object : f.added) {
        if (!t.added.contains(object))
            remove(object);
    }
    for (ManagedObject *object : t.removed) {
        if (!f.removed.contains(object))
            remove(object);
    }
}

} // namespace

// \a kept's members, without those \a before held and \a other dropped, with those \a other
// added (neither in \a before nor in \a kept), each before the member that follows it in \a other
// and \a kept keeps, else at the end, in \a other's order. Linear in the sizes.
static MemberSet joinChanges(const MemberSet &kept, const MemberSet &before, const MemberSet &other)
{
    const auto stays
        = [&](ManagedObject *member) { return !before.contains(member) || other.contains(member); };
    QHash<ManagedObject *, QList<ManagedObject *>> addedBefore;
    QList<ManagedObject *> pending;
    for (ManagedObject *member : other) {
        if (!before.contains(member) && !kept.contains(member)) {
            pending.append(member);
        } else if (!pending.isEmpty() && kept.contains(member) && stays(member)) {
            addedBefore[member] += pending;
            pending.clear();
        }
    }
    MemberSet joined;
    for (ManagedObject *member : kept) {
        if (!stays(member))
            continue;
        if (const auto found = addedBefore.constFind(member); found != addedBefore.cend()) {
            for (ManagedObject *added : *found)
                joined.insert(joined.count(), added, true);
        }
        joined.insert(joined.count(), member, true);
    }
    for (ManagedObject *added : std::as_const(pending))
        joined.insert(joined.count(), added, true);
    return joined;
}

// Whether \a mine holds the members it shares with \a before in another order.
static bool reordered(const MemberSet &mine, const MemberSet &before)
{
    MemberSet::const_iterator next = before.begin();
    for (ManagedObject *member : mine) {
        if (!before.contains(member))
            continue;
        while (next != before.end() && !mine.contains(*next))
            ++next;
        if (next == before.end() || *next != member)
            return true;
        ++next;
    }
    return false;
}

// The members of a to-many changed here (\a mine) and perhaps by a save (\a saved), both from
// \a before: each side's removals leave and its additions join, a member once. The order is the
// saved one with the additions made here before the member they precede here, unless the order
// was changed here: then that order is kept, with the save's additions placed likewise.
static MemberSet mergeMembers(const MemberSet &saved, const MemberSet &before,
                              const MemberSet &mine)
{
    return reordered(mine, before) ? joinChanges(mine, before, saved)
                                   : joinChanges(saved, before, mine);
}

// An update undone or redone moves \a target's object from \a leaving (the state the step left)
// to \a target by what the step changed alone, on the values as they are now (\a current): what a
// merge changed since, in a value the step did not change or among the members of a to-many it
// did, stays.
static void keepWhatTheStepDidNotChange(ObjectState &target, const ObjectState &leaving,
                                        const ObjectState &current, const EntityDescription &entity)
{
    if (leaving.attributes.size() != target.attributes.size()
        || current.attributes.size() != target.attributes.size()
        || leaving.relationships.size() != target.relationships.size()
        || current.relationships.size() != target.relationships.size())
        return;
    const QStringList stepKeys = changedKeys(entity, leaving, target);
    const auto &attributes = entity.attributes();
    for (qsizetype i = 0; i < target.attributes.size() && i < qsizetype(attributes.size()); ++i) {
        if (!stepKeys.contains(attributes[size_t(i)].name()))
            target.attributes[i] = current.attributes.at(i);
    }
    const auto &relationships = entity.relationships();
    for (qsizetype i = 0; i < target.relationships.size(); ++i) {
        RelationshipSlot &to = target.relationships[i];
        const RelationshipSlot &from = leaving.relationships.at(i);
        const RelationshipSlot &now = current.relationships.at(i);
        if (!to.loaded || !from.loaded || !now.loaded)
            continue;
        if (relationships[size_t(i)].isToMany())
            to.members = mergeMembers(now.members, from.members, to.members);
        else if (from.members == to.members)
            to.members = now.members;
    }
}

void ManagedObjectContextPrivate::applyState(ManagedObject *object, bool exists,
                                             const ObjectState &state, SnapshotEventFlags flags,
                                             const ObjectState *leaving)
{
    ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
    // Turned into a fault since (a refresh that dropped nothing): its values are read first,
    // or reading them later would put the stored ones over the state the step restores; so are
    // the relationships the step restores, so that what it changes is seen and announced.
    od->ensureLoaded();
    for (qsizetype i = 0; i < state.relationships.size() && i < od->values.relationships.size();
         ++i) {
        if (state.relationships.at(i).loaded && !od->values.relationships.at(i).loaded)
            od->ensureRelationshipLoaded(int(i));
    }
    const bool existsNow = !od->deleted && !od->removed;
    if (!od->inBatch) {
        od->inBatch = true;
        od->batchExisted = existsNow;
        od->batchStart = od->values;
        batch.append(object);
    }
    if (exists && !existsNow) {
        if (od->removed || !registered.contains(od->objectID)) {
            // Back from an undone insertion, or from a saved deletion: inserted again.
            graveyard.remove(object);
            registered.insert(od->objectID, object);
            goneIDs.remove(od->objectID);
            od->removed = false;
            od->deleted = false;
            od->inserted = true;
            od->committed.reset();
            deleted.remove(object);
            inserted.insert(object);
        } else {
            od->deleted = false;
            deleted.remove(object);
            if (od->inserted)
                inserted.insert(object);
        }
        od->deleteProcessed = false;
    } else if (!exists && existsNow) {
        if (od->inserted) {
            // An insertion undone (or a deletion of an unsaved object redone): the object
            // leaves the context and reads as deleted.
            inserted.remove(object);
            updated.remove(object);
            od->inserted = false;
            od->updated = false;
            od->deleted = true;
            dropObject(object);
        } else {
            // Deleted again: no longer among the updated ones, so that an undo of this
            // deletion finds its unsaved changes and lists it as updated again.
            od->deleted = true;
            od->deleteProcessed = true;
            od->updated = false;
            updated.remove(object);
            deleted.insert(object);
        }
    }
    if (!state.attributes.isEmpty()) {
        ObjectState target = state;
        for (qsizetype i = 0; i < target.relationships.size(); ++i) {
            if (target.relationships.at(i).loaded)
                continue;
            const RelationshipSlot &current = od->values.relationships.at(i);
            const RelationshipSlot *from = leaving && i < leaving->relationships.size()
                ? &leaving->relationships.at(i)
                : nullptr;
            if (from && !from->loaded && !from->sameDelta(target.relationships.at(i))) {
                // Changed by the step through its delta: the change is undone (or redone) on
                // the members as they are now, which a save or a read may have moved below.
                // Members known by their IDs (a refresh learnt them from below) are resolved
                // first: a delta stands only for members that nobody has read.
                if (!current.loaded && current.hasPendingIDs)
                    od->ensureRelationshipLoaded(int(i));
                RelationshipSlot moved = current;
                applyDeltaChange(moved, *from, target.relationships.at(i));
                target.relationships[i] = moved;
            } else if (current.loaded || from) {
                // Keep what was loaded since (the recorded state had not read it yet), and a
                // delta the step did not change.
                target.relationships[i] = current;
            }
        }
        if (leaving && exists && existsNow)
            keepWhatTheStepDidNotChange(target, *leaving, od->values, *od->entity);
        const QStringList keys = changedKeys(*od->entity, od->values, target);
        if (!keys.isEmpty()) {
            if (!od->committed && !od->inserted)
                od->committed = od->values;
            for (const QString &key : keys)
                object->willChangeValueForKey(key);
            od->values = target;
            od->noteValuesWritten();
            for (auto it = keys.crbegin(); it != keys.crend(); ++it)
                object->didChangeValueForKey(*it);
            if (!od->inserted && !od->deleted && !od->removed && !od->updated) {
                od->updated = true;
                updated.insert(object);
            }
        }
    }
    // Back from an undone deletion with changes that were not saved: they are to be saved still
    // (the deletion took the object out of the updated ones).
    if (exists && !od->inserted && !od->deleted && !od->removed && !od->updated && od->committed
        && !statesEqual(*od->entity, *od->committed, od->values)) {
        od->updated = true;
        updated.insert(object);
    }
    snapshotEvents[object] |= flags;
}

void ManagedObjectContextPrivate::reviveDeletedForChild(const QList<ManagedObject *> &objects)
{
    QList<ManagedObject *> revived;
    for (ManagedObject *object : objects) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        if (!od->deleted || od->removed)
            continue;
        if (!od->inBatch) {
            od->inBatch = true;
            od->batchExisted = false;
            od->batchStart = od->values;
            batch.append(object);
        }
        od->deleted = false;
        od->deleteProcessed = false;
        deleted.remove(object);
        deletesToProcess.removeOne(object);
        if (od->inserted) {
            inserted.insert(object);
        } else {
            od->updated = true;
            updated.insert(object);
        }
        revived.append(object);
    }
    // The deletion took the object out of the other ends (and kept its own values): a member
    // stays only while it exists and names the object back, and the child's values link the
    // rest again.
    const auto namesBack
        = [](ManagedObject *member, const RelationshipDescription &inverse, ManagedObject *object) {
              ManagedObjectPrivate *md = ManagedObjectPrivate::get(member);
              if (md->deleted || md->removed || md->fault)
                  return false;
              const int at = md->inverseIndex(inverse);
              if (at < 0)
                  return false;
              const RelationshipSlot &slot = md->values.relationships.at(at);
              if (slot.loaded)
                  return slot.members.contains(object);
              if (const MemberDelta *delta = slot.delta.constData())
                  return delta->added.contains(object);
              return slot.hasPendingIDs
                  && slot.pending().contains(ManagedObjectPrivate::get(object)->objectID);
          };
    for (ManagedObject *object : std::as_const(revived)) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        const auto &relationships = od->entity->relationships();
        for (size_t i = 0; i < relationships.size(); ++i) {
            const RelationshipDescription *inverse = relationships[i].inverseRelationship();
            RelationshipSlot &slot = od->values.relationships[qsizetype(i)];
            if (!inverse || !slot.loaded)
                continue;
            for (ManagedObject *member : slot.members.values()) {
                if (!namesBack(member, *inverse, object))
                    slot.members.remove(member);
            }
        }
    }
}

void ManagedObjectContextPrivate::dropObject(ManagedObject *object)
{
    ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
    registered.remove(od->objectID);
    od->removed = true;
    graveyard.insert(object);
}

// --- rollback, refresh, reset ----------------------------------------------------------------

void ManagedObjectContext::rollback()
{
    QSet<ManagedObject *> insertedNow, updatedNow, deletedNow;
    ++d->batchRemovals;
    for (ManagedObject *object : std::exchange(d->batch, {})) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        od->inBatch = false;
        od->batchStart.reset();
    }
    d->deletesToProcess.clear();
    const OrderedObjectSet inserted = std::exchange(d->inserted, {});
    const OrderedObjectSet updated = std::exchange(d->updated, {});
    const OrderedObjectSet deleted = std::exchange(d->deleted, {});
    const auto restore = [&](ManagedObject *object) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        if (od->committed) {
            ObjectState target = *od->committed;
            // What was loaded since stays (the saved state had not read it); a delta recorded
            // since goes, as the saved state's own delta comes back.
            for (qsizetype i = 0; i < target.relationships.size(); ++i) {
                const RelationshipSlot &current = od->values.relationships.at(i);
                if (!target.relationships.at(i).loaded && (current.loaded || !current.hasDelta()))
                    target.relationships[i] = current;
            }
            const QStringList keys = changedKeys(*od->entity, od->values, target);
            for (const QString &key : keys)
                object->willChangeValueForKey(key);
            od->values = target;
            od->noteValuesWritten();
            for (auto it = keys.crbegin(); it != keys.crend(); ++it)
                object->didChangeValueForKey(*it);
        }
        od->committed.reset();
        od->updated = false;
        od->deleted = false;
        od->deleteProcessed = false;
    };
    for (ManagedObject *object : inserted) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        od->inserted = false;
        d->dropObject(object);
        deletedNow.insert(object);
    }
    for (ManagedObject *object : deleted) {
        ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
        if (od->inserted) {
            od->inserted = false;
            d->dropObject(object);
            continue;
        }
        restore(object);
        // Back from a merge's cascade: an object like any other, whose later steps undo.
        d->cascadedByMerges.remove(object);
        insertedNow.insert(object);
    }
    for (ManagedObject *object : updated) {
        restore(object);
        updatedNow.insert(object);
    }
    if (d->undoManager && isMainThread())
        d->undoManager->removeAllActionsWithTarget(this);
    for (ManagedObject *object : insertedNow)
        object->awakeFromSnapshotEvents(SnapshotEventRollback);
    for (ManagedObject *object : updatedNow)
        object->awakeFromSnapshotEvents(SnapshotEventRollback);
    d->postDidChange(insertedNow, updatedNow, deletedNow);
}

void ManagedObjectContext::refreshObject(ManagedObject *object, bool mergeChanges)
{
    TAVREL_PARAMETER_ASSERT(object);
    ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
    if (od->context != this || od->inserted || od->removed)
        return;
    od->prefetched = false; // a refreshed fault reads its row anew
    if (!mergeChanges) {
        if (od->inBatch || od->updated || od->deleted || od->committed)
            ++d->unannouncedChanges;
        if (od->inBatch) {
            d->batch.removeOne(object);
            ++d->batchRemovals;
            od->inBatch = false;
            od->batchStart.reset();
        }
        d->updated.remove(object);
        if (od->deleted) {
            d->deleted.remove(object);
            d->deletesToProcess.removeOne(object);
            od->deleted = false;
        }
        od->updated = false;
        od->committed.reset();
        if (od->fault)
            return;
        object->willTurnIntoFault();
        od->values = ObjectState();
        od->noteValuesWritten();
        od->values.attributes.resize(qsizetype(od->entity->attributes().size()));
        od->values.relationships.resize(qsizetype(od->entity->relationships().size()));
        od->fault = true;
        object->didTurnIntoFault();
        return;
    }
    if (od->fault)
        return;
    d->refreshKeepingChanges(object);
}

// A member the save added to \a owner's to-many whose to-one end was set elsewhere here, and not
// saved, stays out: that change wins, so the member belongs to one owner.
static void dropMembersMovedElsewhereHere(MemberSet &merged, const MemberSet &before,
                                          const MemberSet &mine, ManagedObject *owner,
                                          const RelationshipDescription &relationship)
{
    const RelationshipDescription *inverse = relationship.inverseRelationship();
    if (!inverse || inverse->isToMany())
        return;
    const QList<ManagedObject *> members = merged.values();
    for (ManagedObject *member : members) {
        if (before.contains(member) || mine.contains(member))
            continue;
        const ManagedObjectPrivate *md = ManagedObjectPrivate::get(member);
        const int index = md->relationshipIndex(inverse->name());
        if (index < 0 || !md->committed)
            continue;
        const RelationshipSlot &now = md->values.relationships.at(index);
        const RelationshipSlot &stored = md->committed->relationships.at(index);
        if (!now.loaded || !stored.loaded || now.members == stored.members)
            continue;
        if (now.members.isEmpty() || now.members.first() != owner)
            merged.remove(member);
    }
}

void ManagedObjectContextPrivate::refreshKeepingChanges(ManagedObject *object)
{
    ManagedObjectPrivate *od = ManagedObjectPrivate::get(object);
    const std::optional<ObjectSnapshot> loaded = loadSnapshot(od->objectID);
    if (!loaded)
        return;
    const EntityDescription &entity = *od->entity;
    const QStringList own
        = od->committed ? changedKeys(entity, *od->committed, od->values) : QStringList();
    ManagedObject probe(entity);
    ManagedObjectPrivate *fresh = ManagedObjectPrivate::get(&probe);
    fresh->applySnapshot(*loaded);
    // The saved state, with every relationship that is loaded here resolved to objects, so
    // that changes of relationships are seen (and announced) like those of attributes, and
    // the object's own relationship changes still differ from the saved state at its save.
    // Members deleted here stay in it, as when a relationship loads (a rollback or an undo of
    // their deletion links them again), and in the members now while their deletion has not
    // taken them out of here.
    ObjectState saved = fresh->values;
    ObjectState current = fresh->values;
    for (qsizetype i = 0; i < saved.relationships.size(); ++i) {
        if (!od->values.relationships.at(i).loaded)
            continue;
        const RelationshipDescription &relationship = od->relationship(int(i));
        std::optional<QList<ObjectID>> ids;
        if (loaded->relationships.value(i))
            ids = *loaded->relationships.at(i);
        else
            ids = loadRelationship(od->objectID, relationship);
        RelationshipSlot &slot = saved.relationships[i];
        RelationshipSlot &now = current.relationships[i];
        if (!ids) {
            // Unreadable: keep the state known before.
            slot = od->committed ? od->committed->relationships.at(i)
                                 : od->values.relationships.at(i);
            now = od->values.relationships.at(i);
            continue;
        }
        slot = RelationshipSlot();
        slot.loaded = true;
        now = slot;
        for (const ObjectID &id : std::as_const(*ids)) {
            if (ManagedObject *member = memberForID(id)) {
                slot.members.append(member);
                now.members.append(member);
            } else if (ManagedObject *deletedMember = registered.value(id)) {
                slot.members.append(deletedMember);
                if (od->deletedMemberStillNamesThis(deletedMember, int(i)))
                    now.members.append(deletedMember);
                else if (namedByDeletionsHere && !relationship.isToMany()
                         && !own.contains(relationship.name()))
                    namedByDeletionsHere->insert({ object, int(i) }, deletedMember);
            }
        }
    }
    ObjectState target = current;
    for (const QString &key : own) {
        const int attribute = od->attributeIndex(key);
        if (attribute >= 0)
            target.attributes[attribute] = od->values.attributes.at(attribute);
        const int relationship = od->relationshipIndex(key);
        if (relationship < 0)
            continue;
        const RelationshipSlot &mine = od->values.relationships.at(relationship);
        const RelationshipSlot &before = od->committed->relationships.at(relationship);
        RelationshipSlot &merged = target.relationships[relationship];
        if (od->relationship(relationship).isToMany() && mine.loaded && before.loaded
            && merged.loaded) {
            // Changed here and perhaps by the save too: the members as saved, with the
            // additions and removals made here since the last read (taking the local value
            // whole would lose what the save added or removed).
            merged.members = mergeMembers(merged.members, before.members, mine.members);
            dropMembersMovedElsewhereHere(merged.members, before.members, mine.members, object,
                                          od->relationship(relationship));
        } else {
            merged = mine;
        }
    }
    const QStringList keys = changedKeys(entity, od->values, target);
    for (const QString &key : keys)
        object->willChangeValueForKey(key);
    od->values = target;
    od->noteValuesWritten();
    if (od->committed)
        od->committed = saved;
    for (auto it = keys.crbegin(); it != keys.crend(); ++it)
        object->didChangeValueForKey(*it);
    if (!keys.isEmpty()) {
        refreshed.insert(object);
        scheduleProcessing();
    }
    object->awakeFromSnapshotEvents(SnapshotEventRefresh);
}

void ManagedObjectContext::refreshAllObjects()
{
    const QList<ManagedObject *> objects = d->registered.values();
    for (ManagedObject *object : objects)
        refreshObject(object, true);
}

void ManagedObjectContext::reset()
{
    const QList<ManagedObject *> objects = d->registered.values();
    for (ManagedObject *object : objects) {
        if (!object->isFault())
            object->willTurnIntoFault();
    }
    if (d->undoManager && isMainThread())
        d->undoManager->removeAllActionsWithTarget(this);
    const QSet<ManagedObject *> graveyard = std::exchange(d->graveyard, {});
    d->registered.clear();
    d->inserted.clear();
    d->updated.clear();
    d->deleted.clear();
    d->batch.clear();
    ++d->batchRemovals;
    d->forgetChangedByEntity();
    d->valueWrites.clear(); // their objects go below
    d->deletesToProcess.clear();
    d->snapshotEvents.clear();
    d->refreshed.clear();
    d->goneIDs.clear();
    d->cascadedByMerges.clear();
    NotificationCenter::defaultCenter().post(NSManagedObjectContextObjectsDidChangeNotification,
                                             this, { { NSInvalidatedAllObjectsKey, true } });
    for (ManagedObject *object : objects) {
        ManagedObjectPrivate::get(object)->context = nullptr;
        delete object;
    }
    for (ManagedObject *object : graveyard) {
        ManagedObjectPrivate::get(object)->context = nullptr;
        delete object;
    }
}

// --- undo manager, errors, attached values ---------------------------------------------------

UndoManager *ManagedObjectContext::undoManager() const
{
    return d->undoManager;
}

void ManagedObjectContext::setUndoManager(UndoManager *undoManager)
{
    if (d->undoManager == undoManager)
        return;
    if (d->checkpointToken) {
        NotificationCenter::defaultCenter().removeObserver(d->checkpointToken);
        d->checkpointToken = 0;
    }
    d->undoManager = undoManager;
    if (!undoManager)
        return;
    // A checkpoint (a group opening or closing, an undo about to run) closes the batch.
    std::weak_ptr<bool> weak = d->alive;
    d->checkpointToken = NotificationCenter::defaultCenter().addObserver(
        NSUndoManagerCheckpointNotification, undoManager,
        [this, weak](const Notification &) {
            if (weak.lock() && isCurrentQueue())
                processPendingChanges();
        },
        QStringLiteral("ManagedObjectContext checkpoint"));
}

void ManagedObjectContext::setErrorHandler(ErrorHandler handler)
{
    d->errorHandler = std::move(handler);
}

ManagedObjectContext::ErrorHandler ManagedObjectContext::errorHandler() const
{
    return d->errorHandler;
}

void ManagedObjectContext::reportError(const Error &error)
{
    if (d->errorHandler) {
        d->errorHandler(error);
        return;
    }
    TAVREL_LOG(lcPlatformObjectStore, Warning).noquote()
        << "object store error in context" << d->name << ":" << error.debugDescription();
}

QVariant ManagedObjectContext::userInfoValue(const QString &key) const
{
    std::lock_guard lock(d->userInfoMutex);
    return d->userInfo.value(key);
}

void ManagedObjectContext::setUserInfoValue(const QString &key, const QVariant &value)
{
    std::lock_guard lock(d->userInfoMutex);
    if (value.isValid())
        d->userInfo.insert(key, value);
    else
        d->userInfo.remove(key);
}

QVariantMap ManagedObjectContext::userInfo() const
{
    std::lock_guard lock(d->userInfoMutex);
    return d->userInfo;
}

void ManagedObjectContext::setAttachment(const QString &key, std::shared_ptr<void> object)
{
    std::shared_ptr<void> previous;
    std::lock_guard lock(d->userInfoMutex);
    if (object)
        previous = std::exchange(d->attachments[key], std::move(object));
    else
        previous = d->attachments.take(key);
}

std::shared_ptr<void> ManagedObjectContext::attachment(const QString &key) const
{
    std::lock_guard lock(d->userInfoMutex);
    return d->attachments.value(key);
}

std::shared_ptr<void>
ManagedObjectContext::attachmentOrCreateUntyped(const QString &key,
                                                const std::function<std::shared_ptr<void>()> &make)
{
    std::lock_guard lock(d->userInfoMutex);
    std::shared_ptr<void> &slot = d->attachments[key];
    if (!slot)
        slot = make();
    return slot;
}

} // namespace Platform

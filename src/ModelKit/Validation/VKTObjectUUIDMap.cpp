#include "ModelKit/Validation/VKTObjectUUIDMap.h"

#include "ModelKit/Validation/VKTEntityNumberMap.h"

#include "ModelKit/Model/VKTModelObject.h"
#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTModelErrors.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/PendingDataRows.h"
#include "Platform/ObjectStore/StoreChangeSet.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// An object saved before whose UUID has not changed since: its UUID was found unique when it
// was saved, and any other object taking it since is inserted or changed and so looked up.
bool keepsCheckedUUID(const Platform::ManagedObject &object)
{
    return !object.isInserted() && !object.hasChangedValueForKey(u"uuidData"_s);
}

} // namespace

VKTObjectUUIDMap::VKTObjectUUIDMap(Platform::ManagedObjectContext *context)
    : m_context(context)
{
    // The UUIDs a save looks up are those of the objects inserted here or whose UUID changed
    // here (see validateUUIDData()).
    const QList<Platform::ManagedObject *> inserted = context->insertedObjects();
    const QList<Platform::ManagedObject *> updated = context->updatedObjects();
    // The inserted objects with their UUIDs, for a save that finds them where they lie, and the
    // UUIDs of the others looked up (of objects both inserted and updated, or changed here).
    QList<Platform::DataValueRow> insertedRows;
    insertedRows.reserve(inserted.size());
    QList<QByteArray> otherCandidates;
    // Whether an object changed here may have a row in the store or a parent.
    bool changesSavedObjects = context->parentContext() != nullptr;
    // Objects come grouped by entity: what an entity asks for is judged once per run of it.
    const Platform::EntityDescription *lastEntity = nullptr;
    bool lastHasUUID = false;
    for (const QList<Platform::ManagedObject *> *objects : { &inserted, &updated }) {
        for (Platform::ManagedObject *object : *objects) {
            if (object->isDeleted())
                continue;
            const Platform::EntityDescription &entity = object->entity();
            if (&entity != lastEntity) {
                lastEntity = &entity;
                lastHasUUID
                    = entity.name() != u"DeletedEntity"_s && entity.hasAttribute(u"uuidData"_s);
            }
            const bool isInserted = object->isInserted();
            changesSavedObjects = changesSavedObjects || !isInserted;
            if (!lastHasUUID || keepsCheckedUUID(*object))
                continue;
            const QVariant value = object->primitiveValue(u"uuidData"_s);
            if (Platform::isNil(value))
                continue;
            QByteArray data = value.toByteArray();
            if (data.isEmpty())
                continue;
            // An object both inserted and updated comes once, as the store's rows give it.
            if (isInserted && objects == &inserted)
                insertedRows.append({ object->objectID(), std::move(data) });
            else if (!isInserted)
                otherCandidates.append(std::move(data));
        }
    }
    m_objectIDsByUUID.emplace();
    if (!changesSavedObjects && otherCandidates.isEmpty()
        && takesInsertedRows(context, insertedRows.size())) {
        // Every UUID looked up is one of the map's: no set of them is kept beside it.
        m_lookedUpAreMapped = true;
        IDsByUUID &map = *m_objectIDsByUUID;
        map.byUUID.reserve(insertedRows.size());
        for (const Platform::DataValueRow &row : std::as_const(insertedRows))
            map.add(row.value, row.objectID);
        return;
    }
    QSet<QByteArray> candidates;
    candidates.reserve(insertedRows.size() + otherCandidates.size());
    for (const Platform::DataValueRow &row : std::as_const(insertedRows))
        candidates.insert(row.value);
    for (const QByteArray &data : std::as_const(otherCandidates))
        candidates.insert(data);
    lookUp(candidates);
}

QStringList VKTObjectUUIDMap::entityNamesWithUUIDs() const
{
    QStringList entityNames;
    for (const Platform::EntityDescription *entity : m_context->model().entities()) {
        if (entity->name() != u"DeletedEntity"_s && entity->hasAttribute(u"uuidData"_s))
            entityNames.append(entity->name());
    }
    return entityNames;
}

bool VKTObjectUUIDMap::takesInsertedRows(Platform::ManagedObjectContext *context,
                                         qsizetype rows) const
{
    // A save of many new objects into a store that holds no object with a UUID, in a context
    // of its own that changed no saved object (a project being built): the rows a look-up
    // would read are those of the inserted objects alone. A small save asks the store, which
    // costs less than counting its entities.
    constexpr qsizetype ManyObjects = 256;
    return rows >= ManyObjects && VKTModel::isSaving(context)
        && VKTEntityValueMaps::storeHoldsNoRowOf(context, entityNamesWithUUIDs());
}

void VKTObjectUUIDMap::lookUp(const QSet<QByteArray> &uuids) const
{
    if (!m_objectIDsByUUID)
        return;
    // The first lookup shares the set instead of hashing every UUID again.
    if (m_lookedUp.isEmpty())
        m_lookedUp = uuids;
    else
        m_lookedUp.unite(uuids);
    if (uuids.isEmpty())
        return;
    const QStringList entityNames = entityNamesWithUUIDs();
    // The rows holding one of the UUIDs, with the pending changes of the context chain laid
    // over them: no object is made and no fault fired for a stored row.
    Platform::Error error;
    const std::optional<QList<Platform::DataValueRow>> rows
        = Platform::fetchDataValuesIncludingPendingChanges(m_context, entityNames, u"uuidData"_s,
                                                           uuids, &error);
    if (!rows) {
        TAVREL_LOG(lcModel, Warning).noquote()
            << (u"Unable to fetch objects: %1"_s.arg(error.localizedDescription()));
        m_objectIDsByUUID.reset();
        m_fetchError = std::make_shared<Platform::Error>(error);
        return;
    }
    IDsByUUID &map = *m_objectIDsByUUID;
    map.byUUID.reserve(map.byUUID.size() + rows->size());
    for (const Platform::DataValueRow &row : *rows) {
        if (!row.value.isNull())
            map.add(row.value, row.objectID);
    }
}

bool VKTObjectUUIDMap::Holders::onlyHolder(const Platform::ObjectID &id) const
{
    return first == id
        && std::all_of(others.cbegin(), others.cend(),
                       [&](const Platform::ObjectID &other) { return other == id; });
}

void VKTObjectUUIDMap::IDsByUUID::add(const QByteArray &data, const Platform::ObjectID &id)
{
    // Rows always name their objects: a null first ID marks an entry just made.
    Holders &holders = data.size() == 16 ? byUUID[QUuid::fromRfc4122(data)] : byOtherData[data];
    if (holders.first.isNull())
        holders.first = id;
    else
        holders.others.append(id);
}

const VKTObjectUUIDMap::Holders *VKTObjectUUIDMap::IDsByUUID::find(const QByteArray &data) const
{
    if (data.size() == 16) {
        const auto found = byUUID.constFind(QUuid::fromRfc4122(data));
        return found == byUUID.cend() ? nullptr : &found.value();
    }
    const auto found = byOtherData.constFind(data);
    return found == byOtherData.cend() ? nullptr : &found.value();
}

std::optional<QHash<QByteArray, QList<Platform::ObjectID>>>
VKTObjectUUIDMap::objectIDsByUUID() const
{
    if (!m_objectIDsByUUID)
        return std::nullopt;
    QHash<QByteArray, QList<Platform::ObjectID>> ids;
    for (auto it = m_objectIDsByUUID->byUUID.cbegin(); it != m_objectIDsByUUID->byUUID.cend(); ++it)
        ids.insert(it.key().toRfc4122(), it.value().all());
    for (auto it = m_objectIDsByUUID->byOtherData.cbegin();
         it != m_objectIDsByUUID->byOtherData.cend(); ++it)
        ids.insert(it.key(), it.value().all());
    return ids;
}

void VKTObjectUUIDMap::ensureLookedUp(const QByteArray &uuidData) const
{
    if (uuidData.isEmpty() || m_lookedUp.contains(uuidData))
        return;
    if (m_lookedUpAreMapped && m_objectIDsByUUID && m_objectIDsByUUID->find(uuidData))
        return;
    lookUp({ uuidData });
}

std::shared_ptr<VKTObjectUUIDMap>
VKTObjectUUIDMap::objectUUIDMap(Platform::ManagedObjectContext *context)
{
    return VKTModel::transientCacheValue<VKTObjectUUIDMap>(
        context, u"VKTObjectUUIDMap"_s,
        [context] { return std::make_shared<VKTObjectUUIDMap>(context); });
}

Platform::ManagedObject *VKTObjectUUIDMap::existingObject(Platform::ManagedObjectContext *context,
                                                          const Platform::ObjectID &id)
{
    // The maps read stored rows: one whose object is deleted here but not yet saved is expected,
    // and no failure to report.
    if (Platform::ManagedObject *registered = context->objectRegisteredForID(id);
        registered && registered->isDeleted())
        return nullptr;
    Platform::Error error;
    Platform::ManagedObject *object = context->existingObjectWithID(id, &error);
    if (!object) {
        TAVREL_LOG(lcModel, Warning).noquote() << (u"Cannot fetch object with ID %1: %2"_s.arg(
            id.uriRepresentation().toString(), error.localizedDescription()));
    }
    return object;
}

bool VKTObjectUUIDMap::containsUUIDData(const QByteArray &uuidData) const
{
    ensureLookedUp(uuidData);
    return m_objectIDsByUUID && m_objectIDsByUUID->find(uuidData);
}

QList<Platform::ManagedObject *>
VKTObjectUUIDMap::objectsByUUIDData(const QByteArray &uuidData,
                                    Platform::ManagedObjectContext *context) const
{
    QList<Platform::ManagedObject *> objects;
    ensureLookedUp(uuidData);
    const Holders *holders = m_objectIDsByUUID ? m_objectIDsByUUID->find(uuidData) : nullptr;
    if (!holders)
        return objects;
    for (const Platform::ObjectID &id : holders->all()) {
        Platform::ManagedObject *object = existingObject(context, id);
        if (object && !object->isDeleted())
            objects.append(object);
    }
    return objects;
}

bool VKTObjectUUIDMap::validateUUIDData(Platform::ManagedObject &object, const QVariant &value,
                                        Platform::Error *error)
{
    Platform::ManagedObjectContext *context = object.managedObjectContext();
    const QByteArray data = value.toByteArray();
    if (!context || !VKTModel::useExtendedValidations(context) || data.isEmpty())
        return true;
    if (VKTModel::modelVersion(context) < 8)
        return true;
    // Made only for an error: a save checks every object it writes.
    const auto id = [&] { return object.objectID().uriRepresentation().toString(); };
    if (VKTModelObject::UUIDFromData(data).isNull()) {
        if (error)
            *error = VKTModelErrors::invalidUUID(id());
        return false;
    }
    // A save looks up only the UUIDs that are new or changed: the store's were found unique
    // when they were saved.
    if (VKTModel::isSaving(context) && keepsCheckedUUID(object)
        && value == object.primitiveValue(u"uuidData"_s))
        return true;
    const std::shared_ptr<VKTObjectUUIDMap> map = objectUUIDMap(context);
    // The usual answer: the map names no object but this one, which needs no object fetched.
    // A UUID the map holds was looked up; only another one is asked for first.
    const std::optional<IDsByUUID> &ids = map->m_objectIDsByUUID;
    if (ids) {
        const Holders *found = ids->find(data);
        if (!found) {
            map->ensureLookedUp(data);
            // A failed look-up leaves no map.
            if (ids)
                found = ids->find(data);
        }
        if (ids && (!found || found->onlyHolder(object.objectID())))
            return true;
    }
    const QList<Platform::ManagedObject *> others = map->objectsByUUIDData(data, context);
    // A map the store could not fill cannot tell a duplicate: the save fails with the store's
    // error rather than passing unchecked.
    if (map->m_fetchError) {
        if (error)
            *error = *map->m_fetchError;
        return false;
    }
    for (const Platform::ManagedObject *other : others) {
        if (other != &object) {
            if (error)
                *error = VKTModelErrors::nonUniqueUUID(id());
            return false;
        }
    }
    return true;
}

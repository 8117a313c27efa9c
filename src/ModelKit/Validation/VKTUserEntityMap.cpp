/*
 * Gathers, per user, the IDs of the objects that name the user, and turns them back into live
 * objects on request. mapWithContext() runs one fetch per entity kind and files every row into a
 * shared hash of records; entities and comments go into separate sets of the same record. The
 * lookups differ only in the sets they select and share objects() for the rest. The two yes-or-no
 * queries look at the stored IDs alone and resolve nothing. userEntityMap() puts the transient
 * cache in front of the build and keeps only a successful result.
 */
#include "ModelKit/Validation/VKTUserEntityMap.h"

#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/Validation/VKTObjectUUIDMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectModel.h"

using namespace Qt::StringLiterals;

namespace {

const QString userEntityMapKey = u"VKTUserEntityMap"_s;
const QString userMapCreatingUserKey = u"creatingUser"_s;
const QString userMapModifyingUserKey = u"modifyingUser"_s;
const QString userMapOwnerKey = u"owner"_s;

using UserRecord = VKTUserAssociatedObjects;
using Selector = QSet<Platform::ObjectID> VKTUserAssociatedObjects::*;

// Ties a relationship name to the record set its user's objects go into. The set is a pointer to
// member, so one loop can fill different sets for entities and for comments.
struct UserKeyOfRow
{
    QString key;
    Selector set;
};

// Fetches the rows of \a entityName and files each object under its users; false (with the
// Warning line) when the fetch fails.
bool addUserRows(Platform::ManagedObjectContext *context, const QString &entityName,
                 const QList<UserKeyOfRow> &userKeys,
                 QHash<Platform::ObjectID, UserRecord> &records)
{
    Platform::FetchRequest request(entityName);
    // Rows of derived entities are not fetched under their parent's name, so a kind is covered
    // only when it is fetched by its own name.
    request.includesSubentities = false;
    const Platform::EntityDescription *entity = context->model().entityNamed(entityName);
    QList<UserKeyOfRow> present;
    // Only relationships the entity really has are requested. An entity without an owner is
    // fetched with the other two keys, and the present list keeps the row loop below to the same
    // keys.
    for (const UserKeyOfRow &userKey : userKeys) {
        if (entity && entity->hasRelationship(userKey.key)) {
            request.propertiesToFetch.append(userKey.key);
            present.append(userKey);
        }
    }
    Platform::Error error;
    // An entity name unknown to the model takes the same failure path as a failed fetch, with its
    // own text in the log. A missing relationship, in contrast, only narrows the fetch.
    const std::optional<QList<Platform::StoreRow>> rows = entity
        ? context->fetchDictionariesIncludingPendingChanges(request, &error)
        : std::nullopt;
    if (!rows) {
        TAVREL_LOG(lcModel, Warning).noquote() << (u"Unable to fetch entities: %1"_s.arg(
            entity ? error.localizedDescription() : u"no entity %1"_s.arg(entityName)));
        return false;
    }
    for (const Platform::StoreRow &row : *rows) {
        // One row can be filed several times. An object created and owned by user A and last
        // modified by user B goes into two sets of A's record and one of B's. A record comes into
        // being with the first object filed, so a user nobody refers to has none.
        for (const UserKeyOfRow &userKey : std::as_const(present)) {
            const auto user = row.values.value(userKey.key).value<Platform::ObjectID>();
            if (!user.isNull())
                (records[user].*userKey.set).insert(row.objectID);
        }
    }
    return true;
}

} // namespace

const QStringList &VKTUserEntityMap::entityNames()
{
    // Built once, on the first call, and valid until the program ends, so the reference may be
    // kept. Each name must exist in the model, or no map can be built. Comments are absent because
    // they are filed into sets of their own.
    static const QStringList names {
        u"Project"_s,
        u"Medium"_s,
        u"Document"_s,
        u"User"_s,
        u"Layer"_s,
        u"Quotation"_s,
        u"Memo"_s,
        u"Tag"_s,
        u"TagTagLink"_s,
        u"QuotationQuotationLink"_s,
        u"TagQuotationLink"_s,
        u"MemoTagLink"_s,
        u"MemoQuotationLink"_s,
        u"MemoMemoLink"_s,
        u"Relation"_s,
        u"EntityGroup"_s,
        u"Network"_s,
        u"Query"_s,
        u"SynchroList"_s,
        u"SynchroListEntry"_s,
    };
    return names;
}

std::shared_ptr<VKTUserEntityMap>
VKTUserEntityMap::mapWithContext(Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    // Collects across all fetches and reaches a map only when the last one has succeeded. A partly
    // filled map would make users look unreferenced, so any failure discards everything.
    QHash<Platform::ObjectID, UserRecord> records;
    const QList<UserKeyOfRow> entityUsers {
        { userMapCreatingUserKey, &UserRecord::createdEntities },
        { userMapModifyingUserKey, &UserRecord::modifiedEntities },
        { userMapOwnerKey, &UserRecord::ownedEntities }
    };
    for (const QString &name : entityNames()) {
        if (!addUserRows(context, name, entityUsers, records))
            return nullptr;
    }
    // Comments are filed by creator and last modifier only; the record has no set for comment
    // owners.
    const QList<UserKeyOfRow> commentUsers {
        { userMapCreatingUserKey, &UserRecord::createdComments },
        { userMapModifyingUserKey, &UserRecord::modifiedComments }
    };
    if (!addUserRows(context, u"Comment"_s, commentUsers, records))
        return nullptr;
    auto map = std::make_shared<VKTUserEntityMap>();
    map->m_associatedObjectsByUserID = std::move(records);
    return map;
}

std::shared_ptr<VKTUserEntityMap>
VKTUserEntityMap::userEntityMap(Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    VKTModel::TransientCache &entries = VKTModel::transientCache(context);
    const auto found = entries.constFind(userEntityMapKey);
    // The cast is not checked at run time, so nothing but a VKTUserEntityMap may be stored under
    // this key.
    if (found != entries.constEnd())
        return std::static_pointer_cast<VKTUserEntityMap>(found.value());
    std::shared_ptr<VKTUserEntityMap> map = mapWithContext(context);
    // A failed build is not kept: the next request tries again.
    if (map)
        entries.insert(userEntityMapKey, map);
    return map;
}

// Common path of all lookups: find the user's record, unite the selected ID sets, resolve the IDs
// in the given context. A null user, a user without a record and empty sets all answer nullopt.
// That is decided on the IDs, before resolving: when there are IDs but no live object for them,
// the answer is an empty set.
std::optional<VKTUserEntityMap::Objects>
VKTUserEntityMap::objects(const VKTUser *user, Platform::ManagedObjectContext *context,
                          std::initializer_list<Selector> selectors) const
{
    TAVREL_PARAMETER_ASSERT(context);
    if (!user)
        return std::nullopt;
    const auto record = m_associatedObjectsByUserID.constFind(user->objectID());
    if (record == m_associatedObjectsByUserID.cend())
        return std::nullopt;
    // Uniting first keeps an object from being resolved twice: created {a, b} and modified {b, c}
    // give {a, b, c}.
    QSet<Platform::ObjectID> ids;
    for (Selector selector : selectors)
        ids.unite((*record).*selector);
    if (ids.isEmpty())
        return std::nullopt;
    Objects objects;
    objects.reserve(ids.size());
    for (const Platform::ObjectID &id : std::as_const(ids)) {
        // The map holds IDs, not object pointers, so each lookup resolves them anew, and an object
        // deleted since the build drops out here.
        Platform::ManagedObject *object = VKTObjectUUIDMap::existingObject(context, id);
        if (object && !object->isDeleted())
            objects.insert(object);
    }
    return objects;
}

std::optional<VKTUserEntityMap::Objects>
VKTUserEntityMap::entitiesByCreatingUser(const VKTUser *user,
                                         Platform::ManagedObjectContext *context) const
{
    return objects(user, context, { &UserRecord::createdEntities });
}

std::optional<VKTUserEntityMap::Objects>
VKTUserEntityMap::entitiesByModifyingUser(const VKTUser *user,
                                          Platform::ManagedObjectContext *context) const
{
    return objects(user, context, { &UserRecord::modifiedEntities });
}

std::optional<VKTUserEntityMap::Objects>
VKTUserEntityMap::entitiesByOwner(const VKTUser *user,
                                  Platform::ManagedObjectContext *context) const
{
    return objects(user, context, { &UserRecord::ownedEntities });
}

std::optional<VKTUserEntityMap::Objects>
VKTUserEntityMap::entitiesByUser(const VKTUser *user, Platform::ManagedObjectContext *context) const
{
    return objects(user, context,
                   { &UserRecord::createdEntities, &UserRecord::modifiedEntities,
                     &UserRecord::ownedEntities });
}

std::optional<VKTUserEntityMap::Objects>
VKTUserEntityMap::commentsByCreatingUser(const VKTUser *user,
                                         Platform::ManagedObjectContext *context) const
{
    return objects(user, context, { &UserRecord::createdComments });
}

std::optional<VKTUserEntityMap::Objects>
VKTUserEntityMap::commentsByModifyingUser(const VKTUser *user,
                                          Platform::ManagedObjectContext *context) const
{
    return objects(user, context, { &UserRecord::modifiedComments });
}

std::optional<VKTUserEntityMap::Objects>
VKTUserEntityMap::commentsByUser(const VKTUser *user, Platform::ManagedObjectContext *context) const
{
    return objects(user, context, { &UserRecord::createdComments, &UserRecord::modifiedComments });
}

bool VKTUserEntityMap::hasEntitiesByUser(const VKTUser *user) const
{
    if (!user)
        return false;
    const auto record = m_associatedObjectsByUserID.constFind(user->objectID());
    // A record may exist for comments alone, so finding one is not enough. Only IDs are tested: an
    // object deleted since the build still counts here, although entitiesByUser() leaves it out.
    return record != m_associatedObjectsByUserID.cend() && !record->isEmpty();
}

bool VKTUserEntityMap::hasCommentsByUser(const VKTUser *user) const
{
    if (!user)
        return false;
    const auto record = m_associatedObjectsByUserID.constFind(user->objectID());
    // Tests the two comment sets directly, since isEmpty() of the record looks at entities only.
    return record != m_associatedObjectsByUserID.cend()
        && (!record->createdComments.isEmpty() || !record->modifiedComments.isEmpty());
}

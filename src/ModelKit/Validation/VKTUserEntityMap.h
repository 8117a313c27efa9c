#pragma once

#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <optional>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform
class VKTUser;

// The objects one user created, last modified or owns, by object ID.
struct VKTUserAssociatedObjects
{
    QSet<Platform::ObjectID> createdEntities;
    QSet<Platform::ObjectID> modifiedEntities;
    QSet<Platform::ObjectID> ownedEntities;
    QSet<Platform::ObjectID> createdComments;
    QSet<Platform::ObjectID> modifiedComments;

    // No entity created, modified or owned; comments do not count.
    bool isEmpty() const
    {
        return createdEntities.isEmpty() && modifiedEntities.isEmpty() && ownedEntities.isEmpty();
    }
};

/*!
    \brief For each user, the entities the user created, last modified or owns and the comments
    the user created or last modified: what merging users hands over and what keeps a user from
    being deleted.

    Built from one row fetch per entity kind (project, media, documents, users, layers,
    quotations, memos, codes, the six link kinds, relations, groups, networks, queries, synchro
    lists and their entries, then comments), with the pending changes of the context and its
    parent chain, so an object made but not yet saved still counts for its users. A row's empty
    user is skipped (no null keys). Kept in the context's transient cache under
    "VKTUserEntityMap" and never updated: objects changed after it was built are not seen until
    the context saves. A failed fetch leaves no map; the next request tries again.

    The lookups answer the live, not deleted objects of the asking context (IDs that cannot be
    resolved are logged and skipped), or nothing when there are none; they do not confirm that an
    object still names the user.

    \note Thread: the context's queue.
*/
class VKTUserEntityMap
{
public:
    using Objects = QSet<Platform::ManagedObject *>;

    // The map of \a context (required, hard assertion "context"), or null with the Warning line
    // "Unable to fetch entities: %@" when a fetch fails.
    static std::shared_ptr<VKTUserEntityMap>
    mapWithContext(Platform::ManagedObjectContext *context);

    // The context's map, built on first use; null when building it failed.
    static std::shared_ptr<VKTUserEntityMap> userEntityMap(Platform::ManagedObjectContext *context);

    std::optional<Objects> entitiesByCreatingUser(const VKTUser *user,
                                                  Platform::ManagedObjectContext *context) const;
    std::optional<Objects> entitiesByModifyingUser(const VKTUser *user,
                                                   Platform::ManagedObjectContext *context) const;
    std::optional<Objects> entitiesByOwner(const VKTUser *user,
                                           Platform::ManagedObjectContext *context) const;
    // The union of the three above.
    std::optional<Objects> entitiesByUser(const VKTUser *user,
                                          Platform::ManagedObjectContext *context) const;
    std::optional<Objects> commentsByCreatingUser(const VKTUser *user,
                                                  Platform::ManagedObjectContext *context) const;
    std::optional<Objects> commentsByModifyingUser(const VKTUser *user,
                                                   Platform::ManagedObjectContext *context) const;
    // The union of the two above.
    std::optional<Objects> commentsByUser(const VKTUser *user,
                                          Platform::ManagedObjectContext *context) const;

    bool hasEntitiesByUser(const VKTUser *user) const;
    bool hasCommentsByUser(const VKTUser *user) const;

    const QHash<Platform::ObjectID, VKTUserAssociatedObjects> &associatedObjectsByUserID() const
    {
        return m_associatedObjectsByUserID;
    }
    void setAssociatedObjectsByUserID(
        const QHash<Platform::ObjectID, VKTUserAssociatedObjects> &associatedObjects)
    {
        m_associatedObjectsByUserID = associatedObjects;
    }

    // The entity kinds the map covers, in the order they are fetched (comments come after).
    static const QStringList &entityNames();

private:
    using Selector = QSet<Platform::ObjectID> VKTUserAssociatedObjects::*;
    std::optional<Objects> objects(const VKTUser *user, Platform::ManagedObjectContext *context,
                                   std::initializer_list<Selector> selectors) const;

    QHash<Platform::ObjectID, VKTUserAssociatedObjects> m_associatedObjectsByUserID;
};

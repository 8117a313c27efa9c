#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform
class VKTLink;

/*!
    \brief The links of one link type by their source and target, for the duplicate-link checks.

    Built for the links a save validates: the links of the type whose source is an end (source
    or target) of a link of that type inserted or changed in the context when the map is made,
    read as plain rows (source and target IDs) in one fetch that sees the pending changes of the
    context and of its parent chain: a child context of an action must find the links its
    parent holds unsaved, or a duplicate made in two steps would pass. The links of a source
    asked for later are read the same way when it is first asked for, and kept from then on, so
    the cost follows the number of changed links, not the size of the project. Rows without a
    source or a target are left out. Kept in the context's transient cache under "VKTLinkMap"
    per link type, so a save always works with a fresh map. Between saves the map learns only
    what it is told: an action that inserts or deletes a link notes it (noteInsertedLink,
    noteDeletedLink), so the next answers of the same context see it. Relations are not looked
    at.

    \note Thread: the context's queue.
*/
class VKTLinkMap
{
public:
    // A failed fetch is logged ("Unable to fetch links: %@") and leaves the map empty. Link
    // types without an entity fail the hard assertion of VKTEntityNameFromLinkType.
    VKTLinkMap(Platform::ManagedObjectContext *context, VKTLinkType linkType);

    // The context's map of \a linkType, built on first use.
    static std::shared_ptr<VKTLinkMap> linkMapForLinkType(VKTLinkType linkType,
                                                          Platform::ManagedObjectContext *context);

    using TargetMap = QHash<Platform::ObjectID, QList<Platform::ObjectID>>;
    // The links read so far, by source and target.
    const QHash<Platform::ObjectID, TargetMap> &linksBySource() const { return m_linksBySource; }

    // Nothing when the map has no link for the pair; otherwise the live, not deleted links,
    // resolved in the source's context, whose current source and target are these very objects
    // (possibly none). Both ends are required (hard assertions "source", "target").
    std::optional<QList<VKTLink *>> linksForSource(const Platform::ManagedObject *source,
                                                   const Platform::ManagedObject *target) const;

    // Notes \a link, inserted (or given its ends) in the map's context: the next answers for its
    // pair list it. Links of other types, or without both ends, are ignored.
    void noteInsertedLink(const VKTLink &link);
    // Notes that \a link is deleted: the answers leave it out.
    void noteDeletedLink(const VKTLink &link);

private:
    // Adds the links whose source is one of \a sources.
    void lookUp(const QSet<Platform::ObjectID> &sources) const;
    void ensureLookedUp(const Platform::ObjectID &source) const;

    Platform::ManagedObjectContext *m_context;
    QString m_entityName;
    mutable QHash<Platform::ObjectID, TargetMap> m_linksBySource;
    // The pair each listed link is filed under.
    mutable QHash<Platform::ObjectID, std::pair<Platform::ObjectID, Platform::ObjectID>>
        m_pairOfLink;
    // The sources read; nothing once a fetch failed.
    mutable std::optional<QSet<Platform::ObjectID>> m_lookedUp;
};

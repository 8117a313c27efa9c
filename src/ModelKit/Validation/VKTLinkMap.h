#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QList>

#include <memory>
#include <optional>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform
class VKTLink;

/*!
    \brief The links of one link type by their source and target, for the duplicate-link checks.

    Built from one fetch of plain rows (source and target IDs) that sees the pending changes of
    the context and of its parent chain: a child context of an action must find the links its
    parent holds unsaved, or a duplicate made in two steps would pass. Rows without a source or a
    target are left out. Kept in the context's transient cache under "VKTLinkMap" per link type,
    so a save always works with a fresh map; between saves the map is not updated. Relations are
    not looked at.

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
    const QHash<Platform::ObjectID, TargetMap> &linksBySource() const { return m_linksBySource; }

    // Nothing when the map has no link for the pair; otherwise the live, not deleted links,
    // resolved in the source's context, whose current source and target are these very objects
    // (possibly none). Both ends are required (hard assertions "source", "target").
    std::optional<QList<VKTLink *>> linksForSource(const Platform::ManagedObject *source,
                                                   const Platform::ManagedObject *target) const;

private:
    QHash<Platform::ObjectID, TargetMap> m_linksBySource;
};

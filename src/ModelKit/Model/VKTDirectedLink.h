#pragma once

#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/Model/VKTModelTypes.h"

class VKTLink;

/*!
    \brief A link seen from one of its ends: forward from its stored source, otherwise from its
    stored target. source() and target() always follow the link's current ends; sourceID() and
    targetID() are the ends as seen at creation. Two directed links are equal when they show the
    same link from the same side; the two sides of one link hash differently.

    Key-value coding answers "link", "forwardDirection", "source", "target", "linkType" and
    "relation" (read-only). Observers of "source" and "target" hear changes of the direction and
    of the link's ends, observers of "linkType" and "relation" those of the link's; these four,
    "color" and "comments" are never announced for themselves.

    \note Thread: the queue of the remembered context.
*/
class VKTDirectedLink : public VKTEntityAssociation
{
    TAVREL_OBJECT(VKTDirectedLink, VKTEntityAssociation)
public:
    // The link is required (hard assertion "link"), and so are its two ends.
    VKTDirectedLink(VKTLink *link, bool forwardDirection);

    VKTLink *link() const;
    Platform::ObjectID linkID() const { return m_linkID; }
    bool forwardDirection() const { return m_forwardDirection; }
    // Null when the link is gone.
    Platform::ManagedObject *source() const override;
    Platform::ManagedObject *target() const override;
    Platform::ManagedObject *relation() const;
    // 0 when the link is gone.
    VKTLinkType linkType() const;

    bool isEqual(const VKTEntityAssociation &other) const override;
    size_t hash() const override;
    QString description() const override;

private:
    Platform::WeakRef<Platform::ManagedObject> m_link;
    Platform::ObjectID m_linkID;
    bool m_forwardDirection;
};

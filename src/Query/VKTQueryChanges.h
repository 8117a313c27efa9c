#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QSet>

/*!
    \brief One objects-did-change notification, summarised once for the invalidation rules of
    every term: the result types of the changed entities (each set on its own), whether a stored
    query term changed, the result types that changed comments are attached to, and which
    entities the changed links, group memberships and quotations touch.

    An entity is touched by a kind of link when it changed itself (both ends of a relationship
    change are reported as updated, so a link that moved away from it reports it too) or when a
    changed link of that kind has it as source or target (a deleted link keeps its last ends).
    It is touched by the groups of an item type when it changed itself or is a member of a
    changed group of that item type (a deleted group keeps its last members). A document is
    touched by the quotations when it changed itself or is the document of the layer of an
    inserted or deleted quotation or of a changed layer (a quotation that moves to another layer
    reports both layers; one that is only updated, by a coding for instance, stays where it was).

    \note Thread: the object context's queue (it reads the changed objects).
*/
class VKTQueryChanges
{
public:
    VKTQueryChanges(const Platform::ObjectSet &inserted, const Platform::ObjectSet &updated,
                    const Platform::ObjectSet &deleted);

    const Platform::ObjectSet &inserted() const { return m_inserted; }
    const Platform::ObjectSet &updated() const { return m_updated; }
    const Platform::ObjectSet &deleted() const { return m_deleted; }

    // An entity of exactly this result type is in any of the three sets.
    bool holdsEntity(const VKTResultType &resultType) const;
    bool insertedOrDeletedHoldEntity(const VKTResultType &resultType) const;
    bool holdsQueryTerm() const { return m_holdsQueryTerm; }
    // A changed comment whose commented entity is of this result type.
    bool holdsCommentToEntity(const VKTResultType &resultType) const;

    bool isInserted(const Platform::ObjectID &id) const { return m_insertedIDs.contains(id); }
    // Whether an object of the deleted set has this ID (a hashed lookup: the set is summarised
    // once per change, not scanned per term).
    bool isDeleted(const Platform::ObjectID &id) const { return m_deletedIDs.contains(id); }
    bool hasDeletions() const { return !m_deletedIDs.isEmpty(); }
    bool touchesLinks(VKTLinkType linkType, const Platform::ObjectID &id) const;
    bool touchesGroupMembership(VKTEntityType itemEntityType, const Platform::ObjectID &id) const;
    bool touchesQuotationsOfDocument(const Platform::ObjectID &document) const;
    // Every ID any of the touches above (and isInserted) can answer true for: the terms that
    // follow single entities are looked up by these.
    const QSet<Platform::ObjectID> &touchedIDs() const { return m_touchedIDs; }

private:
    enum SetMask : quint8 { Inserted = 1, Updated = 2, Deleted = 4 };

    Platform::ObjectSet m_inserted;
    Platform::ObjectSet m_updated;
    Platform::ObjectSet m_deleted;
    QHash<VKTResultType, quint8> m_entityTypes; // result type → sets holding one
    QSet<VKTResultType> m_commentedTypes;
    bool m_holdsQueryTerm = false;
    QSet<Platform::ObjectID> m_insertedIDs;
    QSet<Platform::ObjectID> m_deletedIDs;
    QSet<Platform::ObjectID> m_changedIDs;
    QHash<VKTLinkType, QSet<Platform::ObjectID>> m_linkEnds;
    QHash<VKTEntityType, QSet<Platform::ObjectID>> m_groupMembers;
    QSet<Platform::ObjectID> m_quotationDocuments;
    QSet<Platform::ObjectID> m_touchedIDs;
};

/*
 * Walks the three object sets of one change notification once and files what it finds in hashed
 * sets, so that the questions asked afterwards are lookups rather than scans. The constructor does
 * all the reading of model objects; the query methods only consult the sets it filled. Layers are
 * collected during the walk and turned into documents after it, and the union of touched IDs comes
 * last because it is made from the other sets.
 */
#include "Query/VKTQueryChanges.h"

#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObject.h"

using namespace Qt::StringLiterals;

namespace {

// Takes any range of pointers whose targets have an objectID(); null members are skipped, and an
// ID met twice is held once.
void queryChangesAddMembers(QSet<Platform::ObjectID> &out, const auto &members)
{
    for (const auto *member : members)
        if (member)
            out.insert(member->objectID());
}

} // namespace

VKTQueryChanges::VKTQueryChanges(const Platform::ObjectSet &inserted,
                                 const Platform::ObjectSet &updated,
                                 const Platform::ObjectSet &deleted)
    : m_inserted(inserted)
    , m_updated(updated)
    , m_deleted(deleted)
{
    QList<const VKTLayer *> layers;
    // The same walk serves all three sets; the mask tells which one the object came from.
    const auto summarise = [&](const Platform::ObjectSet &objects, SetMask mask) {
        for (Platform::Object *object : objects) {
            if (dynamic_cast<const VKTQueryTerm *>(object))
                m_holdsQueryTerm = true;
            if (const auto *comment = dynamic_cast<const VKTComment *>(object)) {
                // A comment attached to nothing adds no type, though the comment itself is still
                // counted as a changed object below.
                if (const Platform::ManagedObject *commented = comment->commentedEntity())
                    m_commentedTypes.insert(VKTResultTypeFromEntity(commented));
            }
            const auto *managed = dynamic_cast<const Platform::ManagedObject *>(object);
            // Without a managed object there is no ID to file, so such an object can only have set
            // the flags above.
            if (!managed)
                continue;
            const Platform::ObjectID id = managed->objectID();
            m_changedIDs.insert(id);
            // An updated object goes into neither of these two sets; it shows only in m_changedIDs
            // and in the type mask.
            if (mask == Inserted)
                m_insertedIDs.insert(id);
            else if (mask == Deleted)
                m_deletedIDs.insert(id);
            const auto *entity = dynamic_cast<const VKTEntity *>(object);
            if (!entity)
                continue;
            const VKTResultType type = VKTResultTypeFromEntity(entity);
            // The bits add up over the walk: one inserted and one deleted entity of the same type
            // leave 1 | 4 = 5.
            m_entityTypes[type] |= mask;
            switch (type.entityType) {
            case VKTEntityTypeLink: {
                QSet<Platform::ObjectID> &ends = m_linkEnds[type.linkType];
                for (const QString &key : { u"source"_s, u"target"_s }) {
                    // The entity description is asked first, so that an end is read only from a
                    // link that has that relationship.
                    if (!managed->entity().hasRelationship(key))
                        continue;
                    const Platform::ObjectID end = managed->toOneObjectID(key);
                    if (!end.isNull())
                        ends.insert(end);
                }
                break;
            }
            case VKTEntityTypeGroup: {
                const auto *group = dynamic_cast<const VKTEntityGroup *>(object);
                if (!group)
                    break;
                // The members of all four relationships go into one set under the group's item
                // type, which is the type touchesGroupMembership() looks up.
                QSet<Platform::ObjectID> &members = m_groupMembers[type.itemEntityType];
                queryChangesAddMembers(members, group->includedDocuments());
                queryChangesAddMembers(members, group->includedTags());
                queryChangesAddMembers(members, group->includedMemos());
                queryChangesAddMembers(members, group->includedNetworks());
                break;
            }
            case VKTEntityTypeQuotation:
                // An updated quotation that stays in its layer (a coding, a new locator) changes
                // no document's quotations; one that moves reports both layers, which count
                // below. Inserted and deleted ones concern the document of their (last) layer.
                if (mask == Updated)
                    break;
                if (const auto *quotation = dynamic_cast<const VKTQuotation *>(object))
                    if (const VKTLayer *layer = quotation->layer())
                        layers.append(layer);
                break;
            // Unlike a quotation, a layer counts from any of the three sets, the updated one
            // included.
            case VKTEntityTypeLayer:
                if (const auto *layer = dynamic_cast<const VKTLayer *>(object))
                    layers.append(layer);
                break;
            default:
                break;
            }
        }
    };
    summarise(inserted, Inserted);
    summarise(updated, Updated);
    summarise(deleted, Deleted);

    // A changed layer concerns its document's quotations also without a changed quotation: one
    // moved to another document takes its quotations along (both documents report themselves).
    for (const VKTLayer *layer : std::as_const(layers)) {
        // Several changed quotations may have listed the same layer; the set keeps its document
        // once. A layer without a document adds nothing.
        const Platform::ObjectID document = layer->toOneObjectID(VKTLayerRelationships::document());
        if (!document.isNull())
            m_quotationDocuments.insert(document);
    }

    // For an updated link L from A to B this ends up holding L, A and B. The ends of all link
    // types are merged here, so an ID found in it may still get false from touchesLinks() for one
    // particular type.
    m_touchedIDs = m_changedIDs;
    for (const QSet<Platform::ObjectID> &ends : std::as_const(m_linkEnds))
        m_touchedIDs.unite(ends);
    for (const QSet<Platform::ObjectID> &members : std::as_const(m_groupMembers))
        m_touchedIDs.unite(members);
    m_touchedIDs.unite(m_quotationDocuments);
}

bool VKTQueryChanges::holdsEntity(const VKTResultType &resultType) const
{
    return m_entityTypes.contains(resultType);
}

bool VKTQueryChanges::insertedOrDeletedHoldEntity(const VKTResultType &resultType) const
{
    // An absent type reads as 0. A type that was only updated has mask 2, and 2 & 5 is 0, so it
    // answers false; mask 3, inserted and updated, leaves 1 and answers true.
    return (m_entityTypes.value(resultType) & (Inserted | Deleted)) != 0;
}

bool VKTQueryChanges::holdsCommentToEntity(const VKTResultType &resultType) const
{
    return m_commentedTypes.contains(resultType);
}

// An entity that changed itself answers true for every link type, whatever changed in it; the link
// type matters only for entities that are an end of a changed link.
bool VKTQueryChanges::touchesLinks(VKTLinkType linkType, const Platform::ObjectID &id) const
{
    if (m_changedIDs.contains(id))
        return true;
    const auto found = m_linkEnds.constFind(linkType);
    return found != m_linkEnds.cend() && found->contains(id);
}

bool VKTQueryChanges::touchesGroupMembership(VKTEntityType itemEntityType,
                                             const Platform::ObjectID &id) const
{
    if (m_changedIDs.contains(id))
        return true;
    // A lookup by constFind leaves the hash as it is when no changed group has this item type; the
    // answer is then false.
    const auto found = m_groupMembers.constFind(itemEntityType);
    return found != m_groupMembers.cend() && found->contains(id);
}

bool VKTQueryChanges::touchesQuotationsOfDocument(const Platform::ObjectID &document) const
{
    return m_changedIDs.contains(document) || m_quotationDocuments.contains(document);
}

#pragma once

#include "ModelKit/Model/VKTModelTypes.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class VKTDirectedLink;
class VKTDocument;
class VKTEntity;
class VKTEntityGroup;
class VKTMemo;
class VKTNetwork;
class VKTQuotation;
class VKTTag;
namespace Platform {
class Object;
}

// A relationship of the hierarchical reports, 0 to 9: 1 documents, 2 quotations of a document,
// 3 codes used in a document, 5 linked quotations, 6 linked memos, 7 linked codes, 8 groups that
// contain the entity, 9 members of a group (0 and 4: none).
using VKTRelatedEntitiesRelationship = quint64;

/*!
    \brief The entities related to an entity by a relationship number, in their report order, with
    the result type and the title of the list. The linked relationships (5, 6, 7) list directed
    links seen from the input entity, so that their target is the linked entity and their
    relation and direction stay available. The "valid" relationships bring the query context up to
    date before they answer (the caller waits). A combination the tables do not list answers
    none, VKTResultTypeUnknown and a null title; nothing raises.

    \note Thread: the entities' context's queue.
*/
namespace VKTRelatedEntities {

// One member of a related list: an entity, or a directed link (whose target is the related
// entity).
struct RelatedObject
{
    VKTEntity *entity = nullptr;
    std::shared_ptr<VKTDirectedLink> directedLink;
};
using RelatedObjects = QList<RelatedObject>;

// An entity, or the target of a directed link; none for anything else or an entity kind without
// relationships.
std::optional<RelatedObjects> relatedEntitiesForObject(Platform::Object *object,
                                                       VKTRelatedEntitiesRelationship relationship);
std::optional<RelatedObjects>
relatedEntitiesForDocument(VKTDocument *document, VKTRelatedEntitiesRelationship relationship);
std::optional<RelatedObjects>
relatedEntitiesForQuotation(VKTQuotation *quotation, VKTRelatedEntitiesRelationship relationship);
std::optional<RelatedObjects> relatedEntitiesForMemo(VKTMemo *memo,
                                                     VKTRelatedEntitiesRelationship relationship);
std::optional<RelatedObjects> relatedEntitiesForTag(VKTTag *tag,
                                                    VKTRelatedEntitiesRelationship relationship);
std::optional<RelatedObjects>
relatedEntitiesForNetwork(VKTNetwork *network, VKTRelatedEntitiesRelationship relationship);
std::optional<RelatedObjects> relatedEntitiesForGroup(VKTEntityGroup *group,
                                                      VKTRelatedEntitiesRelationship relationship);

VKTResultType resultTypeForInputType(const VKTResultType &inputType,
                                     VKTRelatedEntitiesRelationship relationship);
VKTResultType resultTypeForDocumentsWithRelationship(VKTRelatedEntitiesRelationship relationship);
VKTResultType resultTypeForQuotationsWithRelationship(VKTRelatedEntitiesRelationship relationship);
VKTResultType resultTypeForMemosWithRelationship(VKTRelatedEntitiesRelationship relationship);
VKTResultType resultTypeForTagsWithRelationship(VKTRelatedEntitiesRelationship relationship);
VKTResultType resultTypeForNetworksWithRelationship(VKTRelatedEntitiesRelationship relationship);
VKTResultType resultTypeForGroupsWithItemType(VKTEntityType itemEntityType,
                                              VKTRelatedEntitiesRelationship relationship);

// The localised title of the list ("Quotations", "Coding" …), or a null text.
QString titleForResultType(const VKTResultType &inputType,
                           VKTRelatedEntitiesRelationship relationship);

} // namespace VKTRelatedEntities

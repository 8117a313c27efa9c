/*
 * Answers which entities or links belong to an entity under a numbered relationship, and which
 * result type and title such a list has. The list functions take live model objects:
 * relatedEntitiesForObject finds the entity's kind and passes it to the function for that kind,
 * which gathers members from the model or the query helpers and hands them to one of two sorters,
 * for plain entities or for directed links. The result type and title functions work from types
 * alone and touch no entity. The number tables are written out separately in each group of
 * functions, so a new relationship has to be entered in the list, type and title tables alike.
 */
#include "Presentation/VKTEntity+VKTRelatedEntities.h"

#include "Common/NSString+VKTLocalization.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTPresentationSupport_p.h"
#include "Query/VKTDocument+VKTQueries.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTTag+VKTQueries.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

using VKTRelatedEntities::RelatedObject;
using VKTRelatedEntities::RelatedObjects;

// Serves two purposes: the result type reported to callers, and the key by which the sorters look
// up their default order.
VKTResultType relatedEntitiesEntityType(VKTEntityType type)
{
    return VKTResultTypeWithEntityType(type);
}

// The type of a group is told apart by what the group contains, so groups of documents and groups
// of memos are different result types and can have different default orders.
VKTResultType relatedEntitiesGroupType(VKTEntityType itemType)
{
    return VKTResultTypeWithItemEntityType(itemType);
}

// The entities in the default order of \a order.
template<class Collection>
RelatedObjects relatedEntitiesSorted(const Collection &entities, const VKTResultType &order)
{
    RelatedObjects related;
    // An order without default descriptors becomes an empty descriptor list instead of an error.
    // The order is a parameter of its own because it need not match the kind of the entities, as
    // the quotations of a document show.
    const QList<VKTEntity *> sorted = VKTPresentationSupport::sortedEntities(
        entities,
        VKTEntityGroupings::defaultSortDescriptorsForResultType(order).value_or(
            QList<Platform::SortDescriptor>()));
    // Entries from here carry an entity and no link; those of relatedEntitiesLinks carry a link
    // and no entity. Readers of a RelatedObject have to check which of the two is set.
    for (VKTEntity *entity : sorted)
        related.append(RelatedObject { entity, nullptr });
    return related;
}

// The directed links, joined and sorted as a whole by the order of directed links towards
// \a farEnd.
RelatedObjects relatedEntitiesLinks(const VKTResultType &farEnd,
                                    std::initializer_list<VKTLink::DirectedLinks> lists)
{
    // The sorter works on raw pointers, while the result has to share ownership of the links. This
    // table keeps each link alive during the sort and gives its shared pointer back afterwards.
    QHash<const Platform::Object *, std::shared_ptr<VKTDirectedLink>> byObject;
    QList<Platform::Object *> objects;
    for (const VKTLink::DirectedLinks &list : lists) {
        for (const std::shared_ptr<VKTDirectedLink> &link : list) {
            // Skips null links and a link object that was already taken from an earlier list.
            // Identity is the address: two separate link objects between the same two entities
            // both stay in the result.
            if (!link || byObject.contains(link.get()))
                continue;
            byObject.insert(link.get(), link);
            objects.append(link.get());
        }
    }
    RelatedObjects related;
    // One set of descriptors, chosen by the far end alone, orders all lists together. For a
    // quotation's relationship 5, incoming and outgoing links are therefore mixed by sort order
    // and not kept as two blocks.
    const QList<Platform::Object *> sorted = VKTPresentationSupport::sortedObjects(
        objects,
        VKTEntityGroupings::defaultSortDescriptorsForDirectedLinkWithTargetResultType(farEnd));
    for (Platform::Object *object : sorted)
        related.append(RelatedObject { nullptr, byObject.value(object) });
    return related;
}

// The English text is both the lookup key and the fallback, so rewording a title also changes the
// key its translation is found by.
QString relatedEntitiesTitle(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromLatin1(english));
}

} // namespace

namespace VKTRelatedEntities {

// Finds the entity behind the object and dispatches on its kind. No value means that the object or
// the relationship does not apply; an empty list means that it applies but there are no members.
// Callers should keep the two apart.
std::optional<RelatedObjects> relatedEntitiesForObject(Platform::Object *object,
                                                       VKTRelatedEntitiesRelationship relationship)
{
    VKTEntity *entity = dynamic_cast<VKTEntity *>(object);
    // A directed link stands for the entity at its far end, so an entry of one result can be
    // passed in again to go one level deeper. A link whose target is missing or is no entity
    // leaves the pointer null and ends in the check below.
    if (const auto *directed = dynamic_cast<const VKTDirectedLink *>(object))
        entity = dynamic_cast<VKTEntity *>(directed->target());
    if (!entity)
        return std::nullopt;
    // The static casts below rely on entityType() agreeing with the object's C++ class; a new kind
    // needs both to match before it gets a case here.
    switch (entity->entityType()) {
    case VKTEntityTypeDocument:
        return relatedEntitiesForDocument(static_cast<VKTDocument *>(entity), relationship);
    case VKTEntityTypeQuotation:
        return relatedEntitiesForQuotation(static_cast<VKTQuotation *>(entity), relationship);
    case VKTEntityTypeMemo:
        return relatedEntitiesForMemo(static_cast<VKTMemo *>(entity), relationship);
    case VKTEntityTypeTag:
        return relatedEntitiesForTag(static_cast<VKTTag *>(entity), relationship);
    case VKTEntityTypeGroup:
        return relatedEntitiesForGroup(static_cast<VKTEntityGroup *>(entity), relationship);
    case VKTEntityTypeNetwork:
        return relatedEntitiesForNetwork(static_cast<VKTNetwork *>(entity), relationship);
    default:
        return std::nullopt;
    }
}

std::optional<RelatedObjects>
relatedEntitiesForDocument(VKTDocument *document, VKTRelatedEntitiesRelationship relationship)
{
    if (!document)
        return std::nullopt;
    switch (relationship) {
    case 2: {
        // Collects the quotations of all layers into a set, which has no order of its own; the
        // order of the result comes entirely from the sort. A document without layers or
        // quotations gives an empty list, not nullopt.
        QSet<VKTEntity *> quotations;
        for (const VKTLayer *layer : document->layers()) {
            for (VKTQuotation *quotation : layer->quotations())
                quotations.insert(quotation);
        }
        // The order of documents ("number"), which the quotations' own numbers answer.
        return relatedEntitiesSorted(quotations, relatedEntitiesEntityType(VKTEntityTypeDocument));
    }
    case 3:
        return relatedEntitiesSorted(VKTDocumentQueries::validUsedTags(document),
                                     relatedEntitiesEntityType(VKTEntityTypeTag));
    // The groups are ordered as groups of documents, the same type that
    // resultTypeForDocumentsWithRelationship reports for 8.
    case 8:
        return relatedEntitiesSorted(VKTEntityQueries::validAllGroups(document),
                                     relatedEntitiesGroupType(VKTEntityTypeDocument));
    default:
        return std::nullopt;
    }
}

std::optional<RelatedObjects>
relatedEntitiesForQuotation(VKTQuotation *quotation, VKTRelatedEntitiesRelationship relationship)
{
    if (!quotation)
        return std::nullopt;
    switch (relationship) {
    // Goes up through the layer to the document. A quotation that lacks either one answers
    // nullopt, not an empty list, unlike the other relationships here. A single entry needs no
    // sorting.
    case 1: {
        const VKTLayer *layer = quotation->layer();
        VKTDocument *document = layer ? layer->document() : nullptr;
        if (!document)
            return std::nullopt;
        return RelatedObjects { RelatedObject { document, nullptr } };
    }
    // Quotations can be linked with each other in both directions, so both lists are joined. Links
    // with memos and tags are read in one direction only, from the memo or tag to the quotation.
    case 5:
        return relatedEntitiesLinks(relatedEntitiesEntityType(VKTEntityTypeQuotation),
                                    { quotation->sortedDirectedLinksFromQuotations(),
                                      quotation->sortedDirectedLinksToQuotations() });
    case 6:
        return relatedEntitiesLinks(relatedEntitiesEntityType(VKTEntityTypeMemo),
                                    { quotation->sortedDirectedLinksFromMemos() });
    case 7:
        return relatedEntitiesLinks(relatedEntitiesEntityType(VKTEntityTypeTag),
                                    { quotation->sortedDirectedLinksFromTags() });
    default:
        return std::nullopt;
    }
}

std::optional<RelatedObjects> relatedEntitiesForMemo(VKTMemo *memo,
                                                     VKTRelatedEntitiesRelationship relationship)
{
    if (!memo)
        return std::nullopt;
    switch (relationship) {
    case 5:
        return relatedEntitiesLinks(relatedEntitiesEntityType(VKTEntityTypeQuotation),
                                    { memo->sortedDirectedLinksToQuotations() });
    // Links between two memos can start at either one, so both directions are needed to find every
    // linked memo.
    case 6:
        return relatedEntitiesLinks(
            relatedEntitiesEntityType(VKTEntityTypeMemo),
            { memo->sortedDirectedLinksFromMemos(), memo->sortedDirectedLinksToMemos() });
    // The link runs from the memo to the tag. relatedEntitiesForTag reads the same connection from
    // its other end, as links from memos, and the two have to stay mirrored.
    case 7:
        return relatedEntitiesLinks(relatedEntitiesEntityType(VKTEntityTypeTag),
                                    { memo->sortedDirectedLinksToTags() });
    case 8:
        return relatedEntitiesSorted(VKTEntityQueries::validAllGroups(memo),
                                     relatedEntitiesGroupType(VKTEntityTypeMemo));
    default:
        return std::nullopt;
    }
}

std::optional<RelatedObjects> relatedEntitiesForTag(VKTTag *tag,
                                                    VKTRelatedEntitiesRelationship relationship)
{
    if (!tag)
        return std::nullopt;
    switch (relationship) {
    // This is a list of documents and not of links, so its entries carry entities and go through
    // the entity sorter.
    case 1:
        return relatedEntitiesSorted(VKTTagQueries::validLinkedInDocuments(tag),
                                     relatedEntitiesEntityType(VKTEntityTypeDocument));
    case 5:
        return relatedEntitiesLinks(relatedEntitiesEntityType(VKTEntityTypeQuotation),
                                    { tag->sortedDirectedLinksToQuotations() });
    case 6:
        return relatedEntitiesLinks(relatedEntitiesEntityType(VKTEntityTypeMemo),
                                    { tag->sortedDirectedLinksFromMemos() });
    // As with memos, a tag may be the source or the target of a link to another tag, and both
    // lists are joined before sorting.
    case 7:
        return relatedEntitiesLinks(
            relatedEntitiesEntityType(VKTEntityTypeTag),
            { tag->sortedDirectedLinksFromTags(), tag->sortedDirectedLinksToTags() });
    case 8:
        return relatedEntitiesSorted(VKTEntityQueries::validAllGroups(tag),
                                     relatedEntitiesGroupType(VKTEntityTypeTag));
    default:
        return std::nullopt;
    }
}

std::optional<RelatedObjects> relatedEntitiesForNetwork(VKTNetwork *network,
                                                        VKTRelatedEntitiesRelationship relationship)
{
    // Networks have groups as their only relationship, so a single comparison replaces the switch
    // used for the other kinds.
    if (!network || relationship != 8)
        return std::nullopt;
    return relatedEntitiesSorted(VKTEntityQueries::validAllGroups(network),
                                 relatedEntitiesGroupType(VKTEntityTypeNetwork));
}

std::optional<RelatedObjects> relatedEntitiesForGroup(VKTEntityGroup *group,
                                                      VKTRelatedEntitiesRelationship relationship)
{
    if (!group || relationship != 9)
        return std::nullopt;
    // A stored item type that no group kind has (an imported or damaged store) lists nothing,
    // rather than asking the query engine for a group term it cannot make.
    const quint64 itemType = group->itemEntityTypeValue();
    if (itemType != VKTEntityTypeDocument && itemType != VKTEntityTypeMemo
        && itemType != VKTEntityTypeTag && itemType != VKTEntityTypeNetwork)
        return std::nullopt;
    // The members are sorted by the default order of their own kind: a group of memos uses the
    // memo order. The item type has passed the check above, so the cast yields one of the four
    // kinds listed there.
    return relatedEntitiesSorted(
        VKTEntityGroupQueries::validAllEntities(group),
        relatedEntitiesEntityType(VKTEntityType(group->itemEntityTypeValue())));
}

// The counterpart of relatedEntitiesForObject for callers that hold only a type. Groups are the
// one kind that needs more than the relationship, since the type of their members depends on
// itemEntityType.
VKTResultType resultTypeForInputType(const VKTResultType &inputType,
                                     VKTRelatedEntitiesRelationship relationship)
{
    switch (inputType.entityType) {
    case VKTEntityTypeDocument:
        return resultTypeForDocumentsWithRelationship(relationship);
    case VKTEntityTypeQuotation:
        return resultTypeForQuotationsWithRelationship(relationship);
    case VKTEntityTypeMemo:
        return resultTypeForMemosWithRelationship(relationship);
    case VKTEntityTypeTag:
        return resultTypeForTagsWithRelationship(relationship);
    case VKTEntityTypeGroup:
        return resultTypeForGroupsWithItemType(inputType.itemEntityType, relationship);
    case VKTEntityTypeNetwork:
        return resultTypeForNetworksWithRelationship(relationship);
    default:
        return VKTResultTypeUnknown;
    }
}

// Relationship 8 answers a group type that records documents as the items, so the result can
// itself be used as the input type of a further step with relationship 9.
VKTResultType resultTypeForDocumentsWithRelationship(VKTRelatedEntitiesRelationship relationship)
{
    switch (relationship) {
    case 2:
        return relatedEntitiesEntityType(VKTEntityTypeQuotation);
    case 3:
    case 7:
        return relatedEntitiesEntityType(VKTEntityTypeTag);
    case 8:
        return relatedEntitiesGroupType(VKTEntityTypeDocument);
    default:
        return VKTResultTypeUnknown;
    }
}

VKTResultType resultTypeForQuotationsWithRelationship(VKTRelatedEntitiesRelationship relationship)
{
    switch (relationship) {
    case 1:
        return relatedEntitiesEntityType(VKTEntityTypeDocument);
    case 5:
        return relatedEntitiesEntityType(VKTEntityTypeQuotation);
    case 6:
        return relatedEntitiesEntityType(VKTEntityTypeMemo);
    case 7:
        return relatedEntitiesEntityType(VKTEntityTypeTag);
    default:
        return VKTResultTypeUnknown;
    }
}

VKTResultType resultTypeForMemosWithRelationship(VKTRelatedEntitiesRelationship relationship)
{
    switch (relationship) {
    case 5:
        return relatedEntitiesEntityType(VKTEntityTypeQuotation);
    case 6:
        return relatedEntitiesEntityType(VKTEntityTypeMemo);
    case 7:
        return relatedEntitiesEntityType(VKTEntityTypeTag);
    case 8:
        return relatedEntitiesGroupType(VKTEntityTypeMemo);
    default:
        return VKTResultTypeUnknown;
    }
}

VKTResultType resultTypeForTagsWithRelationship(VKTRelatedEntitiesRelationship relationship)
{
    switch (relationship) {
    case 1:
        return relatedEntitiesEntityType(VKTEntityTypeDocument);
    case 5:
        return relatedEntitiesEntityType(VKTEntityTypeQuotation);
    case 6:
        return relatedEntitiesEntityType(VKTEntityTypeMemo);
    case 7:
        return relatedEntitiesEntityType(VKTEntityTypeTag);
    case 8:
        return relatedEntitiesGroupType(VKTEntityTypeTag);
    default:
        return VKTResultTypeUnknown;
    }
}

VKTResultType resultTypeForNetworksWithRelationship(VKTRelatedEntitiesRelationship relationship)
{
    return relationship == 8 ? relatedEntitiesGroupType(VKTEntityTypeNetwork)
                             : VKTResultTypeUnknown;
}

// Members have the type the group is made for: item type memo with relationship 9 gives the memo
// result type. The item type is handed on as it comes in.
VKTResultType resultTypeForGroupsWithItemType(VKTEntityType itemEntityType,
                                              VKTRelatedEntitiesRelationship relationship)
{
    return relationship == 9 ? relatedEntitiesEntityType(itemEntityType) : VKTResultTypeUnknown;
}

// The same number is worded differently depending on the input: 5 reads "Hyperlinks" for a
// quotation, "Linked Quotations" for a memo and "Quotations" for a tag. Tags are called codes in
// the visible texts.
QString titleForResultType(const VKTResultType &inputType,
                           VKTRelatedEntitiesRelationship relationship)
{
    const char *title = nullptr;
    switch (inputType.entityType) {
    case VKTEntityTypeDocument:
        title = relationship == 2 ? "Quotations"
            : relationship == 3   ? "Codes"
            : relationship == 8   ? "Groups"
                                  : nullptr;
        break;
    case VKTEntityTypeQuotation:
        title = relationship == 1 ? "In Document"
            : relationship == 5   ? "Hyperlinks"
            : relationship == 6   ? "Linked Memos"
            : relationship == 7   ? "Coding"
                                  : nullptr;
        break;
    case VKTEntityTypeMemo:
        title = relationship == 5 ? "Linked Quotations"
            : relationship == 6   ? "Linked Memos"
            : relationship == 7   ? "Linked Codes"
            : relationship == 8   ? "Groups"
                                  : nullptr;
        break;
    case VKTEntityTypeTag:
        title = relationship == 1 ? "Used In Documents"
            : relationship == 5   ? "Quotations"
            : relationship == 6   ? "Linked Memos"
            : relationship == 7   ? "Linked Codes"
            : relationship == 8   ? "Groups"
                                  : nullptr;
        break;
    case VKTEntityTypeNetwork:
        title = relationship == 8 ? "Groups" : nullptr;
        break;
    case VKTEntityTypeGroup:
        title = relationship == 9 ? "Members" : nullptr;
        break;
    default:
        break;
    }
    // A null text, not an empty translated one, marks a combination without a title, and the
    // localisation is not asked in that case.
    return title ? relatedEntitiesTitle(title) : QString();
}

} // namespace VKTRelatedEntities

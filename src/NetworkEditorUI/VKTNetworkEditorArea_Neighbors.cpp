// Adding the neighbours of the selected nodes' entities: the other ends of their links, the
// documents, quotations and codes around a document, the groups that hold them, a group's
// members and a code's co-occurring codes. Each selected entity makes its own node-creating
// action around its node; together they are one compound action and one undo step.

#include "NetworkEditorUI/VKTNetworkEditorArea.h"

#include "Actions/VKTCompoundAction.h"
#include "EditingActions/VKTCreateNetworkNodesAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Platform/AppKit/Application.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTNode+VKTView.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Query/VKTTag+VKTQueries.h"

using namespace Qt::StringLiterals;

namespace {

using Neighbors = Platform::OrderedSet<VKTEntity *>;

// Drops null and deleted entities, so callers can hand over a link's end or the result of
// documentOfQuotation without checking it first.
void addEntity(Neighbors &into, VKTEntity *entity)
{
    if (entity && !entity->isDeleted())
        into.append(entity);
}

// Works for links that start at the entity, where the far end is the target. A deleted link is
// skipped even when its far end is still alive, or an entity that is no longer linked would count
// as a neighbour.
template<class Link> void addTargets(Neighbors &into, const QList<Link *> &links)
{
    for (Link *link : links)
        if (link && !link->isDeleted())
            addEntity(into, link->targetEntity());
}

// The counterpart for links that arrive at the entity, where the far end is the source. Mixing up
// the two helpers would collect the entity itself, which importNeighbors removes again, so the
// real neighbour would be missing without any error.
template<class Link> void addSources(Neighbors &into, const QList<Link *> &links)
{
    for (Link *link : links)
        if (link && !link->isDeleted())
            addEntity(into, link->sourceEntity());
}

// The far ends of an entity's links to and from codes, memos and quotations, for the
// collections its kind has.
enum LinkKinds : unsigned { CodeLinks = 1, MemoLinks = 2, QuotationLinks = 4, AllLinks = 7 };

// The kinds are bits, so AllLinks passes each test below. Between two different kinds a link has a
// fixed direction: memos are the source towards codes and quotations, and codes are the source
// towards quotations. That is why a mixed pair needs one collection. An entity that is neither
// quotation, code nor memo adds nothing here, so callers treat documents themselves.
void addLinkedEntities(Neighbors &into, VKTEntity *entity, unsigned kinds)
{
    if (auto *quotation = dynamic_cast<VKTQuotation *>(entity)) {
        if (kinds & CodeLinks)
            addSources(into, quotation->linksFromTags());
        if (kinds & MemoLinks)
            addSources(into, quotation->linksFromMemos());
        // Links between two quotations can run either way, so both collections are read. The same
        // holds for code with code and memo with memo below.
        if (kinds & QuotationLinks) {
            addTargets(into, quotation->linksToQuotations());
            addSources(into, quotation->linksFromQuotations());
        }
    } else if (auto *code = dynamic_cast<VKTTag *>(entity)) {
        if (kinds & CodeLinks) {
            addTargets(into, code->linksToTags());
            addSources(into, code->linksFromTags());
        }
        if (kinds & MemoLinks)
            addSources(into, code->linksFromMemos());
        if (kinds & QuotationLinks)
            addTargets(into, code->linksToQuotations());
    } else if (auto *memo = dynamic_cast<VKTMemo *>(entity)) {
        if (kinds & CodeLinks)
            addTargets(into, memo->linksToTags());
        if (kinds & MemoLinks) {
            addTargets(into, memo->linksToMemos());
            addSources(into, memo->linksFromMemos());
        }
        if (kinds & QuotationLinks)
            addTargets(into, memo->linksToQuotations());
    }
}

// A document reaches its quotations only through its layers, so the result comes in layer order.
// Quotations in a deleted layer are left out even if they are not marked as deleted themselves.
QList<VKTQuotation *> quotationsInLayersOfDocument(VKTDocument *document)
{
    QList<VKTQuotation *> quotations;
    for (VKTLayer *layer : document->layers())
        if (layer && !layer->isDeleted())
            for (VKTQuotation *quotation : layer->quotations())
                if (quotation && !quotation->isDeleted())
                    quotations.append(quotation);
    return quotations;
}

// Needs a non-null quotation. The result is null when the layer is missing or deleted, and the
// document returned may itself be deleted; addEntity filters out both cases.
VKTDocument *documentOfQuotation(VKTQuotation *quotation)
{
    VKTLayer *layer = quotation->layer();
    return layer && !layer->isDeleted() ? layer->document() : nullptr;
}

} // namespace

// Groups are not in the list, so a selection of groups does not count as groupable.
bool VKTNetworkEditorArea::entityTypeIsGroupable(quint64 entityType)
{
    return entityType == VKTEntityTypeDocument || entityType == VKTEntityTypeQuotation
        || entityType == VKTEntityTypeMemo || entityType == VKTEntityTypeTag
        || entityType == VKTEntityTypeNetwork;
}

// An empty selection gives false, and that test must come first because first() needs an element.
// Only the first entity's type is tested for being groupable, since the rest must equal it: two
// codes give true, two codes and a memo give false.
bool VKTNetworkEditorArea::selectedEntitiesAreOfOneTypeAndGroupable() const
{
    const QList<VKTEntity *> entities = selectedEntityList();
    if (entities.isEmpty() || !entityTypeIsGroupable(entities.first()->entityType()))
        return false;
    const VKTEntityType type = entities.first()->entityType();
    return std::all_of(entities.begin(), entities.end(),
                       [type](const VKTEntity *entity) { return entity->entityType() == type; });
}

// Builds the action but does not perform it. Null means there is nothing to do for this node: no
// neighbours, no anchor node, or none that canAddEntity accepts. importNeighbors relies on that to
// leave the node out of the compound.
VKTActionPtr
VKTNetworkEditorArea::importNeighborNodesForEntities(const QList<VKTEntity *> &entities,
                                                     VKTNode *node)
{
    if (entities.isEmpty() || !node)
        return nullptr;
    // Filtered before the position is chosen, because the number of entities kept decides it: with
    // three neighbours of which one can be added, the rule for a single neighbour applies.
    QList<VKTEntity *> kept;
    for (VKTEntity *entity : entities)
        if (canAddEntity(entity))
            kept.append(entity);
    if (kept.isEmpty())
        return nullptr;
    const VKTNodeLayoutAttributes frame = VKTNodeView::layoutAttributes(*node);
    // Starts from the anchor's centre. For a frame at (100, 50) of 200 by 60 that is (200, 80). A
    // single neighbour then moves down by 30 + 80 to y = 190, which is 80 below the lower edge at
    // 110. Several neighbours are given the centre itself.
    QPointF point(double(frame.x) + double(frame.width) / 2,
                  double(frame.y) + double(frame.height) / 2);
    // A single neighbour goes 80 points below the anchor's lower edge.
    if (kept.size() == 1)
        point.ry() += double(frame.height) / 2 + 80;
    return std::make_shared<VKTCreateNetworkNodesAction>(m_network, kept, point);
}

// Even one action is wrapped, so the step has the same name whether one or several nodes were
// selected.
VKTActionPtr
VKTNetworkEditorArea::importNeighborsActionWithActions(const QList<VKTActionPtr> &actions)
{
    return std::make_shared<VKTCompoundAction>(actions, false, tr("Add Neighbors"));
}

// The common driver of the import commands, which differ only in their gather callback. It is
// called once for each selected entity with a fresh set, and it has finished by the time this
// method returns. Callbacks may therefore capture the caller's locals by reference, as the group
// and co-occurrence commands do.
void VKTNetworkEditorArea::importNeighbors(
    const std::function<void(VKTEntity *entity, Neighbors &into)> &gather, QObject *)
{
    QList<VKTActionPtr> actions;
    for (VKTEntity *entity : selectedEntityList()) {
        Neighbors neighbors;
        gather(entity, neighbors);
        // An entity can turn up among its own neighbours, for example a code with a link that has
        // it at both ends. It already has its node, so it is taken out.
        neighbors.remove(entity);
        // If the entity has no node in this network the cast gives null, and
        // importNeighborNodesForEntities then returns no action.
        auto *node = dynamic_cast<VKTNode *>(entity->nodeInNetwork(m_network));
        if (VKTActionPtr action = importNeighborNodesForEntities(neighbors.values(), node))
            actions.append(action);
    }
    // With nothing to add for the whole selection the user hears a beep, and no empty step is
    // performed.
    if (actions.isEmpty())
        return Platform::Application::shared().beep();
    performEditorAction(importNeighborsActionWithActions(actions), true);
}

void VKTNetworkEditorArea::importCommonNeighborsForSelectedItems(QObject *sender)
{
    importNeighbors(
        [](VKTEntity *entity, Neighbors &into) {
            // addLinkedEntities has no branch for documents, so they are handled here and return
            // early. Each quotation is followed directly by the codes linked to it.
            if (auto *document = dynamic_cast<VKTDocument *>(entity)) {
                for (VKTQuotation *quotation : quotationsInLayersOfDocument(document)) {
                    addEntity(into, quotation);
                    addSources(into, quotation->linksFromTags());
                }
                return;
            }
            addLinkedEntities(into, entity, AllLinks);
            // A quotation's document is reached through its layer and not through a link, so
            // AllLinks does not cover it.
            if (auto *quotation = dynamic_cast<VKTQuotation *>(entity))
                addEntity(into, documentOfQuotation(quotation));
        },
        sender);
}

void VKTNetworkEditorArea::importNeighborCodesForSelectedItems(QObject *sender)
{
    importNeighbors(
        [](VKTEntity *entity, Neighbors &into) {
            // A document's codes are those linked to its quotations. A code used on three of them
            // is offered three times, and gathering into a set is what folds the repeats.
            if (auto *document = dynamic_cast<VKTDocument *>(entity)) {
                for (VKTQuotation *quotation : quotationsInLayersOfDocument(document))
                    addSources(into, quotation->linksFromTags());
                return;
            }
            addLinkedEntities(into, entity, CodeLinks);
        },
        sender);
}

void VKTNetworkEditorArea::importNeighborDocumentsForSelectedItems(QObject *sender)
{
    // Only quotations and codes lead to documents here. A selection of memos alone gathers nothing
    // and ends in the beep.
    importNeighbors(
        [](VKTEntity *entity, Neighbors &into) {
            if (auto *quotation = dynamic_cast<VKTQuotation *>(entity)) {
                addEntity(into, documentOfQuotation(quotation));
            } else if (auto *code = dynamic_cast<VKTTag *>(entity)) {
                // A code reaches a document in two steps: over its link to a quotation, then over
                // that quotation's layer. The link is tested before its target is read, and a
                // target that is no quotation is passed over.
                for (VKTTagQuotationLink *link : code->linksToQuotations())
                    if (auto *quotation = link && !link->isDeleted()
                            ? dynamic_cast<VKTQuotation *>(link->targetEntity())
                            : nullptr)
                        addEntity(into, documentOfQuotation(quotation));
            }
        },
        sender);
}

void VKTNetworkEditorArea::importNeighborMemosForSelectedItems(QObject *sender)
{
    importNeighbors(
        [](VKTEntity *entity, Neighbors &into) {
            // For a document these are the memos linked to its quotations, gathered one quotation
            // at a time.
            if (auto *document = dynamic_cast<VKTDocument *>(entity)) {
                for (VKTQuotation *quotation : quotationsInLayersOfDocument(document))
                    addSources(into, quotation->linksFromMemos());
                return;
            }
            addLinkedEntities(into, entity, MemoLinks);
        },
        sender);
}

void VKTNetworkEditorArea::importNeighborQuotationsForSelectedItems(QObject *sender)
{
    importNeighbors(
        [](VKTEntity *entity, Neighbors &into) {
            // A document's quotations are its neighbours by containment, so no link is needed. For
            // the other kinds they are the far ends of quotation links, which for a quotation
            // means both directions.
            if (auto *document = dynamic_cast<VKTDocument *>(entity)) {
                for (VKTQuotation *quotation : quotationsInLayersOfDocument(document))
                    addEntity(into, quotation);
                return;
            }
            addLinkedEntities(into, entity, QuotationLinks);
        },
        sender);
}

void VKTNetworkEditorArea::importNeighborGroupsForSelectedItems(QObject *sender)
{
    Platform::ManagedObjectContext *context = managedObjectContext();
    if (!context)
        return;
    // The groups are fetched once, before the selection is walked, so the store is not searched
    // again for each selected entity.
    QList<VKTEntityGroup *> groups;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*context, VKTEntityGroup::entityName()))
        if (auto *group = dynamic_cast<VKTEntityGroup *>(object); group && !group->isDeleted())
            groups.append(group);
    importNeighbors(
        [&groups](VKTEntity *entity, Neighbors &into) {
            // The order of the tests matters. The item type must be set before its value is
            // compared, and the member query runs last, only for groups of the right type: a group
            // of codes is not queried for a selected memo.
            for (VKTEntityGroup *group : std::as_const(groups))
                if (!group->itemEntityType().isNull()
                    && group->itemEntityTypeValue() == quint64(entity->entityType())
                    && VKTEntityGroupQueries::validAllEntities(group).contains(entity))
                    addEntity(into, group);
        },
        sender);
}

void VKTNetworkEditorArea::importGroupEntitiesForSelectedItems(QObject *sender)
{
    // The reverse of the groups command: selected groups yield their members, and other selected
    // entities yield nothing.
    importNeighbors(
        [](VKTEntity *entity, Neighbors &into) {
            if (auto *group = dynamic_cast<VKTEntityGroup *>(entity))
                for (VKTEntity *member : VKTEntityGroupQueries::validAllEntities(group))
                    addEntity(into, member);
        },
        sender);
}

// Folds the editor's quotation filters into one term that keeps the quotations passing all the
// filters used. The result is null without a context or when no filter gives a usable term.
VKTComputationQueryTermPointer VKTNetworkEditorArea::cooccurrenceQuotationFilterTerm() const
{
    Platform::ManagedObjectContext *context = managedObjectContext();
    if (!context)
        return nullptr;
    const VKTResultType quotations = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
    VKTComputationQueryTermPointer term;
    for (const VKTConcreteEntityFilterPointer &filter : m_concreteEntityFilters) {
        // Set intersection needs operands of one result type, so filters for anything but
        // quotations are skipped, as are those without a term.
        if (!filter || !VKTResultTypeEquals(filter->resultType(), quotations)
            || !filter->queryTerm())
            continue;
        VKTComputationQueryTermPointer next
            = filter->queryTerm()->computationQueryTermForManagedObjectContext(context);
        if (!next)
            continue;
        // The first usable term is taken as it is, so a single filter costs no set operation.
        // Filters A, B and C become ((A and B) and C).
        term = term
            ? VKTComputationQueries::queryTermWithResultType(
                context, quotations, VKTComputationQueryOperationSetIntersect, {}, { term, next })
            : next;
    }
    return term;
}

void VKTNetworkEditorArea::importCooccurringForSelectedItems(QObject *sender)
{
    // Built once and shared by the selected codes, so they are all measured against the same
    // filters. It may be null. Selected entities that are not codes are ignored.
    const VKTComputationQueryTermPointer filter = cooccurrenceQuotationFilterTerm();
    importNeighbors(
        [&filter](VKTEntity *entity, Neighbors &into) {
            if (auto *code = dynamic_cast<VKTTag *>(entity))
                for (VKTEntity *other :
                     VKTTagQueries::validCooccurringTagsWithFilterTerm(code, filter))
                    addEntity(into, other);
        },
        sender);
}

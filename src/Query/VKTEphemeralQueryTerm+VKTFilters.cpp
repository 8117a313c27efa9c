/*
 * Builds trees of ephemeral query terms that narrow quotations, entities or links by chosen codes,
 * groups or relations. Each chosen entity becomes an identity leaf, a membership operation leads
 * from the leaves to the target type, and the mode decides whether the leaves are joined below
 * that operation or its results are combined above it. The public functions mostly pick types and
 * operations for filterOf(); document groups need a second membership step, and link filters wrap
 * a finished quotation filter. Nothing is evaluated here.
 */
#include "Query/VKTEphemeralQueryTerm+VKTFilters.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"

namespace VKTEphemeralQueryTermFilters {

namespace {

VKTEphemeralQueryTermPointer node(const VKTResultType &resultType, quint64 operation)
{
    VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
    term->setResultType(resultType);
    term->setOperation(operation);
    return term;
}

// A leaf of the tree. The item type is the caller's word and is not compared with the entity.
VKTEphemeralQueryTermPointer identity(const VKTResultType &itemType, VKTEntity *entity)
{
    VKTEphemeralQueryTermPointer term = node(itemType, VKTComputationQueryOperationIdentity);
    term->setEntity(entity);
    return term;
}

// The result type describes what this node yields; the sub-terms may yield another type, as when
// quotations are taken over codes.
VKTEphemeralQueryTermPointer over(const VKTResultType &resultType, quint64 operation,
                                  const VKTEphemeralQueryTerms &subTerms)
{
    VKTEphemeralQueryTermPointer term = node(resultType, operation);
    term->setSubTerms(subTerms);
    return term;
}

// Any does not arrive here, because both callers join the identities in a union for it before they
// would ask for a combinator.
quint64 combinatorOfMode(VKTEntityFilterMode mode)
{
    return mode == VKTEntityFilterModeAll ? VKTComputationQueryOperationSetIntersect
                                          : VKTComputationQueryOperationSetExactlyOne;
}

// Algorithm A: one membership test over the union (any), or one per entity, combined.
VKTEphemeralQueryTermPointer filterOf(const QList<VKTEntity *> &entities,
                                      const VKTResultType &itemType,
                                      const VKTResultType &targetType, quint64 membership,
                                      VKTEntityFilterMode mode)
{
    // No entities means a filter that matches nothing, not one that lets everything through.
    if (entities.isEmpty())
        return node(targetType, VKTComputationQueryOperationEmpty);
    // With one entity there is nothing to combine, so the mode makes no difference and the tree
    // stays at two nodes.
    if (entities.size() == 1)
        return over(targetType, membership, { identity(itemType, entities.first()) });
    // For codes A and B this gives HasLinkToTag(union(A, B)): one membership test however many
    // entities there are.
    if (mode == VKTEntityFilterModeAny) {
        VKTEphemeralQueryTerms identities;
        for (VKTEntity *entity : entities)
            identities.append(identity(itemType, entity));
        return over(targetType, membership,
                    { over(itemType, VKTComputationQueryOperationSetUnion, identities) });
    }
    // For All with codes A and B this gives intersect(HasLinkToTag(A), HasLinkToTag(B)). The tests
    // have to stay separate: over a union, a quotation coded only with A would pass as well.
    VKTEphemeralQueryTerms tests;
    for (VKTEntity *entity : entities)
        tests.append(over(targetType, membership, { identity(itemType, entity) }));
    return over(targetType, combinatorOfMode(mode), tests);
}

// A QList of derived pointers does not convert to a QList of base pointers, so they are copied one
// by one in the same order. The conversion needs the full class definitions, which is why the
// model headers are included above.
template<class T> QList<VKTEntity *> asEntities(const QList<T *> &list)
{
    QList<VKTEntity *> entities;
    entities.reserve(list.size());
    for (T *entity : list)
        entities.append(entity);
    return entities;
}

} // namespace

VKTEphemeralQueryTermPointer quotationFilterByTags(const QList<VKTTag *> &tags,
                                                   VKTEntityFilterMode mode)
{
    return filterOf(asEntities(tags), VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeTag),
                    VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeQuotation),
                    VKTComputationQueryOperationHasLinkToTag, mode);
}

// The relation type of the leaves is derived from the link type, so the two cannot disagree. The
// relations passed in should be of that type; this is not tested here.
VKTEphemeralQueryTermPointer linkFilterByRelations(const QList<VKTRelation *> &relations,
                                                   VKTLinkType linkType, VKTEntityFilterMode mode)
{
    return filterOf(
        asEntities(relations), VKTResultTypeWithRelationType(VKTRelationTypeFromLinkType(linkType)),
        VKTResultTypeWithLinkType(linkType), VKTComputationQueryOperationRelation, mode);
}

// The one entity type sets both ends: the leaves are groups of that item type, and the result is
// entities of that type.
VKTEphemeralQueryTermPointer entityFilterByGroups(const QList<VKTEntityGroup *> &groups,
                                                  VKTEntityType entityType,
                                                  VKTEntityFilterMode mode)
{
    return filterOf(asEntities(groups), VKTEphemeralResultTypes::groupsOf(entityType),
                    VKTEphemeralResultTypes::entitiesOf(entityType),
                    VKTComputationQueryOperationMemberOfGroup, mode);
}

// The mode applies to documents, not quotations. With one group holding d1 and d2 and another
// holding d2 and d3, All leaves d2 and Any leaves d1, d2 and d3; the quotations of those documents
// are the result.
VKTEphemeralQueryTermPointer quotationFilterByDocumentGroups(const QList<VKTEntityGroup *> &groups,
                                                             VKTEntityFilterMode mode)
{
    const VKTResultType groupType = VKTEphemeralResultTypes::groupsOf(VKTEntityTypeDocument);
    const VKTResultType documents = VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeDocument);
    const VKTResultType quotations = VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeQuotation);
    if (groups.isEmpty())
        return node(quotations, VKTComputationQueryOperationEmpty);
    // Has the same three shapes as filterOf(), but yields documents, so that a single step to
    // quotations can follow whichever branch was taken.
    VKTEphemeralQueryTermPointer documentLevel;
    if (groups.size() == 1) {
        documentLevel = over(documents, VKTComputationQueryOperationMemberOfGroup,
                             { identity(groupType, groups.first()) });
    } else if (mode == VKTEntityFilterModeAny) {
        VKTEphemeralQueryTerms identities;
        for (VKTEntityGroup *group : groups)
            identities.append(identity(groupType, group));
        documentLevel = over(documents, VKTComputationQueryOperationMemberOfGroup,
                             { over(groupType, VKTComputationQueryOperationSetUnion, identities) });
    } else {
        VKTEphemeralQueryTerms tests;
        for (VKTEntityGroup *group : groups)
            tests.append(over(documents, VKTComputationQueryOperationMemberOfGroup,
                              { identity(groupType, group) }));
        documentLevel = over(documents, combinatorOfMode(mode), tests);
    }
    // Added once, above the finished document level, so the mode is not applied a second time.
    return over(quotations, VKTComputationQueryOperationMemberOfDocument, { documentLevel });
}

// Keeps a link only if both its ends satisfy the term: a link from q1 to q2 is dropped when only
// q1 passes. The same term object is handed to both sides, so changing it later would affect
// source and target alike.
VKTEphemeralQueryTermPointer linkFilterByQueryTerm(const VKTEphemeralQueryTermPointer &term,
                                                   VKTLinkType linkType)
{
    const VKTResultType links = VKTResultTypeWithLinkType(linkType);
    return over(links, VKTComputationQueryOperationSetIntersect,
                { over(links, VKTComputationQueryOperationLinkSource, { term }),
                  over(links, VKTComputationQueryOperationLinkTarget, { term }) });
}

// An empty group list gives an empty quotation term below both ends, so no link passes either.
VKTEphemeralQueryTermPointer
quotationQuotationLinkFilterByDocumentGroups(const QList<VKTEntityGroup *> &groups,
                                             VKTEntityFilterMode mode)
{
    return linkFilterByQueryTerm(quotationFilterByDocumentGroups(groups, mode),
                                 VKTLinkTypeQuotationQuotation);
}

// Each end is tested on its own. With codes A and B and the mode Any, a link from a quotation
// coded with A to one coded with B passes; with All, both quotations need both codes.
VKTEphemeralQueryTermPointer quotationQuotationLinkFilterByTags(const QList<VKTTag *> &tags,
                                                                VKTEntityFilterMode mode)
{
    return linkFilterByQueryTerm(quotationFilterByTags(tags, mode), VKTLinkTypeQuotationQuotation);
}

} // namespace VKTEphemeralQueryTermFilters

/*
 * Answers questions about a group through query terms. The use tests and computationQueryTerm()
 * read the group's own defining term, while members and quotations come from derived terms stored
 * with the group, one slot for each. The set, count and valid variants request the derived term
 * anew on each call and read their answer from it, so a changed item type is noticed at the next
 * read.
 */
#include "Query/VKTEntityGroup+VKTQueries.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTQueryTerm+VKTComputation.h"

namespace {

// The addresses of these two constants tell the stored terms apart, not their values, which are
// equal. Sharing one constant would make members and quotations overwrite each other.
const char groupAllEntitiesTermKey = 0;
const char groupAllQuotationsTermKey = 0;

} // namespace

namespace VKTEntityGroupQueries {

VKTComputationQueryTermPointer computationQueryTerm(VKTEntityGroup *group)
{
    // A null group and a group without a definition both end in null here.
    VKTQueryTerm *definition = group ? group->queryTerm() : nullptr;
    return definition ? VKTQueryTermComputation::computationQueryTerm(definition) : nullptr;
}

bool usingTag(const VKTEntityGroup *group, const VKTTag *usedTag)
{
    return group && group->queryTerm() && group->queryTerm()->usingTag(usedTag);
}

bool usingGroup(const VKTEntityGroup *group, const VKTEntityGroup *usedGroup)
{
    return group && group->queryTerm() && group->queryTerm()->usingGroup(usedGroup);
}

bool usingEntity(const VKTEntityGroup *group, const VKTEntity *usedEntity)
{
    return group && group->queryTerm() && group->queryTerm()->usingEntity(usedEntity);
}

// The group must not be null, as it is dereferenced without a test.
VKTComputationQueryTermPointer allEntitiesComputationQueryTerm(VKTEntityGroup *group)
{
    const VKTComputationQueryTermPointer stored
        = VKTEntityQueries::storedDerivedTerm(group, &groupAllEntitiesTermKey);
    if (!group->itemEntityType().isValid())
        return stored;
    const quint64 itemType = group->itemEntityTypeValue();
    // The stored term serves only while its result type fits the item type. If a group of
    // documents becomes a group of codes, the stored term still yields documents, so the slot is
    // cleared and a term for codes is built.
    if (stored && VKTResultTypeEquals(stored->resultType(), VKTResultTypeWithEntityType(itemType)))
        return stored;
    // A term of an earlier item type is replaced.
    VKTEntityQueries::setStoredDerivedTerm(group, &groupAllEntitiesTermKey, nullptr);
    const VKTComputationQueryTermPointer built = VKTEntityQueries::cachedDerivedTerm(
        group, &groupAllEntitiesTermKey, VKTResultTypeWithItemEntityType(itemType),
        { { VKTResultTypeWithEntityType(itemType), VKTComputationQueryOperationMemberOfGroup } });
    return built ? built : stored;
}

QSet<VKTEntity *> allEntities(VKTEntityGroup *group)
{
    return VKTEntityQueries::resultOf(allEntitiesComputationQueryTerm(group));
}

quint64 allEntitiesCount(VKTEntityGroup *group)
{
    return VKTEntityQueries::resultCountOf(allEntitiesComputationQueryTerm(group));
}

QSet<VKTEntity *> validAllEntities(VKTEntityGroup *group)
{
    return VKTEntityQueries::validResultOf(allEntitiesComputationQueryTerm(group));
}

VKTComputationQueryTermPointer allQuotationsComputationQueryTerm(VKTEntityGroup *group)
{
    const VKTComputationQueryTermPointer stored
        = VKTEntityQueries::storedDerivedTerm(group, &groupAllQuotationsTermKey);
    if (!group->itemEntityType().isValid())
        return stored;
    // Asked again on every request: the registry answers the same term while nothing changed.
    const quint64 itemType = group->itemEntityTypeValue();
    const VKTResultType quotations = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
    // The slot is emptied so that cachedDerivedTerm() does not find the previous term there. The
    // local pointer keeps that term alive meanwhile.
    VKTEntityQueries::setStoredDerivedTerm(group, &groupAllQuotationsTermKey, nullptr);
    // The builder captures locals by reference, so it may run only during this call.
    const VKTComputationQueryTermPointer built = VKTEntityQueries::cachedDerivedTerm(
        group, &groupAllQuotationsTermKey, VKTResultTypeWithItemEntityType(itemType),
        [&](const VKTComputationQueryTermPointer &identity) {
            Platform::ManagedObjectContext *context = group->managedObjectContext();
            // Other item types get a term that is empty by definition rather than null, so readers
            // still have a term to evaluate.
            if (itemType != VKTEntityTypeDocument && itemType != VKTEntityTypeTag)
                return VKTComputationQueries::queryTermWithResultType(
                    context, quotations, VKTComputationQueryOperationEmpty);
            // The inner step: the group's identity leads to its documents or codes.
            const VKTComputationQueryTermPointer members
                = VKTComputationQueries::queryTermWithResultType(
                    context, VKTResultTypeWithEntityType(itemType),
                    VKTComputationQueryOperationMemberOfGroup, {}, { identity });
            // The outer step goes from those members to quotations. For a code group the whole
            // chain reads: quotations linked to a code that is a member of this group.
            return VKTComputationQueries::queryTermWithResultType(
                context, quotations,
                itemType == VKTEntityTypeDocument ? VKTComputationQueryOperationMemberOfDocument
                                                  : VKTComputationQueryOperationHasLinkToTag,
                {}, { members });
        });
    // When no term could be built, the earlier one goes back into its slot, so the slot and the
    // returned term agree.
    if (!built)
        VKTEntityQueries::setStoredDerivedTerm(group, &groupAllQuotationsTermKey, stored);
    return built ? built : stored;
}

QSet<VKTEntity *> allQuotations(VKTEntityGroup *group)
{
    return VKTEntityQueries::resultOf(allQuotationsComputationQueryTerm(group));
}

quint64 allQuotationsCount(VKTEntityGroup *group)
{
    return VKTEntityQueries::resultCountOf(allQuotationsComputationQueryTerm(group));
}

QSet<VKTEntity *> validAllQuotations(VKTEntityGroup *group)
{
    return VKTEntityQueries::validResultOf(allQuotationsComputationQueryTerm(group));
}

} // namespace VKTEntityGroupQueries

#include "Query/VKTComputationQueryTerm.h"

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &queryTermsForEntities,
    const VKTQueryTermMap &preliminaryResults) const
{
    Q_UNUSED(context);
    Q_UNUSED(queryTermsForEntities);
    Q_UNUSED(preliminaryResults);
    return VKTResultIDs::empty();
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForIdentityInContext(
    Platform::ManagedObjectContext *context) const
{
    Q_UNUSED(context);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsWithFetchInContext(
    Platform::ManagedObjectContext *context) const
{
    Q_UNUSED(context);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationMemberOfGroupInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
    const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(terms);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationGroupContainsInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
    const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(terms);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationMemberOfDocumentInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
    const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(terms);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationDocumentContainsInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
    const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(terms);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationHasLinkToTagInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
    const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(terms);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationHasLinkToQuotationInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
    const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(terms);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationHasLinkToMemoInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermsForEntities &terms,
    const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(terms);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationCreatingUserInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationModifyingUserInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationSetComplementInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationSetIntersectInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationSetUnionInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationSetExactlyOneInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationSetDifferenceInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultsForAllDescendantsOfTagInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultsForAllAncestorsOfTagInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultsForSiblingsOfTagInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultsForQuotationPositionsInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationLinkSourceInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationLinkTargetInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationRelationInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(preliminary);
    return {};
}

VKTResultIDs VKTComputationQueryTerm::calculateResultIDsForOperationAllInContext(
    Platform::ManagedObjectContext *context, const VKTQueryTermMap &preliminary) const
{
    Q_UNUSED(context);
    Q_UNUSED(preliminary);
    return {};
}

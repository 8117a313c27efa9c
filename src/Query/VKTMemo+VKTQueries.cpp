#include "Query/VKTMemo+VKTQueries.h"

#include "ModelKit/Model/VKTMemo.h"
#include "Query/VKTEntity+VKTQueries.h"

namespace {

const char memoLinkedWithTagsTermKey = 0;
const char memoLinkedWithQuotationsTermKey = 0;
const char memoLinkedWithMemosTermKey = 0;
const char memoMemberOfGroupsTermKey = 0;

} // namespace

namespace VKTMemoQueries {

VKTComputationQueryTermPointer linkedWithTagsComputationQueryTerm(VKTMemo *memo)
{
    return VKTEntityQueries::cachedDerivedTerm(memo, &memoLinkedWithTagsTermKey,
                                               VKTResultTypeWithEntityType(VKTEntityTypeMemo),
                                               { { VKTResultTypeWithEntityType(VKTEntityTypeTag),
                                                   VKTComputationQueryOperationHasLinkToMemo } });
}

QSet<VKTEntity *> linkedWithTags(VKTMemo *memo)
{
    return VKTEntityQueries::resultOf(linkedWithTagsComputationQueryTerm(memo));
}

quint64 linkedWithTagsCount(VKTMemo *memo)
{
    return VKTEntityQueries::resultCountOf(linkedWithTagsComputationQueryTerm(memo));
}

QSet<VKTEntity *> validLinkedWithTags(VKTMemo *memo)
{
    return VKTEntityQueries::validResultOf(linkedWithTagsComputationQueryTerm(memo));
}

VKTComputationQueryTermPointer linkedWithQuotationsComputationQueryTerm(VKTMemo *memo)
{
    return VKTEntityQueries::cachedDerivedTerm(
        memo, &memoLinkedWithQuotationsTermKey, VKTResultTypeWithEntityType(VKTEntityTypeMemo),
        { { VKTResultTypeWithEntityType(VKTEntityTypeQuotation),
            VKTComputationQueryOperationHasLinkToMemo } });
}

QSet<VKTEntity *> linkedWithQuotations(VKTMemo *memo)
{
    return VKTEntityQueries::resultOf(linkedWithQuotationsComputationQueryTerm(memo));
}

quint64 linkedWithQuotationsCount(VKTMemo *memo)
{
    return VKTEntityQueries::resultCountOf(linkedWithQuotationsComputationQueryTerm(memo));
}

QSet<VKTEntity *> validLinkedWithQuotations(VKTMemo *memo)
{
    return VKTEntityQueries::validResultOf(linkedWithQuotationsComputationQueryTerm(memo));
}

VKTComputationQueryTermPointer linkedWithMemosComputationQueryTerm(VKTMemo *memo)
{
    return VKTEntityQueries::cachedDerivedTerm(memo, &memoLinkedWithMemosTermKey,
                                               VKTResultTypeWithEntityType(VKTEntityTypeMemo),
                                               { { VKTResultTypeWithEntityType(VKTEntityTypeMemo),
                                                   VKTComputationQueryOperationHasLinkToMemo } });
}

QSet<VKTEntity *> linkedWithMemos(VKTMemo *memo)
{
    return VKTEntityQueries::resultOf(linkedWithMemosComputationQueryTerm(memo));
}

quint64 linkedWithMemosCount(VKTMemo *memo)
{
    return VKTEntityQueries::resultCountOf(linkedWithMemosComputationQueryTerm(memo));
}

QSet<VKTEntity *> validLinkedWithMemos(VKTMemo *memo)
{
    return VKTEntityQueries::validResultOf(linkedWithMemosComputationQueryTerm(memo));
}

VKTComputationQueryTermPointer memberOfGroupsComputationQueryTerm(VKTMemo *memo)
{
    return VKTEntityQueries::cachedDerivedTerm(
        memo, &memoMemberOfGroupsTermKey, VKTResultTypeWithEntityType(VKTEntityTypeMemo),
        { { VKTResultTypeWithItemEntityType(VKTEntityTypeMemo),
            VKTComputationQueryOperationGroupContains } });
}

QSet<VKTEntity *> memberOfGroups(VKTMemo *memo)
{
    return VKTEntityQueries::resultOf(memberOfGroupsComputationQueryTerm(memo));
}

quint64 memberOfGroupsCount(VKTMemo *memo)
{
    return VKTEntityQueries::resultCountOf(memberOfGroupsComputationQueryTerm(memo));
}

QSet<VKTEntity *> validMemberOfGroups(VKTMemo *memo)
{
    return VKTEntityQueries::validResultOf(memberOfGroupsComputationQueryTerm(memo));
}

} // namespace VKTMemoQueries

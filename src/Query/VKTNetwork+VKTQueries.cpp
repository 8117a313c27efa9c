/*
 * Finds the network groups that contain a network by handing one cached group-contains term to the
 * shared readers in VKTEntityQueries for the result, its count and the valid result.
 */
#include "Query/VKTNetwork+VKTQueries.h"

#include "ModelKit/Model/VKTNetwork.h"
#include "Query/VKTEntity+VKTQueries.h"

namespace {

// Its address, not its value, is the key the term is cached under, so the term needs a variable of
// its own.
const char networkMemberOfGroupsTermKey = 0;

} // namespace

namespace VKTNetworkQueries {

VKTComputationQueryTermPointer memberOfGroupsComputationQueryTerm(VKTNetwork *network)
{
    return VKTEntityQueries::cachedDerivedTerm(
        network, &networkMemberOfGroupsTermKey, VKTResultTypeWithEntityType(VKTEntityTypeNetwork),
        { { VKTResultTypeWithItemEntityType(VKTEntityTypeNetwork),
            VKTComputationQueryOperationGroupContains } });
}

QSet<VKTEntity *> memberOfGroups(VKTNetwork *network)
{
    return VKTEntityQueries::resultOf(memberOfGroupsComputationQueryTerm(network));
}

quint64 memberOfGroupsCount(VKTNetwork *network)
{
    return VKTEntityQueries::resultCountOf(memberOfGroupsComputationQueryTerm(network));
}

QSet<VKTEntity *> validMemberOfGroups(VKTNetwork *network)
{
    return VKTEntityQueries::validResultOf(memberOfGroupsComputationQueryTerm(network));
}

} // namespace VKTNetworkQueries

#pragma once

#include "Query/VKTComputationQueryTerm.h"

#include <QSet>

class VKTEntity;
class VKTNetwork;

/*!
    The derived relationships of a network, each a cached computation term (see VKTEntityQueries for
    how they are cached and read).

    \note Thread: the network's object context's queue.
*/
namespace VKTNetworkQueries {

// The network groups that contain the network.
VKTComputationQueryTermPointer memberOfGroupsComputationQueryTerm(VKTNetwork *network);
QSet<VKTEntity *> memberOfGroups(VKTNetwork *network);
quint64 memberOfGroupsCount(VKTNetwork *network);
QSet<VKTEntity *> validMemberOfGroups(VKTNetwork *network);

} // namespace VKTNetworkQueries

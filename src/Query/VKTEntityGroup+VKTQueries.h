#pragma once

#include "Query/VKTComputationQueryTerm.h"

class VKTEntity;
class VKTEntityGroup;
class VKTTag;

/*!
    What a group answers through the query engine: a smart group's defining computation term and
    the use tests of its definition.

    \note Thread: the group's object context's queue.
*/
namespace VKTEntityGroupQueries {

// The computation term of the defining query term; null for a group that is not smart.
VKTComputationQueryTermPointer computationQueryTerm(VKTEntityGroup *group);
// Whether the definition uses the code, the group or either; NO without a definition.
bool usingTag(const VKTEntityGroup *group, const VKTTag *usedTag);
bool usingGroup(const VKTEntityGroup *group, const VKTEntityGroup *usedGroup);
bool usingEntity(const VKTEntityGroup *group, const VKTEntity *usedEntity);

} // namespace VKTEntityGroupQueries

#include "Query/VKTEntityGroup+VKTQueries.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "Query/VKTQueryTerm+VKTComputation.h"

namespace VKTEntityGroupQueries {

VKTComputationQueryTermPointer computationQueryTerm(VKTEntityGroup *group)
{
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

} // namespace VKTEntityGroupQueries

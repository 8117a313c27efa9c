#include "Query/VKTTag+VKTQueries.h"

#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "Query/VKTQueryTerm+VKTComputation.h"

namespace VKTTagQueries {

VKTComputationQueryTermPointer computationQueryTerm(VKTTag *tag)
{
    VKTQueryTerm *definition = tag ? tag->queryTerm() : nullptr;
    return definition ? VKTQueryTermComputation::computationQueryTerm(definition) : nullptr;
}

bool usingTag(const VKTTag *tag, const VKTTag *usedTag)
{
    return tag && tag->queryTerm() && tag->queryTerm()->usingTag(usedTag);
}

bool usingGroup(const VKTTag *tag, const VKTEntityGroup *usedGroup)
{
    return tag && tag->queryTerm() && tag->queryTerm()->usingGroup(usedGroup);
}

bool usingEntity(const VKTTag *tag, const VKTEntity *usedEntity)
{
    return tag && tag->queryTerm() && tag->queryTerm()->usingEntity(usedEntity);
}

} // namespace VKTTagQueries

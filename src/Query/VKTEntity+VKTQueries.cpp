#include "Query/VKTEntity+VKTQueries.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTTag+VKTQueries.h"

namespace VKTEntityQueries {

VKTComputationQueryTermPointer smartEntityComputationQueryTerm(VKTEntity *entity)
{
    if (auto *tag = dynamic_cast<VKTTag *>(entity))
        return VKTTagQueries::computationQueryTerm(tag);
    if (auto *group = dynamic_cast<VKTEntityGroup *>(entity))
        return VKTEntityGroupQueries::computationQueryTerm(group);
    return nullptr;
}

} // namespace VKTEntityQueries

#pragma once

#include "Query/VKTComputationQueryTerm.h"

class VKTEntity;

/*!
    What any entity answers through the query engine.

    \note Thread: the entity's object context's queue.
*/
namespace VKTEntityQueries {

// The defining computation term of a smart code or smart group; null for every other entity.
VKTComputationQueryTermPointer smartEntityComputationQueryTerm(VKTEntity *entity);

} // namespace VKTEntityQueries

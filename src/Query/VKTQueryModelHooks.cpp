#include "Query/VKTQueryModelHooks.h"

#include "ModelKit/VKTQueryHooks.h"
#include "Query/VKTQueryTerm+VKTComputation.h"

namespace VKTQueryModelHooks {

void install()
{
    VKTQueryHooks hooks;
    hooks.queryTermDidAwake = &VKTQueryTermComputation::queryTermDidAwake;
    hooks.queryTermStopObservations = &VKTQueryTermComputation::stopOptionalObservations;
    VKTModelQueryHooks::install(hooks);
}

} // namespace VKTQueryModelHooks

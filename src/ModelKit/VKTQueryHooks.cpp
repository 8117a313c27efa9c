/*
 * Holds the query engine's hooks for the whole process, guarded by a mutex. Reading returns a
 * copy, so a hook may itself call installed() without blocking on the lock.
 */
#include "ModelKit/VKTQueryHooks.h"

#include <mutex>

namespace {

std::mutex &queryHooksMutex()
{
    static std::mutex mutex;
    return mutex;
}

VKTQueryHooks &queryHooksStorage()
{
    static VKTQueryHooks hooks;
    return hooks;
}

} // namespace

namespace VKTModelQueryHooks {

void install(const VKTQueryHooks &hooks)
{
    const std::lock_guard lock(queryHooksMutex());
    queryHooksStorage() = hooks;
}

VKTQueryHooks installed()
{
    const std::lock_guard lock(queryHooksMutex());
    return queryHooksStorage();
}

} // namespace VKTModelQueryHooks

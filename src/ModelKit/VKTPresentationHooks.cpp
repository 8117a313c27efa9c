/*
 * Keeps one process-wide set of presentation hooks behind a mutex. Installing replaces the whole
 * set, so hooks left null in the new set are gone.
 */
#include "ModelKit/VKTPresentationHooks.h"

#include <mutex>

namespace {

std::mutex &presentationHooksMutex()
{
    static std::mutex mutex;
    return mutex;
}

VKTPresentationHooks &presentationHooksStorage()
{
    static VKTPresentationHooks hooks;
    return hooks;
}

} // namespace

namespace VKTModelPresentationHooks {

void install(const VKTPresentationHooks &hooks)
{
    const std::lock_guard lock(presentationHooksMutex());
    presentationHooksStorage() = hooks;
}

VKTPresentationHooks installed()
{
    // The copy is made under the lock, and the caller runs the hooks after its release.
    const std::lock_guard lock(presentationHooksMutex());
    return presentationHooksStorage();
}

} // namespace VKTModelPresentationHooks

/*
 * Keeps one process-wide hook table behind a mutex. install() replaces the whole table and
 * installed() hands back a copy, so callers run the hooks without holding the lock, and a later
 * install() does not alter a copy already taken.
 */
#include "Query/VKTQueryPresentationHooks.h"

#include <mutex>

namespace {

struct QueryPresentationHookSlot
{
    std::mutex mutex;
    VKTQueryPresentationHooks hooks;
};

QueryPresentationHookSlot &queryPresentationHookSlot()
{
    static QueryPresentationHookSlot slot;
    return slot;
}

} // namespace

namespace VKTQueryPresentation {

void install(const VKTQueryPresentationHooks &hooks)
{
    QueryPresentationHookSlot &slot = queryPresentationHookSlot();
    const std::lock_guard lock(slot.mutex);
    slot.hooks = hooks;
}

VKTQueryPresentationHooks installed()
{
    QueryPresentationHookSlot &slot = queryPresentationHookSlot();
    const std::lock_guard lock(slot.mutex);
    return slot.hooks;
}

} // namespace VKTQueryPresentation

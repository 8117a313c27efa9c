#pragma once

#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <memory>

/*!
    \brief The context class of every store of the program.

    Every save() empties the context's transient cache (VKTModel::transientCache) before the
    store's save and again after it, whatever the outcome, so no per-context map ever outlives a
    save, a failed one included. Validation during the save therefore builds fresh maps that see
    every pending change. The context's save hook does it, so a save called through a plain
    Platform::ManagedObjectContext pointer empties the cache too.

    \note Thread: the context's queue, as for every context. Made with make() (shared ownership).
*/
class VKTManagedObjectContext : public Platform::ManagedObjectContext
{
public:
    explicit VKTManagedObjectContext(ConcurrencyType type);

    [[nodiscard]] static std::shared_ptr<VKTManagedObjectContext> make(ConcurrencyType type);

    // True for a context made as a VKTManagedObjectContext (null answers false).
    static bool isVKTManagedObjectContext(const Platform::ManagedObjectContext *context);
};

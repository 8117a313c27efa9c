#pragma once

#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <memory>

namespace Platform {
class Error;
}

/*!
    \brief The context class of every store of the program.

    Its save() empties the context's transient cache (VKTModel::transientCache), runs the store's
    save, and empties the transient cache again whatever the outcome, so no per-context map ever
    outlives a save, a failed one included. Validation during the save therefore builds fresh maps
    that see every pending change.

    The platform context is not polymorphic, so a context tells that it is of this class by a
    marker it attaches; isVKTManagedObjectContext() reads it.

    \note Thread: the context's queue, as for every context. Made with make() (shared ownership).
*/
class VKTManagedObjectContext : public Platform::ManagedObjectContext
{
public:
    explicit VKTManagedObjectContext(ConcurrencyType type);

    [[nodiscard]] static std::shared_ptr<VKTManagedObjectContext> make(ConcurrencyType type);

    // True for a context made as a VKTManagedObjectContext (null answers false).
    static bool isVKTManagedObjectContext(const Platform::ManagedObjectContext *context);

    bool save(Platform::Error *error = nullptr);
};

#pragma once

// Performs an action in an action context over the library and project contexts of test stores,
// under a progress monitor of its own (cancelled when asked), as the pipeline's background queue
// does.

#include "../ModelKit/ModelStores.h"
#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"

#include <memory>

namespace LibraryTest {

// A non-owning pointer: the stores own their contexts.
inline std::shared_ptr<Platform::ManagedObjectContext> unowned(Platform::ManagedObjectContext *c)
{
    return std::shared_ptr<Platform::ManagedObjectContext>(std::shared_ptr<void>(), c);
}

inline VKTActionResultPtr performAction(ModelKitTest::ModelStores &stores,
                                        const VKTActionPtr &action, VKTActionContext &context,
                                        bool cancelled = false)
{
    context.setLibraryContext(unowned(stores.library()));
    context.setProjectContext(unowned(stores.project()));
    VKTActionResultPtr result;
    VKTProgressMonitor monitor;
    monitor.setCancelled(cancelled);
    monitor.performBlock([&] { result = context.performAction(action); });
    return result;
}

} // namespace LibraryTest

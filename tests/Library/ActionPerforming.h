#pragma once

// Performs an action in an action context over the library and project contexts of test stores,
// under a progress monitor of its own (cancelled when asked) or the one given, as the pipeline's
// background queue does.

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

// The same under \a monitor, current on the calling thread while the action runs.
inline VKTActionResultPtr performAction(ModelKitTest::ModelStores &stores,
                                        const VKTActionPtr &action, VKTActionContext &context,
                                        VKTProgressMonitor &monitor)
{
    context.setLibraryContext(unowned(stores.library()));
    context.setProjectContext(unowned(stores.project()));
    VKTActionResultPtr result;
    monitor.performBlock([&] { result = context.performAction(action); });
    return result;
}

inline VKTActionResultPtr performAction(ModelKitTest::ModelStores &stores,
                                        const VKTActionPtr &action, VKTActionContext &context,
                                        bool cancelled = false)
{
    VKTProgressMonitor monitor;
    monitor.setCancelled(cancelled);
    return performAction(stores, action, context, monitor);
}

} // namespace LibraryTest

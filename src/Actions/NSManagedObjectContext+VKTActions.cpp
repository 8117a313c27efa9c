/*
 * Runs a block synchronously on another context's queue and carries three things across: the
 * caller's progress monitor, the block's result and any exception it throws. The locals captured
 * by reference stay valid because performAndWait returns only after the block has run.
 */
#include "Actions/NSManagedObjectContext+VKTActions.h"

#include "Common/VKTProgressMonitor.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <exception>

namespace VKTActions {

VKTActionResultPtr performActionBlockAndWait(Platform::ManagedObjectContext &context,
                                             const std::function<VKTActionResultPtr()> &block)
{
    TAVREL_PARAMETER_ASSERT(block);
    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    VKTActionResultPtr result;
    std::exception_ptr failure;
    context.performAndWait([&] {
        try {
            if (monitor)
                monitor->performBlock([&] { result = block(); });
            else
                result = block();
        } catch (...) {
            // Kept here and rethrown after the wait, so no exception unwinds through
            // performAndWait.
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

} // namespace VKTActions

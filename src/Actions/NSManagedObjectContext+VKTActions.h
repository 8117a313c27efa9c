#pragma once

#include "Actions/VKTActionResult.h"

#include <functional>

namespace Platform {
class ManagedObjectContext;
}

/*!
    Work of an action in a further object context (a project being created, duplicated or
    imported, the library clean-up).
*/
namespace VKTActions {

// Runs \a block (required: "Invalid parameter not satisfying: block") on \a context's queue and
// waits for it, with the caller's current progress monitor (if any) current there; returns the
// block's result. An exception of the block reaches the caller.
VKTActionResultPtr performActionBlockAndWait(Platform::ManagedObjectContext &context,
                                             const std::function<VKTActionResultPtr()> &block);

} // namespace VKTActions

#pragma once

#include "Query/VKTComputationQueryContext.h"

#include <memory>

namespace Platform {
class ManagedObjectContext;
} // namespace Platform

// The registry, flags and pass state of a query context.
struct VKTComputationQueryContextPrivate
{
    std::weak_ptr<Platform::ManagedObjectContext> context;
    VKTComputationQueryContext::EntityTermResolver entityTermResolver;
};

#pragma once

#include "ModelKit/NSManagedObjectContext+VKTModel.h"

#include <memory>

namespace Platform {
class ManagedObjectContext;
}

namespace VKTModel {

/*!
    Gives \a context \a cache as its cache (VKTModel::cache()), so that contexts made one after
    another for the same reading (the child contexts of successive background runs) share what
    they derive: a lookup table is then decoded once for all of them. What the cache holds
    belongs to no context (decoded tables, object IDs); the owner of a shared cache drops it when
    what it was derived from may have changed.
*/
void setCache(Platform::ManagedObjectContext *context, std::shared_ptr<ContextCache> cache);
// Whether \a context's cache was given by setCache(): one whose owner drops it on any change of
// what it was derived from, so that an entry may be keyed by the object it belongs to alone.
bool hasSharedCache(const Platform::ManagedObjectContext *context);

} // namespace VKTModel

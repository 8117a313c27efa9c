#pragma once

#include "Platform/Foundation/Cache.h"

#include <QHash>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

namespace Platform {
class Error;
class ManagedObjectContext;
} // namespace Platform

/*!
    The values and services every context of the program carries beyond the platform's: its
    model's version, the switches read by validation, the library context attached to a project
    context, the data folder, a general cache and the transient cache of per-context maps. They are
    attached to any platform context; unset values read as false or empty.

    \note Thread: the context's queue, except performBlockAndWait(), which may be called from any
    thread. The caches and maps take no locks of their own.
*/
namespace VKTModel {

// The per-context maps, by key ("VKTObjectUUIDMap", "VKTLinkMap", "VKTEntityNumberMap", ...).
// Each entry is a shared object of the map's own class.
using TransientCache = QHash<QString, std::shared_ptr<void>>;
// Derived data that can be rebuilt at any time (the platform cache may evict entries).
using ContextCache = Platform::Cache<QString, QVariant>;

// The integer value of the store model's version identifier; the hard assertion "Missing
// version identifier" fails for a model without one (or for a context without a model).
quint64 modelVersion(const Platform::ManagedObjectContext *context);

bool updateModifyingUserAndDate(const Platform::ManagedObjectContext *context);
void setUpdateModifyingUserAndDate(Platform::ManagedObjectContext *context, bool value);
// When false, the validations that depend on it pass at once.
bool useExtendedValidations(const Platform::ManagedObjectContext *context);
void setUseExtendedValidations(Platform::ManagedObjectContext *context, bool value);

// True while the context saves: between the two calls of its save hook (VKTManagedObjectContext).
// Validation that counts over the whole context keeps its counts for the save only then.
bool isSaving(const Platform::ManagedObjectContext *context);
void setSaving(Platform::ManagedObjectContext *context, bool value);

// The library store's context attached to a project context (held strongly); null when none.
std::shared_ptr<Platform::ManagedObjectContext>
libraryManagedObjectContext(const Platform::ManagedObjectContext *context);
void setLibraryManagedObjectContext(Platform::ManagedObjectContext *context,
                                    std::shared_ptr<Platform::ManagedObjectContext> library);

// The data folder the context's store belongs to.
QUrl dataURL(const Platform::ManagedObjectContext *context);
void setDataURL(Platform::ManagedObjectContext *context, const QUrl &url);

// Created on first read.
ContextCache &cache(Platform::ManagedObjectContext *context);
// Created on first read; a context that is not a VKTManagedObjectContext logs the Warning
// "Transient cache will not be clear if invalid class: %@" on every read (its cache is never
// emptied by saves) and still answers.
TransientCache &transientCache(Platform::ManagedObjectContext *context);
// Empties the transient cache if there is one.
void clearTransientCache(Platform::ManagedObjectContext *context);

// The entry of \a key in the transient cache, made by \a make on first use.
template<class T>
std::shared_ptr<T> transientCacheValue(Platform::ManagedObjectContext *context, const QString &key,
                                       const std::function<std::shared_ptr<T>()> &make)
{
    TransientCache &entries = transientCache(context);
    auto found = entries.constFind(key);
    if (found != entries.constEnd())
        return std::static_pointer_cast<T>(found.value());
    std::shared_ptr<T> value = make();
    entries.insert(key, value);
    return value;
}

// The map of \a kind among the per-kind maps kept under \a key in the transient cache (a
// dictionary by kind, as "VKTLinkMap" by link type), made by \a make on first use.
template<class T, class Kind>
std::shared_ptr<T> transientCacheMapValue(Platform::ManagedObjectContext *context,
                                          const QString &key, const Kind &kind,
                                          const std::function<std::shared_ptr<T>()> &make)
{
    using Maps = QHash<Kind, std::shared_ptr<T>>;
    auto maps = transientCacheValue<Maps>(context, key, [] { return std::make_shared<Maps>(); });
    std::shared_ptr<T> &map = (*maps)[kind];
    if (!map)
        map = make();
    return map;
}

// Runs \a block on the context's queue and waits. The caller's \a error receives the block's
// error as a safe copy (no managed objects), whatever the result; answers the block's result.
// A null block fails the hard assertion "Invalid parameter not satisfying: block".
bool performBlockAndWait(Platform::ManagedObjectContext *context,
                         const std::function<bool(Platform::Error *error)> &block,
                         Platform::Error *error = nullptr);

// True when every inserted object has a permanent ID (at once without insertions).
bool obtainPermanentIDsForInsertedObjects(Platform::ManagedObjectContext *context,
                                          Platform::Error *error = nullptr);

// Stops the observations of every registered model object.
void stopObservationsIfNecessary(Platform::ManagedObjectContext *context);

} // namespace VKTModel

/*
 * Wraps a context's fetch, count, insert and delete calls in short helpers that handle failures in
 * one way. A failure first goes to handleError(), which picks the context's own handler, the
 * shared default or the log, and then to the caller's error. The return values flatten failure
 * into null, an empty list or -1. The inContext() functions differ: they hand the caller's error
 * straight to the context and report nothing themselves. No helper saves the context.
 */
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/PlatformLogging.h"

#include <mutex>

namespace Platform::ObjectStoreConvenience {

namespace {

struct DefaultHandler
{
    std::mutex mutex;
    StoreErrorHandler handler;

    static DefaultHandler &shared()
    {
        // Built on first use, which the language makes thread-safe; the mutex guards later access
        // to the handler.
        static DefaultHandler instance;
        return instance;
    }
};

std::optional<QList<ManagedObject *>>
fetchObjects(ManagedObjectContext &context, const QString &entityName, const Predicate &predicate,
             const QList<SortDescriptor> &sort, qint64 limit, Error *error)
{
    FetchRequest request(entityName, predicate, sort);
    request.fetchLimit = limit;
    request.returnsObjectsAsFaults = false;
    // Collected locally, so the handler receives the error whatever the caller passed as error.
    Error failure;
    std::optional<QList<ManagedObject *>> objects = context.fetch(request, &failure);
    if (!objects) {
        handleError(failure, &context);
        setError(error, failure);
    }
    return objects;
}

} // namespace

void setDefaultErrorHandler(StoreErrorHandler handler)
{
    DefaultHandler &shared = DefaultHandler::shared();
    std::lock_guard lock(shared.mutex);
    shared.handler = std::move(handler);
}

void handleError(const Error &error, ManagedObjectContext *context)
{
    // The default handler and the log are reached only without a context or when it has no handler
    // of its own.
    if (context && context->errorHandler()) {
        context->reportError(error);
        return;
    }
    // The handler is copied under the lock and called after its release, so it may itself call
    // setDefaultErrorHandler() without deadlocking on the non-recursive mutex.
    StoreErrorHandler handler;
    {
        DefaultHandler &shared = DefaultHandler::shared();
        std::lock_guard lock(shared.mutex);
        handler = shared.handler;
    }
    if (handler) {
        handler(error, context);
        return;
    }
    TAVREL_LOG(lcPlatformObjectStore, Warning).noquote()
        << "object store error" << (context ? context->name() : QString()) << ":"
        << error.debugDescription();
}

ManagedObject *createInContext(ManagedObjectContext &context, const QString &entityName,
                               Error *error)
{
    Error failure;
    ManagedObject *object = context.insertNewObject(entityName, &failure);
    if (!object) {
        handleError(failure, &context);
        setError(error, failure);
    }
    return object;
}

// Null means either no match or a failed fetch; only a failure reaches the handler and error.
ManagedObject *findFirst(ManagedObjectContext &context, const QString &entityName,
                         const Predicate &predicate, const QList<SortDescriptor> &sort,
                         Error *error)
{
    const auto objects = fetchObjects(context, entityName, predicate, sort, 1, error);
    return objects && !objects->isEmpty() ? objects->first() : nullptr;
}

ManagedObject *findFirstByAttribute(ManagedObjectContext &context, const QString &entityName,
                                    const QString &attribute, const QVariant &value, Error *error)
{
    return findFirst(context, entityName, Predicate::equal(attribute, value), {}, error);
}

// A failed fetch gives an empty list, the same as no match.
QList<ManagedObject *> findAll(ManagedObjectContext &context, const QString &entityName,
                               const Predicate &predicate, const QList<SortDescriptor> &sort,
                               Error *error)
{
    return fetchObjects(context, entityName, predicate, sort, 0, error)
        .value_or(QList<ManagedObject *>());
}

QList<ManagedObject *> findAllByAttribute(ManagedObjectContext &context, const QString &entityName,
                                          const QString &attribute, const QVariant &value,
                                          const QList<SortDescriptor> &sort, Error *error)
{
    return findAll(context, entityName, Predicate::equal(attribute, value), sort, error);
}

// Returns -1 on failure, so 0 means a successful count that matched nothing.
qint64 countOf(ManagedObjectContext &context, const QString &entityName, const Predicate &predicate,
               Error *error)
{
    Error failure;
    const std::optional<qint64> count
        = context.count(FetchRequest(entityName, predicate), &failure);
    if (!count) {
        handleError(failure, &context);
        setError(error, failure);
        return -1;
    }
    return *count;
}

// Fetches the matches and deletes them one by one through the context. Returns how many were
// fetched, or -1 if the fetch failed, in which case nothing is deleted.
qint64 deleteAllMatching(ManagedObjectContext &context, const QString &entityName,
                         const Predicate &predicate, Error *error)
{
    FetchRequest request(entityName, predicate);
    Error failure;
    const auto objects = context.fetch(request, &failure);
    if (!objects) {
        handleError(failure, &context);
        setError(error, failure);
        return -1;
    }
    for (ManagedObject *object : *objects)
        context.deleteObject(object);
    return objects->size();
}

// An object of another context is looked up by its ID, so the result belongs to the requested
// context. A null object gives null and leaves error untouched.
ManagedObject *inContext(ManagedObject *object, ManagedObjectContext &other, Error *error)
{
    if (!object)
        return nullptr;
    if (object->managedObjectContext() == &other)
        return object;
    return other.existingObjectWithID(object->objectID(), error);
}

// Positions are kept: {a, null, b} gives three entries with null in the middle. The first object
// without a counterpart discards the whole result, so an empty list for non-empty input means
// failure.
QList<ManagedObject *> inContext(const QList<ManagedObject *> &objects, ManagedObjectContext &other,
                                 Error *error)
{
    QList<ManagedObject *> result;
    result.reserve(objects.size());
    for (ManagedObject *object : objects) {
        ManagedObject *counterpart = inContext(object, other, error);
        if (object && !counterpart)
            return {};
        result.append(counterpart);
    }
    return result;
}

} // namespace Platform::ObjectStoreConvenience

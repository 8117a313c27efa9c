/*
 * Finds or makes the query context attached to an object context, and converts between managed
 * objects and their IDs. Terms are made by going through queryContext() to the query context's own
 * factory. The conversions leave out deleted objects both ways: turning objects into IDs does not
 * use the context, while the way back looks the IDs up in it. Between calls a thread-local pair is
 * kept, the last object context and its query context.
 */
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"

#include "ModelKit/Model/VKTEntity.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/VKTComputationQueryContext.h"

using namespace Qt::StringLiterals;

namespace VKTComputationQueries {

std::shared_ptr<VKTComputationQueryContext> queryContext(Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    // The query context last answered on this thread, while it is still the one of \a context:
    // building the terms of a project asks for it once per term, and the attachment (made once,
    // never replaced) is looked up under a lock by a string key.
    thread_local const Platform::ManagedObjectContext *lastContext = nullptr;
    // Weak, so that a thread that once asked does not keep the query context alive.
    thread_local std::weak_ptr<VKTComputationQueryContext> lastQueryContext;
    // An equal address is not enough: a new object context can be made where a destroyed one was.
    // The remembered query context then either no longer locks or finds its own object context
    // expired, and the attachment is looked up instead.
    if (lastContext == context) {
        std::shared_ptr<VKTComputationQueryContext> known = lastQueryContext.lock();
        if (known && known->isQueryContextOf(context))
            return known;
    }
    // The block calls shared_from_this(), so the object context must already have a shared owner.
    std::shared_ptr<VKTComputationQueryContext> made
        = context->attachmentOrCreate<VKTComputationQueryContext>(
            u"VKTComputationQueryContext"_s,
            [context] { return VKTComputationQueryContext::make(context->shared_from_this()); });
    lastContext = context;
    lastQueryContext = made;
    return made;
}

VKTComputationQueryTermPointer queryTermWithResultType(Platform::ManagedObjectContext *context,
                                                       const VKTResultType &resultType,
                                                       quint64 operation,
                                                       const VKTQueryArguments &arguments,
                                                       const VKTComputationQueryTerms &subTerms)
{
    auto queryContext = VKTComputationQueries::queryContext(context);
    return queryContext
        ? queryContext->queryTermWithResultType(resultType, operation, arguments, subTerms)
        : nullptr;
}

VKTResultIDs resultObjectIDsForResultObjects(Platform::ManagedObjectContext *context,
                                             const QList<Platform::ManagedObject *> &objects)
{
    Q_UNUSED(context);
    VKTResultIDs::Vector ids;
    ids.reserve(size_t(objects.size()));
    for (const Platform::ManagedObject *object : objects) {
        if (object && !object->isDeleted())
            ids.push_back(object->objectID());
    }
    return VKTResultIDs::fromVector(std::move(ids));
}

VKTResultIDs resultObjectIDsForResultObjects(Platform::ManagedObjectContext *context,
                                             const Platform::ObjectSet &objects)
{
    Q_UNUSED(context);
    VKTResultIDs::Vector ids;
    ids.reserve(size_t(objects.size()));
    for (const Platform::Object *object : objects) {
        // Null entries and objects that are not managed objects both come out of the cast as null
        // and are skipped.
        const auto *managed = dynamic_cast<const Platform::ManagedObject *>(object);
        if (managed && !managed->isDeleted())
            ids.push_back(managed->objectID());
    }
    return VKTResultIDs::fromVector(std::move(ids));
}

QSet<VKTEntity *> resultObjectsForResultObjectIDs(Platform::ManagedObjectContext *context,
                                                  const VKTResultIDs &ids)
{
    QSet<VKTEntity *> objects;
    if (!context || ids.isEmpty())
        return objects;
    objects.reserve(ids.size());
    for (const Platform::ObjectID &id : ids) {
        Platform::Error error; // unresolvable IDs are skipped, their errors dropped
        // The cast also drops objects that are not a VKTEntity: of three IDs, one deleted and one
        // of another class, a single object is left.
        auto *entity = dynamic_cast<VKTEntity *>(context->existingObjectWithID(id, &error));
        if (entity && !entity->isDeleted())
            objects.insert(entity);
    }
    return objects;
}

} // namespace VKTComputationQueries

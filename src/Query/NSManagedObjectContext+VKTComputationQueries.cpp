#include "Query/NSManagedObjectContext+VKTComputationQueries.h"

#include "ModelKit/Model/VKTEntity.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/VKTComputationQueryContext.h"

using namespace Qt::StringLiterals;

namespace VKTComputationQueries {

std::shared_ptr<VKTComputationQueryContext> queryContext(Platform::ManagedObjectContext *context)
{
    if (!context)
        return {};
    return context->attachmentOrCreate<VKTComputationQueryContext>(
        u"VKTComputationQueryContext"_s,
        [context] { return VKTComputationQueryContext::make(context->shared_from_this()); });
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
    Q_UNUSED(objects);
    return VKTResultIDs::empty();
}

VKTResultIDs resultObjectIDsForResultObjects(Platform::ManagedObjectContext *context,
                                             const Platform::ObjectSet &objects)
{
    Q_UNUSED(context);
    Q_UNUSED(objects);
    return VKTResultIDs::empty();
}

QSet<VKTEntity *> resultObjectsForResultObjectIDs(Platform::ManagedObjectContext *context,
                                                  const VKTResultIDs &ids)
{
    Q_UNUSED(context);
    Q_UNUSED(ids);
    return {};
}

} // namespace VKTComputationQueries

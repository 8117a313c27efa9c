#include "Query/VKTComputationQueryTerm.h"

bool VKTComputationQueryTerm::shouldInvalidateForInsertedObjects(
    const Platform::ObjectSet &inserted, const Platform::ObjectSet &updated,
    const Platform::ObjectSet &deleted) const
{
    Q_UNUSED(inserted);
    Q_UNUSED(updated);
    Q_UNUSED(deleted);
    return false;
}

bool VKTComputationQueryTerm::containsEntityWithResultType(const VKTResultType &resultType,
                                                           const Platform::ObjectSet &objects)
{
    Q_UNUSED(resultType);
    Q_UNUSED(objects);
    return false;
}

bool VKTComputationQueryTerm::containsQueryTermInSet(const Platform::ObjectSet &objects)
{
    Q_UNUSED(objects);
    return false;
}

bool VKTComputationQueryTerm::containsCommentToEntityWithResultType(
    const VKTResultType &resultType, const Platform::ObjectSet &objects)
{
    Q_UNUSED(resultType);
    Q_UNUSED(objects);
    return false;
}

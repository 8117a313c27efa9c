#include "EntityLists/VKTEntitiesFetchPredicate.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace VKTEntitiesFetchPredicate {

Platform::Predicate fetchPredicate(const Platform::Predicate &entityPredicate,
                                   const std::optional<QSet<Platform::ObjectID>> &queryResultIDs,
                                   const Platform::Predicate &fetchPredicate)
{
    QList<Platform::Predicate> parts;
    if (!entityPredicate.isNull())
        parts.append(entityPredicate);
    if (queryResultIDs) {
        if (queryResultIDs->isEmpty()) {
            parts.append(Platform::Predicate::falsePredicate());
        } else {
            // A typed list: membership compares object IDs, in memory and in the store, and
            // the sorted order keeps equal result sets giving equal predicates.
            QList<Platform::ObjectID> ids(queryResultIDs->cbegin(), queryResultIDs->cend());
            std::sort(ids.begin(), ids.end());
            parts.append(
                *Platform::Predicate::parse(u"self IN %@"_s, { QVariant::fromValue(ids) }));
        }
    }
    if (!fetchPredicate.isNull())
        parts.append(fetchPredicate);
    if (parts.isEmpty())
        return {};
    if (parts.size() == 1)
        return parts.first();
    return Platform::Predicate::andPredicate(parts);
}

} // namespace VKTEntitiesFetchPredicate

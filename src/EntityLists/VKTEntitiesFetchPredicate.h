#pragma once

#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/ObjectStore/Predicate.h"

#include <QSet>

#include <optional>

/*!
    The fetch predicate of an entity list: the result type's own condition, the current results
    of the list's filter term and the host's scope, joined by AND.
*/
namespace VKTEntitiesFetchPredicate {

// \a entityPredicate (null: none), then, when the list has a filter term, its current results
// (\a queryResultIDs: "self IN %@" with the IDs as a typed list, sorted; no results: the false
// predicate), then \a fetchPredicate (null: none). Null when there is nothing to ask.
Platform::Predicate fetchPredicate(const Platform::Predicate &entityPredicate,
                                   const std::optional<QSet<Platform::ObjectID>> &queryResultIDs,
                                   const Platform::Predicate &fetchPredicate);

} // namespace VKTEntitiesFetchPredicate

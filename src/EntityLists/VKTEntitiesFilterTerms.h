#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class VKTConcreteEntityFilter;
class VKTEntity;
class VKTEntityFilter;
using VKTConcreteEntityFilterPointer = std::shared_ptr<VKTConcreteEntityFilter>;
using VKTEntityFilterPointer = std::shared_ptr<VKTEntityFilter>;

/*!
    The query terms the list areas hand their inner lists: the search field's name term, the
    host's term, the enabled global filters, and the membership terms of the group shuttle.
    Every term made here is new; the host's and the filters' terms are used as they are.
*/
namespace VKTEntitiesFilterTerms {

// The name test's comparator (contains) and its options (ignore case).
inline constexpr quint64 nameComparatorContains = 99;
inline constexpr quint64 nameComparatorOptionsCaseInsensitive = 1;

// The test of the entity's name: contains \a searchString, ignoring case (operation 3,
// comparator 99, options 1). The text is a literal, never a pattern. Null for an empty text.
VKTEphemeralQueryTermPointer nameTerm(const VKTResultType &resultType, const QString &searchString);
// The intersection (operation 22) of \a subTerms, in their order.
VKTEphemeralQueryTermPointer intersectionTerm(const VKTResultType &resultType,
                                              const VKTEphemeralQueryTerms &subTerms);
// The host's term narrowed by the name term: AND(host, name) with both, either alone, or null.
VKTEphemeralQueryTermPointer searchTerm(const VKTResultType &resultType,
                                        const VKTEphemeralQueryTermPointer &hostTerm,
                                        const QString &searchString);
// The filter terms before \a baseTerm: AND(filters..., base) with both; without a base the one
// filter's own term, or the AND of two or more; without filters the base (may be null).
VKTEphemeralQueryTermPointer combinedTerm(const VKTResultType &resultType,
                                          const VKTEphemeralQueryTerms &filterTerms,
                                          const VKTEphemeralQueryTermPointer &baseTerm);
// The query terms of \a filters that \a isEnabled accepts (every one without it), in order. A
// filter whose term has another result type fails the soft assertion "Unexpected result type
// for filter, expected %@: %@" and is left out.
VKTEphemeralQueryTerms
enabledFilterTerms(const VKTResultType &resultType,
                   const QList<VKTConcreteEntityFilterPointer> &filters,
                   const std::function<bool(const VKTConcreteEntityFilterPointer &)> &isEnabled);
// The concrete forms for \a resultType of \a globalFilters, in order; an empty list when none.
QList<VKTConcreteEntityFilterPointer>
concreteEntityFilters(const QList<VKTEntityFilterPointer> &globalFilters,
                      const VKTResultType &resultType);

// The two lists of the group shuttle: the members of \a group (operation 9 of the group itself,
// operation 1) and every other entity of the item type (operation 21 of the members). Without a
// group both are one empty term (operation 0).
struct ShuttleTerms
{
    VKTEphemeralQueryTermPointer inGroup;
    VKTEphemeralQueryTermPointer notInGroup;
};
ShuttleTerms shuttleTerms(VKTEntityType itemEntityType, VKTEntity *group);

} // namespace VKTEntitiesFilterTerms

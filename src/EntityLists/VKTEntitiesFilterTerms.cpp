/*
 * Builds the trees of query terms that narrow an entity list. A null term stands for no condition,
 * so searchTerm() and combinedTerm() pass a lone term on unchanged and make an intersection just
 * where two or more conditions meet. The result of concreteEntityFilters() fits
 * enabledFilterTerms(), whose result in turn fits combinedTerm(). shuttleTerms() stands apart and
 * derives both lists of a group from one membership term.
 */
#include "EntityLists/VKTEntitiesFilterTerms.h"

#include "Platform/Foundation/Assertions.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"

using namespace Qt::StringLiterals;

namespace VKTEntitiesFilterTerms {

VKTEphemeralQueryTermPointer nameTerm(const VKTResultType &resultType, const QString &searchString)
{
    // searchTerm() relies on this null to tell that there is no text to look for.
    if (searchString.isEmpty())
        return nullptr;
    VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
    term->setResultType(resultType);
    term->setOperation(VKTComputationQueryOperationName);
    term->setString(searchString);
    term->setComparator(nameComparatorContains);
    term->setComparatorOptions(nameComparatorOptionsCaseInsensitive);
    return term;
}

// The list is taken as it comes: an empty or one-element list is not simplified here, so the
// callers below deal with those cases first.
VKTEphemeralQueryTermPointer intersectionTerm(const VKTResultType &resultType,
                                              const VKTEphemeralQueryTerms &subTerms)
{
    VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
    term->setResultType(resultType);
    term->setOperation(VKTComputationQueryOperationSetIntersect);
    term->setSubTerms(subTerms);
    return term;
}

VKTEphemeralQueryTermPointer searchTerm(const VKTResultType &resultType,
                                        const VKTEphemeralQueryTermPointer &hostTerm,
                                        const QString &searchString)
{
    VKTEphemeralQueryTermPointer name = nameTerm(resultType, searchString);
    // Without a text the host's term itself goes back, which may be null as well.
    if (!name)
        return hostTerm;
    if (!hostTerm)
        return name;
    return intersectionTerm(resultType, { hostTerm, name });
}

VKTEphemeralQueryTermPointer combinedTerm(const VKTResultType &resultType,
                                          const VKTEphemeralQueryTerms &filterTerms,
                                          const VKTEphemeralQueryTermPointer &baseTerm)
{
    if (filterTerms.isEmpty())
        return baseTerm;
    if (baseTerm) {
        // The copy keeps the caller's list as it was. Filters f1 and f2 with base b give AND(f1,
        // f2, b), one flat level instead of nested intersections.
        VKTEphemeralQueryTerms subTerms = filterTerms;
        subTerms.append(baseTerm);
        return intersectionTerm(resultType, subTerms);
    }
    if (filterTerms.size() == 1)
        return filterTerms.first();
    return intersectionTerm(resultType, filterTerms);
}

VKTEphemeralQueryTerms
enabledFilterTerms(const VKTResultType &resultType,
                   const QList<VKTConcreteEntityFilterPointer> &filters,
                   const std::function<bool(const VKTConcreteEntityFilterPointer &)> &isEnabled)
{
    VKTEphemeralQueryTerms terms;
    for (const VKTConcreteEntityFilterPointer &filter : filters) {
        // An empty isEnabled has to be tested before the call, since calling an empty
        // std::function is an error; without one, every non-null filter passes.
        if (!filter || (isEnabled && !isEnabled(filter)))
            continue;
        VKTEphemeralQueryTermPointer term = filter->queryTerm();
        if (!term)
            continue;
        TAVREL_SOFT_ASSERT_MSG(VKTResultTypeEquals(term->resultType(), resultType),
                               u"Unexpected result type for filter, expected %1: %2"_s.arg(
                                   NSStringFromVKTResultType(resultType), filter->description()),
                               continue);
        terms.append(term);
    }
    return terms;
}

QList<VKTConcreteEntityFilterPointer>
concreteEntityFilters(const QList<VKTEntityFilterPointer> &globalFilters,
                      const VKTResultType &resultType)
{
    QList<VKTConcreteEntityFilterPointer> filters;
    for (const VKTEntityFilterPointer &filter : globalFilters) {
        if (!filter)
            continue;
        // A filter without a form for this result type gives null and drops out, so the result can
        // be shorter than the input and positions in the two lists need not match.
        if (VKTConcreteEntityFilterPointer concrete
            = filter->concreteEntityFilterForResultType(resultType))
            filters.append(concrete);
    }
    return filters;
}

ShuttleTerms shuttleTerms(VKTEntityType itemEntityType, VKTEntity *group)
{
    const VKTResultType itemType = VKTResultTypeWithEntityType(itemEntityType);
    if (!group) {
        // Both fields point to the same object, so setting something on one sets it on the other.
        VKTEphemeralQueryTermPointer empty = VKTEphemeralQueryTerm::make();
        empty->setResultType(itemType);
        return { empty, empty };
    }
    // Three terms form a chain: the group itself, its members, and the complement of those
    // members. The first has its own result type, while the other two have the item type.
    VKTEphemeralQueryTermPointer groupTerm = VKTEphemeralQueryTerm::make();
    groupTerm->setOperation(VKTComputationQueryOperationIdentity);
    groupTerm->setResultType(VKTResultTypeWithItemEntityType(itemEntityType));
    groupTerm->setEntity(group);
    VKTEphemeralQueryTermPointer members = VKTEphemeralQueryTerm::make();
    members->setOperation(VKTComputationQueryOperationMemberOfGroup);
    members->setResultType(itemType);
    members->setSubTerms({ groupTerm });
    VKTEphemeralQueryTermPointer others = VKTEphemeralQueryTerm::make();
    others->setOperation(VKTComputationQueryOperationSetComplement);
    others->setResultType(itemType);
    others->setSubTerms({ members });
    return { members, others };
}

} // namespace VKTEntitiesFilterTerms

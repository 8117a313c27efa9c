/*
 * Builds the nested query term behind a list, and folds an accepted suggestion into the query.
 * Previewing wraps the query in a fresh term and leaves it unmodified, whereas committing may
 * change the caller's query object, so callers must keep the returned pointer in both cases.
 */
#include "Navigators/VKTEntityManagerTerms.h"

#include "EntityLists/VKTEntitiesFilterTerms.h"
#include "Platform/Foundation/Assertions.h"

namespace VKTEntityManagerTerms {

namespace {

VKTEphemeralQueryTermPointer combination(const VKTResultType &resultType, quint64 operation,
                                         const VKTEphemeralQueryTerms &subTerms)
{
    VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
    term->setResultType(resultType);
    term->setOperation(operation);
    term->setSubTerms(subTerms);
    return term;
}

} // namespace

bool isCombiningOperation(quint64 operation)
{
    return operation == operationAll || operation == operationAny || operation == operationOne;
}

VKTEphemeralQueryTermPointer previewTerm(const VKTResultType &resultType,
                                         const VKTEphemeralQueryTermPointer &query,
                                         const VKTEphemeralQueryTermPointer &suggestion)
{
    if (!suggestion)
        return query;
    if (!query)
        return suggestion;
    // The whole query becomes one sub-term here: previewing S on 23(A, B) gives 23(23(A, B), S),
    // while a query with a non-combining operation gives 22(query, S).
    const quint64 operation
        = isCombiningOperation(query->operation()) ? query->operation() : operationAll;
    return combination(resultType, operation, { query, suggestion });
}

VKTEphemeralQueryTermPointer listTerm(const VKTResultType &resultType,
                                      const VKTEphemeralQueryTermPointer &query,
                                      const VKTEphemeralQueryTermPointer &suggestion,
                                      const VKTEphemeralQueryTerms &localFilterTerms,
                                      const VKTEphemeralQueryTerms &globalFilterTerms)
{
    VKTEphemeralQueryTermPointer term = previewTerm(resultType, query, suggestion);
    // Each call wraps the term built so far, so swapping these two steps would put the local
    // filters outermost.
    term = VKTEntitiesFilterTerms::combinedTerm(resultType, localFilterTerms, term);
    return VKTEntitiesFilterTerms::combinedTerm(resultType, globalFilterTerms, term);
}

VKTEphemeralQueryTermPointer committedQuery(const VKTResultType &resultType,
                                            const VKTEphemeralQueryTermPointer &query,
                                            const VKTEphemeralQueryTermPointer &committed)
{
    TAVREL_PARAMETER_ASSERT(committed);
    if (query && isCombiningOperation(query->operation())) {
        // The append changes only this local list; setSubTerms is what brings the new term into
        // the query.
        VKTEphemeralQueryTerms subTerms = query->subTerms();
        subTerms.append(committed);
        query->setSubTerms(subTerms);
        return query;
    }
    if (query)
        return combination(resultType, operationAll, { query, committed });
    // Wrapping even a lone term lets the next commit append in place: A gives 22(A), then B turns
    // that same object into 22(A, B).
    return combination(resultType, operationAll, { committed });
}

} // namespace VKTEntityManagerTerms

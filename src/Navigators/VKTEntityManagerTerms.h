#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Query/VKTEphemeralQueryTerm.h"

/*!
    The terms of a manager window's list: its query (while active), the search field's previewed
    suggestion, the enabled local filters and the enabled global filters. Global filters are the
    outermost, then the local filters, then the query with the suggestion. Every term made here
    is new, except where a committed suggestion joins a query in place.
*/
namespace VKTEntityManagerTerms {

// Operations that combine sub-terms: all of them (AND), any (OR), exactly one.
inline constexpr quint64 operationAll = 22;
inline constexpr quint64 operationAny = 23;
inline constexpr quint64 operationOne = 24;

bool isCombiningOperation(quint64 operation);

// The query with the previewed suggestion: (query, suggestion) under the query's own operation
// when it combines, else under AND; the suggestion alone without a query, the query alone
// without a suggestion (null without either).
VKTEphemeralQueryTermPointer previewTerm(const VKTResultType &resultType,
                                         const VKTEphemeralQueryTermPointer &query,
                                         const VKTEphemeralQueryTermPointer &suggestion);

// The list's term: the preview of \a query (null when inactive) and \a suggestion inside the
// enabled local filter terms, inside the enabled global filter terms. A single filter without
// anything inside stands alone; null when nothing applies.
VKTEphemeralQueryTermPointer listTerm(const VKTResultType &resultType,
                                      const VKTEphemeralQueryTermPointer &query,
                                      const VKTEphemeralQueryTermPointer &suggestion,
                                      const VKTEphemeralQueryTerms &localFilterTerms,
                                      const VKTEphemeralQueryTerms &globalFilterTerms);

// The query after \a committed joins it: appended in place to a combining \a query (the same
// object is returned), else a new AND of (query, committed), or of the committed term alone
// without a query. Hard assertion: \a committed is set ("committed").
VKTEphemeralQueryTermPointer committedQuery(const VKTResultType &resultType,
                                            const VKTEphemeralQueryTermPointer &query,
                                            const VKTEphemeralQueryTermPointer &committed);

} // namespace VKTEntityManagerTerms

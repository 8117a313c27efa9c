#pragma once

#include "ModelKit/Model/Generated/_VKTQueryTerm.h"

#include <optional>

// The operation of a stored query term (its "operation"); the query engine defines what each
// one computes.
enum VKTQueryOperation : quint64 {
    VKTQueryOperationUndefined = 0,
    VKTQueryOperationGroup = 1,
    VKTQueryOperationTag = 2,
    VKTQueryOperationComplement = 3,
    VKTQueryOperationIntersection = 8,
    VKTQueryOperationUnion = 9,
    VKTQueryOperationExactlyOneOf = 10,
    VKTQueryOperationAllDescendants = 16,
    VKTQueryOperationAllAncestors = 17,
    VKTQueryOperationSiblings = 18,
    VKTQueryOperationCooccurrence = 32,
    VKTQueryOperationEncloses = 33,
    VKTQueryOperationIsEnclosedBy = 34,
    VKTQueryOperationOverlapsAtStart = 35,
    VKTQueryOperationOverlapsAtEnd = 36,
    VKTQueryOperationFollows = 37,
    VKTQueryOperationPrecedes = 38,
    VKTQueryOperationEmpty = 500,
};

/*!
    \brief One node of the stored tree that defines a saved query, a smart code or a smart group:
    an operation over the ordered sub-terms, or a leaf standing for one code or one group.

    A root term has no superTerm and belongs to its smart code (owningTag), smart group
    (owningGroup) or saved query (query), which delete it with them; a term deletes its
    sub-terms. The sub-terms are the operands in their stored order; indexed changes of them are
    announced as one insertion, removal or replacement at their indexes.

    \note Thread: the context's queue.
*/
class VKTQueryTerm : public _VKTQueryTerm
{
    TAVREL_OBJECT(VKTQueryTerm, _VKTQueryTerm)
public:
    using _VKTQueryTerm::_VKTQueryTerm;

    // The operation of a stored number; none for a number that names no operation.
    static std::optional<VKTQueryOperation> queryOperationFromValue(quint64 value);
    // The stored operation; none, with a Warning line, when the stored number names none.
    std::optional<VKTQueryOperation> queryOperation() const;
};

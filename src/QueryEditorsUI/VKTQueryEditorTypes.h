#pragma once

#include <QString>
#include <QtGlobal>

/*!
    The numbers the query editor's criteria represent (boxed as unsigned integers in their
    represented objects), and their conversion to and from the query engine's comparators and
    ephemeral operations.

    Five ranges: 0 to 39 are the engine's operations under the same numbers (25, the difference,
    and 40, all entities, have no criterion); 100 to 104 stand for an operation applied to the
    result of a second one (for 100 to 102 the inner operation is the criterion minus 74); 1000 to
    1002 choose the kind of operand; 2000 to 2002 are quantifiers over child rules; 3000 plus a
    comparator is that comparator.
*/
using VKTQueryCriterion = quint64;

inline constexpr VKTQueryCriterion VKTQueryCriterionUndefined = 0;
inline constexpr VKTQueryCriterion VKTQueryCriterionIdentity = 1;
inline constexpr VKTQueryCriterion VKTQueryCriterionNumber = 2;
inline constexpr VKTQueryCriterion VKTQueryCriterionName = 3;
inline constexpr VKTQueryCriterion VKTQueryCriterionComment = 4;
inline constexpr VKTQueryCriterion VKTQueryCriterionTextContent = 5;
inline constexpr VKTQueryCriterion VKTQueryCriterionRendererType = 6;
inline constexpr VKTQueryCriterion VKTQueryCriterionCreationDate = 7;
inline constexpr VKTQueryCriterion VKTQueryCriterionModificationDate = 8;
inline constexpr VKTQueryCriterion VKTQueryCriterionMemberOfGroup = 9;
inline constexpr VKTQueryCriterion VKTQueryCriterionGroupContains = 10;
inline constexpr VKTQueryCriterion VKTQueryCriterionMemberOfDocument = 11;
inline constexpr VKTQueryCriterion VKTQueryCriterionDocumentContains = 12;
inline constexpr VKTQueryCriterion VKTQueryCriterionHasLinkToTag = 13;
inline constexpr VKTQueryCriterion VKTQueryCriterionHasLinkToQuotation = 14;
inline constexpr VKTQueryCriterion VKTQueryCriterionHasLinkToMemo = 15;
inline constexpr VKTQueryCriterion VKTQueryCriterionHasQueryTerm = 16;
inline constexpr VKTQueryCriterion VKTQueryCriterionHasComment = 17;
inline constexpr VKTQueryCriterion VKTQueryCriterionColor = 18;
inline constexpr VKTQueryCriterion VKTQueryCriterionCreatingUser = 19;
inline constexpr VKTQueryCriterion VKTQueryCriterionModifyingUser = 20;
inline constexpr VKTQueryCriterion VKTQueryCriterionSetComplement = 21;
inline constexpr VKTQueryCriterion VKTQueryCriterionSetIntersect = 22;
inline constexpr VKTQueryCriterion VKTQueryCriterionSetUnion = 23;
inline constexpr VKTQueryCriterion VKTQueryCriterionSetExactlyOne = 24;
inline constexpr VKTQueryCriterion VKTQueryCriterionSemanticAllDescendants = 26;
inline constexpr VKTQueryCriterion VKTQueryCriterionSemanticAllAncestors = 27;
inline constexpr VKTQueryCriterion VKTQueryCriterionSemanticSiblings = 28;
inline constexpr VKTQueryCriterion VKTQueryCriterionQuotationCooccurrence = 29;
inline constexpr VKTQueryCriterion VKTQueryCriterionQuotationEncloses = 30;
inline constexpr VKTQueryCriterion VKTQueryCriterionQuotationIsEnclosedBy = 31;
inline constexpr VKTQueryCriterion VKTQueryCriterionQuotationOverlapsAtStart = 32;
inline constexpr VKTQueryCriterion VKTQueryCriterionQuotationOverlapsAtEnd = 33;
inline constexpr VKTQueryCriterion VKTQueryCriterionQuotationFollows = 34;
inline constexpr VKTQueryCriterion VKTQueryCriterionQuotationPrecedes = 35;
inline constexpr VKTQueryCriterion VKTQueryCriterionLinkSource = 36;
inline constexpr VKTQueryCriterion VKTQueryCriterionLinkTarget = 37;
inline constexpr VKTQueryCriterion VKTQueryCriterionRelation = 38;
inline constexpr VKTQueryCriterion VKTQueryCriterionEmpty = 39;

inline constexpr VKTQueryCriterion VKTQueryCriterionHasLinkToTagOfSemanticAllDescendants = 100;
inline constexpr VKTQueryCriterion VKTQueryCriterionHasLinkToTagOfSemanticAllAncestors = 101;
inline constexpr VKTQueryCriterion VKTQueryCriterionHasLinkToTagOfSemanticSiblings = 102;
inline constexpr VKTQueryCriterion VKTQueryCriterionHasLinkToQuotationOfDocument = 103;
inline constexpr VKTQueryCriterion VKTQueryCriterionDocumentContainsQuotationHasLinkToTag = 104;

inline constexpr VKTQueryCriterion VKTQueryCriterionEntity = 1000;
inline constexpr VKTQueryCriterion VKTQueryCriterionEntitiesOfGroup = 1001;
inline constexpr VKTQueryCriterion VKTQueryCriterionEntitiesOfQuery = 1002;

inline constexpr VKTQueryCriterion VKTQueryCriterionAll = 2000;
inline constexpr VKTQueryCriterion VKTQueryCriterionAny = 2001;
inline constexpr VKTQueryCriterion VKTQueryCriterionExactlyOne = 2002;

inline constexpr VKTQueryCriterion VKTQueryCriterionComparatorLessThan = 3000;
inline constexpr VKTQueryCriterion VKTQueryCriterionComparatorLessThanOrEqual = 3001;
inline constexpr VKTQueryCriterion VKTQueryCriterionComparatorGreaterThan = 3002;
inline constexpr VKTQueryCriterion VKTQueryCriterionComparatorGreaterThanOrEqual = 3003;
inline constexpr VKTQueryCriterion VKTQueryCriterionComparatorEqual = 3004;
inline constexpr VKTQueryCriterion VKTQueryCriterionComparatorNotEqual = 3005;
inline constexpr VKTQueryCriterion VKTQueryCriterionComparatorMatches = 3006;
inline constexpr VKTQueryCriterion VKTQueryCriterionComparatorLike = 3007;
inline constexpr VKTQueryCriterion VKTQueryCriterionComparatorBeginsWith = 3008;
inline constexpr VKTQueryCriterion VKTQueryCriterionComparatorEndsWith = 3009;
inline constexpr VKTQueryCriterion VKTQueryCriterionComparatorContains = 3099;

// Comparators 0 to 9 and 99 give 3000 plus the comparator; any other value comes back unchanged.
quint64 VKTQueryCriterionForComparator(quint64 comparator);
// 3000 to 3009 and 3099 give their comparator; every other value gives 4 (equal), after the soft
// assertion "No match for criterion %lu" for a criterion of another kind.
quint64 VKTQueryComparatorForQueryCriterion(quint64 criterion);
// The same number, except 25 (difference) and 40 (all), which have no criterion: 0.
quint64 VKTQueryCriterionForOperation(quint64 operation);
// 0 to 39 except 25 give the same number; every other value gives 0 (undefined), after the soft
// assertion "No match for criterion %lu" for a criterion that is no operation (composite, operand
// kind, quantifier, comparator).
quint64 VKTEphemeralQueryOperationForQueryCriterion(quint64 criterion);

// The title of a criterion of the fixed tables (operations, composites, quantifiers as the title
// row writes them, comparators); a null text for the entity-dependent ones (1, 13 for other result
// types, 1000 to 1002) and numbers without a title.
QString VKTQueryCriterionTitle(quint64 criterion);
// The shorter text a row shows once the criterion is chosen, or a null text.
QString VKTQueryCriterionDisplayTitle(quint64 criterion);
// The name of the criterion's image among the application's resources, or a null text.
QString VKTQueryCriterionImageName(quint64 criterion);

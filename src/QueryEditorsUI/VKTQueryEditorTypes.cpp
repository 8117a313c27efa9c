/*
 * Translates between the numbers that stand for query editor criteria and the query engine's
 * comparator and operation numbers, and looks up the texts and image names that belong to them.
 * Three range checks sort a criterion into operation, comparator or other kind. The conversions
 * towards the engine use them to tell a criterion of the wrong kind, which raises a soft
 * assertion, from an unknown number, which falls back silently. Titles, short titles and images
 * come from one constant table through a shared lookup, so there is no mutable state and no
 * required order of calls.
 */
#include "QueryEditorsUI/VKTQueryEditorTypes.h"

#include "Common/NSString+VKTLocalization.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

namespace {

// The value is unsigned, so 0 passes without a lower bound. 24 and 26 give true, 25 and 40 give
// false.
bool queryCriterionIsOperation(quint64 c)
{
    return c <= 39 && c != 25;
}

// 3099 stands apart from the block 3000 to 3009, so a number in the gap, such as 3050, is no
// comparator.
bool queryCriterionIsComparator(quint64 c)
{
    return (c >= 3000 && c <= 3009) || c == 3099;
}

// The ranges of the three checks do not overlap, so a criterion has at most one kind. Numbers such
// as 25 or 105 have none.
bool queryCriterionIsOtherKind(quint64 c)
{
    return (c >= 100 && c <= 104) || (c >= 1000 && c <= 1002) || (c >= 2000 && c <= 2002);
}

struct QueryCriterionTexts
{
    // The lookup key, which must be unique in the table because the search stops at the first
    // match.
    quint64 criterion;
    const char *title;
    // Null here or in image means there is no such text, and the public functions turn that into a
    // null QString. The title is set in every row.
    const char *displayTitle;
    const char *image;
};

// The fixed texts; 1, 1000 to 1002 and 2000 to 2002 depend on where they stand.
const QueryCriterionTexts queryCriterionTexts[] = {
    { 2, "Number", nullptr, nullptr },
    { 3, "Name", nullptr, nullptr },
    { 4, "Comment", nullptr, nullptr },
    { 5, "Text content", nullptr, nullptr },
    { 6, "Type", nullptr, nullptr },
    { 7, "Creation date", nullptr, nullptr },
    { 8, "Modification date", nullptr, nullptr },
    { 9, "Is in group", "Is in", nullptr },
    { 10, "Group contains", nullptr, nullptr },
    { 11, "Is in document", "Is in", nullptr },
    { 12, "Document contains", nullptr, nullptr },
    { 13, "Is coded with", nullptr, nullptr },
    { 14, "Linked with quotations", "Linked with", nullptr },
    { 15, "Linked with memos", "Linked with", nullptr },
    { 16, "Is smart", nullptr, nullptr },
    { 17, "Has Comment", nullptr, nullptr },
    { 18, "Has color", nullptr, nullptr },
    { 19, "Created by", nullptr, nullptr },
    { 20, "Modified by", nullptr, nullptr },
    { 21, "NOT: None of the following are true", nullptr, "VKTQueryNot" },
    { 22, "AND: All of the following are true", nullptr, "VKTQueryAnd" },
    { 23, "OR: Any of the following are true", nullptr, "VKTQueryOr" },
    { 24, "Exactly one of the following is true", nullptr, "VKTQueryExactlyOne" },
    { 26, "Children of code (recursive)", "Children of", "VKTQuerySemanticAllDescendants" },
    { 27, "Parents of code (recursive)", "Parents of", "VKTQuerySemanticAllAncestors" },
    { 28, "Siblings of code", "Siblings of", "VKTQuerySemanticSiblings" },
    { 29, "Quotation cooccurrences", nullptr, "VKTQueryCooccurrence" },
    { 30, "Quotations enclosing quotations", nullptr, "VKTQueryEncloses" },
    { 31, "Quotations being enclosed by quotations", nullptr, "VKTQueryIsEnclosedBy" },
    { 32, "Quotations overlapping at start", nullptr, "VKTQueryOverlapsAtStart" },
    { 33, "Quotations overlapping at end", nullptr, "VKTQueryOverlapsAtEnd" },
    { 34, "Quotations following quotations", nullptr, "VKTQueryFollows" },
    { 35, "Quotations preceding quotations", nullptr, "VKTQueryPrecedes" },
    { 36, "Has source", nullptr, nullptr },
    { 37, "Has target", nullptr, nullptr },
    { 38, "Has relation", nullptr, nullptr },
    { 39, "Undefined (Empty)", nullptr, nullptr },
    { 100, "Is coded with children of code (recursive)", "Is coded with children of",
      "VKTQuerySemanticAllDescendants" },
    { 101, "Is coded with parents of code (recursive)", "Is coded with parents of",
      "VKTQuerySemanticAllAncestors" },
    { 102, "Is coded with siblings of code (recursive)", "Is coded with siblings of",
      "VKTQuerySemanticSiblings" },
    { 103, "Used in documents", "Used in", nullptr },
    { 104, "Contains codes", "Contains", nullptr },
    { 3000, "is less than", nullptr, nullptr },
    { 3001, "is less than or equal to", nullptr, nullptr },
    { 3002, "is greater than", nullptr, nullptr },
    { 3003, "is greater than or equal to", nullptr, nullptr },
    { 3004, "is", nullptr, nullptr },
    { 3005, "is not", nullptr, nullptr },
    { 3006, "matches", nullptr, nullptr },
    { 3007, "like", nullptr, nullptr },
    { 3008, "begins with", nullptr, nullptr },
    { 3009, "ends with", nullptr, nullptr },
    { 3099, "contains", nullptr, nullptr },
};

// Returns null for a number without a row, such as 0, 1 or 2000, so callers must test the result.
// The pointer refers to the constant table and must not be freed.
const QueryCriterionTexts *queryCriterionTextsFor(quint64 criterion)
{
    for (const QueryCriterionTexts &texts : queryCriterionTexts) {
        if (texts.criterion == criterion)
            return &texts;
    }
    return nullptr;
}

QString queryCriterionLocalized(const char *english)
{
    // Many rows have no displayTitle, so the null test has to come before the text is used as a
    // lookup key.
    return english ? VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english))
                   : QString();
}

} // namespace

quint64 VKTQueryCriterionForComparator(quint64 comparator)
{
    // 99 becomes 3099, outside the block of ten, and the reverse function maps it back to 99.
    if (comparator <= 9 || comparator == 99)
        return 3000 + comparator;
    return comparator;
}

quint64 VKTQueryComparatorForQueryCriterion(quint64 criterion)
{
    // Both bounds are tested before subtracting, because an unsigned value below 3000 would wrap
    // to a huge number. 3007 gives 7.
    if (criterion >= 3000 && criterion <= 3009)
        return criterion - 3000;
    if (criterion == 3099)
        return 99;
    // Only a criterion known to be of another kind is reported. A number outside all ranges, such
    // as 50, reaches the last return without a message, and both ways end in 4.
    if (queryCriterionIsOperation(criterion) || queryCriterionIsOtherKind(criterion)) {
        TAVREL_SOFT_ASSERT_MSG(false, u"No match for criterion %1"_s.arg(criterion), return 4);
    }
    return 4;
}

quint64 VKTQueryCriterionForOperation(quint64 operation)
{
    // There is no range check, so 41 comes back as 41. Operation 25 converted here and back again
    // ends as 0, not 25.
    return operation == 25 || operation == 40 ? 0 : operation;
}

quint64 VKTEphemeralQueryOperationForQueryCriterion(quint64 criterion)
{
    if (queryCriterionIsOperation(criterion))
        return criterion;
    // 100 and 3004 are reported, while 25 and 40 give 0 silently. Since 0 is also the regular
    // answer for criterion 0, the result alone does not reveal a failed conversion.
    if (queryCriterionIsOtherKind(criterion) || queryCriterionIsComparator(criterion)) {
        TAVREL_SOFT_ASSERT_MSG(false, u"No match for criterion %1"_s.arg(criterion), return 0);
    }
    return 0;
}

QString VKTQueryCriterionTitle(quint64 criterion)
{
    const QueryCriterionTexts *texts = queryCriterionTextsFor(criterion);
    return texts ? queryCriterionLocalized(texts->title) : QString();
}

QString VKTQueryCriterionDisplayTitle(quint64 criterion)
{
    const QueryCriterionTexts *texts = queryCriterionTextsFor(criterion);
    // A row without a short text gives a null string rather than its full title, so a fallback is
    // up to the caller: 9 gives "Is in", 10 gives null.
    return texts ? queryCriterionLocalized(texts->displayTitle) : QString();
}

QString VKTQueryCriterionImageName(quint64 criterion)
{
    const QueryCriterionTexts *texts = queryCriterionTextsFor(criterion);
    // The image name identifies a resource, so unlike the titles it is not localized.
    return texts && texts->image ? QString::fromLatin1(texts->image) : QString();
}

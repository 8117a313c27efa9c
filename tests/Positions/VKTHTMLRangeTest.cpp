// HTML ranges. The make functions are checked as a table because their arguments come in several
// orders (element, offset, element, element location …) and a swap puts a quotation elsewhere;
// then the predicates on the ranges that matter (a whole element is in one element but not
// collapsed; only the none range is invalid, not an insertion point at the start of an element),
// the text and script forms, ranges and locations as hash keys, and the boxed value.

#include "TestSupport/TavrelTest.h"

#include "Positions/VKTHTMLRange.h"
#include "PositionsPrinters.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Short forms that spell out the expected ends one location at a time. The make functions under
// test take the same numbers in one flat argument list, so the expectation does not repeat the
// order being checked.
constexpr VKTHTMLLocation htmlRangeTestText(VKTElementID element, quint32 offset)
{
    return VKTHTMLLocationMakeWithTextOffset(element, offset);
}

constexpr VKTHTMLLocation htmlRangeTestElement(VKTElementID element, VKTElementLocation location)
{
    return VKTHTMLLocationMakeWithElementLocation(element, location);
}

// Holds the range as made beside the two ends it should have, so a failure tells which end
// received the wrong argument.
struct HTMLRangeMakeCase
{
    const char *name;
    VKTHTMLRange made;
    VKTHTMLLocation start;
    VKTHTMLLocation end;
};

class HTMLRangeMake : public ::testing::TestWithParam<HTMLRangeMakeCase>
{
};

TEST_P(HTMLRangeMake, PutsEachArgumentInItsPlace)
{
    EXPECT_EQ(GetParam().made.startLocation, GetParam().start);
    EXPECT_EQ(GetParam().made.endLocation, GetParam().end);
}

// The numbers within a case are chosen to differ wherever a swap could hide: with 3, 1, 5, 2 any
// exchange of two arguments changes an end. Where two elements are given, the first is taken at
// its end and the second at its start, so exchanging the element locations shows as well. An
// insertion point has to give the same location twice.
INSTANTIATE_TEST_SUITE_P(
    HTMLRange, HTMLRangeMake,
    ::testing::Values(
        HTMLRangeMakeCase { "TextOffsetsInElement",
                            VKTHTMLRangeMakeWithTextOffsetsInElement(3, 1, 4),
                            htmlRangeTestText(3, 1), htmlRangeTestText(3, 4) },
        HTMLRangeMakeCase { "TextOffsetsInElements",
                            VKTHTMLRangeMakeWithTextOffsetsInElements(3, 1, 5, 2),
                            htmlRangeTestText(3, 1), htmlRangeTestText(5, 2) },
        HTMLRangeMakeCase {
            "TextOffsetAndElement",
            VKTHTMLRangeMakeWithTextOffsetAndElement(3, 1, 5, VKTElementLocationAtEnd),
            htmlRangeTestText(3, 1), htmlRangeTestElement(5, VKTElementLocationAtEnd) },
        HTMLRangeMakeCase {
            "ElementAndTextOffset",
            VKTHTMLRangeMakeWithElementAndTextOffset(3, VKTElementLocationAtStart, 5, 2),
            htmlRangeTestElement(3, VKTElementLocationAtStart), htmlRangeTestText(5, 2) },
        HTMLRangeMakeCase { "Element", VKTHTMLRangeMakeWithElement(9),
                            htmlRangeTestElement(9, VKTElementLocationAtStart),
                            htmlRangeTestElement(9, VKTElementLocationAtEnd) },
        HTMLRangeMakeCase {
            "Elements",
            VKTHTMLRangeMakeWithElements(3, VKTElementLocationAtEnd, 5, VKTElementLocationAtStart),
            htmlRangeTestElement(3, VKTElementLocationAtEnd),
            htmlRangeTestElement(5, VKTElementLocationAtStart) },
        HTMLRangeMakeCase { "InsertionPointAtTextOffset",
                            VKTHTMLRangeMakeInsertionPointAtTextOffset(6, 8),
                            htmlRangeTestText(6, 8), htmlRangeTestText(6, 8) },
        HTMLRangeMakeCase { "InsertionPointAtElement",
                            VKTHTMLRangeMakeInsertionPointAtElement(6, VKTElementLocationAtEnd),
                            htmlRangeTestElement(6, VKTElementLocationAtEnd),
                            htmlRangeTestElement(6, VKTElementLocationAtEnd) }),
    [](const auto &info) { return std::string(info.param.name); });

// The three answers are independent of one another, so a case states all of them. A range can be
// collapsed and still invalid, or lie in one element without being collapsed.
struct HTMLRangePredicateCase
{
    const char *name;
    VKTHTMLRange range;
    bool collapsed;
    bool singleElement;
    bool valid;
};

class HTMLRangePredicates : public ::testing::TestWithParam<HTMLRangePredicateCase>
{
};

TEST_P(HTMLRangePredicates, CollapsedSingleElementValid)
{
    EXPECT_EQ(VKTHTMLRangeIsCollapsed(GetParam().range), GetParam().collapsed);
    EXPECT_EQ(VKTHTMLRangeIsInSingleElement(GetParam().range), GetParam().singleElement);
    EXPECT_EQ(VKTHTMLRangeIsValid(GetParam().range), GetParam().valid);
}

// The none range has two equal ends in element 0, so it counts as collapsed and as lying in one
// element, and only validity sets it apart. Element 0 is also a real element, the body: the range
// from offset 0 to 1 in it starts where the none range does and is still valid, because its end
// differs. Validity therefore cannot be judged from the element or the start alone.
INSTANTIATE_TEST_SUITE_P(
    HTMLRange, HTMLRangePredicates,
    ::testing::Values(HTMLRangePredicateCase { "None", VKTHTMLRangeMakeNone(), true, true, false },
                      HTMLRangePredicateCase { "WholeElement", VKTHTMLRangeMakeWithElement(9),
                                               false, true, true },
                      HTMLRangePredicateCase { "FirstCharacterOfBody",
                                               VKTHTMLRangeMakeWithTextOffsetsInElement(0, 0, 1),
                                               false, true, true },
                      HTMLRangePredicateCase { "InsertionPointAtStartOfElement",
                                               VKTHTMLRangeMakeInsertionPointAtTextOffset(3, 0),
                                               true, true, true },
                      HTMLRangePredicateCase { "WholeBody", VKTHTMLRangeMakeWithElement(0), false,
                                               true, true },
                      HTMLRangePredicateCase {
                          "AcrossElements", VKTHTMLRangeMakeWithTextOffsetsInElements(2, 0, 5, 0),
                          false, false, true }),
    [](const auto &info) { return std::string(info.param.name); });

// A value-initialized range equals the none range, so a default-constructed field or a missing
// value reads as "no range". A range that merely starts at zero does not.
TEST(HTMLRange, NoneIsAllZero)
{
    const VKTHTMLRange none = VKTHTMLRangeMakeNone();
    EXPECT_TRUE(VKTHTMLRangeEqualsNone(none));
    EXPECT_TRUE(VKTHTMLRangeEqualsNone(VKTHTMLRange {}));
    EXPECT_FALSE(VKTHTMLRangeEqualsNone(VKTHTMLRangeMakeWithTextOffsetsInElement(0, 0, 1)));
    // The two ranges differ in the last number only, so a comparison that stopped before the end
    // offset would take them for equal.
    EXPECT_FALSE(VKTEqualHTMLRanges(VKTHTMLRangeMakeWithTextOffsetsInElements(1, 2, 3, 4),
                                    VKTHTMLRangeMakeWithTextOffsetsInElements(1, 2, 3, 5)));
}

// The array is flat: start element, start place, end element, end place. A text offset appears as
// itself, while the end of an element appears as -2, so the sign separates the two kinds of place
// in a single number.
TEST(HTMLRange, StringAndArrayJoinTheEnds)
{
    const VKTHTMLRange range
        = VKTHTMLRangeMakeWithTextOffsetAndElement(2, 0, 5, VKTElementLocationAtEnd);
    EXPECT_EQ(VKTStringFromHTMLRange(range), u"2 / 0 --> 5 / atEnd"_s);
    const QVariantList array = VKTArrayFromHTMLRange(range);
    ASSERT_EQ(array.size(), 4);
    EXPECT_EQ(array[0].toLongLong(), 2);
    EXPECT_EQ(array[1].toLongLong(), 0);
    EXPECT_EQ(array[2].toLongLong(), 5);
    EXPECT_EQ(array[3].toLongLong(), -2);
}

// -7 is none of the named element locations. The script form does not pass it on but writes -2,
// the value for the end of an element, so a reader of the array does not meet the stray number.
TEST(HTMLRange, ArrayReadsAnInvalidEndAsTheEnd)
{
    const VKTHTMLRange range
        = VKTHTMLRangeMakeWithElements(2, VKTElementLocationAtStart, 5, VKTElementLocation(-7));
    const QVariantList array = VKTArrayFromHTMLRange(range);
    ASSERT_EQ(array.size(), 4);
    EXPECT_EQ(array[3].toLongLong(), -2);
}

TEST(HTMLRange, RangesAndLocationsServeAsHashKeys)
{
    // The same numbers as a text offset and as an element location, or at the other end, are
    // distinct keys; the none range is a key like any other.
    const QSet<VKTHTMLRange> ranges {
        VKTHTMLRangeMakeWithTextOffsetsInElement(4, 1, 2),
        VKTHTMLRangeMakeWithTextOffsetsInElement(4, 2, 1),
        VKTHTMLRangeMakeWithElement(4),
        VKTHTMLRangeMakeNone(),
    };
    EXPECT_EQ(ranges.size(), 4);
    // The key was inserted through the function for one element and is looked up through the one
    // for two elements, with 4 given twice. Equal ranges have to hash alike however they were
    // made.
    EXPECT_TRUE(ranges.contains(VKTHTMLRangeMakeWithTextOffsetsInElements(4, 1, 4, 2)));
    EXPECT_TRUE(ranges.contains(VKTHTMLRange {}));
    // This insertion point shares its start with one of the keys and differs only in the end, so
    // both ends have to take part in the comparison.
    EXPECT_FALSE(ranges.contains(VKTHTMLRangeMakeInsertionPointAtTextOffset(4, 1)));

    // Both entries are in element 7 and differ only in the kind of place. If the two kinds
    // compared equal, the second insert would replace the value 1 and the first lookup would give
    // 2.
    QHash<VKTHTMLLocation, int> locations;
    locations.insert(VKTHTMLLocationMakeWithTextOffset(7, 1), 1);
    locations.insert(VKTHTMLLocationMakeWithElementLocation(7, VKTElementLocationAtStart), 2);
    EXPECT_EQ(locations.value(VKTHTMLLocationMakeWithTextOffset(7, 1)), 1);
    EXPECT_EQ(locations.value(VKTHTMLLocationMakeWithElementLocation(7, VKTElementLocationAtStart)),
              2);
    EXPECT_FALSE(locations.contains(VKTHTMLLocationMakeNone()));
}

// Boxed values compare by content, so a box of another range is unequal. Unboxing checks the type:
// a boxed location is not a range, even though it came from one, and gives the none range instead
// of a partly filled one.
TEST(HTMLRange, BoxesAndUnboxes)
{
    const VKTHTMLRange range = VKTHTMLRangeMakeWithTextOffsetsInElements(1, 2, 3, 4);
    const QVariant boxed = VKTHTMLRangeBoxing::valueWithHTMLRange(range);
    EXPECT_EQ(VKTHTMLRangeBoxing::HTMLRangeValue(boxed), range);
    EXPECT_NE(boxed, VKTHTMLRangeBoxing::valueWithHTMLRange(VKTHTMLRangeMakeNone()));
    EXPECT_TRUE(VKTHTMLRangeEqualsNone(VKTHTMLRangeBoxing::HTMLRangeValue(
        VKTHTMLLocationBoxing::valueWithHTMLLocation(range.startLocation))));
}

} // namespace

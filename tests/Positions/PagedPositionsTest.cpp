// The paged positions of PDF and image documents: the order, hashes and relations of paged
// locations and ranges, and the geometry of paged rectangles, with the boundaries that decide
// how PDF quotations sort and co-occur (touching stretches, other pages, touching or nested
// rectangles, negative coordinates in the hashes).

#include "TestSupport/TavrelTest.h"

#include "Positions/VKTDoubleConversion_p.h"
#include "Positions/VKTNaturalRange.h"
#include "Positions/VKTPagedRange.h"
#include "Positions/VKTPagedRect.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Range.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The order field is signed, so cases that expect this value there cast it back to qint64.
constexpr quint64 unsignedNotFound = quint64(Platform::NotFound);

// Takes page and location of the start, then of the end. The start isn't checked against the end
// here, so a case has to give them in order.
VKTPagedRange pagedRange(quint64 startPage, quint64 startLocation, quint64 endPage,
                         quint64 endLocation)
{
    return VKTPagedRangeMake({ startPage, startLocation }, { endPage, endLocation });
}

} // namespace

TEST(PagedLocation, OrdersByPageThenLocationAndHashesAsDocumented)
{
    // The page outweighs the location: location 90 on page 1 still precedes location 0 on page 2.
    EXPECT_EQ(VKTPagedLocationCompare({ 1, 90 }, { 2, 0 }), -1);
    EXPECT_EQ(VKTPagedLocationCompare({ 2, 5 }, { 2, 4 }), 1);
    EXPECT_EQ(VKTPagedLocationCompare({ 2, 5 }, { 2, 5 }), 0);
    // The sum is 62 + 7 + 961 = 1030, with 961 being 31 * 31.
    EXPECT_EQ(VKTPagedLocationHash({ 2, 7 }), 31u * 2 + 7 + 961);
    // This equals 31 * (31 + hash of start) + hash of end. The start 1/2 hashes to 994 and the end
    // 3/4 to 1058, so 31 * 1025 + 1058 = 32833, the same as the sum written here.
    EXPECT_EQ(VKTPagedRangeHash(pagedRange(1, 2, 3, 4)), 961u + 31 * 2 + 31 * 3 + 4 + 31713);
    // Wraps instead of overflowing.
    EXPECT_EQ(VKTPagedLocationHash({ 0, ~quint64(0) }), 960u);
    EXPECT_EQ(NSStringFromVKTPagedLocation({ 3, 12 }), u"{page=3, location=12}"_s);
    EXPECT_EQ(NSStringFromVKTPagedRange(pagedRange(1, 2, 3, 4)),
              u"{startPage=1, startLocation=2, endPage=3, endLocation=4}"_s);
}

TEST(PagedRange, UnionContainsEnclosesAndOverlaps)
{
    const VKTPagedRange a = pagedRange(1, 10, 2, 5);
    const VKTPagedRange b = pagedRange(1, 20, 3, 0);
    // The union takes the earlier start, 1/10, and the later end, 3/0, whichever range is passed
    // first.
    EXPECT_EQ(VKTPagedRangeUnion(a, b), pagedRange(1, 10, 3, 0));
    EXPECT_EQ(VKTPagedRangeUnion(b, a), pagedRange(1, 10, 3, 0));
    // The start belongs to the range and the end does not. This is why two ranges that touch share
    // no location.
    EXPECT_TRUE(VKTPagedRangeContains({ 1, 10 }, a));
    EXPECT_FALSE(VKTPagedRangeContains({ 2, 5 }, a));
    // Enclosure accepts equal bounds on both sides, though the end itself isn't contained.
    EXPECT_TRUE(VKTPagedRangeEncloses(a, a));
    EXPECT_FALSE(VKTPagedRangeEncloses(a, b));
    // An overlap at the start means that the first range covers the start of the second: a covers
    // 1/20. An overlap at the end means that it covers the end: b reaches past 2/5. Swapping the
    // arguments turns each answer around here.
    EXPECT_TRUE(VKTPagedRangeOverlapsAtStart(a, b));
    EXPECT_FALSE(VKTPagedRangeOverlapsAtStart(b, a));
    EXPECT_TRUE(VKTPagedRangeOverlapsAtEnd(b, a));
    EXPECT_FALSE(VKTPagedRangeOverlapsAtEnd(a, b));
    EXPECT_TRUE(VKTPagedRangeIsEmpty(pagedRange(4, 4, 4, 4)));
    // Equal locations on different pages don't make a range empty.
    EXPECT_FALSE(VKTPagedRangeIsEmpty(pagedRange(4, 4, 5, 4)));
}

// One row of the table below. The name becomes part of the test's name, so it has to be unique and
// made of characters GoogleTest accepts there, without spaces.
struct PagedDistanceCase
{
    const char *name;
    VKTPagedRange a;
    VKTPagedRange b;
    VKTComparisonResult expected;
};

// Needs no set-up of its own and only ties the parameter type to the TEST_P body.
class PagedRangeDistance : public ::testing::TestWithParam<PagedDistanceCase>
{
};

TEST_P(PagedRangeDistance, AnswersTheDocumentedResult)
{
    // The result is seen from a: a negative order means that a comes first, which is why the
    // swapped cases change sign.
    const VKTComparisonResult result = VKTPagedRangeDistanceTo(GetParam().a, GetParam().b);
    EXPECT_EQ(result.order, GetParam().expected.order);
    EXPECT_EQ(result.distance, GetParam().expected.distance);
}

// Only the ends that face each other count. In TouchingBefore both are 1/20, so the distance is 0
// although the second range ends on page 2. In GapOnOnePage it is 25 - 20 = 5. With the facing
// ends on pages 1 and 3 the distance is not found but the order remains. Overlapping ranges answer
// order -2 and distance 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PagedRangeDistance,
    ::testing::Values(
        PagedDistanceCase {
            "TouchingBefore", pagedRange(1, 10, 1, 20), pagedRange(1, 20, 2, 5), { -1, 0 } },
        PagedDistanceCase {
            "TouchingAfter", pagedRange(1, 20, 2, 5), pagedRange(1, 10, 1, 20), { 1, 0 } },
        PagedDistanceCase {
            "GapOnOnePage", pagedRange(1, 10, 1, 20), pagedRange(1, 25, 1, 30), { -1, 5 } },
        PagedDistanceCase { "LaterPage",
                            pagedRange(1, 10, 1, 20),
                            pagedRange(3, 0, 3, 4),
                            { -1, qint64(unsignedNotFound) } },
        PagedDistanceCase { "EarlierPage",
                            pagedRange(3, 0, 3, 4),
                            pagedRange(1, 10, 1, 20),
                            { 1, qint64(unsignedNotFound) } },
        PagedDistanceCase {
            "Overlapping", pagedRange(1, 10, 1, 20), pagedRange(1, 15, 1, 30), { -2, 0 } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PagedRangeBoxing, RoundTripsAndRefusesAnotherStructure)
{
    const VKTPagedRange range = pagedRange(1, 2, 3, 4);
    EXPECT_EQ(VKTPagedRangeBoxing::pagedRangeValue(VKTPagedRangeBoxing::valueWithPagedRange(range)),
              range);
    EXPECT_EQ(VKTPagedRangeBoxing::pagedLocationValue(
                  VKTPagedRangeBoxing::valueWithPagedLocation({ 5, 6 })),
              VKTPagedLocationMake(5, 6));
    // A natural range is also a pair of numbers, so a lax unboxing could misread it. The variant
    // has to carry the very structure asked for.
    const QVariant natural = QVariant::fromValue(VKTNaturalRangeMake(1, 2));
    try {
        (void)VKTPagedRangeBoxing::pagedRangeValue(natural);
        // Guards against a silent success, since the catch block alone would check nothing if no
        // exception came.
        ADD_FAILURE() << "unboxing a natural range as a paged range did not fail";
    } catch (const Platform::InternalInconsistency &e) {
        // The reason names the type that was found, not the one expected.
        EXPECT_EQ(e.reason(), u"Unexpected type of value: {_VKTNaturalRange=QQ}"_s);
    }
}

TEST(PagedRect, EmptinessEqualityAndEnclosure)
{
    // A zero width alone doesn't make a paged rectangle empty. Width and height are both zero in
    // the next case, where the origin away from 0 has no influence.
    EXPECT_FALSE(VKTPagedRectIsEmpty({ 0, { 0, 0, 0, 5 } }));
    EXPECT_TRUE(VKTPagedRectIsEmpty({ 0, { 3, 4, 0, 0 } }));
    EXPECT_TRUE(VKTPagedRectEquals({ 1, { 0, 0, 10, 10 } }, { 1, { 0, 0, 10, 10 } }));
    EXPECT_FALSE(VKTPagedRectEquals({ 1, { 0, 0, 10, 10 } }, { 2, { 0, 0, 10, 10 } }));
    EXPECT_TRUE(VKTPagedRectEncloses({ 0, { 0, 0, 100, 100 } }, { 0, { 10, 10, 5, 5 } }));
    // The numbers are those of the line above, so the page alone turns the answer.
    EXPECT_FALSE(VKTPagedRectEncloses({ 0, { 0, 0, 100, 100 } }, { 1, { 10, 10, 5, 5 } }));
    // Whole coordinates are written without decimals and fractions are kept, unlike the six
    // decimals in the description of a PDF rectangle locator.
    EXPECT_EQ(NSStringFromVKTPagedRect({ 2, { 1, 2, 3.5, 4 } }),
              u"{page=2, rect={{1, 2}, {3.5, 4}}}"_s);
}

TEST(PagedRect, HashTruncatesTheSumAtEachStep)
{
    // h = 31 * 1 + 961 = 992; then 992 + 0.5, 31 * h + 2.9, 31 * h + 3, 31 * h + 4, each cut.
    quint64 h = 992;
    // The steps give 992, then 30752 + 2.9 cut to 30754, then 953377, then 29554691. Cutting only
    // once at the end would carry the 0.5 through every multiplication by 31 and give another
    // hash.
    h = quint64(std::trunc(double(h) + 0.5));
    h = quint64(std::trunc(31.0 * double(h) + 2.9));
    h = quint64(std::trunc(31.0 * double(h) + 3.0));
    h = quint64(std::trunc(31.0 * double(h) + 4.0));
    EXPECT_EQ(VKTPagedRectHash({ 1, { 0.5, 2.9, 3, 4 } }), h);
    // The origin at -961 cancels the page part, then every step adds 0.
    EXPECT_EQ(VKTPagedRectHash({ 0, { -961, 0, 0, 0 } }), 0u);
    // Not finite values answer a hash instead of an undefined conversion.
    EXPECT_EQ(VKTPagedRectHash({ 0, { std::nan(""), 0, 0, 7 } }), 7u);
}

TEST(DoubleConversion, NegativeAndOutOfRangeDoublesConvertDefinedly)
{
    using VKTDoubleConversion::truncatedSigned;
    using VKTDoubleConversion::truncatedUnsigned;
    // The fraction is dropped towards zero and the rest is taken modulo 2^64, so -1.5 becomes -1
    // and then the largest unsigned value.
    EXPECT_EQ(truncatedUnsigned(41.9), 41u);
    EXPECT_EQ(truncatedUnsigned(-1.5), ~quint64(0));
    EXPECT_EQ(truncatedUnsigned(-1039.0), quint64(0) - 1039);
    // 2^64 + 8192 wraps to 8192. Doubles of this size are 4096 apart, so the sum is exact and the
    // test doesn't depend on rounding.
    EXPECT_EQ(truncatedUnsigned(18446744073709551616.0 + 8192.0), 8192u);
    // 2^63 is the first value too large for qint64, so a plain cast through the signed type would
    // be undefined here.
    EXPECT_EQ(truncatedUnsigned(9223372036854775808.0), quint64(1) << 63);
    EXPECT_EQ(truncatedUnsigned(std::nan("")), 0u);
    EXPECT_EQ(truncatedUnsigned(-INFINITY), 0u);
    // Cut towards zero, so -7 and not -8. Too large a value is held at the maximum by the signed
    // conversion, while the unsigned one wraps.
    EXPECT_EQ(truncatedSigned(-7.9), -7);
    EXPECT_EQ(truncatedSigned(1e300), std::numeric_limits<qint64>::max());
    // Takes the horizontal and the vertical gap and rounds their straight-line length: 28.28 goes
    // down to 28, while exactly 0.5 goes up to 1.
    EXPECT_EQ(VKTDoubleConversion::roundedGap(20, 20), 28u);
    EXPECT_EQ(VKTDoubleConversion::roundedGap(0.5, 0), 1u);
}

// The two overlap answers are kept apart from the distance because order -2 only says that the
// rectangles overlap, not at which side.
struct PagedRectRelationCase
{
    const char *name;
    VKTPagedRect a;
    VKTPagedRect b;
    bool overlapsAtStart;
    bool overlapsAtEnd;
    VKTComparisonResult distance;
};

class PagedRectRelations : public ::testing::TestWithParam<PagedRectRelationCase>
{
};

TEST_P(PagedRectRelations, AnswerTheDocumentedResults)
{
    // Every relation is asked from a towards b. The overlap functions are not symmetric, so
    // exchanging the two would change some answers.
    const PagedRectRelationCase &c = GetParam();
    EXPECT_EQ(VKTPagedRectOverlapsAtStart(c.a, c.b), c.overlapsAtStart);
    EXPECT_EQ(VKTPagedRectOverlapsAtEnd(c.a, c.b), c.overlapsAtEnd);
    const VKTComparisonResult distance = VKTPagedRectDistanceTo(c.a, c.b);
    EXPECT_EQ(distance.order, c.distance.order);
    EXPECT_EQ(distance.distance, c.distance.distance);
}

// The gaps of 3 and 4 in ThreeByFourApart make a distance of 5. Among the overlapping rows, the
// start is overlapped when b's lower side is level with or above a's, and the end when b's upper
// side is below a's. HigherOrigin has b from y 5 to 15 against 0 to 10, so only the start holds.
// LowerTop has -5 to 5, so only the end does. Nested has 10 to 20 within 0 to 100, so both do.
INSTANTIATE_TEST_SUITE_P(
    Cases, PagedRectRelations,
    ::testing::Values(
        PagedRectRelationCase { "Apart",
                                { 0, { 10, 10, 20, 20 } },
                                { 0, { 50, 50, 10, 10 } },
                                false,
                                false,
                                { -3, 28 } },
        PagedRectRelationCase { "ThreeByFourApart",
                                { 0, { 0, 0, 10, 10 } },
                                { 0, { 13, 14, 1, 1 } },
                                false,
                                false,
                                { -3, 5 } },
        PagedRectRelationCase { "Touching",
                                { 0, { 0, 0, 10, 10 } },
                                { 0, { 10, 0, 10, 10 } },
                                false,
                                false,
                                { -3, 0 } },
        PagedRectRelationCase { "OtherPage",
                                { 0, { 0, 0, 10, 10 } },
                                { 1, { 0, 0, 10, 10 } },
                                false,
                                false,
                                { qint64(unsignedNotFound), unsignedNotFound } },
        PagedRectRelationCase { "SameOriginYFurtherRight",
                                { 0, { 0, 0, 10, 10 } },
                                { 0, { 5, 0, 10, 10 } },
                                true,
                                false,
                                { -2, 0 } },
        PagedRectRelationCase { "HigherOrigin",
                                { 0, { 0, 0, 10, 10 } },
                                { 0, { 2, 5, 4, 10 } },
                                true,
                                false,
                                { -2, 0 } },
        PagedRectRelationCase {
            "LowerTop", { 0, { 0, 0, 10, 10 } }, { 0, { 2, -5, 4, 10 } }, false, true, { -2, 0 } },
        PagedRectRelationCase { "Nested",
                                { 0, { 0, 0, 100, 100 } },
                                { 0, { 10, 10, 10, 10 } },
                                true,
                                true,
                                { -2, 0 } }),
    [](const auto &info) { return std::string(info.param.name); });

// Natural ranges. The cases are the ones where a slip moves a quotation or loses it: the none
// value against its near neighbours, the end of an insertion point and the plain unsigned sum,
// intersections and unions of ranges that overlap, touch, nest or lie apart (touching ranges share
// nothing), the text form with the none location, the conversion to the signed platform range at
// its limit, ranges as hash keys, and the boxed value.

#include "TestSupport/TavrelTest.h"

#include "Positions/VKTNaturalRange.h"
#include "PositionsPrinters.h"

#include <QSet>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr quint64 naturalRangeTestNotFound = quint64(Platform::NotFound);

TEST(NaturalRange, NoneIsNotFoundWithLengthZeroOnly)
{
    EXPECT_TRUE(VKTNaturalRangeEqualsNone(VKTNaturalRangeMakeNone()));
    EXPECT_EQ(VKTNaturalRangeMakeNone().location, naturalRangeTestNotFound);
    EXPECT_FALSE(VKTNaturalRangeEqualsNone(VKTNaturalRangeMake(naturalRangeTestNotFound, 1)));
    EXPECT_FALSE(VKTNaturalRangeEqualsNone(VKTNaturalRangeMake(0, 0)));
}

TEST(NaturalRange, MaxIsThePlainSum)
{
    EXPECT_EQ(VKTMaxNaturalRange({ 5, 0 }), 5u); // an insertion point ends where it starts
    EXPECT_EQ(VKTMaxNaturalRange({ 3, 4 }), 7u);
    const quint64 largest = std::numeric_limits<quint64>::max();
    EXPECT_EQ(VKTMaxNaturalRange({ largest, 2 }), 1u);
}

struct NaturalRangePairCase
{
    const char *name;
    VKTNaturalRange a;
    VKTNaturalRange b;
    VKTNaturalRange intersection;
    VKTNaturalRange unionRange;
};

class NaturalRangePairs : public ::testing::TestWithParam<NaturalRangePairCase>
{
};

TEST_P(NaturalRangePairs, IntersectAndUnite)
{
    const NaturalRangePairCase &c = GetParam();
    EXPECT_EQ(VKTIntersectionNaturalRange(c.a, c.b), c.intersection);
    EXPECT_EQ(VKTIntersectionNaturalRange(c.b, c.a), c.intersection);
    EXPECT_EQ(VKTUnionNaturalRange(c.a, c.b), c.unionRange);
    EXPECT_EQ(VKTUnionNaturalRange(c.b, c.a), c.unionRange);
}

INSTANTIATE_TEST_SUITE_P(
    NaturalRange, NaturalRangePairs,
    ::testing::Values(
        NaturalRangePairCase { "Overlapping", { 2, 5 }, { 4, 6 }, { 4, 3 }, { 2, 8 } },
        NaturalRangePairCase { "Touching", { 0, 5 }, { 5, 3 }, { 0, 0 }, { 0, 8 } },
        NaturalRangePairCase { "Nested", { 1, 9 }, { 3, 2 }, { 3, 2 }, { 1, 9 } },
        NaturalRangePairCase { "Apart", { 0, 2 }, { 6, 2 }, { 0, 0 }, { 0, 8 } },
        NaturalRangePairCase { "Equal", { 4, 4 }, { 4, 4 }, { 4, 4 }, { 4, 4 } },
        NaturalRangePairCase { "EmptyInside", { 0, 9 }, { 4, 0 }, { 0, 0 }, { 0, 9 } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NaturalRange, StringShowsBothNumbersInBraces)
{
    EXPECT_EQ(VKTStringFromNaturalRange({ 3, 5 }), u"{3, 5}"_s);
    EXPECT_EQ(VKTStringFromNaturalRange(VKTNaturalRangeMakeNone()), u"{9223372036854775807, 0}"_s);
    EXPECT_EQ(VKTStringFromNaturalRange({ std::numeric_limits<quint64>::max(), 0 }),
              u"{18446744073709551615, 0}"_s);
}

TEST(NaturalRange, PlatformRangeKeepsTheFields)
{
    EXPECT_EQ(VKTRangeFromNaturalRange({ 3, 5 }), Platform::Range(3, 5));
    EXPECT_EQ(VKTNaturalRangeFromRange(Platform::Range(3, 5)), VKTNaturalRangeMake(3, 5));
    EXPECT_EQ(VKTRangeFromNaturalRange(VKTNaturalRangeMakeNone()), Platform::Range::notFound());
    EXPECT_TRUE(VKTNaturalRangeEqualsNone(VKTNaturalRangeFromRange(Platform::Range::notFound())));
}

TEST(NaturalRange, PlatformRangeNeverTurnsNegative)
{
    // The platform range is signed: a field past NotFound must not wrap to a negative location.
    const Platform::Range range = VKTRangeFromNaturalRange(
        { std::numeric_limits<quint64>::max(), naturalRangeTestNotFound + 1 });
    EXPECT_EQ(range, Platform::Range(Platform::NotFound, Platform::NotFound));
}

TEST(NaturalRange, ServesAsHashKey)
{
    // Ranges that differ in one field, or only in which field holds a number, are distinct keys.
    const QSet<VKTNaturalRange> keys { { 3, 5 }, { 5, 3 }, { 3, 6 }, VKTNaturalRangeMakeNone() };
    EXPECT_EQ(keys.size(), 4);
    EXPECT_TRUE(keys.contains(VKTNaturalRangeMake(3, 5)));
    EXPECT_TRUE(keys.contains(VKTNaturalRangeMakeNone()));
    EXPECT_FALSE(keys.contains(VKTNaturalRangeMake(0, 0)));
}

TEST(NaturalRange, BoxesAndUnboxes)
{
    const QVariant boxed = VKTNaturalRangeBoxing::valueWithNaturalRange({ 7, 2 });
    EXPECT_EQ(VKTNaturalRangeBoxing::naturalRangeValue(boxed), VKTNaturalRangeMake(7, 2));
    EXPECT_EQ(boxed, VKTNaturalRangeBoxing::valueWithNaturalRange({ 7, 2 }));
    EXPECT_NE(boxed, VKTNaturalRangeBoxing::valueWithNaturalRange({ 7, 3 }));
    EXPECT_EQ(VKTNaturalRangeBoxing::naturalRangeValue(QVariant(u"{7, 2}"_s)),
              VKTNaturalRangeMake(0, 0));
}

} // namespace

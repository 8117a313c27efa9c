// Space distribution: one table row per rule a caller relies on — count and space edge cases,
// even sharing with the odd unit spread, greatest priority value served first (both orders),
// the minimum phase before the maximum phase when growing and the maximum phase before the
// minimum phase when shrinking, even growth with members dropping out at their limit, an
// unlimited member taking the rest, and the undistributed remainder for full items. Where the
// odd units may land on any member of a group the row compares the sizes as a multiset. Then the
// random start: over many calls every member of a group gets the extra unit. Last, the two
// array formatters, including an unsigned value above the signed range.

#include "Externals/WZFoundation/Common/WZLayoutUtilities.h"

#include "TestSupport/TavrelTest.h"

#include <algorithm>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 Unlimited = std::numeric_limits<qint64>::max();

struct DistributeCase
{
    const char *name;
    std::vector<qint64> sizes;
    std::vector<qint64> minimums;
    std::vector<qint64> maximums;
    std::vector<quint64> priorities;
    qint64 space;
    std::vector<qint64> expectedSizes;
    qint64 expectedRemainder;
    bool anyOrder = false; // the odd units may land on any member
};

class DistributeSpaceTest : public ::testing::TestWithParam<DistributeCase>
{
};

TEST_P(DistributeSpaceTest, SharesTheSpace)
{
    const DistributeCase &c = GetParam();
    std::vector<qint64> sizes = c.sizes;
    const qint64 remainder = WZDistributeSpace(sizes.data(), c.minimums.data(), c.maximums.data(),
                                               c.priorities.data(), sizes.size(), c.space);
    EXPECT_EQ(remainder, c.expectedRemainder);
    std::vector<qint64> expected = c.expectedSizes;
    if (c.anyOrder) {
        std::sort(sizes.begin(), sizes.end());
        std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(sizes, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DistributeSpaceTest,
    ::testing::Values(
        DistributeCase { "CountZeroReturnsTheSpace", {}, {}, {}, {}, 7, {}, 7 },
        DistributeCase {
            "SpaceZeroChangesNothing", { 3, 4 }, { 0, 0 }, { 1, 1 }, { 0, 0 }, 0, { 3, 4 }, 0 },
        DistributeCase { "ThreeEqualItemsShareTenAsFourThreeThree",
                         { 0, 0, 0 },
                         { 0, 0, 0 },
                         { 10, 10, 10 },
                         { 0, 0, 0 },
                         10,
                         { 4, 3, 3 },
                         0,
                         true },
        DistributeCase { "GreatestPriorityValueServedFirst",
                         { 0, 0 },
                         { 0, 0 },
                         { 5, 100 },
                         { 1, 2 },
                         20,
                         { 0, 20 },
                         0 },
        DistributeCase { "ReversedPrioritiesFillTheSmallItemFirst",
                         { 0, 0 },
                         { 0, 0 },
                         { 5, 100 },
                         { 2, 1 },
                         20,
                         { 5, 15 },
                         0 },
        DistributeCase { "GrowingFullItemsReturnsTheWholeSpace",
                         { 5, 5 },
                         { 0, 0 },
                         { 5, 5 },
                         { 0, 0 },
                         8,
                         { 5, 5 },
                         8 },
        DistributeCase { "ShrinkingSharesEvenly",
                         { 10, 10 },
                         { 2, 2 },
                         { 100, 100 },
                         { 0, 0 },
                         -5,
                         { 7, 8 },
                         0,
                         true },
        DistributeCase { "ShrinkingStopsAtTheMinimums",
                         { 10, 10 },
                         { 8, 9 },
                         { 100, 100 },
                         { 0, 0 },
                         -10,
                         { 8, 9 },
                         -7 },
        DistributeCase { "ShrinkingBringsAnOversizedItemToItsMaximumFirst",
                         { 20, 5 },
                         { 0, 0 },
                         { 10, 10 },
                         { 0, 1 },
                         -12,
                         { 10, 3 },
                         0 },
        DistributeCase { "GrowingRaisesAnUndersizedItemToItsMinimumFirst",
                         { 0, 0 },
                         { 6, 0 },
                         { 10, 100 },
                         { 0, 1 },
                         8,
                         { 6, 2 },
                         0 },
        DistributeCase { "MinimumsThatDoNotFitStarveTheLowerPriority",
                         { 0, 0, 0 },
                         { 30, 30, 30 },
                         { Unlimited, Unlimited, Unlimited },
                         { 0, 1, 2 },
                         40,
                         { 0, 10, 30 },
                         0 },
        DistributeCase { "UnlimitedMemberTakesEverythingLeft",
                         { 0, 0 },
                         { 10, 10 },
                         { 50, Unlimited },
                         { 0, 1 },
                         100,
                         { 10, 90 },
                         0 },
        DistributeCase { "EvenGrowthDropsAFullMemberAndGoesOn",
                         { 0, 0, 0 },
                         { 0, 0, 0 },
                         { 2, 10, 10 },
                         { 0, 0, 0 },
                         12,
                         { 2, 5, 5 },
                         0 },
        DistributeCase { "EqualStepsFromUnequalSizes",
                         { 0, 4 },
                         { 0, 0 },
                         { 10, 10 },
                         { 0, 0 },
                         6,
                         { 3, 7 },
                         0 },
        DistributeCase { "NegativeSizeAndUnlimitedMaximumDoNotOverflow",
                         { -5 },
                         { 0 },
                         { Unlimited },
                         { 0 },
                         Unlimited,
                         { Unlimited - 5 },
                         0 }),
    [](const ::testing::TestParamInfo<DistributeCase> &info) { return info.param.name; });

TEST(DistributeSpaceSpreadTest, EveryMemberOfAGroupGetsTheOddUnitOverManyCalls)
{
    const qint64 minimums[3] = { 0, 0, 0 };
    const qint64 maximums[3] = { 10, 10, 10 };
    const quint64 priorities[3] = { 0, 0, 0 };
    int fours[3] = { 0, 0, 0 };
    for (int call = 0; call < 300; ++call) {
        qint64 sizes[3] = { 0, 0, 0 };
        ASSERT_EQ(WZDistributeSpace(sizes, minimums, maximums, priorities, 3, 10), 0);
        for (int i = 0; i < 3; ++i)
            fours[i] += sizes[i] == 4;
    }
    EXPECT_EQ(fours[0] + fours[1] + fours[2], 300);
    // About 100 each; 40 is far outside any plausible run of a uniform start.
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(fours[i], 40) << "item " << i;
}

TEST(IntegerArrayStringTest, WritesBracketedCommaSeparatedValues)
{
    const qint64 values[3] = { 1, -2, 3 };
    EXPECT_EQ(NSStringFromNSIntegerArray(values, 3), u"[1, -2, 3]"_s);
    EXPECT_EQ(NSStringFromNSIntegerArray(values, 0), u"[]"_s);
    // The unsigned form writes its values as signed 64-bit integers too.
    const quint64 unsignedValues[2] = { 7, quint64(1) << 63 };
    EXPECT_EQ(NSStringFromNSUIntegerArray(unsignedValues, 2), u"[7, -9223372036854775808]"_s);
}

} // namespace

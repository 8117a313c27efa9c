// Media time: comparison is where rounding or overflow would silently reorder times, so the
// table pairs equal fractions in different timescales, values near the 64-bit limit whose
// cross products overflow 64 bits, differing epochs, and every special time against the others
// (the strict order -inf < numeric < indefinite < +inf < invalid). Arithmetic cases cover exact
// sums in a common timescale, sums that must be rounded or become infinite, and the special
// times. Ranges cover end, union, intersection (including the pinned empty result) and clamping.

#include "TestSupport/TavrelTest.h"

#include "ValuePrinters.h"

#include "Platform/Foundation/MediaTime.h"
#include "Platform/Foundation/MediaTimeRange.h"

#include <cmath>
#include <limits>

using namespace Platform;

namespace {

// The limits drive the overflow cases. Max32 is 2^31 - 1, the largest timescale; it and Max32 - 1
// are neighbours, so they share no factor and their least common multiple is their full product.
constexpr qint64 Max64 = std::numeric_limits<qint64>::max();
constexpr qint64 Min64 = std::numeric_limits<qint64>::min();
constexpr qint32 Max32 = std::numeric_limits<qint32>::max();

// Goes through make, which gives epoch 0 and refuses a timescale of zero or less. Rows that need
// an epoch, special flags or a zero timescale call the constructor directly instead.
MediaTime mt(qint64 value, qint32 timescale)
{
    return MediaTime::make(value, timescale);
}

struct CompareCase
{
    const char *name;
    MediaTime a;
    MediaTime b;
    // Must be exactly -1, 0 or 1, since the test compares it with the result of compare and not
    // just its sign.
    int expected;
};

class MediaTimeCompare : public ::testing::TestWithParam<CompareCase>
{
};

TEST_P(MediaTimeCompare, OrdersExactly)
{
    const CompareCase &c = GetParam();
    EXPECT_EQ(MediaTime::compare(c.a, c.b), c.expected);
    // Swapping the operands must flip the sign, so each row also checks the mirrored order.
    EXPECT_EQ(MediaTime::compare(c.b, c.a), -c.expected) << "antisymmetric";
    // The operators are held to the same expectation, so they cannot drift apart from compare.
    EXPECT_EQ(c.a == c.b, c.expected == 0);
    EXPECT_EQ(c.a < c.b, c.expected < 0);
}

// 1/3 against 333/1000 gives cross products 1000 and 999, so the first is greater. Max64/Max32 is
// below (Max64 - 1)/(Max32 - 1), because lowering both terms by one shrinks the divisor by the
// larger share. Min64 over the larger timescale lies nearer zero, hence 1. 9007199254740993 is
// 2^53 + 1, which a double cannot hold. Epochs outrank values: one second in epoch 1 comes after
// 100 seconds in epoch 0. Invalid times are equal whatever their fields hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, MediaTimeCompare,
    ::testing::Values(
        CompareCase { "SameTimescale", mt(1, 10), mt(2, 10), -1 },
        CompareCase { "EqualFractions", mt(1, 2), mt(5, 10), 0 },
        CompareCase { "AcrossTimescales", mt(1, 3), mt(333, 1000), 1 },
        CompareCase { "NegativeValues", mt(-1, 2), mt(-1, 3), -1 },
        // Max64 * 3 and (Max64 - 1) * 3 overflow 64 bits; the exact products differ by 3.
        CompareCase { "NearOverflowSameScale", mt(Max64, 3), mt(Max64 - 1, 3), 1 },
        CompareCase { "NearOverflowCrossScale", mt(Max64, Max32), mt(Max64 - 1, Max32 - 1), -1 },
        CompareCase { "NearOverflowEqual", mt(Max64 - 1, 2), mt((Max64 - 1) / 2, 1), 0 },
        // 2^62 * 4 is 2^64: a 64-bit product would wrap to 0 and order the times the wrong way.
        CompareCase { "ProductWrapsIn64Bits", mt(qint64(1) << 62, 1), mt(1, 4), 1 },
        CompareCase { "NegativeProductWrapsIn64Bits", mt(-(qint64(1) << 62), 1), mt(-1, 4), -1 },
        CompareCase { "MostNegative", mt(Min64, 1), mt(Min64 + 1, 1), -1 },
        CompareCase { "MostNegativeCrossScale", mt(Min64, Max32), mt(Min64, Max32 - 1), 1 },
        CompareCase { "DoublesWouldTie", mt(9007199254740993, 1), mt(9007199254740992, 1), 1 },
        CompareCase { "EpochFirst", MediaTime(1, 1, MediaTime::Valid, 1), mt(100, 1), 1 },
        CompareCase { "SameEpoch", MediaTime(1, 1, MediaTime::Valid, 2),
                      MediaTime(2, 2, MediaTime::Valid, 2), 0 },
        CompareCase { "NegInfBelowNumeric", MediaTime::negativeInfinity(), mt(Min64, 1), -1 },
        CompareCase { "NumericBelowIndefinite", mt(Max64, 1), MediaTime::indefinite(), -1 },
        CompareCase { "IndefiniteBelowPosInf", MediaTime::indefinite(),
                      MediaTime::positiveInfinity(), -1 },
        CompareCase { "PosInfBelowInvalid", MediaTime::positiveInfinity(), MediaTime::invalid(),
                      -1 },
        CompareCase { "InvalidEqualsInvalid", MediaTime::invalid(), MediaTime(5, 0, 0, 0), 0 },
        CompareCase { "PosInfEqualsItself", MediaTime::positiveInfinity(),
                      MediaTime(7, 1, MediaTime::Valid | MediaTime::PositiveInfinity, 0), 0 },
        CompareCase { "ZeroTimescaleIsInvalid", MediaTime(1, 0, MediaTime::Valid, 0),
                      MediaTime::invalid(), 0 }),
    [](const auto &info) { return std::string(info.param.name); });

enum class Op { Add, Subtract };

struct ArithmeticCase
{
    const char *name;
    MediaTime a;
    Op op;
    MediaTime b;
    MediaTime expected;
    // Whether the result must carry the rounding flag. It also selects how strictly the result is
    // matched.
    bool rounded;
};

class MediaTimeArithmetic : public ::testing::TestWithParam<ArithmeticCase>
{
};

TEST_P(MediaTimeArithmetic, Computes)
{
    const ArithmeticCase &c = GetParam();
    const MediaTime result = c.op == Op::Add ? c.a.added(c.b) : c.a.subtracted(c.b);
    // An exact result must be identical to the expected time. A rounded one carries a flag that
    // the expected time, built by mt, lacks, so equality by value is enough there.
    EXPECT_TRUE(result.isIdenticalTo(c.expected) || (c.rounded && result == c.expected))
        << result.debugDescription().toStdString();
    // Checked for exact rows too, so a needless rounding flag fails the test.
    EXPECT_EQ(result.hasBeenRounded(), c.rounded);
}

const MediaTime PosInf = MediaTime::positiveInfinity();
const MediaTime NegInf = MediaTime::negativeInfinity();

// 1/6 + 1/4 becomes 2/12 + 3/12 = 5/12, and 1/2 - 1/3 becomes 3/6 - 2/6 = 1/6. A sum outside 64
// bits turns into the infinity of its sign and does not count as rounded. Among special operands
// invalid wins over indefinite, and indefinite over infinity; infinities that cancel give invalid.
// Two times in epoch 3 add up to a time in epoch 3, while epochs 3 and 0 give epoch 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MediaTimeArithmetic,
    ::testing::Values(
        ArithmeticCase { "SameTimescale", mt(1, 10), Op::Add, mt(2, 10), mt(3, 10), false },
        ArithmeticCase { "LeastCommonMultiple", mt(1, 6), Op::Add, mt(1, 4), mt(5, 12), false },
        ArithmeticCase { "Subtract", mt(1, 2), Op::Subtract, mt(1, 3), mt(1, 6), false },
        ArithmeticCase { "SubtractToNegative", mt(1, 3), Op::Subtract, mt(1, 2), mt(-1, 6), false },
        // lcm(2^31 - 1, 2^31 - 2) does not fit in 32 bits: the larger timescale is used.
        ArithmeticCase { "TimescaleTooLarge", mt(1, Max32), Op::Add, mt(1, Max32 - 1), mt(2, Max32),
                         true },
        ArithmeticCase { "ValueOverflowInfinity", mt(Max64, 1), Op::Add, mt(Max64, 1), PosInf,
                         false },
        ArithmeticCase { "NegativeOverflowInfinity", mt(Min64, 1), Op::Subtract, mt(1, 1), NegInf,
                         false },
        ArithmeticCase { "PlusInfinity", mt(5, 1), Op::Add, PosInf, PosInf, false },
        ArithmeticCase { "MinusPosInfinity", mt(5, 1), Op::Subtract, PosInf, NegInf, false },
        ArithmeticCase { "InfinitiesCancelToInvalid", PosInf, Op::Add, NegInf, MediaTime::invalid(),
                         false },
        ArithmeticCase { "SameInfinitiesSubtractToInvalid", PosInf, Op::Subtract, PosInf,
                         MediaTime::invalid(), false },
        ArithmeticCase { "IndefiniteWins", MediaTime::indefinite(), Op::Add, PosInf,
                         MediaTime::indefinite(), false },
        ArithmeticCase { "InvalidWins", MediaTime::invalid(), Op::Add, MediaTime::indefinite(),
                         MediaTime::invalid(), false },
        ArithmeticCase { "SharedEpochKept", MediaTime(1, 2, MediaTime::Valid, 3), Op::Add,
                         MediaTime(1, 2, MediaTime::Valid, 3), MediaTime(2, 2, MediaTime::Valid, 3),
                         false },
        ArithmeticCase { "DifferentEpochsGiveZero", MediaTime(1, 2, MediaTime::Valid, 3), Op::Add,
                         mt(1, 2), mt(2, 2), false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MediaTime, RoundedSumIsNearest)
{
    // 1/(2^31 - 1) + 1/(2^31 - 2) in timescale 2^31 - 1 is 2.0000000005 units: rounds to 2.
    const MediaTime sum = mt(1, Max32).added(mt(1, Max32 - 1));
    EXPECT_EQ(sum.value(), 2);
    EXPECT_EQ(sum.timescale(), Max32);
    EXPECT_TRUE(sum.hasBeenRounded());
    // 3/2 + 0/(2^31 - 1): the common timescale 2 * (2^31 - 1) is too large, and 3/2 is not a
    // whole number of units of 1/(2^31 - 1) seconds.
    const MediaTime half = mt(3, 2).added(mt(0, Max32));
    // 1.5 seconds is 3221225470.5 units, exactly between two values. The test does not say which
    // neighbour is taken: either is off by about 2.3e-10 seconds, well within the tolerance of
    // 1e-9.
    EXPECT_EQ(half.timescale(), Max32);
    EXPECT_TRUE(half.hasBeenRounded());
    EXPECT_NEAR(half.seconds(), 1.5, 1e-9);
}

TEST(MediaTime, Seconds)
{
    EXPECT_DOUBLE_EQ(mt(1, 4).seconds(), 0.25);
    EXPECT_DOUBLE_EQ(mt(-3, 2).seconds(), -1.5);
    // NaN is unequal even to itself, so it needs isnan; the infinities below can be compared
    // directly.
    EXPECT_TRUE(std::isnan(MediaTime::invalid().seconds()));
    EXPECT_TRUE(std::isnan(MediaTime::indefinite().seconds()));
    EXPECT_EQ(PosInf.seconds(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(NegInf.seconds(), -std::numeric_limits<double>::infinity());
}

// A zero timescale has no value in seconds, and a negative one would reverse comparisons made by
// cross products, so make returns an invalid time for both.
TEST(MediaTime, MakeRefusesNonPositiveTimescale)
{
    EXPECT_FALSE(mt(1, 0).isValid());
    EXPECT_FALSE(mt(1, -5).isValid());
    EXPECT_TRUE(mt(1, 1).isNumeric());
    EXPECT_EQ(mt(7, 3).epoch(), 0);
}

struct MediaSecondsCase
{
    const char *name;
    double seconds;
    qint32 timescale;
    // Its timescale is checked as well, because makeWithSeconds may lower the one that was asked
    // for.
    MediaTime expected;
    bool rounded;
};

class MediaTimeFromSeconds : public ::testing::TestWithParam<MediaSecondsCase>
{
};

TEST_P(MediaTimeFromSeconds, Makes)
{
    const MediaSecondsCase &c = GetParam();
    const MediaTime made = MediaTime::makeWithSeconds(c.seconds, c.timescale);
    // Equality alone would accept 3/2 for 15000/10000, so the timescale is compared separately.
    // When the result is invalid, the row passes only if it expected an invalid time.
    EXPECT_TRUE(made.isValid() ? made == c.expected && made.timescale() == c.expected.timescale()
                               : !c.expected.isValid())
        << made.debugDescription().toStdString();
    EXPECT_EQ(made.hasBeenRounded(), c.rounded);
}

// 1e15 seconds at timescale 1000000 needs 1e21 units, far above the 64-bit limit of about 9.22e18.
// Halving in integers goes 500000, 250000, 125000, 62500, 31250, 15625, 7812; at 15625 the value
// is still 1.56e19, at 7812 it is 7.812e18 and fits. The result counts as rounded although the
// value is exact. 1e300 does not fit even at timescale 1 and becomes infinite. A third of a second
// at 10000 is 3333.33 units, rounded to 3333.
INSTANTIATE_TEST_SUITE_P(
    Cases, MediaTimeFromSeconds,
    ::testing::Values(
        MediaSecondsCase { "Exact", 1.5, 10000, mt(15000, 10000), false },
        MediaSecondsCase { "RoundsToNearest", 1.0 / 3, 10000, mt(3333, 10000), true },
        MediaSecondsCase { "Negative", -2.25, 4, mt(-9, 4), false },
        MediaSecondsCase { "HalvesTimescaleWhenTooLarge", 1e15, 1'000'000,
                           mt(qint64(1'000'000'000'000'000) * 7812, 7812), true },
        MediaSecondsCase { "NaNInvalid", std::nan(""), 600, MediaTime::invalid(), false },
        MediaSecondsCase { "InfinityInfinite", std::numeric_limits<double>::infinity(), 600, PosInf,
                           false },
        MediaSecondsCase { "BeyondEverythingInfinite", 1e300, 600, PosInf, false },
        MediaSecondsCase { "ZeroTimescaleInvalid", 1, 0, MediaTime::invalid(), false }),
    [](const auto &info) { return std::string(info.param.name); });

// The timescale stays and only the value is scaled: 10/3 times 0.5 is 5/3, while 10/3 times a
// third would need 3.33 units and is rounded to 3. Overflow gives the infinity with the sign of
// the product. Zero times infinity, in either order, and a NaN factor have no meaningful product
// and give an invalid time.
TEST(MediaTime, MultiplyByFloat64)
{
    EXPECT_TRUE(mt(10, 3).multipliedByFloat64(0.5).isIdenticalTo(mt(5, 3)));
    const MediaTime third = mt(10, 3).multipliedByFloat64(1.0 / 3);
    EXPECT_EQ(third.value(), 3);
    EXPECT_TRUE(third.hasBeenRounded());
    EXPECT_EQ(mt(Max64, 1).multipliedByFloat64(2), PosInf);
    EXPECT_EQ(mt(Max64, 1).multipliedByFloat64(-2), NegInf);
    EXPECT_EQ(PosInf.multipliedByFloat64(-1), NegInf);
    EXPECT_FALSE(PosInf.multipliedByFloat64(0).isValid());
    EXPECT_FALSE(mt(0, 1).multipliedByFloat64(std::numeric_limits<double>::infinity()).isValid());
    EXPECT_FALSE(mt(1, 1).multipliedByFloat64(std::nan("")).isValid());
}

TEST(MediaTime, Negated)
{
    EXPECT_TRUE(mt(3, 4).negated().isIdenticalTo(mt(-3, 4)));
    // The negative of Min64 is 2^63, one more than Max64, so the result is infinity and not a
    // wrapped Min64.
    EXPECT_EQ(mt(Min64, 1).negated(), PosInf);
    EXPECT_EQ(PosInf.negated(), NegInf);
    EXPECT_FALSE(MediaTime::invalid().negated().isValid());
}

// The second argument is a duration, not an end: range(5, 10) runs from 5 to 15. The default
// timescale makes both whole seconds.
MediaTimeRange range(qint64 start, qint64 duration, qint32 timescale = 1)
{
    return { mt(start, timescale), mt(duration, timescale) };
}

TEST(MediaTimeRange, EndAndValidity)
{
    EXPECT_EQ(range(2, 3).end(), mt(5, 1));
    EXPECT_EQ(MediaTimeRange(mt(1, 2), mt(1, 3)).end(), mt(5, 6));
    EXPECT_TRUE(range(0, 0).isValid());
    // A zero duration is valid but empty, unlike the negative duration below, which makes the
    // range invalid.
    EXPECT_TRUE(range(0, 0).isEmpty());
    EXPECT_FALSE(range(0, -1).isValid()) << "negative duration";
    // A duration is a length, so it must stay in epoch 0; only the start may belong to another
    // one.
    EXPECT_FALSE(MediaTimeRange(mt(0, 1), MediaTime(1, 1, MediaTime::Valid, 1)).isValid())
        << "duration with an epoch";
    EXPECT_FALSE(MediaTimeRange::invalid().isValid());
    EXPECT_FALSE(MediaTimeRange::invalid().end().isValid());
    EXPECT_TRUE(MediaTimeRange(mt(0, 1), PosInf).isValid());
    // The duration is the difference of the two times: 2 - 1/2 = 3/2.
    EXPECT_EQ(MediaTimeRange::fromTimeToTime(mt(1, 2), mt(2, 1)),
              MediaTimeRange(mt(1, 2), mt(3, 2)));
}

struct RangePairCase
{
    const char *name;
    MediaTimeRange a;
    MediaTimeRange b;
    // The smallest single range that covers both operands, including any gap between them.
    MediaTimeRange united;
    MediaTimeRange intersection;
};

class MediaTimeRangePair : public ::testing::TestWithParam<RangePairCase>
{
};

TEST_P(MediaTimeRangePair, UnionAndIntersection)
{
    const RangePairCase &c = GetParam();
    EXPECT_EQ(c.a.united(c.b), c.united);
    // Both operations are run with the operands swapped as well, since the order must not matter.
    EXPECT_EQ(c.b.united(c.a), c.united);
    EXPECT_EQ(c.a.intersection(c.b), c.intersection);
    EXPECT_EQ(c.b.intersection(c.a), c.intersection);
}

// Apart joins 0 to 2 and 7 to 8 into 0 to 8, gap included. Ranges that only touch share no time,
// and their intersection is the zero range, not an empty range placed at 10. AcrossTimescales has
// 0.5 to 1.5 and 1 to 2.5: the union starts at 0.5 and lasts 2 seconds, the intersection starts at
// 1 and lasts half a second. One invalid operand makes both results invalid.
INSTANTIATE_TEST_SUITE_P(
    Cases, MediaTimeRangePair,
    ::testing::Values(
        RangePairCase { "Overlapping", range(0, 10), range(5, 10), range(0, 15), range(5, 5) },
        RangePairCase { "Touching", range(0, 10), range(10, 5), range(0, 15),
                        MediaTimeRange::zero() },
        RangePairCase { "Apart", range(0, 2), range(7, 1), range(0, 8), MediaTimeRange::zero() },
        RangePairCase { "AcrossTimescales", MediaTimeRange(mt(1, 2), mt(1, 1)),
                        MediaTimeRange(mt(1, 1), mt(3, 2)), MediaTimeRange(mt(1, 2), mt(2, 1)),
                        MediaTimeRange(mt(1, 1), mt(1, 2)) },
        RangePairCase { "InvalidOperand", range(0, 2), MediaTimeRange::invalid(),
                        MediaTimeRange::invalid(), MediaTimeRange::invalid() }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MediaTimeRange, ContainsAndClamp)
{
    const MediaTimeRange r = range(10, 5);
    EXPECT_TRUE(r.containsTime(mt(10, 1)));
    // 29/2 is 14.5, inside the range from 10 to 15 although its timescale differs.
    EXPECT_TRUE(r.containsTime(mt(29, 2)));
    EXPECT_FALSE(r.containsTime(mt(15, 1))) << "the end is outside";
    // An empty range contains no time, not even its own start.
    EXPECT_FALSE(range(10, 0).containsTime(mt(10, 1)));
    EXPECT_FALSE(r.containsTime(MediaTime::invalid()));
    // 11 + 4 ends at 15 together with r and still fits; 11 + 5 below ends at 16 and does not.
    EXPECT_TRUE(r.containsTimeRange(range(11, 4)));
    EXPECT_TRUE(r.containsTimeRange(r));
    EXPECT_FALSE(r.containsTimeRange(range(11, 5)));

    EXPECT_EQ(r.clamp(mt(3, 1)), mt(10, 1));
    // Clamping stops at the end itself, so it can return 15, a time that containsTime rejects.
    EXPECT_EQ(r.clamp(mt(99, 1)), mt(15, 1));
    EXPECT_EQ(r.clamp(mt(25, 2)), mt(25, 2));
    // An invalid time or range cannot be clamped to anything, so the result is invalid instead of
    // one of the bounds.
    EXPECT_FALSE(r.clamp(MediaTime::invalid()).isValid());
    EXPECT_FALSE(MediaTimeRange::invalid().clamp(mt(1, 1)).isValid());
}

} // namespace

// Conversion to another timescale in integer arithmetic: times a double product would make one
// short (1005/1000 s × 1000.0 truncates to 1004) come out exact.
struct MediaTimeConversionCase
{
    qint64 value;
    qint32 timescale;
    // The timescale to convert to. The result must have exactly this one, even where the value has
    // to be rounded.
    qint32 target;
    MediaTime::Rounding rounding;
    qint64 expected;
    // True when value × target is not a multiple of the timescale, so that a fraction is lost.
    bool rounded;
};

class MediaTimeConversion : public ::testing::TestWithParam<MediaTimeConversionCase>
{
};

TEST_P(MediaTimeConversion, ConvertsInIntegers)
{
    const auto &c = GetParam();
    const MediaTime converted
        = MediaTime::make(c.value, c.timescale).convertedToTimescale(c.target, c.rounding);
    // An assertion that ends the test, because the value and timescale of a special time would say
    // nothing about the conversion.
    ASSERT_TRUE(converted.isNumeric());
    EXPECT_EQ(converted.value(), c.expected);
    EXPECT_EQ(converted.timescale(), c.target);
    EXPECT_EQ(converted.hasBeenRounded(), c.rounded);
}

constexpr auto TowardZero = MediaTime::Rounding::TowardZero;
constexpr auto Nearest = MediaTime::Rounding::Nearest;

// The value becomes value × target / timescale: 603 × 1000 / 600 is 1005 with nothing left over.
// 12345/10000 gives 1234.5, which is 1234 toward zero and 1235 to the nearest; for -12345 the
// results are -1234 and -1235, so halves round away from zero. 1999/2000 gives 999.5, hence 999 or
// 1000. In the last row only the product exceeds 64 bits, while the quotient, 4611686018427.38,
// fits again.
INSTANTIATE_TEST_SUITE_P(
    Table, MediaTimeConversion,
    ::testing::Values(MediaTimeConversionCase { 1005, 1000, 1000, TowardZero, 1005, false },
                      MediaTimeConversionCase { 1001, 1000, 1000, TowardZero, 1001, false },
                      MediaTimeConversionCase { 603, 600, 1000, TowardZero, 1005, false },
                      MediaTimeConversionCase { 12345, 10000, 1000, TowardZero, 1234, true },
                      MediaTimeConversionCase { 12345, 10000, 1000, Nearest, 1235, true },
                      MediaTimeConversionCase { -5, 1000, 1000, TowardZero, -5, false },
                      MediaTimeConversionCase { -12345, 10000, 1000, TowardZero, -1234, true },
                      MediaTimeConversionCase { -12345, 10000, 1000, Nearest, -1235, true },
                      MediaTimeConversionCase { 1999, 2000, 1000, TowardZero, 999, true },
                      MediaTimeConversionCase { 1999, 2000, 1000, Nearest, 1000, true },
                      MediaTimeConversionCase { 83456700, 1000000, 1000, TowardZero, 83456, true },
                      // 128-bit products: value × target beyond 64 bits
                      MediaTimeConversionCase { std::numeric_limits<qint64>::max() / 2, 1000000000,
                                                1000, TowardZero, 4611686018427, true }));

TEST(MediaTime, ConversionKeepsSpecialTimesAndRefusesBadScales)
{
    EXPECT_FALSE(MediaTime::make(5, 10).convertedToTimescale(0, TowardZero).isValid());
    EXPECT_FALSE(MediaTime::invalid().convertedToTimescale(1000, TowardZero).isValid());
    EXPECT_TRUE(
        MediaTime::positiveInfinity().convertedToTimescale(1000, Nearest).isPositiveInfinity());
    EXPECT_TRUE(MediaTime::indefinite().convertedToTimescale(1000, Nearest).isIndefinite());
    // Here the quotient itself, Max64 × 1000, does not fit in 64 bits, so the time becomes
    // infinite.
    EXPECT_TRUE(MediaTime::make(std::numeric_limits<qint64>::max(), 1)
                    .convertedToTimescale(1000, TowardZero)
                    .isPositiveInfinity());
    // The end of a range whose start and duration have different scales.
    const MediaTime end = MediaTime::make(603, 600).added(MediaTime::make(1001, 1000));
    // The sum is 3015/3000 + 3003/3000 = 6018/3000, exactly 2.006 seconds, so converting the end
    // once loses nothing even when rounding toward zero.
    EXPECT_EQ(end.convertedToTimescale(1000, TowardZero).value(), 2006);
}

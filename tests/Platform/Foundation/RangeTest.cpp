// Ranges: the intersection and union edge cases callers depend on (apart, touching, nested,
// empty operands, ranges near NotFound where location + length would overflow), and the "{3, 5}"
// text form with the inputs a stored string may carry when damaged.

#include "TestSupport/TavrelTest.h"

#include "ValuePrinters.h"

#include "Platform/Foundation/Range.h"

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

struct RangeOperationCase
{
    const char *name;
    Range a;
    Range b;
    // An empty result is written as {0, 0}, whatever the positions of the operands.
    Range intersection;
    // The smallest range that covers both operands, including any gap between them: {0, 3} and {7,
    // 2} give {0, 9}.
    Range united;
};

class RangePair : public ::testing::TestWithParam<RangeOperationCase>
{
};

TEST_P(RangePair, IntersectionAndUnion)
{
    const RangeOperationCase &c = GetParam();
    EXPECT_EQ(c.a.intersection(c.b), c.intersection);
    EXPECT_EQ(c.b.intersection(c.a), c.intersection) << "intersection is symmetric";
    EXPECT_EQ(c.a.united(c.b), c.united);
    EXPECT_EQ(c.b.united(c.a), c.united) << "union is symmetric";
    // Ranges that only touch share no position, so {0, 10} and {10, 5} do not intersect.
    EXPECT_EQ(c.a.intersects(c.b), c.intersection.length > 0);
}

// Ten below the largest qint64, close enough for small lengths to reach or pass the limit.
constexpr qint64 Big = NotFound - 10;

// Empty operands still count in a union: {3, 0} and {8, 0} span 3 to 8, which is {3, 5}. In
// "NearNotFound" the ends are Big + 5 and Big + 10, so the overlap starts at Big + 2 with length
// 3, and the union ends exactly at NotFound. In "LengthOverflowSaturates" the first end is capped
// at NotFound, so the union from 0 has that length.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangePair,
    ::testing::Values(
        RangeOperationCase { "Overlapping", { 0, 10 }, { 5, 10 }, { 5, 5 }, { 0, 15 } },
        RangeOperationCase { "Touching", { 0, 10 }, { 10, 5 }, { 0, 0 }, { 0, 15 } },
        RangeOperationCase { "Apart", { 0, 3 }, { 7, 2 }, { 0, 0 }, { 0, 9 } },
        RangeOperationCase { "Nested", { 2, 10 }, { 4, 3 }, { 4, 3 }, { 2, 10 } },
        RangeOperationCase { "Equal", { 4, 4 }, { 4, 4 }, { 4, 4 }, { 4, 4 } },
        RangeOperationCase { "EmptyInside", { 0, 10 }, { 5, 0 }, { 0, 0 }, { 0, 10 } },
        RangeOperationCase { "BothEmpty", { 3, 0 }, { 8, 0 }, { 0, 0 }, { 3, 5 } },
        RangeOperationCase { "SameStart", { 5, 2 }, { 5, 6 }, { 5, 2 }, { 5, 6 } },
        RangeOperationCase {
            "NearNotFound", { Big, 5 }, { Big + 2, 8 }, { Big + 2, 3 }, { Big, 10 } },
        RangeOperationCase {
            "LengthOverflowSaturates", { Big, NotFound }, { 0, 1 }, { 0, 0 }, { 0, NotFound } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Range, MaxSaturatesInsteadOfOverflowing)
{
    EXPECT_EQ(Range(NotFound, 0).max(), NotFound);
    EXPECT_EQ(Range(NotFound, 5).max(), NotFound);
    // The plain sum would pass the largest qint64 by 90, and signed overflow is undefined
    // behaviour in C++.
    EXPECT_EQ(Range(Big, 100).max(), NotFound);
    EXPECT_EQ(Range(3, 5).max(), 8);
    EXPECT_EQ(Range(3, 5).end(), 8);
}

TEST(Range, ContainsIsHalfOpen)
{
    // Covers positions 3 to 7; 8 is the end and lies outside.
    const Range r(3, 5);
    EXPECT_FALSE(r.contains(2));
    EXPECT_TRUE(r.contains(3));
    EXPECT_TRUE(r.contains(7));
    EXPECT_FALSE(r.contains(8));
    // An empty range contains nothing, not even its own location.
    EXPECT_FALSE(Range(3, 0).contains(3));
    EXPECT_FALSE(Range(NotFound, 0).contains(NotFound));
}

struct TextCase
{
    const char *name;
    QString text;
    // Holds no value when the text must be refused as a whole; no partly read range is expected.
    std::optional<Range> expected;
};

class RangeText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(RangeText, Parses)
{
    EXPECT_EQ(Range::fromString(GetParam().text), GetParam().expected);
}

// Spaces are accepted around the braces and numbers, but nothing else may follow the closing
// brace. 9223372036854775807 is the largest qint64 and still parses; one more no longer fits and
// is refused, not capped.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeText,
    ::testing::Values(TextCase { "Canonical", u"{3, 5}"_s, Range(3, 5) },
                      TextCase { "NoSpaces", u"{3,5}"_s, Range(3, 5) },
                      TextCase { "ExtraSpaces", u"  { 3 ,  5 } "_s, Range(3, 5) },
                      TextCase { "NotFound", u"{9223372036854775807, 0}"_s, Range(NotFound, 0) },
                      TextCase { "TooLarge", u"{9223372036854775808, 0}"_s, std::nullopt },
                      TextCase { "Negative", u"{-1, 5}"_s, std::nullopt },
                      TextCase { "Fraction", u"{1.5, 2}"_s, std::nullopt },
                      TextCase { "MissingBrace", u"{3, 5"_s, std::nullopt },
                      TextCase { "MissingNumber", u"{3, }"_s, std::nullopt },
                      TextCase { "TrailingGarbage", u"{3, 5}x"_s, std::nullopt },
                      TextCase { "ThreeNumbers", u"{3, 5, 7}"_s, std::nullopt },
                      TextCase { "Empty", QString(), std::nullopt }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Range, TextRoundTrip)
{
    // The last range has an end beyond the limit, yet its text has to carry the stored length
    // unchanged.
    for (const Range r : { Range(0, 0), Range(3, 5), Range(NotFound, 0), Range(12, NotFound) }) {
        EXPECT_EQ(Range::fromString(r.toString()), r) << r.toString().toStdString();
    }
    // Fixes the exact spacing, since the round trip alone would also pass with any other form the
    // parser accepts.
    EXPECT_EQ(Range(3, 5).toString(), u"{3, 5}"_s);
}

} // namespace

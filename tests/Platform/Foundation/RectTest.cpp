// Rectangles with Core Graphics semantics, where QRectF would answer differently: negative sizes
// are standardized before any query, touching edges and zero-width rectangles do not intersect,
// union skips empty rectangles, containment is half-open for points and refuses empty rectangles.
// Text forms are checked for round trips of awkward numbers and for refused damaged input.

#include "TestSupport/TavrelTest.h"

#include "ValuePrinters.h"

#include "Platform/Foundation/Rect.h"

#include <cmath>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// A negative size puts the origin at the far corner: x runs from 10 - 4 = 6 to 10 and y from 20 -
// 6 = 14 to 20, which gives the midpoints 8 and 17.
TEST(Rect, NegativeSizesAreStandardized)
{
    const Rect r(10, 20, -4, -6);
    EXPECT_EQ(r.standardized(), Rect(6, 14, 4, 6));
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxX(), 10);
    EXPECT_EQ(r.midX(), 8);
    EXPECT_EQ(r.minY(), 14);
    EXPECT_EQ(r.maxY(), 20);
    EXPECT_EQ(r.midY(), 17);
    EXPECT_EQ(r.width(), 4);
    EXPECT_EQ(r.height(), 6);
    EXPECT_EQ(r, Rect(6, 14, 4, 6)) << "equality compares standardized rectangles";
    EXPECT_EQ(r.toQRectF(), QRectF(6, 14, 4, 6));
}

TEST(Rect, NullAndEmpty)
{
    // Null is both null and empty, while the default rectangle is empty without being null, so "no
    // rectangle" and "zero rectangle" can be told apart only with isNull().
    EXPECT_TRUE(Rect::null().isNull());
    EXPECT_TRUE(Rect::null().isEmpty());
    EXPECT_FALSE(Rect().isNull());
    EXPECT_TRUE(Rect().isEmpty());
    EXPECT_TRUE(Rect(1, 1, 0, 5).isEmpty());
    EXPECT_TRUE(Rect(1, 1, 5, 0).isEmpty());
    EXPECT_FALSE(Rect(1, 1, -5, 2).isEmpty());
    // NaN compares false with every number, so a plain "size <= 0" test would let it through; the
    // emptiness test has to put NaN on the empty side.
    EXPECT_TRUE(Rect(1, 1, std::nan(""), 2).isEmpty());
    EXPECT_EQ(Rect::null(), Rect::null().offsetBy(3, 4));
    EXPECT_NE(Rect::null(), Rect());
    // QRectF gets the default value here, and QtConversions shows that converting it back gives
    // Rect(), so a trip through Qt loses the difference between null and zero.
    EXPECT_EQ(Rect::null().toQRectF(), QRectF());
}

// One pair with the answers expected in both argument orders. An intersection of Null means there
// is no overlap, which is a different answer from a zero-sized rectangle.
struct RectPairCase
{
    const char *name;
    Rect a;
    Rect b;
    bool intersects;
    Rect intersection;
    Rect united;
};

class RectPair : public ::testing::TestWithParam<RectPairCase>
{
};

// Each operation is asked both ways round, because several cases have the empty or negative
// rectangle on one side only, and code that standardizes or skips just one operand would pass in
// one order.
TEST_P(RectPair, IntersectionAndUnion)
{
    const RectPairCase &c = GetParam();
    EXPECT_EQ(c.a.intersects(c.b), c.intersects);
    EXPECT_EQ(c.b.intersects(c.a), c.intersects);
    EXPECT_EQ(c.a.intersected(c.b), c.intersection);
    EXPECT_EQ(c.b.intersected(c.a), c.intersection);
    EXPECT_EQ(c.a.united(c.b), c.united);
    EXPECT_EQ(c.b.united(c.a), c.united);
}

const Rect Null = Rect::null();

// Touching pairs show the two rules apart: 0 to 10 and 10 to 15 meet at x = 10, so they do not
// intersect, yet their union spans 0 to 15. A union with an empty rectangle is the other operand,
// so { 8, 10, -5, -6 } answers as 8 - 5 = 3, 10 - 6 = 4, 5, 6. Two empty operands give the zero
// rectangle, not Null.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectPair,
    ::testing::Values(
        RectPairCase { "Overlapping",
                       { 0, 0, 10, 10 },
                       { 5, 5, 10, 10 },
                       true,
                       { 5, 5, 5, 5 },
                       { 0, 0, 15, 15 } },
        RectPairCase { "TouchingVerticalEdge",
                       { 0, 0, 10, 10 },
                       { 10, 0, 5, 10 },
                       false,
                       Null,
                       { 0, 0, 15, 10 } },
        RectPairCase {
            "TouchingCorner", { 0, 0, 10, 10 }, { 10, 10, 5, 5 }, false, Null, { 0, 0, 15, 15 } },
        RectPairCase { "Apart", { 0, 0, 2, 2 }, { 5, 5, 1, 1 }, false, Null, { 0, 0, 6, 6 } },
        RectPairCase {
            "Nested", { 0, 0, 10, 10 }, { 2, 3, 4, 5 }, true, { 2, 3, 4, 5 }, { 0, 0, 10, 10 } },
        RectPairCase { "NegativeSizeOverlap",
                       { 10, 10, -10, -10 },
                       { 5, 5, 10, 10 },
                       true,
                       { 5, 5, 5, 5 },
                       { 0, 0, 15, 15 } },
        RectPairCase {
            "ZeroWidthInside", { 0, 0, 10, 10 }, { 5, 2, 0, 4 }, false, Null, { 0, 0, 10, 10 } },
        RectPairCase {
            "UnionWithZeroRect", { 3, 4, 5, 6 }, { 0, 0, 0, 0 }, false, Null, { 3, 4, 5, 6 } },
        RectPairCase { "UnionWithNull", { 3, 4, 5, 6 }, Null, false, Null, { 3, 4, 5, 6 } },
        RectPairCase { "UnionWithNegativeStandardizes",
                       { 8, 10, -5, -6 },
                       { 0, 0, 0, 3 },
                       false,
                       Null,
                       { 3, 4, 5, 6 } },
        RectPairCase { "BothEmpty", { 5, 5, 0, 0 }, { 7, 7, 0, 2 }, false, Null, { 0, 0, 0, 0 } }),
    [](const auto &info) { return std::string(info.param.name); });

struct PointCase
{
    const char *name;
    Point point;
    bool inside;
};

class RectContainsPoint : public ::testing::TestWithParam<PointCase>
{
};

// The minimum edges belong to the rectangle and the maximum edges do not, so x = 9.999 is inside
// and x = 10 is not, and two rectangles side by side never both claim a point on their shared
// edge.
TEST_P(RectContainsPoint, IsHalfOpen)
{
    EXPECT_EQ(Rect(0, 0, 10, 5).contains(GetParam().point), GetParam().inside);
    EXPECT_EQ(Rect(10, 5, -10, -5).contains(GetParam().point), GetParam().inside)
        << "the same rectangle with a negative size";
}

INSTANTIATE_TEST_SUITE_P(Cases, RectContainsPoint,
                         ::testing::Values(PointCase { "Inside", { 3, 3 }, true },
                                           PointCase { "MinCorner", { 0, 0 }, true },
                                           PointCase { "MaxXEdge", { 10, 3 }, false },
                                           PointCase { "MaxYEdge", { 3, 5 }, false },
                                           PointCase { "JustInsideMax", { 9.999, 4.999 }, true },
                                           PointCase { "Left", { -0.001, 3 }, false }),
                         [](const auto &info) { return std::string(info.param.name); });

// For a rectangle the maximum edges count as inside, unlike for a point: Rect(2, 2, 8, 8) ends
// exactly at 10 and is contained, while 2 + 9 = 11 sticks out.
TEST(Rect, ContainsRectIsClosedAndRefusesEmpty)
{
    const Rect outer(0, 0, 10, 10);
    EXPECT_TRUE(outer.contains(Rect(0, 0, 10, 10)));
    EXPECT_TRUE(outer.contains(Rect(2, 2, 8, 8)));
    EXPECT_TRUE(outer.contains(Rect(10, 10, -3, -3)));
    EXPECT_FALSE(outer.contains(Rect(2, 2, 9, 1)));
    EXPECT_FALSE(outer.contains(Rect(5, 5, 0, 0)));
    EXPECT_FALSE(outer.contains(Rect::null()));
    EXPECT_FALSE(Rect::null().contains(outer));
    // No x satisfies 5 <= x < 5, so an empty rectangle does not contain even its own origin.
    EXPECT_FALSE(Rect(5, 5, 0, 0).contains(Point(5, 5)));
}

TEST(Rect, InsetOffsetIntegral)
{
    // Each edge moves by the given amount, so the size changes by twice that: 10 - 2 * 2 = 6 and
    // 10 - 2 * 3 = 4.
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(2, 3), Rect(2, 3, 6, 4));
    EXPECT_EQ(Rect(10, 10, -10, -10).insetBy(2, 3), Rect(2, 3, 6, 4));
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(-1, -1), Rect(-1, -1, 12, 12));
    // An inset of exactly half the size leaves an empty rectangle at the centre. One step further
    // the width would be 10 - 12 = -2, and the answer is null, because standardizing would turn
    // that into a rectangle 2 wide.
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(5, 5), Rect(5, 5, 0, 0));
    EXPECT_TRUE(Rect(0, 0, 10, 10).insetBy(6, 0).isNull());
    EXPECT_TRUE(Rect::null().insetBy(-5, -5).isNull());

    EXPECT_EQ(Rect(1, 2, 3, 4).offsetBy(-1, 0.5), Rect(0, 2.5, 3, 4));

    // The minimum edges round down and the maximum edges round up, so the result covers the
    // source: x 0.5 to 2.6 becomes 0 to 3, and y 1.2 to 4.2 becomes 1 to 5, a height of 4.
    EXPECT_EQ(Rect(0.5, 1.2, 2.1, 3.0).integral(), Rect(0, 1, 3, 4));
    EXPECT_EQ(Rect(-0.5, -1.5, 1, 1).integral(), Rect(-1, -2, 2, 2));
    // Rounding works on the standardized edges: x runs from 3 - 2.5 = 0.5 to 3 and becomes 0 to 3.
    EXPECT_EQ(Rect(3, 4, -2.5, 1).integral(), Rect(0, 4, 3, 1));
    EXPECT_TRUE(Rect::null().integral().isNull());
}

TEST(Rect, QtConversions)
{
    const Rect r(QRectF(1.5, 2, 3, 4));
    EXPECT_EQ(r, Rect(1.5, 2, 3, 4));
    EXPECT_EQ(Point(QPointF(1, -2)), Point(1, -2));
    EXPECT_EQ(Point(1, -2).toQPointF(), QPointF(1, -2));
    EXPECT_EQ(Size(QSizeF(3, 4)), Size(3, 4));
    EXPECT_EQ(Size(3, 4).toQSizeF(), QSizeF(3, 4));
    EXPECT_EQ(Rect(QRectF()), Rect()) << "Qt's null rectangle is the zero rectangle here";
}

struct RectTextCase
{
    const char *name;
    QString text;
    std::optional<Rect> expected;
};

class RectText : public ::testing::TestWithParam<RectTextCase>
{
};

TEST_P(RectText, Parses)
{
    const std::optional<Rect> parsed = Rect::fromString(GetParam().text);
    // This must be an ASSERT: with a parsed value but no expected one, the comparisons below would
    // dereference an empty optional.
    ASSERT_EQ(parsed.has_value(), GetParam().expected.has_value());
    if (parsed) {
        // Field by field: operator== would hide an unstandardized mix-up.
        EXPECT_EQ(parsed->origin, GetParam().expected->origin);
        EXPECT_EQ(parsed->size, GetParam().expected->size);
    }
}

// Blanks around braces and numbers are accepted, and so is inf, which the null rectangle needs for
// its own text. The whole input has to be used up: one extra closing brace is enough to refuse it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectText,
    ::testing::Values(
        RectTextCase { "Canonical", u"{{0, 0}, {10.5, 3}}"_s, Rect(0, 0, 10.5, 3) },
        RectTextCase { "Negative", u"{{-1.25, 2}, {-3, 4}}"_s, Rect(-1.25, 2, -3, 4) },
        RectTextCase { "Exponent", u"{{1e+20, 0}, {2.5e-3, 1}}"_s, Rect(1e20, 0, 0.0025, 1) },
        RectTextCase { "Spaces", u" { {1,2} , {3,4} } "_s, Rect(1, 2, 3, 4) },
        RectTextCase { "Null", u"{{inf, inf}, {0, 0}}"_s, Rect::null() },
        RectTextCase { "NaNRefused", u"{{nan, 0}, {1, 1}}"_s, std::nullopt },
        RectTextCase { "HexRefused", u"{{0x10, 0}, {1, 1}}"_s, std::nullopt },
        RectTextCase { "Truncated", u"{{0, 0}, {10"_s, std::nullopt },
        RectTextCase { "PointOnly", u"{0, 0}"_s, std::nullopt },
        RectTextCase { "Trailing", u"{{0, 0}, {1, 1}}}"_s, std::nullopt },
        RectTextCase { "Empty", u""_s, std::nullopt }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Rect, TextRoundTripsExactly)
{
    for (const Rect r : { Rect(0, 0, 10.5, 3), Rect(0.1, 1.0 / 3, -2.7, 1e-300), Rect::null(),
                          Rect(-0.0, 12345678.875, 3, 4) }) {
        const std::optional<Rect> back = Rect::fromString(r.toString());
        ASSERT_TRUE(back) << r.toString().toStdString();
        // The size is compared on its own because rectangle equality standardizes both sides and
        // would accept a width of 2.7 with a shifted origin in place of -2.7.
        EXPECT_EQ(back->size, r.size) << r.toString().toStdString();
        EXPECT_EQ(*back, r);
    }
    EXPECT_EQ(Rect(0, 0, 10.5, 3).toString(), u"{{0, 0}, {10.5, 3}}"_s);
    EXPECT_EQ(Point(-3, 0.25).toString(), u"{-3, 0.25}"_s);
    EXPECT_EQ(Size::fromString(u"{4, 5}"_s), Size(4, 5));
    EXPECT_EQ(Point::fromString(u"{4, 5"_s), std::nullopt);
}

} // namespace

// The cell measures as pure functions: the coefficient at the cases the table's users meet
// (no pairs, a positive denominator, the degenerate cells whose pairs reach or pass A + B), the
// heat colour on both sides of c = 1, and the ring at the edges of its ratio and coefficient
// bands.

#include "TestSupport/TavrelTest.h"

#include "AnalysisTables/VKTTagCooccurrenceMeasures.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Common/NSColor+WZAdditions.h"

#include <cmath>
#include <string>

using namespace Qt::StringLiterals;

namespace {

namespace Measures = VKTTagCooccurrenceMeasures;

struct CoefficientCase
{
    const char *name;
    qint64 pairs, columnQuotations, rowQuotations;
    double coefficient;
};

class CooccurrenceCoefficient : public ::testing::TestWithParam<CoefficientCase>
{
};

TEST_P(CooccurrenceCoefficient, IsPairsOverTheUnionAtLeastOne)
{
    const CoefficientCase &c = GetParam();
    EXPECT_DOUBLE_EQ(Measures::coefficient(c.pairs, c.columnQuotations, c.rowQuotations),
                     c.coefficient);
}

const CoefficientCase coefficientCases[] = {
    { "NoPairs", 0, 3, 4, 0.0 },
    { "NoQuotations", 0, 0, 0, 0.0 },
    { "SelfPairAlone", 1, 1, 1, 1.0 },
    { "Balanced", 2, 3, 3, 0.5 },
    { "OneEnclosingTwo", 2, 1, 2, 2.0 },
    // Pairs equal to A + B: the denominator 0 is taken as 1.
    { "TwoOverlappingWithBothCodes", 4, 2, 2, 4.0 },
    // Pairs above A + B: unsigned arithmetic would wrap to a huge denominator.
    { "ThreeOverlappingWithBothCodes", 9, 3, 3, 9.0 },
};

INSTANTIATE_TEST_SUITE_P(Cases, CooccurrenceCoefficient, ::testing::ValuesIn(coefficientCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct RingCase
{
    const char *name;
    qint64 pairs, columnQuotations, rowQuotations;
    const char *ring; // "yellow", "orange", "red" or "" for none
};

class CooccurrenceRing : public ::testing::TestWithParam<RingCase>
{
};

QString ringName(const std::optional<QColor> &color)
{
    if (!color)
        return {};
    if (*color == VKTInterfaceColor::yellow())
        return u"yellow"_s;
    if (*color == VKTInterfaceColor::orange())
        return u"orange"_s;
    if (*color == VKTInterfaceColor::red())
        return u"red"_s;
    return color->name();
}

TEST_P(CooccurrenceRing, WarnsOfImbalanceAndHighCoefficients)
{
    const RingCase &c = GetParam();
    EXPECT_EQ(ringName(Measures::ringColor(c.pairs, c.columnQuotations, c.rowQuotations)),
              QString::fromUtf8(c.ring));
}

const RingCase ringCases[] = {
    { "RatioExactlyFiveBelowOne", 1, 5, 1, "" },
    { "RatioExactlyOneFifthBelowOne", 1, 1, 5, "yellow" },
    { "RatioAboveFiveAtLeastOne", 6, 6, 1, "orange" },
    { "BalancedExactlyOne", 1, 1, 1, "red" },
    { "BalancedBelowOne", 2, 3, 3, "" },
    { "DegenerateCellIsRed", 4, 2, 2, "red" },
    { "NoPairs", 0, 6, 1, "" },
    { "NoRowQuotations", 1, 1, 0, "" },
};

INSTANTIATE_TEST_SUITE_P(Cases, CooccurrenceRing, ::testing::ValuesIn(ringCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CooccurrenceHeatColor, IsHalfYellowAboveOneElseGreenLightenedByTheRootOfC)
{
    EXPECT_FALSE(Measures::heatColor(0, 0.0).has_value());

    const std::optional<QColor> high = Measures::heatColor(2, 2.0);
    ASSERT_TRUE(high.has_value());
    EXPECT_EQ(high->rgb(), VKTInterfaceColor::yellow().rgb());
    EXPECT_NEAR(high->alphaF(), 0.5, 1e-3);

    QColor green = VKTInterfaceColor::green();
    green.setAlphaF(0.5f);
    const std::optional<QColor> quarter = Measures::heatColor(1, 0.25);
    ASSERT_TRUE(quarter.has_value());
    const QColor expected = WZAdditions::highlightWithLevel(green, 0.5);
    EXPECT_NEAR(quarter->redF(), expected.redF(), 1e-3);
    EXPECT_NEAR(quarter->alphaF(), 0.75, 1e-3);

    // c = 1 is not above 1: green blended all the way.
    const std::optional<QColor> one = Measures::heatColor(1, 1.0);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(*one, WZAdditions::highlightWithLevel(green, 1.0));
}

} // namespace

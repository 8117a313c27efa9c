// The interface palette. Cases: colours whose names spell their components (a table, read back
// through QColor's 16-bit channels, so compared to 1/65535), the fallbacks of the colours named
// after their use that other views rely on (separator levels, bar borders, the transparent tab
// separator end), the level lookup outside 0…2, and the gradient and redistribution examples,
// including pure white whose lightened components sum past 3.

#include "TestSupport/TavrelTest.h"

#include "Common/VKTInterfaceColor.h"

namespace {

// Expected components. Colours use 0 to 1, but the redistribution cases also store inputs above 1
// here, which a QColor in its usual form could not carry.
struct Rgba
{
    double red, green, blue, alpha;
};

void expectColor(const QColor &color, Rgba expected)
{
    // One step of a 16-bit channel, plus a little for floating-point error. For example, 0.035 is
    // 2293.7 steps and is read back as 2294 / 65535, about 0.000004 off; an exact comparison would
    // fail on most table values.
    constexpr double tolerance = 1.0 / 65535.0 + 1e-9;
    EXPECT_NEAR(color.redF(), expected.red, tolerance);
    EXPECT_NEAR(color.greenF(), expected.green, tolerance);
    EXPECT_NEAR(color.blueF(), expected.blue, tolerance);
    EXPECT_NEAR(color.alphaF(), expected.alpha, tolerance);
}

// Holds a pointer to a function without arguments, so a colour is made when its test runs, not
// when the table is built. Functions that take a level do not fit and have their own tests below.
struct NamedColorCase
{
    const char *name;
    QColor (*color)();
    Rgba expected;
};

class VKTInterfaceColorNamedTest : public ::testing::TestWithParam<NamedColorCase>
{
};

TEST_P(VKTInterfaceColorNamedTest, HasItsComponents)
{
    expectColor(GetParam().color(), GetParam().expected);
}

// A white colour puts its one level into all three channels, so 0_925 reads back as 0.925 three
// times. The third separator level is 0.2 in alpha as well as in grey, whether active or not. The
// tab separator's end keeps its grey of 0.8 at alpha 0, unlike clear, which is black at alpha 0:
// both are invisible, but only a comparison of all four components tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Palette, VKTInterfaceColorNamedTest,
    ::testing::Values(
        NamedColorCase { "RgbWithThreeDecimals",
                         &VKTInterfaceColor::calibratedRed_0_035_green_0_315_blue_0_815_alpha_0_6,
                         { 0.035, 0.315, 0.815, 0.6 } },
        NamedColorCase { "RgbWithOneDecimal",
                         &VKTInterfaceColor::calibratedRed_0_2_green_0_2_blue_1_0_alpha_1_0,
                         { 0.2, 0.2, 1.0, 1.0 } },
        NamedColorCase { "WhiteWithTwoDecimalAlpha",
                         &VKTInterfaceColor::calibratedWhite_0_0_alpha_0_05,
                         { 0.0, 0.0, 0.0, 0.05 } },
        NamedColorCase { "WhiteWithThreeDecimals",
                         &VKTInterfaceColor::calibratedWhite_0_925_alpha_1_0,
                         { 0.925, 0.925, 0.925, 1.0 } },
        NamedColorCase { "Level1Inactive",
                         &VKTInterfaceColor::level1InactiveSeparator,
                         { 0.72, 0.72, 0.72, 1.0 } },
        NamedColorCase { "Level2ActiveIsFixedGrey",
                         &VKTInterfaceColor::level2ActiveSeparator,
                         { 0.7, 0.7, 0.7, 1.0 } },
        NamedColorCase {
            "Level3Active", &VKTInterfaceColor::level3ActiveSeparator, { 0.2, 0.2, 0.2, 0.2 } },
        NamedColorCase {
            "Level3Inactive", &VKTInterfaceColor::level3InactiveSeparator, { 0.2, 0.2, 0.2, 0.2 } },
        NamedColorCase { "ActionBarBorderTopActive",
                         &VKTInterfaceColor::actionBarBorderTopActive,
                         { 0.8, 0.8, 0.8, 1.0 } },
        NamedColorCase { "ActionBarBorderBottomInactive",
                         &VKTInterfaceColor::actionBarBorderBottomInactive,
                         { 0.645, 0.645, 0.645, 1.0 } },
        NamedColorCase { "BarBorderBottomInactive",
                         &VKTInterfaceColor::barBorderBottomInactive,
                         { 0.774, 0.774, 0.774, 1.0 } },
        NamedColorCase { "TabSeparatorEndIsTransparent",
                         &VKTInterfaceColor::tabbedItemSeparatorGradientEnd,
                         { 0.8, 0.8, 0.8, 0.0 } },
        NamedColorCase { "HighlightedFillSharesFill",
                         &VKTInterfaceColor::synchroListEntryOverlayHighlightedFill,
                         { 0.808, 1.0, 0.775, 1.0 } },
        NamedColorCase { "Clear", &VKTInterfaceColor::clear, { 0.0, 0.0, 0.0, 0.0 } },
        NamedColorCase { "Yellow", &VKTInterfaceColor::yellow, { 1.0, 1.0, 0.0, 1.0 } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VKTInterfaceColorTest, SeparatorLevels)
{
    // Levels count from 0 while the function names count from 1: level 0 inactive is the 0.72 of
    // level1InactiveSeparator. The result is an optional, and dereferencing it is valid only
    // because these levels exist.
    expectColor(*VKTInterfaceColor::separatorColorForLevel(0, false), { 0.72, 0.72, 0.72, 1.0 });
    expectColor(*VKTInterfaceColor::separatorColorForLevel(0, true), { 0.6, 0.6, 0.6, 1.0 });
    expectColor(*VKTInterfaceColor::separatorColorForLevel(1, false), { 0.84, 0.84, 0.84, 1.0 });
    expectColor(*VKTInterfaceColor::separatorColorForLevel(2, true), { 0.2, 0.2, 0.2, 0.2 });
    // The first level past the end has no colour. The largest quint64 is tried as well, since it
    // would turn into -1 in a signed comparison and slip under an upper limit.
    EXPECT_FALSE(VKTInterfaceColor::separatorColorForLevel(3, true).has_value());
    EXPECT_FALSE(VKTInterfaceColor::separatorColorForLevel(~quint64(0), false).has_value());
}

TEST(VKTInterfaceColorTest, WhiteLevelsGiveTheirOwnGreys)
{
    // Both colours are fetched before either is checked, so a value remembered from the first call
    // and returned again for the second would be noticed.
    const QColor dark = VKTInterfaceColor::calibratedWhite_alpha_1_0(0.3);
    const QColor light = VKTInterfaceColor::calibratedWhite_alpha_1_0(0.7);
    expectColor(dark, { 0.3, 0.3, 0.3, 1.0 });
    expectColor(light, { 0.7, 0.7, 0.7, 1.0 });
    EXPECT_NE(dark, light);
}

// When a component exceeds 1, the excess moves to the others. In the first row each value becomes
// 0.6 times itself plus 0.28: 1.2 gives 1.0, 0.6 gives 0.64 and 0.3 gives 0.46, so the order of
// the components holds as well as the sum. In the last row the sum is 3.8, more than three full
// components can hold, and the result is white.
TEST(VKTInterfaceColorTest, Redistribution)
{
    struct Case
    {
        // Alpha is filled in only because Rgba has it; the function takes three components.
        Rgba in, out;
    };
    const Case cases[] = {
        { { 1.2, 0.6, 0.3, 1 }, { 1.0, 0.64, 0.46, 1 } }, // the sum 2.1 stays
        { { 0.9, 0.5, 0.1, 1 }, { 0.9, 0.5, 0.1, 1 } }, // in range: unchanged
        { { 1.5, 1.2, 1.1, 1 }, { 1.0, 1.0, 1.0, 1 } }, // sum past 3: white
    };
    for (const Case &c : cases) {
        // The function changes its arguments in place, so it is given copies and the table stays
        // untouched.
        double red = c.in.red, green = c.in.green, blue = c.in.blue;
        VKTInterfaceColor::redistributeRed(red, green, blue);
        // These are plain doubles that never pass through a QColor, so the tolerance can be far
        // tighter than in expectColor.
        EXPECT_NEAR(red, c.out.red, 1e-12);
        EXPECT_NEAR(green, c.out.green, 1e-12);
        EXPECT_NEAR(blue, c.out.blue, 1e-12);
    }
}

TEST(VKTInterfaceColorTest, GradientStops)
{
    const QGradientStops fromWhite = VKTInterfaceColor::gradientStopsWithColor(Qt::white);
    // The stops are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(fromWhite.size(), 2);
    EXPECT_EQ(fromWhite[0].first, 0.0);
    expectColor(fromWhite[0].second, { 1.0, 1.0, 1.0, 1.0 });
    EXPECT_EQ(fromWhite[1].first, 1.0);
    // White cannot get any lighter, so its gradient runs from 1.0 down to 0.95 and does not end in
    // the colour passed in, as the red one does.
    expectColor(fromWhite[1].second, { 0.95, 0.95, 0.95, 1.0 });

    const QGradientStops fromRed
        = VKTInterfaceColor::gradientStopsWithColor(QColor::fromRgbF(0.5f, 0.2f, 0.1f, 0.4f));
    ASSERT_EQ(fromRed.size(), 2);
    // The first stop is a tenth lighter than the input: 0.5 becomes 0.55, 0.2 becomes 0.22 and 0.1
    // becomes 0.11. The alpha of 0.4 is not kept; both stops are opaque.
    expectColor(fromRed[0].second, { 0.55, 0.22, 0.11, 1.0 });
    expectColor(fromRed[1].second, { 0.5, 0.2, 0.1, 1.0 });
}

} // namespace

// The node measures: the content width at and around the point where it is gone, the unwrapped
// blocks of the shared table (with fonts, and again with the font database switched off, as a
// headless program measures), then what only fonts can show: wrapping, the icon's and the
// prefix's share of the first line, and the comment's first line.

#include "Networks/VKTNKNodeViewMeasures.h"

#include "Networks/DQCoreText/DQFont.h"

#include "NodeMeasureCases.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// Less the 17-point inset on both sides this leaves 121 points of content, the width handed to
// prefixWidthForPrefix further down.
const double nodeWidth = 155.0;

TEST(VKTNKNodeViewMeasures, InsetsAre17Points)
{
    EXPECT_EQ(VKTNKNodeViewMeasures::contentInsetX(), 17.0);
    EXPECT_EQ(VKTNKNodeViewMeasures::contentInsetY(), 17.0);
}

struct WidthCase
{
    const char *name;
    double width;
    // True where the width exceeds the two insets, 34 points together.
    bool hasContent;
};

class ContentWidth : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P(ContentWidth, NoContentWidthMeasuresNothing)
{
    const WidthCase &c = GetParam();
    const double title
        = VKTNKNodeViewMeasures::titleHeightForPrefix(u"3"_s, u"Joy"_s, c.width, 16.0);
    const double comment
        = VKTNKNodeViewMeasures::commentHeightForComment(u"A note"_s, c.width, false);
    if (c.hasContent) {
        EXPECT_GT(title, 0);
        EXPECT_GT(comment, 0);
    } else {
        EXPECT_EQ(title, 0);
        EXPECT_EQ(comment, 0);
    }
}

// The edge lies between 34 and 35: 34 - 2 * 17 = 0 points measure nothing, while a single point of
// content already gives a height. The lambda turns the name into part of the test's name, so names
// must be unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ContentWidth,
                         ::testing::Values(WidthCase { "Negative", -10.0, false },
                                           WidthCase { "Zero", 0.0, false },
                                           WidthCase { "TwiceTheInset", 34.0, false },
                                           WidthCase { "OnePointOfContent", 35.0, true },
                                           WidthCase { "NodeWidth", nodeWidth, true }),
                         [](const auto &info) { return std::string(info.param.name); });

class UnwrappedBlocks : public ::testing::TestWithParam<NodeMeasureTest::UnwrappedCase>
{
};

// The same table runs in a program without fonts (EditingActions' NetworkActions).
TEST_P(UnwrappedBlocks, MeasureTheirBaselines)
{
    EXPECT_NEAR(NodeMeasureTest::measured(GetParam()), GetParam().height, 1e-9);
}

TEST_P(UnwrappedBlocks, MeasureTheSameWithoutFonts)
{
    // The switch belongs to the class, not to an object, so it would carry over to later tests.
    // The height is therefore kept in a variable and the fonts are switched back on before the
    // check.
    DQFont::setFontsAvailableForTesting(false);
    const double headless = NodeMeasureTest::measured(GetParam());
    DQFont::setFontsAvailableForTesting(true);
    EXPECT_NEAR(headless, GetParam().height, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwrappedBlocks, NodeMeasureTest::unwrappedCases,
                         NodeMeasureTest::caseName);

TEST(VKTNKNodeViewMeasures, ContentWidthIsTheNodeLessItsInsets)
{
    // Long enough to wrap at 66 points (100 - 2 * 17), so a wrong inset could change the line
    // count and show up in the height.
    const QString title = u"Feelings of anger towards the neighbours"_s;
    EXPECT_EQ(VKTNKNodeViewMeasures::titleHeightForPrefix(u"12"_s, title, 100, 16),
              VKTNKNodeViewMeasures::titleHeightForPrefixContentWidth(u"12"_s, title, 66, 16));
    EXPECT_EQ(VKTNKNodeViewMeasures::commentHeightForComment(title, 100, true),
              VKTNKNodeViewMeasures::commentHeightForCommentContentWidth(title, 66, true));
}

TEST(VKTNKNodeViewMeasures, IndentLeavesRoomForIconAndPrefix)
{
    // The numbers fit a gap of 3 points after each part that is present: 16 + 3 + 20 + 3 = 42, 16
    // + 3 = 19, and nothing at all without icon and prefix.
    EXPECT_EQ(VKTNKNodeViewMeasures::titleIndent(16, 20), 42);
    EXPECT_EQ(VKTNKNodeViewMeasures::titleIndent(0, 0), 0);
    EXPECT_EQ(VKTNKNodeViewMeasures::titleIndent(16, 0), 19);
    const double prefix = VKTNKNodeViewMeasures::prefixWidthForPrefix(u"12:345"_s, 121);
    EXPECT_GT(prefix, 20);
    // A width equal to its own ceiling is a whole number of points.
    EXPECT_EQ(prefix, std::ceil(prefix));
}

TEST(VKTNKNodeViewMeasures, LongTitleWrapsIntoMoreLines)
{
    const QString longTitle = u"Feelings of anger towards the neighbours in the first interviews"_s;
    const double height
        = VKTNKNodeViewMeasures::titleHeightForPrefix(u"12:345"_s, longTitle, nodeWidth, 16.0);
    // At least three lines: the first counts with its cap height, and two further ones add a step
    // each.
    EXPECT_GE(height, NodeMeasureTest::titleCapHeight + 2 * NodeMeasureTest::titleStep);
}

TEST(VKTNKNodeViewMeasures, WideIconOrPrefixPushesTheTitleOntoASecondLine)
{
    const QString title = u"Joy and"_s;
    const double oneLine = NodeMeasureTest::titleCapHeight;
    // The bare title must fit on one line first, or the two checks below would prove nothing about
    // the icon and the prefix. An icon of 110 points leaves at most 11 of the 121 for the first
    // line.
    EXPECT_NEAR(VKTNKNodeViewMeasures::titleHeightForPrefix({}, title, nodeWidth, 0), oneLine,
                1e-9);
    EXPECT_GT(VKTNKNodeViewMeasures::titleHeightForPrefix({}, title, nodeWidth, 110.0), oneLine);
    EXPECT_GT(
        VKTNKNodeViewMeasures::titleHeightForPrefix(u"1234567890:1234"_s, title, nodeWidth, 0),
        oneLine);
}

TEST(VKTNKNodeViewMeasures, OneCommentLineIsItsCapHeightAndSix)
{
    const double capHeight = DQFont(u"HelveticaNeue-Italic"_s, 12).capHeight();
    // Ties the shared table's constant to the font's real cap height, so that the table also holds
    // where no font can be asked.
    EXPECT_NEAR(capHeight, NodeMeasureTest::commentCapHeight, 1e-9);
    // The last argument changes the padding from 6 to 10 points, 4 more for the same line.
    EXPECT_EQ(VKTNKNodeViewMeasures::commentHeightForComment(u"short"_s, nodeWidth, false),
              capHeight + 6);
    EXPECT_EQ(VKTNKNodeViewMeasures::commentHeightForComment(u"short"_s, nodeWidth, true),
              capHeight + 10);
}

} // namespace

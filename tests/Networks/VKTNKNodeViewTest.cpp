// The node measures: a table of widths at and around the point where the content width is
// gone, then the behaviours the node actions rely on, each compared with a one-line block of
// the same font (so the cases hold for any installed font): wrapping, the icon's share of the
// first line, forced line breaks and the line limit under a preview.

#include "Networks/VKTNKNodeView.h"

#include "NodeMeasureCases.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

const double nodeWidth = 155.0;

// The unit for the title tests: they expect other blocks to be equal to this height or a multiple
// of it. "Joy" must therefore stay on one line beside the 16-point icon, within the 121 points the
// insets leave.
double oneTitleLine()
{
    return VKTNKNodeView::titleHeightForPrefix({}, u"Joy"_s, nodeWidth, 16.0);
}

// Measured without a preview, yet also used as the unit for the case with one, so a line must be
// equally high in both.
double oneCommentLine()
{
    return VKTNKNodeView::commentHeightForComment(u"short"_s, nodeWidth, false);
}

TEST(VKTNKNodeView, InsetsAre17Points)
{
    EXPECT_EQ(VKTNKNodeView::contentInsetX(), 17.0);
    EXPECT_EQ(VKTNKNodeView::contentInsetY(), 17.0);
}

struct WidthCase
{
    const char *name;
    double width;
    // False up to a width of 34, where the two 17-point insets use up everything.
    bool hasContent;
};

class ContentWidth : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P(ContentWidth, NoContentWidthMeasuresNothing)
{
    const WidthCase &c = GetParam();
    const double title = VKTNKNodeView::titleHeightForPrefix(u"3"_s, u"Joy"_s, c.width, 16.0);
    const double comment = VKTNKNodeView::commentHeightForComment(u"A note"_s, c.width, false);
    if (c.hasContent) {
        EXPECT_GT(title, 0);
        EXPECT_GT(comment, 0);
    } else {
        EXPECT_EQ(title, 0);
        EXPECT_EQ(comment, 0);
    }
}

// 34 and 35 stand on either side of the limit, with 0 and 1 point of content. The negative width
// checks that the result is 0 there too, not a negative height.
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
TEST_P(UnwrappedBlocks, MeasureTheirLinesTimesTheLineHeight)
{
    // Compared without a tolerance, so measured and expected heights must come out as the same
    // double.
    EXPECT_EQ(NodeMeasureTest::measured(GetParam()), NodeMeasureTest::expected(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwrappedBlocks, NodeMeasureTest::unwrappedCases,
                         NodeMeasureTest::caseName);

TEST(VKTNKNodeView, EmptyTitleStillTakesOneLine)
{
    EXPECT_EQ(VKTNKNodeView::titleHeightForPrefix({}, {}, nodeWidth, 16.0), oneTitleLine());
    // Without this the equality above would also hold if both heights were 0.
    EXPECT_GT(oneTitleLine(), 0);
}

TEST(VKTNKNodeView, LongTitleWrapsIntoMoreLines)
{
    const QString longTitle = u"Feelings of anger towards the neighbours in the first interviews"_s;
    const double height
        = VKTNKNodeView::titleHeightForPrefix(u"12:345"_s, longTitle, nodeWidth, 16.0);
    // Three lines or more, as the exact count depends on the font. The half point gives slack for
    // rounding in the heights.
    EXPECT_GE(height, 3 * oneTitleLine() - 0.5);
}

TEST(VKTNKNodeView, WideIconPushesTheTitleOntoASecondLine)
{
    const QString title = u"Joy and"_s;
    // The unit was measured with a 16-point icon and this title has none: an icon takes width from
    // the first line but adds no height.
    EXPECT_EQ(VKTNKNodeView::titleHeightForPrefix({}, title, nodeWidth, 0), oneTitleLine());
    EXPECT_GT(VKTNKNodeView::titleHeightForPrefix({}, title, nodeWidth, 110.0), oneTitleLine());
}

TEST(VKTNKNodeView, EmptyCommentMeasuresNothing)
{
    // Unlike an empty title, which keeps the height of one line, an empty comment takes no room,
    // with or without a preview.
    EXPECT_EQ(VKTNKNodeView::commentHeightForComment({}, nodeWidth, false), 0);
    EXPECT_EQ(VKTNKNodeView::commentHeightForComment({}, nodeWidth, true), 0);
}

TEST(VKTNKNodeView, LineBreaksOfTheCommentBreakItsLines)
{
    // The pair \r\n must count as one break. Taken as two it would add an empty line and give four
    // lines instead of three.
    EXPECT_EQ(VKTNKNodeView::commentHeightForComment(u"a\nb\r\nc"_s, nodeWidth, false),
              3 * oneCommentLine());
}

TEST(VKTNKNodeView, PreviewLimitsTheCommentLines)
{
    QStringList lines;
    // Twenty lines must reach both limits, or the block would be lower than the limit times the
    // line height. If a limit is raised above 20, raise this count as well. The lines are short so
    // that none wraps, and join() adds no break at the end.
    for (int i = 0; i < 20; ++i)
        lines.append(u"line %1"_s.arg(i));
    const QString comment = lines.join(u'\n');
    EXPECT_EQ(VKTNKNodeView::commentHeightForComment(comment, nodeWidth, true),
              VKTNKNodeView::commentLineLimit(true) * oneCommentLine());
    EXPECT_EQ(VKTNKNodeView::commentHeightForComment(comment, nodeWidth, false),
              VKTNKNodeView::commentLineLimit(false) * oneCommentLine());
}

} // namespace

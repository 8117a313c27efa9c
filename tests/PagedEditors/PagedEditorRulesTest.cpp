// The paged editors' rules without widgets: the column of pages in continuous scrolling (mixed
// sizes, the gap, rounding), the page at the top of the visible area and under a point, page
// turns within and beyond a second, zoom steps and the zoom menu, find stepping and status.

#include "PagedEditors/VKTPagedEditorRules.h"

#include "TestSupport/TavrelTest.h"

#include <cmath>
#include <limits>

using namespace VKTPagedEditorRules;

namespace {

// The cases fix three rules. The column is as wide as its widest page rounded up, each page stands
// at half the spare width rounded down, and each top is the previous top plus the height rounded
// up plus a gap of 10. For the 101 wide page in a column of 596 that is 247.5, so 247; its top is
// 852 + 21 + 10 = 883. The frames keep their unrounded sizes.
TEST(PagedEditorRules, TheContinuousColumnCentresPagesWithTheGapBetweenThem)
{
    struct Case
    {
        const char *name;
        QList<Platform::Size> sizes;
        QList<Platform::Rect> frames;
        Platform::Size size;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "no pages", {}, {}, Platform::Size(0, 0) },
        { "one page", { { 100, 50 } }, { { 0, 0, 100, 50 } }, Platform::Size(100, 50) },
        { "mixed sizes: narrow pages centred, rounded down; heights rounded up before the gap",
          { { 595.3, 841.9 }, { 100, 20.2 }, { 101, 30 } },
          { { 0, 0, 595.3, 841.9 }, { 248, 852, 100, 20.2 }, { 247, 883, 101, 30 } },
          Platform::Size(596, 913) },
        { "bad sizes count as 0",
          { { nan, -5 }, { 10, 10 } },
          { { 5, 0, 0, 0 }, { 0, 10, 10, 10 } },
          Platform::Size(10, 20) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ContinuousLayout layout = continuousLayout(c.sizes);
        // The loop below indexes both lists by the expected count, so a different count has to end
        // the test here.
        ASSERT_EQ(layout.frames.size(), c.frames.size());
        for (qsizetype i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(layout.frames[i], c.frames[i])
                << i << layout.frames[i].toString().toStdString();
        // No gap follows the last page: 883 + 30 gives the height of 913.
        EXPECT_EQ(layout.size.width, c.size.width);
        EXPECT_EQ(layout.size.height, c.size.height);
    }
}

// Each side is rounded up by itself, and a negative side becomes 0 instead of being rounded.
TEST(PagedEditorRules, RotatedSizesAreRoundedUp)
{
    const Platform::Size size = roundedUpSize(Platform::Size(841.9, 595.3));
    EXPECT_EQ(size.width, 842);
    EXPECT_EQ(size.height, 596);
    EXPECT_EQ(roundedUpSize(Platform::Size(-1, std::nan(""))).width, 0);
}

TEST(PagedEditorRules, PageAtTheTopAndUnderAPoint)
{
    // Three pages of 100 points with the gap: tops 0, 110, 220.
    const QList<Platform::Rect> frames
        = continuousLayout({ { 50, 100 }, { 50, 100 }, { 50, 100 } }).frames;
    struct Case
    {
        double top;
        quint64 page;
    };
    // A page takes over slightly before its own top reaches the edge: 109 already gives page 1,
    // whose top is 110, while 108.5 still gives page 0. Positions above the first page or below
    // the last one give the nearest page.
    const Case cases[] = {
        { 0, 0 },   { 50, 0 },    { 108.5, 0 }, { 109, 1 },
        { 111, 1 }, { 219.5, 2 }, { 1000, 2 },  { -20, 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(pageAtTop(frames, c.top), c.page) << c.top;
    // Without pages the page at the top is 0, whereas the lookup by point below answers NoPage.
    EXPECT_EQ(pageAtTop({}, 50), 0u);

    EXPECT_EQ(pageContainingPoint(frames, Platform::Point(10, 150)), 1u);
    // In the gap between pages, beside the column, and without pages: none.
    EXPECT_EQ(pageContainingPoint(frames, Platform::Point(10, 105)), NoPage);
    // The pages are 50 wide, so x = 60 misses page 0 although y = 50 lies within its height.
    EXPECT_EQ(pageContainingPoint(frames, Platform::Point(60, 50)), NoPage);
    EXPECT_EQ(pageContainingPoint({}, Platform::Point(0, 0)), NoPage);
}

TEST(PagedEditorRules, PagesReachingIntoASpan)
{
    // Tops 0, 110, 220, bottoms 100, 210, 320.
    const QList<Platform::Rect> frames
        = continuousLayout({ { 50, 100 }, { 50, 100 }, { 50, 100 } }).frames;
    using Pages = std::optional<std::pair<quint64, quint64>>;
    struct Case
    {
        double top;
        double bottom;
        // The first and the last page reached, both included; nullopt when the span reaches none.
        Pages pages;
    };
    // Both ends of the span and both edges of a page are inclusive. So 100 to 110 touches the
    // bottom of page 0 and the top of page 1 and takes both, and the empty span 300 to 300 still
    // finds page 2.
    const Case cases[] = {
        { 0, 50, Pages({ 0, 0 }) },
        { 50, 150, Pages({ 0, 1 }) },
        // Within the gap: no page; an edge touched counts.
        { 101, 109, std::nullopt },
        { 100, 110, Pages({ 0, 1 }) },
        { -500, 5000, Pages({ 0, 2 }) },
        { 300, 300, Pages({ 2, 2 }) },
        { 321, 900, std::nullopt },
        { -90, -10, std::nullopt },
        // A span turned round or not a number.
        { 150, 50, std::nullopt },
        { std::nan(""), 50, std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(pagesInSpan(frames, c.top, c.bottom), c.pages) << c.top << " to " << c.bottom;
    EXPECT_EQ(pagesInSpan({}, 0, 100), std::nullopt);
}

TEST(PagedEditorRules, UnrotatedPagesConvertByTheirFrame)
{
    // Without rotation the conversion only shifts by the frame's origin: 5 + 20 = 25 and 6 + 110 =
    // 116, with the size unchanged.
    const Platform::Rect frame(20, 110, 50, 100);
    const Platform::Rect onPage(5, 6, 7, 8);
    EXPECT_EQ(rectFromPage(onPage, frame), Platform::Rect(25, 116, 7, 8));
    EXPECT_EQ(rectToPage(rectFromPage(onPage, frame), frame), onPage);
    const Platform::Point point = pointFromPage(Platform::Point(1, 2), frame);
    EXPECT_EQ(point.x, 21);
    EXPECT_EQ(point.y, 112);
    EXPECT_EQ(pointToPage(point, frame).y, 2);
}

// The loop plays the caller's part: it keeps the time and the page of the last turn and hands them
// back with the next press. Within a second that remembered page is the start, otherwise the
// reported page index is.
TEST(PagedEditorRules, PageTurnsWithinASecondCountFromTheLastTurn)
{
    // Three presses of "next page" from page 0 of 5; pageIndex lags behind the animated scroll.
    struct Case
    {
        const char *name;
        double times[3];
        // The page index reported at each press.
        quint64 lagging[3];
        quint64 reached;
    };
    const Case cases[] = {
        { "within a second, page index still 0", { 10.0, 10.3, 10.6 }, { 0, 0, 0 }, 3 },
        { "more than a second apart, page index follows", { 10.0, 11.5, 13.0 }, { 0, 1, 2 }, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double lastTime = 0;
        quint64 lastPage = 0;
        quint64 page = 0;
        for (int i = 0; i < 3; ++i) {
            // In the first case the presses start from 0, 1 and 2, because the second and third go
            // by the remembered page. Were the lagging index used, each press would reach page 1
            // again. In the second case 1.5 seconds lie between presses, so the index itself gives
            // 0, 1 and 2.
            const quint64 start = pageTurnStart(c.lagging[i], lastTime, lastPage, c.times[i]);
            const std::optional<quint64> next = turnedPage(start, 5, true);
            // An empty result must not be dereferenced below, hence the assertion.
            ASSERT_TRUE(next);
            page = *next;
            lastTime = c.times[i];
            lastPage = page;
        }
        EXPECT_EQ(page, c.reached);
    }
    // The first turn starts from the page index (the last turn's time starts at 0).
    EXPECT_EQ(pageTurnStart(4, 0, 0, 0.5), 0u);
    // At 0.5 the clock is still within a second of the initial time 0, so the remembered page 0
    // wins over index 4. At 1.5 the index counts.
    EXPECT_EQ(pageTurnStart(4, 0, 0, 1.5), 4u);
    // Beyond the last and before the first page: nothing.
    EXPECT_FALSE(turnedPage(4, 5, true));
    EXPECT_FALSE(turnedPage(0, 5, false));
    // With no pages there is no page to turn to, even from index 0.
    EXPECT_FALSE(turnedPage(0, 0, true));
    EXPECT_EQ(turnedPage(3, 5, false), 2u);
}

TEST(PagedEditorRules, ZoomStepsAndTheZoomMenu)
{
    // The expected values fit a factor of 1.25 per step, kept between 0.1 and 4: 3.5 × 1.25 =
    // 4.375 becomes 4, and 0.11 / 1.25 = 0.088 becomes 0.1.
    EXPECT_DOUBLE_EQ(zoomedIn(3.5), 4.0);
    EXPECT_DOUBLE_EQ(zoomedIn(4.0), 4.0);
    EXPECT_DOUBLE_EQ(zoomedIn(1.0), 1.25);
    EXPECT_DOUBLE_EQ(zoomedOut(0.11), 0.1);
    EXPECT_DOUBLE_EQ(zoomedOut(1.25), 1.0);

    struct Case
    {
        double magnification;
        bool fitSize;
        bool fitWidth;
        int tag;
        bool custom;
        const char *title;
    };
    // A magnification with its own menu item selects that item and leaves the custom title empty.
    // Otherwise the custom item appears with the percentage as its title. 0.755 selects the item
    // for 75, and a magnification that is not a number is titled as 0 %.
    const Case cases[] = {
        { 1.5, false, false, CustomTag, true, "150 %" },
        { 0.755, false, false, 75, false, "" },
        { 1.0, false, false, 100, false, "" },
        { 4.0, false, false, 400, false, "" },
        { 0.1, false, false, CustomTag, true, "10 %" },
        // A fit mode is selected whatever the magnification; fit-to-size wins.
        { 1.37, false, true, FitToWidthTag, false, "" },
        { 1.0, true, false, FitToSizeTag, false, "" },
        { 1.37, true, true, FitToSizeTag, false, "" },
        { std::nan(""), false, false, CustomTag, true, "0 %" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.magnification);
        const MagnificationMenuState state
            = magnificationMenuState(c.magnification, c.fitSize, c.fitWidth);
        EXPECT_EQ(state.selectedTag, c.tag);
        EXPECT_EQ(state.customShown, c.custom);
        EXPECT_EQ(state.customTitle, QString::fromUtf8(c.title));
        // Both flags come back as they were given, even when both are set and only one of them
        // decides the selected tag.
        EXPECT_EQ(state.fitToSizeOn, c.fitSize);
        EXPECT_EQ(state.fitToWidthOn, c.fitWidth);
    }
}

TEST(PagedEditorRules, FindStepsWrapsAndStatus)
{
    struct Case
    {
        const char *name;
        qsizetype index;
        qsizetype count;
        bool forward;
        bool wrap;
        std::optional<qsizetype> result;
    };
    // Wrapping matters only at the ends of the list. With no matches there is no index even when
    // wrapping is on, and a single match is its own successor.
    const Case cases[] = {
        { "next", 0, 250, true, false, 1 },
        { "next at the last, wrapping", 249, 250, true, true, 0 },
        { "next at the last, not wrapping", 249, 250, true, false, std::nullopt },
        { "previous", 5, 250, false, false, 4 },
        { "previous at the first, wrapping", 0, 250, false, true, 249 },
        { "previous at the first, not wrapping", 0, 250, false, false, std::nullopt },
        { "no matches", 0, 0, true, true, std::nullopt },
        { "one match wraps onto itself", 0, 1, true, true, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(steppedFindIndex(c.index, c.count, c.forward, c.wrap), c.result);
    }

    // 250 matches, the current at 180: the first 100 and the current one get overlays.
    qsizetype drawn = 0;
    // Indexes 0 to 99 give 100 overlays and the current match at 180 adds one, so 101. A current
    // match below 100 would add none.
    for (qsizetype i = 0; i < 250; ++i)
        drawn += findMatchGetsOverlay(i, 180) ? 1 : 0;
    EXPECT_EQ(drawn, 101);
    EXPECT_TRUE(findMatchGetsOverlay(180, 180));
    EXPECT_FALSE(findMatchGetsOverlay(180, 181));
    EXPECT_TRUE(findMatchGetsOverlay(99, 0));
    EXPECT_FALSE(findMatchGetsOverlay(100, 0));

    // The index counts from 0 but the status from 1. Without matches the search text decides
    // between "0" and an empty status.
    EXPECT_EQ(findStatusText(250, 0, QStringLiteral("word")), QStringLiteral("1/250"));
    EXPECT_EQ(findStatusText(0, 0, QStringLiteral("word")), QStringLiteral("0"));
    EXPECT_EQ(findStatusText(0, 0, QString()), QString());
}

} // namespace

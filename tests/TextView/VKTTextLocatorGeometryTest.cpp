// The geometry text, the frame of a geometry, the geometry cache's keys and the order of
// vertical extents.

#include "TextView/VKTTextLocatorGeometry.h"
#include "TextView/VKTHTMLRangeToTextLocatorGeometryMap.h"
#include "TextView/VKTVerticalExtent.h"

#include "TestSupport/TavrelTest.h"

#include <algorithm>

using Platform::Rect;
using namespace Qt::StringLiterals;

namespace {

// One geometry text and what must be read from it: the rectangles in the order of their lines,
// already moved by the offsets, and the offsets themselves.
struct GeometryTextCase
{
    const char *name;
    QString text;
    QList<Rect> rects;
    // A double that may hold a value rounded to float: 0.1 is expected as double(0.1f), which does
    // not equal the double 0.1.
    double xOffset;
    double yOffset;
};

TEST(VKTTextLocatorGeometry, ReadsTheGeometryText)
{
    // The text is read line by line, and a rectangle is moved by the offsets known at that moment.
    // With 10 and 20 read first, {1, 2} becomes (11, 22) and the size 3 by 4 stays; with the
    // offsets behind it, the rectangle stays at (1, 2) although both offsets are still reported.
    // Lines that cannot be used are passed over without spoiling the others.
    const QList<GeometryTextCase> cases {
        { "offsets apply to the rectangles after them",
          u"pageXOffset: 10\npageYOffset: 20\nselectionRect: {{1, 2}, {3, 4}}"_s,
          { Rect(11, 22, 3, 4) },
          10,
          20 },
        { "a rectangle before the offsets stays unmoved",
          u"selectionRect: {{1, 2}, {3, 4}}\npageXOffset: 10\npageYOffset: 20"_s,
          { Rect(1, 2, 3, 4) },
          10,
          20 },
        { "an offset is a 32-bit float", u"pageXOffset: 0.1"_s, {}, double(0.1f), 0 },
        { "blanks before a number; not a number reads as 0",
          u"pageXOffset:    2.5\npageYOffset: abc"_s,
          {},
          2.5,
          0 },
        { "keys ending in Rect keep their order",
          u"aRect: {{0, 0}, {1, 1}}\nzRect: {{5, 5}, {1, 1}}"_s,
          { Rect(0, 0, 1, 1), Rect(5, 5, 1, 1) },
          0,
          0 },
        { "other lines, lines without \": \" and broken rectangles are skipped",
          u"junk\nselectionRect:{{1, 1}, {1, 1}}\nfooOffset: 7\nselectionRect: {{1, 1}\n"
          "selectionRect: {{nan, 0}, {1, 1}}\nwidth: 3"_s,
          {},
          0,
          0 },
        { "infinite offsets read as 0",
          u"pageXOffset: inf\nr Rect: {{1, 0}, {1, 1}}"_s,
          { Rect(1, 0, 1, 1) },
          0,
          0 },
        { "empty text", QString(), {}, 0, 0 },
    };
    for (const GeometryTextCase &c : cases) {
        const auto geometry = VKTTextLocatorGeometry::initWithRawGeometryData(c.text);
        EXPECT_EQ(geometry.selectionRects(), c.rects) << c.name;
        EXPECT_EQ(geometry.pageXOffset(), c.xOffset) << c.name;
        EXPECT_EQ(geometry.pageYOffset(), c.yOffset) << c.name;
    }
}

TEST(VKTTextLocatorGeometry, FrameSkipsRectanglesWithoutArea)
{
    // The frame is the union of the rectangles that have an area: 100 by 10 at the top and 40 by
    // 10 below it make 100 by 20. A single rectangle is returned as it is, so one caret keeps its
    // place and height, but two carets leave nothing to unite and give the empty rectangle.
    const struct
    {
        const char *name;
        QList<Rect> rects;
        Rect frame;
    } cases[] = {
        { "no rectangles", {}, Rect() },
        { "one caret", { Rect(5, 6, 0, 10) }, Rect(5, 6, 0, 10) },
        { "the two carets of a wrap", { Rect(0, 0, 0, 10), Rect(50, 20, 0, 10) }, Rect() },
        { "two lines", { Rect(0, 0, 100, 10), Rect(0, 10, 40, 10) }, Rect(0, 0, 100, 20) },
        { "a caret beside a line",
          { Rect(0, 0, 0, 10), Rect(10, 10, 40, 10) },
          Rect(10, 10, 40, 10) },
    };
    for (const auto &c : cases)
        EXPECT_EQ(VKTTextLocatorGeometry(c.rects).frame(), c.frame) << c.name;
}

TEST(VKTHTMLRangeToTextLocatorGeometryMap, KeysAreAllFourFields)
{
    VKTHTMLRangeToTextLocatorGeometryMap map;
    // The two ranges differ only in their end offset, 4 against 5, which must be enough to keep
    // their entries apart.
    const VKTHTMLRange range = VKTHTMLRangeMakeWithTextOffsetsInElement(3, 1, 4);
    const VKTHTMLRange longer = VKTHTMLRangeMakeWithTextOffsetsInElement(3, 1, 5);
    map.insertGeometry(VKTTextLocatorGeometry({ Rect(1, 1, 1, 1) }), range);
    // Inserting under a key already present replaces the geometry, so the count stays 1 and the
    // second rectangle is found.
    map.insertGeometry(VKTTextLocatorGeometry({ Rect(2, 2, 2, 2) }), range);
    EXPECT_EQ(map.count(), 1);
    EXPECT_EQ(map.geometryForRange(range)->selectionRects(), QList { Rect(2, 2, 2, 2) });
    // A range without an entry gives no geometry instead of an empty one; the entry added next is
    // empty and is still found.
    EXPECT_FALSE(map.geometryForRange(longer));
    map.insertGeometry(VKTTextLocatorGeometry(), longer);
    EXPECT_EQ(map.count(), 2);
    // Removing a range that has no entry changes nothing.
    map.removeGeometryForRange(VKTHTMLRangeMakeNone());
    EXPECT_EQ(map.count(), 2);
    map.removeGeometryForRange(range);
    EXPECT_EQ(map.count(), 1);
    EXPECT_TRUE(map.geometryForRange(longer));

    // Element positions (negative offsets) sort before text offsets of the same element.
    const VKTHTMLRangeCompare less;
    EXPECT_TRUE(
        less(VKTHTMLRangeMakeWithElement(3), VKTHTMLRangeMakeInsertionPointAtTextOffset(3, 0)));
    // The element decides before the offset does: offset 9 in element 3 comes before offset 0 in
    // element 4.
    EXPECT_TRUE(less(VKTHTMLRangeMakeInsertionPointAtTextOffset(3, 9),
                     VKTHTMLRangeMakeInsertionPointAtTextOffset(4, 0)));
}

TEST(VKTVerticalExtent, SortsByTopThenBottom)
{
    // Two extents share the top 0, so only their bottoms, 5 and 10, can settle their order.
    QList<VKTVerticalExtent> extents { { 0, 10 }, { 0, 5 }, { -3, 2 } };
    std::sort(extents.begin(), extents.end());
    const QList<std::pair<double, double>> expected { { -3, 2 }, { 0, 5 }, { 0, 10 } };
    for (qsizetype i = 0; i < extents.size(); ++i) {
        EXPECT_EQ(extents[i].top(), expected[i].first);
        EXPECT_EQ(extents[i].bottom(), expected[i].second);
    }
    // The ordering and the equality test have to agree, since equal extents are recognised by
    // either.
    EXPECT_EQ(VKTVerticalExtent(1, 2).compare(VKTVerticalExtent(1, 2)), 0);
    EXPECT_TRUE(VKTVerticalExtent(1, 2).isEqualToExtent(VKTVerticalExtent(1, 2)));
    // Numbers are written with six decimals, and two spaces follow the name.
    EXPECT_EQ(VKTVerticalExtent(1, 2.5).description(),
              u"<VKTVerticalExtent>  {1.000000, 2.500000}"_s);
}

} // namespace

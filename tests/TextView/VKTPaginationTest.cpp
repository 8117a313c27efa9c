/*
 * Checks how a document is divided into pages without cutting through lines of text. The data runs
 * one way: a JSON answer with client rectangles becomes a sorted list of vertical extents, and the
 * pagination uses that list to move a page's lower edge up to the top of a line it would cross.
 * The search for the extents that cross a given height is tested on its own, with index limits.
 * Both conversion and search distinguish an unusable question, which gives no value, from an empty
 * result.
 */
#include "TextView/VKTPagination.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// A page's answer: the whole document's rectangle first, then the given ones.
QJsonArray clientRects(const QList<QPair<double, double>> &rects)
{
    QJsonArray array;
    for (const auto &[top, bottom] : rects)
        array.append(QJsonObject { { u"top"_s, top }, { u"bottom"_s, bottom } });
    return array;
}

// Lines of \a height from \a top, one after another.
QList<QPair<double, double>> lines(int count, double height, double top = 0)
{
    // Each bottom is the next line's top, so the lines touch without overlapping: three lines of
    // 12 are 0 to 12, 12 to 24 and 24 to 36.
    QList<QPair<double, double>> result;
    for (int i = 0; i < count; ++i)
        result.append({ top + i * height, top + (i + 1) * height });
    return result;
}

// Tops and heights are parallel lists with one entry per expected page; each top is the sum of the
// heights before it, so the pages leave no gap.
struct PageCase
{
    const char *name;
    QList<QPair<double, double>> rects; // index 0 is the document's
    // Where the last page ends. With 100.4 and pages of 100 the rest is 0.4, too thin for a page
    // of its own.
    double documentHeight;
    // The most a page may hold; a page gets shorter when its edge moves up.
    double pageHeight;
    QList<double> tops;
    QList<double> heights;
};

TEST(VKTPagination, PagesFromThePagesClientRectangles)
{
    // In the second case the edge at 100 falls into the line from 96 to 108, so the page ends at
    // 96. The next edge, 196, falls into 192 to 204 and moves to 192, and the last page keeps the
    // remaining 12. An extent that starts at the page's own top cannot move the edge: the one from
    // 20 to 150 fills the page from 20 to 120 and goes on in the next.
    const QList<PageCase> cases {
        { "shorter than a page",
          QList<QPair<double, double>> { { 0, 36 } } + lines(3, 12),
          36,
          100,
          { 0 },
          { 36 } },
        { "a break through a line moves up to its top",
          QList<QPair<double, double>> { { 0, 300 } } + lines(25, 12),
          300,
          100,
          { 0, 96, 192, 288 },
          { 96, 96, 96, 12 } },
        { "a break between two lines stays",
          QList<QPair<double, double>> { { 0, 200 } } + lines(20, 10),
          200,
          100,
          { 0, 100 },
          { 100, 100 } },
        // At index 0 a rectangle from 50 to 150 would cross the edge at 100 and cut the first
        // page at 50.
        { "index 0 is not a line",
          QList<QPair<double, double>> { { 50, 150 } } + lines(10, 12),
          120,
          100,
          { 0, 96 },
          { 96, 24 } },
        { "identical rectangles count once",
          QList<QPair<double, double>> {
              { 0, 120 }, { 90, 110 }, { 0, 10 }, { 90, 110 }, { 0, 10 } },
          120,
          100,
          { 0, 90 },
          { 90, 30 } },
        { "a last slice thinner than half a unit is no page",
          QList<QPair<double, double>> { { 0, 100.4 } } + lines(10, 10),
          100.4,
          100,
          { 0 },
          { 100 } },
        { "a picture is not cut",
          QList<QPair<double, double>> { { 0, 200 }, { 0, 20 }, { 20, 150 } },
          200,
          100,
          { 0, 20, 120 },
          { 20, 100, 80 } },
        // The block crosses the first page's cut line at 50 as well as its lower edge: it does
        // not stretch that page down to its bottom.
        { "a block taller than a page beside a line",
          QList<QPair<double, double>> { { 0, 250 }, { 0, 250 }, { 50, 150 } },
          250,
          100,
          { 0, 50, 150 },
          { 50, 100, 100 } },
    };
    for (const PageCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto extents = VKTPagination::extentsOfClientRects(clientRects(c.rects));
        // The extents are dereferenced below, so a missing value has to end the test here.
        ASSERT_TRUE(extents);
        // The last argument is the width, which comes back unchanged on each page.
        const QList<Platform::Rect> pages
            = VKTPagination::paginate(*extents, c.documentHeight, c.pageHeight, 300);
        QList<double> tops, heights;
        for (const Platform::Rect &page : pages) {
            tops.append(page.origin.y);
            heights.append(page.size.height);
            EXPECT_EQ(page.size.width, 300);
        }
        EXPECT_EQ(tops, c.tops);
        EXPECT_EQ(heights, c.heights);
    }
}

TEST(VKTPagination, ClientRectanglesTheExtentsAreReadFrom)
{
    // Anything but an array gives no value, while an empty array is a valid answer without lines.
    EXPECT_FALSE(VKTPagination::extentsOfClientRects(QJsonValue()));
    EXPECT_FALSE(VKTPagination::extentsOfClientRects(QJsonObject()));
    EXPECT_TRUE(VKTPagination::extentsOfClientRects(QJsonArray())->isEmpty());
    // Entries without both numbers are left out; the rest come sorted, each once.
    QJsonArray rects = clientRects({ { 0, 100 }, { 30, 40 }, { 10, 20 }, { 10, 20 } });
    // One entry lacks its bottom and the next is no object at all. With index 0 left out and the
    // repeated 10 to 20 counted once, two of the six entries remain.
    rects.append(QJsonObject { { u"top"_s, 5 } });
    rects.append(u"a string"_s);
    const auto extents = VKTPagination::extentsOfClientRects(rects);
    ASSERT_TRUE(extents);
    ASSERT_EQ(extents->size(), 2);
    EXPECT_TRUE(extents->at(0).isEqualToExtent(VKTVerticalExtent(10, 20)));
    EXPECT_TRUE(extents->at(1).isEqualToExtent(VKTVerticalExtent(30, 40)));
}

TEST(VKTPagination, ExtentsCrossingAHorizontalLine)
{
    // The first three overlap or touch, so that a height can cross several of them, and the gap
    // from 20 to 30 offers one that crosses none.
    const QList<VKTVerticalExtent> extents { { 0, 10 }, { 5, 15 }, { 10, 20 }, { 30, 40 } };
    struct Case
    {
        const char *name;
        double y;
        qsizetype minIndex;
        qsizetype maxIndex;
        // No value for limits that cannot be used, an empty list when nothing is crossed. At
        // height 10 the extents 0 to 10 and 10 to 20 only touch the line, so index 1 alone is
        // found. A maximum beyond the list is accepted, a minimum beyond it is not.
        std::optional<QList<qsizetype>> crossing;
    };
    const QList<Case> cases {
        { "inside two", 7, 0, 3, QList<qsizetype> { 0, 1 } },
        { "an edge is not crossed", 10, 0, 3, QList<qsizetype> { 1 } },
        { "from the minimum index", 12, 2, 3, QList<qsizetype> { 2 } },
        { "up to the maximum index", 12, 0, 1, QList<qsizetype> { 1 } },
        { "a maximum past the list", 35, 0, 100, QList<qsizetype> { 3 } },
        { "the last extent alone", 35, 3, 3, QList<qsizetype> { 3 } },
        { "none crossed", 25, 0, 3, QList<qsizetype> {} },
        { "minimum greater than maximum", 7, 2, 1, std::nullopt },
        { "minimum past the list", 35, 4, 9, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VKTPagination::crossingIndexes(extents, c.y, c.minIndex, c.maxIndex), c.crossing);
    }
    // In an empty list even index 0 lies past the end.
    EXPECT_FALSE(VKTPagination::crossingIndexes({}, 5, 0, 0));
}

} // namespace

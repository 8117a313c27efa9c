// The index of the page's measured layout: carets (two at a wrap), range rectangles, the
// position under a point, and snapshots that break the shape.

#include "TextView/VKTGeometryIndex.h"

#include "TestSupport/TavrelTest.h"

#include <QJsonArray>
#include <QJsonDocument>

using Platform::Rect;
using namespace Qt::StringLiterals;

namespace {

QJsonObject snapshot(const char *texts)
{
    return QJsonDocument::fromJson(QByteArray(R"({"generation": 3, "layout": 7, "texts": )") + texts
                                   + "}")
        .object();
}

// "abcdefghij" wrapping after five units, then "klm"; ten pixels a unit.
const char *twoParagraphs
    = R"([[1, 0, [[0, 10, 0, 50], [10, 10, 5, 50]], [0, 10, 20, 30, 40, 0, 10, 20, 30, 40, 50]],
                                [2, 0, [[30, 10, 0, 30]], [0, 10, 20, 30]]])";

TEST(VKTGeometryIndex, AnswersCaretsRangesAndPoints)
{
    const auto index = VKTGeometryIndex::fromSnapshot(snapshot(twoParagraphs));
    EXPECT_EQ(index.loadGeneration(), 3u);
    EXPECT_EQ(index.layoutGeneration(), 7u);
    EXPECT_EQ(index.caretRects(1, 0, 3), (QList<Rect> { Rect(30, 0, 0, 10) }));
    EXPECT_EQ(index.caretRects(1, 0, 5), (QList<Rect> { Rect(50, 0, 0, 10), Rect(0, 10, 0, 10) }));
    EXPECT_EQ(index.caretRects(1, 0, 10), (QList<Rect> { Rect(50, 10, 0, 10) }));
    EXPECT_TRUE(index.caretRects(1, 0, 11).isEmpty());
    EXPECT_TRUE(index.caretRects(9, 0, 0).isEmpty());
    EXPECT_EQ(index.rectsForRange(VKTEncodedDOMRangeMake(1, 0, 3, 2, 0, 2)),
              (QList<Rect> { Rect(30, 0, 20, 10), Rect(0, 10, 50, 10), Rect(0, 30, 20, 10) }));
    EXPECT_TRUE(index.rectsForRange(VKTEncodedDOMRangeMake(2, 0, 0, 1, 0, 2)).isEmpty());
    EXPECT_EQ(index.rangeForPoint(Platform::Point(14, 3)),
              VKTEncodedDOMRangeMakeInsertionPoint(1, 0, 1));
    EXPECT_EQ(index.rangeForPoint(Platform::Point(500, 15)),
              VKTEncodedDOMRangeMakeInsertionPoint(1, 0, 10));
    EXPECT_EQ(index.rangeForPoint(Platform::Point(0, 900)),
              VKTEncodedDOMRangeMakeInsertionPoint(2, 0, 0));
    EXPECT_TRUE(
        VKTEncodedDOMRangeEqualsNone(VKTGeometryIndex().rangeForPoint(Platform::Point(0, 0))));
}

TEST(VKTGeometryIndex, EntriesThatBreakTheShapeAreLeftOut)
{
    const struct
    {
        const char *name;
        const char *texts;
    } cases[] = {
        { "not an array", R"("x")" },
        { "a short entry", R"([[1, 0, [[0, 10, 0, 5]]]])" },
        { "a negative id", R"([[-1, 0, [[0, 10, 0, 5]], [0, 5]]])" },
        { "an id past 32 bits", R"([[4294967296, 0, [[0, 10, 0, 5]], [0, 5]]])" },
        { "a line not starting at 0", R"([[1, 0, [[0, 10, 1, 5]], [0, 5]]])" },
        { "lines out of order", R"([[1, 0, [[0, 10, 0, 5], [10, 10, 0, 5]], [0, 5, 9]]])" },
        { "a line past the node", R"([[1, 0, [[0, 10, 0, 5], [10, 10, 4, 5]], [0, 5, 9]]])" },
        { "a string among the xs", R"([[1, 0, [[0, 10, 0, 5]], [0, "5"]]])" },
        { "a negative height", R"([[1, 0, [[0, -10, 0, 5]], [0, 5]]])" },
        { "no lines", R"([[1, 0, [], [0, 5]]])" },
    };
    for (const auto &c : cases) {
        const auto index = VKTGeometryIndex::fromSnapshot(snapshot(c.texts));
        EXPECT_TRUE(index.isEmpty()) << c.name;
        EXPECT_TRUE(index.caretRects(1, 0, 0).isEmpty()) << c.name;
    }
    // A node listed twice keeps its first entry.
    const auto twice = VKTGeometryIndex::fromSnapshot(
        snapshot(R"([[1, 0, [[0, 10, 0, 5]], [0, 5]], [1, 0, [[50, 10, 0, 5]], [0, 5]]])"));
    EXPECT_EQ(twice.caretRects(1, 0, 0), (QList<Rect> { Rect(0, 0, 0, 10) }));
}

} // namespace

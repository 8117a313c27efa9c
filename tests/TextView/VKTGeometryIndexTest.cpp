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

// The page's form: integers in 1/64 px, the boundaries as distances from the one before.
QJsonObject compactSnapshot(const char *texts)
{
    return QJsonObject { { u"generation"_s, 3 },
                         { u"layout"_s, 7 },
                         { u"texts"_s, QString::fromLatin1(texts) } };
}

// "abcdefghij" wrapping after five units, then "klm"; ten pixels a unit.
const char *twoParagraphs
    = R"([[1, 0, [[0, 10, 0, 50], [10, 10, 5, 50]], [0, 10, 20, 30, 40, 0, 10, 20, 30, 40, 50]],
                                [2, 0, [[30, 10, 0, 30]], [0, 10, 20, 30]]])";
const char *twoParagraphsCompact = "1,0,2,11,0,640,0,3200,640,640,5,3200,"
                                   "0,640,640,640,640,-2560,640,640,640,640,640,"
                                   "2,0,1,4,1920,640,0,1920,0,640,640,640";

class VKTGeometryIndexForms : public testing::TestWithParam<bool>
{
};

TEST_P(VKTGeometryIndexForms, AnswersCaretsRangesAndPoints)
{
    const auto index = VKTGeometryIndex::fromSnapshot(
        GetParam() ? compactSnapshot(twoParagraphsCompact) : snapshot(twoParagraphs));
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

INSTANTIATE_TEST_SUITE_P(ReadableAndCompact, VKTGeometryIndexForms, testing::Bool());

// In the page's string the counts keep the reading in step past an entry that breaks the
// shape; what cannot be read ends it, the entries before it kept, and no count makes the
// index reserve more than the string could hold.
TEST(VKTGeometryIndex, TheCompactFormKeepsWhatItCouldRead)
{
    const struct
    {
        const char *name;
        const char *texts;
    } unreadable[] = {
        { "empty", "" },
        { "a token that is not an integer", "1,0,1,2,0,640,0,320,0,x20" },
        { "a decimal", "1,0,1,2,0,640,0,320,0,320.5" },
        { "sixteen digits", "1,0,1,2,0,1234567890123456,0,320,0,320" },
        { "sixteen digits with leading zeros", "1,0,1,2,0,0000000000000640,0,320,0,320" },
        { "twenty-five digits", "1,0,1,2,0,640,0,320,0,0999999999999999999999999" },
        { "boundaries adding up past fifteen digits",
          "1,0,1,11,0,640,0,320,0,999999999999999,999999999999999,999999999999999,"
          "999999999999999,999999999999999,999999999999999,999999999999999,999999999999999,"
          "999999999999999,999999999999999" },
        { "a count past the rest", "1,0,1,999999999999,0,640,0,320,0,320" },
        { "a negative count", "1,0,-1,2,0,320" },
        { "cut short", "1,0,1,2,0,640,0,320,0" },
        { "a negative height", "1,0,1,2,0,-640,0,320,0,320" },
        { "an id past 32 bits", "4294967296,0,1,2,0,640,0,320,0,320" },
        { "a second line at the first's unit", "1,0,2,3,0,640,0,320,640,640,0,320,0,160,160" },
    };
    for (const auto &c : unreadable) {
        const auto index = VKTGeometryIndex::fromSnapshot(compactSnapshot(c.texts));
        EXPECT_TRUE(index.isEmpty()) << c.name;
    }
    // Boundaries whose distances add up past what one integer of the string can be are no
    // positions: summed on, they would overflow.
    QString farOff = u"1,0,1,10001,0,640,0,320"_s;
    for (int k = 0; k < 10001; ++k)
        farOff += u",999999999999999"_s;
    EXPECT_TRUE(
        VKTGeometryIndex::fromSnapshot(compactSnapshot(farOff.toLatin1().constData())).isEmpty());
    // A broken entry is skipped and the next one read; an unreadable token after a whole entry
    // keeps that entry.
    const auto skipped = VKTGeometryIndex::fromSnapshot(
        compactSnapshot("1,0,1,2,0,-640,0,320,0,320,2,0,1,2,0,640,0,320,0,320,3,x"));
    EXPECT_TRUE(skipped.caretRects(1, 0, 0).isEmpty());
    EXPECT_EQ(skipped.caretRects(2, 0, 1), (QList<Rect> { Rect(5, 0, 0, 10) }));
    EXPECT_TRUE(skipped.caretRects(3, 0, 0).isEmpty());
    // Sixty-fourths of a pixel, exactly.
    const auto fine = VKTGeometryIndex::fromSnapshot(compactSnapshot("1,0,1,2,33,640,0,65,-33,98"));
    EXPECT_EQ(fine.caretRects(1, 0, 0), (QList<Rect> { Rect(-33 / 64.0, 33 / 64.0, 0, 10) }));
    EXPECT_EQ(fine.caretRects(1, 0, 1), (QList<Rect> { Rect(65 / 64.0, 33 / 64.0, 0, 10) }));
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

namespace {

// A long page comes in parts: the text around the view port first (its band measured whole),
// then the rest in slices, in any order. Three paragraphs ten pixels a line, the second one
// (around the view port) first.
QJsonObject part(qint64 from, qint64 to, const char *texts, bool first = false, int layout = 7)
{
    QJsonObject object {
        { u"generation"_s, 3 }, { u"layout"_s, layout }, { u"texts"_s, QString::fromLatin1(texts) },
        { u"from"_s, from },    { u"to"_s, to },         { u"count"_s, 3 }
    };
    if (first)
        object.insert(u"band"_s, QJsonArray { 95, 205 });
    return object;
}
// "ab" at y 0, "cd" at y 100, "ef" at y 300 (ten pixels a unit, lines ten high).
const char *firstNode = "1,0,1,3,0,640,0,1280,0,640,640";
const char *secondNode = "2,0,1,3,6400,640,0,1280,0,640,640";
const char *thirdNode = "3,0,1,3,19200,640,0,1280,0,640,640";

} // namespace

TEST(VKTGeometryIndexParts, AnswersAsTheWholeMeasurementOnceItsPartsAreIn)
{
    const auto whole = VKTGeometryIndex::fromSnapshot(compactSnapshot(
        QByteArray(QByteArray(firstNode) + ',' + secondNode + ',' + thirdNode).constData()));
    ASSERT_TRUE(whole.isComplete());

    auto index = VKTGeometryIndex::fromSnapshot(part(1, 2, secondNode, true));
    EXPECT_FALSE(index.isComplete());
    EXPECT_EQ(index.nextUnmeasuredRun(), (std::pair<qint64, qint64>(2, 3)));
    // What the band holds is answered; what lies beyond it is not known yet.
    const VKTEncodedDOMRange inside = VKTEncodedDOMRangeMake(2, 0, 0, 2, 0, 2);
    const VKTEncodedDOMRange across = VKTEncodedDOMRangeMake(2, 0, 1, 3, 0, 1);
    const VKTEncodedDOMRange all = VKTEncodedDOMRangeMake(1, 0, 1, 3, 0, 1);
    EXPECT_TRUE(index.answersRange(inside));
    EXPECT_EQ(index.rectsForRange(inside), whole.rectsForRange(inside));
    EXPECT_FALSE(index.answersRange(across));
    EXPECT_FALSE(index.answersRange(VKTEncodedDOMRangeMakeInsertionPoint(3, 0, 0)));
    EXPECT_TRUE(index.answersPoint(Platform::Point(5, 104)));
    EXPECT_EQ(index.rangeForPoint(Platform::Point(5, 104)),
              whole.rangeForPoint(Platform::Point(5, 104)));
    // Inside the band, but nearer its edge than the line found: a line past the edge may be
    // nearer.
    EXPECT_FALSE(index.answersPoint(Platform::Point(5, 180)));
    EXPECT_FALSE(index.answersPoint(Platform::Point(5, 300)));
    EXPECT_FALSE(index.answersPoint(Platform::Point(5, 0)));

    // Parts of another layout, parts that overlap and runs that do not fit are refused.
    EXPECT_FALSE(index.addPart(part(2, 3, thirdNode, false, 8)));
    EXPECT_FALSE(index.addPart(part(1, 3, thirdNode)));
    EXPECT_FALSE(index.addPart(part(2, 4, thirdNode)));
    EXPECT_FALSE(index.addPart(compactSnapshot(thirdNode)));

    ASSERT_TRUE(index.addPart(part(2, 3, thirdNode)));
    EXPECT_TRUE(index.answersRange(across));
    EXPECT_EQ(index.rectsForRange(across), whole.rectsForRange(across));
    // A range with an unmeasured node inside it waits for it.
    EXPECT_FALSE(index.answersRange(all));
    EXPECT_EQ(index.nextUnmeasuredRun(), (std::pair<qint64, qint64>(0, 1)));
    ASSERT_TRUE(index.addPart(part(0, 1, firstNode)));
    EXPECT_TRUE(index.isComplete());
    EXPECT_FALSE(index.nextUnmeasuredRun());
    // The entries are in document order whatever the order their parts came in.
    EXPECT_EQ(index.rectsForRange(all), whole.rectsForRange(all));
    EXPECT_EQ(index.rectsForRange(all).size(), 3);
    for (const double y : { 0.0, 50.0, 104.0, 180.0, 250.0, 900.0 }) {
        EXPECT_TRUE(index.answersPoint(Platform::Point(5, y)));
        EXPECT_EQ(index.rangeForPoint(Platform::Point(5, y)),
                  whole.rangeForPoint(Platform::Point(5, y)))
            << y;
    }
    EXPECT_EQ(index.verticalExtents().size(), whole.verticalExtents().size());
}

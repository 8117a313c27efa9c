// Character lines and text geometry of the PDF lookup table: line grouping in the four reading
// directions with its one-point tolerance and its end rule (a last line of one character is not
// recorded), advances across touching and gapped glyphs, selection and caret rectangles, hit
// tests and the nearest caret location.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Assertions.h"
#include "Positions/VKTPDFLookupTable.h"

using namespace Qt::StringLiterals;
using Platform::Point;
using Platform::Range;
using Platform::Rect;

namespace {

// Builds one-page lookup tables from bare glyph rectangles and checks the lines, rectangles and
// caret positions the table derives from them. Lines are never given as input: the order and
// placement of the glyphs decide them, and the later queries are answered from the same
// rectangles. Heights grow upwards, so a row at 80 lies below a row at 100. Grouping cases list
// the expected lines beside their glyphs, while the other tests use abcdTable or small layouts of
// their own.
std::shared_ptr<VKTPDFLookupTable> tableOfGlyphs(const QList<Rect> &rects)
{
    VKTPDFLookupTable::Page page;
    page.rect = Rect(0, 0, 612, 792);
    for (qsizetype i = 0; i < rects.size(); ++i) {
        // Characters and rectangles are appended in step, so index i means the same glyph in both.
        // The letters start again after z: glyph 26 is another a.
        page.characters.append(QChar(u'a' + char16_t(i % 26)));
        VKTPDFLookupTableAppendRect(page.characterRects, rects[i]);
    }
    return VKTPDFLookupTable::lookupTableWithPages({ page });
}

struct LineLayout
{
    // The layouts below fix the codes: 1 is left to right, 2 right to left, 3 upwards and 4
    // downwards.
    quint64 direction;
    // Start and count of characters, indexed within the page and not within the line: the second
    // row of twoRows is Range(2, 2).
    Range range;
};

struct LineGroupingCase
{
    const char *name;
    QList<Rect> glyphs;
    // Expected lines by line index; empty when the page records none.
    QList<LineLayout> lines;
};

class PDFCharacterLinesGroupingTest : public testing::TestWithParam<LineGroupingCase>
{
};

TEST_P(PDFCharacterLinesGroupingTest, groupsGlyphsIntoLines)
{
    const LineGroupingCase &c = GetParam();
    const auto table = tableOfGlyphs(c.glyphs);
    // Must hold before the loop, since asking for a line past the last one throws.
    ASSERT_EQ(table->numberOfCharacterLinesForPage(0), quint64(c.lines.size()));
    for (qsizetype l = 0; l < c.lines.size(); ++l) {
        EXPECT_EQ(table->characterDirectionForLine(quint64(l), 0), c.lines[l].direction) << l;
        EXPECT_EQ(table->characterRangeForLine(quint64(l), 0), c.lines[l].range) << l;
    }
}

// The tolerance excludes its limit: a glyph at 100.9 joins the baseline at 100, one at 101 starts
// a new line. That case has two glyphs at 101 because a single one at the end would not be
// recorded as a line.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PDFCharacterLinesGroupingTest,
    testing::Values(
        LineGroupingCase { "oneBaseline",
                           { Rect(0, 100, 10, 12), Rect(10, 100, 10, 12), Rect(20, 100, 10, 12) },
                           { { 1, Range(0, 3) } } },
        LineGroupingCase { "twoRows",
                           { Rect(0, 100, 10, 12), Rect(10, 100, 10, 12), Rect(0, 80, 10, 12),
                             Rect(10, 80, 10, 12) },
                           { { 1, Range(0, 2) }, { 1, Range(2, 2) } } },
        // A page number alone on the last row lies in no line.
        LineGroupingCase { "lastRowOfOneCharacter",
                           { Rect(0, 100, 10, 12), Rect(10, 100, 10, 12), Rect(50, 20, 10, 12) },
                           { { 1, Range(0, 2) } } },
        LineGroupingCase { "onlyOneCharacter", { Rect(0, 100, 10, 12) }, {} },
        LineGroupingCase { "stackedDownward",
                           { Rect(50, 300, 10, 12), Rect(50, 288, 10, 12), Rect(50, 276, 10, 12) },
                           { { 4, Range(0, 3) } } },
        LineGroupingCase { "stackedUpward",
                           { Rect(50, 276, 10, 12), Rect(50, 288, 10, 12), Rect(50, 300, 10, 12) },
                           { { 3, Range(0, 3) } } },
        LineGroupingCase { "rightToLeft",
                           { Rect(40, 100, 10, 12), Rect(30, 100, 10, 12), Rect(20, 100, 10, 12) },
                           { { 2, Range(0, 3) } } },
        LineGroupingCase { "slightlyHigherJoins",
                           { Rect(0, 100, 10, 12), Rect(10, 100, 10, 12), Rect(20, 100.9, 10, 12) },
                           { { 1, Range(0, 3) } } },
        LineGroupingCase { "onePointHigherStartsANewLine",
                           { Rect(0, 100, 10, 12), Rect(10, 100, 10, 12), Rect(20, 101, 10, 12),
                             Rect(30, 101, 10, 12) },
                           { { 1, Range(0, 2) }, { 1, Range(2, 2) } } },
        // A glyph of no size stays inside the line that covers its index.
        LineGroupingCase { "zeroSizeGlyphInside",
                           { Rect(0, 100, 10, 12), Rect(), Rect(20, 100, 10, 12) },
                           { { 1, Range(0, 3) } } }),
    [](const testing::TestParamInfo<LineGroupingCase> &info) { return info.param.name; });

// abcd left to right, touching, then a gap before e on the same baseline.
std::shared_ptr<VKTPDFLookupTable> abcdTable()
{
    // Glyph d ends at 40 and e starts at 60, so the line is 70 wide with a gap of 20. The numbers
    // in the tests below depend on these edges.
    return tableOfGlyphs({ Rect(0, 100, 10, 12), Rect(10, 100, 10, 12), Rect(20, 100, 10, 12),
                           Rect(30, 100, 10, 12), Rect(60, 100, 10, 12) });
}

TEST(PDFCharacterLinesTest, lineRectanglesAndBounds)
{
    const auto table = abcdTable();
    // Spans the gap: from the left edge of a at 0 to the right edge of e at 70.
    EXPECT_EQ(table->characterRectForLine(0, 0), Rect(0, 100, 70, 12));
    // The bounds leave out the page's first glyph of non-zero size.
    EXPECT_EQ(table->charactersRectForPage(0), Rect(10, 100, 60, 12));
    // The table has one line and one page, so index 1 is already out of range for both.
    EXPECT_THROW(table->characterRangeForLine(1, 0), Platform::InternalInconsistency);
    EXPECT_THROW(table->numberOfCharacterLinesForPage(1), Platform::InternalInconsistency);
}

TEST(PDFCharacterLinesTest, advances)
{
    const auto table = abcdTable();
    EXPECT_EQ(table->advanceOfCharacter(0, 0, 0), 0);
    // The advance is the distance from the start of the line to the character's left edge, here
    // the width of a.
    EXPECT_EQ(table->advanceOfCharacter(1, 0, 0), 10);
    EXPECT_EQ(table->advanceOfCharacter(4, 0, 0), 60); // the left edge of e, right of d's end
    // One past the last character is allowed and gives the full line width; index 6 is the first
    // to throw.
    EXPECT_EQ(table->advanceOfCharacter(5, 0, 0), 70);
    EXPECT_THROW(table->advanceOfCharacter(6, 0, 0), Platform::InternalInconsistency);
}

TEST(PDFCharacterLinesTest, rectanglesOfARange)
{
    const auto table = abcdTable();
    // Neighbours on a line merge into one rectangle: b and c cover 10 to 30, a width of 20.
    EXPECT_EQ(table->rectsForRange(Range(1, 2), 0, 0), (QList<Rect> { Rect(10, 100, 20, 12) }));
    EXPECT_EQ(table->rectsForRange(Range(0, 5), 0, 0), (QList<Rect> { Rect(0, 100, 70, 12) }));
    EXPECT_EQ(table->rectForRange(Range(3, 2), 0, 0), Rect(30, 100, 40, 12));
    // A range at NotFound counts as no selection and gives an empty list, whereas the range below,
    // whose end 4 + 2 passes the five characters, throws.
    EXPECT_TRUE(table->rectsForRange(Range(Platform::NotFound, 0), 0, 0).isEmpty());
    EXPECT_THROW(table->rectsForRange(Range(4, 2), 0, 0), Platform::InternalInconsistency);

    const auto twoRows = tableOfGlyphs(
        { Rect(0, 100, 10, 12), Rect(10, 100, 10, 12), Rect(0, 80, 10, 12), Rect(10, 80, 10, 12) });
    // A range across rows gives one rectangle per line, here the second glyph of the upper row and
    // the first of the lower.
    EXPECT_EQ(twoRows->rectsForRange(Range(1, 2), 0, 0),
              (QList<Rect> { Rect(10, 100, 10, 12), Rect(0, 80, 10, 12) }));
    // The union of those two: x from 0 to 20, y from 80 to 112, hence a height of 32. It also
    // covers glyphs outside the range.
    EXPECT_EQ(twoRows->rectForRange(Range(1, 2), 0, 0), Rect(0, 80, 20, 32));

    const auto down
        = tableOfGlyphs({ Rect(50, 300, 10, 12), Rect(50, 288, 10, 12), Rect(50, 276, 10, 12) });
    EXPECT_EQ(down->rectsForRange(Range(1, 1), 0, 0), (QList<Rect> { Rect(50, 288, 10, 12) }));
}

TEST(PDFCharacterLinesTest, carets)
{
    const auto table = abcdTable();
    // At 0 with affinity 1 nothing lies before: the left edge of character 0.
    EXPECT_EQ(table->rectsForRange(Range(0, 0), 0, 1), (QList<Rect> { Rect(0, 100, 0, 12) }));
    // Affinity 0 takes the left edge of the character after the caret, affinity 1 the right edge
    // of the one before. As b and c touch at 20, both give the same caret of zero width.
    EXPECT_EQ(table->rectsForRange(Range(2, 0), 0, 0), (QList<Rect> { Rect(20, 100, 0, 12) }));
    EXPECT_EQ(table->rectsForRange(Range(2, 0), 0, 1), (QList<Rect> { Rect(20, 100, 0, 12) }));
    // At the end with affinity 0 nothing lies after: the right edge of the last character.
    EXPECT_EQ(table->rectsForRange(Range(5, 0), 0, 0), (QList<Rect> { Rect(70, 100, 0, 12) }));
    EXPECT_TRUE(tableOfGlyphs({})->rectsForRange(Range(0, 0), 0, 0).isEmpty());
    // A glyph of no size offers no edge to place a caret at, so the page behaves as if it were
    // empty.
    EXPECT_TRUE(tableOfGlyphs({ Rect() })->rectsForRange(Range(0, 0), 0, 0).isEmpty());
    EXPECT_EQ(tableOfGlyphs({})->rectForRange(Range(0, 0), 0, 0), Rect());
}

TEST(PDFCharacterLinesTest, hitTests)
{
    const auto table
        = tableOfGlyphs({ Rect(0, 100, 10, 12), Rect(10, 100, 10, 12), Rect(50, 20, 10, 12) });
    EXPECT_EQ(table->characterAtPoint(Point(12, 105), 0), 1);
    // The point lies on the right edge of glyph 0 and the left edge of glyph 1, and the latter
    // wins. Right edges are outside, so x = 20 below hits nothing.
    EXPECT_EQ(table->characterAtPoint(Point(10, 100), 0), 1); // lower left edges belong to it
    EXPECT_EQ(table->characterAtPoint(Point(20, 105), 0), Platform::NotFound);
    // The page number alone lies in no line: no hit, but a nearest caret location.
    EXPECT_EQ(table->characterAtPoint(Point(55, 25), 0), Platform::NotFound);
    // The glyph spans 50 to 60. Left of its middle at 55 the caret goes before it (2), right of
    // the middle after it (3).
    EXPECT_EQ(table->nearestCharacterLocationAtPoint(Point(54, 26), 0), 2);
    EXPECT_EQ(table->nearestCharacterLocationAtPoint(Point(56, 26), 0), 3);
    EXPECT_EQ(table->nearestCharacterLocationAtPoint(Point(16, 105), 0), 2);
    EXPECT_EQ(table->nearestCharacterLocationAtPoint(Point(5, 200), 0), 0); // above the text
    EXPECT_EQ(tableOfGlyphs({})->nearestCharacterLocationAtPoint(Point(5, 5), 0),
              Platform::NotFound);

    const auto row = abcdTable();
    // Height outweighs x here: the point is nearest to a horizontally, yet below the text the
    // answer is the end, 5.
    EXPECT_EQ(row->nearestCharacterLocationAtPoint(Point(5, 10), 0), 5); // below the text
    // x = 12 is left of b's middle at 15 and gives 1; x = 36 is right of d's middle at 35 and
    // gives 4. The range is 1 to 4, a length of 3, and swapping the points does not change it.
    EXPECT_EQ(row->rangeFromPoint(Point(12, 105), Point(36, 105), 0), Range(1, 3));
    EXPECT_EQ(row->rangeFromPoint(Point(36, 105), Point(12, 105), 0), Range(1, 3));
}

TEST(PDFCharacterLinesTest, imageAtPoint)
{
    VKTPDFLookupTable::Page page;
    // The count is set by hand and has to match the two rectangles appended next.
    page.numberOfImages = 2;
    VKTPDFLookupTableAppendRect(page.imageRects, Rect(0, 0, 100, 100));
    VKTPDFLookupTableAppendRect(page.imageRects, Rect(50, 50, 100, 100));
    const auto table = VKTPDFLookupTable::lookupTableWithPages({ page });
    // The point lies in both images, which overlap from 50 to 100, and the lower index is
    // returned.
    EXPECT_EQ(table->imageAtPoint(Point(60, 60), 0), 0);
    EXPECT_EQ(table->imageAtPoint(Point(120, 120), 0), 1);
    EXPECT_EQ(table->imageAtPoint(Point(200, 5), 0), Platform::NotFound);
}

TEST(PDFCharacterLinesTest, enumerationStopsWhenAsked)
{
    const auto table
        = tableOfGlyphs({ Rect(0, 100, 10, 12), Rect(10, 100, 10, 12), Rect(0, 80, 10, 12),
                          Rect(10, 80, 10, 12), Rect(0, 60, 10, 12), Rect(10, 60, 10, 12) });
    QList<quint64> seen;
    table->enumerateCharacterLinesWithRange(
        Range(1, 4), 0,
        [&](quint64 line, quint64, Range, bool &, const Rect &) { seen.append(line); });
    // Characters 1 to 4 touch the first and last rows in one glyph each, and a line touched in
    // part is still reported.
    EXPECT_EQ(seen, (QList<quint64> { 0, 1, 2 }));
    seen.clear();
    table->enumerateCharacterLinesWithRange(
        Range(0, 6), 0, [&](quint64 line, quint64, Range, bool &stop, const Rect &) {
            seen.append(line);
            stop = line == 1;
        });
    EXPECT_EQ(seen, (QList<quint64> { 0, 1 }));
    // An empty callback is refused with an exception even though the range itself is valid.
    EXPECT_THROW(table->enumerateCharacterLinesWithRange(Range(0, 1), 0, nullptr),
                 Platform::InternalInconsistency);
}

} // namespace

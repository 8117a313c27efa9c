// The texts and places of a co-occurrence cell: its text for counts, coefficients and both;
// its text frame and the ring's square; the tool tip; the header height and suffix width; the
// fitted column width; which selections lie in the grid and which arrow moves are allowed,
// including no selection at the largest signed integer.

#include "TestSupport/TavrelTest.h"

#include "AnalysisTables/VKTTagCooccurrenceCellFormat.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

namespace Format = VKTTagCooccurrenceCellFormat;

struct CellTextCase
{
    qint64 pairs;
    double coefficient;
    bool counts, coefficients;
    const char *text;
};

TEST(CooccurrenceCellFormat, CellTexts)
{
    const CellTextCase cases[] = {
        { 12, 0.354, true, false, "12" },
        { 12, 0.354, false, true, "0.35" },
        { 12, 0.354, true, true, "12 (0.35)" },
        { 9, 9.0, true, true, "9 (9.00)" },
        { 0, 0, true, true, "" },
        { 0, 0, true, false, "" },
    };
    for (const CellTextCase &c : cases) {
        EXPECT_EQ(Format::cellText(c.pairs, c.coefficient, c.counts, c.coefficients),
                  QString::fromUtf8(c.text))
            << c.pairs << " " << c.counts << c.coefficients;
    }
}

TEST(CooccurrenceCellFormat, TextFrameAndRing)
{
    const QRectF cell(10, 20, 121, 24);
    // Counts only: the text ends just right of the middle, centred on a text 14 high.
    EXPECT_EQ(Format::textFrame(cell, 14, false), QRectF(10, 25, 63, 14));
    // Coefficients: room for the ring, which lies 2 right of the text frame.
    const QRectF narrowed = Format::textFrame(cell, 14, true);
    EXPECT_EQ(narrowed, QRectF(10, 25, 101, 14));
    EXPECT_EQ(Format::ringSquare(narrowed, 14), QRectF(113, 25, 14, 14));
    EXPECT_EQ(Format::ringHole(QRectF(113, 25, 14, 14)), QRectF(117, 29, 6, 6));
}

TEST(CooccurrenceCellFormat, HeadingsAndToolTips)
{
    EXPECT_EQ(Format::cellToolTip(u"Anger"_s, u"Joy"_s), u"Anger \u2013\nJoy"_s);
    EXPECT_EQ(Format::headerHeight(true), 46);
    EXPECT_EQ(Format::headerHeight(false), 25);
    EXPECT_EQ(Format::suffixColumnWidth(17.2, true), 22);
    EXPECT_EQ(Format::suffixColumnWidth(0, true), 0);
    EXPECT_EQ(Format::suffixColumnWidth(17.2, false), 0);
    EXPECT_EQ(Format::fittedColumnWidth(100, 60, 500), 108);
    EXPECT_EQ(Format::fittedColumnWidth(20, 60, 500), 60);
    EXPECT_EQ(Format::fittedColumnWidth(600, 60, 500), 500);
}

TEST(CooccurrenceCellFormat, SelectionInTheGridAndArrowMoves)
{
    constexpr qint64 none = std::numeric_limits<qint64>::max();
    EXPECT_TRUE(Format::isCellInGrid(0, 0, 3, 2));
    EXPECT_TRUE(Format::isCellInGrid(2, 1, 3, 2));
    EXPECT_FALSE(Format::isCellInGrid(3, 0, 3, 2));
    EXPECT_FALSE(Format::isCellInGrid(0, 2, 3, 2));
    EXPECT_FALSE(Format::isCellInGrid(-1, 0, 3, 2));
    EXPECT_FALSE(Format::isCellInGrid(none, none, 3, 2));
    // After a recomputation with fewer columns the old selection lies outside.
    EXPECT_FALSE(Format::isCellInGrid(0, 4, 3, 2));

    EXPECT_FALSE(Format::canMoveLeft(0));
    EXPECT_TRUE(Format::canMoveLeft(1));
    EXPECT_TRUE(Format::canMoveRight(0, 2));
    EXPECT_FALSE(Format::canMoveRight(1, 2));
    EXPECT_FALSE(Format::canMoveRight(none, 2));
    EXPECT_FALSE(Format::canMoveRight(none, std::numeric_limits<quint64>::max()));
}

} // namespace

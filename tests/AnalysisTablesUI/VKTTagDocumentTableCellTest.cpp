// The code-document table cell drawn offscreen: which numbers it shows where, the fixed texts
// near 100 % and 0 %, presence marks, and its backgrounds for empty, total and selected cells.

#include "AnalysisTablesUI/VKTTagDocumentTableCell.h"
#include "Common/VKTInterfaceColor.h"

#include "TestSupport/TavrelTest.h"

#include <QImage>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// What one drawing left behind: the text of each quadrant, the presence text kept apart from them,
// and one background pixel.
struct DrawnCell
{
    // Index 0 holds the absolute frequency, 1 the row-relative, 2 the column-relative and 3 the
    // table-relative one.
    QString texts[4];
    QString binary;
    QColor background;
};

// Sets up a fresh cell, draws it once into an image and reads back what it drew. With std::nullopt
// the cell gets no object value at all, which is a different case from a value of zeros.
DrawnCell drawCell(const std::optional<VKTTagDocumentTableCellValue> &value,
                   const VKTTagDocumentTableCell::Flags &flags, bool total, bool selected = false)
{
    VKTTagDocumentTableCell cell;
    // A fixed locale keeps the expected "60.00%" and "4.50" independent of the machine's decimal
    // separator.
    cell.setLocale(u"en_US"_s);
    cell.setFlags(flags);
    cell.setTotal(total);
    cell.setSelected(selected);
    if (value)
        cell.setObjectValue(QVariant::fromValue(*value));
    QImage image(125, 36, QImage::Format_ARGB32);
    // Magenta shows up in the background comparison if the cell leaves the sampled pixel
    // unpainted.
    image.fill(Qt::magenta);
    {
        // The painter lives in its own block so that it has finished with the image before a pixel
        // is read.
        QPainter painter(&image);
        cell.drawWithFrame(painter, Platform::Rect(0, 0, 125, 36), nullptr);
    }
    DrawnCell drawn;
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        drawn.texts[quadrant] = cell.drawnText(quadrant);
    drawn.binary = cell.drawnBinaryText();
    // The pixel near the corner stands for the whole background.
    drawn.background = image.pixelColor(1, 1);
    return drawn;
}

// Sets the four frequency switches only; normalized and binarized keep their defaults until a test
// sets them.
VKTTagDocumentTableCell::Flags shown(bool absolute, bool row, bool column, bool table)
{
    VKTTagDocumentTableCell::Flags flags;
    flags.showsAbsoluteFrequency = absolute;
    flags.showsRowRelativeFrequency = row;
    flags.showsColumnRelativeFrequency = column;
    flags.showsTableRelativeFrequency = table;
    return flags;
}

TEST(TagDocumentTableCell, ShowsTheSwitchedOnFrequenciesInTheirQuadrants)
{
    struct Case
    {
        const char *name;
        VKTTagDocumentTableCellValue value;
        VKTTagDocumentTableCell::Flags flags;
        bool total;
        QString texts[4];
        QColor background;
    };
    // In order: absolute, row-relative, column-relative and table-relative frequency, then the
    // count that a presence total shows.
    const VKTTagDocumentTableCellValue some { 3, 0.6, 0.75, 0.25, 1 };
    const QColor plain = VKTInterfaceColor::analysisTableCellBackground();
    const QColor totals = VKTInterfaceColor::analysisTableTotalsBackground();
    const QColor empty = VKTInterfaceColor::analysisTableEmptyCellBackground();
    // A zero cell is blank with the empty background even when its last field is 1, while a total
    // writes its zeros out. Near the limits the fixed texts replace decimals: 0.99995 gives "100
    // %" and 0.00005 gives "0 %", not "0.01%" or "0.00%".
    const Case cases[] = {
        { "all four",
          some,
          shown(true, true, true, true),
          false,
          { u"3"_s, u"60.00%"_s, u"75.00%"_s, u"25.00%"_s },
          plain },
        { "absolute and table-relative",
          some,
          shown(true, false, false, true),
          false,
          { u"3"_s, {}, {}, u"25.00%"_s },
          plain },
        { "all zero but presence: empty and blank",
          { 0, 0, 0, 0, 1 },
          shown(true, true, false, false),
          false,
          {},
          empty },
        { "a total of zeros shows them",
          {},
          shown(true, true, false, false),
          true,
          { u"0"_s, u"0 %"_s, {}, {} },
          totals },
        { "near one and near zero",
          { 0.99995, 0.99995, 0.00005, 0.5, 1 },
          shown(true, true, true, false),
          false,
          { u"1"_s, u"100 %"_s, u"0 %"_s, {} },
          plain },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const DrawnCell drawn = drawCell(test.value, test.flags, test.total);
        for (int quadrant = 0; quadrant < 4; ++quadrant)
            EXPECT_EQ(drawn.texts[quadrant], test.texts[quadrant]) << "quadrant " << quadrant;
        // rgb() leaves alpha and the colour's internal representation out of the comparison.
        EXPECT_EQ(drawn.background.rgb(), test.background.rgb());
    }
}

TEST(TagDocumentTableCell, NormalisedCountsShowDecimals)
{
    VKTTagDocumentTableCell::Flags flags = shown(true, false, false, false);
    flags.normalized = true;
    EXPECT_EQ(drawCell(VKTTagDocumentTableCellValue { 4.5, 0, 0, 0, 1 }, flags, false).texts[0],
              u"4.50"_s);
}

TEST(TagDocumentTableCell, PresenceShowsADotOrATotalsCount)
{
    VKTTagDocumentTableCell::Flags flags = shown(true, true, false, false);
    flags.binarized = true;
    const DrawnCell cell = drawCell(VKTTagDocumentTableCellValue { 2, 0.5, 0, 0, 1 }, flags, false);
    EXPECT_EQ(cell.binary, u"\u2B24"_s);
    EXPECT_TRUE(cell.texts[0].isEmpty()) << "presence replaces the other values";
    // The total takes its number from the last field, 3, and not from the absolute frequency, 5.
    EXPECT_EQ(drawCell(VKTTagDocumentTableCellValue { 5, 1, 0, 0, 3 }, flags, true).binary, u"3"_s);
}

TEST(TagDocumentTableCell, WithoutAValueOnlyTheBackgroundIsDrawn)
{
    // All four frequencies are switched on, so the blank text comes from the absent value and not
    // from the flags.
    const DrawnCell drawn = drawCell(std::nullopt, shown(true, true, true, true), false);
    EXPECT_EQ(drawn.background.rgb(), VKTInterfaceColor::analysisTableEmptyCellBackground().rgb());
    EXPECT_TRUE(drawn.texts[0].isEmpty());
    // Selected without focus in a table: the secondary selection colour, numbers drawn on it.
    const DrawnCell selected = drawCell(VKTTagDocumentTableCellValue { 1, 1, 1, 1, 1 },
                                        shown(true, false, false, false), false, true);
    EXPECT_EQ(selected.background.rgb(), VKTInterfaceColor::secondarySelectedControl().rgb());
    EXPECT_EQ(selected.texts[0], u"1"_s);
}

} // namespace

// The texts and places of a code-document cell's numbers: the number styles of absolute,
// normalised and relative values in en_US, the fixed texts near 100 % and 0 % (never for the
// absolute quadrant), the binary texts, the quadrant frames on one and two lines, and what
// counts as an empty cell.

#include "TestSupport/TavrelTest.h"

#include "AnalysisTables/VKTTagDocumentTableCellFormat.h"
#include "AnalysisTables/VKTTagDocumentTableCellValue.h"

using namespace Qt::StringLiterals;

namespace {

namespace Format = VKTTagDocumentTableCellFormat;

struct TextCase
{
    int quadrant;
    double frequency;
    bool normalized;
    const char *text;
};

TEST(TagDocumentCellFormat, FrequencyTexts)
{
    const TextCase cases[] = {
        { 0, 3, false, "3" },
        { 0, 1234, false, "1234" },
        { 0, 0.99995, false, "1" },
        { 0, 0.00005, true, "0.00" },
        { 0, 4.5, true, "4.50" },
        { 0, 1.33333, true, "1.333" },
        { 0, 1234.5, true, "1,234.50" },
        { 1, 0.125, false, "12.50%" },
        { 3, 0.5, true, "50.00%" },
        { 2, 0.33333, false, "33.33%" },
        { 1, 0.99995, false, "100 %" },
        { 2, 1, false, "100 %" },
        { 3, 0.00005, false, "0 %" },
        { 1, 0, true, "0 %" },
    };
    for (const TextCase &c : cases) {
        EXPECT_EQ(Format::frequencyText(c.quadrant, c.frequency, c.normalized, u"en_US"_s),
                  QString::fromUtf8(c.text))
            << c.quadrant << " " << c.frequency << " " << c.normalized;
    }
}

TEST(TagDocumentCellFormat, StylesAndBinaryTexts)
{
    using Style = Format::FrequencyStyle;
    EXPECT_EQ(Format::frequencyFormatterStyleRelative(true, true), Style::Percent);
    EXPECT_EQ(Format::frequencyFormatterStyleRelative(false, true), Style::Decimal);
    EXPECT_EQ(Format::frequencyFormatterStyleRelative(false, false), Style::None);
    EXPECT_EQ(Format::frequencyFormatterRelative(false, false).minimumFractionDigits(), 0);
    EXPECT_EQ(Format::frequencyFormatterRelative(true, false).minimumFractionDigits(), 2);
    EXPECT_EQ(Format::frequencyFormatterRelative(false, true).minimumFractionDigits(), 2);

    EXPECT_EQ(Format::binaryText(1, true, u"en_US"_s), u"\u2B24"_s);
    EXPECT_EQ(Format::binaryText(0, true, u"en_US"_s), QString());
    EXPECT_EQ(Format::binaryText(3, false, u"en_US"_s), u"3"_s);
    EXPECT_EQ(Format::binaryText(0, false, u"en_US"_s), u"0"_s);
}

TEST(TagDocumentCellFormat, QuadrantFrames)
{
    Format::CellFlags flags;
    flags.showsAbsoluteFrequency = true;
    flags.showsTableRelativeFrequency = true;
    EXPECT_TRUE(Format::showsBothLines(flags));
    EXPECT_TRUE(Format::shouldDrawQuadrant(0, flags));
    EXPECT_FALSE(Format::shouldDrawQuadrant(1, flags));
    EXPECT_TRUE(Format::shouldDrawQuadrant(3, flags));
    EXPECT_FALSE(Format::shouldDrawQuadrant(4, flags));
    EXPECT_FALSE(Format::shouldDrawQuadrant(-1, flags));

    // Two lines in a cell of 101 × 36 at (10, 20): halves 51 wide, the right one from 60;
    // lines at 22 and 37, 18 high.
    const QRectF cell(10, 20, 101, 36);
    EXPECT_EQ(Format::frameForQuadrant(0, cell, true), QRectF(10, 22, 51, 18));
    EXPECT_EQ(Format::frameForQuadrant(1, cell, true), QRectF(60, 22, 51, 18));
    EXPECT_EQ(Format::frameForQuadrant(2, cell, true), QRectF(10, 37, 51, 18));
    EXPECT_EQ(Format::frameForQuadrant(3, cell, true), QRectF(60, 37, 51, 18));

    // Only the column-relative value: one line, in the left half, 4 points below the top.
    Format::CellFlags column;
    column.showsColumnRelativeFrequency = true;
    EXPECT_FALSE(Format::showsBothLines(column));
    const QRectF line(10, 20, 101, 24);
    EXPECT_EQ(Format::frameForQuadrant(2, line, false), QRectF(10, 24, 51, 24));
    EXPECT_EQ(Format::frameForQuadrant(3, line, false), QRectF(60, 24, 51, 24));
}

TEST(TagDocumentCellFormat, QuadrantFrequenciesAndEmptyValues)
{
    VKTTagDocumentTableCellValue value;
    value.binaryFrequency = 1;
    // The binary frequency alone does not make a cell non-empty.
    EXPECT_TRUE(Format::isEmptyValue(value));
    value.tableRelativeFrequency = 0.25;
    EXPECT_FALSE(Format::isEmptyValue(value));
    value.absoluteFrequency = 2;
    value.rowRelativeFrequency = 0.5;
    value.columnRelativeFrequency = 0.75;
    EXPECT_EQ(Format::frequencyForQuadrant(0, value), 2);
    EXPECT_EQ(Format::frequencyForQuadrant(1, value), 0.5);
    EXPECT_EQ(Format::frequencyForQuadrant(2, value), 0.75);
    EXPECT_EQ(Format::frequencyForQuadrant(3, value), 0.25);
    EXPECT_EQ(Format::frequencyForQuadrant(7, value), 0);
    EXPECT_EQ(value.description(),
              u"VKTTagDocumentTableCellValue  abs 2.000000, row 0.500000, "
              u"col 0.750000, tbl 0.250000"_s);
}

} // namespace

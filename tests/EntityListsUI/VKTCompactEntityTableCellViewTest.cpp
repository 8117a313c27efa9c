// The compact entity cell on its own: where its parts lie for what it shows, the colours of its
// text on plain and selected rows, and the icon a dimmed row shows.

#include "TestSupport/ImageFixtures.h"
#include "TestSupport/TavrelTest.h"

#include "Common/VKTInterfaceColor.h"
#include "EntityListsUI/VKTCompactEntityTableCellView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;
using Platform::Rect;

namespace {

// A solid fill makes two icons of different colours compare unequal, since QImage compares
// contents, and lets one sampled pixel tell which icon was painted.
QImage icon(QColor color)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The expected frames add up from the left. A colour bar takes 0 to 6 and the next part starts at
// 8; without one the lead is 4. An icon takes 16 and a gap of 2, so the name starts at 8 + 16 + 2
// = 26 with a bar and at 4 + 16 + 2 = 22 without. It then runs to the right edge: 200 - 26 = 174.
TEST(CompactEntityCell, PartsLieFromTheLeftAndTheNameTakesTheRest)
{
    const Rect bounds(0, 0, 200, 18);
    // A default QColor is invalid and means no bar, while Qt::transparent is a valid colour and so
    // still reserves the bar's room. An invalid number hides the number, and a numberWidth of 0
    // means that no common width is set.
    struct Case
    {
        const char *name;
        QColor color;
        bool icon;
        QVariant number;
        double numberWidth;
        Rect colorView, imageView, nameTextField;
    };
    // A part that is not shown has the null rectangle as its frame, so the comparison also fails
    // for a hidden part that is given a place.
    const Rect none = Rect::null();
    const Case cases[] = {
        { "nothing but the name", {}, false, {}, 0, none, none, Rect(4, 2, 196, 14) },
        { "a colour bar", Qt::red, false, {}, 0, Rect(0, 0, 6, 18), none, Rect(8, 2, 192, 14) },
        { "a clear colour keeps its room",
          Qt::transparent,
          true,
          {},
          0,
          Rect(0, 0, 6, 18),
          Rect(8, 0, 16, 18),
          Rect(26, 2, 174, 14) },
        { "an icon without colour",
          {},
          true,
          {},
          0,
          none,
          Rect(4, 0, 16, 18),
          Rect(22, 2, 178, 14) },
        { "a common number width",
          {},
          true,
          u"12"_s,
          30,
          none,
          Rect(4, 0, 16, 18),
          Rect(52, 2, 148, 14) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VKTCompactEntityTableCellView cell;
        cell.setColor(c.color);
        cell.setIconImage(c.icon ? icon(Qt::blue) : QImage());
        cell.setNumberObject(c.number);
        // The common width replaces the number's own measure: with an icon the number starts at
        // 22, so a width of 30 puts the name at 52 and leaves it 200 - 52 = 148.
        cell.setNumberWidth(c.numberWidth);
        const auto layout = cell.resizeSubviews(bounds);
        EXPECT_EQ(layout.colorView, c.colorView) << layout.colorView.toString().toStdString();
        EXPECT_EQ(layout.imageView, c.imageView) << layout.imageView.toString().toStdString();
        EXPECT_EQ(layout.nameTextField, c.nameTextField)
            << layout.nameTextField.toString().toStdString();
        // The field editor goes over the name.
        EXPECT_EQ(cell.drawingRectForBounds(bounds), c.nameTextField);
    }
}

// With no common width set, the number and the suffix each take the width of their own text. The
// suffix is laid against the right edge, and the name gets what remains after the lead of 4: 200 -
// 4 - number - suffix.
TEST(CompactEntityCell, NumberAndSuffixMeasureThemselvesWithoutACommonWidth)
{
    VKTCompactEntityTableCellView cell;
    cell.setNumberObject(u"3:104"_s);
    cell.setSuffixObject(7);
    // The caller owns this cell and may change its text freely. One copy measures both texts,
    // which holds only while number and suffix share a font.
    std::unique_ptr<Platform::TextFieldCell> measure = cell.numberTextFieldCell();
    measure->setStringValue(u"3:104"_s);
    // Widths are rounded up to whole points, so a text 20.3 wide would take 21 and is never cut by
    // its own frame.
    const double number = std::ceil(measure->cellSize().width);
    measure->setStringValue(u"7"_s);
    const double suffix = std::ceil(measure->cellSize().width);
    const auto layout = cell.resizeSubviews(Rect(0, 0, 200, 18));
    EXPECT_EQ(layout.numberTextField, Rect(4, 2, number, 14));
    EXPECT_EQ(layout.suffixTextField, Rect(200 - suffix, 2, suffix, 14));
    EXPECT_EQ(layout.nameTextField, Rect(4 + number, 2, 196 - number - suffix, 14));
    // The measuring copy leaves the cell's own number alone.
    EXPECT_EQ(cell.numberObject(), QVariant(u"3:104"_s));

    // Without a value a part is hidden and its room is the name's.
    cell.setNumberObject({});
    cell.setSuffixObject({});
    const auto bare = cell.resizeSubviews(Rect(0, 0, 200, 18));
    EXPECT_TRUE(bare.numberTextField.isNull());
    EXPECT_TRUE(bare.suffixTextField.isNull());
    EXPECT_EQ(bare.nameTextField, Rect(4, 2, 196, 14));
}

// Checks the gap twice: the frames must touch exactly, and the painted pixels must still show
// clear columns between the texts. Frames alone could not show a text drawn right up to its edge.
TEST(CompactEntityCell, TheNameStartsAfterTheNumbersTextWithAGap)
{
    const Rect bounds(0, 0, 240, 18);
    // Measures with a new cell, so the expected widths don't depend on the state of the cell under
    // test.
    const auto measured = [](const QString &text) {
        VKTCompactEntityTableCellView cell;
        std::unique_ptr<Platform::TextFieldCell> measure = cell.numberTextFieldCell();
        measure->setStringValue(text);
        return std::ceil(measure->cellSize().width);
    };
    struct Case
    {
        const char *name;
        QVariant number;
        double numberWidth;
        QVariant suffix;
        bool selected;
    };
    // In the second case the number is 1 but the width is that of "66": the name must start after
    // the room for two digits, not after the single digit, so that names line up down a list.
    const Case cases[] = {
        { "a quotation's own number", u"1:1"_s, 0, {}, false },
        { "a document under the common width of two digits", 1, measured(u"66"_s), {}, false },
        { "a number and a suffix", 12, 0, 3, false },
        { "on a selected row", u"1:1"_s, 0, 7, true },
        { "no number", {}, 0, 5, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VKTCompactEntityTableCellView cell;
        cell.setNumberObject(c.number);
        cell.setNumberWidth(c.numberWidth);
        cell.setSuffixObject(c.suffix);
        cell.setNameString(u"I trust Document"_s);
        cell.setBackgroundStyle(c.selected ? Platform::CellBackgroundStyleDark
                                           : Platform::CellBackgroundStyleNormal);
        const auto layout = cell.resizeSubviews(bounds);
        const Rect name = layout.nameTextField;
        // The frames touch: the gap is the fields' own margins.
        if (c.number.isValid()) {
            // The same choice the cell has to make: a positive common width wins, and 0 falls back
            // to the number's own text.
            const double width = c.numberWidth > 0 ? c.numberWidth : measured(c.number.toString());
            EXPECT_EQ(layout.numberTextField, Rect(4, 2, width, 14));
            EXPECT_EQ(name.minX(), 4 + width);
        } else {
            EXPECT_TRUE(layout.numberTextField.isNull());
            EXPECT_EQ(name.minX(), 4);
        }
        if (c.suffix.isValid()) {
            const double width = measured(c.suffix.toString());
            EXPECT_EQ(layout.suffixTextField, Rect(240 - width, 2, width, 14));
            EXPECT_EQ(name.maxX(), 240 - width);
        }

        // The canvas is filled with the very colour that inkedColumns is told to ignore; if the
        // two differed, bare background would count as text.
        const QColor background = c.selected ? QColor(Qt::black) : QColor(Qt::white);
        QImage canvas(240, 18, QImage::Format_ARGB32);
        canvas.fill(background);
        QPainter painter(&canvas);
        cell.drawWithFrame(painter, bounds, nullptr);
        // Painting has to end before the image's pixels are read.
        painter.end();
        // The search is limited to the name's own frame. The frame edges are whole numbers because
        // the widths were rounded up, so the casts to int lose nothing and neighbouring searches
        // don't overlap.
        const auto nameInk
            = TavrelTest::inkedColumns(canvas, background, int(name.minX()), int(name.maxX()));
        // The margins below mean something only if text was found, hence an assertion that stops
        // the test.
        ASSERT_GE(nameInk.first, 0);
        // The name's text keeps its margin from the number's frame...
        EXPECT_GE(nameInk.first, name.minX() + 2);
        if (c.number.isValid()) {
            const auto numberInk
                = TavrelTest::inkedColumns(canvas, background, 0, int(name.minX()));
            ASSERT_GE(numberInk.first, 0);
            // ...and the number's text its own from the name's frame: at least three clear
            // columns lie between the two texts.
            EXPECT_LE(numberInk.second, name.minX() - 2);
            // Follows from the two margins: with the name's frame at 30, the number's ink ends at
            // 28 at the latest and the name's begins at 32 at the earliest, leaving columns 29 to
            // 31 clear.
            EXPECT_GE(nameInk.first - numberInk.second, 4);
        }
        if (c.suffix.isValid()) {
            const auto suffixInk
                = TavrelTest::inkedColumns(canvas, background, int(name.maxX()), 240);
            ASSERT_GE(suffixInk.first, 0);
            // The canvas ends at column 239, so ink up to 238 leaves at least the last column
            // clear.
            EXPECT_LE(suffixInk.second, 240 - 2);
        }
    }
}

// A field is the row less 2 points above and below, so a row of 18 leaves 14 for a line of text
// and one of 20 leaves 16. A font taller than that would be clipped.
TEST(CompactEntityCell, ALineOfEveryFieldFitsTheRowsTheCellIsShownIn)
{
    // Compact lists and the explorer have rows of 18 points, the inspectors' tables 20.
    for (const double rowHeight : { 18.0, 20.0 }) {
        SCOPED_TRACE(rowHeight);
        VKTCompactEntityTableCellView cell;
        cell.setNumberObject(u"12:7"_s);
        cell.setSuffixObject(3);
        const auto layout = cell.resizeSubviews(Rect(0, 0, 200, rowHeight));
        EXPECT_EQ(layout.nameTextField.height(), rowHeight - 4);
        // Highlighting changes the name's weight, and a bold face may have other metrics, so both
        // are held to the same height.
        for (const bool highlighted : { false, true }) {
            cell.setHighlighted(highlighted);
            EXPECT_LE(QFontMetricsF(cell.nameFont()).height(), layout.nameTextField.height());
        }
        const QFont number = cell.numberTextFieldCell()->font();
        EXPECT_LE(QFontMetricsF(number).height(), layout.numberTextField.height());
        EXPECT_LE(QFontMetricsF(number).height(), layout.suffixTextField.height());
    }
}

// The fields' fonts are 2 points smaller than the application's: 10 gives 8 and 14 gives 12.
TEST(CompactEntityCell, FieldsTakeTheSmallControlSizeOfTheApplicationFont)
{
    const QFont saved = QApplication::font();
    for (const double points : { 10.0, 14.0 }) {
        SCOPED_TRACE(points);
        QFont font = saved;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        // Made after the application font is set, so that the cell cannot have picked up the font
        // of the previous round.
        VKTCompactEntityTableCellView cell;
        EXPECT_EQ(cell.numberTextFieldCell()->font().pointSizeF(), points - 2);
        EXPECT_EQ(cell.nameFont().pointSizeF(), points - 2);
    }
    // The application font is shared by the whole process, so later tests would measure with 14
    // points if it stayed changed. The checks above are EXPECTs, which don't return early, so this
    // line is reached even when one fails.
    QApplication::setFont(saved);
}

// The cases fix which state wins: a selected row overrides dimming, and ad hoc overrides dimming.
// Name and number share one colour, while the suffix stays the lighter grey whatever the entity's
// state and changes only on a selected row.
TEST(CompactEntityCell, TextColoursFollowDimmingAdHocAndTheRowsBackground)
{
    const QColor control = VKTInterfaceColor::controlText();
    const QColor grey4 = VKTInterfaceColor::calibratedWhite_0_4_alpha_1_0();
    const QColor grey5 = VKTInterfaceColor::calibratedWhite_0_5_alpha_1_0();
    const QColor adHoc = VKTInterfaceColor::adHocNetworkListing();
    struct Case
    {
        const char *name;
        bool dimmed, adHoc, selected;
        QColor text, suffix;
    };
    const Case cases[] = {
        { "plain", false, false, false, control, grey5 },
        { "dimmed", true, false, false, grey4, grey5 },
        { "dimmed on a selected row", true, false, true, control, control },
        { "ad hoc", false, true, false, adHoc, grey5 },
        { "ad hoc and dimmed", true, true, false, adHoc, grey5 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VKTCompactEntityTableCellView cell;
        cell.setAdHoc(c.adHoc);
        cell.setDimmed(c.dimmed);
        cell.setBackgroundStyle(c.selected ? Platform::CellBackgroundStyleDark
                                           : Platform::CellBackgroundStyleNormal);
        EXPECT_EQ(cell.nameTextColor(), c.text);
        EXPECT_EQ(cell.numberTextColor(), c.text);
        EXPECT_EQ(cell.suffixTextColor(), c.suffix);
    }
}

// Dimming swaps the icon only once a disabled one has been set; until then the enabled icon stays,
// so a dimmed row is not left without a picture. Highlighting changes the weight but not the size,
// so the name stays in step with the number.
TEST(CompactEntityCell, HighlightBoldsTheNameAndDimmingShowsTheDisabledIcon)
{
    VKTCompactEntityTableCellView cell;
    EXPECT_EQ(cell.nameFont().weight(), QFont::Normal);
    cell.setHighlighted(true);
    EXPECT_EQ(cell.nameFont().weight(), QFont::Bold);
    EXPECT_EQ(cell.nameFont().pointSizeF(), cell.numberTextFieldCell()->font().pointSizeF());

    const QImage enabled = icon(Qt::blue);
    const QImage disabled = icon(Qt::gray);
    cell.setIconImage(enabled);
    cell.setDimmed(true);
    EXPECT_EQ(cell.shownImage(), enabled); // no disabled icon yet
    cell.setDisabledIconImage(disabled);
    EXPECT_EQ(cell.shownImage(), disabled);
    cell.setDimmed(false);
    EXPECT_EQ(cell.shownImage(), enabled);
    // A null image removes the icon's part altogether, even though the disabled icon is still set.
    cell.setIconImage({});
    EXPECT_TRUE(cell.resizeSubviews(Rect(0, 0, 100, 18)).imageView.isNull());

    // Painting a full row does not fail on any part.
    cell.setColor(Qt::red);
    cell.setIconImage(enabled);
    cell.setNumberObject(12);
    cell.setSuffixObject(3);
    cell.setNameString(u"A name"_s);
    QImage canvas(200, 18, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    cell.drawWithFrame(painter, Rect(0, 0, 200, 18), nullptr);
    painter.end();
    // Column 2 lies in the colour bar (0 to 6) and column 15 in the icon, which spans 8 to 24
    // after a bar. Row 9 is the middle of the 18, inside a picture 16 high wherever it sits
    // vertically.
    EXPECT_EQ(QColor(canvas.pixel(2, 9)), QColor(Qt::red));
    EXPECT_EQ(QColor(canvas.pixel(15, 9)), QColor(Qt::blue));
}

} // namespace

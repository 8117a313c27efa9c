// The padded and background-style-aware text cells and the gradient view. Cases: a padded
// rectangle higher than the text (centred, not rounded) and lower than it (kept); a coloured
// attributed value through selection and deselection, in both cells; a plain value after an
// attributed one; a plain value on the dark style; the gradient view's change checks while
// installed.

#include "InterfaceUI/VKTBackgroundStyleAwareAndCenteredTextFieldCell.h"
#include "InterfaceUI/VKTBackgroundStyleAwareTextFieldCell.h"
#include "InterfaceUI/VKTGradientView.h"
#include "InterfaceUI/VKTPaddedTextFieldCell.h"
#include "Platform/Text/AttributedString.h"
#include "TestSupport/TavrelTest.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The padding is given as top 3, left 4, bottom 2, right 5. That leaves 100 − 4 − 5 = 91 in width
// and 40.5 − 3 − 2 = 35.5 in height, and the text is placed in the middle of that height, below
// the top padding.
TEST(VKTPaddedTextFieldCellTest, HigherRectangleCentresTheTextWithoutRounding)
{
    VKTPaddedTextFieldCell cell;
    cell.setStringValue(u"Text"_s);
    cell.setPadding({ 3, 4, 2, 5 });
    // Measured on the cell itself, so the expected position holds for any default font lower than
    // the inner height.
    const double textHeight = cell.cellSizeForBounds(Platform::Rect(0, 0, 100, 40)).height;
    // An inner height of 35.5: the centred text starts off the whole points.
    const Platform::Rect bounds(0, 0, 100, 40.5);
    const Platform::Rect rect = cell.drawingRectForBounds(bounds);
    EXPECT_DOUBLE_EQ(rect.origin.x, 4);
    EXPECT_DOUBLE_EQ(rect.width(), 91);
    EXPECT_DOUBLE_EQ(rect.height(), textHeight);
    EXPECT_DOUBLE_EQ(rect.origin.y, 3 + (35.5 - textHeight) / 2);
}

// Only 10 − 3 − 2 = 5 points remain, less than the text needs. The rectangle keeps these 5 points
// from the top padding on; centring would have given it a start above y 3.
TEST(VKTPaddedTextFieldCellTest, LowerRectangleKeepsItsHeight)
{
    VKTPaddedTextFieldCell cell;
    cell.setStringValue(u"Text"_s);
    cell.setPadding({ 3, 0, 2, 0 });
    const Platform::Rect rect = cell.drawingRectForBounds(Platform::Rect(0, 0, 100, 10));
    EXPECT_DOUBLE_EQ(rect.origin.y, 3);
    EXPECT_DOUBLE_EQ(rect.height(), 5);
}

// Runs the same tests for both cell types, so they must keep to the same rules for stored colours.
// The derived tests reach members through this->, as names from a dependent base class need it.
template<class Cell> class BackgroundStyleAwareCellTest : public ::testing::Test
{
protected:
    // The colour covers the first three characters, the word "red"; the rest carries no colour
    // attribute.
    static Platform::AttributedString coloured()
    {
        Platform::AttributedString string(u"red and plain"_s);
        string.addAttribute(Platform::ForegroundColorAttributeName, QColor(Qt::red), { 0, 3 });
        return string;
    }
    // Returns an invalid variant where the character has no colour, which is how the tests
    // recognise that a colour was taken away.
    static QVariant colourAt(const QVariant &value, qint64 index)
    {
        return value.value<Platform::AttributedString>().attribute(
            Platform::ForegroundColorAttributeName, index);
    }

    Cell cell;
};

using BackgroundStyleAwareCells = ::testing::Types<VKTBackgroundStyleAwareTextFieldCell,
                                                   VKTBackgroundStyleAwareAndCenteredTextFieldCell>;
TYPED_TEST_SUITE(BackgroundStyleAwareCellTest, BackgroundStyleAwareCells);

// Style 1 is that of a selected row, style 0 the ordinary one. The displayed value really loses
// its colour attribute in between while the text stays the same, so the cell has to keep the
// original string to restore it from.
TYPED_TEST(BackgroundStyleAwareCellTest, SelectionTakesTheColoursAndDeselectionReturnsThem)
{
    this->cell.setObjectValue(QVariant::fromValue(this->coloured()));
    EXPECT_EQ(this->colourAt(this->cell.objectValue(), 0), QVariant(QColor(Qt::red)));
    this->cell.setBackgroundStyle(1);
    EXPECT_FALSE(this->colourAt(this->cell.objectValue(), 0).isValid());
    EXPECT_EQ(this->cell.stringValue(), u"red and plain"_s);
    this->cell.setBackgroundStyle(0);
    EXPECT_EQ(this->colourAt(this->cell.objectValue(), 0), QVariant(QColor(Qt::red)));
}

// A plain value is the platform's to draw: on the dark style of a selected row it takes the
// selection's text colour, as a plain text cell's value does.
TYPED_TEST(BackgroundStyleAwareCellTest, APlainValueOnTheDarkStyleTakesTheSelectionTextColour)
{
    QWidget control;
    QPalette palette = control.palette();
    // Ordinary and selected text get clearly different colours, so the pixels tell which of the
    // two was used.
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::HighlightedText, Qt::green);
    control.setPalette(palette);
    QFont font;
    // Large letters have strokes with fully coloured pixels; in small ones smoothing could blend
    // the colour with the white background until the thresholds below miss it.
    font.setPixelSize(20);
    this->cell.setFont(font);
    this->cell.setControlView(&control);
    this->cell.setObjectValue(u"MMMM"_s);
    for (int style : { 0, 1 }) {
        this->cell.setBackgroundStyle(style);
        QImage image(120, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        this->cell.drawInteriorWithFrame(painter, Platform::Rect(0, 0, 120, 40), nullptr);
        painter.end();
        int green = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Adds 1 for a pixel that is clearly green. White fails because its red and blue
                // are 255, black because its green is 0.
                green += c.green() > 150 && c.red() < 100 && c.blue() < 100;
            }
        }
        EXPECT_EQ(green > 0, style == 1) << "style " << style;
    }
}

// A plain value must drop the coloured string stored earlier. If it stayed, going to style 1 and
// back to 0 would bring back "red and plain" in place of "plain".
TYPED_TEST(BackgroundStyleAwareCellTest, PlainValueClearsTheStoredAttributedString)
{
    this->cell.setObjectValue(QVariant::fromValue(this->coloured()));
    this->cell.setObjectValue(u"plain"_s);
    EXPECT_FALSE(this->cell.originalAttributedStringValue().has_value());
    this->cell.setBackgroundStyle(1);
    this->cell.setBackgroundStyle(0);
    EXPECT_EQ(this->cell.objectValue(), QVariant(u"plain"_s));
    EXPECT_EQ(this->cell.stringValue(), u"plain"_s);
}

// Follows the redraw counter: settings made before installation do not count, and afterwards a new
// value counts once while an equal one does not.
TEST(VKTGradientViewTest, OnlyRealChangesRedrawWhileInstalled)
{
    VKTGradientView view(Platform::Rect(0, 0, 10, 100));
    const Platform::Gradient gradient(QColor(0, 0, 0, 51), QColor(Qt::transparent));
    view.setAngle(90);
    view.setGradient(gradient);
    EXPECT_EQ(view.gradientRedrawCount(), 0) << "not observed before installation";

    view.viewDidInstall();
    view.setAngle(90);
    // A separately built gradient with the same colours is no change, so the comparison is by
    // value.
    view.setGradient(Platform::Gradient(QColor(0, 0, 0, 51), QColor(Qt::transparent)));
    EXPECT_EQ(view.gradientRedrawCount(), 0);
    view.setAngle(180);
    EXPECT_EQ(view.gradientRedrawCount(), 1);
    // Removing the gradient is a change like any other and brings the count from 1 to 2.
    view.setGradient(std::nullopt);
    EXPECT_EQ(view.gradientRedrawCount(), 2);
    // Pairs with viewDidInstall, so the view is uninstalled before it is destroyed at the end of
    // the test.
    view.viewWillUninstall();
}

} // namespace

// The drawing of the library window's views: where the button table's separators fall, which
// rows draw a top border, the rollover's edge, the rounded shape of the window and the
// selection that keeps to it.

#include "ShellUI/VKTProjectLibraryButtonTableRowView.h"
#include "ShellUI/VKTProjectLibraryButtonTableView.h"
#include "ShellUI/VKTProjectLibraryContentView.h"
#include "ShellUI/VKTProjectLibraryTableCellView.h"
#include "ShellUI/VKTProjectLibraryTableRowView.h"

#include "Common/VKTInterfaceColor.h"

#include "TestSupport/TavrelTest.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>

namespace {

struct SeparatorCase
{
    const char *name;
    int rows;
    int rowHeight;
    int viewportHeight;
    // Top edges of the expected separators, from top to bottom. The comparison is of whole lists,
    // so an extra, missing or reordered line fails too.
    QList<double> expectedY;
};

class ButtonTableSeparators : public ::testing::TestWithParam<SeparatorCase>
{
};

// The end of the rows is rows times row height, and the first separator lies one further row
// height below it. For TwoRows that is 2 * 60 = 120, then lines at 180 and 240; the next would be
// at 300, which is the viewport's height and so outside.
TEST_P(ButtonTableSeparators, FallOneRowHeightApartBelowTheLastRow)
{
    const SeparatorCase &c = GetParam();
    QStandardItemModel model;
    for (int row = 0; row < c.rows; ++row)
        model.appendRow(new QStandardItem(QStringLiteral("row")));
    // Declared after the model, so the table is destroyed first and does not outlive the model it
    // points to.
    VKTProjectLibraryButtonTableView table;
    table.setModel(&model);
    table.setRowHeight(c.rowHeight);
    // Rows of the item delegate take the table's row height through the size hint.
    for (int row = 0; row < c.rows; ++row)
        model.item(row)->setSizeHint(QSize(200, c.rowHeight));
    table.resize(200, c.viewportHeight);
    // The table is not shown in this test, so the layout is forced here; the row positions read
    // below depend on it.
    table.doItemsLayout();

    EXPECT_EQ(table.yPositionPastLastRow(), double(c.rows * c.rowHeight));
    QList<double> ys;
    for (const QRectF &rect : table.gridSeparatorRects(c.viewportHeight)) {
        EXPECT_EQ(rect.height(), 1.0);
        ys.append(rect.y());
    }
    EXPECT_EQ(ys, c.expectedY);
}

// The last two rows test the lower edge. With a height of 120 the next line at 180 is far outside
// and the list is empty; with 181 the line at 180, one pixel high, just fits.
INSTANTIATE_TEST_SUITE_P(
    Tables, ButtonTableSeparators,
    ::testing::Values(SeparatorCase { "Empty", 0, 60, 200, { 60, 120, 180 } },
                      SeparatorCase { "TwoRows", 2, 60, 300, { 180, 240 } },
                      SeparatorCase { "FilledExactly", 2, 60, 120, {} },
                      SeparatorCase { "OneRowBelowTheEnd", 2, 60, 181, { 180 } }),
    [](const ::testing::TestParamInfo<SeparatorCase> &info) { return info.param.name; });

// Bounds are in the coordinates of the table, not of the row: the second row starts at 60 and is
// 60 high, so its bottom line lies at 60 + 60 - 1 = 119. It leaves the top border at its default,
// which is off.
TEST(ButtonTableRowView, SeparatorLinesOfTheFirstAndTheOtherRows)
{
    VKTProjectLibraryButtonTableRowView first;
    first.setBounds(QRectF(0, 0, 300, 60));
    first.setDrawsTopBorder(true);
    VKTProjectLibraryButtonTableRowView second;
    second.setBounds(QRectF(0, 60, 300, 60));

    EXPECT_EQ(first.topSeparatorRect(), QRectF(0, 0, 300, 1));
    EXPECT_EQ(first.bottomSeparatorRect(), QRectF(0, 59, 300, 1));
    EXPECT_EQ(second.bottomSeparatorRect(), QRectF(0, 119, 300, 1));

    // Drawn: the first row has a line above and below, the second only below.
    QImage image(300, 120, QImage::Format_ARGB32_Premultiplied);
    // On a transparent image any alpha above 0 means that something was drawn, whatever the line's
    // colour. Pixel row 60 is the top of the second row and has to stay empty.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        first.drawSeparator(painter);
        second.drawSeparator(painter);
    }
    EXPECT_GT(qAlpha(image.pixel(150, 0)), 0);
    EXPECT_GT(qAlpha(image.pixel(150, 59)), 0);
    EXPECT_EQ(qAlpha(image.pixel(150, 60)), 0);
    EXPECT_GT(qAlpha(image.pixel(150, 119)), 0);
    EXPECT_EQ(qAlpha(image.pixel(150, 30)), 0);
}

// setMouseInside returns whether the value changed, which tells the caller if a redraw is needed.
// The black ground makes the white rollover measurable: the red channel shows how much of it
// covers a pixel.
TEST(ButtonTableRowView, RolloverShowsWhileTheMouseIsInsideAndFadesAtTheEnds)
{
    VKTProjectLibraryButtonTableRowView row;
    row.setBounds(QRectF(0, 0, 200, 40));
    EXPECT_TRUE(row.setMouseInside(true));
    EXPECT_FALSE(row.setMouseInside(true)) << "an unchanged value needs no display";

    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        // The block ends the painter before the pixels are read and before the image is filled
        // again for the second drawing.
        QPainter painter(&image);
        row.drawBackground(painter);
    }
    EXPECT_EQ(image.pixel(100, 20), qRgb(255, 255, 255)) << "solid in the middle";
    // The limit is 20 and not 0 because the fade may already have begun within the first pixel.
    EXPECT_LT(qRed(image.pixel(0, 20)), 20) << "transparent at the left end";

    EXPECT_TRUE(row.setMouseInside(false));
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        row.drawBackground(painter);
    }
    EXPECT_EQ(image.pixel(100, 20), qRgb(0, 0, 0)) << "nothing drawn once the mouse left";
}

// The colour is transparent at both ends and solid from 0.35 to 0.65. Spread over a row 200 wide,
// the solid part would run from 70 to 130, which is why the rollover test samples its full colour
// at 100.
TEST(ButtonTableRowView, GradientStopsFadeInAndOut)
{
    const auto stops = gradientWithTargetColor(QColor(10, 20, 30)).stops();
    ASSERT_EQ(stops.size(), 4);
    EXPECT_EQ(stops[0].second, 0.0);
    EXPECT_EQ(stops[0].first.alpha(), 0);
    EXPECT_EQ(stops[1].second, 0.35);
    EXPECT_EQ(stops[1].first, QColor(10, 20, 30));
    EXPECT_EQ(stops[2].second, 0.65);
    EXPECT_EQ(stops[3].second, 1.0);
    EXPECT_EQ(stops[3].first.alpha(), 0);
}

TEST(ProjectLibraryContentView, IsTransparentOutsideTheRoundedCorners)
{
    VKTProjectLibraryContentView view;
    view.resize(100, 80);
    QImage image(100, 80, QImage::Format_ARGB32_Premultiplied);
    // Starting from opaque red means a corner with alpha 0 was actively cleared by the view, not
    // merely left unpainted.
    image.fill(Qt::red);
    // DrawChildren alone leaves out DrawWindowBackground, so the widget's standard background is
    // not painted and cannot fill the corners.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(99, 79)), 0);
    EXPECT_EQ(image.pixel(50, 40), VKTInterfaceColor::projectLibraryContent().rgb());
    EXPECT_EQ(image.pixel(50, 0), VKTInterfaceColor::projectLibraryContent().rgb())
        << "the straight edge between the corners is inside the shape";
}

TEST(ProjectLibraryTableRowView, FirstRowSelectionHasNoTopBorderAndKeepsToTheCorners)
{
    const QRectF windowBounds(0, 0, 200, 100);
    // The clip shape covers the whole window of 200 by 100 and is the same for both rows. Only the
    // first row touches the rounded top corners.
    const QPainterPath shape = Platform::roundedRectPath(
        windowBounds, VKTProjectLibraryCornerRadius, VKTProjectLibraryCornerRadius);
    VKTProjectLibraryTableRowView first;
    first.setBounds(QRectF(0, 0, 200, 40));
    VKTProjectLibraryTableRowView second;
    second.setBounds(QRectF(0, 40, 200, 40));
    second.setDrawsTopBorder(true);

    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        first.drawSelection(painter, shape);
        second.drawSelection(painter, shape);
    }
    // The first pixel is compared with the gradient's start within 2 steps per channel, since it
    // may already be slightly along the gradient. The border colours are compared exactly: row 39
    // is the last line of the first selection and row 40 the first line of the second.
    const QRgb start = VKTInterfaceColor::projectLibrarySelectionGradientStart().rgb();
    const QRgb borderTop = VKTInterfaceColor::projectLibrarySelectionBorderTop().rgb();
    const QRgb borderBottom = VKTInterfaceColor::projectLibrarySelectionBorderBottom().rgb();
    // The first pixel row is the gradient's start, not the top border's colour.
    EXPECT_LE(std::abs(qBlue(image.pixel(100, 0)) - qBlue(start)), 2);
    EXPECT_LE(std::abs(qGreen(image.pixel(100, 0)) - qGreen(start)), 2);
    EXPECT_NE(image.pixel(100, 0), borderTop) << "no top border in the first row";
    EXPECT_EQ(image.pixel(100, 39), borderBottom);
    EXPECT_EQ(image.pixel(100, 40), borderTop) << "the second row draws its top border";
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "clipped at the window's rounded corner";

    VKTProjectLibraryTableCellView cell;
    // The cell takes its text colour from the style its row reports, so the row's style is passed
    // on by hand here.
    cell.setBackgroundStyle(first.interiorBackgroundStyle());
    EXPECT_EQ(cell.textColor(), QColor(0, 0, 0)) << "selected rows keep dark text";
}

} // namespace

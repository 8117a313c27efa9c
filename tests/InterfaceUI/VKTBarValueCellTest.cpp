// The bar value cell: what it draws for values that are not pairs, the share of the maximum as
// the filled width (rounded), empty bars for values above the maximum, negative or not numbers,
// the text rectangle that widens without shrinking the bar, the vertical centring of the number,
// the outline clipped only on scale 2, and the colours of a selected row.

#include "InterfaceUI/Cells/VKTBarValueCell.h"
#include "Common/VKTInterfaceColor.h"
#include "TestSupport/TavrelTest.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

namespace {

using Platform::Rect;

QVariant pair(const QVariant &value, const QVariant &maximum)
{
    return QVariantList { value, maximum };
}

TEST(VKTBarValueCell, ValuesThatAreNotPairsDrawNothing)
{
    for (const QVariant &value :
         { QVariant(), QVariant(5), QVariant(QVariantList { 1 }),
           QVariant(QVariantList { 1, 2, 3 }), QVariant(QStringLiteral("5, 10")) }) {
        VKTBarValueCell cell;
        cell.setObjectValue(value);
        EXPECT_FALSE(cell.layoutForFrame(Rect(0, 0, 100, 17), 1).drawn);
        QImage image(100, 17, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        cell.drawInteriorWithFrame(painter, Rect(0, 0, 100, 17), nullptr);
        painter.end();
        QImage empty(100, 17, QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        EXPECT_EQ(image, empty);
    }
}

TEST(VKTBarValueCell, FilledWidthIsTheShareOfTheMaximum)
{
    VKTBarValueCell cell;
    cell.setObjectValue(pair(5, 10));
    // A frame whose bar area is 101 points wide.
    const double maximumText = 200 - cell.layoutForFrame(Rect(0, 0, 200, 17), 1).barArea.width();
    const Rect frame(0, 0, 101 + maximumText, 17);
    ASSERT_EQ(cell.layoutForFrame(frame, 1).barArea.width(), 101);

    struct Case
    {
        QVariant value;
        double filled;
        QString text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case &c :
         { Case { pair(5, 10), 51, QStringLiteral("5") },
           Case { pair(0, 0), 0, QStringLiteral("0") },
           Case { pair(12, 10), 0, QStringLiteral("12") },
           Case { pair(10, 10), 101, QStringLiteral("10") },
           Case { pair(-5, 10), 0, QStringLiteral("-5") }, Case { pair(nan, 10), 0, QString() },
           Case { pair(QStringLiteral("a"), QStringLiteral("b")), 0, QStringLiteral("a") } }) {
        cell.setObjectValue(c.value);
        const VKTBarValueCell::Layout layout = cell.layoutForFrame(frame, 1);
        EXPECT_TRUE(layout.drawn);
        EXPECT_EQ(layout.filledWidth, c.filled) << c.value.toList()[0].toString().toStdString();
        if (!c.text.isEmpty()) {
            EXPECT_EQ(layout.valueText, c.text);
        }
    }
}

TEST(VKTBarValueCell, TheTextWidensButTheBarAreaFollowsTheMaximum)
{
    VKTBarValueCell cell;
    const Rect frame(0, 0, 150, 40);
    cell.setObjectValue(pair(5, 10));
    const VKTBarValueCell::Layout narrow = cell.layoutForFrame(frame, 1);
    cell.setObjectValue(pair(100000, 10));
    const VKTBarValueCell::Layout wide = cell.layoutForFrame(frame, 1);
    EXPECT_EQ(wide.barArea, narrow.barArea);
    EXPECT_GT(wide.textRect.width(), narrow.textRect.width());
    EXPECT_EQ(wide.textRect.maxX(), 150);

    // Higher than the text: centred, rounded down; lower: the frame's height.
    const double h = narrow.textRect.height();
    EXPECT_LT(h, 40);
    EXPECT_EQ(narrow.textRect.minY(), std::floor((40 - h) / 2));
    cell.setObjectValue(pair(5, 10));
    EXPECT_EQ(cell.layoutForFrame(Rect(0, 0, 150, 4), 1).textRect.height(), 4);

    // The pill: 6 high on pixel centres around the area's middle.
    EXPECT_EQ(narrow.barRect.height(), 6);
    EXPECT_EQ(narrow.barRect.minX(), 0.5);
    EXPECT_EQ(narrow.barRect.minY(), std::round(20.5) - 0.5 - 3);
}

TEST(VKTBarValueCell, OutlineClippedOnlyAboveScaleOne)
{
    VKTBarValueCell cell;
    cell.setObjectValue(pair(5, 10));
    EXPECT_FALSE(cell.layoutForFrame(Rect(0, 0, 100, 17), 1).outlineClipped);
    EXPECT_TRUE(cell.layoutForFrame(Rect(0, 0, 100, 17), 2).outlineClipped);
}

TEST(VKTBarValueCell, SelectedRowsShowTheSelectionThroughTheFilledPart)
{
    for (int style : { Platform::CellBackgroundStyleNormal, Platform::CellBackgroundStyleDark }) {
        VKTBarValueCell cell;
        cell.setBackgroundStyle(style);
        cell.setObjectValue(pair(10, 10));
        QImage image(200, 17, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        cell.drawInteriorWithFrame(painter, Rect(0, 0, 200, 17), nullptr);
        painter.end();
        const QColor middle = image.pixelColor(40, 8);
        if (style == Platform::CellBackgroundStyleNormal)
            EXPECT_EQ(
                middle.rgb(),
                VKTInterfaceColor::calibratedRed_0_155_green_0_343_blue_0_941_alpha_1_0().rgb());
        else
            EXPECT_EQ(middle.rgb(), QColor(Qt::black).rgb());
    }
}

} // namespace

// Renders an action bar, a tab bar and a priority split view as they look in a window into PNG
// files under the build folder (screenshots/), for a reviewer to look at. Only basic facts are
// asserted: the size of the picture, that something was drawn, and where a divider must be.

#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitView.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitViewItem.h"
#include "Externals/WZFoundation/TabBar/WZTabBar.h"
#include "Externals/WZFoundation/Views/BarsFixtures.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QMenu>
#include <QPainter>

using namespace Qt::StringLiterals;
using namespace BarsTest;
using Platform::Rect;
using Platform::Size;

namespace {

// A 16-point glyph: a plus, a minus, a gear-like ring or a bar chart.
QImage glyph(int kind)
{
    // Starts from a transparent picture so that the background of the bar shows through around the
    // strokes.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    switch (kind) {
    case 0:
        painter.drawLine(8, 3, 8, 13);
        painter.drawLine(3, 8, 13, 8);
        break;
    case 1:
        painter.drawLine(3, 8, 13, 8);
        break;
    case 2:
        painter.drawEllipse(QRectF(3, 3, 10, 10));
        break;
    // Takes every kind other than 0, 1 and 2; the tests pass 3. The three bars share a bottom edge
    // at y = 14 (9 + 5, 5 + 9 and 2 + 12).
    default:
        painter.fillRect(QRectF(3, 9, 2, 5), QColor(0x40, 0x40, 0x40));
        painter.fillRect(QRectF(7, 5, 2, 9), QColor(0x40, 0x40, 0x40));
        painter.fillRect(QRectF(11, 2, 2, 12), QColor(0x40, 0x40, 0x40));
        break;
    }
    return image;
}

// Reports whether any pixel differs from the top-left one. A picture filled evenly with a single
// colour counts as empty, whatever that colour is. The image must have at least one pixel, because
// (0, 0) is read before the loops check the size.
bool hasInk(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

TEST(BarsScreenshotTest, RendersAnActionBarAndATabBar)
{
    HostWindow host(320, 120);

    auto *bar = new WZActionBar(Rect(0, 0, 320, 24));
    bar->setStyle(WZActionBarStyleBar);
    const auto button = [](int kind) {
        auto item = std::make_shared<WZActionBarItem>();
        item->setImage(glyph(kind));
        // Equal minimum and maximum widths pin the button at 24 points, so the layout of the bar
        // does not depend on how spare room is shared out.
        item->setMinSize(Size(24, 0));
        item->setMaxSize(Size(24, 0));
        return item;
    };
    auto separator = std::make_shared<WZActionBarItem>();
    separator->setType(WZActionBarItemTypeSeparator);
    separator->setMinSize(Size(9, 0));
    separator->setMaxSize(Size(9, 0));
    auto space = std::make_shared<WZActionBarItem>();
    space->setType(WZActionBarItemTypeSeparator);
    space->setHidden(true);
    // The popup item is given only the address of this menu, so the menu has to stay in scope
    // until the bar has been grabbed.
    QMenu menu;
    menu.addAction(u"Options"_s);
    auto popup = button(2);
    popup->setMenu(&menu);
    auto checkbox = button(3);
    checkbox->setType(WZActionBarItemTypeCheckbox);
    bar->setItems({ button(0), button(1), separator, checkbox, space, popup });
    host.host(bar);

    auto *tabs = new WZTabBar(Rect(0, 40, 320, 32));
    WZTabBar::ItemList items;
    for (int i = 0; i < 4; ++i)
        items.append(std::make_shared<WZTabBarItem>(glyph(i), i));
    tabs->setItems(items);
    host.host(tabs);
    // The selection is passed as a raw pointer to an item of the list, and the local list keeps
    // that item alive until the end of the test. It is made after setItems(), when the bar already
    // knows the item.
    tabs->setSelectedItem(items[1].get());

    const QString folder = screenshotFolder();
    const QImage barImage = bar->grab().toImage();
    const QImage tabImage = tabs->grab().toImage();
    EXPECT_TRUE(barImage.save(QDir(folder).filePath(u"action-bar.png"_s)));
    EXPECT_TRUE(tabImage.save(QDir(folder).filePath(u"tab-bar.png"_s)));

    // grab() returns device pixels, so expected sizes are scaled: at a ratio of 2 the bar of 320
    // by 24 points is 640 by 48 pixels. Both bars are in the same window, so one ratio serves for
    // both.
    const qreal ratio = barImage.devicePixelRatio();
    EXPECT_EQ(barImage.size(), QSize(int(320 * ratio), int(24 * ratio)));
    EXPECT_EQ(tabImage.size(), QSize(int(320 * ratio), int(32 * ratio)));
    EXPECT_TRUE(hasInk(barImage));
    EXPECT_TRUE(hasInk(tabImage));
}

TEST(KitScreenshotTest, RendersAPrioritySplitViewOfThreePanes)
{
    HostWindow host(480, 240);
    auto *split = new WZPrioritySplitView(Rect(0, 0, 480, 240));
    split->setVertical(true);
    host.host(split);
    const auto pane = [](const QColor &color) {
        auto *view = new WZView;
        view->setBackgroundColor(color);
        return view;
    };
    using Item = WZPrioritySplitViewItem;
    // The left pane may be 100 to 200 points long, which leaves the divider position of 140 set
    // below within its range.
    const auto left = Item::prioritySplitViewItemWithMinLength(100, 200, 1, true);
    left->setView(pane(QColor(0xe8, 0xee, 0xf7)));
    const auto middle
        = Item::prioritySplitViewItemWithMinLength(150, Item::unboundedLength, 0, false);
    middle->setView(pane(Qt::white));
    // At its maximum of 160 the right pane starts at 480 - 160 = 320. The middle pane then gets
    // the rest, a little under 180 points, which is still above its minimum of 150.
    const auto right = Item::prioritySplitViewItemWithMinLength(80, 160, 2, true);
    right->setView(pane(QColor(0xf4, 0xf4, 0xf4)));
    split->setItems({ left, middle, right });
    // Comes after setItems(), because there is no divider 0 to move until the panes exist.
    split->setPositionOfDividerAtIndex(140, 0);

    const QImage image = split->grab().toImage();
    EXPECT_TRUE(image.save(QDir(screenshotFolder()).filePath(u"priority-split-view.png"_s)));
    const qreal ratio = image.devicePixelRatio();
    // An assertion rather than an expectation, since the pixel reads below would fall outside a
    // smaller picture.
    ASSERT_EQ(image.size(), QSize(480, 240) * ratio);
    const int y = int(120 * ratio);
    // Compares the last column of the left pane (139) with the divider's first column (140). The
    // points are scaled before truncation, so at a ratio of 2 these are columns 278 and 280.
    EXPECT_NE(image.pixelColor(int(140 * ratio), y), image.pixelColor(int(139 * ratio), y))
        << "the first divider follows the left pane";
    // Column 319 belongs to the divider and 320 is the first of the right pane.
    EXPECT_NE(image.pixelColor(int(319 * ratio), y), image.pixelColor(int(320 * ratio), y))
        << "the second divider comes before the right pane at its maximum";
}

} // namespace

// VKTCollapseBar. Cases: the arrow images follow "left"; a click toggles "collapsed" and reports
// it; what each style draws at the top row and the border columns; which window changes redraw;
// the noise texture of two bars.

#include "Areas/VKTCollapseBar.h"
#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Window.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QImage>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Keeps the reported values in order, so a test can check both how many reports came and what they
// said.
class CollapseBarTestDelegate : public VKTCollapseBarDelegate
{
public:
    void didChangeCollapsed(VKTCollapseBar *, bool collapsed) override { reports << collapsed; }
    QList<bool> reports;
};

// Renders with DrawChildren alone, which leaves out the window background. Pixels the bar does not
// paint therefore keep the black fill, and the tests read black as "nothing drawn here".
QImage collapseBarPicture(VKTCollapseBar &bar)
{
    bar.button()->hide(); // the pictures compare the bar's own drawing
    QImage image(bar.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(VKTCollapseBarTest, LeftSwapsImageAndAlternateImage)
{
    VKTCollapseBar bar(Platform::Rect(0, 0, 20, 100));
    EXPECT_EQ(bar.imageName(), u"VKTCollapseRightTemplate"_s);
    EXPECT_EQ(bar.alternateImageName(), u"VKTCollapseLeftTemplate"_s);
    bar.setLeft(true);
    EXPECT_EQ(bar.imageName(), u"VKTCollapseLeftTemplate"_s);
    EXPECT_EQ(bar.alternateImageName(), u"VKTCollapseRightTemplate"_s);
    EXPECT_FALSE(bar.button()->icon().isNull());
}

// Two clicks must give exactly two reports, true and then false. Setting the property afterwards
// moves the button's checked state too, but the count stays at 2, so a delegate hears of clicks
// and not of changes made in code.
TEST(VKTCollapseBarTest, ClickTogglesAndReports)
{
    VKTCollapseBar bar(Platform::Rect(0, 0, 20, 100));
    CollapseBarTestDelegate delegate;
    bar.setDelegate(&delegate);
    bar.button()->click();
    EXPECT_TRUE(bar.isCollapsed());
    bar.button()->click();
    EXPECT_FALSE(bar.isCollapsed());
    EXPECT_EQ(delegate.reports, QList<bool>({ true, false }));
    bar.setCollapsed(true);
    EXPECT_TRUE(bar.button()->isChecked()) << "the property and the button agree both ways";
    EXPECT_EQ(delegate.reports.size(), 2) << "setting the property reports nothing";
}

// Relies on a new bar having style 0, since setStyle() is not called. The whole pictures are
// compared, so turning the border on may not change a single pixel.
TEST(VKTCollapseBarTest, StyleZeroDrawsNeitherHighlightNorBorder)
{
    VKTCollapseBar bar(Platform::Rect(0, 0, 20, 100));
    const QImage plain = collapseBarPicture(bar);
    bar.setDrawsBorder(true);
    EXPECT_EQ(collapseBarPicture(bar), plain);
}

// One side of the bar with the column that must show the separator colour and the opposite one
// that must stay black. The bar is 20 wide, so the outer columns are 0 and 19.
struct CollapseBarBorderCase
{
    const char *name;
    bool left;
    int borderColumn;
    int plainColumn;
};

class VKTCollapseBarBorderTest : public ::testing::TestWithParam<CollapseBarBorderCase>
{
};

TEST_P(VKTCollapseBarBorderTest, BorderIsOnTheEdgeAwayFromTheSideArea)
{
    VKTCollapseBar bar(Platform::Rect(0, 0, 20, 100));
    bar.setStyle(2);
    bar.setDrawsBorder(true);
    bar.setLeft(GetParam().left);
    const QImage image = collapseBarPicture(bar);
    const QColor border = VKTInterfaceColor::separatorColorForLevel(0, false).value();
    // Row 50 is halfway down, away from the highlight in row 0. rgb() drops the alpha value, so
    // only the colour parts are compared.
    EXPECT_EQ(image.pixelColor(GetParam().borderColumn, 50).rgb(), border.rgb());
    EXPECT_EQ(image.pixelColor(GetParam().plainColumn, 50).rgb(), QColor(Qt::black).rgb());
    EXPECT_NE(image.pixelColor(10, 0).rgb(), QColor(Qt::black).rgb())
        << "the highlight line at the top";
}

INSTANTIATE_TEST_SUITE_P(Cases, VKTCollapseBarBorderTest,
                         ::testing::Values(CollapseBarBorderCase { "Left", true, 19, 0 },
                                           CollapseBarBorderCase { "Right", false, 0, 19 }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(VKTCollapseBarTest, WindowActivationRedrawsOnlyStyleZero)
{
    Platform::Window window;
    auto *bar = new VKTCollapseBar(Platform::Rect(0, 0, 20, 100));
    auto *content = new Platform::View;
    content->addSubview(bar);
    window.setContentView(content);
    window.show();
    // The redraws are counted only once the bar is installed in the window; before that the
    // starting count could still move.
    ASSERT_TRUE(TavrelTest::processEventsUntil([bar] { return bar->isInstalled(); }));

    const int before = bar->observedRedrawCount();
    QEvent change(QEvent::ActivationChange);
    // sendEvent() delivers at once, so the count can be read on the next line without running the
    // event loop.
    QCoreApplication::sendEvent(&window, &change);
    EXPECT_EQ(bar->observedRedrawCount(), before + 1);
    // The count must stay at before + 1 across both this call and the second event, so changing
    // the style may not add to it either.
    bar->setStyle(1);
    QCoreApplication::sendEvent(&window, &change);
    EXPECT_EQ(bar->observedRedrawCount(), before + 1);
}

TEST(VKTCollapseBarTest, TwoBarsShowTheSameNoise)
{
    VKTCollapseBar first(Platform::Rect(0, 0, 20, 200));
    VKTCollapseBar second(Platform::Rect(0, 0, 20, 200));
    EXPECT_EQ(collapseBarPicture(first), collapseBarPicture(second));
    const QImage noise = VKTCollapseBar::noiseImage();
    ASSERT_EQ(noise.size(), QSize(128, 128));
    // The image is read as one byte per pixel. A highest value of 3 means that no pixel is
    // brighter than that and at least one reaches it, so an all-black image fails as well.
    int highest = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x)
            highest = std::max(highest, int(noise.constScanLine(y)[x]));
    }
    EXPECT_EQ(highest, 3);
}

} // namespace

// View utilities. Cases: the screenshot limit on both sides of 256,000,000 square points; pictures
// of a view without size and of one wider than the bitmap limit; the drawing report; centring a
// rectangle in the middle and near the start of a long document; mouse-enter blocks set and
// cleared; the outermost superview; screen conversion and its missing window.

#include "InterfaceUI/NSView+VKTAdditions.h"
#include "InterfaceUI/NSView+VKTCenteredScroll.h"
#include "InterfaceUI/NSView+VKTImage.h"
#include "InterfaceUI/NSView+VKTMouseEnterBlocks.h"
#include "InterfaceUI/NSView+VKTScreen.h"
#include "InterfaceUI/NSView+VKTScreenshot.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/ClipView.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/AppKit/TrackingArea.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

TEST(ViewScreenshotTest, LimitLiesAt256MillionSquarePoints)
{
    EXPECT_TRUE(VKTScreenshot::screenshotSizeAllowed(16000, 16000));
    EXPECT_FALSE(VKTScreenshot::screenshotSizeAllowed(16001, 16000));

    Platform::CapturingDiagnosticsSink sink;
    Platform::View huge(Platform::Rect(0, 0, 16001, 16000));
    EXPECT_TRUE(VKTScreenshot::screenshot(&huge).isNull());
    ASSERT_EQ(sink.lines().size(), 1);
    EXPECT_EQ(sink.lines().at(0).message,
              u"View size 16001 pt × 16000 pt exceeds limit for screenshot size, returning nil."_s);
}

TEST(ViewScreenshotTest, SmallViewIsTakenInItsFrameSize)
{
    Platform::View view(Platform::Rect(0, 0, 40, 30));
    const QImage image = VKTScreenshot::screenshot(&view);
    EXPECT_EQ(image.size(), QSize(40, 30));
    EXPECT_TRUE(VKTScreenshot::screenshotPNGData(&view).startsWith("\x89PNG"));
}

TEST(ViewImageTest, ViewWithoutSizeGivesNothing)
{
    Platform::View view(Platform::Rect(0, 0, 0, 10));
    EXPECT_TRUE(VKTImage::imageOfView(&view).isNull());
}

TEST(ViewImageTest, WideViewIsCroppedToTheBitmapLimit)
{
    Platform::View view(Platform::Rect(0, 0, 5000, 100));
    const VKTImage::ViewImage image = VKTImage::imageOfView(&view, 2);
    EXPECT_EQ(image.bitmap.size(), QSize(8192, 200));
    EXPECT_EQ(image.size, Platform::Size(5000, 100));
}

TEST(ViewImageTest, DrawingReportIndentsChildrenAndNamesTheOnesItCannotAsk)
{
    Platform::View root(Platform::Rect(0, 0, 50, 50));
    auto *empty = new Platform::View(Platform::Rect(0, 0, 0, 0), &root);
    new QWidget(&root);
    const QStringList lines
        = VKTImage::vkt_recursiveCanDraw(&root).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).startsWith(u"Platform::View - {{0, 0}, {50, 50}}"_s))
        << qPrintable(lines.at(0));
    EXPECT_TRUE(lines.at(1).startsWith(u"  Platform::View - "_s)) << qPrintable(lines.at(1));
    EXPECT_TRUE(lines.at(1).endsWith(u" ZERO SCALED SIZE"_s)) << qPrintable(lines.at(1));
    EXPECT_EQ(lines.at(2), u"  Does Not Respond to recursiveCanDraw - QWidget"_s);
    Q_UNUSED(empty);
}

class CenteredScrollTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::AnimationContext::setDurationScale(0);
        scrollView.setGeometry(0, 0, 200, 100);
        scrollView.show();
        document->setFlipped(true);
        scrollView.setDocumentView(document);
        document->setFrame(Platform::Rect(0, 0, 200, 1000));
        QCoreApplication::processEvents();
    }

    double originY() { return scrollView.contentView()->bounds().origin.y; }

    Platform::ScrollView scrollView;
    Platform::View *document = new Platform::View;
};

TEST_F(CenteredScrollTest, RectangleInTheMiddleIsCentred)
{
    VKTCenteredScroll::scrollRectToVisibleCenteredOn(document, Platform::Rect(0, 500, 10, 20),
                                                     false);
    EXPECT_DOUBLE_EQ(originY(), 460);
    VKTCenteredScroll::scrollRectToVisibleCenteredOn(document, Platform::Rect(0, 700, 10, 20),
                                                     true);
    EXPECT_DOUBLE_EQ(originY(), 660);
}

TEST_F(CenteredScrollTest, NearTheStartTheOriginStopsAtTheEdge)
{
    VKTCenteredScroll::scrollRectToVisibleCenteredOn(document, Platform::Rect(0, 10, 10, 10),
                                                     false);
    EXPECT_DOUBLE_EQ(originY(), 0);
}

TEST(MouseEnterBlocksTest, ClearingBothBlocksRemovesHolderAndArea)
{
    QWidget view;
    view.resize(20, 20);
    int entered = 0;
    VKTMouseEnterBlocks::setVkt_onMouseEntered(&view, [&entered] { ++entered; });
    VKTMouseEnterBlocks::setVkt_onMouseLeaved(&view, [] {});
    ASSERT_NE(VKTMouseEnterBlocks::vkt_mouseEnterHelper(&view), nullptr);
    Platform::TrackingArea *area = VKTMouseEnterBlocks::vkt_mouseTrackingArea(&view);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->options(), Platform::TrackingAreaOptions(0x81));
    EXPECT_EQ(Platform::TrackingArea::areasOfView(&view).size(), 1);
    VKTMouseEnterBlocks::vkt_onMouseEntered (&view)();
    EXPECT_EQ(entered, 1);

    VKTMouseEnterBlocks::setVkt_onMouseEntered(&view, {});
    EXPECT_NE(VKTMouseEnterBlocks::vkt_mouseEnterHelper(&view), nullptr) << "one block is left";
    VKTMouseEnterBlocks::setVkt_onMouseLeaved(&view, {});
    EXPECT_EQ(VKTMouseEnterBlocks::vkt_mouseEnterHelper(&view), nullptr);
    EXPECT_EQ(VKTMouseEnterBlocks::vkt_mouseTrackingArea(&view), nullptr);
    EXPECT_TRUE(Platform::TrackingArea::areasOfView(&view).isEmpty());

    VKTMouseEnterBlocks::setVkt_onMouseLeaved(&view, [] {});
    EXPECT_NE(VKTMouseEnterBlocks::vkt_mouseTrackingArea(&view), nullptr);
    EXPECT_FALSE(VKTMouseEnterBlocks::vkt_onMouseEntered(&view));
}

TEST(ViewAdditionsTest, FarthestSuperviewIsTheTopOfTheTree)
{
    QWidget top;
    auto *middle = new QWidget(&top);
    auto *leaf = new QWidget(middle);
    EXPECT_EQ(VKTAdditions::farthestSuperview(leaf), &top);
    EXPECT_EQ(VKTAdditions::farthestSuperview(&top), nullptr);
}

TEST(ViewScreenTest, ConvertsThroughTheWindowAndNeedsOne)
{
    Platform::Window window;
    window.setGeometry(100, 200, 300, 150);
    auto *content = new Platform::View;
    window.setContentView(content);
    window.show();
    QCoreApplication::processEvents();
    const QPoint topLeft = window.mapToGlobal(QPoint(0, 0));

    // Unflipped: the content's origin is its bottom-left corner.
    const Platform::Point screen = VKTScreen::vkt_convertPointToScreen(content, { 10, 0 });
    EXPECT_EQ(screen, Platform::Point(topLeft.x() + 10, topLeft.y() + 150));
    EXPECT_EQ(VKTScreen::vkt_convertPointFromScreen(content, screen), Platform::Point(10, 0));

    Platform::View loose;
    EXPECT_THROW(VKTScreen::vkt_convertPointToScreen(&loose, { 0, 0 }),
                 Platform::InternalInconsistency);
}

} // namespace

// ScrollView and ClipView: a document 200 x 1000 behind a 200 x 100 viewport. Cases: the clip
// origin kept inside the document and the scroll bar following it, both ways, for a flipped and
// an unflipped document; bounds notices only when switched on; the least scroll to show a
// rectangle; an animated origin change at duration scale 0; a wheel event at the inner view's end
// handed to the enclosing scroll view; the ruler slot; one autoscroll step.

#include "Platform/AppKit/ScrollView.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/ClipView.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

class ScrollViewTestDocument : public Platform::View
{
public:
    explicit ScrollViewTestDocument(bool flipped) { setFlipped(flipped); }
};

class ScrollViewTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        Platform::AnimationContext::setDurationScale(0);
        scrollView.setGeometry(0, 0, 200, 100);
        scrollView.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scrollView.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scrollView.show();
        // The frame in the clip view's coordinates, so set once the document is in it.
        scrollView.setDocumentView(document);
        document->setFrame(Platform::Rect(0, 0, 200, 1000));
        QCoreApplication::processEvents();
    }

    Platform::ClipView *clip() { return scrollView.contentView(); }
    double originY() { return clip()->bounds().origin.y; }
    // The scroll bar's distance from the document's top for a clip origin y.
    double fromTop(double y) { return GetParam() ? y : 1000 - (y + 100); }

    Platform::ScrollView scrollView;
    ScrollViewTestDocument *document = new ScrollViewTestDocument(GetParam());
};

TEST_P(ScrollViewTest, OriginStaysInsideAndTheScrollBarFollowsBothWays)
{
    EXPECT_EQ(clip()->bounds().size, Platform::Size(200, 100));
    EXPECT_EQ(clip()->isFlipped(), GetParam());
    clip()->scrollToPoint(Platform::Point(-50, 5000));
    EXPECT_EQ(clip()->bounds().origin, Platform::Point(0, 900));
    EXPECT_EQ(scrollView.verticalScrollBar()->maximum(), 900);
    EXPECT_EQ(scrollView.verticalScrollBar()->value(), int(fromTop(900)));

    scrollView.verticalScrollBar()->setValue(100);
    EXPECT_DOUBLE_EQ(fromTop(originY()), 100);
}

TEST_P(ScrollViewTest, BoundsNoticesOnlyWhenSwitchedOn)
{
    int notices = 0;
    auto &center = Platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(Platform::NSViewBoundsDidChangeNotification, clip(),
                                          [&notices](const auto &) { ++notices; });
    clip()->scrollToPoint(Platform::Point(0, 300));
    EXPECT_EQ(notices, 0);
    clip()->setPostsBoundsChangedNotifications(true);
    clip()->scrollToPoint(Platform::Point(0, 400));
    clip()->scrollToPoint(Platform::Point(0, 400));
    EXPECT_EQ(notices, 1);
    center.removeObserver(token);
}

TEST_P(ScrollViewTest, ShowingARectangleScrollsAsLittleAsNeeded)
{
    clip()->scrollToPoint(Platform::Point(0, 0));
    EXPECT_TRUE(scrollView.scrollRectToVisible(Platform::Rect(0, 450, 10, 20)));
    EXPECT_DOUBLE_EQ(originY(), 370) << "the rectangle's far edge at the visible edge";
    EXPECT_FALSE(scrollView.scrollRectToVisible(Platform::Rect(0, 400, 10, 20)));
    clip()->animateScrollToPoint(Platform::Point(0, 10));
    EXPECT_DOUBLE_EQ(originY(), 10);
}

TEST_P(ScrollViewTest, WheelAtTheEndGoesToTheEnclosingScrollView)
{
    Platform::ScrollView outer;
    outer.setGeometry(0, 0, 200, 100);
    outer.show();
    auto *outerDocument = new ScrollViewTestDocument(true);
    outer.setDocumentView(outerDocument);
    outerDocument->setFrame(Platform::Rect(0, 0, 200, 500));
    QCoreApplication::processEvents();
    scrollView.setParent(outerDocument);

    // Scrolling down the document: a negative wheel delta.
    clip()->scrollToPoint(Platform::Point(0, GetParam() ? 900 : 0));
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(0, -30), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    scrollView.scrollWheel(&wheel);
    EXPECT_DOUBLE_EQ(outer.contentView()->bounds().origin.y, 30);
    scrollView.setParent(nullptr);
}

TEST_P(ScrollViewTest, RulerTakesItsWidthAtTheLeftWhileVisible)
{
    auto *ruler = new QWidget;
    ruler->resize(16, 10);
    scrollView.setVerticalRulerView(ruler);
    EXPECT_FALSE(ruler->isVisible());
    scrollView.setRulersVisible(true);
    EXPECT_TRUE(ruler->isVisible());
    EXPECT_EQ(ruler->geometry(), QRect(0, 0, 16, 100));
    EXPECT_EQ(scrollView.viewport()->geometry(), QRect(16, 0, 184, 100));
}

TEST_P(ScrollViewTest, AutoscrollStepsTowardsThePointerOutside)
{
    clip()->scrollToPoint(Platform::Point(0, GetParam() ? 0 : 900));
    // 30 pixels below the viewport's bottom edge.
    clip()->autoscrollToPointer(clip()->mapToGlobal(QPoint(50, 130)));
    EXPECT_TRUE(clip()->isAutoscrolling());
    EXPECT_TRUE(clip()->autoscrollStep());
    EXPECT_DOUBLE_EQ(fromTop(originY()), 30);
    clip()->stopAutoscroll();
    EXPECT_FALSE(clip()->isAutoscrolling());
}

INSTANTIATE_TEST_SUITE_P(Documents, ScrollViewTest, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Flipped" : "Unflipped"; });

} // namespace

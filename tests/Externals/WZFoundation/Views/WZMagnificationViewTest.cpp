// The magnification view is checked inside a real scroll area whose viewport is 800 x 600, with
// the frame and bounds pairs that show the scaling and the centring of small content, the zoom
// steps up to and down to the limits (and that a step at a limit changes nothing), fitting by
// width and by size (not limited by the zoom limits, width winning over size), the point kept in
// place by a zoom around it (in the platform's scroll view too), the scroll-wheel deltas with
// their signs, an invalid factor that must leave the view alone, and the view letting clicks
// through when interaction is off.
#include "TestSupport/TavrelTest.h"

#include "Externals/WZFoundation/Views/WZMagnificationView.h"

#include "Platform/AppKit/ClipView.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using Platform::Rect;
using Platform::Size;

namespace {

// Shared set-up: a magnification view with one content subview, inside a scroll area without frame
// or visible scroll bars. The expected numbers in the tests below are worked out from a visible
// area of exactly 800 x 600, so a change to this geometry invalidates them.
class MagnificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scrollArea.setFrameShape(QFrame::NoFrame);
        // The bars are hidden but still work: tests scroll by setting their values, and they take
        // no room from the viewport.
        scrollArea.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scrollArea.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scrollArea.resize(800, 600);
        view = new WZMagnificationView;
        content = new Platform::View;
        view->addSubview(content);
        // The scroll area takes ownership of the view, which is why the fixture keeps plain
        // pointers and deletes nothing.
        scrollArea.setWidget(view);
        scrollArea.show();
        // Observes this view only, so updates counts the frame changes it announces. The callback
        // captures the fixture and has to be removed in TearDown, before the fixture is destroyed.
        token = Platform::NotificationCenter::defaultCenter().addObserver(
            WZMagnificationViewUpdateFrameNotification, view,
            [this](const Platform::Notification &) { ++updates; });
    }
    void TearDown() override
    {
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    }

    // Gives the same size for layout and for fitting, so the fit factors can be worked out from
    // the content size alone.
    void setContent(double width, double height)
    {
        view->setContentSize(Size(width, height));
        view->setSizeForFit(Size(width, height));
    }

    QScrollArea scrollArea;
    WZMagnificationView *view = nullptr;
    Platform::View *content = nullptr;
    int updates = 0;
    Platform::NotificationCenter::ObserverToken token = 0;
};

TEST_F(MagnificationTest, Defaults)
{
    // Guards the assumption behind the other numbers: if this fails, failures in the rest of the
    // fixture's tests probably follow from it.
    EXPECT_EQ(scrollArea.viewport()->size(), QSize(800, 600));
    EXPECT_EQ(view->magnificationFactor(), 1.0);
    EXPECT_EQ(view->minMagnification(), 0.25);
    EXPECT_EQ(view->maxMagnification(), 4.0);
    EXPECT_TRUE(view->userInteractionEnabled());
    EXPECT_FALSE(view->fitToSize());
    EXPECT_FALSE(view->fitToWidth());
    EXPECT_TRUE(view->isFlipped());
}

struct FrameCase
{
    const char *name;
    Size content;
    double factor;
    Size frameSize;
    Rect bounds;
};

// The fixture is a plain test class, so the parameter comes in through WithParamInterface instead
// of TestWithParam.
class FrameCases : public MagnificationTest, public ::testing::WithParamInterface<FrameCase>
{
};

// On each axis the frame is the larger of content x factor and the viewport, and the bounds are
// the frame divided by the factor. Content of 400 x 300 at 0.5 needs 200 x 150, so the frame stays
// 800 x 600 and the bounds become 1600 x 1200. Centring puts their origin at (400 - 1600) / 2 =
// -600 and (300 - 1200) / 2 = -450.
TEST_P(FrameCases, FrameIsMagnifiedAndBoundsCentreSmallContent)
{
    const FrameCase &c = GetParam();
    setContent(c.content.width, c.content.height);
    view->setMagnificationFactor(c.factor);
    EXPECT_EQ(view->frame().size, c.frameSize);
    EXPECT_EQ(view->bounds(), c.bounds) << view->bounds().toString().toStdString();
    // The content keeps its unmagnified frame; only the bounds of the view around it change.
    EXPECT_EQ(content->frame(), Rect(0, 0, c.content.width, c.content.height));
    EXPECT_EQ(QSize(view->width(), view->height()),
              QSize(int(c.frameSize.width), int(c.frameSize.height)));
}

INSTANTIATE_TEST_SUITE_P(WZMagnificationView, FrameCases,
                         ::testing::Values(FrameCase { "SmallContentCentred", Size(400, 300), 0.5,
                                                       Size(800, 600),
                                                       Rect(-600, -450, 1600, 1200) },
                                           FrameCase { "LargeContentScaled", Size(1000, 1000), 2.0,
                                                       Size(2000, 2000), Rect(0, 0, 1000, 1000) },
                                           FrameCase { "NaturalSize", Size(1000, 700), 1.0,
                                                       Size(1000, 700), Rect(0, 0, 1000, 700) }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MagnificationTest, ContentIsDrawnMagnifiedInTheMiddle)
{
    setContent(400, 300);
    view->setMagnificationFactor(0.5);
    // In widget pixels the content is 200 x 150, placed at (800 - 200) / 2 = 300 and (600 - 150) /
    // 2 = 225.
    EXPECT_EQ(content->geometry(), QRect(300, 225, 200, 150));
}

TEST_F(MagnificationTest, ZoomStepsStopExactlyAtTheLimits)
{
    setContent(1000, 1000);
    // Each step multiplies by 1.25. The seventh would give about 4.77 and is cut to the maximum of
    // 4.
    const QList<double> in {
        1.25, 1.5625, 1.953125, 2.44140625, 3.0517578125, 3.814697265625, 4.0
    };
    for (const double expected : in) {
        view->zoomIn();
        EXPECT_DOUBLE_EQ(view->magnificationFactor(), expected);
    }
    // An exact comparison, unlike the one in the loop: the limit itself must be reached, not a
    // value close to it.
    EXPECT_EQ(view->magnificationFactor(), 4.0);
    // An arbitrary position inside the scroll range, so that any scrolling by the refused step
    // would show.
    scrollArea.horizontalScrollBar()->setValue(123);
    const int before = updates;
    view->zoomIn();
    EXPECT_EQ(view->magnificationFactor(), 4.0);
    EXPECT_EQ(updates, before) << "a request for the current factor changes nothing";
    EXPECT_EQ(scrollArea.horizontalScrollBar()->value(), 123) << "and does not scroll";

    view->zoomToActualSize();
    // Each step divides by 1.25, starting from 1.0. The seventh would give about 0.21 and is
    // raised to the minimum of 0.25.
    const QList<double> out { 0.8, 0.64, 0.512, 0.4096, 0.32768, 0.262144, 0.25 };
    for (const double expected : out) {
        view->zoomOut();
        EXPECT_DOUBLE_EQ(view->magnificationFactor(), expected);
    }
    view->zoomOut();
    EXPECT_EQ(view->magnificationFactor(), 0.25);
}

struct FitCase
{
    const char *name;
    bool toSize;
    bool toWidth;
    double expected;
};

class FitCases : public MagnificationTest, public ::testing::WithParamInterface<FitCase>
{
};

// With 400 x 400 content in 800 x 600, fitting the width gives 800 / 400 = 2.0 and fitting the
// size gives the smaller of 2.0 and 600 / 400 = 1.5.
TEST_P(FitCases, FitFollowsTheVisibleAreaBeyondTheLimits)
{
    const FitCase &c = GetParam();
    setContent(400, 400);
    // Lies below each expected factor, so a fit that obeyed the zoom limit would fail here.
    view->setMaxMagnification(1.2);
    view->setFitToSize(c.toSize);
    view->setFitToWidth(c.toWidth);
    EXPECT_DOUBLE_EQ(view->magnificationFactor(), c.expected);
    // For the size fit the content is only 400 x 1.5 = 600 wide, so the visible width of 800
    // decides.
    EXPECT_EQ(view->frame().size.width, std::max(400 * c.expected, 800.0))
        << "at least the visible width";
    // The width fit becomes 1000 / 400 = 2.5. The size fit stays at 1.5, since the unchanged
    // height of 600 still limits it.
    scrollArea.resize(1000, 600); // the fit is kept up to date
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return view->magnificationFactor() == (c.toWidth ? 2.5 : 1.5); }));
    // A manual zoom step ends both kinds of fitting; otherwise the next resize would override the
    // user's choice.
    view->zoomIn();
    EXPECT_FALSE(view->fitToSize());
    EXPECT_FALSE(view->fitToWidth());
}

INSTANTIATE_TEST_SUITE_P(WZMagnificationView, FitCases,
                         ::testing::Values(FitCase { "Width", false, true, 2.0 },
                                           FitCase { "Size", true, false, 1.5 },
                                           FitCase { "BothWidthWins", true, true, 2.0 }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MagnificationTest, ZoomAroundAPointKeepsItUnderTheSamePlaceOnScreen)
{
    setContent(1000, 1000);
    scrollArea.horizontalScrollBar()->setValue(100);
    scrollArea.verticalScrollBar()->setValue(100);
    ASSERT_EQ(view->visibleDocumentRect(), Rect(100, 100, 800, 600));
    const Platform::Point point(500, 400);
    // Takes the point from document coordinates through the bounds transform to the widget, then
    // to the viewport, so scrolling and magnification are both included.
    const auto onScreen = [&] {
        return view->mapTo(scrollArea.viewport(), view->boundsTransform().map(point.toQPointF()));
    };
    const QPointF before = onScreen();
    view->magnifyVisibleRectWithFactor(2.0, point);
    EXPECT_EQ(view->magnificationFactor(), 2.0);
    // The point lies (400, 300) from the viewport's corner. At factor 2 that distance covers (200,
    // 150) of the document, so the visible area starts at (500 - 200, 400 - 150) = (300, 250).
    EXPECT_EQ(view->visibleDocumentRect(), Rect(300, 250, 400, 300));
    EXPECT_EQ(onScreen(), before);
}

TEST_F(MagnificationTest, ZoomStepsKeepTheCentreOfTheVisibleArea)
{
    setContent(1000, 1000);
    scrollArea.horizontalScrollBar()->setValue(100);
    scrollArea.verticalScrollBar()->setValue(100);
    view->zoomIn();
    // The centre is (500, 400). At 1.25 the visible area is 640 x 480, so it starts at (500 - 320,
    // 400 - 240) = (180, 160).
    EXPECT_EQ(view->visibleDocumentRect(), Rect(180, 160, 640, 480));
    view->zoomOut();
    EXPECT_EQ(view->visibleDocumentRect(), Rect(100, 100, 800, 600));
}

// The platform's scroll view scrolls its clip view: zooming there keeps the centre too.
TEST(MagnificationInPlatformScrollView, ZoomStepsKeepTheCentreOfTheVisibleArea)
{
    Platform::ScrollView scrollView;
    scrollView.setFrameShape(QFrame::NoFrame);
    scrollView.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView.resize(800, 600);
    auto *view = new WZMagnificationView;
    view->addSubview(new Platform::View);
    scrollView.setDocumentView(view);
    scrollView.show();
    view->setContentSize(Size(1000, 1000));
    Platform::ClipView *clip = scrollView.contentView();
    clip->scrollToPoint(Platform::Point(100, 100));
    // Brings the scroll view in line with the clip view, which was scrolled directly.
    scrollView.reflectScrolledClipView(clip);
    ASSERT_EQ(view->visibleDocumentRect(), Rect(100, 100, 800, 600));
    view->zoomIn();
    EXPECT_EQ(view->visibleDocumentRect(), Rect(180, 160, 640, 480));
    // The clip view scrolls in magnified units: 180 x 1.25 = 225 and 160 x 1.25 = 200.
    EXPECT_EQ(clip->bounds().origin, Platform::Point(225, 200));
    view->zoomOut();
    EXPECT_EQ(view->visibleDocumentRect(), Rect(100, 100, 800, 600));
}

TEST_F(MagnificationTest, ZoomNearTheEdgeIsHeldByTheScrollLimits)
{
    setContent(1000, 1000);
    view->setMagnificationFactor(2.0);
    // Setting the factor directly does not keep the centre as a zoom step does: the visible area
    // still starts at (0, 0), where keeping the centre would have moved it to (200, 150).
    ASSERT_EQ(view->visibleDocumentRect(), Rect(0, 0, 400, 300));
    // Keeping (300, 200) in place would need the visible area to start at (-300, -200).
    view->magnifyVisibleRectWithFactor(1.0, Platform::Point(300, 200));
    EXPECT_EQ(view->visibleDocumentRect(), Rect(0, 0, 800, 600));
}

struct WheelCase
{
    const char *name;
    QPoint pixelDelta;
    QPoint angleDelta;
    bool inverted;
    double expected;
};

class WheelCases : public MagnificationTest, public ::testing::WithParamInterface<WheelCase>
{
};

// Starting from 1.0, -600 / 120 = -5 lines or 10 precise pixels both zoom in by 0.1, so the two
// kinds of delta count with opposite signs. The inverted flag turns the direction round and gives
// 0.9. In the precise rows the angle delta is set as well, and the expected values show that the
// pixel delta takes precedence.
TEST_P(WheelCases, ShiftWheelZoomsByItsDelta)
{
    const WheelCase &c = GetParam();
    setContent(1000, 1000);
    QWheelEvent event(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), c.pixelDelta,
                      c.angleDelta, Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, c.inverted);
    // Delivered synchronously to the view itself, so the factor can be read right after.
    QCoreApplication::sendEvent(view, &event);
    EXPECT_DOUBLE_EQ(view->magnificationFactor(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    WZMagnificationView, WheelCases,
    ::testing::Values(
        // A wheel step is 120 in Qt's units: -5 lines turned with Shift.
        WheelCase { "LineDeltaMinusFive", QPoint(), QPoint(-600, 0), false, 1.1 },
        WheelCase { "LineDeltaInverted", QPoint(), QPoint(-600, 0), true, 0.9 },
        WheelCase { "VerticalWheelWithShift", QPoint(), QPoint(0, -600), false, 1.1 },
        WheelCase { "PreciseDeltaTen", QPoint(0, 10), QPoint(0, 120), false, 1.1 },
        WheelCase { "PreciseDeltaInverted", QPoint(0, 10), QPoint(0, 120), true, 0.9 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MagnificationTest, InvalidFactorIsLoggedAndChangesNothing)
{
    setContent(1000, 1000);
    const Rect frame = view->frame();
    const Rect bounds = view->bounds();
    // Has to exist before the invalid call in order to capture its message.
    Platform::CapturingDiagnosticsSink sink;
    const int before = updates;
    view->setMagnificationFactor(0);
    EXPECT_EQ(view->frame(), frame);
    EXPECT_EQ(view->bounds(), bounds);
    EXPECT_EQ(updates, before);
    int logged = 0;
    // Adds one for each line that matches in both level and text, so unrelated messages do not
    // disturb the count.
    for (const auto &line : sink.lines())
        logged += line.level == Platform::LogLevel::Warning
            && line.message == u"Invalid magnification factor: 0.000000"_s;
    EXPECT_EQ(logged, 1);
    // The view still works after the refusal. Setting the current factor directly also announces
    // an update, unlike a zoom step at a limit.
    view->setMagnificationFactor(1.0);
    EXPECT_EQ(updates, before + 1);
    EXPECT_EQ(view->frame().size, Size(1000, 1000));
}

TEST_F(MagnificationTest, WithoutInteractionClicksFallThrough)
{
    setContent(400, 300);
    // The content is centred and covers (200, 150) to (600, 450), so this point lies in its
    // middle.
    const QPoint inContent(400, 300);
    EXPECT_EQ(scrollArea.viewport()->childAt(inContent), content);
    view->setUserInteractionEnabled(false);
    // Null means that neither the content nor the magnification view around it is found at this
    // point.
    EXPECT_EQ(scrollArea.viewport()->childAt(inContent), nullptr);
}

} // namespace

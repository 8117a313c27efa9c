// VKTDragEffectManager and the tab insertion marker, offscreen with animations at scale 0. The
// manager's drag runs as a table of steps (start, moves with the same and another picture, the
// two endings), each checked against where the window must be, which picture shows and whether
// the window is still up; then the marker's frame for a point and a height.

#include "Areas/VKTDragEffectManager.h"
#include "Areas/VKTTabbedInsertionPointWindow.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QCursor>

using namespace Qt::StringLiterals;

namespace {

// The drag tests tell the pictures apart by comparing whole images, so red and blue differ in size
// as well as in colour.
QImage filledImage(int width, int height, Qt::GlobalColor color)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// The actions a case can string together. A case starts with Start, and an ending, where there is
// one, comes last, because the checks after the loop expect the state right after it.
enum class Step { Start, MoveSame, MoveOther, EndSlideBack, EndInPlace };

struct EffectCase
{
    const char *name;
    QList<Step> steps;
    QPoint windowAt; // top-left corner after the steps, before the fade-out ends
    QSize windowSize;
    bool aActive;
    bool blueShown; // the active view shows the second picture
};

class VKTDragEffectManagerTest : public ::testing::TestWithParam<EffectCase>
{
protected:
    // With scale 0 the animated values are at their end as soon as they are set, so opacity, alpha
    // and position can be checked without waiting.
    void SetUp() override { Platform::AnimationContext::setDurationScale(0); }
};

TEST_P(VKTDragEffectManagerTest, WindowFollowsThePointerAndEndsAsAsked)
{
    const EffectCase &c = GetParam();
    VKTDragEffectManager manager;
    const QImage red = filledImage(40, 30, Qt::red);
    const QImage blue = filledImage(50, 20, Qt::blue);
    bool ended = false;
    for (Step step : c.steps) {
        switch (step) {
        case Step::Start:
            // The window's corner is the start point less the offset: 300 - 10 = 290 and 200 - 5 =
            // 195. The first picture goes into view A.
            manager.startDrag(Platform::Rect(300, 200, 40, 30), QPointF(300, 200), QSizeF(10, 5),
                              red);
            EXPECT_TRUE(manager.window()->isVisible());
            EXPECT_EQ(manager.window()->windowOpacity(), 1.0);
            break;
        case Step::MoveSame:
            // The update takes no point, so the pointer itself has to be moved. The offset from
            // the start still applies: 500 - 10 = 490 and 400 - 5 = 395.
            QCursor::setPos(500, 400);
            // Hands back the picture that is already showing, whichever view holds it, so the
            // views must not swap. After MoveOther this is the blue one in view B.
            manager.updatePositionWithImage(manager.isImageViewAActive()
                                                ? manager.imageViewA()->image()
                                                : manager.imageViewB()->image());
            break;
        case Step::MoveOther:
            QCursor::setPos(500, 400);
            manager.updatePositionWithImage(blue);
            break;
        case Step::EndSlideBack:
            manager.endDragWithSlideBack(true);
            ended = true;
            break;
        case Step::EndInPlace:
            manager.endDragWithSlideBack(false);
            ended = true;
            break;
        }
    }
    EXPECT_EQ(manager.window()->pos(), c.windowAt);
    EXPECT_EQ(manager.isImageViewAActive(), c.aActive);
    // The views trade roles when the picture changes: the new one goes into the view that was not
    // showing. The active view must end fully opaque and the other fully transparent, so one
    // picture is seen at a time.
    VKTDragEffectImageView *active
        = manager.isImageViewAActive() ? manager.imageViewA() : manager.imageViewB();
    VKTDragEffectImageView *other
        = manager.isImageViewAActive() ? manager.imageViewB() : manager.imageViewA();
    EXPECT_EQ(active->image(), c.blueShown ? blue : red);
    EXPECT_EQ(active->alphaValue(), 1.0);
    EXPECT_EQ(other->alphaValue(), 0.0);
    // The blue picture is 50 by 20, yet the window keeps the 40 by 30 it got at the start of the
    // drag.
    EXPECT_EQ(manager.window()->size(), c.windowSize);
    if (!ended)
        return;
    // The fade-out's end hides the window and forgets the drag.
    EXPECT_EQ(manager.window()->windowOpacity(), 0.0);
    // The opacity is 0 at once, but hiding the window waits for the event loop even at scale 0.
    // That is why the position and the pictures could still be checked above. The reset must put
    // view A back in front for the next drag.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !manager.window()->isVisible(); }));
    EXPECT_TRUE(manager.isImageViewAActive());
    EXPECT_TRUE(manager.imageViewA()->image().isNull());
    EXPECT_TRUE(manager.imageViewB()->image().isNull());
    EXPECT_EQ(manager.startPoint(), QPointF());
    EXPECT_EQ(manager.offset(), QSizeF(0, 0));
}

// Sliding back ends at the corner the window had at the start, 290, 195, although the pointer is
// still at 500, 400. Ending in place leaves it at 490, 395.
INSTANTIATE_TEST_SUITE_P(Cases, VKTDragEffectManagerTest,
                         ::testing::Values(
                             EffectCase {
                                 "Start", { Step::Start }, { 290, 195 }, { 40, 30 }, true, false },
                             EffectCase { "SamePictureOnlyMoves",
                                          { Step::Start, Step::MoveSame },
                                          { 490, 395 },
                                          { 40, 30 },
                                          true,
                                          false },
                             EffectCase { "OtherPictureCrossFades",
                                          { Step::Start, Step::MoveOther, Step::MoveSame },
                                          { 490, 395 },
                                          { 40, 30 },
                                          false,
                                          true },
                             EffectCase { "SlideBackReturnsToTheStart",
                                          { Step::Start, Step::MoveSame, Step::EndSlideBack },
                                          { 290, 195 },
                                          { 40, 30 },
                                          true,
                                          false },
                             EffectCase { "EndInPlaceStaysWhereItIs",
                                          { Step::Start, Step::MoveSame, Step::EndInPlace },
                                          { 490, 395 },
                                          { 40, 30 },
                                          true,
                                          false }),
                         [](const auto &info) { return std::string(info.param.name); });

// The window exists from the manager's construction, hidden and 64 by 64 until a drag sizes it. It
// lies under the pointer during a drag, so it has to let input through and must not become active
// when shown.
TEST(VKTDragEffectManagerWindowTest, IsAnOverlayThatTakesNoInput)
{
    VKTDragEffectManager manager;
    Platform::Window *window = manager.window();
    EXPECT_EQ(window->level(), Platform::WindowLevel::Overlay);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window->size(), QSize(64, 64));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(VKTDragEffectManager::sharedInstance(), VKTDragEffectManager::sharedInstance());
}

// A later drag that starts before an earlier fade-out ended keeps its window up.
TEST(VKTDragEffectManagerWindowTest, NewDragOutlivesTheEarlierFadeOut)
{
    Platform::AnimationContext::setDurationScale(0);
    VKTDragEffectManager manager;
    const QImage red = filledImage(40, 30, Qt::red);
    manager.startDrag(Platform::Rect(), QPointF(100, 100), QSizeF(0, 0), red);
    manager.endDragWithSlideBack(false);
    // No events run between the end and this second start, so the first fade-out's completion is
    // still pending. When it arrives it must neither hide the window nor clear the picture of the
    // new drag.
    manager.startDrag(Platform::Rect(), QPointF(200, 100), QSizeF(0, 0), red);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager.window()->isVisible());
    EXPECT_EQ(manager.imageViewA()->image(), red);
}

TEST(VKTTabbedInsertionPointWindowTest, MarkerHangsBelowThePointAndLogsItsFrame)
{
    // The frame is logged at the Info level, so the sink is told to capture from there.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    VKTTabbedInsertionPointWindow marker;
    EXPECT_EQ(marker.size(), QSize(8, 20));
    EXPECT_EQ(marker.level(), Platform::WindowLevel::Overlay);
    marker.updateWithPoint(QPointF(200, 100), 30);
    // The marker is 8 wide and centred on the point: 200 - 4 = 196. It starts 4 above the point,
    // at 96, and is 30 + 4 = 34 high, so its lower edge is at 130, the given height below the
    // point.
    EXPECT_EQ(marker.geometry(), QRect(196, 96, 8, 34));
    EXPECT_TRUE(marker.isVisible());
    // The inner view must grow along with the window, which began only 20 high.
    EXPECT_EQ(marker.insertionPointView()->geometry(), QRect(0, 0, 8, 34));
    ASSERT_FALSE(sink.lines().isEmpty());
    EXPECT_TRUE(sink.lines().last().message.startsWith(u"insertion point window.frame="_s));
}

} // namespace

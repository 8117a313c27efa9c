// The time margin's small views: the time label (its text for each kind of time, centred on its
// position as the text grows, a forced width, clicks passing through) and the resizing handle
// (its cursor as the delegate allows, the drag that follows the legal position, the highlight
// and its colours, the release).
#include "MediaUI/VKTMultimediaResizingHandleView.h"
#include "MediaUI/VKTMultimediaTimeLabelView.h"

#include "Platform/AppKit/CursorRects.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <algorithm>

namespace {

using namespace Qt::StringLiterals;
using Platform::MediaTime;

// Checks the two small margin views on their own, without an editor or a media file. The label is
// tested through its text and frame, with a table of times feeding one parameterized test. The
// handle is tested against HandleDelegate, whose public fields a test sets to limit movement and
// then reads to see what the handle reported. Drags and hovering call the handle's methods
// directly, while the click goes through real Qt mouse events.
struct LabelCase
{
    const char *name;
    MediaTime time;
    QString text;
};

class TimeLabelTextTest : public ::testing::TestWithParam<LabelCase>
{
};

TEST_P(TimeLabelTextTest, ShowsTheTime)
{
    VKTMultimediaTimeLabelView label;
    label.setTime(GetParam().time);
    EXPECT_EQ(label.text(), GetParam().text);
}

// The time is value over timescale: 652500 / 10000 is 65.25 s, shown as 01:05.25, and 35999900 /
// 10000 is 3599.99 s, the last hundredth before the hours field appears. Negative, invalid and
// indefinite times all show zero.
INSTANTIATE_TEST_SUITE_P(
    Rows, TimeLabelTextTest,
    ::testing::Values(LabelCase { "BelowAnHour", MediaTime::make(652500, 10000), u"01:05.25"_s },
                      LabelCase { "LastHundredth", MediaTime::make(35999900, 10000),
                                  u"59:59.99"_s },
                      LabelCase { "ExactlyAnHour", MediaTime::make(3600, 1), u"1:00:00.00"_s },
                      LabelCase { "HourAndFive", MediaTime::make(3605, 1), u"1:00:05.00"_s },
                      LabelCase { "Negative", MediaTime::make(-1, 1), u"00:00.00"_s },
                      LabelCase { "Invalid", MediaTime::invalid(), u"00:00.00"_s },
                      LabelCase { "Indefinite", MediaTime::indefinite(), u"00:00.00"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// The position set once at (100, 50) is the label's centre, and each later change of text or width
// has to place the frame around it again.
TEST(TimeLabel, KeepsItsCentreAsTheTextGrowsAndAForcedWidth)
{
    VKTMultimediaTimeLabelView label;
    EXPECT_TRUE(label.testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks pass through";
    label.setTime(MediaTime::make(5, 1));
    label.setPosition(Platform::Point(100, 50));
    const Platform::Rect before = label.frame();
    EXPECT_EQ(before.size.width, label.labelWidth());
    EXPECT_EQ(before.origin.y, std::round(50 - before.size.height / 2));
    label.setTime(MediaTime::make(3605, 1));
    const Platform::Rect after = label.frame();
    // The hour adds a field to the text. Without real growth the centring checks below would prove
    // nothing.
    ASSERT_GT(after.size.width, before.size.width);
    EXPECT_EQ(after.origin.x, std::round(100 - after.size.width / 2));
    // The left edge moves out by half of the growth. The tolerance leaves room for the rounding of
    // the origins to whole points.
    EXPECT_NEAR(before.origin.x - after.origin.x, (after.size.width - before.size.width) / 2, 0.5);

    label.forceWidth(80);
    EXPECT_EQ(label.frame().size.width, 80);
    label.setTime(MediaTime::make(1, 1));
    EXPECT_EQ(label.frame().size.width, 80) << "whatever the text";
    // Still centred on 100: 100 - 80 / 2 = 60.
    EXPECT_EQ(label.frame().origin.x, 60);
    // Zero lifts the forced width, and the label goes back to the width of its text.
    label.forceWidth(0);
    EXPECT_EQ(label.frame().size.width, label.labelWidth());
}

// Records what the handle tells, and allows what the test says.
class HandleDelegate : public VKTMultimediaResizingHandleViewDelegate
{
public:
    // Reports the nearest legal position and returns whether the wanted one was legal. With lowest
    // at 120, position 100 gives 120 and false. The exact comparison works because clamp returns a
    // value within the limits unchanged.
    bool resizingHandleCanMoveToPosition(VKTMultimediaResizingHandleView *, double position,
                                         double *legal) override
    {
        *legal = std::clamp(position, lowest, highest);
        return *legal == position;
    }
    bool resizingHandleCanMoveUpward(VKTMultimediaResizingHandleView *) override { return up; }
    bool resizingHandleCanMoveDownward(VKTMultimediaResizingHandleView *) override { return down; }
    void resizingHandleDidMoveToYPosition(VKTMultimediaResizingHandleView *,
                                          double position) override
    {
        moves.append(position);
    }
    void resizingHandleDidEndResizing(VKTMultimediaResizingHandleView *) override { ++ends; }
    void resizingHandleDidClickHandle(VKTMultimediaResizingHandleView *) override { ++clicks; }
    void resizingHandleDidHighlight(VKTMultimediaResizingHandleView *, bool on) override
    {
        highlights.append(on);
    }

    // The defaults allow both directions and a range far wider than the positions used, so a test
    // narrows only what it is about.
    bool up = true;
    bool down = true;
    double lowest = -1e9;
    double highest = 1e9;
    QList<double> moves;
    QList<bool> highlights;
    int ends = 0;
    int clicks = 0;
};

TEST(ResizingHandle, CursorFollowsTheDirectionsTheDelegateAllows)
{
    Platform::View margin(Platform::Rect(0, 0, 200, 600));
    auto *handle = new VKTMultimediaResizingHandleView(Platform::Rect(0, 298, 200, 5));
    margin.addSubview(handle);
    margin.show();
    HandleDelegate delegate;
    handle->setDelegate(&delegate);
    const struct
    {
        bool up;
        bool down;
        std::optional<Platform::Cursor> cursor;
    } cases[] = { { true, true, Platform::Cursor::resizeUpDownCursor() },
                  { true, false, Platform::Cursor::resizeUpCursor() },
                  { false, true, Platform::Cursor::resizeDownCursor() },
                  { false, false, std::nullopt } };
    for (const auto &c : cases) {
        // Names the failing row by its two flags: 3 for both directions, 2 for up only, 1 for down
        // only, 0 for neither.
        SCOPED_TRACE(c.up * 2 + c.down);
        delegate.up = c.up;
        delegate.down = c.down;
        EXPECT_EQ(handle->cursor().has_value(), c.cursor.has_value());
        if (c.cursor) {
            EXPECT_EQ(handle->cursor()->qCursor().shape(), c.cursor->qCursor().shape());
        }
        // Cursor rects are rebuilt on a later turn of the event loop, so they are marked stale for
        // the new flags and read only after the rebuild. Otherwise the previous row's rects could
        // be compared.
        Platform::CursorRects::invalidate(handle);
        TavrelTest::processEventsUntil([&] { return !Platform::CursorRects::isInvalid(handle); },
                                       std::chrono::seconds(2));
        const auto rects = Platform::CursorRects::rectsOfView(handle);
        EXPECT_EQ(rects.size(), c.cursor ? 1 : 0);
        if (!rects.isEmpty()) {
            // The area that shows the cursor is two points higher than the 5-point handle, which
            // makes the thin line easier to hit.
            EXPECT_EQ(rects.first().rect.height(), 7);
            EXPECT_EQ(rects.first().rect.width(), 200);
        }
    }
}

TEST(ResizingHandle, DragFollowsTheLegalPositionOnly)
{
    Platform::View margin(Platform::Rect(0, 0, 200, 600));
    auto *handle = new VKTMultimediaResizingHandleView(Platform::Rect(0, 298, 200, 5));
    margin.addSubview(handle);
    HandleDelegate delegate;
    handle->setDelegate(&delegate);
    // The position is the line inside the frame, two points past its origin: 298 + 2 = 300.
    EXPECT_EQ(handle->yPosition(), 300);

    handle->dragTo(250.4);
    // 250.4 rounds to 250, and the frame starts two points before that.
    EXPECT_EQ(handle->frame().origin.y, 248) << "rounded to a whole point";
    EXPECT_EQ(delegate.moves.last(), 250.4) << "the delegate hears the exact position";
    // Clamped at a neighbouring boundary: the line stays exactly on it however far.
    delegate.lowest = 120;
    // All three targets lie beyond the limit of 120, so repeated drags must not push the handle
    // further or let it drift.
    for (const double far : { 100.0, 0.0, -500.0 }) {
        handle->dragTo(far);
        EXPECT_EQ(handle->yPosition(), 120);
    }
    // A drag changes only y; the x origin and the size stay as they were made.
    EXPECT_EQ(handle->frame().origin.x, 0);
    EXPECT_EQ(handle->frame().size, Platform::Size(200, 5));
    // A delegate that allows neither direction still places the handle.
    delegate.up = delegate.down = false;
    // The range is opened again so that only the two direction flags could hold the handle back.
    // They decide the cursor, not whether a drag is carried out.
    delegate.lowest = -1e9;
    handle->dragTo(400);
    EXPECT_EQ(handle->yPosition(), 400);
}

TEST(ResizingHandle, HighlightColoursAndTheButton)
{
    Platform::View margin(Platform::Rect(0, 0, 200, 600));
    auto *handle = new VKTMultimediaResizingHandleView(Platform::Rect(0, 298, 200, 5));
    margin.addSubview(handle);
    HandleDelegate delegate;
    handle->setDelegate(&delegate);
    const QColor standard = QColor::fromRgbF(0.384f, 0.471f, 0.580f, 1.0f);
    EXPECT_EQ(handle->lineColor(), standard);
    handle->mouseEntered({});
    EXPECT_TRUE(handle->isHighlighted());
    EXPECT_EQ(handle->lineColor(), standard) << "no highlight colour: the normal one";
    // Set while the handle is highlighted, the colour takes effect at once.
    handle->setHighlightColor(Qt::red);
    EXPECT_EQ(handle->lineColor(), QColor(Qt::red));
    // The normal colour changes under the highlight and shows only after the pointer has left.
    handle->setColor(Qt::blue);
    handle->mouseExited({});
    EXPECT_EQ(handle->lineColor(), QColor(Qt::blue));
    // One entry for entering and one for leaving: the colour changes in between are not reported
    // as highlights.
    EXPECT_EQ(delegate.highlights, (QList<bool> { true, false }));

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 2), QPointF(10, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 2), QPointF(10, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &release);
    // A press and release without movement counts as a click and also ends the resizing, so a
    // delegate hears both calls.
    EXPECT_EQ(delegate.clicks, 1);
    EXPECT_EQ(delegate.ends, 1);
}

} // namespace

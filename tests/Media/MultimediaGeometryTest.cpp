// The arithmetic of the media editor, without views: the time margin (playhead, window of time,
// extent, zoom and scroll steps, magnification), the document frame layout, the scrubber's bars,
// curtains and in-point mark, the keys with the arrow-key shuttle, the playback modes and the
// floating preview's sizes. The worked examples of the editor's layout are the rows.
#include "Media/VKTMultimediaFrameLayout.h"
#include "Media/VKTMultimediaKeyState.h"
#include "Media/VKTMultimediaPlaybackModes.h"
#include "Media/VKTMultimediaPreviewGeometry.h"
#include "Media/VKTMultimediaTimeGeometry.h"

#include "TestSupport/TavrelTest.h"

#include <cmath>
#include <limits>

namespace {

using Platform::MediaTime;
using Platform::MediaTimeRange;
using Platform::Point;
using Platform::Rect;
using Platform::Size;

// NaN equals nothing, itself included, so the cases fed with it expect a definite number, an empty
// optional or a false isnan, and never compare with NaN.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Uses the geometry's own conversion, so expected and computed times are rounded alike. A
// MediaTime counts in units of its timescale, which is why times read back below are mostly
// compared within 1e-3.
MediaTime seconds(double value)
{
    return VKTMultimediaTimeGeometry::timeWithSeconds(value);
}

// Sets the three inputs and leaves the rest at their defaults, as in a margin where no time has
// been placed yet.
VKTMultimediaTimeGeometry margin(double duration, double secondsInMargin, double height)
{
    VKTMultimediaTimeGeometry geometry;
    geometry.duration = duration;
    geometry.secondsInMargin = secondsInMargin;
    geometry.height = height;
    return geometry;
}

// A time to place, the expected playhead in points along the margin, and the expected window in
// seconds.
struct PlacementCase
{
    const char *name;
    double time;
    double playhead;
    double rangeStart;
    double rangeEnd;
};

class MarginPlacementTest : public ::testing::TestWithParam<PlacementCase>
{
};

// D 120 s, s 30 s, 600 points (pps 20): the playhead moves down within the first half window,
// stands in the middle, and moves on within the last.
TEST_P(MarginPlacementTest, PlayheadAndWindowOfTime)
{
    const PlacementCase &c = GetParam();
    VKTMultimediaTimeGeometry geometry = margin(120, 30, 600);
    // Height over seconds shown: 600 / 30.
    EXPECT_DOUBLE_EQ(geometry.pixelsPerSecond(), 20);
    // A fresh geometry must take its first placement as a change, even in the row that places time
    // 0.
    ASSERT_TRUE(geometry.placeMargin(seconds(c.time)));
    EXPECT_NEAR(geometry.marginPlayheadPosition, c.playhead, 1e-9);
    const MediaTimeRange range = geometry.marginTimeRange();
    EXPECT_NEAR(range.start().seconds(), c.rangeStart, 1e-3);
    EXPECT_NEAR(range.end().seconds(), c.rangeEnd, 1e-3);
    // The placement records the window it has used, and this must be the one marginTimeRange
    // gives.
    EXPECT_EQ(geometry.lastUpdateTimeRange, range);
    // The playhead marks the current time.
    EXPECT_NEAR(geometry.timeAtOffsetInMargin(geometry.marginPlayheadPosition).seconds(), c.time,
                1e-3);
    // Nothing changed: a second placement sets nothing.
    geometry.marginPlayheadPosition = -7;
    // The position of -7 is one no placement gives. It survives only if the second call returns
    // before writing anything.
    EXPECT_FALSE(geometry.placeMargin(seconds(c.time)));
    EXPECT_EQ(geometry.marginPlayheadPosition, -7);
}

// Half a window is 15 s, so the playhead moves up to 15 s and again from 105 s. At 5 s it stands
// at 5 × 20 = 100; at 60 s it is held at 300 with the window 45 to 75; at 110 s the window stays
// at 90 to 120 and the playhead stands at (110 - 90) × 20 = 400.
INSTANTIATE_TEST_SUITE_P(Rows, MarginPlacementTest,
                         ::testing::Values(PlacementCase { "NearTheStart", 5, 100, 0, 30 },
                                           PlacementCase { "Middle", 60, 300, 45, 75 },
                                           PlacementCase { "NearTheEnd", 110, 400, 90, 120 },
                                           PlacementCase { "AtZero", 0, 0, 0, 30 },
                                           PlacementCase { "AtTheEnd", 120, 600, 90, 120 }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MarginPlacement, ZeroIsTakenAsTenThousandthsAndAnInvalidTimeLeavesAll)
{
    VKTMultimediaTimeGeometry geometry = margin(120, 30, 600);
    ASSERT_TRUE(geometry.placeMargin(MediaTime::zero()));
    // The value and the timescale are checked apart, because the stored zero must carry the
    // timescale of 10000 and not merely be equal to zero.
    EXPECT_EQ(geometry.lastUpdateTime.value(), 0);
    EXPECT_EQ(geometry.lastUpdateTime.timescale(), 10000);

    ASSERT_TRUE(geometry.placeMargin(seconds(60)));
    // A copy of the whole state, to show that the refused invalid time changes neither the
    // positions nor the recorded time.
    const VKTMultimediaTimeGeometry before = geometry;
    EXPECT_FALSE(geometry.placeMargin(MediaTime::invalid()));
    EXPECT_EQ(geometry.marginPlayheadPosition, before.marginPlayheadPosition);
    EXPECT_EQ(geometry.scrollLocation, before.scrollLocation);
    EXPECT_TRUE(geometry.lastUpdateTime.isIdenticalTo(before.lastUpdateTime));

    // A zoom changes the window: the same time is placed again.
    geometry.secondsInMargin = VKTMultimediaTimeGeometry::zoomedIn(geometry.secondsInMargin);
    // The time is the same but the window has gone from 30 to 15 s, which counts as a change. The
    // new start is 60 - 7.5 = 52.5.
    EXPECT_TRUE(geometry.placeMargin(seconds(60)));
    EXPECT_NEAR(geometry.marginTimeRange().start().seconds(), 52.5, 1e-3);
}

TEST(MarginPlacement, ValuesThatReachTheMarginAreNeverNaN)
{
    VKTMultimediaTimeGeometry geometry = margin(NaN, 30, 600);
    // An unknown duration still gives an extent, with both ranges closed up to 0, so a view can be
    // set up before the medium is loaded.
    const auto extent = geometry.marginExtent();
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->locationRange, (std::pair<double, double> { 0, 0 }));
    EXPECT_EQ(extent->scrollRange, (std::pair<double, double> { 0, 0 }));
    geometry.placeMargin(seconds(3));
    EXPECT_FALSE(std::isnan(geometry.marginPlayheadPosition));
    EXPECT_FALSE(std::isnan(geometry.scrollLocation));
    // The waveform runs against the margin: 1 at 20 points per second gives -20.
    EXPECT_EQ(geometry.waveformPositionForMarginPosition(1), -20);
    // The height divided by 0 seconds is infinite; the position must become 0, since neither
    // infinity nor NaN may reach a view.
    geometry.secondsInMargin = 0;
    EXPECT_EQ(geometry.waveformPositionForMarginPosition(1), 0) << "infinite becomes 0";
    EXPECT_FALSE(geometry.marginExtent()) << "s of 0 skips the extent";
    geometry.secondsInMargin = NaN;
    EXPECT_FALSE(geometry.marginExtent());

    const auto scrolled = margin(120, 30, 600).marginExtent();
    ASSERT_TRUE(scrolled);
    // The whole medium at the margin's scale: 120 s × 20 points.
    EXPECT_EQ(scrolled->scrollRange.second, 2400);
    // 10 s at 100 / 3 points per second is 333.3, and the range ends at the whole number 333.
    EXPECT_EQ(margin(10, 3, 100).marginExtent()->scrollRange.second, 333);
}

// The result is computed while the table is built, so the functions run before the test body,
// which only compares. One table can therefore hold calls with quite different arguments.
struct ZoomCase
{
    const char *name;
    double result;
    double expected;
};

class MarginZoomTest : public ::testing::TestWithParam<ZoomCase>
{
};

TEST_P(MarginZoomTest, Steps)
{
    EXPECT_NEAR(GetParam().result, GetParam().expected, 1e-9);
}

using G = VKTMultimediaTimeGeometry;
// A pinch multiplies the window by one minus its magnification: 30 × 0.5 = 15, and 100 × 2 = 200
// is cut to the 120 s duration. An inverted wheel line shrinks it, 20 × 0.95 = 19. NaN never
// passes through: each function falls to one of its limits. For sideways scrolling, 25 gives 3 and
// -1 gives -1, so even a slight move counts as a line. Only tags that give a magnification belong
// here, because the optional is dereferenced unchecked.
INSTANTIATE_TEST_SUITE_P(
    Rows, MarginZoomTest,
    ::testing::Values(
        ZoomCase { "InHalves", G::zoomedIn(30), 15 },
        ZoomCase { "InStopsAtOneSecond", G::zoomedIn(1.5), 1 },
        ZoomCase { "InOfNaN", G::zoomedIn(NaN), 1 },
        ZoomCase { "OutStopsAtTheDuration", G::zoomedOut(40, 60), 60 },
        ZoomCase { "OutDoubles", G::zoomedOut(20, 60), 40 },
        ZoomCase { "PinchShowsFewerSeconds", G::pinched(30, 0.5, 120), 15 },
        ZoomCase { "PinchWithinOneSecond", G::pinched(1.5, 0.9, 120), 1 },
        ZoomCase { "PinchWithinTheDuration", G::pinched(100, -1, 120), 120 },
        ZoomCase { "PinchOfNaNMagnification", G::pinched(30, NaN, 120), 120 },
        // A mouse wheel with Shift: one line, not inverted, s × 1.05 (X11 reports it vertical).
        ZoomCase { "ShiftWheelHorizontal", G::scrollZoomed(20, 120, false, 1, 0, false), 21 },
        ZoomCase { "ShiftWheelVertical", G::scrollZoomed(20, 120, false, 0, 1, false), 21 },
        ZoomCase { "ShiftWheelInverted", G::scrollZoomed(20, 120, false, 0, 1, true), 19 },
        ZoomCase { "ShiftTrackpad", G::scrollZoomed(20, 120, true, 0, -50, false), 22 },
        ZoomCase { "ShiftTrackpadWithinOneSecond", G::scrollZoomed(1, 120, true, 0, 400, false),
                   1 },
        ZoomCase { "ShiftTrackpadWithinTheDuration",
                   G::scrollZoomed(100, 120, true, 0, -500, false), 120 },
        // The scroll wheel moves the time: a trackpad one second per 50 points earlier, a wheel
        // a tenth of a second per line; never outside [0, D].
        ZoomCase { "TrackpadScroll", G::scrolledTime(10, 50, true, 120), 9 },
        ZoomCase { "WheelScroll", G::scrolledTime(10, 1, false, 120), 9.9 },
        ZoomCase { "ScrollStopsAtZero", G::scrolledTime(0.5, 100, true, 120), 0 },
        ZoomCase { "ScrollStopsAtTheEnd", G::scrolledTime(119.5, -100, true, 120), 120 },
        ZoomCase { "SidewaysTrackpad", double(G::sidewaysScrollLines(25)), 3 },
        ZoomCase { "SidewaysBack", double(G::sidewaysScrollLines(-1)), -1 },
        ZoomCase { "MagnificationAboveTheMost", G::clampedMagnification(10), 4.0 },
        ZoomCase { "MagnificationBelowTheLeast", G::clampedMagnification(0.1), 0.25 },
        ZoomCase { "MagnificationNaN", G::clampedMagnification(NaN), 0.25 },
        ZoomCase { "MaxItemAppliesTheMost", *G::magnificationForTag(40000), 4.0 },
        ZoomCase { "PercentItem", *G::magnificationForTag(200), 2.0 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MarginZoom, CommandsAreEnabledAsTheWindowAllows)
{
    // One second is the least window, so only zooming out is left. At 60 s, the whole duration, it
    // is the other way round.
    VKTMultimediaTimeGeometry geometry = margin(60, 1.0, 600);
    EXPECT_FALSE(geometry.canZoomIn());
    EXPECT_TRUE(geometry.canZoomOut());
    geometry.secondsInMargin = 60;
    EXPECT_TRUE(geometry.canZoomIn());
    EXPECT_FALSE(geometry.canZoomOut());
    EXPECT_FALSE(geometry.canZoomToFit()) << "s = D: fitted, the item checked";
    EXPECT_FALSE(G::magnificationForTag(0));
    // Refused, not cut to the most of 4.0, although the much larger 40000 in the table above is
    // accepted.
    EXPECT_FALSE(G::magnificationForTag(401));
}

// Ranges are turned from start and length into start and end: 10 s for 5 s is 10 to 15, 12 s for 8
// s is 12 to 20. The edit range wins only if the quotation is being edited and the range has a
// length.
TEST(MarginQuotations, EditRangeOnlyWhileEditedWithALength)
{
    const MediaTimeRange stored(seconds(10), seconds(5));
    const MediaTimeRange edit(seconds(12), seconds(8));
    EXPECT_EQ(G::locationRangeForQuotation(stored, false, edit),
              (std::pair<double, double> { 10, 15 }));
    EXPECT_EQ(G::locationRangeForQuotation(stored, true, edit),
              (std::pair<double, double> { 12, 20 }));
    EXPECT_EQ(G::locationRangeForQuotation(stored, true, MediaTimeRange(seconds(12), seconds(0))),
              (std::pair<double, double> { 10, 15 }))
        << "a zero-length edit range is not shown";
    // An invalid stored range becomes 0 to 0, so no undefined number reaches the drawing.
    EXPECT_EQ(G::locationRangeForQuotation(MediaTimeRange::invalid(), false, edit),
              (std::pair<double, double> { 0, 0 }));
}

// Seeks stay within the medium whatever the keys and the scrubber ask for.
TEST(MarginSeeks, AreClampedToTheMedium)
{
    EXPECT_EQ(G::clampedToMedium(seconds(-1), 120).seconds(), 0);
    EXPECT_EQ(G::clampedToMedium(seconds(130), 120).seconds(), 120);
    EXPECT_EQ(G::clampedToMedium(seconds(30), 120).seconds(), 30);
    // An invalid time has no place in the medium and goes to the start, so a seek still gets a
    // usable time.
    EXPECT_EQ(G::clampedToMedium(MediaTime::invalid(), 120).seconds(), 0);
}

// --- Document frame layout ---------------------------------------------------------------------

struct FrameCase
{
    const char *name;
    Size video;
    double magnification;
    Rect expected;
};

class FrameLayoutTest : public ::testing::TestWithParam<FrameCase>
{
};

// A main view of 1000 × 700 with a document container 450 high: A = 950.
TEST_P(FrameLayoutTest, PictureInItsContainer)
{
    const FrameCase &c = GetParam();
    VKTMultimediaFrameLayout::Input input;
    input.mainSize = Size(1000, 700);
    input.containerHeight = 450;
    input.videoSize = c.video;
    input.magnification = c.magnification;
    // The bar ends at 81 + 30 = 111, and the split view is expected from 114 up to the top: 700 -
    // 114 = 586.
    input.actionBarY = 81;
    input.actionBarHeight = 30;
    const VKTMultimediaFrameLayout::Frames frames = VKTMultimediaFrameLayout::layout(input);
    // 50 points less than the main view's width; the action bar and the scrubber get the same
    // width.
    EXPECT_EQ(frames.availableWidth, 950);
    EXPECT_EQ(frames.videoFrame, c.expected);
    EXPECT_EQ(frames.splitViewFrame, Rect(0, 114, 950, 586));
    EXPECT_EQ(frames.actionBarWidth, 950);
    EXPECT_EQ(frames.scrubberWidth, 950);
}

// At a quarter, 1920 × 1080 is 480 × 270, centred at (950 - 480) / 2 = 235 and (450 - 270) / 2 =
// 90. At full size it exceeds the room both ways, and each side is cut on its own to 950 × 450.
// For 101 × 51 the origin would be 424.5 and 199.5, and both are taken down to a whole point.
INSTANTIATE_TEST_SUITE_P(
    Rows, FrameLayoutTest,
    ::testing::Values(
        FrameCase { "LimitedToTheRoom", Size(1920, 1080), 1.0, Rect(0, 0, 950, 450) },
        FrameCase { "QuarterSizeCentred", Size(1920, 1080), 0.25, Rect(235, 90, 480, 270) },
        FrameCase { "AudioAtTheCentre", Size(0, 0), 1.0, Rect(475, 225, 0, 0) },
        FrameCase { "OddRoomSnappedDown", Size(101, 51), 1.0, Rect(424, 199, 101, 51) },
        FrameCase { "NaNTakesTheRoom", Size(NaN, NaN), 1.0, Rect(0, 0, 950, 450) }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FrameLayout, HeightChangesKeepThePixelsPerSecond)
{
    using VKTMultimediaFrameLayout::secondsInMarginForHeight;
    // Both sides show 20 points per second: 600 / 30 and 900 / 45. A taller margin shows more
    // time, not a larger scale.
    EXPECT_EQ(secondsInMarginForHeight(30, 600, 900), 45);
    EXPECT_EQ(secondsInMarginForHeight(45, 900, 600), 30);
    // With an old height of 0 there is no scale to keep, so the seconds stay as they are.
    EXPECT_EQ(secondsInMarginForHeight(30, 0, 900), 30) << "no height recorded yet";
    EXPECT_EQ(secondsInMarginForHeight(30, 600, 600), 30);
}

TEST(ScrubberLayers, BarsCurtainsAndTheInPointMark)
{
    using namespace VKTMultimediaFrameLayout;
    // 600 points for 100 s is 6 per second: 25 s starts at 150 and 10 s is 60 wide. The bar leaves
    // 10 points free above and below in the height of 80.
    EXPECT_EQ(rectForTimeRangeInScrubber(MediaTimeRange(seconds(25), seconds(10)), 100, 600, 80),
              Rect(150, 10, 60, 60));
    EXPECT_EQ(rectForTimeRangeInScrubber(MediaTimeRange(seconds(25), seconds(10)), 0, 600, 80),
              Rect(0, 10, 0, 60))
        << "a zero duration gives a zero-width bar at 0";

    // At 5 points per second the window of 45 to 75 s covers 225 to 375. The curtains hide what
    // lies on either side, each 225 wide.
    const auto veils = curtains(45, 75, 120, 600, 80);
    ASSERT_TRUE(veils);
    EXPECT_EQ(veils->left, Rect(0, 0, 225, 80));
    EXPECT_EQ(veils->right, Rect(375, 0, 225, 80));
    EXPECT_FALSE(curtains(0, 0, 0, 600, 80)) << "left as they are";

    const auto middle = inPointIndicatorOrigin(60, 120, 600, 80, Size(9, 12));
    ASSERT_TRUE(middle);
    // The mark is centred on its time: 60 s is at 300, less half of the 9 points is 295.5, rounded
    // to 296.
    EXPECT_EQ(*middle, Point(296, 69));
    EXPECT_FALSE(inPointIndicatorOrigin(60, 0, 600, 80, Size(9, 12)));
    EXPECT_EQ(scrubberTimeAt(150, 600, 120), 30);
    // A scrubber without a width gives time 0 instead of a division by zero.
    EXPECT_EQ(scrubberTimeAt(150, 0, 120), 0);
}

// --- Keys ----------------------------------------------------------------------------------------

using Key = VKTMultimediaKeyState::Key;

// Held arrow keys arrive as a press, then pairs of repeated release and press, then the real
// release.
TEST(MediaKeys, RightArrowShuttleDoublesEveryTenPressesAndTheReleaseRestores)
{
    // Once from pause and once from normal play, because the release must bring back whichever
    // rate was there before.
    for (const double before : { 0.0, 1.0 }) {
        SCOPED_TRACE(before);
        VKTMultimediaKeyState keys;
        QList<double> rates;
        for (int press = 1; press <= 25; ++press) {
            if (press > 1) {
                const auto repeatedRelease = keys.keyUp(Key::Right, true, true);
                EXPECT_FALSE(repeatedRelease.rate) << "a repeat's release ends nothing";
            }
            // The arguments are the key, whether it is a repeat, whether there is a player, the
            // current time, the current rate and the seconds in the margin. From the second press
            // on, the rate passed is 8, as if the shuttle were already running. If a repeat
            // recorded its rate too, the release would restore 8 and not the first one.
            const auto down
                = keys.keyDown(Key::Right, press > 1, true, 10, press == 1 ? before : 8, 30);
            ASSERT_TRUE(down.rate);
            rates.append(*down.rate);
        }
        // Presses 1 to 10 give 2, 11 to 20 give 4 and 21 to 25 give 8.
        EXPECT_EQ(rates.mid(0, 10), QList<double>(10, 2));
        EXPECT_EQ(rates.mid(10, 10), QList<double>(10, 4));
        EXPECT_EQ(rates.mid(20), QList<double>(5, 8));
        const auto up = keys.keyUp(Key::Right, false, true);
        ASSERT_TRUE(up.rate);
        EXPECT_EQ(*up.rate, before);
        // The count goes back to 0, so the next hold begins at the slowest step again.
        EXPECT_EQ(keys.rightKeyLevel(), 0u);
    }
}

TEST(MediaKeys, LeftArrowShuttleStaysAtMinusOneForTwentyPresses)
{
    VKTMultimediaKeyState keys;
    // Reverse starts slower than forward, at -1, and holds each step twice as long: the first
    // change comes with press 21.
    for (int press = 1; press <= 20; ++press)
        EXPECT_EQ(keys.keyDown(Key::Left, press > 1, true, 10, 1, 30).rate, -1.0) << press;
    EXPECT_EQ(keys.keyDown(Key::Left, true, true, 10, 1, 30).rate, -2.0);
    // The first press at the limit: 161 is eight steps of 20 after the first, and 2 to the 8th is
    // 256. Forward gets there at press 71, and more presses add nothing.
    EXPECT_EQ(VKTMultimediaKeyState::leftShuttleRate(161), -256);
    EXPECT_EQ(VKTMultimediaKeyState::leftShuttleRate(1000), -256);
    EXPECT_EQ(VKTMultimediaKeyState::rightShuttleRate(71), 256);
    EXPECT_EQ(keys.keyUp(Key::Left, false, true).rate, 1.0);
}

TEST(MediaKeys, SpaceCommaAndPeriodActOnceOnTheRealRelease)
{
    VKTMultimediaKeyState keys;
    int toggles = 0;
    for (int press = 1; press <= 6; ++press) {
        const auto down = keys.keyDown(Key::Space, press > 1, true, 10, 0, 30);
        // The press does nothing yet but is still consumed, so that it does not go on to another
        // handler.
        EXPECT_TRUE(down.consumed);
        EXPECT_FALSE(down.togglePlayback);
        // The sixth press gets no repeated release; the real one follows after the loop and alone
        // may toggle.
        if (press < 6)
            toggles += keys.keyUp(Key::Space, true, true).togglePlayback;
    }
    toggles += keys.keyUp(Key::Space, false, true).togglePlayback;
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(keys.keyDown(Key::Comma, false, true, 10, 0, 30).setInPoint);
    EXPECT_TRUE(keys.keyUp(Key::Comma, false, true).setInPoint);
    EXPECT_FALSE(keys.keyDown(Key::Period, false, true, 10, 0, 30).createQuotationToPlayhead);
    EXPECT_TRUE(keys.keyUp(Key::Period, false, true).createQuotationToPlayhead);
    EXPECT_FALSE(keys.keyDown(Key::Other, false, true, 10, 0, 30).consumed);
}

// The position when the key is pressed and the target expected, which may lie outside the medium.
struct SeekKeyCase
{
    const char *name;
    Key key;
    double at;
    double target;
};

class MediaSeekKeyTest : public ::testing::TestWithParam<SeekKeyCase>
{
};

// s 30: a window or a twentieth of it; the target is reported as asked, the seek clamped.
TEST_P(MediaSeekKeyTest, SeekByTheWindow)
{
    const SeekKeyCase &c = GetParam();
    VKTMultimediaKeyState keys;
    const auto action = keys.keyDown(c.key, false, true, c.at, 0, 30);
    ASSERT_TRUE(action.seekTo);
    EXPECT_DOUBLE_EQ(*action.seekTo, c.target);
    // These keys act on the press, unlike space, comma and period, so nothing is left to do on
    // release.
    EXPECT_FALSE(keys.keyUp(c.key, false, true).consumed) << "the release goes to the base";
    EXPECT_FALSE(VKTMultimediaKeyState().keyDown(c.key, false, false, c.at, 0, 30).seekTo)
        << "no player, no seek";
}

// With a window of 30 s a page is 30 s and an arrow 30 / 20 = 1.5 s. From 0.5 s, Up asks for -1.
INSTANTIATE_TEST_SUITE_P(Rows, MediaSeekKeyTest,
                         ::testing::Values(SeekKeyCase { "PageDown", Key::PageDown, 100, 130 },
                                           SeekKeyCase { "PageUp", Key::PageUp, 100, 70 },
                                           SeekKeyCase { "Down", Key::Down, 100, 101.5 },
                                           SeekKeyCase { "Up", Key::Up, 100, 98.5 },
                                           SeekKeyCase { "UpBeforeZero", Key::Up, 0.5, -1 }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MediaSeekKeys, UpBeforeZeroSeeksToZero)
{
    VKTMultimediaKeyState keys;
    const auto action = keys.keyDown(Key::Up, false, true, 0.5, 0, 30);
    ASSERT_TRUE(action.seekTo);
    EXPECT_EQ(*action.seekTo, -1);
    // The key state knows no duration and reports -1 as it is; the limit is applied in a second
    // step, by clampedToMedium.
    EXPECT_EQ(G::clampedToMedium(seconds(*action.seekTo), 120).seconds(), 0);
}

// --- Playback modes ----------------------------------------------------------------------------

TEST(PlaybackModes, PlayStartsOverNearTheEndOutsideBackAndForth)
{
    using namespace VKTMultimediaPlaybackModes;
    // Half a second before the end play starts again from 0. Back and forth keeps its 9.5, since
    // it turns round at the end, and from the middle each run goes on where it is.
    EXPECT_EQ(playStartSeconds(9.5, 10, PlayOnce), 0);
    EXPECT_EQ(playStartSeconds(9.5, 10, Loop), 0);
    EXPECT_EQ(playStartSeconds(9.5, 10, BackAndForth), 9.5);
    EXPECT_EQ(playStartSeconds(5, 10, PlayOnce), 5);
    EXPECT_EQ(rateForSpeedTag(175), 1.75);
    EXPECT_EQ(modeForSegment(2), 2);
    // There is no mode for segment 3, so the answer is empty and not the nearest mode.
    EXPECT_FALSE(modeForSegment(3));
}

TEST(PlaybackModes, TheEndOfTheRangeInEachMode)
{
    using namespace VKTMultimediaPlaybackModes;
    const MediaTime start = seconds(1.0);
    // The arguments are the mode, the current time, the start of the range, the current rate and
    // the speed chosen for play.
    const auto once = actionAtEnd(PlayOnce, seconds(1.5), start, 1, 1);
    EXPECT_TRUE(once.pauseAndResetEnds);
    EXPECT_FALSE(once.rate);

    const auto loop = actionAtEnd(Loop, seconds(1.5), start, 1, 2);
    ASSERT_TRUE(loop.seekTo);
    EXPECT_EQ(*loop.seekTo, start);
    // The loop goes on at the chosen speed of 2, not at the current rate of 1.
    EXPECT_EQ(loop.rate, 2.0);
    // Without a valid start of the range the loop goes back to the start of the medium.
    EXPECT_EQ(*actionAtEnd(Loop, seconds(3), MediaTime::invalid(), 1, 1).seekTo, MediaTime::zero());

    // Back and forth: at the far end turn round, at the reverse end go forward again.
    EXPECT_EQ(actionAtEnd(BackAndForth, seconds(1.5), start, 2, 2).rate, -2.0);
    // The sign of the current rate decides, not the position: running backwards gives +2 after the
    // start, on it and before it, so a late report of the end cannot turn play round twice.
    EXPECT_EQ(actionAtEnd(BackAndForth, seconds(1.5), start, -2, 2).rate, 2.0);
    EXPECT_EQ(actionAtEnd(BackAndForth, start, start, -2, 2).rate, 2.0);
    EXPECT_EQ(actionAtEnd(BackAndForth, seconds(0.5), start, -2, 2).rate, 2.0);
    // An unknown mode asks for nothing: no pause, no seek and no rate.
    const auto other = actionAtEnd(7, seconds(1.5), start, 1, 1);
    EXPECT_FALSE(other.pauseAndResetEnds || other.seekTo || other.rate);
}

// --- Floating preview ----------------------------------------------------------------------------

struct ScreenCase
{
    const char *name;
    Size video;
    Size picture;
    Size screen;
};

class PreviewScreenTest : public ::testing::TestWithParam<ScreenCase>
{
};

TEST_P(PreviewScreenTest, PictureFitsTheLargestScreen)
{
    const ScreenCase &c = GetParam();
    const auto screen = VKTMultimediaPreviewGeometry::screenFor(c.video);
    EXPECT_EQ(screen.picture, c.picture);
    EXPECT_EQ(screen.screen, c.screen);
    // The picture keeps 4 points free at the left and 11 along y, whatever its size, even for
    // audio with an empty picture.
    EXPECT_EQ(screen.videoFrame, Rect(Point(4, 11), c.picture));
}

// The picture fits in 240 × 160 with its proportions kept: 1920 × 1080 divided by 8 is 240 × 135,
// and 1080 × 1920 divided by 12 is 90 × 160. A small video is enlarged, 40 × 160 / 30 = 213.3,
// taken as 213. The screen adds 8 to the width and 16 to the height, except for audio, which has a
// fixed strip of 60 × 12.
INSTANTIATE_TEST_SUITE_P(
    Rows, PreviewScreenTest,
    ::testing::Values(ScreenCase { "Landscape", Size(1920, 1080), Size(240, 135), Size(248, 151) },
                      ScreenCase { "Portrait", Size(1080, 1920), Size(90, 160), Size(98, 176) },
                      ScreenCase { "SmallScaledUp", Size(40, 30), Size(213, 160), Size(221, 176) },
                      ScreenCase { "AudioOnlyStrip", Size(0, 0), Size(0, 0), Size(60, 12) }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PreviewPlacement, TheScreenStandsBesideThePointOfEachEdge)
{
    using namespace VKTMultimediaPreviewGeometry;
    const Size screen(248, 151);
    const auto left = placement(Point(100, 300), Edge::Left, 60, screen);
    EXPECT_EQ(left.leftBottomPadding, Size(60, 0));
    // The view holds the line and the screen, 60 + 248 = 308 wide, and is centred on the point's
    // height: 300 - 75.5 = 224.5, snapped to 225.
    EXPECT_EQ(left.viewFrame, Rect(100, 225, 308, 151)) << "the screen 60 points right of it";
    EXPECT_EQ(left.playheadFrame, Rect(0, 76, 60, 1)) << "snapped to a whole pixel";
    const auto right = placement(Point(400, 300), Edge::Right, 60, screen);
    // Only the screen's width is taken off, 400 - 248 = 152, so the line's 60 points lie beyond
    // the point.
    EXPECT_EQ(right.viewFrame.origin, Point(152, 225)) << "the screen's right side at the point";
    EXPECT_EQ(right.playheadFrame, Rect(248, 76, 60, 1)) << "the line runs 60 points on";
    const auto bottom = placement(Point(400, 300), Edge::Bottom, 84, screen);
    EXPECT_EQ(bottom.leftBottomPadding, Size(0, 84));
    // Centred across the point, 400 - 124 = 276, and begun 84 lower, 300 - 84 = 216. The height is
    // the screen and the line together, 151 + 84 = 235.
    EXPECT_EQ(bottom.viewFrame, Rect(276, 216, 248, 235));
    EXPECT_EQ(bottom.playheadFrame, Rect(124, 0, 1, 84));
    const auto top = placement(Point(400, 300), Edge::Top, 20, screen);
    // The screen lies below the point, 300 - 151 = 149, and the line adds its 20 points to the
    // height.
    EXPECT_EQ(top.viewFrame, Rect(276, 149, 248, 171));
}

} // namespace

// Overlay geometry: the location <-> view mapping before and after scrolling and with an empty
// location rectangle, pixel snapping at 2x, the handle squares at two view scales, the hit order,
// the keyboard-move clamp (with bounds that share no area), the clamps of the rectangle gestures
// and the timestamp frames.

#include "Margin/VKTOverlayGeometry.h"

#include "TestSupport/TavrelTest.h"

using Platform::Point;
using Platform::Rect;
using Platform::Size;
using G = VKTOverlayGeometry;

namespace {

TEST(OverlayGeometry, MapsLocationsAcrossScrolling)
{
    // A 200 by 50 frame over a 100 by 100 location rectangle gives a factor of 2 across and 0.5
    // down, so mixed-up axes or one shared factor would fail the expectations below.
    const Size frame(200, 50);
    Rect location(0, 0, 100, 100);
    Rect bounds = G::boundsForLocationRect(location, frame);
    EXPECT_EQ(bounds, Rect(0, 0, 200, 50));
    EXPECT_EQ(G::convertPointFromLocation({ 10, 10 }, location, bounds), Point(20, 5));
    EXPECT_EQ(G::convertPointToLocation({ 20, 5 }, location, bounds), Point(10, 10));
    EXPECT_EQ(G::convertRectFromLocation({ 10, 10, 10, 10 }, location, bounds), Rect(20, 5, 20, 5));
    EXPECT_EQ(G::convertRectToLocation({ 20, 5, 20, 5 }, location, bounds), Rect(10, 10, 10, 10));

    // Scrolling moves only the bounds origin.
    const Rect scrolled(50, 20, 100, 100);
    // The sizes match and the origins differ, so the change is reported as one of origin alone and
    // the factors of 2 and 0.5 stay valid.
    EXPECT_EQ(G::locationRectChange(location, scrolled), G::LocationRectChange::Origin);
    location = scrolled;
    bounds = G::boundsForLocationRect(location, frame);
    // The bounds origin is the location origin times the factors: 50 * 2 = 100 and 20 * 0.5 = 10.
    EXPECT_EQ(bounds.origin, Point(100, 10));
    const Point p = G::convertPointFromLocation({ 60, 30 }, location, bounds);
    EXPECT_EQ(p, Point(120, 15));
    // The mapped point does not start from the bounds origin. Less that origin it is (20, 5), the
    // same place in the frame that (10, 10) had before scrolling.
    EXPECT_EQ(p.x - bounds.origin.x, 20);
    EXPECT_EQ(p.y - bounds.origin.y, 5);
    EXPECT_EQ(G::convertPointToLocation(p, location, bounds), Point(60, 30));
}

TEST(OverlayGeometry, EmptyExtentsAndChanges)
{
    const Rect noWidth(5, 5, 0, 100);
    const Rect bounds = G::boundsForLocationRect(noWidth, Size(200, 50));
    // With no width there is no factor to work with, so the point falls back to the bounds origin
    // on both axes, although the height of 100 could still be scaled.
    EXPECT_EQ(G::convertPointFromLocation({ 10, 10 }, noWidth, bounds), bounds.origin);
    EXPECT_EQ(G::convertRectFromLocation({ 1, 1, 5, 5 }, noWidth, bounds), Rect());
    // The way back divides by the bounds instead, so here the bounds carry the zero width; the
    // result is the zero point.
    EXPECT_EQ(G::convertPointToLocation({ 1, 1 }, noWidth, Rect(0, 0, 0, 10)), Point());
    // A zero height gives no division by zero either.
    const Rect noHeight(0, 0, 100, 0);
    const Point q = G::convertPointFromLocation({ 10, 10 }, noHeight,
                                                G::boundsForLocationRect(noHeight, Size(200, 50)));
    EXPECT_TRUE(std::isfinite(q.y));

    const Rect r(0, 0, 100, 100);
    // Origin and width are both off by 0.00005 and count as unchanged, while the 0.001 below
    // counts as a change of size. The tolerance lies between the two and keeps rounding noise from
    // passing for scrolling or resizing.
    EXPECT_EQ(G::locationRectChange(r, Rect(0.00005, 0, 100.00005, 100)),
              G::LocationRectChange::None);
    EXPECT_EQ(G::locationRectChange(r, Rect(0, 0, 100.001, 100)), G::LocationRectChange::Size);
}

TEST(OverlayGeometry, SnapsOutwardForRectsAndInwardForText)
{
    const Rect r(10.3, 10.3, 20.4, 20.4);
    // The edges lie at 10.3 and 30.7, which is 20.6 and 61.4 in pixels at 2x. Outward takes 20 and
    // 62, giving 10 to 31; inward takes 21 and 61, giving 10.5 to 30.5. The edges are snapped, and
    // the size follows from them.
    EXPECT_EQ(G::snapRectOutward(r, 2), Rect(10, 10, 21, 21));
    EXPECT_EQ(G::snapRectInward(r, 2), Rect(10.5, 10.5, 20, 20));
    EXPECT_EQ(G::snapRectOutward(r, 1), Rect(10, 10, 21, 21));
    EXPECT_EQ(G::snapRectInward(r, 1), Rect(11, 11, 19, 19));
    // Narrower than a pixel: no negative size.
    EXPECT_EQ(G::snapRectInward(Rect(10.2, 0, 0.5, 1), 1).size.width, 0);
}

TEST(OverlayGeometry, RectHandles)
{
    const Rect r(0, 0, 100, 50);
    const Size one(1, 1);
    // Handles 0 and 1 lie on the minimum y edge, 2 and 3 on the maximum one, and odd numbers on
    // the maximum x edge. A square is 7 wide and centred half a unit inside its corner: -3 to 4 at
    // x = 0, and 96 to 103 at x = 100.
    const std::vector<Rect> expected {
        { -3, -3, 7, 7 }, { 96, -3, 7, 7 }, { -3, 46, 7, 7 }, { 96, 46, 7, 7 }
    };
    for (qint64 handle = 0; handle < 4; ++handle) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(G::rectForRectHandle(handle, r, one, 1), expected[std::size_t(handle)]);
    }
    // A number past the last corner gives an empty result, so callers have to test it before they
    // dereference it.
    EXPECT_FALSE(G::rectForRectHandle(4, r, one, 1));
    // At a view scale of 2 a window point is half a unit: the squares are 3.5 units wide.
    const Rect half = *G::rectForRectHandle(0, r, Size(0.5, 0.5), 1);
    EXPECT_EQ(half.size, Size(3.5, 3.5));
    EXPECT_EQ(half.origin, Point(-1.5, -1.5));

    // In a tiny rectangle both squares hold the point: the lower number wins.
    const Rect tiny(0, 0, 2, 2);
    std::vector<Rect> squares;
    for (qint64 handle = 0; handle < 4; ++handle)
        squares.push_back(*G::rectForRectHandle(handle, tiny, one, 1));
    // All four squares cover (1, 1) here, so the answer depends on the order of the list alone.
    EXPECT_EQ(G::firstHandleContaining(squares, { 1, 1 }), 0);
    // Square 0 ends at x = 4, while square 1 runs from -2 to 5 and is the first that holds 4.5.
    EXPECT_EQ(G::firstHandleContaining(squares, { 4.5, 1 }), 1);
    EXPECT_EQ(G::firstHandleContaining(squares, { 50, 50 }), G::NotFound);
    // An empty rectangle holds no point, not even its own origin, so it can keep a place in the
    // list without shifting the numbers of the others.
    EXPECT_EQ(G::firstHandleContaining({ Rect(), Rect(0, 0, 5, 5) }, { 0, 0 }), 1);
}

TEST(OverlayGeometry, TextHandles)
{
    const Rect line(10, 20, 50, 15);
    const Size one(1, 1);
    // The first flag picks the x edge: true for the minimum, false for the maximum. The second
    // decides which y edge goes with it; turning it off swaps the two ends vertically, so the pair
    // lies on the other diagonal.
    EXPECT_EQ(G::pointForTextHandleOfRect(line, true, true), Point(10, 20));
    EXPECT_EQ(G::pointForTextHandleOfRect(line, false, true), Point(60, 35));
    EXPECT_EQ(G::pointForTextHandleOfRect(line, true, false), Point(10, 35));
    EXPECT_EQ(G::pointForTextHandleOfRect(line, false, false), Point(60, 20));
    EXPECT_EQ(G::rectForTextHandleOfRect(line, true, true, one, 1), Rect(7, 17, 7, 7));
    // The text squares sit half a unit inside the corner as the rectangle handles do: 56 to 63 is
    // centred on 59.5 for the edge at 60, and 31 to 38 on 34.5 for the edge at 35.
    EXPECT_EQ(G::rectForTextHandleOfRect(line, false, true, one, 1), Rect(56, 31, 7, 7));
    EXPECT_EQ(G::rectForTextHandleOfRect(line, true, false, one, 1), Rect(7, 31, 7, 7));
    EXPECT_EQ(G::textHandleIndexForRect(line, { 10, 20 }, true, one, 1), 0);
    EXPECT_EQ(G::textHandleIndexForRect(line, { 60, 35 }, true, one, 1), 1);
    EXPECT_EQ(G::textHandleIndexForRect(line, { 30, 25 }, true, one, 1), G::NotFound);
}

TEST(OverlayGeometry, HitsSmallestFirstAndHalfOpen)
{
    const std::vector<Rect> large { { 0, 0, 100, 100 } };
    const std::vector<Rect> small { { 10, 10, 5, 5 }, { 30, 30, 5, 5 } };
    EXPECT_TRUE(G::anyRectContains(small, { 10, 10 }));
    EXPECT_FALSE(G::anyRectContains(small, { 15, 12 })); // the maximum edge is outside
    // The areas in a group are added up: two 5 by 5 rectangles make 50 against 10000. The smaller
    // target is therefore tried first, even when it lies inside a large one that was listed before
    // it.
    std::vector<G::Hit> hits { { 0, G::areaOfRects(large) },
                               { 1, G::areaOfRects(small) },
                               { 2, 50.0000001 } };
    G::sortHitsByArea(hits);
    EXPECT_EQ(hits[0].index, 1u);
    EXPECT_EQ(hits[1].index, 2u); // equal as 32-bit floats: the order is kept
    EXPECT_EQ(hits[2].index, 0u);
}

struct KeyboardCase
{
    // Becomes part of the GoogleTest test name, so it must be unique in the suite and free of
    // spaces and punctuation.
    const char *name;
    Point offset;
    // Each moved rectangle carries its own optional bounds. No bounds means no limit, which is not
    // the same as empty bounds: those leave no room for a move.
    std::vector<G::MovedRect> rects;
    // Empty when there is nothing to move. The clamp does not report that as a zero offset.
    std::optional<Point> expected;
};

class KeyboardMove : public ::testing::TestWithParam<KeyboardCase>
{
};

TEST_P(KeyboardMove, Clamps)
{
    const KeyboardCase &c = GetParam();
    const auto got = G::clampedKeyboardOffset(c.offset, c.rects);
    // Ends the case when just one side has a value. Once they agree, testing got alone is enough
    // to dereference both.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
        EXPECT_EQ(*got, *c.expected);
    }
}

const Rect page(0, 0, 100, 100);
// Starts 10 units past the end of page, so the intersection of the two is empty.
const Rect secondPage(0, 110, 100, 100);

// The offset is cut to the room left in its direction. A rectangle at x = 5 moved by -10 gets -5;
// one that ends at y = 95 gets 5 of 10. A group counts as its union: 5 to 95 leaves 5 of the 20
// asked for, and 5 to 90 just allows 10. A move cut down to zero gives no value, as do a zero
// offset and bounds without a common area.
INSTANTIATE_TEST_SUITE_P(
    OverlayGeometry, KeyboardMove,
    ::testing::Values(
        KeyboardCase { "OneUnit", { 1, 0 }, { { { 5, 5, 10, 10 }, page } }, Point(1, 0) },
        KeyboardCase { "TenUnitsUp", { 0, -10 }, { { { 5, 50, 10, 10 }, page } }, Point(0, -10) },
        KeyboardCase {
            "ClampedAtTheStart", { -10, 0 }, { { { 5, 5, 10, 10 }, page } }, Point(-5, 0) },
        KeyboardCase { "ClampedAtTheEnd", { 0, 10 }, { { { 5, 85, 10, 10 }, page } }, Point(0, 5) },
        KeyboardCase {
            "ClampedToNothing", { -10, 0 }, { { { 0, 5, 10, 10 }, page } }, std::nullopt },
        KeyboardCase { "NoOffset", { 0, 0 }, { { { 5, 5, 10, 10 }, page } }, std::nullopt },
        KeyboardCase {
            "NoBounds", { -50, 0 }, { { { 5, 5, 10, 10 }, std::nullopt } }, Point(-50, 0) },
        // The union of the group is kept inside.
        KeyboardCase { "Group",
                       { 10, 0 },
                       { { { 5, 5, 10, 10 }, page }, { { 80, 50, 10, 10 }, page } },
                       Point(10, 0) },
        KeyboardCase { "GroupAtTheEdge",
                       { 20, 0 },
                       { { { 5, 5, 10, 10 }, page }, { { 85, 50, 10, 10 }, page } },
                       Point(5, 0) },
        // Rectangles on two pages: their bounds share no area.
        KeyboardCase { "AcrossPages",
                       { 1, 0 },
                       { { { 5, 5, 10, 10 }, page }, { { 5, 120, 10, 10 }, secondPage } },
                       std::nullopt },
        KeyboardCase { "NoPageUnderIt", { 1, 0 }, { { { 5, 5, 10, 10 }, Rect() } }, std::nullopt }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OverlayGeometry, GestureClamps)
{
    // Halves round away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3. With the flag
    // set the point passes through unrounded.
    EXPECT_EQ(G::roundedLocationPoint({ 2.5, -2.5 }, false), Point(3, -3));
    EXPECT_EQ(G::roundedLocationPoint({ 2.5, -2.4 }, true), Point(2.5, -2.4));
    // The maximum edge is a valid result here, unlike in the hit test, where it is outside.
    EXPECT_EQ(G::clampPoint({ -5, 150 }, page), Point(0, 100));
    EXPECT_EQ(G::rectSpannedBy({ 10, 30 }, { 5, 30 }), Rect(5, 30, 5, 0));

    // A group against the edge stops there; one wider than the bounds sticks to the far edge.
    EXPECT_EQ(G::clampedMovePoint({ -5, 50 }, { 10, 10 }, Rect(10, 10, 30, 20), page),
              Point(10, 50));
    // The point stands 10 units inside the moved group. Above, the group's origin would be -15 and
    // is held at 0, so the point becomes 10. Here the origin of 40 is brought to 100 - 150 = -50,
    // so the point becomes -40: when both limits cannot hold, the upper one wins.
    EXPECT_EQ(G::clampedMovePoint({ 50, 50 }, { 10, 10 }, Rect(10, 10, 150, 20), page),
              Point(-40, 50));
}

struct ResizeCase
{
    const char *name;
    qint64 handle;
    Point point;
    std::optional<Rect> bounds;
    Rect expected;
};

class CornerDrag : public ::testing::TestWithParam<ResizeCase>
{
};

TEST_P(CornerDrag, Resizes)
{
    const ResizeCase &c = GetParam();
    const Rect start(10, 10, 20, 20);
    // The corner opposite the handle stays put during the drag: (10, 10) for handle 3 and (30, 30)
    // for handle 0.
    const Point fixed = G::fixedCornerForHandle(c.handle, start);
    const Point clamped = c.bounds ? G::clampPoint(c.point, *c.bounds) : c.point;
    // Both the raw and the clamped point are passed, because a zero extent is treated differently
    // depending on whether the pointer or the clamp caused it. The last argument is the size of a
    // pixel.
    EXPECT_EQ(G::resizedRect(start, fixed, c.point, clamped, Size(1, 1)), c.expected);
}

// The start rectangle runs from 10 to 30 on both axes. A pointer exactly on the fixed edge, x =
// 10, keeps the old width of 20. A pointer at 5 that the bounds clamp to 10 leaves one pixel, 10
// to 11. At the upper bound 35 becomes 30, and the pixel lies inside it, 29 to 30. Past the fixed
// edge without a clamp the rectangle flips: 0 to 10.
INSTANTIATE_TEST_SUITE_P(
    OverlayGeometry, CornerDrag,
    ::testing::Values(
        ResizeCase { "Grows", 3, { 40, 35 }, std::nullopt, { 10, 10, 30, 25 } },
        ResizeCase { "FlipsPastTheOppositeEdge", 3, { 0, 40 }, std::nullopt, { 0, 10, 10, 30 } },
        ResizeCase {
            "OntoTheFixedEdgeKeepsTheExtent", 3, { 10, 40 }, std::nullopt, { 10, 10, 20, 30 } },
        ResizeCase {
            "PastTheLowerBoundOnePixel", 3, { 5, 40 }, Rect(10, 0, 100, 100), { 10, 10, 1, 30 } },
        ResizeCase {
            "PastTheUpperBoundOnePixel", 0, { 35, 15 }, Rect(0, 0, 30, 30), { 29, 15, 1, 15 } },
        ResizeCase { "TopLeftCorner", 0, { 0, 5 }, std::nullopt, { 0, 5, 30, 25 } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OverlayGeometry, TimestampFrames)
{
    // The frame starts 7 units before the x of the given rectangle and ends at its maximum y, 66.
    // A label size makes it grow towards smaller y: 16 + 14 = 30 high from 36, and 30 + 2 = 32
    // wide.
    EXPECT_EQ(G::timestampFrame({ 100, 50, 1, 16 }, std::nullopt), Rect(93, 48, 14, 18));
    EXPECT_EQ(G::timestampFrame({ 100, 50, 1, 16 }, Size(30, 14)), Rect(93, 36, 32, 30));
    // 2 + 2 would give 4, so a minimum width of 8 applies.
    EXPECT_EQ(G::timestampFrame({ 100, 50, 1, 16 }, Size(2, 14)).size.width, 8);

    EXPECT_TRUE(G::isUsableTimestampRect({ 5, 5, 1, 16 }));
    // One zero coordinate is accepted; an origin with both at zero is not. A height of 100 still
    // passes, while 0 and 120 do not.
    EXPECT_TRUE(G::isUsableTimestampRect({ 0, 5, 1, 100 }));
    EXPECT_FALSE(G::isUsableTimestampRect({ 0, 0, 1, 16 }));
    EXPECT_FALSE(G::isUsableTimestampRect({ 5, 5, 1, 0 }));
    EXPECT_FALSE(G::isUsableTimestampRect({ 5, 5, 1, 120 }));
}

} // namespace

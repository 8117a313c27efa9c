// Snapping in a view's backing store. The backing store of an unflipped view counts y down from
// its top edge, so the cases use an unflipped and a flipped view of odd height to show that the
// result is expressed in the view's own coordinates again. The backing-scale rule keeps half
// points below a factor of 2 (the offscreen screen has factor 1) and for a view outside any
// window (factor 0). Last, the parameter assertion for a missing block.

#include "Externals/WZFoundation/Views/NSView+WZSnapUtilities.h"

#include "Externals/WZFoundation/Views/BarsFixtures.h"
#include "Platform/Foundation/Assertions.h"
#include "TestSupport/TavrelTest.h"

using namespace BarsTest;
using namespace WZSnapUtilities;
using Platform::Point;
using Platform::Rect;
using Platform::Size;

namespace {

TEST(SnapInBackingTest, SnapsInTheViewsOwnCoordinates)
{
    HostWindow host;
    auto *unflipped = new Platform::View(Rect(0, 0, 40, 11));
    auto *flipped = new Platform::View(Rect(0, 20, 40, 11));
    flipped->setFlipped(true);
    host.host(unflipped);
    host.host(flipped);
    ASSERT_DOUBLE_EQ(windowScreenBackingScaleFactor(unflipped), 1.0);

    const Point plain = snapPointInBacking(unflipped, Point(1.2, 1.7), WZSnapModeFloor, false);
    // Backing y is 11 - 1.7 = 9.3, floored to 9, which is y = 2 again: floor in backing space
    // rounds an unflipped y up.
    EXPECT_EQ(plain, Point(1, 2));
    EXPECT_EQ(snapPointInBacking(flipped, Point(1.2, 1.7), WZSnapModeFloor, false), Point(1, 1));
    // Below a factor of 2 half points are kept: the result lies on pixel centres.
    EXPECT_EQ(snapPointInBacking(flipped, Point(1.2, 1.7), WZSnapModeFloor, true), Point(0.5, 1.5));
    EXPECT_EQ(snapSizeInBacking(flipped, Size(2.6, 0.4), WZSnapModeRound, false), Size(3, 0));
    EXPECT_EQ(snapRectInBacking(flipped, Rect(0.3, 0.3, 10.4, 10.4), WZSnapModeFloor, false),
              Rect(1, 1, 9, 9));
}

TEST(SnapInBackingTest, AViewOutsideAWindowKeepsHalfPoints)
{
    Platform::View view(Rect(0, 0, 40, 10));
    view.setFlipped(true);
    EXPECT_DOUBLE_EQ(windowScreenBackingScaleFactor(&view), 0.0);
    EXPECT_EQ(snapPointInBacking(&view, Point(1.2, 1.2), WZSnapModeCeil, true), Point(1.5, 1.5));
}

TEST(SnapInBackingTest, AMissingBlockIsAParameterAssertion)
{
    Platform::View view(Rect(0, 0, 10, 10));
    try {
        transformPointInBacking(&view, Point(), {});
        FAIL() << "no assertion";
    } catch (const Platform::InternalInconsistency &error) {
        EXPECT_EQ(error.reason(), QStringLiteral("Invalid parameter not satisfying: block"));
    }
}

} // namespace

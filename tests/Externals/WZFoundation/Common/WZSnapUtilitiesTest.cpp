// Snapping: a table of (value, mode, halfPoints) -> result for points, covering each mode with
// and without half points, values already on the grid, and halves rounding away from zero on
// both sides of 0; a table for rectangles covering the corner modes (shrink inside, grow around,
// nearest edge), a rectangle given with a negative width, and half points giving a whole size.
// Then the device-space forms through a painter scaled by 2 (where half a point is one device
// pixel), which must carry the value there and back, and pass halfPoints through; last the
// assertions for a bad mode, a missing context and a missing block.

#include "Externals/WZFoundation/Common/WZSnapUtilities.h"

#include "Platform/Foundation/Assertions.h"
#include "TestSupport/TavrelTest.h"

#include <QImage>
#include <QPainter>

using namespace Platform;

namespace {

struct SnapPointCase
{
    const char *name;
    Point point;
    WZSnapMode mode;
    bool halfPoints;
    Point expected;
};

class SnapPointTest : public ::testing::TestWithParam<SnapPointCase>
{
};

TEST_P(SnapPointTest, SnapsEachCoordinate)
{
    const SnapPointCase &c = GetParam();
    const Point snapped = WZSnapPoint(c.point, c.mode, c.halfPoints);
    EXPECT_DOUBLE_EQ(snapped.x, c.expected.x);
    EXPECT_DOUBLE_EQ(snapped.y, c.expected.y);
    // Sizes follow the same coordinate rule.
    const Size size = WZSnapSize(Size(c.point.x, c.point.y), c.mode, c.halfPoints);
    EXPECT_DOUBLE_EQ(size.width, c.expected.x);
    EXPECT_DOUBLE_EQ(size.height, c.expected.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnapPointTest,
    ::testing::Values(
        SnapPointCase { "Floor", { 1.2, 1.7 }, WZSnapModeFloor, false, { 1, 1 } },
        SnapPointCase { "Ceil", { 1.2, 1.7 }, WZSnapModeCeil, false, { 2, 2 } },
        SnapPointCase { "Round", { 1.2, 1.7 }, WZSnapModeRound, false, { 1, 2 } },
        SnapPointCase { "FloorHalf", { 1.2, 1.7 }, WZSnapModeFloor, true, { 0.5, 1.5 } },
        SnapPointCase { "CeilHalf", { 1.2, 1.7 }, WZSnapModeCeil, true, { 1.5, 2.5 } },
        SnapPointCase { "RoundHalf", { 1.2, 1.7 }, WZSnapModeRound, true, { 1.5, 1.5 } },
        SnapPointCase { "OnGridFloor", { 3, 3 }, WZSnapModeFloor, false, { 3, 3 } },
        SnapPointCase { "OnGridCeil", { 3, 3 }, WZSnapModeCeil, false, { 3, 3 } },
        SnapPointCase { "OnHalfGridCeil", { 3.5, 3.5 }, WZSnapModeCeil, true, { 3.5, 3.5 } },
        SnapPointCase { "OnHalfGridFloor", { 3.5, 3.5 }, WZSnapModeFloor, true, { 3.5, 3.5 } },
        SnapPointCase {
            "HalvesRoundAwayFromZero", { 2.5, -2.5 }, WZSnapModeRound, false, { 3, -3 } },
        SnapPointCase {
            "WholeRoundsUpToHalfWithHalfPoints", { 2, 2 }, WZSnapModeRound, true, { 2.5, 2.5 } },
        SnapPointCase { "NegativeFloor", { -0.2, -1.7 }, WZSnapModeFloor, false, { -1, -2 } }),
    [](const ::testing::TestParamInfo<SnapPointCase> &info) { return info.param.name; });

struct SnapRectCase
{
    const char *name;
    Rect rect;
    WZSnapMode mode;
    bool halfPoints;
    Rect expected;
};

class SnapRectTest : public ::testing::TestWithParam<SnapRectCase>
{
};

TEST_P(SnapRectTest, SnapsByCorners)
{
    const SnapRectCase &c = GetParam();
    const Rect snapped = WZSnapRect(c.rect, c.mode, c.halfPoints);
    EXPECT_DOUBLE_EQ(snapped.origin.x, c.expected.origin.x);
    EXPECT_DOUBLE_EQ(snapped.origin.y, c.expected.origin.y);
    EXPECT_DOUBLE_EQ(snapped.size.width, c.expected.size.width);
    EXPECT_DOUBLE_EQ(snapped.size.height, c.expected.size.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnapRectTest,
    ::testing::Values(
        SnapRectCase { "FloorShrinksInside",
                       { 0.3, 0.3, 10.4, 10.4 },
                       WZSnapModeFloor,
                       false,
                       { 1, 1, 9, 9 } },
        SnapRectCase {
            "CeilGrowsAround", { 0.3, 0.3, 10.4, 10.4 }, WZSnapModeCeil, false, { 0, 0, 11, 11 } },
        SnapRectCase { "RoundMovesEachEdge",
                       { 0.3, 0.3, 10.4, 10.4 },
                       WZSnapModeRound,
                       false,
                       { 0, 0, 11, 11 } },
        SnapRectCase { "NegativeWidthReadByItsExtent",
                       { 10.7, 0, -10.4, 5 },
                       WZSnapModeFloor,
                       false,
                       { 1, 0, 9, 5 } },
        SnapRectCase { "HalfPointsGiveAWholeSize",
                       { 0.3, 0.3, 10.4, 10.4 },
                       WZSnapModeCeil,
                       true,
                       { -0.5, -0.5, 12, 12 } },
        SnapRectCase {
            "AnyOtherModeRounds", { 0.3, 0.6, 10.4, 10.4 }, 7, false, { 0, 1, 11, 10 } }),
    [](const ::testing::TestParamInfo<SnapRectCase> &info) { return info.param.name; });

class DeviceSpaceSnapTest : public ::testing::Test
{
protected:
    DeviceSpaceSnapTest()
        : image(20, 20, QImage::Format_ARGB32)
        , painter(&image)
    {
        painter.scale(2, 2);
    }
    ~DeviceSpaceSnapTest() override { painter.end(); }

    QImage image;
    QPainter painter;
};

TEST_F(DeviceSpaceSnapTest, SnapsOnTheDevicePixelGrid)
{
    EXPECT_DOUBLE_EQ(WZSnapPointInDeviceSpace(&painter, Point(0.3, 0.3), WZSnapModeFloor, false).x,
                     0.0);
    EXPECT_DOUBLE_EQ(WZSnapPointInDeviceSpace(&painter, Point(0.3, 0.3), WZSnapModeCeil, false).x,
                     0.5);
    // halfPoints passes through: 0.6 device pixels floor to 0.5, which is 0.25 points.
    EXPECT_DOUBLE_EQ(WZSnapPointInDeviceSpace(&painter, Point(0.3, 0.3), WZSnapModeFloor, true).y,
                     0.25);
    const Size size = WZSnapSizeInDeviceSpace(&painter, Size(1.3, 0.2), WZSnapModeCeil, false);
    EXPECT_DOUBLE_EQ(size.width, 1.5);
    EXPECT_DOUBLE_EQ(size.height, 0.5);
    const Rect rect
        = WZSnapRectInDeviceSpace(&painter, Rect(0.3, 0.3, 1.0, 1.0), WZSnapModeFloor, false);
    EXPECT_EQ(rect, Rect(0.5, 0.5, 0.5, 0.5));
}

TEST_F(DeviceSpaceSnapTest, TranslationMovesPointsButNotSizes)
{
    painter.translate(0.2, 0.2);
    // (0.2 + 0.2) * 2 = 0.8 device pixels rounds to 1, which is back at 0.3 in user space.
    EXPECT_DOUBLE_EQ(WZSnapPointInDeviceSpace(&painter, Point(0.2, 0.2), WZSnapModeRound, false).x,
                     0.3);
    EXPECT_DOUBLE_EQ(
        WZSnapSizeInDeviceSpace(&painter, Size(0.2, 0.2), WZSnapModeRound, false).width, 0.0);
}

QString assertionReason(const std::function<void()> &call)
{
    try {
        call();
    } catch (const InternalInconsistency &error) {
        return error.reason();
    }
    return {};
}

TEST_F(DeviceSpaceSnapTest, AssertsOnBadArguments)
{
    EXPECT_EQ(assertionReason([] { WZSnapPoint(Point(1, 1), 3, false); }),
              QStringLiteral("Unexpected case"));
    EXPECT_EQ(assertionReason([] { WZSnapSize(Size(1, 1), 9, true); }),
              QStringLiteral("Unexpected case"));
    EXPECT_EQ(assertionReason([] { WZTransformPointInDeviceSpace(nullptr, Point(), {}); }),
              QStringLiteral("Missing context"));
    EXPECT_EQ(assertionReason([this] { WZTransformSizeInDeviceSpace(&painter, Size(), {}); }),
              QStringLiteral("Missing dispatch block"));
    EXPECT_EQ(assertionReason([this] { WZTransformRectInDeviceSpace(&painter, Rect(), {}); }),
              QStringLiteral("Missing dispatch block"));
}

} // namespace

/*
 * Rounds points, sizes and rectangles to whole or half positions, directly or in device pixels.
 * Each plain snap ends in snapCoordinate, one coordinate at a time. The device-space snaps wrap
 * the plain ones in a block and pass it to the matching transform function, which checks its
 * arguments, maps the value to device units, runs the block and maps the answer back through the
 * inverse transform.
 */
#include "Externals/WZFoundation/Common/WZSnapUtilities.h"

#include "Platform/Foundation/Assertions.h"

#include <QPainter>
#include <QTransform>

#include <cmath>

using Platform::Point;
using Platform::Rect;
using Platform::Size;

namespace {

// Half positions are reached by shifting up by 0.5, rounding to a whole number and shifting back.
// For 2.3, floor gives floor(2.8) - 0.5 = 1.5 and ceil gives ceil(2.8) - 0.5 = 2.5.
double snapCoordinate(double c, WZSnapMode mode, bool halfPoints)
{
    const double offset = halfPoints ? 0.5 : 0.0;
    switch (mode) {
    case WZSnapModeFloor:
        return std::floor(c + offset) - offset;
    case WZSnapModeCeil:
        return std::ceil(c + offset) - offset;
    case WZSnapModeRound:
        // Ties go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        return std::round(c + offset) - offset;
    default:
        TAVREL_ASSERT(false, QStringLiteral("Unexpected case"));
    }
    return c;
}

void checkContext(const QPainter *context, bool hasBlock)
{
    TAVREL_ASSERT(context != nullptr, QStringLiteral("Missing context"));
    TAVREL_ASSERT(hasBlock, QStringLiteral("Missing dispatch block"));
}

} // namespace

Point WZSnapPoint(Point point, WZSnapMode mode, bool halfPoints)
{
    return Point(snapCoordinate(point.x, mode, halfPoints),
                 snapCoordinate(point.y, mode, halfPoints));
}

// Floor and ceil follow the number line, not the magnitude, so floor turns a width of -2.3 into
// -3.
Size WZSnapSize(Size size, WZSnapMode mode, bool halfPoints)
{
    return Size(snapCoordinate(size.width, mode, halfPoints),
                snapCoordinate(size.height, mode, halfPoints));
}

Rect WZSnapRect(Rect rect, WZSnapMode mode, bool halfPoints)
{
    // Round stays in force for an unknown mode as well, so a rectangle does not reach the
    // assertion in snapCoordinate.
    WZSnapMode minMode = WZSnapModeRound;
    WZSnapMode maxMode = WZSnapModeRound;
    if (mode == WZSnapModeFloor) {
        // The two corners round in opposite directions. Edges at 0.4 and 3.7 become 1 and 3 in
        // floor mode, 0 and 4 in ceil mode.
        minMode = WZSnapModeCeil;
        maxMode = WZSnapModeFloor;
    } else if (mode == WZSnapModeCeil) {
        minMode = WZSnapModeFloor;
        maxMode = WZSnapModeCeil;
    }
    const Point min = WZSnapPoint(Point(rect.minX(), rect.minY()), minMode, halfPoints);
    const Point max = WZSnapPoint(Point(rect.maxX(), rect.maxY()), maxMode, halfPoints);
    // The extent is the difference of the snapped corners. Rounding the width by itself could
    // leave the far edge off the grid.
    return Rect(min.x, min.y, max.x - min.x, max.y - min.y);
}

Point WZTransformPointInDeviceSpace(const QPainter *context, Point point,
                                    const WZPointTransformBlock &block)
{
    checkContext(context, bool(block));
    const QTransform toDevice = context->deviceTransform();
    const Point device(toDevice.map(point.toQPointF()));
    return Point(toDevice.inverted().map(block(device).toQPointF()));
}

Size WZTransformSizeInDeviceSpace(const QPainter *context, Size size,
                                  const WZSizeTransformBlock &block)
{
    checkContext(context, bool(block));
    // Sizes are vectors: only the linear part of the transform applies.
    const auto linear
        = [](const QTransform &t) { return QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0); };
    // With a scale of 2 and a shift of 10, a width of 3.3 must become 6.6 and not 16.6; floor then
    // makes it 6, which maps back to 3.
    const QTransform toDevice = linear(context->deviceTransform());
    const QPointF device = toDevice.map(QPointF(size.width, size.height));
    const Size snapped = block(Size(device.x(), device.y()));
    const QPointF user = toDevice.inverted().map(QPointF(snapped.width, snapped.height));
    return Size(user.x(), user.y());
}

Rect WZTransformRectInDeviceSpace(const QPainter *context, Rect rect,
                                  const WZRectTransformBlock &block)
{
    checkContext(context, bool(block));
    const QTransform toDevice = context->deviceTransform();
    // Under a rotation, mapRect returns a bounding box here and again on the way back, so the
    // result can be larger than the input even if the block changes nothing.
    const Rect device(toDevice.mapRect(rect.standardized().toQRectF()));
    return Rect(toDevice.inverted().mapRect(block(device).standardized().toQRectF()));
}

Point WZSnapPointInDeviceSpace(const QPainter *context, Point point, WZSnapMode mode,
                               bool halfPoints)
{
    return WZTransformPointInDeviceSpace(context, point,
                                         [=](Point p) { return WZSnapPoint(p, mode, halfPoints); });
}

Size WZSnapSizeInDeviceSpace(const QPainter *context, Size size, WZSnapMode mode, bool halfPoints)
{
    return WZTransformSizeInDeviceSpace(context, size,
                                        [=](Size s) { return WZSnapSize(s, mode, halfPoints); });
}

Rect WZSnapRectInDeviceSpace(const QPainter *context, Rect rect, WZSnapMode mode, bool halfPoints)
{
    return WZTransformRectInDeviceSpace(context, rect,
                                        [=](Rect r) { return WZSnapRect(r, mode, halfPoints); });
}

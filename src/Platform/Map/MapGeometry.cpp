/*
 * Converts between coordinates, map points, rects and regions, and fits or zooms the visible rect.
 * The region functions are built on the two point conversions, so they share their treatment of
 * the world's edges: latitude is clamped on the way in, longitude is not. No state is kept between
 * calls.
 */
#include "Platform/Map/MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Platform::Map {

namespace {

constexpr double degrees = std::numbers::pi / 180.0;

} // namespace

MapRect worldRect()
{
    return MapRect(0, 0, WorldSize, WorldSize);
}

MapPoint mapPointForCoordinate(const Coordinate &coordinate)
{
    // Keeps the tangent and the 1 / cos below finite; at the poles they would run to infinity.
    const double latitude = std::clamp(coordinate.latitude, -MaximumLatitude, MaximumLatitude);
    const double phi = latitude * degrees;
    // Longitude is not wrapped or clamped: 190 gives an x east of the world's edge.
    const double x = (coordinate.longitude + 180.0) / 360.0 * WorldSize;
    const double y = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0
        * WorldSize;
    // Hands a NaN latitude on as y explicitly, whatever the clamp made of it.
    return { x, std::isnan(coordinate.latitude) ? coordinate.latitude : y };
}

Coordinate coordinateForMapPoint(const MapPoint &point)
{
    const double longitude = point.x / WorldSize * 360.0 - 180.0;
    // Runs from π at the top edge to -π at the bottom; atan(sinh(π)) is the 85.05° limit.
    const double n = std::numbers::pi * (1.0 - 2.0 * point.y / WorldSize);
    const double latitude = std::atan(std::sinh(n)) / degrees;
    return { latitude, longitude };
}

// About 0.149 m at the equator and half of that at latitude 60, where the cosine is 0.5.
double metersPerMapPointAtLatitude(double latitude)
{
    return 2.0 * std::numbers::pi * EarthRadius * std::cos(latitude * degrees) / WorldSize;
}

double metersBetweenMapPoints(const MapPoint &a, const MapPoint &b)
{
    const Coordinate first = coordinateForMapPoint(a);
    const Coordinate second = coordinateForMapPoint(b);
    const double phi1 = first.latitude * degrees, phi2 = second.latitude * degrees;
    const double dPhi = phi2 - phi1;
    const double dLambda = (second.longitude - first.longitude) * degrees;
    // Haversine formula. The squared sine repeats every 360° of longitude, so a difference of 350°
    // measures the same as one of 10°.
    const double h = std::sin(dPhi / 2) * std::sin(dPhi / 2)
        + std::cos(phi1) * std::cos(phi2) * std::sin(dLambda / 2) * std::sin(dLambda / 2);
    // Rounding can lift the root just above 1 for opposite points, where asin would give NaN.
    return 2.0 * EarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

Coordinate clampedForDisplay(const Coordinate &coordinate)
{
    // One NaN part discards both, so a half-valid position is not shown.
    if (std::isnan(coordinate.latitude) || std::isnan(coordinate.longitude))
        return {};
    return { std::clamp(coordinate.latitude, -MaximumLatitude, MaximumLatitude),
             std::clamp(coordinate.longitude, -180.0, 180.0) };
}

CoordinateRegion regionWithDistance(const Coordinate &center, double latitudeMeters,
                                    double longitudeMeters)
{
    const double metersPerDegree = EarthRadius * degrees;
    // The floor keeps the division finite at the poles, where the cosine reaches 0. At latitude
    // 60, an extent of 111,319 m each way gives about 1° of latitude and 2° of longitude.
    const double cosine = std::max(std::cos(center.latitude * degrees), 1e-6);
    return { center, latitudeMeters / metersPerDegree,
             std::min(360.0, longitudeMeters / (metersPerDegree * cosine)) };
}

MapRect mapRectForRegion(const CoordinateRegion &region)
{
    const MapPoint topLeft
        = mapPointForCoordinate({ region.center.latitude + region.latitudeDelta / 2,
                                  region.center.longitude - region.longitudeDelta / 2 });
    const MapPoint bottomRight
        = mapPointForCoordinate({ region.center.latitude - region.latitudeDelta / 2,
                                  region.center.longitude + region.longitudeDelta / 2 });
    return MapRect(topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
}

// The centre is the rect's middle in map points. Away from the equator it differs from the mean of
// the edge latitudes, so mapRectForRegion() need not give the same rect back.
CoordinateRegion regionForMapRect(const MapRect &rect)
{
    const Coordinate topLeft = coordinateForMapPoint(rect.origin);
    const Coordinate bottomRight = coordinateForMapPoint({ rect.maxX(), rect.maxY() });
    const Coordinate center = coordinateForMapPoint({ rect.midX(), rect.midY() });
    return { center, topLeft.latitude - bottomRight.latitude,
             bottomRight.longitude - topLeft.longitude };
}

MapRect mapRectFittingAspect(const MapRect &rect, const QSizeF &viewSize)
{
    // Written as negated comparisons so that NaN sizes are caught along with zero and negative
    // ones.
    if (!(viewSize.width() > 0) || !(viewSize.height() > 0) || rect.isEmpty())
        return rect;
    const double aspect = viewSize.width() / viewSize.height();
    double width = rect.size.width, height = rect.size.height;
    // Only the side that is too short grows: 100 × 100 in a view of 200 × 100 becomes 200 × 100.
    if (width / height < aspect)
        width = height * aspect;
    else
        height = width / aspect;
    // Shrinking both sides by one ratio keeps the aspect, though the width may end up smaller than
    // the given rect's.
    if (height > WorldSize) {
        width *= WorldSize / height;
        height = WorldSize;
    }
    double y = rect.midY() - height / 2;
    // Needs the height limit above, without which the upper bound could be negative. The x axis is
    // not clamped.
    y = std::clamp(y, 0.0, WorldSize - height);
    return MapRect(rect.midX() - width / 2, y, width, height);
}

MapRect zoomedMapRect(const MapRect &rect, double factor, const QPointF &relativePosition)
{
    // A factor of 0 or less would ask for an empty or turned-over rect: a tiny positive one
    // stands for it.
    const double bounded = std::max(factor, 1e-3);
    const double width = rect.size.width * bounded, height = rect.size.height * bounded;
    // Moves the origin so that the map point under the pointer stays put. With x 0, width 100,
    // factor 0.5 and position 0.25, the new origin is 12.5 and the width 50, so the pointer is
    // still over 25.
    return MapRect(rect.origin.x - (width - rect.size.width) * relativePosition.x(),
                   rect.origin.y - (height - rect.size.height) * relativePosition.y(), width,
                   height);
}

} // namespace Platform::Map

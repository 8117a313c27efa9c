#pragma once

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace Platform {

/*!
    \brief Web-Mercator map geometry: map points in a square world of 2^28 points a side, x
    growing east from longitude −180, y growing south from latitude +85.0511 (the latitude whose
    map point is the world's top edge).

    Distances use one spherical earth of radius 6,378,137 m: metres per map point at a latitude
    are 2πR cos φ ÷ 2^28, and the metres between two map points are the great-circle distance of
    their coordinates, so that summing metres per map point along a meridian gives the same
    figure.

    \note Pure functions; any thread.
*/
struct MapPoint
{
    double x = 0;
    double y = 0;
    friend bool operator==(const MapPoint &, const MapPoint &) = default;
};

struct MapSize
{
    double width = 0;
    double height = 0;
    friend bool operator==(const MapSize &, const MapSize &) = default;
};

struct MapRect
{
    MapPoint origin;
    MapSize size;

    MapRect() = default;
    MapRect(double x, double y, double width, double height)
        : origin { x, y }
        , size { width, height }
    { }
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    bool isEmpty() const { return !(size.width > 0) || !(size.height > 0); }
    bool containsPoint(const MapPoint &point) const
    {
        return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
    }
    bool intersects(const MapRect &other) const
    {
        return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY()
            && other.minY() < maxY();
    }
    friend bool operator==(const MapRect &, const MapRect &) = default;
};

struct Coordinate
{
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const Coordinate &, const Coordinate &) = default;
};

// A region by its centre and its extent in degrees.
struct CoordinateRegion
{
    Coordinate center;
    double latitudeDelta = 0;
    double longitudeDelta = 0;
};

enum class MapType { Standard = 0, Satellite = 1, Hybrid = 2 };

namespace Map {

inline constexpr double WorldSize = 268435456.0; // 2^28
inline constexpr double EarthRadius = 6378137.0; // metres
inline constexpr double MaximumLatitude = 85.0511287798066;

MapRect worldRect();
// Latitudes beyond the world's edges land on them; NaN gives NaN.
MapPoint mapPointForCoordinate(const Coordinate &coordinate);
Coordinate coordinateForMapPoint(const MapPoint &point);
double metersPerMapPointAtLatitude(double latitude);
double metersBetweenMapPoints(const MapPoint &a, const MapPoint &b);
// The coordinate clamped into ±MaximumLatitude and ±180 for display; NaN gives the origin.
Coordinate clampedForDisplay(const Coordinate &coordinate);
// A region \a latitudeMeters high and \a longitudeMeters wide around \a center.
CoordinateRegion regionWithDistance(const Coordinate &center, double latitudeMeters,
                                    double longitudeMeters);
MapRect mapRectForRegion(const CoordinateRegion &region);
CoordinateRegion regionForMapRect(const MapRect &rect);
// \a rect grown about its centre to the aspect of \a viewSize, at most the world's height, its
// top and bottom kept in the world.
MapRect mapRectFittingAspect(const MapRect &rect, const QSizeF &viewSize);
// The visible rect zoomed by \a factor about the relative position (0–1 each axis) of the
// pointer; the size stays positive.
MapRect zoomedMapRect(const MapRect &rect, double factor, const QPointF &relativePosition);

} // namespace Map
} // namespace Platform

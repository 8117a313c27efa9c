#pragma once

#include "Platform/Map/MapGeometry.h"

#include <QByteArray>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QImage;

namespace Platform {

/*!
    \brief The offline map's data: the countries' land outlines in map points, simplified once
    per zoom level (Douglas-Peucker, each level's tolerance under a pixel of that level, a level
    being a world of 256 × 2^z pixels), with each country's name, label point and bounding box.

    Read from a GeoJSON feature collection (features with a Polygon or MultiPolygon geometry and
    the alpha-3 code under "A3") and a list of countries ("name"."common", "cca3", "latlng").
    Positions that are not pairs of finite numbers are left out, latitudes beyond the map's edge
    land on it; a ring of fewer than three points is no ring. A reader answers an error for text
    that is no JSON or no feature collection, never a partial map.

    \note Immutable once read: any number of threads may draw from one MapData.
*/
class MapData
{
public:
    static constexpr int LevelCount = 10;
    // Beyond these the data is refused (a map of the world has some 70,000 positions).
    static constexpr qsizetype MaximumPositions = 4'000'000;
    static constexpr qsizetype MaximumFeatures = 10'000;

    struct Country
    {
        QString code;
        QString name;
        // Where the name is drawn: the list's centre when it lies in the box, else the middle
        // of the largest outline.
        MapPoint labelPoint;
        // Of all outlines, in map points.
        QRectF bounds;
        // The bounding box's centre as a coordinate (the largest outline's for a country that
        // spans more than half the world, as one across the antimeridian does).
        Coordinate center;
        // Per level, the outlines' rings in map points.
        std::vector<QList<QPolygonF>> levels;
    };

    // The data from the two files' bytes; null with \a error describing the fault.
    static std::shared_ptr<const MapData> fromJSON(const QByteArray &outlines,
                                                   const QByteArray &names, QString *error);
    // The map of the program's resources ("Map/countries-land-10km.geo.json",
    // "Map/countries.json"), read once; an empty map with a Warning line when they cannot be.
    static std::shared_ptr<const MapData> shared();

    const std::vector<Country> &countries() const { return m_countries; }
    // The level whose tolerance lies under one pixel at \a pixelsPerMapPoint.
    static int levelForScale(double pixelsPerMapPoint);
    static double toleranceForLevel(int level);
    qsizetype positionCount() const { return m_positionCount; }

private:
    std::vector<Country> m_countries;
    qsizetype m_positionCount = 0;
};

/*!
    \brief The world texture turned to Web Mercator: an equirectangular image (the whole world,
    ±90° high) resampled once into a square image of the map's world (±85.0511°).

    \note shared() is thread-safe and reads the file once; the image is immutable.
*/
class MapTexture
{
public:
    // The file that "VKTMapTexturePath" names, else the Blue Marble image of marble's data.
    static QString texturePath();
    // The Mercator image of texturePath(); null when the file is missing or no image.
    static std::shared_ptr<const QImage> shared();
    // \a equirectangular resampled into a \a side × \a side Mercator image.
    static QImage mercatorImage(const QImage &equirectangular, int side);
};

} // namespace Platform

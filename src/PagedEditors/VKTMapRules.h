#pragma once

#include "Platform/Map/MapGeometry.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class VKTGeoLocator;
namespace Platform {
class MapData;
} // namespace Platform

/*!
    \brief What the geographic editor decides without a widget: the margin's ranges along the
    world's vertical extent, a quotation's range there, the locators the editor makes, the map
    shown for a set of positions, and the offline place search (country names and typed
    coordinates).

    \note Pure functions; any thread.
*/
namespace VKTMapRules {

inline constexpr qsizetype MaximumSuggestions = 10;
inline constexpr double PrintRectExtraHeight = 300.0;
// A position without a usable distance is shown this many metres high.
inline constexpr double DefaultDistance = 1'000'000.0;
// The map never shows less than this many metres high.
inline constexpr double MinimumVisibleDistance = 500.0;
// A wheel step zooms by at most these factors.
inline constexpr double MinimumScrollZoomFactor = 0.1;
inline constexpr double MaximumScrollZoomFactor = 10.0;

struct MarginGeometry
{
    double locationMinimum = 0;
    double locationMaximum = 0;
    double scrollMinimum = 0;
    double scrollMaximum = 0;
    double scrollLocation = 0;
};

// The world's vertical extent as location range; the world's height in view points at the
// visible rect's scale as scroll range, how far the visible top lies below the world's top as
// location. A map not laid out (visible height 0) scrolls over (0, H) from 0.
MarginGeometry marginGeometry(const Platform::MapRect &world, const Platform::MapRect &visible,
                              double viewHeight);
// The visible rect's new top for a margin scrolled to \a location.
double visibleOriginYForScrollLocation(double location, const Platform::MapRect &world,
                                       const Platform::MapRect &visible, double viewHeight);
// Where a quotation at \a coordinate stands in the margin (map points): from
// y − 500,000 ÷ (0.08 r), side 1,000,000 ÷ r + 1,000,000 ÷ (0.08 r), r the world's height
// over the visible height; printing adds 300 to the height.
Platform::MapRect rectForCoordinate(const Platform::Coordinate &coordinate,
                                    const Platform::MapRect &world,
                                    const Platform::MapRect &visible);
Platform::MapRect printRectForCoordinate(const Platform::Coordinate &coordinate,
                                         const Platform::MapRect &world,
                                         const Platform::MapRect &visible);
// The locator of a position the editor marks: altitude 0 in mode 1, heading and pitch 0, the
// map's visible height in metres as distance.
std::shared_ptr<VKTGeoLocator> locatorForCoordinate(const Platform::Coordinate &coordinate,
                                                    double distance);
// The zoom factor of a Shift-wheel step of \a deltaX degrees: 1 + deltaX ÷ 30, the sign
// turned first for a device with inverted direction, kept within 0.1–10 (a step of −30 or
// less would ask for an empty or turned-over map).
double scrollZoomFactor(double deltaX, bool invertedFromDevice);

struct Position
{
    double latitude = 0;
    double longitude = 0;
    double distance = 0;
};
// The region showing \a positions: one centred on it at its distance (the default for none or
// one not finite or positive), several their bounding box grown by a fifth each way; NaN
// positions are left out and the others clamped for display.
Platform::MapRect mapRectForPositions(const QList<Position> &positions);

struct Place
{
    QString name;
    Platform::Coordinate coordinate;
    friend bool operator==(const Place &, const Place &) = default;
};
// A typed coordinate: decimal degrees ("-1.2921, 36.8219", latitude first) or degrees with
// minutes and seconds and hemisphere letters ("1°17′S 36°49′E", also with ' and "); none for
// other text and for latitudes beyond ±90 or longitudes beyond ±180.
std::optional<Platform::Coordinate> coordinateFromText(const QString &text);
// What the offline map can find for \a text: the typed coordinate exactly, else the countries
// whose name begins with the text (case and diacritics aside), in name order, at most
// \a limit, each at its bounding box's centre.
QList<Place> placesForText(const Platform::MapData &data, const QString &text,
                           qsizetype limit = MaximumSuggestions);

} // namespace VKTMapRules

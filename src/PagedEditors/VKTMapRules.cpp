/*
 * Computes map rectangles, margin scroll values and zoom factors from plain numbers, and turns
 * typed text into coordinates or countries. The margin functions rest on the ratio of world height
 * to visible height, and visibleOriginYForScrollLocation() undoes the scroll location that
 * marginGeometry() reports. placesForText() tries coordinateFromText() first and turns to the
 * country names when that finds none. Apart from the compiled regular expressions, nothing is kept
 * between calls.
 */
#include "PagedEditors/VKTMapRules.h"

#include "Platform/Map/MapData.h"
#include "Platform/Text/StringCompare.h"
#include "Positions/VKTGeoLocator.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace VKTMapRules {

namespace {

// Gives 1 for a map that has no height yet, which avoids a division by zero; rectForCoordinate()
// divides by this ratio in turn.
double worldOverVisible(const Platform::MapRect &world, const Platform::MapRect &visible)
{
    return visible.size.height > 0 ? world.size.height / visible.size.height : 1.0;
}

// Adds the parts up without a sign, which the caller applies from the hemisphere letter. Empty
// minutes or seconds count as nothing, but 60 or more is refused: 1, 17 and 30 give 1 + 0.28333 +
// 0.00833 = 1.29167.
std::optional<double> degreesFromParts(const QString &degrees, const QString &minutes,
                                       const QString &seconds)
{
    bool ok = true;
    double value = degrees.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    if (!minutes.isEmpty()) {
        const double m = minutes.toDouble(&ok);
        if (!ok || m >= 60)
            return std::nullopt;
        value += m / 60.0;
    }
    if (!seconds.isEmpty()) {
        const double s = seconds.toDouble(&ok);
        if (!ok || s >= 60)
            return std::nullopt;
        value += s / 3600.0;
    }
    return value;
}

} // namespace

MarginGeometry marginGeometry(const Platform::MapRect &world, const Platform::MapRect &visible,
                              double viewHeight)
{
    MarginGeometry geometry;
    geometry.locationMinimum = world.minY();
    geometry.locationMaximum = world.minY() + world.size.height;
    if (visible.size.height != 0) {
        // With a world 1000 high, 250 of it visible and a view of 500 points, the scroll range is
        // 4 × 500 = 2000; a visible top 250 below the world's top gives location 250 × 500 ÷ 250 =
        // 500.
        geometry.scrollMaximum = worldOverVisible(world, visible) * viewHeight;
        geometry.scrollLocation
            = (visible.minY() - world.minY()) * viewHeight / visible.size.height;
    } else {
        geometry.scrollMaximum = viewHeight;
    }
    return geometry;
}

double visibleOriginYForScrollLocation(double location, const Platform::MapRect &world,
                                       const Platform::MapRect &visible, double viewHeight)
{
    // A view without height has no scale to convert with, so the map stays where it is. Otherwise,
    // in the numbers used in marginGeometry(), location 500 gives 500 ÷ 500 × 250 = 250 below the
    // world's top.
    if (viewHeight == 0)
        return visible.minY();
    return location / viewHeight * visible.size.height + world.minY();
}

Platform::MapRect rectForCoordinate(const Platform::Coordinate &coordinate,
                                    const Platform::MapRect &world,
                                    const Platform::MapRect &visible)
{
    const Platform::MapPoint point
        = Platform::Map::mapPointForCoordinate(Platform::Map::clampedForDisplay(coordinate));
    const double r = worldOverVisible(world, visible);
    // For r = 4 the side is 250,000 + 3,125,000 = 3,375,000 and the top lies 1,562,500 above the
    // point. The point is therefore on the left edge and a little above the middle, not at the
    // centre.
    const double side = 1'000'000.0 / r + 1'000'000.0 / (0.08 * r);
    return Platform::MapRect(point.x, point.y - 500'000.0 / (0.08 * r), side, side);
}

Platform::MapRect printRectForCoordinate(const Platform::Coordinate &coordinate,
                                         const Platform::MapRect &world,
                                         const Platform::MapRect &visible)
{
    Platform::MapRect rect = rectForCoordinate(coordinate, world, visible);
    rect.size.height += PrintRectExtraHeight;
    return rect;
}

std::shared_ptr<VKTGeoLocator> locatorForCoordinate(const Platform::Coordinate &coordinate,
                                                    double distance)
{
    return std::make_shared<VKTGeoLocator>(coordinate.latitude, coordinate.longitude, 0.0, 1, 0.0,
                                           distance, 0.0);
}

double scrollZoomFactor(double deltaX, bool invertedFromDevice)
{
    // A deltaX of 15 gives 1.5, or 0.5 from an inverted device.
    const double factor = 1.0 + (invertedFromDevice ? -deltaX : deltaX) / 30.0;
    return std::clamp(factor, MinimumScrollZoomFactor, MaximumScrollZoomFactor);
}

Platform::MapRect mapRectForPositions(const QList<Position> &positions)
{
    QList<Position> shown;
    for (const Position &position : positions) {
        // NaN entries are dropped before the positions are counted, so one usable position among
        // them is still shown at its own distance.
        if (std::isnan(position.latitude) || std::isnan(position.longitude))
            continue;
        const Platform::Coordinate clamped
            = Platform::Map::clampedForDisplay({ position.latitude, position.longitude });
        shown.append({ clamped.latitude, clamped.longitude, position.distance });
    }
    if (shown.size() <= 1) {
        const Position position = shown.isEmpty() ? Position() : shown.first();
        // A default Position has distance 0, so an empty list fails the test and gives 40,000,000
        // metres around 0, 0 rather than DefaultDistance.
        const double distance = std::isfinite(position.distance) && position.distance > 0
            ? position.distance
            : (shown.isEmpty() ? 40'000'000.0 : DefaultDistance);
        return Platform::Map::mapRectForRegion(Platform::Map::regionWithDistance(
            { position.latitude, position.longitude }, distance, distance));
    }
    double minX = Platform::Map::WorldSize, minY = Platform::Map::WorldSize, maxX = 0, maxY = 0;
    for (const Position &position : std::as_const(shown)) {
        const Platform::MapPoint point
            = Platform::Map::mapPointForCoordinate({ position.latitude, position.longitude });
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    // Pins at one point still get a region of the default distance.
    const double minimum = Platform::Map::WorldSize / 256.0;
    // The minimum works on each axis alone: pins far apart on one meridian keep their height and
    // are widened.
    const double width = std::max(maxX - minX, minimum), height = std::max(maxY - minY, minimum);
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    // Leaving the minimum aside, bounds from 0 to 100 become −20 to 120: 0.7 × 100 to either side
    // of the centre at 50.
    return Platform::MapRect(cx - width * 0.7, cy - height * 0.7, width * 1.4, height * 1.4);
}

std::optional<Platform::Coordinate> coordinateFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 200)
        return std::nullopt;
    std::optional<Platform::Coordinate> coordinate;
    // A comma separates the two numbers and is not a decimal sign: "1,5" is latitude 1, longitude
    // 5.
    static const QRegularExpression decimal(
        uR"(^([+-]?\d{1,3}(?:\.\d+)?)\s*(?:,|;|\s)\s*([+-]?\d{1,3}(?:\.\d+)?)$)"_s);
    if (const QRegularExpressionMatch match = decimal.match(trimmed); match.hasMatch()) {
        coordinate
            = Platform::Coordinate { match.captured(1).toDouble(), match.captured(2).toDouble() };
    } else {
        // Degrees, optional minutes and seconds, a hemisphere letter; latitude first.
        static const QRegularExpression part(
            uR"((\d{1,3}(?:\.\d+)?)\s*°\s*(?:(\d{1,2}(?:\.\d+)?)\s*['′]\s*)?(?:(\d{1,2}(?:\.\d+)?)\s*(?:["″]|''|′′)\s*)?([NSEWnsew]))"_s);
        // The inner pattern repeats part without its capture groups, so captures 1 and 2 are the
        // two halves. The two patterns have to change together, or a half accepted here may fail
        // to match below.
        static const QRegularExpression whole(uR"(^\s*(%1)\s*,?\s*(%1)\s*$)"_s.arg(
            uR"(\d{1,3}(?:\.\d+)?\s*°\s*(?:\d{1,2}(?:\.\d+)?\s*['′]\s*)?(?:\d{1,2}(?:\.\d+)?\s*(?:["″]|''|′′)\s*)?[NSEWnsew])"_s));
        const QRegularExpressionMatch all = whole.match(trimmed);
        if (!all.hasMatch())
            return std::nullopt;
        std::optional<double> latitude, longitude;
        for (const int index : { 1, 2 }) {
            const QRegularExpressionMatch match = part.match(all.captured(index));
            if (!match.hasMatch())
                return std::nullopt;
            const std::optional<double> value
                = degreesFromParts(match.captured(1), match.captured(2), match.captured(3));
            if (!value)
                return std::nullopt;
            const QChar hemisphere = match.captured(4).at(0).toUpper();
            const double signedValue
                = (hemisphere == u'S' || hemisphere == u'W') ? -*value : *value;
            // The letter picks the slot, so "36°49′E 1°17′S" gives the same coordinate as the
            // other order, while two letters of one axis, such as N and S, are refused.
            std::optional<double> &slot
                = (hemisphere == u'N' || hemisphere == u'S') ? latitude : longitude;
            if (slot)
                return std::nullopt;
            slot = signedValue;
        }
        if (!latitude || !longitude)
            return std::nullopt;
        coordinate = Platform::Coordinate { *latitude, *longitude };
    }
    // Both forms meet here. The patterns let three digits through, so a latitude of 95 or 999 gets
    // this far before it is refused.
    if (!coordinate || !std::isfinite(coordinate->latitude) || !std::isfinite(coordinate->longitude)
        || std::abs(coordinate->latitude) > 90 || std::abs(coordinate->longitude) > 180)
        return std::nullopt;
    return coordinate;
}

QList<Place> placesForText(const Platform::MapData &data, const QString &text, qsizetype limit)
{
    QList<Place> places;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || limit <= 0)
        return places;
    if (const std::optional<Platform::Coordinate> coordinate = coordinateFromText(trimmed)) {
        places.append({ trimmed, *coordinate });
        return places;
    }
    const Platform::StringCompareOptions options
        = Platform::CaseInsensitiveSearch | Platform::DiacriticInsensitiveSearch;
    // Text and names are folded with the same options, so a plain prefix test is enough: "cote"
    // finds a name beginning with "Côte".
    const QString folded = Platform::foldString(trimmed, options);
    for (const Platform::MapData::Country &country : data.countries()) {
        if (!country.name.isEmpty()
            && Platform::foldString(country.name, options).startsWith(folded))
            places.append({ country.name, country.center });
    }
    std::sort(places.begin(), places.end(), [options](const Place &a, const Place &b) {
        return Platform::compareStrings(a.name, b.name, options) < 0;
    });
    // Cutting after the sort keeps the first names in order; cutting earlier would keep whichever
    // the data lists first.
    if (places.size() > limit)
        places.resize(limit);
    return places;
}

} // namespace VKTMapRules

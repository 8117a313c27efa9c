/*
 * Turns country outlines and a world image into Web Mercator data ready for drawing. fromJSON()
 * first gathers names and label points by country code, then projects each feature's rings,
 * measures them and stores a simplified copy for each zoom level. One position counter runs
 * through all the rings, so the limit holds for the whole document and not for a single ring. The
 * two shared() functions cache differently: the map is loaded once per process, the texture again
 * whenever its configured path changes.
 */
#include "Platform/Map/MapData.h"

#include "Platform/Archiving/UserDefaults.h"
#include "Platform/PlatformLogging.h"
#include "Platform/Text/StringCompare.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

// Douglas-Peucker over the open run [first, last] of \a ring, keeping the points whose distance
// from the chord exceeds \a tolerance; iterative so that a long ring cannot exhaust the stack.
// A ring whose every split takes off one point (a zigzag) would cost its size squared: past
// SimplificationWorkPerPoint distance tests a point, the runs still open keep all their points,
// which draws more points than needed but never a wrong outline.
constexpr qsizetype SimplificationWorkPerPoint = 64;

// Expects the ring's points in order and returns a subset in the same order. The first and last
// points stay, so a ring that lies wholly within the tolerance shrinks to two points; the caller
// has to drop such results.
QPolygonF simplifiedRing(const QPolygonF &ring, double tolerance)
{
    const qsizetype count = ring.size();
    if (count <= 4 || tolerance <= 0)
        return ring;
    std::vector<bool> keep(size_t(count), false);
    keep.front() = keep.back() = true;
    // Each entry is a run of indices whose two ends are already kept; only the points strictly
    // between them are still undecided.
    std::vector<std::pair<qsizetype, qsizetype>> stack { { 0, count - 1 } };
    const double squaredTolerance = tolerance * tolerance;
    const qsizetype budget = SimplificationWorkPerPoint * count;
    qsizetype work = 0;
    while (!stack.empty()) {
        const auto [first, last] = stack.back();
        stack.pop_back();
        if (last <= first + 1)
            continue;
        work += last - first - 1;
        // Checked before the points are measured, so the distance tests never exceed the budget: a
        // ring of 1,000 points gets at most 64,000. The count never falls, so once it is exceeded
        // each remaining run with inner points ends here too.
        if (work > budget) {
            std::fill(keep.begin() + first + 1, keep.begin() + last, true);
            continue;
        }
        const QPointF a = ring.at(first), b = ring.at(last);
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double length = dx * dx + dy * dy;
        double worst = -1;
        qsizetype index = -1;
        for (qsizetype i = first + 1; i < last; ++i) {
            const QPointF p = ring.at(i);
            double distance;
            // A closed ring begins and ends at the same point, so its first chord has no length.
            // The distance to that point is used instead, which splits the ring at its farthest
            // point and avoids a division by zero.
            if (length == 0) {
                distance = (p.x() - a.x()) * (p.x() - a.x()) + (p.y() - a.y()) * (p.y() - a.y());
            } else {
                // The cross product squared over the chord's squared length is the squared
                // distance from the chord's line, with no square root needed. For a chord from (0,
                // 0) to (10, 0) and the point (5, 3), cross is 30 and the result 900 / 100 = 9,
                // which is compared with the squared tolerance.
                const double cross = dx * (p.y() - a.y()) - dy * (p.x() - a.x());
                distance = cross * cross / length;
            }
            if (distance > worst) {
                worst = distance;
                index = i;
            }
        }
        // The farthest point becomes the shared end of two shorter runs. Otherwise the whole run
        // is within tolerance and its inner points stay unmarked.
        if (worst > squaredTolerance) {
            keep[size_t(index)] = true;
            stack.push_back({ first, index });
            stack.push_back({ index, last });
        }
    }
    QPolygonF result;
    for (qsizetype i = 0; i < count; ++i) {
        if (keep[size_t(i)])
            result.append(ring.at(i));
    }
    return result;
}

// Appends the projected positions to the ring. False makes the caller give up the whole document,
// while a single malformed position is merely skipped.
bool readRing(const QJsonValue &value, QPolygonF *ring, qsizetype *positions)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &position : array) {
        // Counted before the position is examined, so skipped positions use up the limit as well.
        if (++*positions > MapData::MaximumPositions)
            return false;
        // A value that is no array reads as an empty one and fails the size test. Numbers after
        // the first two, such as an altitude, are ignored.
        const QJsonArray pair = position.toArray();
        if (pair.size() < 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble())
            continue;
        // GeoJSON puts longitude first, whereas Coordinate takes latitude first; the order changes
        // in the call below.
        const double longitude = pair.at(0).toDouble(), latitude = pair.at(1).toDouble();
        if (!std::isfinite(longitude) || !std::isfinite(latitude) || std::abs(longitude) > 180
            || std::abs(latitude) > 90)
            continue;
        const MapPoint point = Map::mapPointForCoordinate({ latitude, longitude });
        ring->append(QPointF(point.x, point.y));
    }
    return true;
}

// The rings of a Polygon's coordinates; false when the data is beyond the limits.
bool readPolygon(const QJsonValue &value, QList<QPolygonF> *rings, qsizetype *positions)
{
    for (const QJsonValue &ringValue : value.toArray()) {
        QPolygonF ring;
        if (!readRing(ringValue, &ring, positions))
            return false;
        // Outer rings and holes go into the same flat list, with nothing to tell them apart later.
        if (ring.size() >= 3)
            rings->append(ring);
    }
    return true;
}

// Shoelace formula in square map points. The modulo joins the last point to the first, and a
// repeated closing point adds nothing. The absolute value makes the winding direction irrelevant:
// the square (0,0), (2,0), (2,2), (0,2) sums to 8 and gives 4.
double ringArea(const QPolygonF &ring)
{
    double area = 0;
    for (qsizetype i = 0, n = ring.size(); i < n; ++i) {
        const QPointF a = ring.at(i), b = ring.at((i + 1) % n);
        area += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(area) / 2;
}

Coordinate centerOfRect(const QRectF &rect)
{
    return Map::coordinateForMapPoint({ rect.center().x(), rect.center().y() });
}

} // namespace

// Picks the coarsest level that is still fine enough. With the world 1,024 pixels wide the scale
// is 2^-18, and the tolerances of levels 0, 1 and 2 measure 4, 2 and 1 pixels, so the answer is 2.
// The last level's tolerance of 0 satisfies any finite scale; the return after the loop serves
// infinite or NaN scales.
int MapData::levelForScale(double pixelsPerMapPoint)
{
    for (int level = 0; level < LevelCount; ++level) {
        if (toleranceForLevel(level) * pixelsPerMapPoint <= 1.0)
            return level;
    }
    return LevelCount - 1;
}

double MapData::toleranceForLevel(int level)
{
    // The last level keeps every point.
    if (level >= LevelCount - 1)
        return 0;
    // The width in map points of one pixel at that level: 1,048,576 at level 0, halving with each
    // level to 4,096 at level 8.
    return Map::WorldSize / (256.0 * std::ldexp(1.0, level));
}

std::shared_ptr<const MapData> MapData::fromJSON(const QByteArray &outlines,
                                                 const QByteArray &names, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return std::shared_ptr<const MapData>();
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(outlines, &parseError);
    if (document.isNull())
        return fail(u"The map outlines are no JSON: %1"_s.arg(parseError.errorString()));
    const QJsonObject collection = document.object();
    if (collection.value("type"_L1).toString() != "FeatureCollection"_L1
        || !collection.value("features"_L1).isArray())
        return fail(u"The map outlines are no feature collection"_s);
    const QJsonArray features = collection.value("features"_L1).toArray();
    if (features.size() > MaximumFeatures)
        return fail(u"The map outlines hold too many features"_s);

    // Names and label points by code; a names list that cannot be read leaves the codes.
    struct Named
    {
        QString name;
        std::optional<Coordinate> center;
    };
    QHash<QString, Named> named;
    // Unreadable text gives a null document, whose array is empty, so the loop does not run and no
    // error is reported.
    const QJsonDocument namesDocument = QJsonDocument::fromJson(names);
    for (const QJsonValue &value : namesDocument.array()) {
        const QJsonObject entry = value.toObject();
        const QString code = entry.value("cca3"_L1).toString();
        if (code.isEmpty())
            continue;
        Named item { entry.value("name"_L1).toObject().value("common"_L1).toString(), {} };
        const QJsonArray latlng = entry.value("latlng"_L1).toArray();
        // This list has latitude first, the opposite of the outlines. A point out of range leaves
        // the centre unset but keeps the name.
        if (latlng.size() >= 2 && latlng.at(0).isDouble() && latlng.at(1).isDouble()
            && std::abs(latlng.at(0).toDouble()) <= 90 && std::abs(latlng.at(1).toDouble()) <= 180)
            item.center = Coordinate { latlng.at(0).toDouble(), latlng.at(1).toDouble() };
        // When a code occurs twice, the later entry replaces the earlier one.
        named.insert(code, item);
    }

    auto data = std::make_shared<MapData>();
    qsizetype positions = 0;
    for (const QJsonValue &featureValue : features) {
        const QJsonObject feature = featureValue.toObject();
        const QJsonObject geometry = feature.value("geometry"_L1).toObject();
        const QString type = geometry.value("type"_L1).toString();
        const QJsonValue coordinates = geometry.value("coordinates"_L1);
        QList<QPolygonF> rings;
        bool withinLimits = true;
        if (type == "Polygon"_L1) {
            withinLimits = readPolygon(coordinates, &rings, &positions);
        } else if (type == "MultiPolygon"_L1) {
            for (const QJsonValue &polygon : coordinates.toArray()) {
                if (!(withinLimits = readPolygon(polygon, &rings, &positions)))
                    break;
            }
        } else {
            // Features with any other geometry, or none, are passed over without an error.
            continue;
        }
        if (!withinLimits)
            return fail(u"The map outlines hold too many positions"_s);
        if (rings.isEmpty())
            continue;
        Country country;
        country.code = feature.value("properties"_L1).toObject().value("A3"_L1).toString();
        // A code that is not in the list gives an empty name and no listed point.
        const Named found = named.value(country.code);
        country.name = found.name;
        QRectF bounds;
        const QPolygonF *largest = nullptr;
        double largestArea = -1;
        for (const QPolygonF &ring : std::as_const(rings)) {
            bounds = bounds.isNull() ? ring.boundingRect() : bounds.united(ring.boundingRect());
            if (const double area = ringArea(ring); area > largestArea) {
                largestArea = area;
                // Points into rings, so that list must not be changed while largest is in use.
                largest = &ring;
            }
        }
        country.bounds = bounds;
        // Outlines on both sides of the antimeridian give a box almost as wide as the world, with
        // its middle near longitude 0, far from the country. The largest ring's box gives a centre
        // near actual land.
        country.center = bounds.width() > Map::WorldSize / 2 && largest
            ? centerOfRect(largest->boundingRect())
            : centerOfRect(bounds);
        // Without a listed point inside the outlines, the largest outline's middle: a box
        // around islands far apart (across the antimeridian) has its middle in the sea.
        const QPointF middle = largest ? largest->boundingRect().center() : bounds.center();
        MapPoint label { middle.x(), middle.y() };
        if (found.center) {
            const MapPoint listed = Map::mapPointForCoordinate(*found.center);
            // The test is against the bounding box, so a listed point between two islands is
            // accepted too.
            if (bounds.contains(QPointF(listed.x, listed.y)))
                label = listed;
        }
        country.labelPoint = label;
        // Each country gets an entry for every level, even where no ring survives, so indexing by
        // level stays valid.
        country.levels.resize(LevelCount);
        for (int level = 0; level < LevelCount; ++level) {
            const double tolerance = toleranceForLevel(level);
            for (const QPolygonF &ring : std::as_const(rings)) {
                // Rings smaller than the tolerance vanish at that level.
                const QRectF box = ring.boundingRect();
                // Both sides must be under the tolerance, so a long, thin ring passes. A ring
                // 5,000 map points square is dropped at level 7, where the tolerance is 8,192, and
                // kept at level 8, where it is 4,096.
                if (tolerance > 0 && box.width() < tolerance && box.height() < tolerance)
                    continue;
                QPolygonF simplified = simplifiedRing(ring, tolerance);
                // Fewer than three points enclose no area, so a ring that collapsed in
                // simplification is left out of this level.
                if (simplified.size() >= 3)
                    country.levels[size_t(level)].append(std::move(simplified));
            }
        }
        data->m_countries.push_back(std::move(country));
    }
    data->m_positionCount = positions;
    return data;
}

std::shared_ptr<const MapData> MapData::shared()
{
    static std::once_flag once;
    static std::shared_ptr<const MapData> map;
    // Threads that arrive during the first load wait for it. A failure is final as well: the empty
    // map below is stored, so later calls neither retry nor get null.
    std::call_once(once, [] {
        QFile outlines(u":/Resources/Map/countries-land-10km.geo.json"_s);
        QFile names(u":/Resources/Map/countries.json"_s);
        QString error;
        if (outlines.open(QIODevice::ReadOnly) && names.open(QIODevice::ReadOnly))
            map = fromJSON(outlines.readAll(), names.readAll(), &error);
        else
            error = u"The map's data is not among the resources"_s;
        if (!map) {
            qCWarning(lcPlatformMap).noquote() << "No map data:" << error;
            map = std::make_shared<const MapData>();
        }
    });
    return map;
}

QString MapTexture::texturePath()
{
    const QString configured
        = UserDefaults::standardUserDefaults().stringForKey(u"VKTMapTexturePath"_s);
    if (!configured.isEmpty())
        return configured;
    return u"/usr/share/marble/data/maps/earth/bluemarble/bluemarble.jpg"_s;
}

// Nearest-pixel resampling. Longitude is linear in both images, so columns only scale; latitude is
// not, so each target row looks up its source row. A null image or a side of 0 or less gives a
// null image.
QImage MapTexture::mercatorImage(const QImage &equirectangular, int side)
{
    if (equirectangular.isNull() || side <= 0)
        return QImage();
    // This format has 32 bits per pixel, which the QRgb casts below depend on.
    const QImage source = equirectangular.convertToFormat(QImage::Format_RGB32);
    QImage target(side, side, QImage::Format_RGB32);
    const int sourceWidth = source.width(), sourceHeight = source.height();
    for (int y = 0; y < side; ++y) {
        // Samples at the pixel's middle, hence the 0.5. In a source 1,000 rows high, latitude 45
        // falls on row 45 / 180 × 1,000 = 250.
        const double latitude
            = Map::coordinateForMapPoint({ 0, (y + 0.5) / side * Map::WorldSize }).latitude;
        const int row
            = std::clamp(int((90.0 - latitude) / 180.0 * sourceHeight), 0, sourceHeight - 1);
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(row));
        auto *out = reinterpret_cast<QRgb *>(target.scanLine(y));
        for (int x = 0; x < side; ++x)
            out[x] = in[std::min(sourceWidth - 1, int((x + 0.5) / side * sourceWidth))];
    }
    return target;
}

std::shared_ptr<const QImage> MapTexture::shared()
{
    static std::mutex mutex;
    static QString loadedPath;
    static std::shared_ptr<const QImage> texture;
    static bool loaded = false;
    const QString path = texturePath();
    // Held while the file is read and resampled, so concurrent callers wait for one load instead
    // of each doing their own.
    const std::lock_guard lock(mutex);
    // A failed load is remembered too, and the same path is not tried again until another one has
    // been asked for. The flag marks the first call, which the path alone could not do if it were
    // empty.
    if (!loaded || loadedPath != path) {
        loaded = true;
        loadedPath = path;
        QImageReader reader(path);
        const QImage image = reader.read();
        if (image.isNull()) {
            qCInfo(lcPlatformMap).noquote()
                << "No satellite texture at" << path << ":" << reader.errorString();
            // Drops the image of an earlier path, which would otherwise be returned for this one.
            // Callers that still hold it keep it alive.
            texture.reset();
        } else {
            texture = std::make_shared<const QImage>(mercatorImage(image, 2048));
        }
    }
    return texture;
}

} // namespace Platform

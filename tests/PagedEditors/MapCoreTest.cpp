// The offline map's core: Web-Mercator geometry and the distance model shared with the document
// content, zoom steps of the Shift wheel, the margin's ranges along the world, the locators the
// geographic editor makes, typed coordinates and the country search, the data reader over bad
// input, and the renderer's types, pins and corner texts (also made on two threads at once).

#include "PagedEditors/VKTGeoContentImage.h"
#include "PagedEditors/VKTMapRules.h"
#include "Platform/Map/MapData.h"
#include "Platform/Map/MapRenderer.h"
#include "Positions/VKTGeoLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"

#include "TestSupport/TavrelTest.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(MapGeometry, CoordinatesAndMapPointsConvertBothWaysAndAgreeWithTheDocumentContent)
{
    const Coordinate cases[]
        = { { 0, 0 }, { 52.52, 13.405 }, { -33.87, 151.21 }, { -1.2921, 36.8219 }, { 85, -179.9 } };
    for (const Coordinate &c : cases) {
        SCOPED_TRACE(c.latitude);
        const MapPoint point = Map::mapPointForCoordinate(c);
        EXPECT_NEAR(point.x, VKTDocumentView::mapPointXForLongitude(c.longitude), 1e-6);
        EXPECT_NEAR(point.y, VKTDocumentView::mapPointYForLatitude(c.latitude), 1e-3);
        const Coordinate back = Map::coordinateForMapPoint(point);
        EXPECT_NEAR(back.latitude, c.latitude, 1e-9);
        EXPECT_NEAR(back.longitude, c.longitude, 1e-9);
        EXPECT_DOUBLE_EQ(Map::metersPerMapPointAtLatitude(c.latitude),
                         VKTDocumentView::metersPerMapPointAtLatitude(c.latitude));
    }
    EXPECT_EQ(Map::mapPointForCoordinate({ 0, 0 }),
              (MapPoint { Map::WorldSize / 2, Map::WorldSize / 2 }));
    // The world's edges: beyond them the point stays on them.
    EXPECT_NEAR(Map::mapPointForCoordinate({ 90, 0 }).y, 0, 1);
    EXPECT_NEAR(Map::mapPointForCoordinate({ -90, 0 }).y, Map::WorldSize, 1);
    EXPECT_TRUE(std::isnan(Map::mapPointForCoordinate({ nan, 0 }).y));
}

TEST(MapGeometry, MetresAlongAMeridianSumTheMetresPerMapPoint)
{
    // One model of the earth: integrating metres per map point over y gives the distance.
    const MapPoint top = Map::mapPointForCoordinate({ 50, 10 });
    const MapPoint bottom = Map::mapPointForCoordinate({ 40, 10 });
    double sum = 0;
    const int steps = 10000;
    const double dy = (bottom.y - top.y) / steps;
    for (int i = 0; i < steps; ++i) {
        const double latitude
            = Map::coordinateForMapPoint({ top.x, top.y + (i + 0.5) * dy }).latitude;
        sum += Map::metersPerMapPointAtLatitude(latitude) * dy;
    }
    EXPECT_NEAR(Map::metersBetweenMapPoints(top, bottom), sum, 1.0);
    EXPECT_NEAR(Map::metersBetweenMapPoints(top, bottom), 10 * Map::EarthRadius * M_PI / 180, 1.0);
}

TEST(MapGeometry, ARegionByDistanceSpansThatManyMetres)
{
    const Coordinate center { -1.29, 36.82 };
    const MapRect rect = Map::mapRectForRegion(Map::regionWithDistance(center, 100'000, 100'000));
    const double high
        = Map::metersBetweenMapPoints({ rect.maxX(), rect.minY() }, { rect.maxX(), rect.maxY() });
    EXPECT_NEAR(high, 100'000, 10);
    const MapPoint middle = Map::mapPointForCoordinate(center);
    EXPECT_NEAR(rect.midX(), middle.x, 1);
    EXPECT_NEAR(rect.midY(), middle.y, 50);
    // Fitted to a view twice as wide as high, the height stays and the width grows.
    const MapRect fitted = Map::mapRectFittingAspect(rect, QSizeF(200, 100));
    EXPECT_NEAR(fitted.size.width, 2 * fitted.size.height, 1e-6);
    // Never more than the world high, and inside it.
    const MapRect huge
        = Map::mapRectFittingAspect(MapRect(0, 0, 1, 4 * Map::WorldSize), QSizeF(100, 100));
    EXPECT_DOUBLE_EQ(huge.size.height, Map::WorldSize);
    EXPECT_DOUBLE_EQ(huge.minY(), 0);
}

TEST(MapRules, ShiftWheelZoomsAboutThePointer)
{
    struct Case
    {
        double deltaX;
        bool inverted;
        double factor;
    };
    // Beyond −27 and 270 the factor stays at 0.1 and 10: a step of −30 or less would ask for
    // an empty or turned-over map.
    const Case cases[]
        = { { 30, false, 2.0 },  { -15, false, 0.5 }, { 15, true, 0.5 },   { 0, false, 1.0 },
            { -45, false, 0.1 }, { 45, true, 0.1 },   { 300, false, 10.0 } };
    const MapRect rect(1000, 2000, 400, 200);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deltaX);
        const double factor = VKTMapRules::scrollZoomFactor(c.deltaX, c.inverted);
        EXPECT_DOUBLE_EQ(factor, c.factor);
        // About the pointer at a quarter across, three quarters down.
        const MapRect zoomed = Map::zoomedMapRect(rect, factor, QPointF(0.25, 0.75));
        EXPECT_DOUBLE_EQ(zoomed.size.width, 400 * c.factor);
        EXPECT_DOUBLE_EQ(zoomed.minX() + 0.25 * zoomed.size.width, 1000 + 0.25 * 400);
        EXPECT_DOUBLE_EQ(zoomed.minY() + 0.75 * zoomed.size.height, 2000 + 0.75 * 200);
    }
}

TEST(MapRules, TheMarginSpansTheWorldAtTheMapsScale)
{
    const MapRect world = Map::worldRect();
    const double h = 500;
    const MapRect visible(1000, Map::WorldSize / 4, 2000, Map::WorldSize / 8);
    const VKTMapRules::MarginGeometry geometry = VKTMapRules::marginGeometry(world, visible, h);
    EXPECT_DOUBLE_EQ(geometry.locationMinimum, 0);
    EXPECT_DOUBLE_EQ(geometry.locationMaximum, Map::WorldSize);
    EXPECT_DOUBLE_EQ(geometry.scrollMaximum, 8 * h);
    EXPECT_DOUBLE_EQ(geometry.scrollLocation, 2 * h);
    // Zooming in by two doubles the scroll range.
    const MapRect zoomed(1000, Map::WorldSize / 4, 1000, Map::WorldSize / 16);
    EXPECT_DOUBLE_EQ(VKTMapRules::marginGeometry(world, zoomed, h).scrollMaximum, 16 * h);
    // A map not laid out yet.
    const VKTMapRules::MarginGeometry unlaid = VKTMapRules::marginGeometry(world, MapRect(), h);
    EXPECT_DOUBLE_EQ(unlaid.scrollMaximum, h);
    EXPECT_DOUBLE_EQ(unlaid.scrollLocation, 0);
    // The margin scrolled back to its location puts the map where it was.
    EXPECT_DOUBLE_EQ(
        VKTMapRules::visibleOriginYForScrollLocation(geometry.scrollLocation, world, visible, h),
        visible.minY());
}

TEST(MapRules, AQuotationsMarginRectShrinksWithZoomAndGrowsInPrint)
{
    const MapRect world = Map::worldRect();
    const Coordinate at { 10, 20 };
    const MapPoint p = Map::mapPointForCoordinate(at);
    for (const double r : { 1.0, 2.0, 64.0 }) {
        SCOPED_TRACE(r);
        const MapRect visible(0, 0, Map::WorldSize / r, Map::WorldSize / r);
        const MapRect rect = VKTMapRules::rectForCoordinate(at, world, visible);
        EXPECT_DOUBLE_EQ(rect.minX(), p.x);
        EXPECT_DOUBLE_EQ(rect.minY(), p.y - 500'000 / (0.08 * r));
        EXPECT_DOUBLE_EQ(rect.size.height, 1'000'000 / r + 1'000'000 / (0.08 * r));
        EXPECT_DOUBLE_EQ(rect.size.width, rect.size.height);
        const MapRect printed = VKTMapRules::printRectForCoordinate(at, world, visible);
        EXPECT_DOUBLE_EQ(printed.size.height, rect.size.height + 300);
        EXPECT_DOUBLE_EQ(printed.size.width, rect.size.width);
    }
    // Out-of-range positions are clamped for display.
    const MapRect beyond = VKTMapRules::rectForCoordinate({ 95, 200 }, world, world);
    EXPECT_DOUBLE_EQ(beyond.minX(), Map::WorldSize);
    EXPECT_TRUE(std::isfinite(beyond.minY()));
}

TEST(MapRules, TheEditorsLocatorsStoreThePositionAndTheVisibleHeight)
{
    const auto locator = VKTMapRules::locatorForCoordinate({ -1.5, 36.5 }, 12345.0);
    EXPECT_EQ(locator->latitude(), -1.5);
    EXPECT_EQ(locator->longitude(), 36.5);
    EXPECT_EQ(locator->targetAltitude(), 0);
    EXPECT_EQ(locator->targetAltitudeMode(), 1);
    EXPECT_EQ(locator->heading(), 0);
    EXPECT_EQ(locator->distance(), 12345.0);
    EXPECT_EQ(locator->pitch(), 0);
}

TEST(MapRules, TypedCoordinates)
{
    struct Case
    {
        QString text;
        std::optional<Coordinate> coordinate;
    };
    const Case cases[] = {
        { u"-1.2921, 36.8219"_s, Coordinate { -1.2921, 36.8219 } },
        { u"  52.5 13.4 "_s, Coordinate { 52.5, 13.4 } },
        { u"1°17′S 36°49′E"_s, Coordinate { -(1 + 17 / 60.0), 36 + 49 / 60.0 } },
        { u"36°49'E, 1°17'30\"S"_s, Coordinate { -(1 + 17 / 60.0 + 30 / 3600.0), 36 + 49 / 60.0 } },
        { u"90, 180"_s, Coordinate { 90, 180 } },
        { u"91, 0"_s, std::nullopt },
        { u"0, 180.5"_s, std::nullopt },
        { u"1°60′N 2°E"_s, std::nullopt },
        { u"1°N 2°N"_s, std::nullopt },
        { u"Kenya"_s, std::nullopt },
        { u""_s, std::nullopt },
        { u"1, 2, 3"_s, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<Coordinate> parsed = VKTMapRules::coordinateFromText(c.text);
        ASSERT_EQ(parsed.has_value(), c.coordinate.has_value());
        if (parsed) {
            EXPECT_NEAR(parsed->latitude, c.coordinate->latitude, 1e-9);
            EXPECT_NEAR(parsed->longitude, c.coordinate->longitude, 1e-9);
        }
    }
}

std::shared_ptr<const MapData> tinyMap()
{
    // Two squares and a country across the antimeridian, names with diacritics.
    const QByteArray outlines = R"({"type":"FeatureCollection","features":[
      {"type":"Feature","properties":{"A3":"KEN"},"geometry":{"type":"Polygon","coordinates":[[[34,-4],[41,-4],[41,4],[34,4],[34,-4]]]}},
      {"type":"Feature","properties":{"A3":"ALA"},"geometry":{"type":"Polygon","coordinates":[[[19,60],[21,60],[21,61],[19,61],[19,60]]]}},
      {"type":"Feature","properties":{"A3":"FJI"},"geometry":{"type":"MultiPolygon","coordinates":[[[[177,-18],[179.9,-18],[179.9,-16],[177,-16],[177,-18]]],[[[-180,-17],[-179.5,-17],[-179.5,-16.5],[-180,-17]]]]}},
      {"type":"Feature","properties":{"A3":"XXX"},"geometry":{"type":"Point","coordinates":[1,2]}}
    ]})";
    const QByteArray names = R"([{"name":{"common":"Kenya"},"cca3":"KEN","latlng":[1,38]},
      {"name":{"common":"Åland Islands"},"cca3":"ALA","latlng":[60.1,19.9]},
      {"name":{"common":"Fiji"},"cca3":"FJI","latlng":[-18,175]}])";
    QString error;
    auto data = MapData::fromJSON(outlines, names, &error);
    EXPECT_TRUE(data) << error.toStdString();
    return data;
}

TEST(MapRules, CountriesAreFoundByTheBeginningOfTheirName)
{
    const auto data = tinyMap();
    ASSERT_TRUE(data);
    struct Case
    {
        QString text;
        QStringList names;
    };
    const Case cases[] = {
        { u"Ken"_s, { u"Kenya"_s } },
        { u"kEN"_s, { u"Kenya"_s } },
        { u"aland"_s, { u"Åland Islands"_s } },
        { u"enya"_s, {} },
        { u"   "_s, {} },
        { u"-1.2921, 36.8219"_s, { u"-1.2921, 36.8219"_s } },
        { u"95, 10"_s, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QStringList found;
        for (const VKTMapRules::Place &place : VKTMapRules::placesForText(*data, c.text))
            found.append(place.name);
        EXPECT_EQ(found, c.names);
    }
    // Kenya at its box's centre; Fiji, across the antimeridian, at its larger island's.
    const auto kenya = VKTMapRules::placesForText(*data, u"Kenya"_s);
    ASSERT_EQ(kenya.size(), 1);
    EXPECT_NEAR(kenya.first().coordinate.latitude, 0, 1e-6);
    EXPECT_NEAR(kenya.first().coordinate.longitude, 37.5, 1e-6);
    const auto fiji = VKTMapRules::placesForText(*data, u"Fiji"_s);
    ASSERT_EQ(fiji.size(), 1);
    EXPECT_GT(fiji.first().coordinate.longitude, 177);
}

TEST(MapRules, TheShippedMapFindsAtMostTenCountries)
{
    const auto data = MapData::shared();
    EXPECT_GT(data->countries().size(), 200u);
    const auto places = VKTMapRules::placesForText(*data, u"S"_s);
    EXPECT_EQ(places.size(), VKTMapRules::MaximumSuggestions);
    const auto kenya = VKTMapRules::placesForText(*data, u"Ken"_s);
    ASSERT_FALSE(kenya.isEmpty());
    EXPECT_EQ(kenya.first().name, u"Kenya"_s);
    EXPECT_NEAR(kenya.first().coordinate.latitude, 0.2, 1.5);
    EXPECT_NEAR(kenya.first().coordinate.longitude, 37.9, 1.5);
}

TEST(MapData, BadInputGivesAnErrorOrLeavesThePositionOut)
{
    struct Case
    {
        const char *name;
        QByteArray outlines;
        bool read;
        size_t countries;
    };
    const Case cases[] = {
        { "no JSON", "{\"type\":", false, 0 },
        { "no collection", R"({"type":"Feature"})", false, 0 },
        { "features no array", R"({"type":"FeatureCollection","features":3})", false, 0 },
        { "an empty collection", R"({"type":"FeatureCollection","features":[]})", true, 0 },
        { "positions that are no numbers, NaN-like, out of range: the ring is too short",
          R"({"type":"FeatureCollection","features":[{"geometry":{"type":"Polygon","coordinates":[[["a",1],[1e300,2],[200,3],[0,0],[1,1]]]}}]})",
          true, 0 },
        { "coordinates of the wrong shape",
          R"({"type":"FeatureCollection","features":[{"geometry":{"type":"MultiPolygon","coordinates":{"x":1}}},{"geometry":null},7]})",
          true, 0 },
        { "latitudes beyond the map's edge land on it",
          R"({"type":"FeatureCollection","features":[{"geometry":{"type":"Polygon","coordinates":[[[0,89],[10,89],[10,90],[0,89]]]}}]})",
          true, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto data = MapData::fromJSON(c.outlines, "not json", &error);
        EXPECT_EQ(bool(data), c.read) << error.toStdString();
        if (data) {
            EXPECT_EQ(data->countries().size(), c.countries);
            for (const auto &country : data->countries())
                EXPECT_TRUE(std::isfinite(country.bounds.top()));
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }

    // An outline whose every split takes off one point, a zigzag of 200,000 points a degree
    // high: read in a moment (unbounded, its simplification would take minutes), its zigzags
    // kept at the levels whose tolerance is under a degree.
    QByteArray zigzag
        = R"({"type":"FeatureCollection","features":[{"geometry":{"type":"Polygon","coordinates":[[)";
    const int points = 200'000;
    for (int i = 0; i < points; ++i)
        zigzag += QByteArray(i ? "," : "") + '['
            + QByteArray::number(-170.0 + 340.0 * i / points, 'f', 4) + (i % 2 ? ",1]" : ",0]");
    zigzag += "]]}}]}";
    QString error;
    const auto data = MapData::fromJSON(zigzag, "[]", &error);
    ASSERT_TRUE(data) << error.toStdString();
    ASSERT_EQ(data->countries().size(), 1u);
    const auto &levels = data->countries().front().levels;
    EXPECT_EQ(levels[size_t(MapData::LevelCount - 2)].value(0).size(), points);
    EXPECT_EQ(levels.back().value(0).size(), points);
}

TEST(MapData, EachLevelIsSimplifiedUnderAPixel)
{
    const auto data = MapData::shared();
    ASSERT_FALSE(data->countries().empty());
    qsizetype previous = 0;
    for (int level = 0; level < MapData::LevelCount; ++level) {
        qsizetype points = 0;
        for (const auto &country : data->countries())
            for (const QPolygonF &ring : country.levels[size_t(level)])
                points += ring.size();
        EXPECT_GE(points, previous) << level;
        previous = points;
    }
    EXPECT_EQ(previous, data->positionCount() - 0) << "the last level keeps nearly every position";
    // A world 256 pixels wide draws from level 0; a country at city zoom from the last.
    EXPECT_EQ(MapData::levelForScale(256 / Map::WorldSize), 0);
    EXPECT_EQ(MapData::levelForScale(1280 / (Map::WorldSize / 4096)), MapData::LevelCount - 1);
}

QColor pixelAt(const QImage &image, const Coordinate &coordinate, const MapRenderRequest &request)
{
    const QPointF point = MapRenderer::pointForCoordinate(request, coordinate);
    return image.pixelColor(point.toPoint());
}

TEST(MapRenderer, TypesPinsAndCornerTexts)
{
    const auto data = tinyMap();
    ASSERT_TRUE(data);
    MapRenderRequest request;
    request.pixelSize = QSize(400, 300);
    request.mapRect = Map::mapRectFittingAspect(
        Map::mapRectForRegion(Map::regionWithDistance({ 0, 37.5 }, 3'000'000, 3'000'000)),
        QSizeF(400, 300));
    const QImage standard = MapRenderer::render(*data, nullptr, request);
    ASSERT_EQ(standard.size(), request.pixelSize);
    EXPECT_EQ(pixelAt(standard, { 2, 36 }, request), MapRenderer::LandColor);
    EXPECT_EQ(pixelAt(standard, { -10, 30 }, request), MapRenderer::WaterColor);

    // A texture of one colour stands for the satellite imagery.
    auto texture = std::make_shared<QImage>(64, 64, QImage::Format_RGB32);
    texture->fill(QColor(0, 128, 0));
    request.type = MapType::Satellite;
    const QImage satellite = MapRenderer::render(*data, texture, request);
    EXPECT_EQ(pixelAt(satellite, { 2, 36 }, request), QColor(0, 128, 0));
    // Without a texture: the standard map and the notice in the top left corner.
    const QImage missing = MapRenderer::render(*data, nullptr, request);
    EXPECT_EQ(pixelAt(missing, { 2, 36 }, request), MapRenderer::LandColor);
    EXPECT_NE(missing.pixelColor(2, 2), standard.pixelColor(2, 2));

    // Drawn over an earlier frame: the same picture in the same pixels; a frame held elsewhere
    // as well is left as it was.
    request.type = MapType::Standard;
    QImage own = satellite.copy();
    const uchar *pixels = own.constBits();
    MapRenderer::renderInto(own, *data, nullptr, request);
    EXPECT_EQ(own, standard);
    EXPECT_EQ(own.constBits(), pixels);
    QImage shared = satellite;
    MapRenderer::renderInto(shared, *data, nullptr, request);
    EXPECT_EQ(shared, standard);
    EXPECT_EQ(pixelAt(satellite, { 2, 36 }, request), QColor(0, 128, 0));

    // A pin's head stands above its point.
    request.pins = { { { -10, 30 }, QColor(Qt::blue) } };
    const QImage pinned = MapRenderer::render(*data, nullptr, request);
    const QPointF tip = MapRenderer::pointForCoordinate(request, { -10, 30 });
    const QColor head = pinned.pixelColor((tip + QPointF(0, -0.85 * 36 + 7)).toPoint());
    EXPECT_GT(head.blue(), head.red() + 60);
    EXPECT_EQ(pinned.pixelColor((tip + QPointF(0, 20)).toPoint()), MapRenderer::WaterColor);

    // Pin images are kept per colour and density: pins of two colours stay two colours, and a
    // denser image has its own size.
    request.pins.append({ { -10, 45 }, QColor(Qt::red) });
    const QImage twoPins = MapRenderer::render(*data, nullptr, request);
    const QPointF redTip = MapRenderer::pointForCoordinate(request, { -10, 45 });
    const QColor redHead = twoPins.pixelColor((redTip + QPointF(0, -0.85 * 36 + 7)).toPoint());
    EXPECT_GT(redHead.red(), redHead.blue() + 60);
    EXPECT_EQ(twoPins.pixelColor((tip + QPointF(0, -0.85 * 36 + 7)).toPoint()), head);
    EXPECT_EQ(MapRenderer::pinImage(Qt::blue).size(), QSize(28, 36));
    const QImage dense = MapRenderer::pinImage(Qt::blue, 2);
    EXPECT_EQ(dense.size(), QSize(56, 72));
    EXPECT_EQ(dense.devicePixelRatio(), 2);

    // Empty and bad requests.
    request.pixelSize = QSize();
    EXPECT_TRUE(MapRenderer::render(*data, nullptr, request).isNull());
    request.pixelSize = QSize(10, 10);
    request.mapRect = MapRect(0, 0, nan, 5);
    EXPECT_EQ(MapRenderer::render(*data, nullptr, request).pixelColor(5, 5),
              MapRenderer::WaterColor);
}

// The names and corner texts made on another thread while frames draw here, and the pin images
// asked for from both threads at once: the frames drawn meanwhile show the same pixels as one
// drawn after both, with the texture and without, also when the preparation stops early.
TEST(MapRenderer, TextsPreparedOnAnotherThreadWhileFramesDrawLeaveTheFramesAlike)
{
    const auto data = MapData::shared();
    ASSERT_FALSE(data->countries().empty());
    auto texture = std::make_shared<QImage>(64, 64, QImage::Format_RGB32);
    texture->fill(QColor(0, 90, 40));
    struct Case
    {
        const char *name;
        MapType type;
        std::shared_ptr<const QImage> texture;
        double ratio; // one no other test draws at, so that the texts are made here
        bool stopEarly;
    };
    const QList<Case> cases {
        { "standard", MapType::Standard, nullptr, 1.75, false },
        { "hybrid over the texture", MapType::Hybrid, texture, 2.25, false },
        { "satellite without its texture, stopped early", MapType::Satellite, nullptr, 1.5, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MapRenderRequest request;
        request.type = c.type;
        request.devicePixelRatio = c.ratio;
        request.pixelSize = QSize(600, 400) * c.ratio;
        request.mapRect = Map::mapRectFittingAspect(Map::worldRect(), QSizeF(600, 400));
        const QColor pinColor = QColor::fromRgbF(0.1f, 0.7f, float(c.ratio / 4));
        request.pins = { { { 0, 20 }, pinColor }, { { 45, -100 }, pinColor } };

        std::atomic<bool> stop = false;
        std::atomic<bool> done = false;
        QList<QImage> pinsThere;
        std::thread preparing([&] {
            MapRenderer::prepareText(*data, c.type, c.ratio, &stop);
            for (int i = 0; i < 20; ++i)
                pinsThere.append(MapRenderer::pinImage(pinColor, c.ratio));
            done = true;
        });
        QList<QImage> framesHere;
        do {
            framesHere.append(MapRenderer::render(*data, c.texture, request));
            if (c.stopEarly)
                stop = true;
        } while (!done && framesHere.size() < 50);
        preparing.join();
        const QImage after = MapRenderer::render(*data, c.texture, request);
        ASSERT_EQ(after.size(), request.pixelSize);
        for (qsizetype i = 0; i < framesHere.size(); ++i)
            EXPECT_EQ(framesHere.at(i), after) << "frame " << i;
        const QImage pinHere = MapRenderer::pinImage(pinColor, c.ratio);
        EXPECT_EQ(pinHere.devicePixelRatio(), c.ratio);
        for (const QImage &pin : std::as_const(pinsThere))
            EXPECT_EQ(pin, pinHere);
    }
}

// The attribution the map's data asks for, in the bottom right corner of every frame at every
// pixel density: a light box as wide as the text, with the text's dark glyphs in it.
TEST(MapRenderer, TheAttributionStandsInTheBottomRightCorner)
{
    const auto data = tinyMap();
    ASSERT_TRUE(data);
    EXPECT_EQ(MapRenderer::attributionText(), u"© OpenStreetMap contributors"_s);
    for (const double ratio : { 1.0, 2.0 }) {
        SCOPED_TRACE(ratio);
        MapRenderRequest request;
        request.devicePixelRatio = ratio;
        request.pixelSize = QSize(400, 300) * ratio;
        // Open sea off West Africa: water all around the corner.
        request.mapRect = Map::mapRectFittingAspect(
            Map::mapRectForRegion(Map::regionWithDistance({ 0, -20 }, 2'000'000, 2'000'000)),
            QSizeF(400, 300));
        const QImage image = MapRenderer::render(*data, nullptr, request);
        ASSERT_EQ(image.size(), request.pixelSize);
        const int bottom = image.height() - 1;
        ASSERT_NE(image.pixelColor(image.width() - 1, bottom), MapRenderer::WaterColor);
        int left = image.width() - 1;
        while (left > 0 && image.pixelColor(left - 1, bottom) != MapRenderer::WaterColor)
            --left;
        int top = bottom;
        while (top > 0 && image.pixelColor(image.width() - 1, top - 1) != MapRenderer::WaterColor)
            --top;
        QFont font;
        font.setPixelSize(int(std::lround(10 * ratio)));
        const double textWidth
            = QFontMetricsF(font).horizontalAdvance(MapRenderer::attributionText());
        EXPECT_NEAR(image.width() - left, textWidth + 6 * ratio, 2 * ratio);
        EXPECT_LT(image.width() - left, image.width() / 2);
        int dark = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 110 ? 1 : 0;
        EXPECT_GT(dark, int(20 * ratio * ratio));
        // Above the box the sea again.
        EXPECT_EQ(image.pixelColor(image.width() - 1, top - 2), MapRenderer::WaterColor);
    }
}

// A satellite frame drawn over an earlier one leaves none of it: the copies of the world the rect
// shows side by side, water above and below the world, everything water where more copies show
// than are drawn.
TEST(MapRenderer, SatelliteFramesCoverTheWholeImage)
{
    const auto data = tinyMap();
    ASSERT_TRUE(data);
    auto texture = std::make_shared<QImage>(64, 64, QImage::Format_RGB32);
    texture->fill(QColor(0, 128, 0));
    const double world = Map::WorldSize;
    const QColor green(0, 128, 0);
    struct Case
    {
        const char *name;
        MapRect rect;
        QList<std::pair<QPoint, QColor>> expected;
    };
    const QList<Case> cases = {
        { "across the antimeridian",
          MapRect(0.3 * world, 0.2 * world, 0.702 * world, 0.5 * world),
          { { QPoint(399, 150), green }, { QPoint(0, 150), green } } },
        { "above and below the world",
          MapRect(0.4 * world, -0.1 * world, 0.5 * world, 1.2 * world),
          { { QPoint(200, 10), MapRenderer::WaterColor },
            { QPoint(200, 150), green },
            { QPoint(200, 295), MapRenderer::WaterColor } } },
        { "more copies than are drawn",
          MapRect(-4 * world, 0, 9 * world, world),
          { { QPoint(200, 150), green }, { QPoint(399, 150), MapRenderer::WaterColor } } },
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        MapRenderRequest request;
        request.pixelSize = QSize(400, 300);
        request.type = MapType::Satellite;
        request.mapRect = each.rect;
        QImage frame(request.pixelSize, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::red);
        MapRenderer::renderInto(frame, *data, texture, request);
        for (const auto &[point, colour] : each.expected)
            EXPECT_EQ(frame.pixelColor(point), colour) << point.x() << "," << point.y();
        qsizetype stale = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                stale += frame.pixelColor(x, y).red() > 200 && frame.pixelColor(x, y).green() < 100;
        EXPECT_EQ(stale, 0);
    }
}

TEST(MapRenderer, TheTextureIsReprojectedToMercator)
{
    // Top half red, bottom half blue: the equator stays in the middle; 60° north is red.
    QImage equirectangular(360, 180, QImage::Format_RGB32);
    equirectangular.fill(Qt::blue);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 360; ++x)
            equirectangular.setPixelColor(x, y, Qt::red);
    const QImage mercator = MapTexture::mercatorImage(equirectangular, 256);
    ASSERT_EQ(mercator.size(), QSize(256, 256));
    EXPECT_EQ(mercator.pixelColor(10, 127), QColor(Qt::red));
    EXPECT_EQ(mercator.pixelColor(10, 128), QColor(Qt::blue));
    EXPECT_TRUE(MapTexture::mercatorImage(QImage(), 16).isNull());
}

TEST(GeoContentImage, ThePositionsMapShowsEachPin)
{
    const QImage image = VKTGeoContentImage::imageForPositions(
        { { -1.29, 36.82, 50'000 }, { 1.0, 38.0, 0 }, { nan, 1, 1 } }, QSize(300, 200));
    ASSERT_EQ(image.size(), QSize(300, 200));
    // One position centred at its distance: a visible height of that many metres.
    const MapRect one = VKTMapRules::mapRectForPositions({ { 10, 20, 200'000 } });
    EXPECT_NEAR(Map::metersBetweenMapPoints({ one.maxX(), one.minY() }, { one.maxX(), one.maxY() }),
                200'000, 50);
    const MapRect none = VKTMapRules::mapRectForPositions({});
    EXPECT_FALSE(none.isEmpty());
}

} // namespace

/*
 * Paints one frame of a world map that repeats east and west, layer upon layer: water, then a
 * texture or filled country polygons, names, pins and corner texts. renderInto runs the layers in
 * that order, each covering the ones before it. Geometry is kept in map points, where copy n of
 * the world starts at n times Map::WorldSize, and each step scales by image pixels over map rect
 * size, so an empty rect must be turned away first. Text and pin images live in two process-wide
 * caches, each behind its own mutex; prepareText fills the text cache ahead of the frames, which
 * works only while both build identical keys.
 */
#include "Platform/Map/MapRenderer.h"

#include "Platform/Map/MapData.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QHashFunctions>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <mutex>

using namespace Qt::StringLiterals;

namespace Platform {

const QColor MapRenderer::WaterColor(0xa9, 0xcc, 0xe3);
const QColor MapRenderer::LandColor(0xf2, 0xef, 0xe6);

namespace {

const QColor borderColor(0x9a, 0x93, 0x8a);
const QColor hybridBorderColor(0xff, 0xff, 0xff, 0xb0);
const QColor labelColor(0x55, 0x50, 0x48);
// The label and halo colours are part of the text cache's key: prepareText and renderInto must
// pass the same pairs, or the texts made ahead are never found.
const QColor labelHalo(255, 255, 255, 200);
const QColor hybridLabelColor(Qt::white);
const QColor hybridLabelHalo(0, 0, 0, 160);
const QColor cornerTextColor(0x33, 0x33, 0x33);

// Rounded to whole pixels, halves away from zero: a ratio of 1.5 gives 16.5 and so 17. The result
// is part of the text cache's key, so drawing and preparing both take it from here.
int labelPixelSize(double devicePixelRatio)
{
    return int(std::lround(11 * devicePixelRatio));
}

int cornerTextPixelSize(double devicePixelRatio)
{
    return int(std::lround(10 * devicePixelRatio));
}

// The horizontal copies of the world (offsets in map points) that the rect shows.
QList<double> worldOffsets(const MapRect &rect)
{
    // A rect from -0.25 to 0.5 world widths starts in copy -1 and ends in copy 0, giving the
    // offsets -WorldSize and 0.
    QList<double> offsets;
    const double first = std::floor(rect.minX() / Map::WorldSize);
    // One map point is taken off the right edge, so that a rect ending exactly where a copy ends
    // does not count the next copy, of which it shows nothing.
    const double last = std::floor((rect.maxX() - 1) / Map::WorldSize);
    // At most eight copies, however wide the rect is; renderInto's test for a fully covered width
    // relies on this number.
    for (double copy = first; copy <= last && offsets.size() < 8; ++copy)
        offsets.append(copy * Map::WorldSize);
    return offsets;
}

// Maps map points to image pixels. The translation is applied to a point before the scale: with a
// rect 1000 wide starting at 200 and an image 500 pixels wide, x = 300 becomes (300 - 200) * 0.5 =
// 50.
QTransform mapTransform(const MapRenderRequest &request)
{
    const double sx = request.pixelSize.width() / request.mapRect.size.width;
    const double sy = request.pixelSize.height() / request.mapRect.size.height;
    return QTransform::fromScale(sx, sy).translate(-request.mapRect.minX(),
                                                   -request.mapRect.minY());
}

// Cuts the rect into one piece for each visible copy of the world and stretches the matching part
// of the texture over it.
void drawTexture(QPainter &painter, const QImage &texture, const MapRenderRequest &request)
{
    const MapRect &rect = request.mapRect;
    // Texture pixels a map point. The one scale, taken from the width, serves both axes, so the
    // texture is read as a square picture of the world.
    const double scale = texture.width() / Map::WorldSize;
    const double sx = request.pixelSize.width() / rect.size.width;
    const double sy = request.pixelSize.height() / rect.size.height;
    for (const double offset : worldOffsets(rect)) {
        // The part of this copy of the world that the rect shows.
        const double left = std::max(rect.minX(), offset);
        const double right = std::min(rect.maxX(), offset + Map::WorldSize);
        const double top = std::max(rect.minY(), 0.0);
        const double bottom = std::min(rect.maxY(), Map::WorldSize);
        // Nothing of this copy shows, as when the rect lies wholly above or below the world; only
        // the horizontal direction repeats.
        if (right <= left || bottom <= top)
            continue;
        // The source is in texture pixels counted from this copy's own left edge, the target in
        // image pixels counted from the rect's.
        const QRectF source((left - offset) * scale, top * scale, (right - left) * scale,
                            (bottom - top) * scale);
        const QRectF target((left - rect.minX()) * sx, (top - rect.minY()) * sy,
                            (right - left) * sx, (bottom - top) * sy);
        painter.drawImage(target, texture, source);
    }
}

// Draws the country rings for each visible copy of the world at the detail level that suits the
// scale. With fill off only the lines are drawn, so that a texture underneath stays visible.
// preparedPolygons repeats this choice of level, copies and rings and has to change along with it.
void drawOutlines(QPainter &painter, const MapData &data, const MapRenderRequest &request,
                  bool fill, const QColor &lineColor)
{
    const MapRect &rect = request.mapRect;
    const double pixelsPerMapPoint = request.pixelSize.width() / rect.size.width;
    const int level = MapData::levelForScale(pixelsPerMapPoint);
    const QTransform base = mapTransform(request);
    painter.setPen(QPen(lineColor, 0.75 * request.devicePixelRatio));
    painter.setBrush(fill ? QBrush(MapRenderer::LandColor) : QBrush(Qt::NoBrush));
    for (const double offset : worldOffsets(rect)) {
        // The rect is moved into this copy's coordinates instead of moving every country: the
        // stored bounds can then be compared as they are.
        const QRectF shown(rect.minX() - offset, rect.minY(), rect.size.width, rect.size.height);
        // QTransform products apply the left factor first: a ring is shifted to its copy in map
        // points and only then scaled to pixels.
        painter.setTransform(QTransform::fromTranslate(offset, 0) * base);
        for (const MapData::Country &country : data.countries()) {
            if (!country.bounds.intersects(shown))
                continue;
            for (const QPolygonF &ring : country.levels[size_t(level)]) {
                // The country's bounds span all its rings, so a country that passes the first test
                // can still have rings far outside the rect; each is tested by itself.
                if (ring.boundingRect().intersects(shown))
                    painter.drawPolygon(ring);
            }
        }
    }
    // What is drawn next, the names and pins, is placed in image pixels and would land elsewhere
    // under the map's transform.
    painter.resetTransform();
}

// A text drawn once into an image of its own and kept: names and corner texts recur from frame
// to frame, and drawing an image costs a fraction of laying out and drawing the glyphs (the
// halo four times over). Kept for every thread (the renderer runs on any), under a lock.
struct MapTextImage
{
    // In image pixels, padding included on all four sides.
    QImage image;
    double width = 0; // of the text itself
    int pad = 0; // between the image's edge and the text's box
};

// Whatever changes the drawn pixels from one call to another has to be a field here: a parameter
// of mapTextImage left out would hand back an image made for another value of it.
struct MapTextKey
{
    QString text;
    int pixelSize = 0;
    double outline = 0;
    QRgb color = 0;
    QRgb halo = 0;
    bool operator==(const MapTextKey &other) const = default;
};

// QHash finds this overload through the key's namespace. It hashes the same fields that operator==
// compares, so equal keys get equal hashes.
size_t qHash(const MapTextKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.pixelSize, key.outline, key.color, key.halo);
}

// Returns the cached image of a text or draws and stores it. The lock is held for the lookup and
// for the insertion but not for the drawing, so threads do not wait for each other's glyphs. Two
// threads that miss the same key both draw it, and the second insertion replaces the first with an
// equal image.
MapTextImage mapTextImage(const QString &text, int pixelSize, double outline, const QColor &color,
                          const QColor &halo)
{
    static std::mutex lock;
    static QHash<MapTextKey, MapTextImage> cache;
    const MapTextKey key { text, pixelSize, outline, color.rgba(), halo.rgba() };
    {
        // The inner block ends the lock before the drawing starts. The result is copied out while
        // the lock is held, since another thread's insertion or clearing would invalidate the
        // iterator.
        std::lock_guard guard(lock);
        const auto found = cache.constFind(key);
        if (found != cache.constEnd())
            return *found;
    }
    QFont font;
    font.setPixelSize(pixelSize);
    const QFontMetricsF metrics(font);
    MapTextImage made;
    made.width = metrics.horizontalAdvance(text);
    // Room for the halo, rounded up, and one pixel to spare: an outline of 1.5 gives 2 + 1 = 3, no
    // outline gives 1. Callers subtract the pad to put the text itself where they want it.
    made.pad = int(std::ceil(outline)) + 1;
    made.image = QImage(int(std::ceil(made.width)) + 2 * made.pad,
                        int(std::ceil(metrics.height())) + 2 * made.pad,
                        QImage::Format_ARGB32_Premultiplied);
    made.image.fill(Qt::transparent);
    QPainter painter(&made.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    // drawText takes the baseline and not the top of the text, hence the ascent below the padding.
    const QPointF baseline(made.pad, made.pad + metrics.ascent());
    // Corner texts pass an outline of 0 and a transparent halo and skip this.
    if (halo.alpha() > 0 && outline > 0) {
        // The halo as the text drawn around it: glyphs come from the cache, outlines of paths
        // would not.
        painter.setPen(halo);
        for (const QPointF around : { QPointF(-outline, 0), QPointF(outline, 0),
                                      QPointF(0, -outline), QPointF(0, outline) })
            painter.drawText(baseline + around, text);
    }
    // The text goes on last, over the four shifted halo copies, which would otherwise cover its
    // strokes.
    painter.setPen(color);
    painter.drawText(baseline, text);
    // Drawing ends before the image is copied into the cache, so that the copies can share
    // finished pixels.
    painter.end();
    std::lock_guard guard(lock);
    // A bound on what is kept: the map's names in its few styles are some thousand.
    if (cache.size() > 8192)
        cache.clear();
    // Clearing drops only the cache's own references: QImage shares its pixels by reference count,
    // so images already handed out stay valid.
    cache.insert(key, made);
    return made;
}

// Keyed by the colour's full precision: its lighter and darker shades are drawn too.
struct PinImageKey
{
    int spec = 0;
    // Sixteen bits a channel, where the text key's QRgb has eight.
    quint64 rgba64 = 0;
    double ratio = 1;
    bool operator==(const PinImageKey &other) const = default;
};

size_t qHash(const PinImageKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.spec, key.rgba64, key.ratio);
}

// Places the names in the order of the data: the first name to claim a spot keeps it, and a later
// one that would overlap is left out whole. Cheap tests on the country's size and position come
// before mapTextImage, so names that cannot show are neither laid out nor cached.
void drawLabels(QPainter &painter, const MapData &data, const MapRenderRequest &request,
                const QColor &color, const QColor &halo)
{
    const MapRect &rect = request.mapRect;
    const double sx = request.pixelSize.width() / rect.size.width;
    const double sy = request.pixelSize.height() / rect.size.height;
    const int pixelSize = labelPixelSize(request.devicePixelRatio);
    QFont font;
    font.setPixelSize(pixelSize);
    const QFontMetricsF metrics(font);
    const QRectF frame(QPointF(), QSizeF(request.pixelSize));
    // Boxes of the names drawn so far, in image pixels. The list spans all copies of the world, so
    // names from neighbouring copies do not overlap either.
    QList<QRectF> placed;
    for (const double offset : worldOffsets(rect)) {
        for (const MapData::Country &country : data.countries()) {
            if (country.name.isEmpty())
                continue;
            // A name is drawn where its country is wider than the name: a country narrower
            // than the name's height is too narrow for any, one whose name's box would lie
            // off the frame needs no name.
            const double countryWidth = country.bounds.width() * sx;
            if (countryWidth < metrics.height())
                continue;
            const QPointF center((country.labelPoint.x + offset - rect.minX()) * sx,
                                 (country.labelPoint.y - rect.minY()) * sy);
            // A name is drawn only if it is no wider than its country, so a centre more than half
            // the country's width outside the frame cannot bring any of it into view. This holds
            // before the name's width is known.
            if (!frame
                     .adjusted(-countryWidth / 2, -metrics.height(), countryWidth / 2,
                               metrics.height())
                     .contains(center))
                continue;
            // The outline is the device pixel ratio, as in prepareText; another value here would
            // be another key.
            const MapTextImage label
                = mapTextImage(country.name, pixelSize, request.devicePixelRatio, color, halo);
            const double width = label.width;
            // The exact width is known only now, from the text image.
            if (countryWidth < width)
                continue;
            const QRectF box(center.x() - width / 2, center.y() - metrics.height() / 2, width,
                             metrics.height());
            // The test above went by the country's width; the name's own, narrower box may still
            // miss the frame.
            if (!box.intersects(frame))
                continue;
            if (std::any_of(placed.cbegin(), placed.cend(),
                            [&box](const QRectF &other) { return other.intersects(box); }))
                continue;
            placed.append(box);
            // The image is larger than the box by the pad on each side. At ratio 1 the pad is 2: a
            // name 60 wide and 14 high centred at (100, 50) has its box at (70, 43) and its image
            // at (68, 41).
            painter.drawImage(QPointF(box.left() - label.pad, box.top() - label.pad), label.image);
        }
    }
}

// Draws a text on a translucent white box flush with the corner, with a full margin left and right
// and half a margin above and below. At ratio 2 the margin is 6, so a text of 200 by 24 pixels
// gets a box of 212 by 30, which in the bottom right of an 800 by 600 image starts at (588, 570).
void drawCornerText(QPainter &painter, const MapRenderRequest &request, const QString &text,
                    bool bottomRight)
{
    const int pixelSize = cornerTextPixelSize(request.devicePixelRatio);
    QFont font;
    font.setPixelSize(pixelSize);
    const QFontMetricsF metrics(font);
    const double margin = 3 * request.devicePixelRatio;
    const MapTextImage drawn = mapTextImage(text, pixelSize, 0, cornerTextColor, Qt::transparent);
    const double width = drawn.width + 2 * margin;
    const double height = metrics.height() + margin;
    const QRectF box = bottomRight ? QRectF(request.pixelSize.width() - width,
                                            request.pixelSize.height() - height, width, height)
                                   : QRectF(0, 0, width, height);
    painter.fillRect(box, QColor(255, 255, 255, 190));
    // Centred in the box, as the text drawn into it was.
    painter.drawImage(QPointF(box.left() + margin - drawn.pad,
                              box.top() + (height - metrics.height()) / 2 - drawn.pad),
                      drawn.image);
}

} // namespace

QString MapRenderer::attributionText()
{
    return QCoreApplication::translate("MapRenderer", "© OpenStreetMap contributors");
}

QString MapRenderer::missingTextureText()
{
    return QCoreApplication::translate("MapRenderer", "Satellite imagery is not installed.");
}

// Expresses the coordinate as a fraction of the rect, multiplies by the image's pixels and divides
// by the ratio to get points: halfway across an image 800 pixels wide at ratio 2 is 200. It
// divides by the rect's size, so the rect must not be empty. The result may lie outside the image.
QPointF MapRenderer::pointForCoordinate(const MapRenderRequest &request,
                                        const Coordinate &coordinate)
{
    const MapRect &rect = request.mapRect;
    MapPoint point = Map::mapPointForCoordinate(Map::clampedForDisplay(coordinate));
    // The copy of the world nearest the middle of the rect.
    point.x += std::round((rect.midX() - point.x) / Map::WorldSize) * Map::WorldSize;
    const double ratio = request.devicePixelRatio > 0 ? request.devicePixelRatio : 1;
    return { (point.x - rect.minX()) / rect.size.width * request.pixelSize.width() / ratio,
             (point.y - rect.minY()) / rect.size.height * request.pixelSize.height() / ratio };
}

void MapRenderer::prepareText(const MapData &data, MapType type, double devicePixelRatio,
                              const std::atomic<bool> *stop)
{
    // The same images, under the same keys, as the frames' own drawing makes.
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // The standard map's names stand on every type without its texture as well.
    const int labelSize = labelPixelSize(ratio);
    for (const MapData::Country &country : data.countries()) {
        // Checked before each country, so a stop waits for one country's texts at most. Those
        // already made stay cached; the corner texts are then not made.
        if (stop && stop->load())
            return;
        if (country.name.isEmpty())
            continue;
        // Only the effect on the cache is wanted; the returned image is dropped.
        mapTextImage(country.name, labelSize, ratio, labelColor, labelHalo);
        if (type == MapType::Hybrid)
            mapTextImage(country.name, labelSize, ratio, hybridLabelColor, hybridLabelHalo);
    }
    const int cornerSize = cornerTextPixelSize(ratio);
    mapTextImage(attributionText(), cornerSize, 0, cornerTextColor, Qt::transparent);
    // Only the types that want a texture can report it missing.
    if (type != MapType::Standard)
        mapTextImage(missingTextureText(), cornerSize, 0, cornerTextColor, Qt::transparent);
}

// Follows drawOutlines but maps the points itself and returns them instead of painting. A ring
// visible in two copies of the world appears twice, at different places.
QList<QPolygonF> MapRenderer::preparedPolygons(const MapData &data, const MapRenderRequest &request)
{
    QList<QPolygonF> polygons;
    // Must come before the scale is computed, which divides by the rect's width.
    if (request.mapRect.isEmpty() || request.pixelSize.isEmpty())
        return polygons;
    const MapRect &rect = request.mapRect;
    const int level = MapData::levelForScale(request.pixelSize.width() / rect.size.width);
    const QTransform base = mapTransform(request);
    for (const double offset : worldOffsets(rect)) {
        const QRectF shown(rect.minX() - offset, rect.minY(), rect.size.width, rect.size.height);
        const QTransform transform = QTransform::fromTranslate(offset, 0) * base;
        for (const MapData::Country &country : data.countries()) {
            if (!country.bounds.intersects(shown))
                continue;
            for (const QPolygonF &ring : country.levels[size_t(level)]) {
                if (ring.boundingRect().intersects(shown))
                    polygons.append(transform.map(ring));
            }
        }
    }
    return polygons;
}

// Works like mapTextImage: lookup under the lock, drawing outside it, insertion under it again.
// Callers get a copy that shares its pixels with the cache, and QImage detaches it if they paint
// on it.
QImage MapRenderer::pinImage(const QColor &color, double devicePixelRatio)
{
    // Normalised before the key is built, so all ratios of zero or less share the entry for 1.
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // A map shows many pins in a few colours: each image is drawn once and shared.
    static std::mutex lock;
    static QHash<PinImageKey, QImage> cache;
    const PinImageKey key { int(color.spec()), quint64(color.rgba64()), ratio };
    {
        std::lock_guard guard(lock);
        const auto found = cache.constFind(key);
        if (found != cache.constEnd())
            return *found;
    }
    const QImage image = drawnPinImage(color, ratio);
    std::lock_guard guard(lock);
    // Cleared before the insertion, so the cache never holds more than 64 images.
    if (cache.size() >= 64)
        cache.clear();
    cache.insert(key, image);
    return image;
}

// Draws in points: the image has size times ratio pixels, 56 by 72 at ratio 2, and its device
// pixel ratio makes the painter scale. The tip lies at (7, 30.6), and the parts are placed from
// its x.
QImage MapRenderer::drawnPinImage(const QColor &color, double ratio)
{
    const QSizeF size(28, 36);
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Has to be set before the painter is opened, which takes its scale from the image.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF tip = pinTip(size);
    // The shadow on the ground, then the needle and the head.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(QRectF(tip.x() - 1, tip.y() - 2, 12, 4));
    painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 1.6, Qt::SolidLine, Qt::RoundCap));
    // The needle starts at y = 12, inside the head, which spans y from 1 to 13 and is drawn
    // afterwards, so the joint is hidden.
    painter.drawLine(QPointF(tip.x(), 12), tip);
    QRadialGradient gradient(QPointF(tip.x() - 2, 5), 8);
    gradient.setColorAt(0, color.lighter(160));
    gradient.setColorAt(1, color);
    painter.setPen(QPen(color.darker(150), 0.8));
    painter.setBrush(gradient);
    painter.drawEllipse(QPointF(tip.x(), 7), 6, 6);
    return image;
}

QImage MapRenderer::render(const MapData &data, const std::shared_ptr<const QImage> &texture,
                           const MapRenderRequest &request)
{
    QImage image;
    renderInto(image, data, texture, request);
    return image;
}

// Chooses the layers and draws them from back to front. A reused image still holds the previous
// frame, so every pixel has to be painted anew, by the water fill or by the bands and the texture
// together.
void MapRenderer::renderInto(QImage &image, const MapData &data,
                             const std::shared_ptr<const QImage> &texture,
                             const MapRenderRequest &request)
{
    if (request.pixelSize.isEmpty()) {
        image = QImage();
        return;
    }
    // An image whose pixels are shared is replaced rather than painted on: painting would first
    // copy pixels that are about to be overwritten.
    if (image.size() != request.pixelSize || image.format() != QImage::Format_ARGB32_Premultiplied
        || !image.isDetached())
        image = QImage(request.pixelSize, QImage::Format_ARGB32_Premultiplied);
    // All layers are placed in image pixels; a ratio left on a reused image would scale them
    // again.
    image.setDevicePixelRatio(1);
    const MapRect &rect = request.mapRect;
    // Without a usable rect there is no scale to divide by: the frame is plain water, with no pins
    // or corner texts.
    if (rect.isEmpty() || !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height)) {
        image.fill(WaterColor);
        return;
    }
    const bool textured = request.type != MapType::Standard && texture && !texture->isNull();
    // The copies of the world side by side cover the whole width (up to the eight drawn), and
    // the texture the world's height: then only what lies above or below the world is water
    // (whole pixels either side of its edges, which the texture then draws over).
    const bool covered
        = textured && !texture->hasAlphaChannel() && rect.size.width <= 7 * Map::WorldSize;
    if (!covered)
        image.fill(WaterColor);
    QPainter painter(&image);
    if (covered) {
        const double sy = request.pixelSize.height() / rect.size.height;
        const int width = request.pixelSize.width(), height = request.pixelSize.height();
        // In an image 600 pixels high, a rect two worlds high starting half a world above the map
        // gives top = 150 and bottom = 450. Rounding is towards the texture, so no row is left
        // between it and the bands. The clamp leaves no band where the rect's edge lies inside the
        // world.
        const double top = std::ceil(std::clamp(-rect.minY() * sy, 0.0, double(height)));
        const double bottom
            = std::floor(std::clamp((Map::WorldSize - rect.minY()) * sy, 0.0, double(height)));
        if (top > 0)
            painter.fillRect(QRect(0, 0, width, int(top)), WaterColor);
        if (bottom < height)
            painter.fillRect(QRect(0, int(bottom), width, height - int(bottom)), WaterColor);
    }
    if (textured) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawTexture(painter, *texture, request);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Also taken by satellite and hybrid requests that have no texture. With a texture the plain
    // satellite type draws neither borders nor names.
    if (!textured) {
        drawOutlines(painter, data, request, true, borderColor);
        drawLabels(painter, data, request, labelColor, labelHalo);
    } else if (request.type == MapType::Hybrid) {
        drawOutlines(painter, data, request, false, hybridBorderColor);
        drawLabels(painter, data, request, hybridLabelColor, hybridLabelHalo);
    }
    const double ratio = request.devicePixelRatio > 0 ? request.devicePixelRatio : 1;
    // Pins are drawn in list order, later ones over earlier ones.
    for (const MapRenderRequest::Pin &pin : request.pins) {
        const QImage pinned = pinImage(pin.color, ratio);
        const QSizeF size = pinned.deviceIndependentSize();
        // The pin's top left in points, so that its tip meets the coordinate. A coordinate at
        // (100, 100) gives (93, 69.4), and at ratio 2 the image is drawn at pixel (186, 138.8), 56
        // by 72 pixels large.
        const QPointF point = pointForCoordinate(request, pin.coordinate) - pinTip(size);
        painter.drawImage(QRectF(point * ratio, size * ratio), pinned);
    }
    // After the pins, so that none of them covers the attribution.
    drawCornerText(painter, request, attributionText(), true);
    if (request.type != MapType::Standard && !textured)
        drawCornerText(painter, request, missingTextureText(), false);
}

} // namespace Platform

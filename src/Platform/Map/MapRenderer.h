#pragma once

#include "Platform/Map/MapGeometry.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>

#include <atomic>
#include <memory>

namespace Platform {

class MapData;

/*!
    \brief Draws a rectangle of the offline map into an image: the standard map (water, land,
    coastlines and borders, country names), the satellite texture, or the texture with borders
    and names (hybrid); the attribution "© OpenStreetMap contributors" in the bottom right
    corner; pins at coordinates. Without a texture the satellite and hybrid types draw the
    standard map and say "Satellite imagery is not installed." in the top left corner.

    The map wraps east and west: a rectangle beyond the antimeridian shows the world again.

    \note Pure: any thread, any number at once over one MapData and one texture.
*/
struct MapRenderRequest
{
    MapRect mapRect;
    // Of the image, in pixels.
    QSize pixelSize;
    // Pixels a view point: the pins and the text keep their size in points.
    double devicePixelRatio = 1;
    MapType type = MapType::Standard;
    struct Pin
    {
        Coordinate coordinate;
        QColor color;
    };
    QList<Pin> pins;
};

class MapRenderer
{
public:
    static const QColor WaterColor;
    static const QColor LandColor;
    static QString attributionText();
    static QString missingTextureText();

    // \a texture may be null (no satellite imagery).
    static QImage render(const MapData &data, const std::shared_ptr<const QImage> &texture,
                         const MapRenderRequest &request);
    // The same drawn into \a image, whose pixels are reused when it has the request's size and
    // is not shared (a view redrawing its frame); made anew otherwise.
    static void renderInto(QImage &image, const MapData &data,
                           const std::shared_ptr<const QImage> &texture,
                           const MapRenderRequest &request);
    // The image of a pin in \a color, \a devicePixelRatio pixels a point, 28 × 36 points; its
    // tip lies at (0.25 w, 0.85 h) from the top left, so that the image's bottom-left corner
    // stands at (x − 0.25 w, y − 0.15 h) in y-up coordinates of the pinned point.
    static QImage pinImage(const QColor &color, double devicePixelRatio = 1);

    static QPointF pinTip(const QSizeF &pinSize)
    {
        return { 0.25 * pinSize.width(), 0.85 * pinSize.height() };
    }
    // Where \a coordinate lies in the image of \a request, in points (y down); the copy of the
    // world nearest the rectangle's middle.
    static QPointF pointForCoordinate(const MapRenderRequest &request,
                                      const Coordinate &coordinate);
    // Makes and keeps the texts that frames of \a type at \a devicePixelRatio draw (the
    // countries' names, the corner texts), so that the first such frame finds them made: a
    // view calls it off the main thread before its first frame. Frames draw the same pixels
    // with or without it. Ends early once \a stop is set.
    static void prepareText(const MapData &data, MapType type, double devicePixelRatio,
                            const std::atomic<bool> *stop = nullptr);
    // The prepared land rings of the rect at the request's level, in the image's pixels: what
    // the standard map fills (for measuring the drawing against filling alone).
    static QList<QPolygonF> preparedPolygons(const MapData &data, const MapRenderRequest &request);

private:
    static QImage drawnPinImage(const QColor &color, double ratio);
};

} // namespace Platform

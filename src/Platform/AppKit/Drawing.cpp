/*
 * Drawing helpers on top of QPainter: composition modes, rounded and framed rectangles, gradients,
 * pixel alignment and tiled images. Gradient prepares its stops once, on construction, and builds
 * a Qt gradient fitted to the shape at each draw. backingAlignedRect() supplies a view's transform
 * to alignRectToPixels(), which does the rounding in pixel space and maps the result back. Nothing
 * is shared between calls apart from the painter passed in, and empty shapes draw nothing.
 */
#include "Platform/AppKit/Drawing.h"

#include "Platform/AppKit/View.h"

#include <QBrush>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace Platform {

QPainter::CompositionMode compositionModeForOperation(CompositingOperation operation)
{
    switch (operation) {
    case CompositingOperation::Clear:
        return QPainter::CompositionMode_Clear;
    case CompositingOperation::Copy:
        return QPainter::CompositionMode_Source;
    case CompositingOperation::SourceOver:
        return QPainter::CompositionMode_SourceOver;
    case CompositingOperation::SourceIn:
        return QPainter::CompositionMode_SourceIn;
    case CompositingOperation::SourceOut:
        return QPainter::CompositionMode_SourceOut;
    case CompositingOperation::SourceAtop:
        return QPainter::CompositionMode_SourceAtop;
    case CompositingOperation::DestinationOver:
        return QPainter::CompositionMode_DestinationOver;
    case CompositingOperation::DestinationIn:
        return QPainter::CompositionMode_DestinationIn;
    case CompositingOperation::DestinationOut:
        return QPainter::CompositionMode_DestinationOut;
    case CompositingOperation::DestinationAtop:
        return QPainter::CompositionMode_DestinationAtop;
    case CompositingOperation::XOR:
        return QPainter::CompositionMode_Xor;
    case CompositingOperation::PlusLighter:
        return QPainter::CompositionMode_Plus;
    }
    // Reached only by a value outside the enumerators. With no default label in the switch,
    // compilers can warn when a new enumerator is not handled.
    return QPainter::CompositionMode_SourceOver;
}

QPainterPath roundedRectPath(const QRectF &rect, double xRadius, double yRadius)
{
    QPainterPath path;
    const QRectF normal = rect.normalized();
    if (normal.isEmpty())
        return path;
    // Radii stop at half the side: a 10 × 4 rectangle with radii of 8 gets 5 and 2. Negative radii
    // become 0, which gives plain corners.
    const double rx = std::clamp(xRadius, 0.0, normal.width() / 2);
    const double ry = std::clamp(yRadius, 0.0, normal.height() / 2);
    if (rx == 0 || ry == 0)
        path.addRect(normal);
    else
        path.addRoundedRect(normal, rx, ry);
    return path;
}

QPen thinnestLinePen(const QColor &color)
{
    QPen pen(color);
    // A cosmetic pen of width 0 stays one device pixel wide whatever the painter's scale.
    pen.setWidthF(0);
    pen.setCosmetic(true);
    return pen;
}

void frameRect(QPainter &painter, const QRectF &rect, const QColor &color, double width)
{
    const QRectF r = rect.normalized();
    if (r.isEmpty() || width <= 0)
        return;
    // Limiting the width to half of each side keeps opposite strips from overlapping, which would
    // show with a translucent colour. A 10 × 4 frame of width 3 gets w = 3 and h = 2, so the top
    // and bottom strips fill it and the sides have height 0.
    const double w = std::min(width, r.width() / 2);
    const double h = std::min(width, r.height() / 2);
    painter.fillRect(QRectF(r.left(), r.top(), r.width(), h), color);
    painter.fillRect(QRectF(r.left(), r.bottom() - h, r.width(), h), color);
    painter.fillRect(QRectF(r.left(), r.top() + h, w, r.height() - 2 * h), color);
    painter.fillRect(QRectF(r.right() - w, r.top() + h, w, r.height() - 2 * h), color);
}

Gradient::Gradient(const QColor &start, const QColor &end)
    : m_stops { { start, 0.0 }, { end, 1.0 } }
{ }

Gradient::Gradient(QList<std::pair<QColor, double>> stops)
    : m_stops(std::move(stops))
{
    // Clamped before sorting, since QGradient accepts only positions from 0 to 1. The stable sort
    // then keeps stops at equal positions in the order given.
    for (auto &stop : m_stops)
        stop.second = std::clamp(stop.second, 0.0, 1.0);
    std::stable_sort(m_stops.begin(), m_stops.end(),
                     [](const auto &a, const auto &b) { return a.second < b.second; });
}

QLinearGradient Gradient::linearGradient(const QRectF &rect, double angle) const
{
    // Degrees: 0 runs from left to right, and 90 runs towards larger y, which is downwards in an
    // untransformed painter.
    const double radians = angle * M_PI / 180.0;
    const QPointF direction(std::cos(radians), std::sin(radians));
    const QPointF centre = rect.center();
    // Half the extent of the rectangle along the direction: its corners' largest projection.
    const double half
        = std::abs(direction.x()) * rect.width() / 2 + std::abs(direction.y()) * rect.height() / 2;
    // For a 100 × 50 rectangle, half is 50 at 0 degrees, 25 at 90 and about 53 at 45, so the end
    // colours land on the outermost edges or corners.
    QLinearGradient gradient(centre - direction * half, centre + direction * half);
    for (const auto &[color, location] : m_stops)
        gradient.setColorAt(location, color);
    return gradient;
}

void Gradient::drawInRect(QPainter &painter, const QRectF &rect, double angle) const
{
    if (rect.isEmpty() || m_stops.isEmpty())
        return;
    painter.fillRect(rect, QBrush(linearGradient(rect, angle)));
}

void Gradient::drawInPath(QPainter &painter, const QPainterPath &path, double angle) const
{
    if (path.isEmpty() || m_stops.isEmpty())
        return;
    // The gradient spans the path's bounding rectangle, so a path that misses its corners may not
    // show the end colours of a slanted gradient.
    painter.fillPath(path, QBrush(linearGradient(path.boundingRect(), angle)));
}

QRectF alignRectToPixels(const QRectF &rect, const QTransform &toPixels, PixelAlignment alignment)
{
    // Rounding happens on the mapped edges, not on position and size. Edges at 0.4 and 2.6 become
    // 0 and 3 when rounded to nearest or outward, and 1 and 2 inward.
    const QRectF pixels = toPixels.mapRect(rect.normalized());
    using Rounding = double (*)(double);
    Rounding lowEdge = [](double v) { return std::round(v); };
    Rounding highEdge = lowEdge;
    if (alignment == PixelAlignment::Outward) {
        lowEdge = [](double v) { return std::floor(v); };
        highEdge = [](double v) { return std::ceil(v); };
    } else if (alignment == PixelAlignment::Inward) {
        lowEdge = [](double v) { return std::ceil(v); };
        highEdge = [](double v) { return std::floor(v); };
    }
    double left = lowEdge(pixels.left());
    double top = lowEdge(pixels.top());
    double right = highEdge(pixels.right());
    double bottom = highEdge(pixels.bottom());
    // Rounding inward can cross the edges of a rectangle that holds no whole pixel: 1.2 to 1.7
    // gives left 2 and right 1. Both then collapse to the rounded centre, 1, leaving an empty
    // width instead of a negative one.
    if (right < left)
        left = right = std::round(pixels.center().x());
    if (bottom < top)
        top = bottom = std::round(pixels.center().y());
    const QRectF aligned(QPointF(left, top), QPointF(right, bottom));
    // toPixels must be invertible for the way back. Under a rotation mapRect() returns bounding
    // rectangles, so the result can be larger than the input.
    return toPixels.inverted().mapRect(aligned);
}

QRectF backingAlignedRect(const View &view, const QRectF &rect, PixelAlignment alignment)
{
    const double scale = view.backingScaleFactor();
    // QTransform products apply from left to right: the view's bounds transform first, then the
    // scale to backing pixels.
    return alignRectToPixels(rect, view.boundsTransform() * QTransform::fromScale(scale, scale),
                             alignment);
}

void drawTiledImage(QPainter &painter, const QRectF &rect, const QPixmap &image,
                    const QSizeF &tileSize, CompositingOperation operation)
{
    if (image.isNull() || rect.isEmpty() || tileSize.isEmpty())
        return;
    PainterStateScope state(painter);
    painter.setCompositionMode(compositionModeForOperation(operation));
    QBrush brush(image);
    // The brush's texture is in device-independent pixels of the image; scale it to the tile.
    const QSizeF imageSize = image.deviceIndependentSize();
    // A 20 × 20 image with a 40 × 10 tile is scaled by 2 across and 0.5 down.
    brush.setTransform(QTransform::fromScale(tileSize.width() / imageSize.width(),
                                             tileSize.height() / imageSize.height()));
    // Tiles are anchored at the painter's origin rather than at the rectangle's corner, so
    // neighbouring rectangles filled separately continue one pattern.
    painter.setBrushOrigin(0, 0);
    painter.fillRect(rect, brush);
}

} // namespace Platform

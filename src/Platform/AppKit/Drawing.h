#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QTransform>

namespace Platform {

class View;

// Compositing operations as AppKit numbers them; plus-darker (11) and highlight (12) have no
// exact QPainter mode and are not offered.
enum class CompositingOperation : int {
    Clear = 0,
    Copy = 1,
    SourceOver = 2,
    SourceIn = 3,
    SourceOut = 4,
    SourceAtop = 5,
    DestinationOver = 6,
    DestinationIn = 7,
    DestinationOut = 8,
    DestinationAtop = 9,
    XOR = 10,
    PlusLighter = 13,
};

QPainter::CompositionMode compositionModeForOperation(CompositingOperation operation);

// Saves the painter's state for the scope and restores it after, like a saved graphics state.
class PainterStateScope
{
public:
    explicit PainterStateScope(QPainter &painter)
        : m_painter(painter)
    {
        m_painter.save();
    }
    ~PainterStateScope() { m_painter.restore(); }
    PainterStateScope(const PainterStateScope &) = delete;
    PainterStateScope &operator=(const PainterStateScope &) = delete;

private:
    QPainter &m_painter;
};

// The default line width of paths and frames, in points.
inline constexpr double DefaultLineWidth = 1.0;

// A rounded rectangle over \a rect; radii larger than half the side are clamped, negative ones
// count as 0. Empty for an empty rectangle.
[[nodiscard]] QPainterPath roundedRectPath(const QRectF &rect, double xRadius, double yRadius);

// A pen one device pixel wide at any scale (Qt's cosmetic width 0): the thinnest line.
[[nodiscard]] QPen thinnestLinePen(const QColor &color);

// Fills the \a width wide inner edges of \a rect with \a color: a frame that stays inside the
// rectangle (a one-point frame by default), not a stroke centred on its edges.
void frameRect(QPainter &painter, const QRectF &rect, const QColor &color,
               double width = DefaultLineWidth);

/*!
    \brief A gradient of colour stops at locations 0...1, drawn along an angle.

    Angles are in degrees in the painter's user space, counter-clockwise from the x axis as in
    AppKit: 0 runs from the minimum-x edge to the maximum-x edge, 90 from minimum y to maximum y
    (bottom to top in an unflipped view, whose painter maps y upwards). The gradient spans the
    rectangle exactly: its ends touch the corners the direction meets first and last.
*/
class Gradient
{
public:
    Gradient() = default;
    Gradient(const QColor &start, const QColor &end);
    // Stops with locations out of 0...1 are clamped; stops are sorted by location.
    explicit Gradient(QList<std::pair<QColor, double>> stops);

    QList<std::pair<QColor, double>> stops() const { return m_stops; }

    // The Qt gradient for \a rect and \a angle (user space).
    [[nodiscard]] QLinearGradient linearGradient(const QRectF &rect, double angle) const;
    void drawInRect(QPainter &painter, const QRectF &rect, double angle) const;
    // Fills \a path, the gradient spanning the path's bounding rectangle.
    void drawInPath(QPainter &painter, const QPainterPath &path, double angle) const;

private:
    QList<std::pair<QColor, double>> m_stops;
};

// How backing alignment rounds a rectangle's edges to whole device pixels.
enum class PixelAlignment { Outward, Inward, Nearest };

// \a rect (in the space \a toPixels maps to device pixels: a scale and a translation) with its
// edges on whole pixels. Outward never shrinks it, inward never grows it, nearest rounds each
// edge; a rectangle that inward rounding would turn inside out becomes empty at its centre.
[[nodiscard]] QRectF alignRectToPixels(const QRectF &rect, const QTransform &toPixels,
                                       PixelAlignment alignment);
// The same for a rectangle in \a view's bounds coordinates and its backing pixels.
[[nodiscard]] QRectF backingAlignedRect(const View &view, const QRectF &rect,
                                        PixelAlignment alignment);

// Fills \a rect with \a image repeated from the user-space origin in tiles of \a tileSize
// points (the image scaled to a tile), so that neighbouring fills line up. With \a operation
// (plus-lighter for the textures that brighten what lies beneath).
void drawTiledImage(QPainter &painter, const QRectF &rect, const QPixmap &image,
                    const QSizeF &tileSize,
                    CompositingOperation operation = CompositingOperation::SourceOver);

} // namespace Platform

#include "Networks/VKTNKEdgePainter.h"

#include "Networks/VKTGeometry.h"
#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"

#include "Common/VKTInterfaceColor.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>
#include <vector>

namespace {

QRectF frameOf(const std::shared_ptr<VKTNKNodeLayoutAttributes> &node)
{
    return node ? node->frame() : QRectF(0, 0, 0, 0);
}

QPointF centerOf(const std::shared_ptr<VKTNKNodeLayoutAttributes> &node)
{
    return node ? node->center() : QPointF(0, 0);
}

QPainterPath outlineOf(const QPainterPath &path, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

// An edge drawn too small for its heads and dashes to show (at \a scale device pixels per
// point): a straight line at its width.
bool drawsPlainly(const VKTNKEdgeLayoutAttributes &attributes, double scale)
{
    return scale * 6 * attributes.lineWidth() < 1.0;
}

// The ink of a plain line: the colour opaque, a dashed one at half its alpha (as much ink as its
// dashes).
QColor plainInk(const VKTNKEdgeLayoutAttributes &attributes, const QColor &color)
{
    QColor ink = color;
    ink.setAlphaF(attributes.isDashed() ? 0.5f : 1.0f);
    return ink;
}

// Draws \a lines in \a ink at \a lineWidth, the whole at \a alpha. A line under one device pixel
// wide is drawn without antialiasing: the raster engine gives such a thin line the ink of its
// width either way, and antialiased it blends a few pixels at a time.
void drawPlainLines(QPainter *painter, const QLineF *lines, int count, const QColor &ink,
                    double lineWidth, double alpha, double scale)
{
    painter->save();
    painter->setOpacity(painter->opacity() * alpha);
    painter->setRenderHint(QPainter::Antialiasing, scale * lineWidth > 1.0);
    painter->setPen(QPen(ink, lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter->drawLines(lines, count);
    painter->restore();
}

const QColor &colorOf(const VKTNKEdgeLayoutAttributes &attributes)
{
    static const QColor black(Qt::black);
    return attributes.color().isValid() ? attributes.color() : black;
}

// The two points the shaft of an edge runs between.
QLineF shaftOf(const VKTNKEdgeLayoutAttributes &attributes, bool intersectWithNodes)
{
    QPointF headPoint = centerOf(attributes.headLayoutAttributes());
    QPointF tailPoint = centerOf(attributes.tailLayoutAttributes());
    if (intersectWithNodes)
        attributes.intersectionsWithHead(&headPoint, &tailPoint);
    return QLineF(tailPoint, headPoint);
}

// Overlapping frames, and a node joined to itself, show no edge. Two frames without area that
// lie on one another count as overlapping too.
bool showsNoEdge(const VKTNKEdgeLayoutAttributes &attributes)
{
    const auto head = attributes.headLayoutAttributes();
    const auto tail = attributes.tailLayoutAttributes();
    const QRectF headFrame = frameOf(head);
    const QRectF tailFrame = frameOf(tail);
    return VKTRectsIntersect(headFrame, tailFrame) || (headFrame == tailFrame && (head || tail));
}

} // namespace

double VKTNKEdgePainter::deviceScaleOfPainter(const QPainter &painter)
{
    return std::sqrt(std::abs(painter.deviceTransform().determinant()));
}

void VKTNKEdgePainter::drawEdgeWithLayoutAttributes(const VKTNKEdgeLayoutAttributes &attributes,
                                                    QPainter *painter, bool intersectWithNodes)
{
    if (!painter || showsNoEdge(attributes))
        return;
    const QColor &color = colorOf(attributes);
    const double lineWidth = attributes.lineWidth();
    const double scale = deviceScaleOfPainter(*painter);
    const QLineF line = shaftOf(attributes, intersectWithNodes);
    if (drawsPlainly(attributes, scale)) {
        if (attributes.isSelected())
            drawPlainLines(painter, &line, 1, VKTInterfaceColor::selectedControl(), lineWidth + 4.0,
                           color.alphaF(), scale);
        drawPlainLines(painter, &line, 1, plainInk(attributes, color), lineWidth, color.alphaF(),
                       scale);
        return;
    }

    painter->save();
    painter->setOpacity(painter->opacity() * color.alphaF());
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QPointF tailPoint = line.p1();
    const QPointF headPoint = line.p2();
    QPainterPath frontHead;
    QPainterPath backHead;
    const QPainterPath shaft = VKTPathCreateWithArrow(
        attributes.drawsArrowToHead() ? &frontHead : nullptr,
        attributes.drawsArrowToTail() ? &backHead : nullptr, attributes.drawsDoubleArrows(),
        tailPoint, headPoint, lineWidth, 6 * lineWidth, 9 * lineWidth);
    QPainterPath heads;
    heads.setFillRule(Qt::WindingFill);
    heads.addPath(frontHead);
    heads.addPath(backHead);

    if (attributes.isSelected()) {
        QPainterPath halo = outlineOf(shaft, lineWidth + 4.0);
        if (!heads.isEmpty())
            halo.addPath(outlineOf(heads, 4.0));
        halo.setFillRule(Qt::WindingFill);
        painter->fillPath(halo, VKTInterfaceColor::selectedControl());
    }

    QColor opaque = color;
    opaque.setAlphaF(1.0);
    QPen pen(opaque, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    if (attributes.isDashed())
        pen.setDashPattern({ 2.0, 2.0 }); // in pen widths: 2 lw on, 2 lw off
    painter->strokePath(shaft, pen);
    if (!heads.isEmpty())
        painter->fillPath(heads, opaque);
    painter->restore();
}

void VKTNKEdgePainter::drawEdgesWithLayoutAttributes(
    const std::vector<const VKTNKEdgeLayoutAttributes *> &edges, QPainter *painter,
    bool intersectWithNodes)
{
    if (!painter)
        return;
    const double scale = deviceScaleOfPainter(*painter);
    // A run of plain, unselected edges of one ink and width, drawn in one call.
    std::vector<QLineF> run;
    QColor runColor;
    const VKTNKEdgeLayoutAttributes *runEdge = nullptr;
    const auto flush = [&] {
        if (!run.empty())
            drawPlainLines(painter, run.data(), int(run.size()), plainInk(*runEdge, runColor),
                           runEdge->lineWidth(), runColor.alphaF(), scale);
        run.clear();
        runEdge = nullptr;
    };
    for (const VKTNKEdgeLayoutAttributes *edge : edges) {
        if (!edge)
            continue;
        if (edge->isSelected() || !drawsPlainly(*edge, scale)) {
            flush();
            drawEdgeWithLayoutAttributes(*edge, painter, intersectWithNodes);
            continue;
        }
        if (showsNoEdge(*edge))
            continue;
        const QColor &color = colorOf(*edge);
        if (runEdge
            && (color != runColor || edge->lineWidth() != runEdge->lineWidth()
                || edge->isDashed() != runEdge->isDashed()))
            flush();
        if (!runEdge) {
            runEdge = edge;
            runColor = color;
        }
        run.push_back(shaftOf(*edge, intersectWithNodes));
    }
    flush();
}

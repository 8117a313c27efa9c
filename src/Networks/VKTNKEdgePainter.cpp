#include "Networks/VKTNKEdgePainter.h"

#include "Networks/VKTGeometry.h"
#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"

#include "Common/VKTInterfaceColor.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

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

// An edge too small for its heads and dashes to show: a straight line at its width, a dashed
// one at half its alpha (as much ink as its dashes); a selected one over its halo.
void drawPlainEdge(const VKTNKEdgeLayoutAttributes &attributes, QPainter *painter,
                   const QColor &color, const QPointF &tail, const QPointF &head)
{
    const double lineWidth = attributes.lineWidth();
    const QLineF line(tail, head);
    if (attributes.isSelected()) {
        painter->setPen(QPen(VKTInterfaceColor::selectedControl(), lineWidth + 4.0, Qt::SolidLine,
                             Qt::FlatCap));
        painter->drawLine(line);
    }
    QColor ink = color;
    ink.setAlphaF(attributes.isDashed() ? 0.5f : 1.0f);
    painter->setPen(QPen(ink, lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter->drawLine(line);
}

} // namespace

double VKTNKEdgePainter::deviceScaleOfPainter(const QPainter &painter)
{
    return std::sqrt(std::abs(painter.deviceTransform().determinant()));
}

void VKTNKEdgePainter::drawEdgeWithLayoutAttributes(const VKTNKEdgeLayoutAttributes &attributes,
                                                    QPainter *painter, bool intersectWithNodes)
{
    if (!painter)
        return;
    const auto head = attributes.headLayoutAttributes();
    const auto tail = attributes.tailLayoutAttributes();
    const QRectF headFrame = frameOf(head);
    const QRectF tailFrame = frameOf(tail);
    // Overlapping frames, and a node joined to itself, show no edge. Two frames without area
    // that lie on one another count as overlapping too.
    if (VKTRectsIntersect(headFrame, tailFrame) || (headFrame == tailFrame && (head || tail)))
        return;

    painter->save();
    const QColor color = attributes.color().isValid() ? attributes.color() : QColor(Qt::black);
    painter->setOpacity(painter->opacity() * color.alphaF());
    painter->setRenderHint(QPainter::Antialiasing, true);

    QPointF headPoint = centerOf(head);
    QPointF tailPoint = centerOf(tail);
    if (intersectWithNodes)
        attributes.intersectionsWithHead(&headPoint, &tailPoint);

    const double lineWidth = attributes.lineWidth();
    if (deviceScaleOfPainter(*painter) * 6 * lineWidth < 1.0) {
        drawPlainEdge(attributes, painter, color, tailPoint, headPoint);
        painter->restore();
        return;
    }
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

#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

/*!
    \file
    \brief Free functions over points, rectangles and paths that the network kit uses for edges,
    arrow heads, node outlines, hit areas and resizing. Canvas coordinates: the y axis points
    down, so a rectangle's minimum y is its top edge. They keep no state.

    Paths use the non-zero winding rule. Degenerate input never gives NaN: an arrow or a fat line
    whose two points coincide is an empty path, and shifting two coincident points sideways
    leaves them where they are (there is no direction to shift them in).
*/

// Origin, width and height each rounded to the nearest whole number, halves away from zero
// (not the outward rounding of QRectF::toAlignedRect).
QRectF VKTRectIntegral(const QRectF &rect);
// The rectangle of \a size centred on \a center.
QRectF VKTRectWithCenterAndSize(const QPointF &center, const QSizeF &size);
// Whether \a rect holds \a point: minimum edges inclusive, maximum edges exclusive, so a
// rectangle without width or height holds nothing (QRectF::contains includes the maximum edges).
bool VKTRectContainsPoint(const QRectF &rect, const QPointF &point);
// Whether the two rectangles overlap (positive area in common; touching edges do not count).
bool VKTRectsIntersect(const QRectF &a, const QRectF &b);

// Corner bits of VKTPathCreateWithRoundRectCorners.
enum VKTRectCorner : unsigned {
    VKTRectCornerTopLeft = 1,
    VKTRectCornerTopRight = 2,
    VKTRectCornerBottomLeft = 4,
    VKTRectCornerBottomRight = 8,
    VKTRectCornerAll = 15,
};

// The rectangle with every corner rounded by \a radius.
QPainterPath VKTPathCreateWithRoundRect(const QRectF &rect, double radius);
// The rectangle with the corners of \a corners (VKTRectCorner bits) rounded by tangent arcs of
// \a radius. A plain rectangle when 2 × radius exceeds the width or height, the radius is
// negative or the rectangle has no width or height. The subpath ends at its start, not closed.
QPainterPath VKTPathCreateWithRoundRectCorners(unsigned corners, const QRectF &rect, double radius);
// The shaft of an arrow from \a start to \a end, meant to be stroked; the heads (meant to be
// filled) go to \a frontHead (tip at \a end) and \a backHead (tip at \a start) when given. A
// doubled head is two triangles, the second's tip at the first's base. The shaft reaches 0.1
// beyond each end, or 0.1 into the base of each head asked for. \a shaftWidth is not used.
QPainterPath VKTPathCreateWithArrow(QPainterPath *frontHead, QPainterPath *backHead,
                                    bool doubleHeads, const QPointF &start, const QPointF &end,
                                    double shaftWidth, double headWidth, double headLength);
// The closed rectangle \a width wide around the segment from \a start to \a end.
QPainterPath VKTPathCreateWithFatLine(const QPointF &start, const QPointF &end, double width);

// Both points shifted sideways by \a offset × (−uy, ux), (ux, uy) being the unit direction from
// \a start to \a end.
void VKTOffsetPoints(QPointF *outStart, QPointF *outEnd, const QPointF &start, const QPointF &end,
                     double offset);

enum VKTLinesIntersection { VKTDontIntersect = 0, VKTDoIntersect = 1, VKTCollinear = 2 };
// The segments p1–p2 and p3–p4: 0 apart, 1 crossing (written to \a out), 2 on one line or
// parallel in a way the sign tests cannot reject (\a out untouched).
int VKTLinesIntersect(QPointF *out, const QPointF &p1, const QPointF &p2, const QPointF &p3,
                      const QPointF &p4);
// The first crossing of the segment with the border of \a rect shrunk by \a inset on every
// side, the sides tried left, top, right, bottom; the zero point when there is none.
QPointF VKTIntersectionOfLineWithRect(const QPointF &start, const QPointF &end, double inset,
                                      const QRectF &rect);
// \a rect with the edges of resizing zone \a zone (0 top-left corner, 1 top, 2 top-right, 3
// right, 4 bottom-right, 5 bottom, 6 bottom-left, 7 left) moved by the deltas; any other zone
// leaves it as it is. Nothing is clamped.
QRectF VKTRectResize(const QRectF &rect, double dx, double dy, qint64 zone);
// Whether the sign bits of the two numbers are equal.
bool VKTSameSigns(double a, double b);

/*
 * Turns points and rectangles into painter paths, hit tests, shifted segments and border
 * crossings, and keeps no state. The arrow and the fat line measure the segment, stop if it has no
 * direction, and lay out their corners in local coordinates that one transform maps into the
 * canvas. The rounded rectangle is a chain of lines and tangent arcs, each starting where the last
 * piece ended, so the order of its corners matters.
 */
#include "Networks/VKTGeometry.h"

#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The length of \a v as the kit has always measured it: in single precision, widened.
double segmentLength(const QPointF &v)
{
    // Differences too small for a float become 0 and those too large become infinity;
    // hasDirection() turns away both, and NaN, before a caller divides by the length.
    return double(std::hypot(float(v.x()), float(v.y())));
}

// Maps local points (s along the segment, t across it) into the canvas.
QTransform segmentTransform(const QPointF &start, const QPointF &end, double length)
{
    // (s, t) maps to start + s·(ux, uy) + t·(−uy, ux). From (10, 10) to (10, 30) the unit
    // direction is (0, 1), so local (5, 2) lands on (8, 15).
    const double ux = (end.x() - start.x()) / length;
    const double uy = (end.y() - start.y()) / length;
    return QTransform(ux, uy, -uy, ux, start.x(), start.y());
}

bool hasDirection(double length)
{
    return length > 0 && std::isfinite(length);
}

template<size_t N>
void addClosedPolygon(QPainterPath &path, const QTransform &transform,
                      const std::array<QPointF, N> &points)
{
    path.moveTo(transform.map(points[0]));
    for (size_t i = 1; i < N; ++i)
        path.lineTo(transform.map(points[i]));
    path.closeSubpath();
}

// The tangent arc from the current point through \a corner towards \a towards, of \a radius:
// the arc touches both lines that meet at the corner.
void addArcToPoint(QPainterPath &path, const QPointF &corner, const QPointF &towards, double radius)
{
    const QPointF from = path.currentPosition();
    const QPointF a = from - corner;
    const QPointF b = towards - corner;
    const double la = std::hypot(a.x(), a.y());
    const double lb = std::hypot(b.x(), b.y());
    if (radius <= 0 || la == 0 || lb == 0) {
        path.lineTo(corner);
        return;
    }
    const QPointF ua = a / la;
    const QPointF ub = b / lb;
    const double cosine = ua.x() * ub.x() + ua.y() * ub.y();
    const double angle = std::acos(std::clamp(cosine, -1.0, 1.0)); // between the two lines
    // At angle 0 the tangent below is zero, and at π the bisector has no length; both would divide
    // by zero, so the corner stays a plain line.
    if (angle == 0 || angle >= M_PI) {
        path.lineTo(corner);
        return;
    }
    // For a right angle tan(45°) is 1, so the arc begins and ends one radius away from the corner,
    // and its centre lies about 1.414 × radius along the bisector.
    const double tangentDistance = radius / std::tan(angle / 2);
    const QPointF t1 = corner + ua * tangentDistance;
    const QPointF t2 = corner + ub * tangentDistance;
    const QPointF bisector = (ua + ub) / std::hypot((ua + ub).x(), (ua + ub).y());
    const QPointF center = corner + bisector * (radius / std::sin(angle / 2));
    path.lineTo(t1);
    // Qt's angles are counter-clockwise with y up; the canvas's y points down.
    const double startAngle = std::atan2(-(t1.y() - center.y()), t1.x() - center.x());
    const double endAngle = std::atan2(-(t2.y() - center.y()), t2.x() - center.x());
    // atan2 wraps at ±180 degrees, so the raw difference may go the long way round. A start of −90
    // and an end of 180 give 270, which becomes −90, the short arc inside the corner.
    double sweep = endAngle - startAngle;
    while (sweep > M_PI)
        sweep -= 2 * M_PI;
    while (sweep < -M_PI)
        sweep += 2 * M_PI;
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    path.arcTo(box, startAngle * 180 / M_PI, sweep * 180 / M_PI);
}

} // namespace

QRectF VKTRectIntegral(const QRectF &rect)
{
    return QRectF(std::round(rect.x()), std::round(rect.y()), std::round(rect.width()),
                  std::round(rect.height()));
}

QRectF VKTRectWithCenterAndSize(const QPointF &center, const QSizeF &size)
{
    return QRectF(center.x() - size.width() / 2, center.y() - size.height() / 2, size.width(),
                  size.height());
}

bool VKTRectContainsPoint(const QRectF &rect, const QPointF &point)
{
    const QRectF r = rect.normalized();
    return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top()
        && point.y() < r.bottom();
}

bool VKTRectsIntersect(const QRectF &a, const QRectF &b)
{
    const QRectF ra = a.normalized();
    const QRectF rb = b.normalized();
    return ra.left() < rb.right() && rb.left() < ra.right() && ra.top() < rb.bottom()
        && rb.top() < ra.bottom();
}

QPainterPath VKTPathCreateWithRoundRect(const QRectF &rect, double radius)
{
    return VKTPathCreateWithRoundRectCorners(VKTRectCornerAll, rect, radius);
}

QPainterPath VKTPathCreateWithRoundRectCorners(unsigned corners, const QRectF &rect, double radius)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // Twice the radius may equal a side, where two arcs then meet: radius 10 fits a height of 20.
    // A negative width or height also ends up here as a plain rectangle.
    if (2 * radius > rect.height() || 2 * radius > rect.width() || radius < 0 || rect.width() == 0
        || rect.height() == 0) {
        path.addRect(rect);
        return path;
    }
    const QRectF r = rect.normalized();
    const double x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
    path.moveTo((corners & VKTRectCornerTopLeft) ? QPointF(x0 + radius, y0) : QPointF(x0, y0));
    // Runs clockwise on the canvas from the top left. The third argument only gives the direction
    // in which the outline leaves the corner; a square corner ignores it.
    auto corner = [&](unsigned bit, QPointF at, QPointF towards) {
        if (corners & bit)
            addArcToPoint(path, at, towards, radius);
        else
            path.lineTo(at);
    };
    corner(VKTRectCornerTopRight, { x1, y0 }, { x1, y0 + radius });
    corner(VKTRectCornerBottomRight, { x1, y1 }, { x1 - radius, y1 });
    corner(VKTRectCornerBottomLeft, { x0, y1 }, { x0, y1 - radius });
    corner(VKTRectCornerTopLeft, { x0, y0 }, { x0 + radius, y0 });
    return path;
}

QPainterPath VKTPathCreateWithArrow(QPainterPath *frontHead, QPainterPath *backHead,
                                    bool doubleHeads, const QPointF &start, const QPointF &end,
                                    double /*shaftWidth*/, double headWidth, double headLength)
{
    QPainterPath shaft;
    shaft.setFillRule(Qt::WindingFill);
    // Cleared before the direction test, so a caller who reuses its paths gets empty heads, not
    // old ones, when the points coincide.
    if (frontHead) {
        *frontHead = QPainterPath();
        frontHead->setFillRule(Qt::WindingFill);
    }
    if (backHead) {
        *backHead = QPainterPath();
        backHead->setFillRule(Qt::WindingFill);
    }
    const double length = segmentLength(end - start);
    if (!hasDirection(length))
        return shaft;
    const QTransform transform = segmentTransform(start, end, length);
    // Room for the heads is taken off the shaft. With length 100, head length 10 and a doubled
    // front head only, h is 20 and the shaft runs from −0.1 to 80.1; the triangles cover 90 to 100
    // and 80 to 90.
    const double h = headLength * (doubleHeads ? 2.0 : 1.0);
    const double s0 = -0.1 + (backHead ? h : 0);
    const double s1 = length + 0.1 - (frontHead ? h : 0);
    shaft.moveTo(transform.map(QPointF(s0, 0)));
    shaft.lineTo(transform.map(QPointF(s1, 0)));

    const double w2 = headWidth / 2;
    const double hl = headLength;
    if (frontHead) {
        addClosedPolygon(
            *frontHead, transform,
            std::array { QPointF(length - hl, w2), QPointF(length, 0), QPointF(length - hl, -w2) });
        if (doubleHeads)
            addClosedPolygon(*frontHead, transform,
                             std::array { QPointF(length - hl, 0), QPointF(length - 2 * hl, -w2),
                                          QPointF(length - 2 * hl, w2) });
    }
    if (backHead) {
        addClosedPolygon(*backHead, transform,
                         std::array { QPointF(hl, -w2), QPointF(0, 0), QPointF(hl, w2) });
        if (doubleHeads)
            addClosedPolygon(
                *backHead, transform,
                std::array { QPointF(hl, 0), QPointF(2 * hl, -w2), QPointF(2 * hl, w2) });
    }
    return shaft;
}

QPainterPath VKTPathCreateWithFatLine(const QPointF &start, const QPointF &end, double width)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const double length = segmentLength(end - start);
    if (!hasDirection(length))
        return path;
    const QTransform transform = segmentTransform(start, end, length);
    addClosedPolygon(path, transform,
                     std::array { QPointF(0, width / 2), QPointF(length, width / 2),
                                  QPointF(length, -width / 2), QPointF(0, -width / 2) });
    return path;
}

void VKTOffsetPoints(QPointF *outStart, QPointF *outEnd, const QPointF &start, const QPointF &end,
                     double offset)
{
    const double length = offset == 0 ? 0 : segmentLength(end - start);
    if (offset == 0 || !hasDirection(length)) {
        if (outStart)
            *outStart = start;
        if (outEnd)
            *outEnd = end;
        return;
    }
    const double ux = (end.x() - start.x()) / length;
    const double uy = (end.y() - start.y()) / length;
    // From (0, 0) to (10, 0) an offset of 5 shifts by (0, 5), downwards on the canvas. Swapping
    // start and end turns the shift to the other side.
    const QPointF shift(offset * -uy, offset * ux);
    // start is read again for outEnd after outStart is written, so outStart must not point at
    // start.
    if (outStart)
        *outStart = start + shift;
    if (outEnd)
        *outEnd = start + QPointF(length * ux, length * uy) + shift;
}

bool VKTSameSigns(double a, double b)
{
    return std::signbit(a) == std::signbit(b);
}

int VKTLinesIntersect(QPointF *out, const QPointF &p1, const QPointF &p2, const QPointF &p3,
                      const QPointF &p4)
{
    const double a1 = p2.y() - p1.y();
    const double b1 = p1.x() - p2.x();
    const double c1 = p2.x() * p1.y() - p1.x() * p2.y();
    // Tells on which side of the line through p1 and p2 each point lies. Equal signs mean the
    // other segment stays on one side; a zero means an end lies on the line, which is not
    // rejected.
    const double r3 = a1 * p3.x() + b1 * p3.y() + c1;
    const double r4 = a1 * p4.x() + b1 * p4.y() + c1;
    if (r3 != 0 && r4 != 0 && VKTSameSigns(r3, r4))
        return VKTDontIntersect;
    const double a2 = p4.y() - p3.y();
    const double b2 = p3.x() - p4.x();
    const double c2 = p4.x() * p3.y() - p3.x() * p4.y();
    const double r1 = a2 * p1.x() + b2 * p1.y() + c2;
    const double r2 = a2 * p2.x() + b2 * p2.y() + c2;
    if (r1 != 0 && r2 != 0 && VKTSameSigns(r1, r2))
        return VKTDontIntersect;
    // Crossing (0, 0)–(10, 10) with (0, 10)–(10, 0) gives denom −200 and the point (5, 5). Zero
    // means parallel lines or a segment of no length; two segments on one line end here even with
    // a gap between them.
    const double denom = a1 * b2 - a2 * b1;
    if (denom == 0)
        return VKTCollinear;
    if (out)
        *out = QPointF((b1 * c2 - b2 * c1) / denom, (a2 * c1 - a1 * c2) / denom);
    return VKTDoIntersect;
}

QPointF VKTIntersectionOfLineWithRect(const QPointF &start, const QPointF &end, double inset,
                                      const QRectF &rect)
{
    const QRectF r = rect.normalized();
    const double minX = r.left() + inset, minY = r.top() + inset;
    const double maxX = r.right() - inset, maxY = r.bottom() - inset;
    const std::array<std::pair<QPointF, QPointF>, 4> sides { {
        { { minX, minY }, { minX, maxY } },
        { { minX, minY }, { maxX, minY } },
        { { maxX, minY }, { maxX, maxY } },
        { { minX, maxY }, { maxX, maxY } },
    } };
    QPointF result(0, 0);
    for (const auto &[a, b] : sides) {
        // VKTCollinear stops the search as well, with result still at the zero point. When two
        // sides are crossed, the earlier one in the list wins, not the one nearer to start.
        if (VKTLinesIntersect(&result, start, end, a, b) != VKTDontIntersect)
            break;
    }
    return result;
}

QRectF VKTRectResize(const QRectF &rect, double dx, double dy, qint64 zone)
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    switch (zone) {
    case 0:
        // A moved left or top edge changes origin and size together, so the opposite edge stays: x
        // 0, width 100 and dx 10 give x 10, width 90.
        return QRectF(x + dx, y + dy, w - dx, h - dy);
    case 1:
        return QRectF(x, y + dy, w, h - dy);
    case 2:
        return QRectF(x, y + dy, w + dx, h - dy);
    case 3:
        return QRectF(x, y, w + dx, h);
    case 4:
        return QRectF(x, y, w + dx, h + dy);
    case 5:
        return QRectF(x, y, w, h + dy);
    case 6:
        return QRectF(x + dx, y, w - dx, h + dy);
    case 7:
        return QRectF(x + dx, y, w - dx, h);
    default:
        return rect;
    }
}

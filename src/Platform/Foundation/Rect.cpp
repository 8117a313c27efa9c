/*
 * Rectangle geometry on an origin and a size whose width and height may be negative. The edge
 * accessors and standardized() absorb the sign, and the other operations build on them. A null
 * rectangle, marked by an infinite origin, is the answer for "no area in common" and passes
 * through insets, offsets and rounding unchanged; an empty one still has a place but covers
 * nothing.
 */
#include "Platform/Foundation/Rect.h"

#include "Platform/Foundation/ValueText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Platform {

Rect::Rect(const QRectF &rect)
    : origin(rect.x(), rect.y())
    , size(rect.width(), rect.height())
{ }

Rect Rect::null()
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    return { inf, inf, 0, 0 };
}

QRectF Rect::toQRectF() const
{
    // Infinite coordinates are kept out of Qt's type: null becomes a default QRectF.
    if (isNull())
        return {};
    const Rect r = standardized();
    return { r.origin.x, r.origin.y, r.size.width, r.size.height };
}

bool Rect::isNull() const
{
    // One infinite coordinate of either sign is enough; the size plays no part.
    return std::isinf(origin.x) || std::isinf(origin.y);
}

// A negative size is not empty, since it still spans an area. NaN != 0 is true, so it takes the
// isnan tests to catch a NaN size.
bool Rect::isEmpty() const
{
    // A NaN size fails both comparisons and counts as empty too.
    return isNull() || !(size.width != 0 && size.height != 0) || std::isnan(size.width)
        || std::isnan(size.height);
}

Rect Rect::standardized() const
{
    if (isNull())
        return null();
    // Moves the origin to the lower edge and flips the sign: x 10 with width -4 becomes x 6 with
    // width 4.
    Rect r = *this;
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

double Rect::minX() const
{
    // Only a negative width moves this edge: x 10 with width -4 gives 6, while maxX() gives 10.
    return origin.x + std::min(size.width, 0.0);
}

double Rect::midX() const
{
    // Right for either sign: x 10 with width -4 gives 8.
    return origin.x + size.width / 2;
}

double Rect::maxX() const
{
    return origin.x + std::max(size.width, 0.0);
}

double Rect::minY() const
{
    return origin.y + std::min(size.height, 0.0);
}

double Rect::midY() const
{
    return origin.y + size.height / 2;
}

double Rect::maxY() const
{
    return origin.y + std::max(size.height, 0.0);
}

double Rect::width() const
{
    return std::abs(size.width);
}

double Rect::height() const
{
    return std::abs(size.height);
}

bool Rect::contains(const Point &point) const
{
    if (isNull())
        return false;
    // The upper edges are excluded, so a point on the border of two adjoining rectangles belongs
    // to just one of them.
    return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
}

bool Rect::contains(const Rect &other) const
{
    if (isEmpty() || other.isEmpty())
        return false;
    // Edges may coincide here, so a rectangle that is not empty contains itself.
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY()
        && other.maxY() <= maxY();
}

bool Rect::intersects(const Rect &other) const
{
    return !intersected(other).isNull();
}

Rect Rect::intersected(const Rect &other) const
{
    if (isEmpty() || other.isEmpty())
        return null();
    const double x1 = std::max(minX(), other.minX());
    const double x2 = std::min(maxX(), other.maxX());
    const double y1 = std::max(minY(), other.minY());
    const double y2 = std::min(maxY(), other.maxY());
    // Rectangles that merely touch have x2 == x1 or y2 == y1 and give null, which intersects()
    // relies on. The negated form also turns away NaN.
    if (!(x2 > x1) || !(y2 > y1))
        return null();
    return { x1, y1, x2 - x1, y2 - y1 };
}

Rect Rect::united(const Rect &other) const
{
    const bool thisEmpty = isEmpty();
    const bool otherEmpty = other.isEmpty();
    // Empty rectangles are left out of the union, so their origin cannot stretch the result.
    if (thisEmpty && otherEmpty)
        return {};
    if (thisEmpty)
        return other.standardized();
    if (otherEmpty)
        return standardized();
    const double x1 = std::min(minX(), other.minX());
    const double x2 = std::max(maxX(), other.maxX());
    const double y1 = std::min(minY(), other.minY());
    const double y2 = std::max(maxY(), other.maxY());
    return { x1, y1, x2 - x1, y2 - y1 };
}

Rect Rect::insetBy(double dx, double dy) const
{
    if (isNull())
        return null();
    // Standardized first, so that a positive inset shrinks from both sides whatever the sign of
    // the size.
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // A size of exactly 0 is kept: width 10 inset by 5 leaves an empty rectangle with its
    // position, inset by 6 gives null.
    if (r.size.width < 0 || r.size.height < 0)
        return null();
    return r;
}

Rect Rect::offsetBy(double dx, double dy) const
{
    if (isNull())
        return null();
    // Not standardized: a negative size keeps its sign.
    Rect r = *this;
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

Rect Rect::integral() const
{
    if (isNull())
        return null();
    // Edges are rounded outward, not the size: x 0.5 with width 1 spans 0.5 to 1.5 and becomes 0
    // to 2, width 2.
    const double x1 = std::floor(minX());
    const double y1 = std::floor(minY());
    const double x2 = std::ceil(maxX());
    const double y2 = std::ceil(maxY());
    return { x1, y1, x2 - x1, y2 - y1 };
}

bool operator==(const Rect &a, const Rect &b)
{
    const bool aNull = a.isNull();
    // With at least one null, the two are equal only if both are, whatever their stored numbers.
    if (aNull || b.isNull())
        return aNull == b.isNull();
    // Compares the area covered, so x 10 with width -4 equals x 6 with width 4.
    const Rect sa = a.standardized();
    const Rect sb = b.standardized();
    return sa.origin == sb.origin && sa.size == sb.size;
}

QString Rect::toString() const
{
    // The fields are written as stored, so a negative size appears in the text.
    return u'{' + origin.toString() + u", " + size.toString() + u'}';
}

std::optional<Rect> Rect::fromString(QStringView text)
{
    ValueTextScanner scanner(text);
    Rect rect;
    if (!scanner.expect(u'{') || !scanner.readPair(&rect.origin.x, &rect.origin.y)
        || !scanner.expect(u',') || !scanner.readPair(&rect.size.width, &rect.size.height)
        || !scanner.expect(u'}') || !scanner.atEnd())
        return std::nullopt;
    return rect;
}

} // namespace Platform

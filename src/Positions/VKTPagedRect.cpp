/*
 * Compares, hashes and measures rectangles that are bound to a page. The two-rectangle predicates
 * and the distance test the page index first, because coordinates on different pages have no
 * common origin. The hash works on the standardised rectangle so that it agrees with equality, and
 * the distance hands rectangles that do not intersect to the shared gap function. Boxing goes
 * through QVariant.
 */
#include "Positions/VKTPagedRect.h"

#include "Positions/VKTDoubleConversion_p.h"

#include "Platform/Foundation/Range.h"

#include <algorithm>

using VKTDoubleConversion::truncatedUnsigned;

bool VKTPagedRectIsEmpty(const VKTPagedRect &p)
{
    // Both sizes must be 0: a rectangle 10 wide and 0 high is not empty here.
    return p.rect.width() == 0 && p.rect.height() == 0;
}

bool VKTPagedRectEquals(const VKTPagedRect &a, const VKTPagedRect &b)
{
    return a.pageIndex == b.pageIndex && a.rect == b.rect;
}

quint64 VKTPagedRectHash(const VKTPagedRect &p)
{
    // Of the standardised rectangle, as VKTPagedRectEquals compares standardised rectangles.
    const Platform::Rect r = p.rect.standardized();
    // Page 0 with the rectangle (1, 2, 3, 4) runs 961, 962, 29824, 924547, 28660961.
    quint64 h = 31 * p.pageIndex + 961;
    h = truncatedUnsigned(double(h) + r.origin.x);
    h = truncatedUnsigned(31.0 * double(h) + r.origin.y);
    h = truncatedUnsigned(31.0 * double(h) + r.size.width);
    h = truncatedUnsigned(31.0 * double(h) + r.size.height);
    return h;
}

bool VKTPagedRectEncloses(const VKTPagedRect &a, const VKTPagedRect &b)
{
    return a.pageIndex == b.pageIndex && a.rect.contains(b.rect);
}

bool VKTPagedRectOverlapsAtStart(const VKTPagedRect &a, const VKTPagedRect &b)
{
    if (a.pageIndex != b.pageIndex || !a.rect.intersects(b.rect))
        return false;
    const Platform::Point &ao = a.rect.origin;
    const Platform::Point &bo = b.rect.origin;
    if (ao.y == bo.y)
        return bo.x > ao.x && a.rect.maxX() > bo.x;
    // With a spanning y 0 to 10 and b 5 to 15, 5 > 0 and 10 > 5 hold. The comparisons are strict,
    // so equal origins do not count as an overlap at the start.
    return bo.y > ao.y && a.rect.maxY() > bo.y;
}

bool VKTPagedRectOverlapsAtEnd(const VKTPagedRect &a, const VKTPagedRect &b)
{
    if (a.pageIndex != b.pageIndex || !a.rect.intersects(b.rect))
        return false;
    const Platform::Point &ao = a.rect.origin;
    if (ao.y == b.rect.maxY())
        return b.rect.maxX() > ao.x && a.rect.maxX() > b.rect.maxX();
    return b.rect.maxY() > ao.y && a.rect.maxY() > b.rect.maxY();
}

quint64 VKTRectGap(const Platform::Rect &a, const Platform::Rect &b)
{
    const auto axisGap = [](double minA, double maxA, double minB, double maxB) {
        const double after = minB - maxA;
        // For a = 0..10 and b = 13..20 the first difference is 3; with the two swapped it is -20
        // and the second gives 3. Overlapping extents make both negative, hence the floor of 0.
        return after >= 0 ? after : std::max(0.0, minA - maxB);
    };
    const double dx = axisGap(a.minX(), a.maxX(), b.minX(), b.maxX());
    const double dy = axisGap(a.minY(), a.maxY(), b.minY(), b.maxY());
    return VKTDoubleConversion::roundedGap(dx, dy);
}

VKTComparisonResult VKTPagedRectDistanceTo(const VKTPagedRect &a, const VKTPagedRect &b)
{
    constexpr quint64 notFound = quint64(Platform::NotFound);
    if (a.pageIndex != b.pageIndex)
        return VKTComparisonResultMake(qint64(notFound), notFound);
    if (a.rect.intersects(b.rect))
        return VKTComparisonResultMake(-2, 0);
    // Touching rectangles do not intersect, so they arrive here and give (-3, 0), which differs
    // from (-2, 0) only in the first value.
    return VKTComparisonResultMake(-3, VKTRectGap(a.rect, b.rect));
}

QString NSStringFromVKTPagedRect(const VKTPagedRect &p)
{
    return QStringLiteral("{page=%1, rect=%2}")
        .arg(QString::number(qint64(p.pageIndex)), p.rect.toString());
}

namespace VKTPagedRectBoxing {

QVariant valueWithPagedRect(const VKTPagedRect &p)
{
    return QVariant::fromValue(p);
}

VKTPagedRect pagedRectValue(const QVariant &value)
{
    return value.value<VKTPagedRect>();
}

} // namespace VKTPagedRectBoxing

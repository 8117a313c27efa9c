/*
 * Implements the relations between stretches of PDF text, and their boxing in QVariant. The order
 * tests all rest on one strict comparison of paged locations, while the distance looks at pages
 * and locations separately, since characters can only be counted within one page. Unboxing insists
 * on the exact type that boxing stored.
 */
#include "Positions/VKTPagedRange.h"

#include "Positions/VKTHTMLRange.h"
#include "Positions/VKTNaturalRange.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Range.h"

namespace {

bool pagedLess(VKTPagedLocation a, VKTPagedLocation b)
{
    return VKTPagedLocationCompare(a, b) < 0;
}

// The type encoding of a boxed position structure, else the name of the value's type.
QString encodingOf(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<VKTPagedLocation>())
        return QLatin1String(VKTPagedLocationEncoding);
    if (type == QMetaType::fromType<VKTPagedRange>())
        return QLatin1String(VKTPagedRangeEncoding);
    if (type == QMetaType::fromType<VKTNaturalRange>())
        return QLatin1String(VKTNaturalRangeEncoding);
    if (type == QMetaType::fromType<VKTHTMLLocation>())
        return QLatin1String(VKTHTMLLocationEncoding);
    if (type == QMetaType::fromType<VKTHTMLRange>())
        return QLatin1String(VKTHTMLRangeEncoding);
    // An empty QVariant has no type name, so a placeholder keeps the message readable.
    return QString::fromLatin1(type.name() ? type.name() : "(none)");
}

QString unexpectedTypeMessage(const QVariant &value)
{
    return QStringLiteral("Unexpected type of value: %1").arg(encodingOf(value));
}

} // namespace

VKTPagedRange VKTPagedRangeUnion(VKTPagedRange a, VKTPagedRange b)
{
    return { pagedLess(b.start, a.start) ? b.start : a.start,
             pagedLess(a.end, b.end) ? b.end : a.end };
}

// An empty range contains nothing, not even its own start, because the end is exclusive.
bool VKTPagedRangeContains(VKTPagedLocation location, VKTPagedRange range)
{
    return !pagedLess(location, range.start) && pagedLess(location, range.end);
}

bool VKTPagedRangeEncloses(VKTPagedRange a, VKTPagedRange b)
{
    return !pagedLess(b.start, a.start) && !pagedLess(a.end, b.end);
}

// Ranges that merely touch do not overlap. With a from (0, 0) to (0, 10), a b starting at (0, 4)
// overlaps and one starting at (0, 10) does not. A b strictly inside a satisfies both this test
// and the one at the end.
bool VKTPagedRangeOverlapsAtStart(VKTPagedRange a, VKTPagedRange b)
{
    return pagedLess(a.start, b.start) && pagedLess(b.start, a.end);
}

bool VKTPagedRangeOverlapsAtEnd(VKTPagedRange a, VKTPagedRange b)
{
    return pagedLess(a.start, b.end) && pagedLess(b.end, a.end);
}

VKTComparisonResult VKTPagedRangeDistanceTo(VKTPagedRange a, VKTPagedRange b)
{
    constexpr quint64 notFound = quint64(Platform::NotFound);
    // The page tests come first, as a gap across pages has no character count.
    if (b.end.pageIndex < a.start.pageIndex)
        return VKTComparisonResultMake(1, notFound);
    if (a.end.pageIndex < b.start.pageIndex)
        return VKTComparisonResultMake(-1, notFound);
    // The <= keeps the unsigned subtraction from wrapping and counts touching ranges as apart by
    // 0. If a starts at (2, 10) and b ends at (2, 4), the result is (1, 6): b lies before a by 6
    // characters.
    if (a.start.pageIndex == b.end.pageIndex && b.end.location <= a.start.location)
        return VKTComparisonResultMake(1, a.start.location - b.end.location);
    if (a.end.pageIndex == b.start.pageIndex && a.end.location <= b.start.location)
        return VKTComparisonResultMake(-1, b.start.location - a.end.location);
    return VKTComparisonResultMake(-2, 0);
}

QString NSStringFromVKTPagedRange(VKTPagedRange r)
{
    return QStringLiteral("{startPage=%1, startLocation=%2, endPage=%3, endLocation=%4}")
        .arg(QString::number(qint64(r.start.pageIndex)), QString::number(qint64(r.start.location)),
             QString::number(qint64(r.end.pageIndex)), QString::number(qint64(r.end.location)));
}

namespace VKTPagedRangeBoxing {

QVariant valueWithPagedLocation(VKTPagedLocation location)
{
    return QVariant::fromValue(location);
}

QVariant valueWithPagedRange(VKTPagedRange range)
{
    return QVariant::fromValue(range);
}

VKTPagedLocation pagedLocationValue(const QVariant &value)
{
    // The type is checked first because value() would convert or fall back to a default location,
    // page 0 and location 0, which looks like a real position.
    TAVREL_ASSERT(value.metaType() == QMetaType::fromType<VKTPagedLocation>(),
                  unexpectedTypeMessage(value));
    return value.value<VKTPagedLocation>();
}

VKTPagedRange pagedRangeValue(const QVariant &value)
{
    TAVREL_ASSERT(value.metaType() == QMetaType::fromType<VKTPagedRange>(),
                  unexpectedTypeMessage(value));
    return value.value<VKTPagedRange>();
}

} // namespace VKTPagedRangeBoxing

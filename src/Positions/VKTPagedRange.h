#pragma once

#include "Positions/VKTComparisonResult.h"
#include "Positions/VKTPagedLocation.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QVariant>

/*!
    \brief A stretch of PDF text from one paged location to another. The end is exclusive: the
    position just after the last character, on the end page.

    A plain structure passed by value. Every comparison of its ends uses VKTPagedLocationCompare.
    Nothing here checks that the start lies before the end: stored ranges are taken as they stand.
*/
struct VKTPagedRange
{
    VKTPagedLocation start;
    VKTPagedLocation end;
};

static_assert(sizeof(VKTPagedRange) == 32);

// The type encoding of a boxed paged range.
inline constexpr char VKTPagedRangeEncoding[]
    = "{_VKTPagedRange={_VKTPagedLocation=QQ}{_VKTPagedLocation=QQ}}";

[[nodiscard]] constexpr VKTPagedRange VKTPagedRangeMake(VKTPagedLocation start,
                                                        VKTPagedLocation end)
{
    return { start, end };
}

constexpr bool VKTPagedRangeIsEmpty(VKTPagedRange r)
{
    return VKTPagedLocationEquals(r.start, r.end);
}

constexpr bool VKTPagedRangeEquals(VKTPagedRange a, VKTPagedRange b)
{
    return VKTPagedLocationEquals(a.start, b.start) && VKTPagedLocationEquals(a.end, b.end);
}

constexpr bool operator==(VKTPagedRange a, VKTPagedRange b)
{
    return VKTPagedRangeEquals(a, b);
}

// 961 × start page + 31 × start location + 31 × end page + end location + 31713, wrapping.
constexpr quint64 VKTPagedRangeHash(VKTPagedRange r)
{
    return 961 * r.start.pageIndex + 31 * r.start.location + 31 * r.end.pageIndex + r.end.location
        + 31713;
}

inline size_t qHash(VKTPagedRange r, size_t seed = 0) noexcept
{
    return qHash(VKTPagedRangeHash(r), seed);
}

// From the earlier start to the later end.
[[nodiscard]] VKTPagedRange VKTPagedRangeUnion(VKTPagedRange a, VKTPagedRange b);
// start <= location < end.
bool VKTPagedRangeContains(VKTPagedLocation location, VKTPagedRange range);
// a.start <= b.start and a.end >= b.end.
bool VKTPagedRangeEncloses(VKTPagedRange a, VKTPagedRange b);
// a.start < b.start and a.end > b.start.
bool VKTPagedRangeOverlapsAtStart(VKTPagedRange a, VKTPagedRange b);
// a.start < b.end and a.end > b.end.
bool VKTPagedRangeOverlapsAtEnd(VKTPagedRange a, VKTPagedRange b);
// How b lies to a: on other pages (1 or -1 with distance NotFound), before or after a on the
// touching page at the distance in characters, or overlapping (-2, 0).
VKTComparisonResult VKTPagedRangeDistanceTo(VKTPagedRange a, VKTPagedRange b);

// "{startPage=%li, startLocation=%li, endPage=%li, endLocation=%li}".
QString NSStringFromVKTPagedRange(VKTPagedRange r);

Q_DECLARE_METATYPE(VKTPagedRange)

// The boxed forms of paged locations and ranges.
namespace VKTPagedRangeBoxing {
QVariant valueWithPagedLocation(VKTPagedLocation location);
QVariant valueWithPagedRange(VKTPagedRange range);
// The boxed location or range. A value of another type is a programming error: it fails the
// assertion "Unexpected type of value: <type>" (Platform::InternalInconsistency).
VKTPagedLocation pagedLocationValue(const QVariant &value);
VKTPagedRange pagedRangeValue(const QVariant &value);
} // namespace VKTPagedRangeBoxing

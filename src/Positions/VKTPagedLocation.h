#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtGlobal>

/*!
    \brief A character position on a page of a PDF document: the page index (0 is the first page)
    and the index of the character among the characters of that page's text in the PDF lookup
    table.

    A plain structure passed by value. Locations order by page index, then by location.
*/
struct VKTPagedLocation
{
    quint64 pageIndex = 0;
    quint64 location = 0;
};

static_assert(sizeof(VKTPagedLocation) == 16);

// The type encoding of a boxed paged location.
inline constexpr char VKTPagedLocationEncoding[] = "{_VKTPagedLocation=QQ}";

[[nodiscard]] constexpr VKTPagedLocation VKTPagedLocationMake(quint64 pageIndex, quint64 location)
{
    return { pageIndex, location };
}

// -1, 0 or 1 by page index, then by location.
constexpr int VKTPagedLocationCompare(VKTPagedLocation a, VKTPagedLocation b)
{
    if (a.pageIndex != b.pageIndex)
        return a.pageIndex < b.pageIndex ? -1 : 1;
    if (a.location != b.location)
        return a.location < b.location ? -1 : 1;
    return 0;
}

constexpr bool VKTPagedLocationEquals(VKTPagedLocation a, VKTPagedLocation b)
{
    return a.pageIndex == b.pageIndex && a.location == b.location;
}

constexpr bool operator==(VKTPagedLocation a, VKTPagedLocation b)
{
    return VKTPagedLocationEquals(a, b);
}

// 31 × pageIndex + location + 961, wrapping as unsigned numbers do.
constexpr quint64 VKTPagedLocationHash(VKTPagedLocation a)
{
    return 31 * a.pageIndex + a.location + 961;
}

inline size_t qHash(VKTPagedLocation a, size_t seed = 0) noexcept
{
    return qHash(VKTPagedLocationHash(a), seed);
}

// "{page=%li, location=%li}": the fields as signed numbers, as the platform's format prints them.
QString NSStringFromVKTPagedLocation(VKTPagedLocation a);

Q_DECLARE_METATYPE(VKTPagedLocation)

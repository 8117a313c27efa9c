#pragma once

#include "Positions/VKTComparisonResult.h"

#include <QString>
#include <QtGlobal>

/*!
    \internal
    \brief The relations of the three text kinds of locators, on one range each: a location and a
    length, with the end as a plain unsigned sum. The kinds differ only in what the range counts
    (natural positions or UTF-16 code units).
*/
namespace VKTTextRangeRelations {

struct Span
{
    quint64 location = 0;
    quint64 length = 0;
    constexpr quint64 max() const { return location + length; }
};

constexpr bool startsBefore(Span r, Span o)
{
    return r.location < o.location;
}
constexpr bool endsAfter(Span r, Span o)
{
    return r.max() > o.max();
}
constexpr bool encloses(Span r, Span o)
{
    return r.location <= o.location && r.max() >= o.max();
}
constexpr bool isEquivalent(Span r, Span o)
{
    return r.location == o.location && r.length == o.length;
}
constexpr bool overlapsAtStart(Span r, Span o)
{
    return r.location < o.location && r.max() > o.location;
}
constexpr bool overlapsAtEnd(Span r, Span o)
{
    return r.location < o.max() && r.max() > o.max();
}
// Touching stretches lie one before the other at distance 0; -2 for an overlap.
constexpr VKTComparisonResult distance(Span r, Span o)
{
    if (o.location >= r.max())
        return VKTComparisonResultMake(-1, o.location - r.max());
    if (r.location >= o.max())
        return VKTComparisonResultMake(1, r.location - o.max());
    return VKTComparisonResultMake(-2, 0);
}
constexpr int compareLocations(quint64 a, quint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// "<ClassName: 0x...>", the default part of a locator's description.
inline QString defaultDescription(const QString &className, const void *object)
{
    return QStringLiteral("<%1: 0x%2>").arg(className, QString::number(quintptr(object), 16));
}

} // namespace VKTTextRangeRelations

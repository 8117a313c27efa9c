#pragma once

#include <QtGlobal>

/*!
    \brief The answer of VKTLocator::distanceToLocator(): how two locators lie to each other and
    how far apart they are, in the kind's own unit.

    order -1: the receiver lies wholly before the other; 1: wholly after; -2: the two overlap;
    -3: two rectangles that do not intersect; 0: the very same object, or two overlapping time
    ranges. Platform::NotFound in either field means "no distance" (different pages, kinds that
    cannot be measured against each other).
*/
struct VKTComparisonResult
{
    qint64 order = 0;
    quint64 distance = 0;
};

[[nodiscard]] constexpr VKTComparisonResult VKTComparisonResultMake(qint64 order, quint64 distance)
{
    return { order, distance };
}
constexpr bool VKTComparisonResultEquals(VKTComparisonResult a, VKTComparisonResult b)
{
    return a.order == b.order && a.distance == b.distance;
}
constexpr bool operator==(VKTComparisonResult a, VKTComparisonResult b)
{
    return VKTComparisonResultEquals(a, b);
}

/*
 * Converts natural ranges to and from platform ranges, combines two of them, and turns them into
 * text or boxed values. No function keeps state, and the none value gets no special case in the
 * arithmetic.
 */
#include "Positions/VKTNaturalRange.h"

#include <algorithm>

Platform::Range VKTRangeFromNaturalRange(VKTNaturalRange range)
{
    const auto field
        = [](quint64 value) { return qint64(std::min(value, quint64(Platform::NotFound))); };
    return { field(range.location), field(range.length) };
}

VKTNaturalRange VKTNaturalRangeFromRange(Platform::Range range)
{
    return { quint64(range.location), quint64(range.length) };
}

VKTNaturalRange VKTIntersectionNaturalRange(VKTNaturalRange a, VKTNaturalRange b)
{
    const quint64 start = std::max(a.location, b.location);
    const quint64 stop = std::min(VKTMaxNaturalRange(a), VKTMaxNaturalRange(b));
    // Tested before subtracting, because an unsigned difference would wrap for ranges that are
    // apart. {2, 5} and {4, 10} give start 4 and stop 7, so {4, 3}.
    if (stop <= start)
        return {};
    return { start, stop - start };
}

VKTNaturalRange VKTUnionNaturalRange(VKTNaturalRange a, VKTNaturalRange b)
{
    const quint64 start = std::min(a.location, b.location);
    const quint64 stop = std::max(VKTMaxNaturalRange(a), VKTMaxNaturalRange(b));
    // {2, 3} and {10, 1} give start 2 and stop 11, so {2, 9}.
    return { start, stop - start };
}

QString VKTStringFromNaturalRange(VKTNaturalRange range)
{
    return QLatin1Char('{') + QString::number(range.location) + QLatin1String(", ")
        + QString::number(range.length) + QLatin1Char('}');
}

namespace VKTNaturalRangeBoxing {

QVariant valueWithNaturalRange(VKTNaturalRange range)
{
    return QVariant::fromValue(range);
}

VKTNaturalRange naturalRangeValue(const QVariant &value)
{
    return value.value<VKTNaturalRange>();
}

} // namespace VKTNaturalRangeBoxing

#pragma once

#include "Platform/Foundation/Range.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtGlobal>

/*!
    \brief A stretch of a text document counted in natural positions (composed character
    sequences), the unit in which quotations, transformations and selections of text are measured.

    A plain structure passed by value. The none value is {NotFound, 0}. Nothing here checks a range
    against a text: whether it lies inside a document is the lookup tables' question.
*/
struct VKTNaturalRange
{
    quint64 location = 0; // index of the first composed character sequence
    quint64 length = 0; // number of composed character sequences
};
static_assert(sizeof(VKTNaturalRange) == 16);

// The type encoding of a boxed natural range.
inline constexpr char VKTNaturalRangeEncoding[] = "{_VKTNaturalRange=QQ}";

[[nodiscard]] constexpr VKTNaturalRange VKTNaturalRangeMake(quint64 location, quint64 length)
{
    return { location, length };
}
[[nodiscard]] constexpr VKTNaturalRange VKTNaturalRangeMakeNone()
{
    return { quint64(Platform::NotFound), 0 };
}
constexpr bool VKTNaturalRangeEqualsNone(VKTNaturalRange range)
{
    return range.location == quint64(Platform::NotFound) && range.length == 0;
}
// location + length as a plain unsigned sum (it wraps past 2^64 - 1).
constexpr quint64 VKTMaxNaturalRange(VKTNaturalRange range)
{
    return range.location + range.length;
}
constexpr bool VKTEqualNaturalRanges(VKTNaturalRange a, VKTNaturalRange b)
{
    return a.location == b.location && a.length == b.length;
}
constexpr bool operator==(VKTNaturalRange a, VKTNaturalRange b)
{
    return VKTEqualNaturalRanges(a, b);
}
// A key of QHash and QSet, as the boxed value is a key of the platform's collections.
inline size_t qHash(VKTNaturalRange range, size_t seed = 0) noexcept
{
    return qHashMulti(seed, range.location, range.length);
}

// The same two fields as a platform range. The platform range's fields are signed: a field above
// NotFound (no position of any text) becomes NotFound instead of a negative number.
Platform::Range VKTRangeFromNaturalRange(VKTNaturalRange range);
// The same two fields as a natural range, each taken as an unsigned number.
VKTNaturalRange VKTNaturalRangeFromRange(Platform::Range range);

// From the later start to the earlier end; {0, 0} when the two share no position (they are apart,
// merely touch, or one is empty), as the platform's range intersection answers.
[[nodiscard]] VKTNaturalRange VKTIntersectionNaturalRange(VKTNaturalRange a, VKTNaturalRange b);
// From the earlier start to the later end, covering any gap between the two.
[[nodiscard]] VKTNaturalRange VKTUnionNaturalRange(VKTNaturalRange a, VKTNaturalRange b);

// "{location, length}" in decimal, for example "{3, 5}".
QString VKTStringFromNaturalRange(VKTNaturalRange range);

Q_DECLARE_METATYPE(VKTNaturalRange)

// The boxed form: a value that collections and observations carry.
namespace VKTNaturalRangeBoxing {
QVariant valueWithNaturalRange(VKTNaturalRange range);
// The boxed range; a value that holds no natural range answers {0, 0}.
VKTNaturalRange naturalRangeValue(const QVariant &value);
} // namespace VKTNaturalRangeBoxing

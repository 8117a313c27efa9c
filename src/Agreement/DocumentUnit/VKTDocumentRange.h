#pragma once

#include "Platform/Foundation/Range.h"

#include <QMetaType>
#include <QString>
#include <QtGlobal>

namespace Platform {
class MediaTime;
}

/*!
    \brief A stretch of whole document units: characters of a text, characters of a PDF's text
    counted over its pages, or milliseconds of audio and video, counted from 0.

    A plain value in the layout of the platform's range (location, length), both unsigned. The
    none range {0x7FFFFFFFFFFFFFFF, 0} means "no position in units"; {0, 0} is an ordinary empty
    range at the start.
*/
struct VKTDocumentRange
{
    quint64 location = 0;
    quint64 length = 0;

    friend constexpr bool operator==(const VKTDocumentRange &, const VKTDocumentRange &) = default;
};

// The type encoding of a boxed range.
inline constexpr char VKTDocumentRangeEncoding[] = "{_VKTDocumentRange=QQ}";
// The location of the none range (the platform's NotFound).
inline constexpr quint64 VKTDocumentRangeNoneLocation = 0x7FFFFFFFFFFFFFFFull;
// A document length that says: undefined, the document cannot take part.
inline constexpr quint64 VKTDocumentLengthUndefined = 0;

[[nodiscard]] constexpr VKTDocumentRange VKTDocumentRangeMake(quint64 location, quint64 length)
{
    return { location, length };
}
[[nodiscard]] constexpr VKTDocumentRange VKTDocumentRangeMakeNone()
{
    return { VKTDocumentRangeNoneLocation, 0 };
}
constexpr bool VKTDocumentRangeEqualsNone(VKTDocumentRange range)
{
    return range.location == VKTDocumentRangeNoneLocation && range.length == 0;
}
constexpr bool VKTEqualDocumentRanges(VKTDocumentRange a, VKTDocumentRange b)
{
    return a == b;
}
// The first unit after the range.
constexpr quint64 VKTMaxDocumentRange(VKTDocumentRange range)
{
    return range.location + range.length;
}
// The overlap: from the later start to the earlier end; length 0 when the ranges do not overlap
// (the location of such an empty result means nothing).
constexpr VKTDocumentRange VKTIntersectionDocumentRange(VKTDocumentRange a, VKTDocumentRange b)
{
    const quint64 start = a.location > b.location ? a.location : b.location;
    const quint64 endA = VKTMaxDocumentRange(a);
    const quint64 endB = VKTMaxDocumentRange(b);
    const quint64 end = endA < endB ? endA : endB;
    if (end <= start)
        return { 0, 0 };
    return { start, end - start };
}
// Field by field; values beyond the signed range do not occur in ranges of real documents.
Platform::Range VKTRangeFromDocumentRange(VKTDocumentRange range);
VKTDocumentRange VKTDocumentRangeFromRange(Platform::Range range);
// "{location, length}", for logs and descriptions.
QString VKTStringFromDocumentRange(VKTDocumentRange range);

// Milliseconds of a media time: seconds × 1000, rounded half away from zero. Only a time whose
// one flag is Valid counts (infinite, indefinite and invalid times give 0); negative times give
// 0 as well, and values from 2^63 upward convert without going through a signed integer.
quint64 VKTDocumentUnitsFromCMTime(const Platform::MediaTime &time);
// value = units, timescale 1000.
Platform::MediaTime VKTCMTimeFromDocumentUnits(quint64 units);

Q_DECLARE_METATYPE(VKTDocumentRange)

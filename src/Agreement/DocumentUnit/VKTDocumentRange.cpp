#include "Agreement/DocumentUnit/VKTDocumentRange.h"

#include "Platform/Foundation/MediaTime.h"

#include <cmath>
#include <limits>

Platform::Range VKTRangeFromDocumentRange(VKTDocumentRange range)
{
    return { qint64(range.location), qint64(range.length) };
}

VKTDocumentRange VKTDocumentRangeFromRange(Platform::Range range)
{
    return { quint64(range.location), quint64(range.length) };
}

QString VKTStringFromDocumentRange(VKTDocumentRange range)
{
    return QStringLiteral("{%1, %2}").arg(range.location).arg(range.length);
}

quint64 VKTDocumentUnitsFromCMTime(const Platform::MediaTime &time)
{
    using Platform::MediaTime;
    // Numeric means: of the four flags only Valid, with a positive timescale.
    const quint32 special
        = MediaTime::PositiveInfinity | MediaTime::NegativeInfinity | MediaTime::Indefinite;
    if (!(time.flags() & MediaTime::Valid) || (time.flags() & special) || time.timescale() <= 0)
        return 0;
    const double units = std::round(time.seconds() * 1000.0); // halves away from zero
    if (!(units > 0.0)) // NaN, zero and negative times
        return 0;
    // 2^64 and more cannot be held; 2^63 up to 2^64 must not pass through a signed cast.
    constexpr double two64 = 18446744073709551616.0;
    if (units >= two64)
        return std::numeric_limits<quint64>::max();
    return quint64(units);
}

Platform::MediaTime VKTCMTimeFromDocumentUnits(quint64 units)
{
    return Platform::MediaTime::make(qint64(units), 1000);
}

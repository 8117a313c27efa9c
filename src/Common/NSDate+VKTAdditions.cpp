#include "Common/NSDate+VKTAdditions.h"

#include "Platform/Foundation/Dates.h"

namespace {

// 30 December of year 1 in the Julian calendar: 363 days after the distant past (1 January of
// year 1, Julian).
constexpr double NilDateReferenceSeconds
    = Platform::Dates::DistantPastReferenceSeconds + 363.0 * 86400.0;

} // namespace

namespace VKTAdditions {

QDateTime vkt_nilDate()
{
    static const QDateTime date = Platform::Dates::fromReferenceSeconds(NilDateReferenceSeconds);
    return date;
}

QDateTime vkt_corruptedNilDate()
{
    static const QDateTime date = Platform::Dates::fromReferenceSeconds(NilDateReferenceSeconds);
    return date;
}

QDateTime vkt_validDate()
{
    static const QDateTime date = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    return date;
}

bool vkt_isValid(const QDateTime &date)
{
    if (!date.isValid())
        return false;
    const int year = date.toLocalTime().date().year();
    return year >= 1970 && year <= 2050;
}

} // namespace VKTAdditions

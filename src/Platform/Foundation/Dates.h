#pragma once

#include <QDateTime>

namespace Platform::Dates {

// Dates as the platform counts them: double seconds since the reference date,
// 2001-01-01 00:00:00 GMT. QDateTime holds milliseconds, so converting to it rounds to the
// nearest millisecond; the seconds themselves keep full double precision.

// The reference date expressed in seconds since the Unix epoch.
inline constexpr qint64 ReferenceDateUnixSeconds = 978307200;
// "Distant past" and "distant future" in seconds since the reference date. The distant past is
// 1 January of year 1 in the Julian calendar, which the proleptic Gregorian calendar of QDate
// shows as 30 December 1 BC (QDate year -1, as QDate has no year 0); the distant future is
// 4001-01-01 00:00:00 GMT.
inline constexpr double DistantPastReferenceSeconds = -63114076800.0;
inline constexpr double DistantFutureReferenceSeconds = 63113904000.0;

// 2001-01-01 00:00:00 UTC.
QDateTime referenceDate();
QDateTime distantPast();
QDateTime distantFuture();

// The UTC date \a seconds after the reference date, rounded to the millisecond. An invalid
// QDateTime for NaN, infinities and values beyond QDateTime's range.
QDateTime fromReferenceSeconds(double seconds);
// Seconds from the reference date to \a date (negative before it); NaN for an invalid date.
double toReferenceSeconds(const QDateTime &date);
// Now, in seconds since the reference date, with the system clock's full resolution.
double nowReferenceSeconds();

// The fields of a date in the Gregorian calendar (proleptic: QDate's calendar, also before
// 1582). weekday counts 1 = Sunday ... 7 = Saturday, as the platform's calendars do.
struct GregorianComponents
{
    int year = 0;
    int month = 0; // 1 ... 12
    int day = 0; // 1 ... 31
    int hour = 0; // 0 ... 23
    int minute = 0; // 0 ... 59
    int second = 0; // 0 ... 59
    int millisecond = 0; // 0 ... 999
    int weekday = 0; // 1 = Sunday ... 7 = Saturday

    friend bool operator==(const GregorianComponents &, const GregorianComponents &) = default;
};

enum class Zone {
    GMT,
    // The current (system) time zone, with its daylight-saving rules.
    Local,
};

// The components of \a date in \a zone; all zero for an invalid date.
GregorianComponents gregorianComponents(const QDateTime &date, Zone zone);
// The date the components name in \a zone (weekday is ignored), in UTC; an invalid QDateTime
// when the fields name no date or time. In the local zone, a time skipped by a daylight-saving
// change resolves as QDateTime resolves it.
QDateTime dateFromGregorianComponents(const GregorianComponents &components, Zone zone);

// \a date in the medium date style of the default locale, without time ("Jan 5, 2026" in
// English), in the local zone; empty for an invalid date.
QString mediumDateString(const QDateTime &date);
// The same in the short date style ("1/5/26" in English).
QString shortDateString(const QDateTime &date);

} // namespace Platform::Dates

#pragma once

#include <QDateTime>

/*!
    Placeholder dates of stored data and the range of dates treated as real. Any thread.

    The no-date placeholder is 30 December of year 1, 00:00:00 GMT, in the platform's Gregorian
    calendar, which is Julian before 15 October 1582: -63,082,713,600 seconds from the reference
    date 2001-01-01 (QDate, proleptic Gregorian, shows that instant as 28 December of year 1).
*/
namespace VKTAdditions {

// The no-date placeholder (UTC).
QDateTime vkt_nilDate();
// The same instant, built separately from the same components: the repair of stored dates
// tests against both.
QDateTime vkt_corruptedNilDate();
// 1970-01-01 00:00:00 UTC.
QDateTime vkt_validDate();
// Whether the date's year in the current time zone lies in 1970 ... 2050 (inclusive).
bool vkt_isValid(const QDateTime &date);

} // namespace VKTAdditions

/*
 * Converts between QDateTime, double seconds since the reference date and calendar fields, and
 * formats dates for display. The conversions work in UTC milliseconds offset by
 * ReferenceDateUnixMilliseconds, and invalid input travels through as an invalid QDateTime, NaN,
 * zeroed fields or an empty string. The two display functions share localDateString(), which
 * caches ICU formatters per thread.
 */
#include "Platform/Foundation/Dates.h"

#include <QLocale>
#include <QTimeZone>

#include <unicode/udat.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace Platform::Dates {

namespace {

constexpr qint64 ReferenceDateUnixMilliseconds = ReferenceDateUnixSeconds * 1000;

// QDateTime stores milliseconds since the epoch in a qint64 but only supports years within
// roughly +/- 292 million; stay far inside that.
constexpr double MaxReferenceMilliseconds = 1.0e17;

} // namespace

QDateTime referenceDate()
{
    return QDateTime::fromMSecsSinceEpoch(ReferenceDateUnixMilliseconds, Qt::UTC);
}

QDateTime distantPast()
{
    return fromReferenceSeconds(DistantPastReferenceSeconds);
}

QDateTime distantFuture()
{
    return fromReferenceSeconds(DistantFutureReferenceSeconds);
}

QDateTime fromReferenceSeconds(double seconds)
{
    // 1.5 seconds becomes 1500 ms here and 978307201500 ms since the Unix epoch below.
    const double milliseconds = std::round(seconds * 1000.0);
    // The range check must precede the cast, because converting an out-of-range double to qint64
    // is undefined. NaN needs the isfinite() test, as it compares false with the limit.
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > MaxReferenceMilliseconds)
        return {};
    return QDateTime::fromMSecsSinceEpoch(
        ReferenceDateUnixMilliseconds + static_cast<qint64>(milliseconds), Qt::UTC);
}

double toReferenceSeconds(const QDateTime &date)
{
    if (!date.isValid())
        return std::nan("");
    return double(date.toMSecsSinceEpoch() - ReferenceDateUnixMilliseconds) / 1000.0;
}

double nowReferenceSeconds()
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch());
    // Subtracts in whole microseconds and converts to double afterwards, so the large epoch offset
    // costs no precision.
    return double(sinceEpoch.count() - ReferenceDateUnixSeconds * 1'000'000) / 1.0e6;
}

// Shifts the date into the zone first, so that the day and the weekday are those of that zone. The
// weekday formula turns Sunday from 7 into 1, Monday from 1 into 2 and Saturday from 6 into 7.
GregorianComponents gregorianComponents(const QDateTime &date, Zone zone)
{
    if (!date.isValid())
        return {};
    const QDateTime inZone = zone == Zone::GMT ? date.toUTC() : date.toLocalTime();
    const QDate day = inZone.date();
    const QTime time = inZone.time();
    GregorianComponents components;
    components.year = day.year();
    components.month = day.month();
    components.day = day.day();
    components.hour = time.hour();
    components.minute = time.minute();
    components.second = time.second();
    components.millisecond = time.msec();
    // QDate counts Monday = 1 ... Sunday = 7.
    components.weekday = day.dayOfWeek() % 7 + 1;
    return components;
}

QDateTime dateFromGregorianComponents(const GregorianComponents &components, Zone zone)
{
    const QDate day(components.year, components.month, components.day);
    const QTime time(components.hour, components.minute, components.second, components.millisecond);
    // Rejects fields such as month 13 or hour 24. The all-zero components that
    // gregorianComponents() returns for an invalid date fail here too, so an invalid date stays
    // invalid on the way back.
    if (!day.isValid() || !time.isValid())
        return {};
    const QDateTime date
        = zone == Zone::GMT ? QDateTime(day, time, Qt::UTC) : QDateTime(day, time, Qt::LocalTime);
    if (!date.isValid())
        return {};
    return date.toUTC();
}

namespace {

QString localDateString(const QDateTime &date, UDateFormatStyle style)
{
    if (!date.isValid())
        return {};
    // Opening a formatter loads locale data: one per thread, made again when the locale or the
    // local zone changes. The zone is named as Qt sees it, so the day shown is the day of
    // toLocalTime() (ICU would keep the zone it read first).
    struct Formatter
    {
        QString locale;
        QByteArray zone;
        // The deleter closes the ICU handle when a new formatter replaces it and when the thread
        // ends.
        std::unique_ptr<UDateFormat, decltype(&udat_close)> format { nullptr, &udat_close };
    };
    thread_local Formatter formatters[2];
    // One slot per style, so alternating medium and short dates does not reopen a formatter each
    // time. Every style other than UDAT_MEDIUM lands in slot 1; a third style would need its own
    // slot.
    Formatter &formatter = formatters[style == UDAT_MEDIUM ? 0 : 1];
    const QString locale = QLocale().name();
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!formatter.format || formatter.locale != locale || formatter.zone != zone) {
        const QString zoneName = QString::fromUtf8(zone);
        UErrorCode status = U_ZERO_ERROR;
        UDateFormat *format = udat_open(
            UDAT_NONE, style, locale.toUtf8().constData(),
            zoneName.isEmpty() ? nullptr : reinterpret_cast<const UChar *>(zoneName.utf16()),
            zoneName.isEmpty() ? 0 : int32_t(zoneName.size()), nullptr, 0, &status);
        // Nothing is cached on failure, so the next call tries to open the formatter again.
        if (U_FAILURE(status)) {
            if (format)
                udat_close(format);
            return QLocale().toString(date.toLocalTime().date(), QLocale::ShortFormat);
        }
        // The locale and zone are recorded only together with a formatter that opened, so they
        // describe the one in the slot.
        formatter.format.reset(format);
        formatter.locale = locale;
        formatter.zone = zone;
    }
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_format(formatter.format.get(), UDate(date.toMSecsSinceEpoch()),
                                       buffer, 128, nullptr, &status);
    // Text of exactly 128 units is accepted: ICU then only warns that there is no terminator, and
    // the string is built from the length. Longer text reports an overflow error and takes the
    // fallback.
    if (U_FAILURE(status) || length <= 0 || length > 128)
        return QLocale().toString(date.toLocalTime().date(), QLocale::ShortFormat);
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

} // namespace

QString mediumDateString(const QDateTime &date)
{
    return localDateString(date, UDAT_MEDIUM);
}

QString shortDateString(const QDateTime &date)
{
    return localDateString(date, UDAT_SHORT);
}

} // namespace Platform::Dates

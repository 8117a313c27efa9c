/*
 * Parses text as a date by trying a short list of formats in order; the first one that yields a
 * valid date wins.
 */
#include "Platform/Text/DateDetector.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

// Years a format without a century gives (1900 + yy) moved to the century around now.
QDate withCentury(const QDate &date, const QString &format)
{
    if (!date.isValid() || format.contains(u"yyyy"_s) || !format.contains(u"yy"_s))
        return date;
    // Short years 00-69 land in 2000-2069 and 70-99 in 1970-1999: 1925 has shortYear 25 and moves
    // to 2025, while 1985 stays.
    const int shortYear = date.year() % 100;
    return date.addYears((shortYear < 70 ? 2000 : 1900) + shortYear - date.year());
}

} // namespace

std::optional<QDate> DateDetector::dateOfText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QLocale locale;
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    const QString formats[] = { u"yyyy-MM-dd"_s, shortFormat,      u"d.M.yyyy"_s,
                                u"M/d/yyyy"_s,   u"d MMMM yyyy"_s, u"MMMM d, yyyy"_s };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const QString &format : formats) {
        QDate date = withCentury(locale.toDate(trimmed, format), format);
        // Month names are read in the default locale first, then in English, so "4 March 2024"
        // also parses under a German locale.
        if (!date.isValid() && format.contains(u"MMMM"_s))
            date = english.toDate(trimmed, format);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

} // namespace Platform

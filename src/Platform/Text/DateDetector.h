#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace Platform {

/*!
    \brief Finds a date that a typed text is as a whole: the trimmed text read as yyyy-MM-dd, in
    the current locale's short date format, as d.M.yyyy, M/d/yyyy, d MMMM yyyy or MMMM d, yyyy
    (month names of the current locale, then English ones). A two-digit year of the short format
    is 20yy below 70, else 19yy.

    A text that holds a date and something more, or a day that its month lacks ("2024-02-30"),
    is no date.

    \note Any thread; the current locale is QLocale() when called.
*/
class DateDetector
{
public:
    static std::optional<QDate> dateOfText(const QString &text);
};

} // namespace Platform

#pragma once

#include <QDateTime>
#include <QString>

/*!
    \brief The dates of the converter's case XML: "yyyy-MM-ddTHH:mm:ss" in UTC, read without
    regard to the user's locale. A text of any other form (a date without its time too) is no
    date.

    \note Thread: any.
*/
class VKTXMLDateFormatter
{
public:
    // The date, or an invalid one.
    QDateTime dateFromString(const QString &string) const;
    QString stringFromDate(const QDateTime &date) const;
};

#include "DataImport/VKTXMLDateFormatter.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

QDateTime VKTXMLDateFormatter::dateFromString(const QString &string) const
{
    static const QRegularExpression form(u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$"_s);
    if (!form.match(string).hasMatch())
        return {};
    // Day and time read apart, so that no local clock change can move or refuse the time.
    const QDate day = QDate::fromString(string.left(10), u"yyyy-MM-dd"_s);
    const QTime time = QTime::fromString(string.mid(11), u"HH:mm:ss"_s);
    if (!day.isValid() || !time.isValid())
        return {};
    return QDateTime(day, time, QTimeZone::utc());
}

QString VKTXMLDateFormatter::stringFromDate(const QDateTime &date) const
{
    return date.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss"_s);
}

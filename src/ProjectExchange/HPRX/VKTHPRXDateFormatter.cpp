#include "ProjectExchange/HPRX/VKTHPRXDateFormatter.h"

#include "Common/NSDate+VKTAdditions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/Foundation/Assertions.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

const QString hprxNilDateText = u"0001-12-30T00:00:00Z"_s;

// The pattern of the 12-hour fall-back (Qt's marker of the day period is "AP").
const QString hprxTwelveHourPattern = u"yyyy'-'MM'-'dd'T'hh':'mm':'ss AP"_s;

// \a text read whole in \a pattern, whose date and time are split at its "'T'": the date and the
// time of day are read apart and joined in \a zone, so a time in a zone's daylight-saving gap is
// not moved.
QDateTime hprxParse(const QString &text, const QString &pattern, const QTimeZone &zone)
{
    const qsizetype split = pattern.indexOf(u"'T'"_s);
    const qsizetype textSplit = text.indexOf(u'T');
    if (split < 0 || textSplit < 0)
        return {};
    const QLocale c = QLocale::c();
    const QDate date = c.toDate(text.left(textSplit), pattern.left(split));
    const QTime time = c.toTime(text.mid(textSplit + 1), pattern.mid(split + 3));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, zone);
}

} // namespace

VKTHPRXDateFormatter::VKTHPRXDateFormatter(const VKTHPRXDefinition &definition)
    : m_definition(definition)
{ }

QString VKTHPRXDateFormatter::stringFromDate(const QDateTime &date) const
{
    if (date == VKTAdditions::vkt_nilDate()) {
        TAVREL_ASSERT(m_definition.HPRXVersion() == VKTHPRXDefinition::version21
                          || m_definition.HPRXVersion() == VKTHPRXDefinition::version22,
                      u"Unsupported HPRX version. Please check if date format still valid."_s);
        return hprxNilDateText;
    }
    return QLocale::c().toString(date.toUTC(), m_definition.HPRXDateFormat());
}

QDateTime VKTHPRXDateFormatter::dateFromString(const QString &text) const
{
    if (text == hprxNilDateText)
        return VKTAdditions::vkt_nilDate();
    const QTimeZone utc = QTimeZone::utc();
    if (QDateTime date = hprxParse(text, m_definition.HPRXDateFormat(), utc); date.isValid())
        return date;
    for (const QString &pattern : m_definition.oldDateFormats())
        if (QDateTime date = hprxParse(text, pattern, utc); date.isValid())
            return date;
    return hprxParse(text, hprxTwelveHourPattern, QTimeZone::systemTimeZone());
}

bool VKTHPRXDateFormatter::setLocale(const QString &, Platform::Error *error)
{
    const QString reason = u"Setting locale on VKTHPRXDateFormatter not allowed"_s;
    return Platform::setError(
        error,
        Platform::Error(VKTErrorDomain, 0,
                        { { Platform::LocalizedDescriptionKey, reason },
                          { Platform::LocalizedFailureReasonErrorKey, reason } }));
}

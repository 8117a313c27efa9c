#pragma once

#include "Platform/Foundation/Error.h"
#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"

#include <QDateTime>
#include <QString>

/*!
    \brief The dates of an HPRX file: written in the version's pattern in UTC with the C locale
    (2.x: "yyyy-MM-dd'T'HH:mm:ss'Z'"), read in that pattern, then in each older pattern of the
    version (UTC as well), then in the 12-hour form "yyyy-MM-dd'T'hh:mm:ss AM/PM" in the system's
    time zone. Reading is strict: a text that does not match a pattern whole gives no date.

    The missing-date placeholder is written "0001-12-30T00:00:00Z" (2.1 and 2.2 only) and read
    back as that placeholder.

    \note One thread at a time.
*/
class VKTHPRXDateFormatter
{
public:
    explicit VKTHPRXDateFormatter(const VKTHPRXDefinition &definition);

    const VKTHPRXDefinition &HPRXDefinition() const { return m_definition; }

    QString stringFromDate(const QDateTime &date) const;
    // Nothing (an invalid date) when no pattern matches.
    QDateTime dateFromString(const QString &text) const;

    // The locale is fixed: always refused with "Setting locale on VKTHPRXDateFormatter not
    // allowed".
    bool setLocale(const QString &localeIdentifier, Platform::Error *error = nullptr);

private:
    VKTHPRXDefinition m_definition;
};

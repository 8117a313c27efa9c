#pragma once

// The local time zone of a test's dates (the TZ variable), restored afterwards.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

class LocalTimeZone
{
public:
    explicit LocalTimeZone(const char *zone)
        : m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~LocalTimeZone()
    {
        if (m_previous.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_previous);
        ::tzset();
    }
    LocalTimeZone(const LocalTimeZone &) = delete;
    LocalTimeZone &operator=(const LocalTimeZone &) = delete;

private:
    QByteArray m_previous;
};

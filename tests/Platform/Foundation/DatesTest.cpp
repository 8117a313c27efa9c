// Reference-date conversions: the fixed points the data relies on (the reference date itself,
// the distant past and future), sub-second values and values before the reference date, invalid
// input, and Gregorian components in GMT and in a local zone with daylight saving, both ways.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Dates.h"

#include <QByteArray>
#include <QLocale>

#include <cmath>
#include <ctime>

using namespace Platform;
using namespace Platform::Dates;
using namespace Qt::StringLiterals;

namespace {

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

TEST(Dates, FixedPoints)
{
    EXPECT_EQ(referenceDate(), utc(2001, 1, 1));
    EXPECT_EQ(toReferenceSeconds(utc(2001, 1, 1)), 0.0);
    EXPECT_EQ(toReferenceSeconds(utc(1970, 1, 1)), -978307200.0);
    EXPECT_EQ(distantFuture(), utc(4001, 1, 1));
    // Julian 1 January 1 is two days before the proleptic Gregorian 1 January 1.
    EXPECT_EQ(distantPast(), utc(1, 1, 1).addDays(-2));
    EXPECT_EQ(toReferenceSeconds(distantPast()), DistantPastReferenceSeconds);
    EXPECT_EQ(toReferenceSeconds(distantFuture()), DistantFutureReferenceSeconds);
}

struct SecondsCase
{
    const char *name;
    double seconds;
    QDateTime date;
};

class DatesSeconds : public ::testing::TestWithParam<SecondsCase>
{
};

TEST_P(DatesSeconds, ConvertsBothWays)
{
    EXPECT_EQ(fromReferenceSeconds(GetParam().seconds), GetParam().date);
    EXPECT_EQ(fromReferenceSeconds(GetParam().seconds).timeSpec(), Qt::UTC);
    EXPECT_DOUBLE_EQ(toReferenceSeconds(GetParam().date), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DatesSeconds,
    ::testing::Values(SecondsCase { "OneDay", 86400, utc(2001, 1, 2) },
                      SecondsCase { "Milliseconds", 1.25, utc(2001, 1, 1, 0, 0, 1, 250) },
                      SecondsCase { "BeforeReference", -0.5, utc(2000, 12, 31, 23, 59, 59, 500) },
                      SecondsCase { "LeapDay", 730857600, utc(2024, 2, 29) }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Dates, InvalidInput)
{
    EXPECT_FALSE(fromReferenceSeconds(std::nan("")).isValid());
    EXPECT_FALSE(fromReferenceSeconds(INFINITY).isValid());
    EXPECT_FALSE(fromReferenceSeconds(1e300).isValid());
    EXPECT_TRUE(std::isnan(toReferenceSeconds(QDateTime())));
    EXPECT_EQ(gregorianComponents(QDateTime(), Zone::GMT), GregorianComponents());
    EXPECT_FALSE(dateFromGregorianComponents({ 2023, 2, 29, 0, 0, 0, 0, 0 }, Zone::GMT).isValid());
    EXPECT_FALSE(dateFromGregorianComponents({ 2023, 1, 1, 24, 0, 0, 0, 0 }, Zone::GMT).isValid());
}

TEST(Dates, MediumDatesFollowTheDefaultLocale)
{
    const QLocale saved;
    struct Case
    {
        const char *locale;
        QString expected;
    };
    // Noon UTC: the same day in every zone the tests run in.
    const QDateTime date = utc(2024, 1, 15, 12);
    for (const Case &c :
         { Case { "en_US", u"Jan 15, 2024"_s }, Case { "de_DE", u"15.01.2024"_s } }) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(mediumDateString(date), c.expected);
    }
    QLocale::setDefault(saved);
    EXPECT_EQ(mediumDateString(QDateTime()), QString());
}

TEST(Dates, MediumDatesShowTheDayOfTheLocalZone)
{
    const QLocale savedLocale;
    const QByteArray savedZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    QLocale::setDefault(QLocale(u"en_US"_s));
    // Late evening in UTC is the next morning in Tokyo and the same afternoon in New York; the
    // zone changes while the formatter is in use.
    const QDateTime date = utc(2024, 1, 15, 23, 30);
    struct Case
    {
        const char *zone;
        QString expected;
    };
    for (const Case &c :
         { Case { "UTC", u"Jan 15, 2024"_s }, Case { "Asia/Tokyo", u"Jan 16, 2024"_s },
           Case { "America/New_York", u"Jan 15, 2024"_s } }) {
        SCOPED_TRACE(c.zone);
        qputenv("TZ", c.zone);
        tzset();
        EXPECT_EQ(mediumDateString(date),
                  QLocale().toString(date.toLocalTime().date(), u"MMM d, yyyy"_s));
        EXPECT_EQ(mediumDateString(date), c.expected);
    }
    if (hadZone)
        qputenv("TZ", savedZone);
    else
        qunsetenv("TZ");
    tzset();
    QLocale::setDefault(savedLocale);
}

TEST(Dates, NowIsCloseToQtsClock)
{
    const double now = nowReferenceSeconds();
    const double qt = toReferenceSeconds(QDateTime::currentDateTimeUtc());
    EXPECT_LT(std::fabs(now - qt), 5.0);
}

TEST(Dates, GregorianComponentsInGMT)
{
    // 2024-02-29 is a Thursday: weekday 5 when Sunday is 1.
    const QDateTime date = utc(2024, 2, 29, 23, 30, 15, 125);
    const GregorianComponents expected { 2024, 2, 29, 23, 30, 15, 125, 5 };
    EXPECT_EQ(gregorianComponents(date, Zone::GMT), expected);
    EXPECT_EQ(dateFromGregorianComponents(expected, Zone::GMT), date);
    EXPECT_EQ(gregorianComponents(utc(2023, 1, 1), Zone::GMT).weekday, 1) << "a Sunday";
    EXPECT_EQ(gregorianComponents(utc(2023, 1, 7), Zone::GMT).weekday, 7) << "a Saturday";
}

// Runs the body with TZ set, restoring the previous zone afterwards.
class LocalZone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = qgetenv("TZ");
        m_hadZone = qEnvironmentVariableIsSet("TZ");
        // A POSIX rule rather than a zone name, so that no time-zone database is needed: Central
        // European Time with summer time from the last Sunday of March to that of October.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
    }
    void TearDown() override
    {
        if (m_hadZone)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_saved;
    bool m_hadZone = false;
};

TEST_F(LocalZone, ComponentsFollowDaylightSaving)
{
    // Winter: UTC+1; summer: UTC+2.
    EXPECT_EQ(gregorianComponents(utc(2024, 1, 15, 12), Zone::Local).hour, 13);
    EXPECT_EQ(gregorianComponents(utc(2024, 7, 15, 12), Zone::Local).hour, 14);
    const GregorianComponents lateEvening = gregorianComponents(utc(2024, 7, 15, 23), Zone::Local);
    EXPECT_EQ(lateEvening.day, 16) << "crosses midnight locally";
    EXPECT_EQ(lateEvening.hour, 1);
    EXPECT_EQ(lateEvening.weekday, 3) << "Tuesday";
    EXPECT_EQ(dateFromGregorianComponents({ 2024, 7, 16, 1, 0, 0, 0, 0 }, Zone::Local),
              utc(2024, 7, 15, 23));
}

} // namespace

// The date detector: a text is a date only as a whole (trimmed), in each of the forms it reads,
// with the current locale's short format and month names (English ones as well); days a month
// lacks and dates with more text around them are none.

#include "TestSupport/TavrelTest.h"

#include "Platform/Text/DateDetector.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

class DateDetectorTest : public ::testing::Test
{
protected:
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_F(DateDetectorTest, ATextIsADateOnlyAsAWhole)
{
    struct Case
    {
        QLocale locale;
        QString text;
        QDate date;
    };
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const Case cases[] = {
        { us, u"2024-03-05"_s, QDate(2024, 3, 5) },
        { us, u"  2024-03-05 "_s, QDate(2024, 3, 5) },
        // The short format, its two-digit year in the century around now.
        { us, u"3/5/24"_s, QDate(2024, 3, 5) },
        { us, u"3/5/85"_s, QDate(1985, 3, 5) },
        { us, u"3/5/2024"_s, QDate(2024, 3, 5) },
        { us, u"5.3.2024"_s, QDate(2024, 3, 5) },
        { us, u"5 March 2024"_s, QDate(2024, 3, 5) },
        { us, u"March 5, 2024"_s, QDate(2024, 3, 5) },
        { german, u"05.03.24"_s, QDate(2024, 3, 5) },
        { german, u"5 März 2024"_s, QDate(2024, 3, 5) },
        { german, u"5 March 2024"_s, QDate(2024, 3, 5) },
        // None: a day the month lacks, a thirteenth month, more than the date, no date at all.
        { us, u"2024-02-30"_s, QDate() },
        { us, u"12.13.2024"_s, QDate() },
        { us, u"2024-03-05 notes"_s, QDate() },
        { us, u"12"_s, QDate() },
        { us, QString(), QDate() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        const std::optional<QDate> found = Platform::DateDetector::dateOfText(c.text);
        if (c.date.isValid())
            EXPECT_EQ(found, c.date);
        else
            EXPECT_FALSE(found.has_value());
    }
}

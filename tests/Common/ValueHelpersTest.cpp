// Placeholder dates: the no-date placeholder is checked against its count of seconds from the
// reference date (the Julian-calendar reading of 30 December of year 1, two days apart from a
// proleptic Gregorian reading), both placeholders compare equal, and the valid range is a table
// of the boundary years in the current time zone.

#include "Common/NSDate+VKTAdditions.h"
#include "Platform/Foundation/Dates.h"
#include "TestSupport/TavrelTest.h"

namespace {

TEST(NSDateVKTAdditions, PlaceholdersAreTheSameInstant)
{
    EXPECT_DOUBLE_EQ(Platform::Dates::toReferenceSeconds(VKTAdditions::vkt_nilDate()),
                     -63082713600.0);
    EXPECT_EQ(VKTAdditions::vkt_nilDate(), VKTAdditions::vkt_corruptedNilDate());
    EXPECT_EQ(VKTAdditions::vkt_validDate().toSecsSinceEpoch(), 0);
    EXPECT_FALSE(VKTAdditions::vkt_isValid(VKTAdditions::vkt_nilDate()));
}

struct YearCase
{
    const char *name;
    int year, month, day;
    bool valid;
};

class ValidDateTest : public ::testing::TestWithParam<YearCase>
{
};

TEST_P(ValidDateTest, YearsFrom1970Through2050AreValid)
{
    const YearCase &c = GetParam();
    // Noon local time keeps the day (and so the year) whatever the time zone.
    const QDateTime date(QDate(c.year, c.month, c.day), QTime(12, 0), Qt::LocalTime);
    EXPECT_EQ(VKTAdditions::vkt_isValid(date), c.valid);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValidDateTest,
                         ::testing::Values(YearCase { "LastOf1969", 1969, 12, 31, false },
                                           YearCase { "FirstOf1970", 1970, 1, 1, true },
                                           YearCase { "LastOf2050", 2050, 12, 31, true },
                                           YearCase { "FirstOf2051", 2051, 1, 1, false }),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

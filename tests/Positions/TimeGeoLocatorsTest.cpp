// The time and geographic locators: time ranges relate exactly as fractions and measure in
// milliseconds, an invalid stored time counts as 0 s instead of NaN, and geographic points only
// sort, with an equality that tolerates tiny differences and a hash consistent with it.

#include "TestSupport/TavrelTest.h"

#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTGeoLocatorEdge.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Positions/VKTTimeLocatorEdge.h"

#include <QHash>
#include <QLocale>

using namespace Qt::StringLiterals;
using Platform::MediaTime;
using Platform::MediaTimeRange;

namespace {

// Both times share one timescale, and the default of 1 makes the arguments whole seconds. With
// 600, timeLocator(300, 1200, 600) starts at 0.5 s and lasts 2 s.
VKTTimeLocator timeLocator(qint64 start, qint64 duration, qint32 timescale = 1)
{
    return VKTTimeLocator(
        MediaTimeRange(MediaTime::make(start, timescale), MediaTime::make(duration, timescale)));
}

// The last five constructor arguments are the same for each point, so differences between two of
// these locators come from the coordinates alone.
VKTGeoLocator geoLocator(double latitude, double longitude)
{
    return VKTGeoLocator(latitude, longitude, 100, 1, 0, 500, 45);
}

} // namespace

// Starts and durations are whole seconds. The expected answers are those of the receiver asked
// about the other range, so the opposite direction needs a row of its own, as "Before" and "After"
// show.
struct TimeRelationCase
{
    const char *name;
    qint64 receiverStart, receiverDuration, otherStart, otherDuration;
    bool startsBefore, endsAfter, encloses, equivalent, overlapsAtStart, overlapsAtEnd;
    VKTComparisonResult distance;
};

class TimeRelations : public ::testing::TestWithParam<TimeRelationCase>
{
};

TEST_P(TimeRelations, AnswerTheDocumentedResults)
{
    const TimeRelationCase &c = GetParam();
    const VKTTimeLocator r = timeLocator(c.receiverStart, c.receiverDuration);
    const VKTTimeLocator o = timeLocator(c.otherStart, c.otherDuration);
    EXPECT_EQ(r.startsBefore(&o), c.startsBefore);
    EXPECT_EQ(r.endsAfter(&o), c.endsAfter);
    EXPECT_EQ(r.enclosesLocator(&o), c.encloses);
    EXPECT_EQ(r.isEquivalentToLocator(&o), c.equivalent);
    EXPECT_EQ(r.overlapsAtLocatorStart(&o), c.overlapsAtStart);
    EXPECT_EQ(r.overlapsAtLocatorEnd(&o), c.overlapsAtEnd);
    const VKTComparisonResult d = r.distanceToLocator(&o);
    EXPECT_EQ(d.order, c.distance.order);
    EXPECT_EQ(d.distance, c.distance.distance);
}

// "Before" ends at 10 s and the other starts at 12 s, hence order -1 and 2000 ms. "Touching" ends
// exactly where the other starts: the gap is 0 ms, yet the order stays -1 and no overlap is
// reported. "Enclosing" holds 2 to 5 s strictly inside 0 to 10 s and so overlaps at both ends,
// while "Same" encloses and is equivalent but overlaps at neither. The names become part of the
// test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeRelations,
    ::testing::Values(
        TimeRelationCase {
            "Before", 0, 10, 12, 3, true, false, false, false, false, false, { -1, 2000 } },
        TimeRelationCase {
            "After", 12, 3, 0, 10, false, true, false, false, false, false, { 1, 2000 } },
        TimeRelationCase {
            "Overlapping", 0, 10, 5, 10, true, false, false, false, true, false, { 0, 0 } },
        TimeRelationCase {
            "Touching", 0, 10, 10, 2, true, false, false, false, false, false, { -1, 0 } },
        TimeRelationCase {
            "Enclosing", 0, 10, 2, 3, true, true, true, false, true, true, { 0, 0 } },
        TimeRelationCase { "Same", 4, 2, 4, 2, false, false, true, true, false, false, { 0, 0 } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TimeLocator, ComparesExactlyAndRoundsMillisecondsHalfAway)
{
    const VKTTimeLocator a(MediaTimeRange(MediaTime::make(600, 600), MediaTime::make(600, 600)));
    const VKTTimeLocator b(
        MediaTimeRange(MediaTime::make(1000, 1000), MediaTime::make(1000, 1000)));
    // 600/600 and 1000/1000 are both exactly 1 s, so the ranges are equivalent. isEqual still
    // tells them apart, because it goes by the stored numbers and not by the time they amount to.
    EXPECT_TRUE(a.isEquivalentToLocator(&b));
    EXPECT_FALSE(a.isEqual(&b));
    // 2.5 ms after the end rounds away from zero.
    const VKTTimeLocator near(MediaTimeRange(MediaTime::make(5, 2000), MediaTime::make(1, 1)));
    // An empty range at 0 s, so the gap to the start of near is 5/2000 s = 2.5 ms. Truncation or
    // rounding half to even would give 2 instead of 3.
    const VKTTimeLocator before = timeLocator(0, 0);
    EXPECT_EQ(before.distanceToLocator(&near), VKTComparisonResultMake(-1, 3));
    // Seen from the later range the distance is the same and the sign moves into the order.
    EXPECT_EQ(near.distanceToLocator(&before), VKTComparisonResultMake(1, 3));
}

TEST(TimeLocator, AnInvalidTimescaleCountsAsZeroSeconds)
{
    // Stored records are read as they stand: a timescale of 0 makes an invalid media time.
    const VKTTimeLocator broken(MediaTimeRange(MediaTime(50, 0, MediaTime::Valid, 0),
                                               MediaTime(5, 1, MediaTime::Valid, 0)));
    // The accessors return the stored numbers untouched; the invalid time is replaced by 0 s only
    // where seconds are worked out.
    EXPECT_EQ(broken.startTimeValue(), 50);
    EXPECT_EQ(broken.startTimeScale(), 0);
    const VKTTimeLocator later = timeLocator(8, 1);
    // The start counts as 0 s and the duration is 5/1 s, so the range ends at 5 s. The later one
    // starts at 8 s, which leaves 3 s = 3000 ms.
    const VKTComparisonResult d = broken.distanceToLocator(&later);
    EXPECT_EQ(d.order, -1);
    EXPECT_EQ(d.distance, 3000u);
    EXPECT_TRUE(broken.startsBefore(&later));
    // Edges apply the same rule as the locator: 0 s against 8 s. A NaN here would make every
    // ordered comparison false.
    EXPECT_EQ(broken.startEdge()->compare(*later.startEdge()), -1);
    EXPECT_TRUE(broken.description().endsWith(u" (0.000000 - 5.000000)"_s))
        << broken.description().toStdString();
}

TEST(TimeLocator, ZeroSizeMergeSetAndHash)
{
    // A duration without the Valid flag has no size, just like a valid duration of 0.
    EXPECT_TRUE(
        VKTTimeLocator(MediaTimeRange(MediaTime::make(3, 1), MediaTime(0, 0, 0, 0))).hasZeroSize());
    EXPECT_TRUE(timeLocator(3, 0, 600).hasZeroSize());
    const VKTTimeLocator a = timeLocator(2, 2);
    const VKTTimeLocator b = timeLocator(3, 6);
    // The merge spans from the earlier start to the later end: 2 to 4 s with 3 to 9 s gives 2 to 9
    // s, which is start 2 and duration 7.
    const auto merged = a.mergeWithLocator(&b);
    ASSERT_TRUE(merged);
    EXPECT_TRUE(
        merged->isEquivalentToLocator(std::make_unique<VKTTimeLocator>(timeLocator(2, 7)).get()));
    const VKTTextLocator text(VKTNaturalRange { 0, 1 });
    // Another kind of locator is a normal "no merge" answer here, whereas the relation on the next
    // line throws for it.
    EXPECT_EQ(a.mergeWithLocator(&text), nullptr);
    EXPECT_THROW((void)a.startsBefore(&text), Platform::Exception);

    VKTTimeLocator c = timeLocator(300, 1200, 600);
    // Setting a locator's own range must leave it whole and must not reduce 300/600 to a smaller
    // fraction, since equality and hash depend on the stored numbers.
    c.setTimeRange(c.timeRange());
    EXPECT_EQ(c.startTimeValue(), 300);
    EXPECT_EQ(c.durationTimeScale(), 600);
    // Start value, duration value and both timescales are combined by XOR. Equal timescales cancel
    // each other, so this is the same as 300 ^ 1200.
    EXPECT_EQ(c.hash(), size_t(300 ^ 1200 ^ 600 ^ 600));
    EXPECT_EQ(timeLocator(0, 0, -2).hash(), size_t(quint64(qint64(-2)) ^ quint64(qint64(-2))));
    EXPECT_TRUE(c.copy()->isEqual(&c));
    EXPECT_TRUE(c.isSuitableForAgreement());
}

TEST(GeoLocator, OnlySortsAndNeverLiesWithAnything)
{
    const VKTGeoLocator west = geoLocator(50, 8);
    const VKTGeoLocator east = geoLocator(50, 9);
    // The latitudes are equal, so the longitude decides: 8 before 9.
    EXPECT_TRUE(west.startsBefore(&east));
    EXPECT_FALSE(east.startsBefore(&west));
    EXPECT_TRUE(east.endsAfter(&west));
    // Latitude is compared first: 49 sorts before 50 although the longitude 90 is larger than 8.
    EXPECT_TRUE(geoLocator(49, 90).startsBefore(&west));
    for (const VKTLocator *other :
         { static_cast<const VKTLocator *>(&east), static_cast<const VKTLocator *>(&west) }) {
        // The loop also passes west itself, so even the identical point is neither enclosed nor
        // equivalent. Code that needs to know whether two points are the same has to use isEqual.
        EXPECT_FALSE(west.enclosesLocator(other));
        EXPECT_FALSE(west.isEquivalentToLocator(other));
        EXPECT_FALSE(west.overlapsAtLocatorStart(other));
        EXPECT_FALSE(west.overlapsAtLocatorEnd(other));
        EXPECT_FALSE(west.cooccursLocator(other));
        EXPECT_FALSE(west.isEnclosedByLocator(other));
        // The order -3 lies outside the -1, 0 and 1 that time ranges give, so it can't be mistaken
        // for "before", "overlapping" or "after".
        EXPECT_EQ(west.distanceToLocator(other), VKTComparisonResultMake(-3, 0));
    }
    // Without testing the other's kind.
    const VKTTextLocator text(VKTNaturalRange { 0, 1 });
    EXPECT_FALSE(west.cooccursLocator(&text));
    EXPECT_FALSE(west.hasZeroSize());
    // Sorting has to read the other's coordinates, so a locator of another kind is an error here,
    // unlike in the relations with a fixed answer.
    EXPECT_THROW((void)west.startsBefore(&text), Platform::Exception);
    EXPECT_EQ(west.compare(east), -1);
    // Edges ignore the longitude: 8 and 9 compare as equal because both latitudes are 50. The next
    // check differs in latitude, 1 against 50, and gives -1.
    EXPECT_EQ(west.startEdge()->compare(*east.startEdge()), 0);
    EXPECT_EQ(geoLocator(1, 0).endEdge()->compare(*west.startEdge()), -1);
    EXPECT_FALSE(west.isSuitableForAgreement());
}

TEST(GeoLocator, EqualWithinTheToleranceAndHashedAlike)
{
    const VKTGeoLocator a(52.5, 13.25, 100, 2, 10, 500, 45);
    const VKTGeoLocator b(52.500001, 13.25, 100, 2, 10, 500, 45);
    EXPECT_TRUE(a.isEqual(&b));
    // Objects that count as equal must share a hash, or a hash container would miss one when asked
    // for the other.
    EXPECT_EQ(a.hash(), b.hash());
    // Across a whole number, where truncating the doubles would split them.
    const VKTGeoLocator c(-0.000001, 0.999999, 99.999999, 2, 0, 1, 1);
    const VKTGeoLocator d(0.000001, 1.000001, 100.000001, 2, 0, 1, 1);
    // The first three values differ by 0.000002 each. Truncated, the longitudes would become 0 and
    // 1 and the third values 99 and 100, so the hash can't be built that way.
    EXPECT_TRUE(c.isEqual(&d));
    EXPECT_EQ(c.hash(), d.hash());
    QHash<size_t, int> byHash;
    byHash.insert(c.hash(), 1);
    EXPECT_TRUE(byHash.contains(d.hash()));
    EXPECT_FALSE(
        a.isEqual(std::make_unique<VKTGeoLocator>(52.5, 13.25, 100, 3, 10, 500, 45).get()));
    // A difference of 0.0001 in the fifth argument is already too large to count as equal.
    EXPECT_FALSE(
        a.isEqual(std::make_unique<VKTGeoLocator>(52.5, 13.25, 100, 2, 10.0001, 500, 45).get()));
    EXPECT_TRUE(a.copy()->isEqual(&a));
}

struct DegreesCase
{
    const char *name;
    double latitude;
    double longitude;
    const char16_t *expected;
};

class GeoDegreesMinutesSeconds : public ::testing::TestWithParam<DegreesCase>
{
};

TEST_P(GeoDegreesMinutesSeconds, FormatsBothCoordinates)
{
    // A default-constructed QLocale takes on the current default, which is what has to be put back
    // afterwards.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString text = VKTGeoLocator::localizedDegreesMinutesSecondsStringForLatitude(
        GetParam().latitude, GetParam().longitude);
    // The default locale belongs to the whole process; left changed, it would alter the output of
    // tests that run later.
    QLocale::setDefault(saved);
    EXPECT_EQ(text, QString::fromUtf16(GetParam().expected));
}

// The sign goes into the letter: -13.25 gives 13 degrees 15 minutes W, and a longitude of 0 gives
// E. For -33.8568, 0.8568 * 60 = 51.408 minutes and 0.408 * 60 = 24.48 seconds, shown as 24.5. In
// the second case 0.99999999 degrees leaves 59.999964 seconds: the whole part stays 59 while the
// tenths digit is that of the rounded 60.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeoDegreesMinutesSeconds,
    ::testing::Values(
        DegreesCase { "NorthWest", 52.5, -13.25,
                      u"52\u00B0 30\u2032 00.0\u2033 N 13\u00B0 15\u2032 00.0\u2033 W" },
        DegreesCase { "TenthsFromTheRoundedValue", 0.99999999, 0,
                      u"0\u00B0 59\u2032 59.0\u2033 N 0\u00B0 00\u2032 00.0\u2033 E" },
        DegreesCase { "SouthEast", -33.8568, 151.2153,
                      u"33\u00B0 51\u2032 24.5\u2033 S 151\u00B0 12\u2032 55.1\u2033 E" }),
    [](const auto &info) { return std::string(info.param.name); });

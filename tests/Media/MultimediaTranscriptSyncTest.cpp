// Where the playhead stands among a transcript's timestamps (the text editor is moved to that
// place), and which time a place between two timestamps of the text stands for.
#include "Media/VKTMultimediaTranscriptSync.h"

#include "TestSupport/TavrelTest.h"

#include <cmath>
#include <limits>

namespace {

namespace Sync = VKTMultimediaTranscriptSync;
// Stands for a time that is not known. The cases using it expect a plain number back, because NaN
// would spread through any arithmetic on a position.
constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

TEST(MultimediaTranscriptSyncTest, PlayheadFindsItsTimestampsAndItsShareOfTheWay)
{
    // The previous and next values are indexes into the starts in the order given, empty where
    // there is no timestamp on that side. The position is the share of the way between the two,
    // from 0 to 1.
    struct Row
    {
        const char *what;
        double t;
        QList<std::optional<double>> starts;
        double end;
        std::optional<qsizetype> previous;
        std::optional<qsizetype> next;
        double position;
    };
    // A missing neighbour is replaced by an end of the medium: 5 s lies half-way from 0 to 10, and
    // 40 s half-way from 20 to 60. In the list out of order, 15 s lies between index 1 (10 s) and
    // index 0 (20 s).
    const QList<Row> rows {
        { "before the first: from the start of the medium", 5, { 10.0, 20.0 }, 60, {}, 0, 0.5 },
        { "between two", 15, { 10.0, 20.0 }, 60, 0, 1, 0.5 },
        { "on a timestamp: it is the one before", 20, { 10.0, 20.0 }, 60, 1, {}, 0.0 },
        { "after the last: to the end of the medium", 40, { 10.0, 20.0 }, 60, 1, {}, 0.5 },
        { "out of order: the nearest on either side", 15, { 20.0, 10.0, 30.0 }, 60, 1, 0, 0.5 },
        { "equal starts: the one met first", 15, { 10.0, 10.0, 20.0 }, 60, 0, 2, 0.5 },
        { "equal next starts: the one met first", 5, { 10.0, 10.0 }, 60, {}, 0, 0.5 },
        // The last timestamp at the very end, and no duration yet: a span of no length.
        { "last timestamp at the end", 60, { 10.0, 60.0 }, 60, 1, {}, 0.0 },
        { "no duration yet", 30, { 10.0 }, 0, 0, {}, 0.0 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<Sync::Place> place = Sync::placeAtTime(row.t, row.starts, 0, row.end);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->previous, row.previous);
        EXPECT_EQ(place->next, row.next);
        // Checked by itself, so that a division by an empty span shows up as such and not only as
        // a wrong share.
        EXPECT_FALSE(std::isnan(place->position));
        EXPECT_DOUBLE_EQ(place->position, row.position);
    }
    EXPECT_FALSE(Sync::placeAtTime(5, {}, 0, 60)) << "no timestamps: nothing to move to";
    EXPECT_FALSE(Sync::placeAtTime(15, { 10.0, std::nullopt, 20.0 }, 0, 60))
        << "a timestamp without a time in this medium stops the update";
}

TEST(MultimediaTranscriptSyncTest, SharesOfNoSpanAreZeroAndStayWithinTheSpan)
{
    // An empty span would be 0 / 0; the share is defined as 0 instead.
    EXPECT_EQ(Sync::positionBetween(10, 10, 10), 0.0);
    EXPECT_EQ(Sync::positionBetween(10, 20, 10), 0.0) << "a span turned round";
    EXPECT_EQ(Sync::positionBetween(NotANumber, 0, 10), 0.0);
    EXPECT_EQ(Sync::positionBetween(5, 0, NotANumber), 0.0);
    // Times beyond the span are held at its ends: 15 in 0 to 10 gives 1, and -5 gives 0.
    EXPECT_EQ(Sync::positionBetween(15, 0, 10), 1.0);
    EXPECT_EQ(Sync::positionBetween(-5, 0, 10), 0.0);
}

TEST(MultimediaTranscriptSyncTest, PlaceInTheTextGivesTheTimeBetweenItsTimestamps)
{
    struct Row
    {
        double fraction;
        double a;
        double b;
        double time;
    };
    // The share counts from the lower time, whichever comes first: 10 + 0.25 × 20 = 15. An unknown
    // time counts as 0, so half-way to 30 is 15.
    const QList<Row> rows {
        { 0.25, 10, 30, 15 },       { 0.25, 30, 10, 15 }, // locators in either order
        { -1, 10, 30, 10 },         { 2, 10, 30, 30 }, // fractions held within 0 … 1
        { NotANumber, 10, 30, 10 }, { 0.5, NotANumber, 30, 15 }, // no number: 0
    };
    for (const Row &row : rows)
        EXPECT_DOUBLE_EQ(Sync::timeBetween(row.fraction, row.a, row.b), row.time)
            << row.fraction << " of " << row.a << "…" << row.b;
}

} // namespace

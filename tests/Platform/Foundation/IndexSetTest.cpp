// Index sets: the cases were chosen where range bookkeeping goes wrong — adding next to a range
// (must merge), bridging two ranges, removing from the middle (must split), predecessor and
// successor searches from inside, between and outside the ranges, and shifting as rows are
// inserted and deleted (split at the shift point, overwritten indexes, indexes pushed below 0 or
// past the largest index). Sets are written in marker notation: "2-4 7" is {2, 3, 4, 7}.

#include "TestSupport/TavrelTest.h"

#include "ValuePrinters.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/IndexSet.h"

#include <QStringList>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// "2-4 7" -> {2, 3, 4, 7}; "" -> {}.
IndexSet parse(const char *text)
{
    IndexSet set;
    // Skipping empty parts makes "" an empty set, with no token that would be read as index 0.
    const QStringList parts = QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // Only non-negative indexes can be written this way. In "-5" the dash is found at position
        // 0, the empty text before it reads as 0, and the result would be the range 0 to 5.
        const qsizetype dash = part.indexOf(u'-');
        if (dash < 0) {
            set.addIndex(part.toLongLong());
        } else {
            const qint64 first = part.left(dash).toLongLong();
            const qint64 last = part.mid(dash + 1).toLongLong();
            // Range takes a start and a length, not an end. For "2-4" that is Range(2, 3), which
            // covers 2, 3 and 4.
            set.addIndexes(Range(first, last - first + 1));
        }
    }
    return set;
}

// Most tests below build both their input and their expected set with parse(), so a fault in it
// could cancel out. Here its result is compared with literal text instead.
TEST(IndexSet, ParseHelperKeepsRangesCanonical)
{
    EXPECT_EQ(parse("2-4 7").debugDescription(), u"(2-4, 7)"_s);
    EXPECT_EQ(parse("").debugDescription(), u"()"_s);
}

enum class Edit { AddRange, RemoveRange };

struct EditCase
{
    const char *name;
    const char *before;
    Edit edit;
    // Written as start and length, so { 3, 2 } means 3 and 4.
    Range range;
    const char *after;
    // The number of separate ranges the set may hold afterwards; touching ranges must have become
    // one.
    qsizetype rangeCount;
};

class IndexSetEdit : public ::testing::TestWithParam<EditCase>
{
};

TEST_P(IndexSetEdit, KeepsFewestRanges)
{
    const EditCase &c = GetParam();
    IndexSet set = parse(c.before);
    if (c.edit == Edit::AddRange)
        set.addIndexes(c.range);
    else
        set.removeIndexes(c.range);
    EXPECT_EQ(set, parse(c.after));
    // Checked apart from equality, so that the way the indexes are stored is pinned down as well
    // as which indexes there are.
    EXPECT_EQ(set.ranges().size(), c.rangeCount);
}

// In "AddBridgingTwo", { 3, 3 } covers 3 to 5 and closes the gap between 2 and 6. In "RemoveTail",
// { 8, 5 } reaches 12, past the end of the set, and only 8 and 9 go. In "RemoveAcrossRanges", { 2,
// 8 } covers 2 to 9, which trims the first range to 1, drops 5-7 and leaves 10-11.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexSetEdit,
    ::testing::Values(
        EditCase { "AddToEmpty", "", Edit::AddRange, { 3, 2 }, "3-4", 1 },
        EditCase { "AddAdjacentBefore", "5-7", Edit::AddRange, { 3, 2 }, "3-7", 1 },
        EditCase { "AddAdjacentAfter", "5-7", Edit::AddRange, { 8, 1 }, "5-8", 1 },
        EditCase { "AddBridgingTwo", "1-2 6-7", Edit::AddRange, { 3, 3 }, "1-7", 1 },
        EditCase { "AddSwallowingSeveral", "2 4 6 8", Edit::AddRange, { 1, 9 }, "1-9", 1 },
        EditCase { "AddInsideExisting", "1-9", Edit::AddRange, { 3, 2 }, "1-9", 1 },
        EditCase { "AddApart", "1-2 9", Edit::AddRange, { 5, 1 }, "1-2 5 9", 3 },
        EditCase { "AddEmptyRange", "1-2", Edit::AddRange, { 5, 0 }, "1-2", 1 },
        EditCase { "AddAtZero", "1-3", Edit::AddRange, { 0, 1 }, "0-3", 1 },
        EditCase { "RemoveMiddleSplits", "1-9", Edit::RemoveRange, { 4, 2 }, "1-3 6-9", 2 },
        EditCase { "RemoveHead", "1-9", Edit::RemoveRange, { 0, 3 }, "3-9", 1 },
        EditCase { "RemoveTail", "1-9", Edit::RemoveRange, { 8, 5 }, "1-7", 1 },
        EditCase {
            "RemoveAcrossRanges", "1-3 5-7 9-11", Edit::RemoveRange, { 2, 8 }, "1 10-11", 2 },
        EditCase { "RemoveWholeRange", "1-3 5-7", Edit::RemoveRange, { 5, 3 }, "1-3", 1 },
        EditCase { "RemoveInGap", "1-3 7-9", Edit::RemoveRange, { 4, 3 }, "1-3 7-9", 2 },
        EditCase { "RemoveEverything", "1-3 7-9", Edit::RemoveRange, { 0, 100 }, "", 0 }),
    [](const auto &info) { return std::string(info.param.name); });

enum class Search { LessThan, LessThanOrEqual, GreaterThan, GreaterThanOrEqual };

struct SearchCase
{
    const char *name;
    Search search;
    qint64 from;
    // NotFound where the set has no neighbour on the searched side.
    qint64 expected;
};

class IndexSetSearch : public ::testing::TestWithParam<SearchCase>
{
protected:
    // The set every search case runs on.
    const IndexSet set = parse("2-4 7 10-11");
};

TEST_P(IndexSetSearch, FindsNeighbour)
{
    const SearchCase &c = GetParam();
    // No case expects 0 and the set does not contain it, so a search that never assigned found
    // would fail.
    qint64 found = 0;
    switch (c.search) {
    case Search::LessThan:
        found = set.indexLessThanIndex(c.from);
        break;
    case Search::LessThanOrEqual:
        found = set.indexLessThanOrEqualToIndex(c.from);
        break;
    case Search::GreaterThan:
        found = set.indexGreaterThanIndex(c.from);
        break;
    case Search::GreaterThanOrEqual:
        found = set.indexGreaterThanOrEqualToIndex(c.from);
        break;
    }
    EXPECT_EQ(found, c.expected);
}

// The start of a search need not be a valid index. Negative values lie before every member, so
// going up from -3 gives 2 and going down from -5 gives NotFound. NotFound as a start lies after
// every member, so going down from it gives 11 and going up gives NotFound.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexSetSearch,
    ::testing::Values(SearchCase { "LessThanInsideRange", Search::LessThan, 4, 3 },
                      SearchCase { "LessThanRangeStart", Search::LessThan, 7, 4 },
                      SearchCase { "LessThanInGap", Search::LessThan, 9, 7 },
                      SearchCase { "LessThanFirst", Search::LessThan, 2, NotFound },
                      SearchCase { "LessThanZero", Search::LessThan, 0, NotFound },
                      SearchCase { "LessThanNegative", Search::LessThan, -5, NotFound },
                      SearchCase { "LessThanBeyondLast", Search::LessThan, 1000, 11 },
                      SearchCase { "LessThanNotFound", Search::LessThan, NotFound, 11 },
                      SearchCase { "LessOrEqualMember", Search::LessThanOrEqual, 7, 7 },
                      SearchCase { "LessOrEqualInGap", Search::LessThanOrEqual, 6, 4 },
                      SearchCase { "LessOrEqualBeforeFirst", Search::LessThanOrEqual, 1, NotFound },
                      SearchCase { "GreaterThanInsideRange", Search::GreaterThan, 2, 3 },
                      SearchCase { "GreaterThanRangeEnd", Search::GreaterThan, 4, 7 },
                      SearchCase { "GreaterThanInGap", Search::GreaterThan, 8, 10 },
                      SearchCase { "GreaterThanLast", Search::GreaterThan, 11, NotFound },
                      SearchCase { "GreaterThanNegative", Search::GreaterThan, -3, 2 },
                      SearchCase { "GreaterThanNotFound", Search::GreaterThan, NotFound, NotFound },
                      SearchCase { "GreaterOrEqualMember", Search::GreaterThanOrEqual, 10, 10 },
                      SearchCase { "GreaterOrEqualInGap", Search::GreaterThanOrEqual, 5, 7 },
                      SearchCase { "GreaterOrEqualPastLast", Search::GreaterThanOrEqual, 12,
                                   NotFound }),
    [](const auto &info) { return std::string(info.param.name); });

struct ShiftCase
{
    const char *name;
    const char *before;
    qint64 index;
    // A positive delta opens a gap at index, as inserted rows do. A negative one pulls the later
    // indexes down over the -delta positions just below index.
    qint64 delta;
    const char *after;
};

class IndexSetShift : public ::testing::TestWithParam<ShiftCase>
{
};

TEST_P(IndexSetShift, MovesIndexesFromPoint)
{
    const ShiftCase &c = GetParam();
    IndexSet set = parse(c.before);
    // Members from index upwards move by delta. With a negative delta, members from index + delta
    // up to index - 1 are lost first. For "1-6" with index 4 and delta -2, 2 and 3 go, 4 to 6
    // become 2 to 4, and 1 stays, which gives "1-4".
    set.shiftIndexesStartingAtIndex(c.index, c.delta);
    EXPECT_EQ(set, parse(c.after));
}

// In "DeletePastZeroDropsIndexes" the old 1 is overwritten, 3 would become -1 and is dropped, and
// 5 becomes 1, so the 1 that remains is the former 5. "DeleteHugeDelta" uses the smallest qint64,
// whose negation does not fit the type, so the shift must not depend on computing -delta.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexSetShift,
    ::testing::Values(ShiftCase { "InsertBeforeAll", "2-4 7", 0, 2, "4-6 9" },
                      ShiftCase { "InsertSplitsRange", "2-4", 3, 2, "2 5-6" },
                      ShiftCase { "InsertAfterAll", "2-4", 5, 3, "2-4" },
                      ShiftCase { "DeleteOneRow", "2 4", 3, -1, "3" },
                      ShiftCase { "DeleteJoinsRanges", "1-2 4-5", 4, -1, "1-4" },
                      ShiftCase { "DeleteOverwritesRange", "1-6", 4, -2, "1-4" },
                      ShiftCase { "DeleteKeepsLowerIndexes", "0 5", 3, -2, "0 3" },
                      ShiftCase { "DeletePastZeroDropsIndexes", "1 3 5", 2, -4, "1" },
                      ShiftCase { "DeleteHugeDelta", "1 3 5", 2, std::numeric_limits<qint64>::min(),
                                  "" },
                      ShiftCase { "ZeroDelta", "1-3", 2, 0, "1-3" },
                      ShiftCase { "EmptySet", "", 2, 5, "" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IndexSet, ShiftDropsIndexesPushedPastTheLargest)
{
    IndexSet set;
    set.addIndexes(Range(NotFound - 4, 4)); // the four largest indexes
    set.addIndex(3);
    // NotFound - 3 moves to NotFound - 1, the largest index. The two members above it would land
    // on or past NotFound and are dropped. NotFound - 4 and 3 lie below the shift point and stay.
    set.shiftIndexesStartingAtIndex(NotFound - 3, 2);
    IndexSet expected { 3 };
    expected.addIndexes(Range(NotFound - 4, 1));
    expected.addIndexes(Range(NotFound - 1, 1));
    EXPECT_EQ(set, expected);
    EXPECT_EQ(set.lastIndex(), NotFound - 1);
}

TEST(IndexSet, CountsAndMembership)
{
    const IndexSet set = parse("2-4 7 10-11");
    EXPECT_EQ(set.count(), 6);
    EXPECT_EQ(set.firstIndex(), 2);
    EXPECT_EQ(set.lastIndex(), 11);
    EXPECT_TRUE(set.containsIndex(7));
    EXPECT_FALSE(set.containsIndex(8));
    EXPECT_TRUE(set.containsIndexes(Range(2, 3)));
    // Range(2, 4) ends at 5, which is not a member; one missing index is enough for false.
    EXPECT_FALSE(set.containsIndexes(Range(2, 4)));
    EXPECT_TRUE(set.containsIndexes(parse("3 10-11")));
    EXPECT_FALSE(set.containsIndexes(parse("3 9")));
    // Range(5, 3) covers 5 to 7 and just touches 7, while Range(5, 2) stops at 6 inside the gap.
    // An empty range meets nothing, even when it starts on a member.
    EXPECT_TRUE(set.intersectsIndexesInRange(Range(5, 3)));
    EXPECT_FALSE(set.intersectsIndexesInRange(Range(5, 2)));
    EXPECT_FALSE(set.intersectsIndexesInRange(Range(7, 0)));

    const IndexSet empty;
    // An empty set answers NotFound rather than 0, because 0 is a valid index.
    EXPECT_EQ(empty.firstIndex(), NotFound);
    EXPECT_EQ(empty.lastIndex(), NotFound);
    EXPECT_EQ(empty.count(), 0);
}

// A range that is only partly covered counts with its overlap: starting at 3, the range 2-4 gives
// two indexes and not three.
TEST(IndexSet, CountInRangeClipsAtBothEnds)
{
    const IndexSet set = parse("2-4 7 10-11");
    EXPECT_EQ(set.countOfIndexesInRange(Range(3, 7)), 3); // 3, 4, 7: the range ends before 10
    EXPECT_EQ(set.countOfIndexesInRange(Range(3, 8)), 4); // and now takes 10 in
    EXPECT_EQ(set.countOfIndexesInRange(Range(0, 100)), 6);
    EXPECT_EQ(set.countOfIndexesInRange(Range(5, 2)), 0);
}

TEST(IndexSet, EnumeratesInBothOrdersAndStops)
{
    const IndexSet set = parse("2-3 7");
    QList<qint64> forward;
    set.enumerateIndexes([&](qint64 index, bool *) { forward.append(index); });
    EXPECT_EQ(forward, (QList<qint64> { 2, 3, 7 }));

    QList<qint64> reverse;
    set.enumerateIndexes([&](qint64 index, bool *) { reverse.append(index); },
                         IndexSet::Order::Reverse);
    EXPECT_EQ(reverse, (QList<qint64> { 7, 3, 2 }));

    QList<qint64> stopped;
    // The flag takes effect after the callback returns, so the index that sets it is still
    // delivered: 3 is in the list and 7 is not.
    set.enumerateIndexes([&](qint64 index, bool *stop) {
        stopped.append(index);
        *stop = index == 3;
    });
    EXPECT_EQ(stopped, (QList<qint64> { 2, 3 }));

    QList<Range> ranges;
    set.enumerateRanges([&](const Range &r, bool *) { ranges.append(r); },
                        IndexSet::Order::Reverse);
    // Reverse order applies to the sequence of ranges. Each one still has its lowest index as its
    // start, so the second is Range(2, 2), meaning 2 and 3.
    EXPECT_EQ(ranges, (QList<Range> { Range(7, 1), Range(2, 2) }));
}

// Removing is refused like adding, even though the set has nothing to remove. NotFound is refused
// as a member too, since searches return it for "no index". The final check shows that a refused
// call leaves the set as it was.
TEST(IndexSet, NegativeIndexesAreRefused)
{
    IndexSet set;
    EXPECT_THROW(set.addIndex(-1), InternalInconsistency);
    EXPECT_THROW(set.removeIndexes(Range(-2, 1)), InternalInconsistency);
    EXPECT_THROW(set.addIndexes(Range(NotFound, 1)), InternalInconsistency);
    EXPECT_TRUE(set.isEmpty());
}

struct UnionCase
{
    const char *name;
    const char *a;
    const char *b;
    const char *united;
};

class IndexSetUnion : public ::testing::TestWithParam<UnionCase>
{
};

TEST_P(IndexSetUnion, MergesSortedRanges)
{
    IndexSet set = parse(GetParam().a);
    // This overload takes a whole set instead of one range, so several ranges on both sides have
    // to be merged in one call.
    set.addIndexes(parse(GetParam().b));
    EXPECT_EQ(set, parse(GetParam().united));
    const IndexSet united = parse(GetParam().united);
    // The expected set was built piece by piece through parse(), so equal range lists mean that
    // the merge arrives at the same stored form.
    EXPECT_EQ(set.ranges(), united.ranges()) << "no adjacent ranges left unmerged";
}

// In "AdjacentPieces" each added index fills a gap, and eight single indexes become the one range
// 1-8. In "Overlapping", 3-11 joins 1-4 to 10-14, then 13-21 extends that and takes in 20, which
// gives 1-21, while 30 stays apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexSetUnion,
    ::testing::Values(UnionCase { "Interleaved", "1 5 9 13", "3 7 11 15", "1 3 5 7 9 11 13 15" },
                      UnionCase { "AdjacentPieces", "1 3 5 7", "2 4 6 8", "1-8" },
                      UnionCase { "Overlapping", "1-4 10-14 20", "3-11 13-21 30", "1-21 30" },
                      UnionCase { "IntoEmpty", "", "1 3 5", "1 3 5" },
                      UnionCase { "OneRange", "1 3 5", "2-4", "1-5" },
                      UnionCase { "Contained", "0-100", "3 5 7 9", "0-100" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IndexSet, RemoveSetAndEquality)
{
    IndexSet set = parse("1-10");
    // Every removed piece lies inside the single range 1-10, so one range is split into four: 1,
    // 3, 6-8 and 10.
    set.removeIndexes(parse("2 4-5 9"));
    EXPECT_EQ(set, parse("1 3 6-8 10"));
    // The two sets differ only in the last range, so a comparison that stopped when the shorter
    // list ended would miss it.
    EXPECT_NE(set, parse("1 3 6-8"));
    set.removeAllIndexes();
    // A set that has been emptied equals one that never held anything.
    EXPECT_EQ(set, IndexSet());
}

} // namespace

#include "Query/VKTResultIDs.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTMemo.h"
#include "Platform/ObjectStore/ManagedObject.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// IDs of \a count memos of one project store, in insertion order.
QList<Platform::ObjectID> memoIDs(ModelKitTest::ModelStores &stores, int count)
{
    QList<Platform::ObjectID> ids;
    for (int i = 0; i < count; ++i) {
        auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
        ids.append(memo->objectID());
    }
    return ids;
}

VKTResultIDs of(const QList<Platform::ObjectID> &all, std::initializer_list<int> picks)
{
    QList<Platform::ObjectID> ids;
    for (int pick : picks)
        ids.append(all.at(pick));
    return VKTResultIDs::fromList(ids);
}

} // namespace

TEST(ResultIDsTest, NoneDiffersFromEmptyAndBothCountAsEmptyInOperations)
{
    const VKTResultIDs none;
    EXPECT_TRUE(none.isNull());
    EXPECT_FALSE(VKTResultIDs::empty().isNull());
    EXPECT_NE(none, VKTResultIDs::empty());
    EXPECT_EQ(none.size(), 0);
    EXPECT_EQ(none.united(VKTResultIDs::empty()), VKTResultIDs::empty());
    EXPECT_EQ(VKTResultIDs::empty().subtracted(none), VKTResultIDs::empty());
}

TEST(ResultIDsTest, SetOperationsMergeSortedIDs)
{
    ModelKitTest::ModelStores stores;
    const auto ids = memoIDs(stores, 5);

    const VKTResultIDs a = of(ids, { 3, 0, 1, 1 });
    const VKTResultIDs b = of(ids, { 1, 4, 3 });
    EXPECT_EQ(a.size(), 3);
    EXPECT_TRUE(a.contains(ids[3]));
    EXPECT_FALSE(a.contains(ids[2]));
    EXPECT_EQ(a.united(b), of(ids, { 0, 1, 3, 4 }));
    EXPECT_EQ(a.intersected(b), of(ids, { 1, 3 }));
    EXPECT_EQ(a.subtracted(b), of(ids, { 0 }));
    EXPECT_TRUE(a.intersects(b));
    EXPECT_FALSE(of(ids, { 0 }).intersects(of(ids, { 2 })));
    EXPECT_EQ(a.toSet(), (QSet<Platform::ObjectID> { ids[0], ids[1], ids[3] }));
    // Removing nothing answers the same shared set.
    EXPECT_TRUE(a.subtracted(of(ids, { 2 })).isSameAs(a));
}

// IDs read in key order come sorted and distinct already; any other order, or a repeated ID
// next to itself, is sorted and made distinct.
TEST(ResultIDsTest, SetsMadeFromIDsInAnyOrderAreSortedAndDistinct)
{
    ModelKitTest::ModelStores stores;
    const auto ids = memoIDs(stores, 5);
    VKTResultIDs::Vector sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end(), &VKTResultIDs::lessThan);
    const struct
    {
        const char *name;
        std::vector<int> picks; // places in the sorted IDs
        std::vector<int> expected;
    } cases[] = {
        { "in order", { 0, 1, 3 }, { 0, 1, 3 } },
        { "repeated in order", { 0, 1, 1, 3 }, { 0, 1, 3 } },
        { "repeated last", { 0, 4, 4 }, { 0, 4 } },
        { "reversed", { 4, 3, 1 }, { 1, 3, 4 } },
        { "one", { 2 }, { 2 } },
        { "none", {}, {} },
    };
    for (const auto &each : cases) {
        VKTResultIDs::Vector picked;
        for (int pick : each.picks)
            picked.push_back(sorted[std::size_t(pick)]);
        const VKTResultIDs made = VKTResultIDs::fromVector(std::move(picked));
        ASSERT_EQ(made.size(), qsizetype(each.expected.size())) << each.name;
        qsizetype at = 0;
        for (const Platform::ObjectID &id : made)
            EXPECT_EQ(id, sorted[std::size_t(each.expected[std::size_t(at++)])]) << each.name;
    }
}

// Sets made from runs of one vector (also of runs already sorted), or as slices of another set,
// share its storage: each must answer its own IDs only (sorted and distinct), compare by its IDs,
// and outlive the set or vector it was made from.
TEST(ResultIDsTest, SetsSharingOneVectorAnswerTheirOwnRunsOnly)
{
    ModelKitTest::ModelStores stores;
    const auto ids = memoIDs(stores, 6);

    struct Case
    {
        const char *name;
        std::vector<std::vector<int>> runs;
    };
    const Case cases[] = {
        { "one run", { { 2, 0, 1 } } },
        { "runs with repeats", { { 3, 3, 1 }, { 0, 0 }, { 5, 4, 5, 4 } } },
        { "empty runs between", { {}, { 1 }, {}, {}, { 2, 0 } } },
        { "one ID in several runs", { { 1, 2 }, { 2 }, { 2, 1, 0 } } },
        { "nothing at all", { {}, {} } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VKTResultIDs::Vector all;
        std::vector<std::size_t> ends;
        std::vector<VKTResultIDs> expected;
        for (const std::vector<int> &run : c.runs) {
            QList<Platform::ObjectID> picked;
            for (int pick : run) {
                all.push_back(ids.at(pick));
                picked.append(ids.at(pick));
            }
            ends.push_back(all.size());
            expected.push_back(VKTResultIDs::fromList(picked));
        }
        // Runs already in the order of a set only lose their repeats.
        VKTResultIDs::Vector sortedRuns = all;
        for (std::size_t run = 0, from = 0; run < ends.size(); from = ends[run++])
            std::sort(sortedRuns.begin() + std::ptrdiff_t(from),
                      sortedRuns.begin() + std::ptrdiff_t(ends[run]), VKTResultIDs::lessThan);
        const std::vector<VKTResultIDs> fromSorted
            = VKTResultIDs::fromRuns(std::move(sortedRuns), ends, true);
        EXPECT_EQ(fromSorted, expected);
        const std::vector<VKTResultIDs> sets = VKTResultIDs::fromRuns(std::move(all), ends);
        ASSERT_EQ(sets.size(), expected.size());
        for (std::size_t i = 0; i < sets.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(sets[i].isNull());
            EXPECT_EQ(sets[i], expected[i]);
            EXPECT_EQ(sets[i].toList(), expected[i].toList());
            for (const Platform::ObjectID &id : ids)
                EXPECT_EQ(sets[i].contains(id), expected[i].contains(id));
            for (std::size_t j = 0; j < sets.size(); ++j) {
                EXPECT_EQ(sets[i].united(sets[j]), expected[i].united(expected[j]));
                EXPECT_EQ(sets[i].intersected(sets[j]), expected[i].intersected(expected[j]));
                EXPECT_EQ(sets[i].subtracted(sets[j]), expected[i].subtracted(expected[j]));
                EXPECT_EQ(sets[i] == sets[j], expected[i] == expected[j]);
            }
        }
    }

    // Slices: one ID, several, past the end, out of range; they stay whole when the set they
    // were cut from is gone, and two slices of one place but of other sizes are not the same.
    VKTResultIDs first;
    VKTResultIDs firstTwo;
    VKTResultIDs tail;
    {
        const VKTResultIDs whole = of(ids, { 4, 0, 2, 5 }); // 0, 2, 4, 5
        first = VKTResultIDs::slice(whole, 0, 1);
        firstTwo = VKTResultIDs::slice(whole, 0, 2);
        tail = VKTResultIDs::slice(whole, 2, 10);
        EXPECT_EQ(VKTResultIDs::slice(whole, 4, 1), VKTResultIDs::empty());
        EXPECT_EQ(VKTResultIDs::slice(whole, -1, 2), VKTResultIDs::empty());
        EXPECT_EQ(VKTResultIDs::slice(whole, 1, 0), VKTResultIDs::empty());
        EXPECT_FALSE(VKTResultIDs::slice(VKTResultIDs(), 0, 1).isNull());
    }
    EXPECT_EQ(first, of(ids, { 0 }));
    EXPECT_EQ(firstTwo, of(ids, { 0, 2 }));
    EXPECT_EQ(tail, of(ids, { 4, 5 }));
    EXPECT_FALSE(first.isSameAs(firstTwo));
    EXPECT_NE(first, firstTwo);
    EXPECT_TRUE(first.united(firstTwo).isSameAs(firstTwo) || first.united(firstTwo) == firstTwo);
}

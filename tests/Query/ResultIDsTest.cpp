#include "Query/VKTResultIDs.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTMemo.h"
#include "Platform/ObjectStore/ManagedObject.h"

#include <gtest/gtest.h>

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

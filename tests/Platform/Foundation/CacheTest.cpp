// The evicting cache: which entry goes first is the behaviour that matters, so the cases fill a
// cache to its count or cost limit, touch some entries, and check exactly which keys survive.
// A concurrent run checks that the bookkeeping stays consistent under contention.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Cache.h"

#include <thread>
#include <vector>

using namespace Platform;

namespace {

QList<int> keysPresent(const Cache<int, int> &cache, int upTo)
{
    QList<int> keys;
    for (int k = 0; k <= upTo; ++k) {
        if (cache.contains(k))
            keys.append(k);
    }
    return keys;
}

TEST(Cache, CountLimitEvictsLeastRecentlyUsed)
{
    Cache<int, int> cache;
    cache.setCountLimit(3);
    cache.insert(1, 10);
    cache.insert(2, 20);
    cache.insert(3, 30);
    EXPECT_EQ(cache.object(1), 10); // 1 is now the most recent; 2 the least
    cache.insert(4, 40);
    EXPECT_EQ(keysPresent(cache, 5), (QList<int> { 1, 3, 4 }));
    EXPECT_FALSE(cache.object(2).has_value());
    EXPECT_EQ(cache.count(), 3);
}

TEST(Cache, ContainsDoesNotRefresh)
{
    Cache<int, int> cache;
    cache.setCountLimit(2);
    cache.insert(1, 10);
    cache.insert(2, 20);
    EXPECT_TRUE(cache.contains(1));
    cache.insert(3, 30);
    EXPECT_EQ(keysPresent(cache, 3), (QList<int> { 2, 3 }));
}

TEST(Cache, CostLimitEvictsUntilItHolds)
{
    Cache<int, int> cache;
    cache.setTotalCostLimit(10);
    cache.insert(1, 10, 4);
    cache.insert(2, 20, 4);
    cache.insert(3, 30, 4); // 12 > 10: 1 goes
    EXPECT_EQ(keysPresent(cache, 3), (QList<int> { 2, 3 }));
    EXPECT_EQ(cache.totalCost(), 8);
    cache.insert(4, 40, 9); // 17: 2 and 3 go
    EXPECT_EQ(keysPresent(cache, 4), (QList<int> { 4 }));
    cache.insert(5, 50, 11); // too costly alone: everything goes, itself last
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.totalCost(), 0);
}

TEST(Cache, ReplacingKeepsCostRight)
{
    Cache<int, int> cache;
    cache.insert(1, 10, 5);
    cache.insert(1, 11, 2);
    EXPECT_EQ(cache.count(), 1);
    EXPECT_EQ(cache.totalCost(), 2);
    EXPECT_EQ(cache.object(1), 11);
    cache.remove(1);
    EXPECT_EQ(cache.totalCost(), 0);
    cache.insert(2, 20, -3);
    EXPECT_EQ(cache.totalCost(), 0) << "negative cost counts as 0";
}

TEST(Cache, LoweringALimitEvicts)
{
    Cache<int, int> cache;
    for (int k = 0; k < 5; ++k)
        cache.insert(k, k);
    EXPECT_EQ(cache.count(), 5) << "no limit by default";
    cache.setCountLimit(2);
    EXPECT_EQ(keysPresent(cache, 5), (QList<int> { 3, 4 }));
    cache.removeAll();
    EXPECT_EQ(cache.count(), 0);
}

TEST(Cache, ConcurrentUseKeepsBookkeeping)
{
    Cache<int, int> cache;
    cache.setCountLimit(50);
    cache.setTotalCostLimit(400);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 5000; ++i) {
                const int key = (i * 7 + t) % 200;
                cache.insert(key, i, i % 10);
                (void)cache.object((key + 3) % 200);
                if (i % 97 == 0)
                    cache.remove(key);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_LE(cache.count(), 50);
    EXPECT_LE(cache.totalCost(), 400);
    qint64 reachable = 0;
    for (int k = 0; k < 200; ++k) {
        if (cache.contains(k))
            ++reachable;
    }
    EXPECT_EQ(reachable, cache.count()) << "every counted entry is reachable";
}

} // namespace

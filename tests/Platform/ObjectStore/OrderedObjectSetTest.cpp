// The set of a context's changed objects, checked against a plain set under random runs that
// cross the size where it takes its index and grow and shrink it many times over, with copies
// taken along the way that must keep what they held while the original changes; and the order
// it keeps.

#include "TestSupport/TavrelTest.h"

#include "Platform/ObjectStore/OrderedObjectSet.h"

#include <algorithm>
#include <random>
#include <set>
#include <vector>

using namespace Platform;

namespace {

ManagedObject *setMember(int n)
{
    // Spaced as heap blocks are, so that neighbours share most of their address bits.
    return reinterpret_cast<ManagedObject *>(quintptr(0x7f0000100000) + quintptr(n) * 48);
}

std::set<ManagedObject *> contentsOf(const OrderedObjectSet &set)
{
    return { set.begin(), set.end() };
}

struct SetRunCase
{
    const char *name;
    int objects; // drawn from this many
    int steps;
    int removePercent;
};

class OrderedObjectSetRandomRun : public ::testing::TestWithParam<SetRunCase>
{
};

TEST_P(OrderedObjectSetRandomRun, AgreesWithASetAndCopiesKeepTheirObjects)
{
    const SetRunCase &c = GetParam();
    std::mt19937 random(20261219);
    OrderedObjectSet set;
    std::set<ManagedObject *> model;
    struct Copy
    {
        OrderedObjectSet set;
        std::set<ManagedObject *> contents;
    };
    std::vector<Copy> copies;
    for (int step = 0; step < c.steps; ++step) {
        ManagedObject *object = setMember(int(random() % unsigned(c.objects)));
        if (int(random() % 100) < c.removePercent) {
            ASSERT_EQ(set.remove(object), model.erase(object) == 1) << "step " << step;
        } else {
            ASSERT_EQ(set.insert(object), model.insert(object).second) << "step " << step;
        }
        ASSERT_EQ(set.size(), qsizetype(model.size())) << "step " << step;
        ASSERT_EQ(set.contains(object), model.count(object) == 1) << "step " << step;
        if (step % 997 == 0)
            copies.push_back({ set, model });
        if (step % 211 == 0) {
            ASSERT_EQ(contentsOf(set), model) << "step " << step;
            for (int n = 0; n < c.objects; ++n)
                ASSERT_EQ(set.contains(setMember(n)), model.count(setMember(n)) == 1)
                    << "step " << step << ", object " << n;
        }
    }
    EXPECT_EQ(contentsOf(set), model);
    EXPECT_EQ(qsizetype(set.values().size()), set.size());
    for (const Copy &copy : copies) {
        EXPECT_EQ(contentsOf(copy.set), copy.contents);
        EXPECT_EQ(copy.set == set, copy.contents == model);
        for (ManagedObject *object : copy.contents)
            EXPECT_TRUE(copy.set.contains(object));
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, OrderedObjectSetRandomRun,
                         ::testing::Values(SetRunCase { "FewObjects", 12, 4000, 40 },
                                           SetRunCase { "AroundTheIndexedSize", 40, 20000, 45 },
                                           SetRunCase { "ManyObjectsMostlyAdded", 5000, 60000, 20 },
                                           SetRunCase { "ManyObjectsHalfRemoved", 3000, 60000,
                                                        50 }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(OrderedObjectSetTest, KeepsTheOrderObjectsCameInAndFillsAGapWithTheLast)
{
    OrderedObjectSet set;
    for (int n = 0; n < 100; ++n)
        set.insert(setMember(n));
    std::vector<ManagedObject *> expected;
    for (int n = 0; n < 100; ++n)
        expected.push_back(setMember(n));
    EXPECT_EQ(std::vector<ManagedObject *>(set.begin(), set.end()), expected);

    EXPECT_FALSE(set.insert(setMember(5)));
    EXPECT_TRUE(set.remove(setMember(5)));
    EXPECT_FALSE(set.remove(setMember(5)));
    expected[5] = expected.back();
    expected.pop_back();
    EXPECT_EQ(std::vector<ManagedObject *>(set.begin(), set.end()), expected);
}

TEST(OrderedObjectSetTest, CopiesShareUntilOneChanges)
{
    OrderedObjectSet set;
    const OrderedObjectSet empty;
    EXPECT_TRUE(set.isSharedWith(empty));
    set.insert(setMember(1));
    set.insert(setMember(2));
    const OrderedObjectSet copy = set;
    EXPECT_TRUE(copy.isSharedWith(set));
    // Adding what is there or removing what is not changes nothing and keeps them shared.
    EXPECT_FALSE(set.insert(setMember(1)));
    EXPECT_FALSE(set.remove(setMember(3)));
    EXPECT_TRUE(copy.isSharedWith(set));

    set.insert(setMember(3));
    EXPECT_FALSE(copy.isSharedWith(set));
    EXPECT_EQ(copy.size(), 2);
    EXPECT_FALSE(copy.contains(setMember(3)));
    EXPECT_NE(copy, set);
    set.remove(setMember(3));
    // Not shared any more, but equal: the same objects.
    EXPECT_FALSE(copy.isSharedWith(set));
    EXPECT_EQ(copy, set);

    set.clear();
    EXPECT_TRUE(set.isEmpty());
    EXPECT_TRUE(set.isSharedWith(empty));
    EXPECT_EQ(copy.size(), 2);
}

} // namespace

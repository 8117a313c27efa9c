// The registry of a context's objects, checked against a plain map under random runs: IDs of
// entities of one tree (a link registered as a CodeLink is found through the Link ID a to-one
// reads), of other trees and of another store with the same keys, keys spread over many pages
// and far apart, and removals that empty pages while iteration must still see every object
// once; and the memory that keys far apart take.

#include "TestSupport/HeapInUse.h"
#include "TestSupport/TavrelTest.h"

#include "StoreTestModel.h"

#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ObjectRegistry.h"

#include <QUuid>

#include <limits>
#include <map>
#include <random>
#include <tuple>
#include <vector>

using namespace Platform;

namespace {

ManagedObject *fakeObject(int n)
{
    return reinterpret_cast<ManagedObject *>(quintptr(0x100000) + quintptr(n) * 64);
}

struct RegistryRunCase
{
    const char *name;
    std::vector<qint64> keyBases; // keys are drawn near these
    int spread; // and up to this far above them
    int steps;
    int removePercent;
};

class ObjectRegistryRandomRun : public ::testing::TestWithParam<RegistryRunCase>
{
};

TEST_P(ObjectRegistryRandomRun, AgreesWithAMap)
{
    const RegistryRunCase &c = GetParam();
    const ObjectModel model = StoreTest::model();
    const QUuid stores[] = { QUuid::createUuid(), QUuid::createUuid() };
    // Registered under their own entity; looked up also through the tree's root (as a to-one
    // to Link names them).
    const std::vector<const EntityDescription *> entities
        = { model.entityNamed(QStringLiteral("Quotation")),
            model.entityNamed(QStringLiteral("CodeLink")),
            model.entityNamed(QStringLiteral("RelationLink")),
            model.entityNamed(QStringLiteral("Code")) };
    const EntityDescription *link = model.entityNamed(QStringLiteral("Link"));
    for (const EntityDescription *entity : entities)
        ASSERT_TRUE(entity);
    ASSERT_TRUE(link);

    std::mt19937 random(20261219);
    std::uniform_int_distribution<int> percent(0, 99), spread(0, c.spread);
    using Key = std::tuple<int, QString, qint64>; // store, tree, key
    std::map<Key, ManagedObject *> expected;
    ObjectRegistry registry;
    int made = 0;
    const auto check = [&](int step) {
        ASSERT_EQ(registry.size(), qsizetype(expected.size())) << "step " << step;
        std::map<ManagedObject *, int> seen;
        for (ManagedObject *object : registry)
            ++seen[object];
        ASSERT_EQ(seen.size(), expected.size()) << "step " << step;
        for (const auto &[key, object] : expected)
            ASSERT_EQ(seen[object], 1) << "step " << step;
        ASSERT_EQ(registry.values().size(), qsizetype(expected.size()));
    };
    for (int step = 0; step < c.steps; ++step) {
        const int store = int(random() % 2);
        const EntityDescription *entity = entities[random() % entities.size()];
        const qint64 key = c.keyBases[random() % c.keyBases.size()] + spread(random);
        const ObjectID id(entity, key, stores[store]);
        const Key mapKey { store, entity->rootEntity()->name(), key };
        const auto found = expected.find(mapKey);
        ManagedObject *present = found == expected.end() ? nullptr : found->second;
        // The same row named by its tree's root, as a to-one to Link reads it.
        const ObjectID asRoot
            = entity->rootEntity() == link ? ObjectID(link, key, stores[store]) : id;
        ASSERT_EQ(registry.value(asRoot), present) << "step " << step;
        ASSERT_EQ(registry.contains(id), present != nullptr) << "step " << step;
        if (percent(random) < c.removePercent) {
            ASSERT_EQ(registry.remove(asRoot), present != nullptr) << "step " << step;
            expected.erase(mapKey);
        } else {
            ManagedObject *object = fakeObject(++made);
            registry.insert(id, object);
            expected[mapKey] = object;
        }
        ASSERT_EQ(registry.value(id), expected.count(mapKey) ? expected[mapKey] : nullptr);
        if (step % 101 == 0 || step == c.steps - 1)
            check(step);
    }
    ASSERT_EQ(registry.value(ObjectID()), nullptr);
    registry.clear();
    EXPECT_TRUE(registry.isEmpty());
    EXPECT_EQ(registry.begin(), registry.end());
    EXPECT_EQ(registry.value(ObjectID(entities[0], c.keyBases[0], stores[0])), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Runs, ObjectRegistryRandomRun,
                         ::testing::Values(
                             // Few keys, each page filled and emptied again and again.
                             RegistryRunCase { "DenseKeys", { 1 }, 1200, 6000, 45 },
                             // Keys on both sides of page boundaries and far apart (a store edited
                             // by hand), up to the ends of the key range.
                             RegistryRunCase { "SparseKeys",
                                               { 1, 511, 1024, 1'000'000'007, qint64(1) << 62,
                                                 std::numeric_limits<qint64>::max() - 8, -520,
                                                 std::numeric_limits<qint64>::min() },
                                               8,
                                               3000,
                                               40 },
                             // Mostly additions over many pages, as a large insert registers them.
                             RegistryRunCase { "ManyPages", { 1 }, 40000, 20000, 5 },
                             // Pages that hold about as many objects as fit in their list, added
                             // and removed in any order.
                             RegistryRunCase {
                                 "PagesAtTheirListLimit", { 1, 512 * 7 }, 70, 8000, 48 }),
                         [](const auto &info) { return std::string(info.param.name); });

// A store whose rows have keys far apart (gaps left by deletions, or a hostile file): each
// object may sit alone in its page, and must not cost a page of slots.
TEST(ObjectRegistry, KeysFarApartCostLittleEach)
{
    const ObjectModel model = StoreTest::model();
    const EntityDescription *quotation = model.entityNamed(QStringLiteral("Quotation"));
    ASSERT_TRUE(quotation);
    const QUuid store = QUuid::createUuid();
    constexpr int Objects = 20000;
    const size_t before = TavrelTest::heapInUse();
    {
        ObjectRegistry registry;
        for (int i = 0; i < Objects; ++i)
            registry.insert(ObjectID(quotation, 1 + qint64(i) * 1'000'003, store), fakeObject(i));
        const size_t grown = TavrelTest::heapInUse() - before;
        EXPECT_LT(grown, size_t(Objects) * 256) << grown / Objects << " bytes per object";
        for (int i = 0; i < Objects; i += 997)
            EXPECT_EQ(registry.value(ObjectID(quotation, 1 + qint64(i) * 1'000'003, store)),
                      fakeObject(i));
        EXPECT_EQ(registry.values().size(), Objects);
    }
}

} // namespace

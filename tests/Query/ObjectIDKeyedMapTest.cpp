#include "Query/VKTObjectIDKeyedMap.h"

#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/ObjectModelBuilder.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Entities
{
    Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    const Platform::EntityDescription *code = model.entityNamed(VKTTag::entityName());
    const Platform::EntityDescription *quotation = model.entityNamed(VKTQuotation::entityName());
    QUuid store = QUuid::createUuid();
    QUuid otherStore = QUuid::createUuid();
};

// Every entry of \a map is in \a expected with its value and the other way round, and each
// lookup agrees.
template<class T>
void expectSame(const VKTObjectIDKeyedMap<T> &map, const QHash<Platform::ObjectID, T> &expected)
{
    ASSERT_EQ(map.size(), expected.size());
    QHash<Platform::ObjectID, T> seen;
    for (const auto &entry : map) {
        EXPECT_FALSE(seen.contains(entry.key)) << entry.key.debugDescription().toStdString();
        seen.insert(entry.key, entry.value);
    }
    EXPECT_EQ(seen, expected);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const T *found = map.find(it.key());
        ASSERT_TRUE(found) << it.key().debugDescription().toStdString();
        EXPECT_EQ(*found, it.value());
    }
}

} // namespace

TEST(ObjectIDKeyedMapTest, RandomChangesAgreeWithAHash)
{
    const Entities e;
    ASSERT_TRUE(e.code && e.quotation);
    constexpr qint64 huge = qint64(1) << 40;
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    constexpr qint64 least = std::numeric_limits<qint64>::min();
    struct Case
    {
        const char *name;
        int range = 0; // most keys are drawn from offset + 1…range
        qint64 offset = 0;
        std::vector<qint64> keys; // and a quarter from these
    };
    const Case cases[] = {
        { "dense keys from 1", 3000, 0, {} },
        { "dense keys far from 0", 3000, 1'000'000, {} },
        // Met before the array reaches them, they start in the hash and move into the array
        // once it grows past them; the farthest stay in the hash.
        { "far keys before near ones", 3000, 0, { 5000, 6000, 7000, 9000, 50'000, 120'000 } },
        { "negative, huge and extreme keys",
          2000,
          0,
          { -5, -1, 0, huge, huge + 1, most, least, most - 1 } },
        { "only far and extreme keys", 0, 0, { 50'000, 50'001, huge, least, most, -7 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(17);
        const auto drawKey = [&]() -> qint64 {
            if (c.range > 0 && (c.keys.empty() || random() % 4 != 0))
                return c.offset + 1 + qint64(random() % std::uint32_t(c.range));
            return c.keys[random() % c.keys.size()];
        };
        const auto drawID = [&]() -> Platform::ObjectID {
            const unsigned kind = random() % 8;
            if (kind == 7)
                return Platform::ObjectID(); // the null ID is a key like any other
            const Platform::EntityDescription *entity = kind < 4 ? e.code : e.quotation;
            return Platform::ObjectID(entity, drawKey(), kind % 2 ? e.otherStore : e.store);
        };

        VKTObjectIDKeyedMap<int> map;
        QHash<Platform::ObjectID, int> expected;
        for (int step = 0; step < 6000; ++step) {
            const Platform::ObjectID id = drawID();
            switch (random() % 5) {
            case 0:
            case 1:
                map.insert(id, step);
                expected.insert(id, step);
                break;
            case 2:
                map[id] += 1;
                expected[id] += 1;
                break;
            case 3:
                ASSERT_EQ(map.remove(id), expected.remove(id)) << "step " << step;
                break;
            default:
                ASSERT_EQ(map.contains(id), expected.contains(id)) << "step " << step;
                ASSERT_EQ(map.value(id, -1), expected.value(id, -1)) << "step " << step;
                break;
            }
            ASSERT_EQ(map.size(), expected.size()) << "step " << step;
            if (step % 500 == 0)
                expectSame(map, expected);
        }
        expectSame(map, expected);

        // A copy is equal and independent.
        VKTObjectIDKeyedMap<int> copy = map;
        EXPECT_TRUE(copy == map);
        const Platform::ObjectID first = map.begin()->key;
        copy.remove(first);
        EXPECT_FALSE(copy == map);
        EXPECT_TRUE(map.contains(first));
        copy.insert(first, map.value(first) + 1);
        EXPECT_FALSE(copy == map);
        copy.insert(first, map.value(first));
        EXPECT_TRUE(copy == map);

        // Emptied, the map holds nothing and finds nothing.
        for (const Platform::ObjectID &id : expected.keys())
            EXPECT_TRUE(map.remove(id));
        EXPECT_TRUE(map.isEmpty());
        for (const Platform::ObjectID &id : expected.keys())
            EXPECT_FALSE(map.find(id));
    }
}

TEST(ObjectIDKeyedMapTest, ReservedMapsKeepFarKeysInTheArray)
{
    // Filled in any order after a reserve, or grown past keys it held in its hash, the map
    // answers every key, and removing an entry moves the last one without losing it.
    const Entities e;
    for (const bool reserved : { true, false }) {
        SCOPED_TRACE(reserved);
        VKTObjectIDKeyedMap<qint64> map;
        if (reserved)
            map.reserve(20'000);
        std::vector<qint64> keys;
        for (qint64 key = 60'000; key > 0; key -= 3)
            keys.push_back(key);
        std::mt19937 random(3);
        std::shuffle(keys.begin(), keys.end(), random);
        for (const qint64 key : keys)
            map.insert(Platform::ObjectID(e.quotation, key, e.store), key);
        ASSERT_EQ(map.size(), qsizetype(keys.size()));
        for (const qint64 key : keys)
            ASSERT_EQ(map.value(Platform::ObjectID(e.quotation, key, e.store), -1), key);
        for (std::size_t i = 0; i < keys.size(); i += 2)
            ASSERT_TRUE(map.remove(Platform::ObjectID(e.quotation, keys[i], e.store)));
        for (std::size_t i = 0; i < keys.size(); ++i)
            ASSERT_EQ(map.value(Platform::ObjectID(e.quotation, keys[i], e.store), -1),
                      i % 2 ? keys[i] : -1);
    }
}

TEST(ObjectIDKeyedMapTest, IDsOfOneTreeAreOneKeyWhicheverEntityTheyName)
{
    // An ID that names a super-entity of the row's entity equals the exact one: the map finds,
    // replaces and removes one entry through either, near keys (in the array) and far ones (in
    // the hash) alike. The same key in another tree or store is another entry.
    const Platform::ObjectModel model = Platform::ObjectModelBuilder(u"KeyedMapTestModel"_s)
                                            .entity(u"KeyedMapItem"_s)
                                            .abstract()
                                            .entity(u"KeyedMapLeft"_s, u"KeyedMapItem"_s)
                                            .entity(u"KeyedMapRight"_s, u"KeyedMapItem"_s)
                                            .entity(u"KeyedMapOther"_s)
                                            .build();
    const Platform::EntityDescription *root = model.entityNamed(u"KeyedMapItem"_s);
    const Platform::EntityDescription *left = model.entityNamed(u"KeyedMapLeft"_s);
    const Platform::EntityDescription *right = model.entityNamed(u"KeyedMapRight"_s);
    const Platform::EntityDescription *other = model.entityNamed(u"KeyedMapOther"_s);
    ASSERT_TRUE(root && left && right && other);
    const QUuid store = QUuid::createUuid();
    for (const qint64 key : { qint64(3), qint64(1) << 40, qint64(-2) }) {
        SCOPED_TRACE(key);
        VKTObjectIDKeyedMap<int> map;
        map.insert(Platform::ObjectID(left, key, store), 1);
        map.insert(Platform::ObjectID(other, key, store), 7);
        map.insert(Platform::ObjectID(left, key, QUuid()), 8);
        EXPECT_EQ(map.size(), 3);
        EXPECT_EQ(map.value(Platform::ObjectID(root, key, store), -1), 1);
        EXPECT_EQ(map.value(Platform::ObjectID(right, key, store), -1), 1);
        map.insert(Platform::ObjectID(right, key, store), 2);
        EXPECT_EQ(map.size(), 3);
        EXPECT_EQ(map.value(Platform::ObjectID(left, key, store), -1), 2);
        EXPECT_TRUE(map.remove(Platform::ObjectID(root, key, store)));
        EXPECT_FALSE(map.contains(Platform::ObjectID(left, key, store)));
        EXPECT_EQ(map.value(Platform::ObjectID(other, key, store), -1), 7);
        EXPECT_EQ(map.value(Platform::ObjectID(root, key, QUuid()), -1), 8);
    }
}

TEST(ObjectIDKeyedMapTest, FarKeysHeldBeforeAReserveAreFoundOnceTheArrayReachesThem)
{
    // Far keys go to the hash; a reserve lets the array grow over them, which moves them into
    // it; removing one of them, or the entry last in the array, loses no other.
    const Entities e;
    VKTObjectIDKeyedMap<qint64> map;
    const auto id = [&e](qint64 key) { return Platform::ObjectID(e.code, key, e.store); };
    for (const qint64 key : { 20'000, 10'000, 30'000 })
        map.insert(id(key), key);
    map.reserve(10'000);
    for (const qint64 key : { 1, 25'000, 2 })
        map.insert(id(key), key);
    for (const qint64 key : { 1, 2, 10'000, 20'000, 25'000, 30'000 })
        EXPECT_EQ(map.value(id(key), -1), key) << key;
    EXPECT_TRUE(map.remove(id(20'000)));
    EXPECT_TRUE(map.remove(id(2)));
    EXPECT_FALSE(map.remove(id(2)));
    for (const qint64 key : { 1, 10'000, 25'000, 30'000 })
        EXPECT_EQ(map.value(id(key), -1), key) << key;
    EXPECT_EQ(map.size(), 4);
    map.clear();
    EXPECT_TRUE(map.isEmpty());
    EXPECT_FALSE(map.contains(id(1)));
    map.insert(id(30'000), 5);
    EXPECT_EQ(map.value(id(30'000), -1), 5);
    EXPECT_EQ(map.size(), 1);
}

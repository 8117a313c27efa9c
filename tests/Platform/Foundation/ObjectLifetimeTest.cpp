// Object lifetime: the destruction signal, associated values and weak references. Each case
// pins one ordering or release that a fault would get wrong: callbacks after the subclass's
// teardown and in connection order, a cancelled callback never running (also when cancelled by
// an earlier callback), associated values released with their owner, on replacement and on
// removal, and weak references and weak keys reading null while keeping their identity.

#include "TestSupport/TavrelTest.h"

#include "KeyValueFixtures.h"

#include "Platform/Foundation/DestructionConnection.h"
#include "Platform/Foundation/WeakRef.h"

#include <QHash>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace TavrelTest;
using namespace Platform;

namespace {

// Counts its live instances; stored as an associated value to see when it is released.
struct Tracked
{
    explicit Tracked(int *alive)
        : m_alive(alive)
    {
        ++*m_alive;
    }
    ~Tracked() { --*m_alive; }
    int *m_alive;
};

TEST(DestructionSignal, RunsAfterSubclassTeardownInConnectionOrder)
{
    QStringList log;
    auto item = std::make_unique<Item>();
    Object *identity = item.get();
    item->onTeardown = [&] { log.append(u"teardown"_s); };
    DestructionConnection first = item->onDestruction([&](Object *o) {
        EXPECT_EQ(o, identity);
        log.append(u"first"_s);
    });
    DestructionConnection second = item->onDestruction([&](Object *) { log.append(u"second"_s); });
    item.reset();
    EXPECT_EQ(log, (QStringList { u"teardown"_s, u"first"_s, u"second"_s }));
    EXPECT_TRUE(first.hasFired());
    EXPECT_TRUE(second.hasFired());
}

TEST(DestructionSignal, CancelledCallbackNeverRuns)
{
    int runs = 0;
    DestructionConnection connection;
    {
        Item item;
        connection = item.onDestruction([&](Object *) { ++runs; });
        connection.cancel();
        connection.cancel();
    }
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(connection.isCancelled());
    EXPECT_FALSE(connection.hasFired());
}

TEST(DestructionSignal, EarlierCallbackCancelsLaterOne)
{
    int laterRuns = 0;
    DestructionConnection later;
    {
        Item item;
        DestructionConnection earlier = item.onDestruction([&](Object *) { later.cancel(); });
        later = item.onDestruction([&](Object *) { ++laterRuns; });
    }
    EXPECT_EQ(laterRuns, 0);
}

TEST(DestructionSignal, CancelAfterDeathAndFromInsideAreHarmless)
{
    DestructionConnection connection;
    int runs = 0;
    {
        Item item;
        connection = item.onDestruction([&](Object *) {
            ++runs;
            connection.cancel();
        });
    }
    connection.cancel();
    EXPECT_EQ(runs, 1);
}

TEST(DestructionSignal, ObservationCancelsItselfFromTheCallback)
{
    // The kit's pattern: an observation holds its subject unowned and removes its registration
    // from the subject's destruction callback. Removal must still work there, and intermediate
    // objects along the path must be left with no listener.
    Body body;
    RecordingObserver observer;
    {
        Item item;
        item.setBody(&body);
        item.addObserver(&observer, u"body.title"_s, KeyValueObservingOptionNew, &contextA);
        DestructionConnection connection = item.onDestruction(
            [&](Object *o) { o->removeObserver(&observer, u"body.title"_s, &contextA); });
        EXPECT_TRUE(body.isObservingKey(u"title"_s));
    }
    EXPECT_FALSE(body.isObservingKey(u"title"_s));
}

TEST(DestructionSignal, WeakReferencesAreAlreadyNullInCallback)
{
    auto item = std::make_unique<Item>();
    WeakRef<Item> weak(item.get());
    bool nullInside = false;
    DestructionConnection connection
        = item->onDestruction([&](Object *) { nullInside = weak.isNull(); });
    item.reset();
    EXPECT_TRUE(nullInside);
}

TEST(DestructionSignal, WeakReferenceMadeInCallbackReadsNull)
{
    WeakRef<Object> madeInside;
    {
        Item item;
        DestructionConnection connection
            = item.onDestruction([&](Object *o) { madeInside = WeakRef<Object>(o); });
    }
    EXPECT_TRUE(madeInside.isNull());
}

TEST(DestructionSignal, ManyCancelledConnectionsDoNotPileUp)
{
    // An object watched and unwatched repeatedly keeps no dead callbacks (their captures are
    // released at cancel time, the entries at the next connection).
    int alive = 0;
    Item item;
    for (int i = 0; i < 100; ++i) {
        auto tracked = std::make_shared<Tracked>(&alive);
        DestructionConnection connection = item.onDestruction([tracked](Object *) {});
        tracked.reset();
        EXPECT_EQ(alive, 1);
        connection.cancel();
        EXPECT_EQ(alive, 0);
    }
}

// --- associated values -------------------------------------------------------------------------

int keyA;
int keyB;

TEST(AssociatedValues, ReleasedWithOwnerAfterDestructionCallbacks)
{
    int alive = 0;
    bool aliveDuringCallback = false;
    {
        Item item;
        item.setAssociatedValue(&keyA, QVariant::fromValue(std::make_shared<Tracked>(&alive)));
        DestructionConnection connection
            = item.onDestruction([&](Object *) { aliveDuringCallback = alive == 1; });
        EXPECT_EQ(alive, 1);
    }
    EXPECT_TRUE(aliveDuringCallback);
    EXPECT_EQ(alive, 0);
}

TEST(AssociatedValues, SetNoneRemovesAndReleases)
{
    int alive = 0;
    Item item;
    item.setAssociatedValue(&keyA, QVariant::fromValue(std::make_shared<Tracked>(&alive)));
    item.setAssociatedValue(&keyB, 5);
    item.setAssociatedValue(&keyA, QVariant());
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(item.associatedValue(&keyA).isValid());
    EXPECT_EQ(item.associatedValue(&keyB), 5);
}

TEST(AssociatedValues, ReplacingReleasesThePreviousValue)
{
    int alive = 0;
    Item item;
    item.setAssociatedValue(&keyA, QVariant::fromValue(std::make_shared<Tracked>(&alive)));
    item.setAssociatedValue(&keyA, QVariant::fromValue(std::make_shared<Tracked>(&alive)));
    EXPECT_EQ(alive, 1);
}

// An object keeps a few values in a list and more in a hash: each count across the change
// reads every value back, replaces, removes and releases them as one.
TEST(AssociatedValues, ManyKeysReadReplaceAndRemoveAsAFew)
{
    static int keys[40];
    for (const int count : { 1, 8, 9, 40 }) {
        SCOPED_TRACE(count);
        int alive = 0;
        {
            Item item;
            for (int i = 0; i < count; ++i)
                item.setAssociatedValue(&keys[i], i);
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(item.associatedValue(&keys[i]), i);
            EXPECT_FALSE(item.associatedValue(&keyA).isValid());
            item.setAssociatedValue(&keys[0],
                                    QVariant::fromValue(std::make_shared<Tracked>(&alive)));
            item.setAssociatedValue(&keys[count - 1], QVariant());
            EXPECT_FALSE(item.associatedValue(&keys[count - 1]).isValid());
            if (count > 1) {
                item.setAssociatedValue(&keys[count - 1], -1);
                EXPECT_EQ(item.associatedValue(&keys[count - 1]), -1);
                EXPECT_EQ(item.associatedValue(&keys[count / 2]), count / 2);
            }
            EXPECT_EQ(alive, count > 1 ? 1 : 0);
        }
        EXPECT_EQ(alive, 0);
    }
}

// Runs a callback when released: a value whose release stores another value on its owner.
struct OnRelease
{
    explicit OnRelease(std::function<void()> callback)
        : m_callback(std::move(callback))
    { }
    ~OnRelease() { m_callback(); }
    std::function<void()> m_callback;
};

// Removing from the middle, removing everything and storing again, clearing a key that was
// never set, and a released value storing on its owner, each at a count below, at and past the
// eight a list holds before a hash takes over: the other values stay readable.
TEST(AssociatedValues, RemovalAndRefillKeepTheOtherValuesAtEveryCount)
{
    static int keys[41];
    for (const int count : { 3, 8, 9, 40 }) {
        SCOPED_TRACE(count);
        Item item;
        for (int i = 0; i < count; ++i)
            item.setAssociatedValue(&keys[i], i);
        const int middle = count / 2;
        item.setAssociatedValue(&keys[middle], QVariant());
        // Clearing a key never set adds nothing, also with the list full.
        item.setAssociatedValue(&keys[40], QVariant());
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(item.associatedValue(&keys[i]), i == middle ? QVariant() : QVariant(i));
        EXPECT_FALSE(item.associatedValue(&keys[40]).isValid());
        item.setAssociatedValue(&keys[middle], -middle);
        EXPECT_EQ(item.associatedValue(&keys[middle]), -middle);

        for (int i = 0; i < count; ++i)
            item.setAssociatedValue(&keys[i], QVariant());
        for (int i = 0; i < count; ++i)
            EXPECT_FALSE(item.associatedValue(&keys[i]).isValid());
        for (int i = count - 1; i >= 0; --i)
            item.setAssociatedValue(&keys[i], i * 10);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(item.associatedValue(&keys[i]), i * 10);

        // The replaced value is released outside the owner's lock: its release may store.
        item.setAssociatedValue(&keys[0], QVariant::fromValue(std::make_shared<OnRelease>([&] {
            item.setAssociatedValue(&keys[40], u"stored"_s);
        })));
        item.setAssociatedValue(&keys[0], 7);
        EXPECT_EQ(item.associatedValue(&keys[40]), u"stored"_s);
        EXPECT_EQ(item.associatedValue(&keys[0]), 7);
        EXPECT_EQ(item.associatedValue(&keys[count - 1]), (count - 1) * 10);
    }
}

// Threads storing, reading and removing their own keys on one object, together past the list's
// eight: each reads back only what it stored.
TEST(AssociatedValues, ThreadsStoringOnOneObjectReadTheirOwn)
{
    constexpr int threads = 4;
    constexpr int perThread = 6;
    static int keys[threads][perThread];
    Item item;
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            for (int round = 0; round < 2000; ++round) {
                for (int k = 0; k < perThread; ++k)
                    item.setAssociatedValue(&keys[t][k], t * 1000 + k + round);
                for (int k = 0; k < perThread; ++k)
                    if (item.associatedValue(&keys[t][k]) != QVariant(t * 1000 + k + round))
                        ++wrong;
                if (round % 3 == 0)
                    for (int k = 0; k < perThread; k += 2)
                        item.setAssociatedValue(&keys[t][k], QVariant());
            }
        });
    for (std::thread &thread : running)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(item.associatedValue(&keys[t][1]), QVariant(t * 1000 + 1 + 1999));
}

TEST(AssociatedValues, WeakBackReferenceDoesNotKeepOwnerAlive)
{
    // The owner is destroyed by its own unique_ptr while it stores a weak reference to itself.
    auto item = std::make_unique<Item>();
    item->setAssociatedValue(&keyA, QVariant::fromValue(WeakRef<Item>(item.get())));
    WeakRef<Item> outside(item.get());
    item.reset();
    EXPECT_TRUE(outside.isNull());
}

TEST(AssociatedValues, ConcurrentStoresAndLoadsAreAtomic)
{
    Item item;
    std::atomic<bool> torn = false;
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            item.setAssociatedValue(&keyA, QString(64, QChar(u'a' + i % 26)));
    });
    for (int i = 0; i < 2000; ++i) {
        const QString value = item.associatedValue(&keyA).toString();
        if (!value.isEmpty() && value.count(value.at(0)) != 64)
            torn = true;
    }
    writer.join();
    EXPECT_FALSE(torn);
}

TEST(AssociatedValues, ClassValuesAreKeptPerClass)
{
    const ObjectClass &items = Item::staticObjectClass();
    const ObjectClass &generic = GenericItem::staticObjectClass();
    items.setAssociatedValue(&keyA, u"items"_s);
    EXPECT_EQ(items.associatedValue(&keyA), u"items"_s);
    EXPECT_FALSE(generic.associatedValue(&keyA).isValid());
    EXPECT_FALSE(items.associatedValue(&keyB).isValid());
    items.setAssociatedValue(&keyA, QVariant());
    EXPECT_FALSE(items.associatedValue(&keyA).isValid());
}

// --- weak references ---------------------------------------------------------------------------

TEST(WeakReferences, ReadNullAfterDestruction)
{
    auto item = std::make_unique<Item>();
    WeakRef<Item> weak(item.get());
    WeakRef<Object> base(item.get());
    WeakRef<Item> copy = weak;
    EXPECT_EQ(weak.get(), item.get());
    EXPECT_EQ(base.get(), item.get());
    item.reset();
    EXPECT_TRUE(weak.isNull());
    EXPECT_TRUE(base.isNull());
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(weak, copy);
}

TEST(WeakReferences, ReadableFromAnotherThread)
{
    auto item = std::make_unique<Item>();
    WeakRef<Item> weak(item.get());
    Item *seen = nullptr;
    std::thread reader([&] { seen = weak.get(); });
    reader.join();
    EXPECT_EQ(seen, item.get());
    item.reset();
    std::thread laterReader([&] { seen = weak.get(); });
    laterReader.join();
    EXPECT_EQ(seen, nullptr);
}

TEST(WeakObjectKeys, KeepHashAndIdentityAfterDeath)
{
    auto item = std::make_unique<Item>();
    Item other;
    const WeakObjectKey key(item.get());
    const WeakObjectKey sameObject(item.get());
    const std::size_t hashBefore = key.hash();
    QHash<WeakObjectKey, int> table { { key, 1 }, { WeakObjectKey(&other), 2 } };
    item.reset();
    EXPECT_FALSE(key.isAlive());
    EXPECT_EQ(key.hash(), hashBefore);
    EXPECT_EQ(key, sameObject);
    EXPECT_NE(key, WeakObjectKey(&other));
    // Still found, and removable, after its object is gone.
    EXPECT_EQ(table.value(sameObject), 1);
    EXPECT_TRUE(table.remove(key));
    EXPECT_EQ(table.size(), 1);
}

TEST(WeakObjectKeys, NewObjectAtSameAddressIsADifferentKey)
{
    alignas(Item) unsigned char storage[sizeof(Item)];
    auto *first = new (storage) Item;
    const WeakObjectKey firstKey(first);
    first->~Item();
    auto *second = new (storage) Item;
    const WeakObjectKey secondKey(second);
    EXPECT_EQ(firstKey.hash(), secondKey.hash());
    EXPECT_NE(firstKey, secondKey);
    EXPECT_EQ(firstKey.object(), nullptr);
    second->~Item();
}

} // namespace

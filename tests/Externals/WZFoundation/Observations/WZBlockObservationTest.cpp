// The block observation's filters are tables: each case is an options value and a sequence of
// values set on the subject, with the deliveries expected. The equality filter's bit test is
// covered from every side (New alone, Old alone, the kit bit alone, none), including the nil
// transitions and an Initial call. Deferred delivery gets the burst cases the kit relies on
// (A->B->C->A merged into one call with old A and new A, union of indexes, cancel before the
// pass) and the fault case: a change the block makes during delivery must arrive later, not be
// lost. Destruction of the observed object is checked for its one Warning line.
#include "TestSupport/TavrelTest.h"

#include "ObservationFixtures.h"

#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MutableArrayProxy.h"

using namespace TavrelTest;
using Platform::KeyValueChangeRecord;

namespace {

// One call of the block, with the values copied out of the change record so that tests can check
// them after the call has returned.
struct Delivery
{
    QVariant oldValue;
    QVariant newValue;
    // The tests expect 1 for a value set as a whole and 2 for an insertion into an array.
    unsigned kind = 0;
};

struct FilterCase
{
    const char *name;
    Platform::KeyValueObservingOptions options;
    // The value the subject holds before it is observed; it can cause a call only through the
    // Initial option.
    QVariant initial;
    QVariantList sets;
    int expectedCalls;
};

class FilterCases : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(FilterCases, DeliversOnlyWhatTheFilterLetsThrough)
{
    const FilterCase &c = GetParam();
    Subject subject;
    // This has to come before the observation is made, or the starting value would be counted as a
    // change of its own.
    subject.setValue(c.initial);
    int calls = 0;
    auto observation = WZBlockObservation::observationWithObject(
        &subject, u"value"_s, c.options,
        [&](WZBlockObservation &, const KeyValueChangeRecord &) { ++calls; });
    for (const QVariant &value : c.sets)
        subject.setValue(value);
    EXPECT_EQ(calls, c.expectedCalls);
    // Releasing an observation that is still live logs a failed assertion, so the cases here
    // cancel before the handle goes out of scope.
    observation->cancel();
}

// A default-constructed QVariant is invalid, and the cases use it as the nil value.
const QVariant nil;
const QVariant a = QVariant(u"A"_s);
const QVariant b = QVariant(u"B"_s);

// Each set is compared with the value just before it, not with the starting one:
// EqualCheckTwoChanges starts at A, sets B and then A, and expects 2 calls although it ends where
// it began. The case names become part of the test names, so they must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    WZBlockObservation, FilterCases,
    ::testing::Values(
        FilterCase { "EqualCheckSameValue", WZKeyValueObservingOptionEqualCheck, a, { a }, 0 },
        FilterCase { "EqualCheckNilToValue", WZKeyValueObservingOptionEqualCheck, nil, { a }, 1 },
        FilterCase { "EqualCheckValueToNil", WZKeyValueObservingOptionEqualCheck, a, { nil }, 1 },
        FilterCase { "EqualCheckNilToNil", WZKeyValueObservingOptionEqualCheck, nil, { nil }, 0 },
        FilterCase { "EqualCheckTwoChanges", WZKeyValueObservingOptionEqualCheck, a, { b, a }, 2 },
        // Only New: the old value reads nil, so a change to nil looks unchanged and is dropped.
        FilterCase { "NewOnlyChangeToNil", Platform::KeyValueObservingOptionNew, a, { nil }, 0 },
        FilterCase { "NewOnlyChangeToValue", Platform::KeyValueObservingOptionNew, a, { b }, 1 },
        // Only Old: the new value reads nil, so a change from nil is dropped.
        FilterCase { "OldOnlyChangeFromNil", Platform::KeyValueObservingOptionOld, nil, { a }, 0 },
        // The kit bit alone: neither value is present, every change reads unchanged.
        FilterCase { "KitBitAloneDropsAll", 0x100, a, { b }, 0 },
        FilterCase { "NoFilterSameValue", 0, a, { a, a }, 2 },
        FilterCase { "InitialWithValue",
                     WZKeyValueObservingOptionEqualCheck | Platform::KeyValueObservingOptionInitial,
                     a,
                     {},
                     1 },
        FilterCase { "InitialWithNil",
                     WZKeyValueObservingOptionEqualCheck | Platform::KeyValueObservingOptionInitial,
                     nil,
                     {},
                     0 }),
    [](const auto &info) { return std::string(info.param.name); });

class WZBlockObservationTest : public ManualClockTest
{
protected:
    // The block captures the fixture and appends to its lists, so the returned observation must
    // not outlive the test. Tests hold it in a local, which is destroyed before the fixture's
    // members.
    std::shared_ptr<WZBlockObservation> observe(Platform::KeyValueObservingOptions options,
                                                const QString &keyPath = u"value"_s)
    {
        return WZBlockObservation::observationWithObject(
            &subject, keyPath, options,
            [this](WZBlockObservation &, const KeyValueChangeRecord &change) {
                deliveries.append(
                    { change.oldValue(), change.newValue(), unsigned(change.kind()) });
                indexes.append(change.indexes());
                // The hook runs after the delivery is recorded, so inside it deliveries.size()
                // already includes the current call.
                if (onDelivery)
                    onDelivery();
            });
    }

    Subject subject;
    QList<Delivery> deliveries;
    QList<Platform::IndexSet> indexes;
    std::function<void()> onDelivery;
};

const auto deferredEqual = WZKeyValueObservingOptionEqualCheck | WZKeyValueObservingOptionDeferred;

TEST_F(WZBlockObservationTest, NoMutationIgnoresInsertionsButDeliversSettings)
{
    auto observation = observe(
        WZKeyValueObservingOptionNoMutation | Platform::KeyValueObservingOptionNew, u"children"_s);
    Subject child;
    // Appending through the proxy changes the array in place and is announced as an insertion,
    // which NoMutation filters out.
    subject.mutableArrayValueForKey(u"children"_s).append(Platform::objectVariant(&child));
    EXPECT_TRUE(deliveries.isEmpty());
    // Replacing the whole array under the same key is a setting, so it passes the filter even
    // though the new array is empty.
    subject.setValueForKey(u"children"_s, QVariant::fromValue(Platform::ObjectList()));
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(deliveries[0].kind, 1u);
    observation->cancel();
}

TEST_F(WZBlockObservationTest, DeferredBurstBackToTheStartIsOneDeliveryOfOldAAndNewA)
{
    // Set before observing, so A is the old value of the first observed change and not a change
    // itself.
    subject.setValue(u"A"_s);
    auto observation = observe(deferredEqual);
    ASSERT_NE(observation->delayedInvocation(), nullptr);
    EXPECT_EQ(observation->delayedInvocation()->name(), u"WZBlockObservation delayedInvocation"_s);
    subject.setValue(u"B"_s);
    subject.setValue(u"C"_s);
    // The three changes are A to B, B to C and C to A. The merged record keeps the old value of
    // the first and the new value of the last.
    subject.setValue(u"A"_s);
    EXPECT_TRUE(deliveries.isEmpty()) << "deferred delivery never runs inside the change";
    // No time passes here; the call only pumps the event loop, which is enough for a deferred
    // delivery to run.
    advance(0.0);
    // The merged record has equal old and new values, yet one delivery is expected: the equality
    // filter must not drop a merged burst for ending where it started.
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(deliveries[0].oldValue, QVariant(u"A"_s));
    EXPECT_EQ(deliveries[0].newValue, QVariant(u"A"_s));
    EXPECT_EQ(deliveries[0].kind, 1u);
    // The stored change has to be cleared by the delivery, otherwise the next burst would be
    // merged with one already delivered.
    EXPECT_FALSE(observation->lastChange().has_value());
    advance(1.0);
    EXPECT_EQ(deliveries.size(), 1);
    observation->cancel();
}

TEST_F(WZBlockObservationTest, DeferredMergesIndexesAndKeepsTheLastKind)
{
    auto observation = observe(
        WZKeyValueObservingOptionDeferred | Platform::KeyValueObservingOptionNew, u"children"_s);
    Subject first, second;
    auto proxy = subject.mutableArrayValueForKey(u"children"_s);
    // The first append reports index 0 and the second index 1, so the single merged delivery must
    // carry both, with the insertion kind 2.
    proxy.append(Platform::objectVariant(&first));
    proxy.append(Platform::objectVariant(&second));
    advance(0.0);
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(deliveries[0].kind, 2u);
    Platform::IndexSet expected;
    expected.addIndex(0);
    expected.addIndex(1);
    EXPECT_EQ(indexes[0], expected);
    observation->cancel();
}

TEST_F(WZBlockObservationTest, DeferredAndCancelledBeforeThePassDeliversNothing)
{
    auto observation = observe(deferredEqual);
    subject.setValue(u"B"_s);
    // The change is already waiting for its pass at this point, so cancel() has to discard it as
    // well as stop later ones.
    observation->cancel();
    advance(0.0);
    EXPECT_TRUE(deliveries.isEmpty());
}

TEST_F(WZBlockObservationTest, DeferredWaitsForAPauseToEnd)
{
    auto observation = observe(deferredEqual);
    // The pause count is shared by the whole process, so the matching decrease below must be
    // reached or later tests would be held back too.
    WZDelayedInvocationIncreasePauseCount();
    subject.setValue(u"B"_s);
    advance(1.0);
    EXPECT_TRUE(deliveries.isEmpty());
    // Bringing the count back to zero delivers at once: the loop is not pumped between this call
    // and the check that follows.
    WZDelayedInvocationDecreasePauseCount();
    EXPECT_EQ(deliveries.size(), 1);
    observation->cancel();
}

TEST_F(WZBlockObservationTest, ChangeMadeByTheBlockDuringDeferredDeliveryIsDeliveredLater)
{
    subject.setValue(u"A"_s);
    auto observation = observe(deferredEqual);
    // Only the first delivery makes a change. B is being delivered when C is set, so the second
    // call must report B to C; an old value of A would mean the first change had been merged in
    // again.
    onDelivery = [this] {
        if (deliveries.size() == 1)
            subject.setValue(u"C"_s);
    };
    subject.setValue(u"B"_s);
    advance(0.0);
    // At least one rather than exactly one, because advance() pumps the loop several times and the
    // second delivery may already have come.
    ASSERT_GE(deliveries.size(), 1);
    EXPECT_EQ(deliveries[0].newValue, QVariant(u"B"_s));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return deliveries.size() == 2; }));
    ASSERT_EQ(deliveries.size(), 2);
    EXPECT_EQ(deliveries[1].oldValue, QVariant(u"B"_s));
    EXPECT_EQ(deliveries[1].newValue, QVariant(u"C"_s));
    observation->cancel();
}

TEST_F(WZBlockObservationTest, DestroyedObjectCancelsTheObservationWithOneWarning)
{
    // The sink must exist before the subject is destroyed, since the warning is logged during that
    // destruction.
    Platform::CapturingDiagnosticsSink sink;
    auto doomed = std::make_unique<Subject>();
    int calls = 0;
    auto observation = WZBlockObservation::observationWithObject(
        doomed.get(), u"value"_s, WZKeyValueObservingOptionEqualCheck,
        [&](WZBlockObservation &, const KeyValueChangeRecord &) { ++calls; });
    // The observation is still held here, so it outlives its subject and has to notice the loss
    // itself.
    doomed.reset();
    EXPECT_TRUE(observation->isCancelled());
    EXPECT_EQ(countLines(sink, Platform::LogLevel::Warning,
                         u"Cancel observation because object will be deallocated: "
                         "<WZBlockObservation: 0x"_s),
              1);
    observation->cancel(); // later cancels are harmless
    EXPECT_EQ(calls, 0);
}

TEST_F(WZBlockObservationTest, ReleasedWhileLiveReportsAndCancels)
{
    Platform::CapturingDiagnosticsSink sink;
    int calls = 0;
    auto observation = WZBlockObservation::observationWithObject(
        &subject, u"value"_s, 0,
        [&](WZBlockObservation &, const KeyValueChangeRecord &) { ++calls; });
    // The handle is dropped without cancel(). That is a soft assertion: one Info line naming the
    // class and key path, and the program goes on.
    observation.reset();
    EXPECT_EQ(countLines(sink, Platform::LogLevel::Info,
                         u"FAILED ASSERTION: Observation is not cancelled: Subject.value"_s),
              1);
    // A change after the release shows that the subject no longer calls the block.
    subject.setValue(u"X"_s);
    EXPECT_EQ(calls, 0);
}

TEST_F(WZBlockObservationTest, MissingArgumentsAreHardAssertionsInOrder)
{
    const auto block = [](WZBlockObservation &, const KeyValueChangeRecord &) {};
    // Returns the reason of the hard assertion that the call raises. If nothing is thrown the
    // result is an empty string, which matches none of the expected texts, so a missing assertion
    // fails the test.
    const auto reasonOf = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const Platform::InternalInconsistency &e) {
            return e.reason();
        }
        return QString();
    };
    // Object, key path and block are all missing here, and the message must name the object, which
    // shows that it is checked first.
    EXPECT_EQ(
        reasonOf([&] { (void)WZBlockObservation::observationWithObject(nullptr, {}, 0, {}); }),
        u"Invalid parameter not satisfying: object"_s);
    EXPECT_EQ(
        reasonOf([&] { (void)WZBlockObservation::observationWithObject(&subject, {}, 0, block); }),
        u"Invalid parameter not satisfying: keyPath"_s);
    EXPECT_EQ(reasonOf([&] {
                  (void)WZBlockObservation::observationWithObject(&subject, u"value"_s, 0, {});
              }),
              u"Invalid parameter not satisfying: block"_s);
}

} // namespace

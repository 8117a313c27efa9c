// The delegate form shares the block form's filters, so only what differs or could break in the
// sending is covered here: the selector reaches the observer with the observation and the change;
// NoMutation is not applied; a deferred burst is sent once and a change the observer makes while
// it is being sent arrives later instead of being lost; the destruction of either the observed
// object or the observer cancels with one Warning line; a selector sent to an observer of the wrong
// class fails loudly; and the registry's delegate forms file one observation per key path that
// stop with their context.
#include "TestSupport/TavrelTest.h"

#include "ObservationFixtures.h"

#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Observations/WZDelegateObservation.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MutableArrayProxy.h"
#include "Platform/Foundation/ObjectClass.h"

using namespace TavrelTest;
using Platform::KeyValueChangeRecord;

namespace {

// Drives delegate observations from a Subject to a Watcher and checks what the Watcher recorded. A
// change on the subject passes the option filters, is sent through the selector that
// Watcher::selector() builds and lands in valueDidChange, which stores a row and then runs an
// optional hook. A test that has finished with a live observation cancels it, because releasing a
// live one is reported as a failed assertion. Tests that count log lines install their sink before
// creating the observation, so that no line is missed.
struct Received
{
    // Kept only to compare identity; a row does not keep the observation alive.
    WZDelegateObservation *observation;
    // Taken out of the change record during the call, because the record arrives by reference and
    // need not outlive it.
    QVariant oldValue;
    QVariant newValue;
    unsigned kind;
};

class Watcher : public Platform::Object
{
    TAVREL_OBJECT(Watcher, Platform::Object)
public:
    void valueDidChange(WZDelegateObservation &observation, const KeyValueChangeRecord &change)
    {
        received.append(
            { &observation, change.oldValue(), change.newValue(), unsigned(change.kind()) });
        // Runs after the row is appended, so a hook can tell from received.size() which delivery
        // it is in; the deferred test depends on this order. The check is needed because calling
        // an empty std::function throws.
        if (onReceive)
            onReceive();
    }

    // Pairs the printable name with the member to call. The name is not decoration: tests find it
    // in description() and in the unrecognized-selector message.
    static WZObservationSelector selector()
    {
        return WZObservationSelector::of<Watcher>(u"valueDidChange:change:"_s,
                                                  &Watcher::valueDidChange);
    }

    QList<Received> received;
    std::function<void()> onReceive;
};

const Platform::ObjectClass &Watcher::staticObjectClass()
{
    // Built on first use and shared by later calls, so the class info keeps one address for the
    // whole run.
    static const auto info = Platform::ObjectClass::Builder<Watcher>(u"Watcher"_s).build();
    return info;
}

using TavrelTest::reasonOf;

class WZDelegateObservationTest : public ManualClockTest
{
protected:
    // The caller must hold the returned pointer. The fixture keeps no copy, and dropping the last
    // reference cancels the observation and logs a failed assertion.
    std::shared_ptr<WZDelegateObservation> observe(Platform::KeyValueObservingOptions options,
                                                   const QString &keyPath = u"value"_s)
    {
        return WZDelegateObservation::observationWithObject(&subject, keyPath, options, &watcher,
                                                            Watcher::selector());
    }

    // Fixture members outlive the locals of a test body, so an observation held in a local is gone
    // before either end of it is destroyed.
    Subject subject;
    Watcher watcher;
};

TEST_F(WZDelegateObservationTest, SendsTheSelectorWithTheObservationAndTheChange)
{
    // Set before observing, so that "A" is the starting value and writing it again counts as no
    // change.
    subject.setValue(u"A"_s);
    // Only the equal check is asked for, yet the row is expected to carry both the old and the new
    // value.
    auto observation = observe(WZKeyValueObservingOptionEqualCheck);
    subject.setValue(u"A"_s); // unchanged: filtered
    subject.setValue(u"B"_s);
    ASSERT_EQ(watcher.received.size(), 1);
    EXPECT_EQ(watcher.received[0].observation, observation.get());
    EXPECT_EQ(watcher.received[0].oldValue, QVariant(u"A"_s));
    EXPECT_EQ(watcher.received[0].newValue, QVariant(u"B"_s));
    // The address differs from run to run, so only the text up to 0x is compared.
    EXPECT_TRUE(observation->description().startsWith(u"<WZDelegateObservation: 0x"_s));
    EXPECT_TRUE(observation->description().contains(u"selector=valueDidChange:change:"_s));
    observation->cancel();
    subject.setValue(u"C"_s);
    EXPECT_EQ(watcher.received.size(), 1);
}

TEST_F(WZDelegateObservationTest, NoMutationIsNotAppliedToTheDelegateForm)
{
    auto observation = observe(
        WZKeyValueObservingOptionNoMutation | Platform::KeyValueObservingOptionNew, u"children"_s);
    Subject child;
    // Appending through the proxy edits the array in place instead of setting a new one, so the
    // change arrives with kind 2 and not with 1, the number of a plain setting.
    subject.mutableArrayValueForKey(u"children"_s).append(Platform::objectVariant(&child));
    ASSERT_EQ(watcher.received.size(), 1);
    EXPECT_EQ(watcher.received[0].kind, 2u);
    observation->cancel();
}

TEST_F(WZDelegateObservationTest, DeferredBurstIsSentOnceAndALaterChangeIsNotLost)
{
    subject.setValue(u"A"_s);
    auto observation
        = observe(WZKeyValueObservingOptionEqualCheck | WZKeyValueObservingOptionDeferred);
    ASSERT_NE(observation->delayedInvocation(), nullptr);
    EXPECT_EQ(observation->delayedInvocation()->name(),
              u"WZDelegateObservation delayedInvocation"_s);
    // Writes "D" from inside the first delivery, the moment at which a pending flag cleared too
    // late would swallow the change. The size check keeps the hook from writing again on the
    // second delivery.
    watcher.onReceive = [this] {
        if (watcher.received.size() == 1)
            subject.setValue(u"D"_s);
    };
    // Two writes before the event loop runs: A to B and B to C must be merged into one delivery
    // from A to C.
    subject.setValue(u"B"_s);
    subject.setValue(u"C"_s);
    EXPECT_TRUE(watcher.received.isEmpty());
    advance(0.0);
    // At least one rather than exactly one, because the delivery of "D" may or may not fall within
    // the same advance.
    ASSERT_GE(watcher.received.size(), 1);
    EXPECT_EQ(watcher.received[0].oldValue, QVariant(u"A"_s));
    EXPECT_EQ(watcher.received[0].newValue, QVariant(u"C"_s));
    EXPECT_TRUE(processEventsUntil([&] { return watcher.received.size() == 2; }));
    ASSERT_EQ(watcher.received.size(), 2);
    // The old value is "C", the last value sent, not the "A" the first burst started from.
    EXPECT_EQ(watcher.received[1].oldValue, QVariant(u"C"_s));
    EXPECT_EQ(watcher.received[1].newValue, QVariant(u"D"_s));
    observation->cancel();
}

TEST_F(WZDelegateObservationTest, DestroyedObserverOrObjectCancelsWithOneWarning)
{
    for (const bool observerGoes : { true, false }) {
        SCOPED_TRACE(observerGoes ? "observer destroyed" : "object destroyed");
        // Fresh for each pass, so the expected count of 1 belongs to one destruction and not to
        // both together.
        Platform::CapturingDiagnosticsSink sink;
        auto object = std::make_unique<Subject>();
        auto observer = std::make_unique<Watcher>();
        auto observation = WZDelegateObservation::observationWithObject(
            object.get(), u"value"_s, 0, observer.get(), Watcher::selector());
        if (observerGoes)
            observer.reset();
        else
            object.reset();
        EXPECT_TRUE(observation->isCancelled());
        // Both pointers must read null, even though one of the two objects is still alive.
        EXPECT_EQ(observation->object(), nullptr);
        EXPECT_EQ(observation->observer(), nullptr);
        EXPECT_EQ(countLines(sink, Platform::LogLevel::Warning,
                             u"Cancel observation because object will be deallocated: "
                             "<WZDelegateObservation: 0x"_s),
                  1);
        if (object)
            object->setValue(u"X"_s); // must not reach the destroyed observer
        // A repeated cancel, on an observation that has already cancelled itself, must be
        // accepted.
        observation->cancel();
    }
}

TEST_F(WZDelegateObservationTest, ReleasedWhileLiveReportsAndCancels)
{
    Platform::CapturingDiagnosticsSink sink;
    auto observation = observe(0);
    // Drops the last reference, which also shows that being registered on the subject does not
    // keep the observation alive.
    observation.reset();
    EXPECT_EQ(countLines(sink, Platform::LogLevel::Info,
                         u"FAILED ASSERTION: Observation is not cancelled: Subject.value"_s),
              1);
    // Had the registration survived the release, this write would be sent through a destroyed
    // observation.
    subject.setValue(u"X"_s);
    EXPECT_TRUE(watcher.received.isEmpty());
}

TEST_F(WZDelegateObservationTest, MissingArgumentsAreHardAssertionsInOrder)
{
    const WZObservationSelector selector = Watcher::selector();
    // The inner lambda captures by value, so it owns copies of the key path and the selector
    // instead of referring to the parameters of a call that has returned.
    const auto make = [&](Platform::Object *object, const QString &keyPath,
                          Platform::Object *observer, const WZObservationSelector &sel) {
        return [=] {
            (void)WZDelegateObservation::observationWithObject(object, keyPath, 0, observer, sel);
        };
    };
    // Everything is missing here and the object is named first. Each following call supplies one
    // more argument, so the reported name moves on by one and the order of the checks is fixed.
    EXPECT_EQ(reasonOf(make(nullptr, {}, nullptr, {})),
              u"Invalid parameter not satisfying: object"_s);
    EXPECT_EQ(reasonOf(make(&subject, {}, nullptr, {})),
              u"Invalid parameter not satisfying: keyPath"_s);
    EXPECT_EQ(reasonOf(make(&subject, u"value"_s, nullptr, {})),
              u"Invalid parameter not satisfying: observer"_s);
    EXPECT_EQ(reasonOf(make(&subject, u"value"_s, &watcher, {})),
              u"Invalid parameter not satisfying: selector"_s);
    // A selector with a name but no member to call is refused just like a default-made one.
    EXPECT_EQ(reasonOf(make(&subject, u"value"_s, &watcher,
                            WZObservationSelector::of<Watcher>(u"none:"_s, nullptr))),
              u"Invalid parameter not satisfying: selector"_s);
}

TEST_F(WZDelegateObservationTest, SelectorSentToAnObserverOfAnotherClassFails)
{
    auto observation = observe(0);
    Subject notAWatcher;
    EXPECT_THAT(reasonOf([&] {
                    // Sends directly, since the observation's own observer is a Watcher. The class
                    // has to be checked before the member is called, because calling it on a
                    // Subject would be undefined behaviour.
                    Watcher::selector().send(notAWatcher, *observation, KeyValueChangeRecord());
                }).toStdString(),
                ::testing::HasSubstr("valueDidChange:change:]: unrecognized selector"));
    observation->cancel();
}

TEST_F(WZDelegateObservationTest, RegistryFilesOneObservationPerKeyPathUntilTheContextGoes)
{
    // Serves as a key through its address; the value 0 plays no part.
    static const int context = 0;
    Subject owner;
    WZObservations::addObservationWithObject(
        &owner, &subject, QStringList { u"value"_s, u"children"_s },
        Platform::KeyValueObservingOptionNew, &watcher, Watcher::selector(), &context);
    // Fetched before the removal, so that both entries can still be asked afterwards whether they
    // were cancelled.
    const auto filed = WZObservations::observationsForContext(&owner, &context);
    ASSERT_TRUE(filed.has_value());
    ASSERT_EQ(filed->size(), 2);
    // One write per key path gives two deliveries in total, so neither observation hears the
    // other's key.
    subject.setValue(u"B"_s);
    subject.setValueForKey(u"children"_s, QVariant::fromValue(Platform::ObjectList()));
    EXPECT_EQ(watcher.received.size(), 2);
    WZObservations::removeAllObservationsForContext(&owner, &context);
    EXPECT_TRUE(filed->at(0)->isCancelled());
    EXPECT_TRUE(filed->at(1)->isCancelled());
    subject.setValue(u"C"_s);
    EXPECT_EQ(watcher.received.size(), 2);
}

} // namespace

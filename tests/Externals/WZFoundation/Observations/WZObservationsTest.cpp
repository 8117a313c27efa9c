// The registry's promises are checked one by one: order of cancellation within a context,
// isolation between contexts, removal twice and of an unused context, repeats kept, cancelled
// entries kept until removal, and the null-context assertion. The observations it files are
// exercised through it: deallocation watches (cancelled before or left live, two on one object),
// notification observations (default centre, sender filter, sender destroyed) and bindings
// (with and without the nil-on-cancel option, either side destroyed).
#include "TestSupport/TavrelTest.h"

#include "ObservationFixtures.h"

#include "Externals/WZFoundation/Observations/WZBindingObservation.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"

#include "Platform/Foundation/Assertions.h"

using namespace TavrelTest;
using namespace WZObservations;

namespace {

// Files observations under an owner and a context, then changes, destroys or posts from the
// observed objects and checks what was delivered and cancelled. Fake cancellables that log their
// names show the order of cancellation; other tests file real key-value, deallocation,
// notification and binding observations. An entry stays in its context's list until that context
// is removed, even when it has cancelled itself earlier. Tests therefore remove the contexts they
// fill before the owner is destroyed.
void *ContextA = &ContextA;
// Pointing at itself gives each variable a distinct, non-null value, which is all a context needs.
void *ContextB = &ContextB;

// A cancellable that records when it is cancelled.
class RecordingCancellable : public WZCancellable
{
public:
    RecordingCancellable(QStringList &log, const QString &name)
        : m_log(log)
        , m_name(name)
    { }
    // Logs every call, with no guard against a second one, so that repeated cancellation shows up
    // in the log.
    void cancel() override
    {
        m_log.append(m_name);
        m_cancelled = true;
    }
    bool isCancelled() const override { return m_cancelled; }

private:
    // A reference, so the log must outlive every cancel() that can still come.
    QStringList &m_log;
    QString m_name;
    bool m_cancelled = false;
};

class WZObservationsTest : public ::testing::Test
{
protected:
    WZCancellablePtr recording(const QString &name)
    {
        return std::make_shared<RecordingCancellable>(log, name);
    }

    Subject owner;
    Subject subject;
    // Declared after owner and so destroyed before it. A test that files recordings must remove
    // their contexts in its body, so that none is cancelled once the log is gone.
    QStringList log;
};

TEST_F(WZObservationsTest, RemovalCancelsOneContextInOrderOfAddition)
{
    addObservation(&owner, recording(u"a1"_s), ContextA);
    // Filed between the two entries of ContextA, so the expected a1, a2 shows both that the order
    // is kept and that the other context is skipped.
    addObservation(&owner, recording(u"b1"_s), ContextB);
    addObservation(&owner, recording(u"a2"_s), ContextA);
    removeAllObservationsForContext(&owner, ContextA);
    EXPECT_EQ(log, QStringList({ u"a1"_s, u"a2"_s }));
    // A removed context reads as no value, not as an empty list.
    EXPECT_FALSE(observationsForContext(&owner, ContextA).has_value());
    ASSERT_TRUE(observationsForContext(&owner, ContextB).has_value());
    EXPECT_FALSE(observationsForContext(&owner, ContextB)->first()->isCancelled());
    removeAllObservationsForContext(&owner, ContextA); // second removal: nothing
    EXPECT_EQ(log.size(), 2);
    removeAllObservationsForContext(&owner, ContextB);
    EXPECT_EQ(log.size(), 3);
}

TEST_F(WZObservationsTest, SameObservationFiledTwiceIsKeptTwice)
{
    const auto observation = recording(u"x"_s);
    addObservation(&owner, observation, ContextA);
    addObservation(&owner, observation, ContextA);
    EXPECT_EQ(observationsForContext(&owner, ContextA)->size(), 2);
    removeAllObservationsForContext(&owner, ContextA);
    // cancel() is called once per entry, not once per object, so anything filed here may be
    // cancelled more than once.
    EXPECT_EQ(log, QStringList({ u"x"_s, u"x"_s }));
}

TEST_F(WZObservationsTest, NullContextIsAHardAssertionAndStoresNothing)
{
    try {
        addObservation(&owner, recording(u"x"_s), nullptr);
        FAIL();
    } catch (const Platform::InternalInconsistency &e) {
        EXPECT_EQ(e.reason(), u"Invalid parameter not satisfying: context != NULL"_s);
    }
    // Removal checks the context too, instead of treating null as a context nobody used.
    EXPECT_THROW(removeAllObservationsForContext(&owner, nullptr), Platform::InternalInconsistency);
}

TEST_F(WZObservationsTest, KeyValueObservationsDeliverUntilTheirContextIsRemoved)
{
    int calls = 0;
    // One call files an observation for each key path, and all share the block. Only "value" is
    // written below, so one write gives one call.
    addObservationWithObject(
        &owner, &subject, QStringList({ u"value"_s, u"children"_s }),
        WZKeyValueObservingOptionEqualCheck,
        [&](WZBlockObservation &, const Platform::KeyValueChangeRecord &) { ++calls; }, ContextA);
    EXPECT_EQ(observationsForContext(&owner, ContextA)->size(), 2);
    subject.setValue(u"x"_s);
    EXPECT_EQ(calls, 1);
    removeAllObservationsForContext(&owner, ContextA);
    subject.setValue(u"y"_s);
    EXPECT_EQ(calls, 1);
}

TEST_F(WZObservationsTest, SelfCancelledObservationStaysFiledUntilRemoval)
{
    Platform::CapturingDiagnosticsSink sink;
    auto doomed = std::make_unique<Subject>();
    addObservationWithObject(
        &owner, doomed.get(), u"value"_s, 0,
        [](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {}, ContextA);
    // Cancels the observation from the object's side while the owner still has it filed.
    doomed.reset();
    const auto list = observationsForContext(&owner, ContextA);
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 1);
    EXPECT_TRUE(list->first()->isCancelled());
    removeAllObservationsForContext(&owner, ContextA);
    // Counted after the removal, so neither the destruction nor the removal of an already
    // cancelled entry may log a failed assertion.
    EXPECT_EQ(countLines(sink, Platform::LogLevel::Info, u"FAILED ASSERTION"_s), 0);
}

TEST_F(WZObservationsTest, DeallocWatchesFireOnceEachUnlessCancelled)
{
    auto doomed = std::make_unique<Subject>();
    // Saved because doomed.get() is null after the reset. From then on the address is only
    // compared, never followed.
    Platform::Object *identity = doomed.get();
    QList<Platform::Object *> fired;
    addDeallocWithObject(
        &owner, doomed.get(), [&](WZDeallocObservation &o) { fired.append(o.object()); }, ContextA);
    addDeallocWithObject(
        &owner, doomed.get(), [&](WZDeallocObservation &o) { fired.append(o.object()); }, ContextA);
    // Would append a null if it fired; the expected list without one shows that cancelling in time
    // silences a watch, even with two others live on the same object.
    addDeallocWithObject(
        &owner, doomed.get(), [&](WZDeallocObservation &) { fired.append(nullptr); }, ContextB);
    removeAllObservationsForContext(&owner, ContextB);
    doomed.reset();
    // The block runs while the watch still knows its object: both entries are the saved address,
    // although object() reads null afterwards.
    EXPECT_EQ(fired, QList<Platform::Object *>({ identity, identity }));
    const auto list = observationsForContext(&owner, ContextA);
    // The cast holds because only deallocation watches were filed under ContextA.
    EXPECT_EQ(static_cast<WZDeallocObservation *>(list->first().get())->object(), nullptr)
        << "a watch forgets its object once the block has run";
    removeAllObservationsForContext(&owner, ContextA);
}

TEST_F(WZObservationsTest, NotificationObservationsFilterBySenderAndStopWithIt)
{
    Platform::CapturingDiagnosticsSink sink;
    auto sender = std::make_unique<Subject>();
    const void *senderIdentity = sender.get();
    int fromAny = 0;
    int fromSender = 0;
    // A null centre stands for the default centre, the one posted to below, and a null sender
    // accepts any sender.
    addObservationWithCenter(
        &owner, nullptr, QStringList({ u"TestNotificationA"_s, u"TestNotificationB"_s }), nullptr,
        [&](WZNotificationObservation &, const Platform::Notification &) { ++fromAny; }, ContextA);
    addObservationWithCenter(
        &owner, nullptr, u"TestNotificationA"_s, sender.get(),
        [&](WZNotificationObservation &, const Platform::Notification &) { ++fromSender; },
        ContextA);
    auto &center = Platform::NotificationCenter::defaultCenter();
    // Three posts: "A" from the sender, "A" from another object, "B" from nobody. The unfiltered
    // pair hears all three, the filtered observation only the first.
    center.post(u"TestNotificationA"_s, senderIdentity);
    center.post(u"TestNotificationA"_s, &subject);
    center.post(u"TestNotificationB"_s);
    EXPECT_EQ(fromAny, 3);
    EXPECT_EQ(fromSender, 1);

    sender.reset();
    // One line although three observations are filed: the two without a sender have no object to
    // lose and stay live.
    EXPECT_EQ(countLines(sink, Platform::LogLevel::Warning,
                         u"Cancel observation because object will be deallocated: "
                         "<WZNotificationObservation: 0x"_s),
              1);
    // Posts with the old address on purpose. It would still match the filter if the observation
    // had stayed registered, while fromAny goes from 3 to 4.
    center.post(u"TestNotificationA"_s, senderIdentity);
    EXPECT_EQ(fromSender, 1);
    EXPECT_EQ(fromAny, 4);
    removeAllObservationsForContext(&owner, ContextA);
    center.post(u"TestNotificationB"_s);
    EXPECT_EQ(fromAny, 4);
}

TEST_F(WZObservationsTest, NotificationObservationNeedsAName)
{
    try {
        // The null centre and null sender are acceptable here, so the missing name is the only
        // reason to refuse.
        addObservationWithCenter(
            &owner, nullptr, QString(), nullptr,
            [](WZNotificationObservation &, const Platform::Notification &) {}, ContextA);
        FAIL();
    } catch (const Platform::InternalInconsistency &e) {
        EXPECT_EQ(e.reason(), u"Invalid parameter not satisfying: name"_s);
    }
}

struct BindingCase
{
    const char *name;
    QVariantMap options;
    // Expected straight after the cancel and again after the target's next write, which must no
    // longer arrive.
    QVariant valueAfterCancel;
};

class BindingCases : public ::testing::TestWithParam<BindingCase>
{
};

TEST_P(BindingCases, CancelUnbindsAndResetsOnlyWhenAsked)
{
    // This suite does not derive from WZObservationsTest, so it makes its own owner.
    Subject owner, bound, target;
    target.setValue(u"T"_s);
    addBindingWithObject(&owner, &bound, u"value"_s, &target, u"value"_s, GetParam().options,
                         ContextA);
    // Binding brings over the target's current value at once, without waiting for a change.
    EXPECT_EQ(bound.value(), QVariant(u"T"_s));
    target.setValue(u"U"_s);
    EXPECT_EQ(bound.value(), QVariant(u"U"_s));
    removeAllObservationsForContext(&owner, ContextA);
    EXPECT_TRUE(bound.bindings().isEmpty());
    // With the option on, the last "U" is replaced by nil; otherwise the bound object keeps "U".
    // The later "V" changes neither.
    EXPECT_EQ(bound.value(), GetParam().valueAfterCancel);
    target.setValue(u"V"_s);
    EXPECT_EQ(bound.value(), GetParam().valueAfterCancel);
}

// An option of false must behave like no option at all, so its value has to be read and not just
// its presence.
INSTANTIATE_TEST_SUITE_P(WZBindingObservation, BindingCases,
                         ::testing::Values(BindingCase { "NoOptions", {}, QVariant(u"U"_s) },
                                           BindingCase { "NilOnCancelYes",
                                                         { { WZNilOnCancelBindingOption, true } },
                                                         QVariant() },
                                           BindingCase { "NilOnCancelNo",
                                                         { { WZNilOnCancelBindingOption, false } },
                                                         QVariant(u"U"_s) }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WZObservationsTest, BindingCancelsItselfWhenEitherSideIsDestroyed)
{
    Platform::CapturingDiagnosticsSink sink;
    auto target = std::make_unique<Subject>();
    auto bound = std::make_unique<Subject>();
    // The form that takes key pairs in a map; the second half of the test uses the single-key
    // form.
    addBindingWithObject(&owner, bound.get(), target.get(),
                         QMap<QString, QString>({ { u"value"_s, u"value"_s } }),
                         { { WZNilOnCancelBindingOption, true } }, ContextA);
    target.reset();
    EXPECT_TRUE(observationsForContext(&owner, ContextA)->first()->isCancelled());
    // The surviving side must be unbound as well, which leaves it free to be bound again below.
    EXPECT_TRUE(bound->bindings().isEmpty());

    auto target2 = std::make_unique<Subject>();
    addBindingWithObject(&owner, bound.get(), u"value"_s, target2.get(), u"value"_s,
                         { { WZNilOnCancelBindingOption, true } }, ContextB);
    bound.reset(); // the bound object itself goes: no reset is attempted on it
    EXPECT_TRUE(observationsForContext(&owner, ContextB)->first()->isCancelled());
    // One line for each destruction. The sink lives through both halves, so the count covers the
    // target's loss and the bound object's together.
    EXPECT_EQ(countLines(sink, Platform::LogLevel::Warning,
                         u"Cancel observation because object will be deallocated"_s),
              2);
    removeAllObservationsForContext(&owner, ContextA);
    removeAllObservationsForContext(&owner, ContextB);
}

} // namespace

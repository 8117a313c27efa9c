// The key-path observation is checked on a two-step path through an array of three objects: the
// inner observations follow the elements, are rebuilt when the array is replaced, and every
// change of the first key is heard twice (before and after). A one-step path has no inner
// observations, and cancelling ends delivery along the whole path.
#include "TestSupport/TavrelTest.h"

#include "ObservationFixtures.h"

#include "Externals/WZFoundation/Observations/WZKeyPathObservation.h"

using namespace TavrelTest;
using Platform::KeyValueChangeRecord;

namespace {

class WZKeyPathObservationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.setValueForKey(u"children"_s,
                            QVariant::fromValue(Platform::ObjectList({ &a, &b, &c })));
    }

    std::shared_ptr<WZKeyPathObservation> observe(const QString &keyPath)
    {
        return WZKeyPathObservation::observationWithObject(
            &root, keyPath, 0, [this](WZKeyPathObservation &, const KeyValueChangeRecord &change) {
                calls.append(change.isPrior());
            });
    }

    Subject root, a, b, c, d;
    QList<bool> calls;
};

TEST_F(WZKeyPathObservationTest, FollowsEachElementAndRebuildsWhenTheArrayChanges)
{
    auto observation = observe(u"children.value"_s);
    EXPECT_EQ(observation->key(), u"children"_s);
    EXPECT_EQ(observation->restOfKeyPath(), u"value"_s);
    EXPECT_EQ(observation->observations().size(), 3);

    b.setValue(u"x"_s);
    EXPECT_EQ(calls, QList<bool>({ true, false }));

    calls.clear();
    root.setValueForKey(u"children"_s, QVariant::fromValue(Platform::ObjectList({ &d })));
    EXPECT_EQ(calls, QList<bool>({ true, false }));
    ASSERT_EQ(observation->observations().size(), 1);

    calls.clear();
    b.setValue(u"y"_s);
    EXPECT_TRUE(calls.isEmpty()) << "a removed element is no longer followed";
    d.setValue(u"z"_s);
    EXPECT_EQ(calls.size(), 2);

    observation->cancel();
    calls.clear();
    d.setValue(u"w"_s);
    root.setValueForKey(u"children"_s, QVariant::fromValue(Platform::ObjectList()));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(WZKeyPathObservationTest, OneStepPathHasNoInnerObservations)
{
    auto observation = observe(u"value"_s);
    EXPECT_TRUE(observation->observations().isEmpty());
    EXPECT_TRUE(observation->restOfKeyPath().isEmpty());
    root.setValue(u"v"_s);
    EXPECT_EQ(calls.size(), 2);
    observation->cancel();
}

} // namespace

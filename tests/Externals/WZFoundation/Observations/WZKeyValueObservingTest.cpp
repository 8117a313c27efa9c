// The change readers are checked on hand-made change records: absent entries and present nils
// must both read as nil, and the added/removed sets follow the old and new values, including the
// one-sided cases (no old value, no new value) and the refused inputs (a plain value, an array
// with a repeated element). The set helpers get the receiver-or-copy rules that callers rely on.
#include "TestSupport/TavrelTest.h"

#include "ObservationFixtures.h"

#include "Externals/WZFoundation/Observations/WZKeyValueObserving.h"

#include "Platform/Foundation/Assertions.h"

using namespace TavrelTest;
using namespace WZKeyValueObserving;
using Platform::KeyValueChangeRecord;
using Platform::ObjectList;
using Platform::ObjectSet;

namespace {

// Calls the change readers and the WZAdditions set helpers directly, with no observation set up,
// so each result depends only on the record or set built beside it. The three subjects serve
// purely as distinct identities. Either side of a record can be left out; readers show this as an
// invalid variant or an optional without a value, while input they refuse throws
// InternalInconsistency.
class WZKeyValueObservingTest : public ::testing::Test
{
protected:
    static QVariant list(const ObjectList &objects) { return QVariant::fromValue(objects); }

    Subject a, b, c;
};

TEST_F(WZKeyValueObservingTest, AbsentAndNullValuesReadAsNil)
{
    KeyValueChangeRecord change(Platform::KeyValueChange::Setting);
    // Stores an entry that holds nil: hasNewValue() is true although the value reads as invalid.
    // The old value is never set, yet reads the same.
    change.setNewValue(QVariant());
    EXPECT_TRUE(change.hasNewValue());
    EXPECT_FALSE(keyValueChangeNew(change).isValid());
    EXPECT_FALSE(keyValueChangeOld(change).isValid());
    // Nil against nil counts as unchanged.
    EXPECT_FALSE(keyValueChanged(change));
    EXPECT_EQ(keyValueChangeKind(change), 1u);
    EXPECT_EQ(keyValueChangeKind(KeyValueChangeRecord()), 0u);
    EXPECT_FALSE(keyValueChangeIndexes(change).has_value());
}

TEST_F(WZKeyValueObservingTest, AddedAndRemovedFollowOldAndNew)
{
    KeyValueChangeRecord change(Platform::KeyValueChange::Setting);
    change.setOldValue(list({ &a, &b }));
    change.setNewValue(list({ &b, &c }));
    // Old {a, b} against new {b, c}: c is only in the new value and a only in the old, while b is
    // in both and so in neither result.
    EXPECT_EQ(keyValueChangeAddedObjects(change), ObjectSet({ &c }));
    EXPECT_EQ(keyValueChangeRemovedObjects(change), ObjectSet({ &a }));

    KeyValueChangeRecord onlyNew(Platform::KeyValueChange::Setting);
    onlyNew.setNewValue(list({ &a, &b }));
    EXPECT_EQ(keyValueChangeAddedObjects(onlyNew), ObjectSet({ &a, &b }));
    // Without an old value the answer is no set at all, not an empty one, so callers must test the
    // optional before using it.
    EXPECT_FALSE(keyValueChangeRemovedObjects(onlyNew).has_value());

    KeyValueChangeRecord onlyOld(Platform::KeyValueChange::Setting);
    // A set this time, where the cases above use lists; the readers take both.
    onlyOld.setOldValue(QVariant::fromValue(ObjectSet({ &a })));
    EXPECT_FALSE(keyValueChangeAddedObjects(onlyOld).has_value());
    EXPECT_EQ(keyValueChangeRemovedObjects(onlyOld), ObjectSet({ &a }));
}

TEST_F(WZKeyValueObservingTest, RefusedValuesAreHardAssertions)
{
    KeyValueChangeRecord repeated(Platform::KeyValueChange::Setting);
    // Turning this list into a set would silently shrink it from two entries to one, so it is
    // refused instead.
    repeated.setNewValue(list({ &a, &a }));
    try {
        (void)keyValueChangeNewObjects(repeated);
        // Reached only if nothing was thrown; without it the test would pass when the check is
        // gone.
        FAIL();
    } catch (const Platform::InternalInconsistency &e) {
        EXPECT_EQ(e.reason(), u"Method doesn't support multiple occurences"_s);
    }
    KeyValueChangeRecord plain(Platform::KeyValueChange::Setting);
    plain.setNewValue(QVariant(u"text"_s));
    try {
        (void)keyValueChangeNewObjects(plain);
        FAIL();
    } catch (const Platform::InternalInconsistency &e) {
        EXPECT_EQ(e.reason(), u"Unsupported type of value"_s);
    }
}

TEST_F(WZKeyValueObservingTest, SetHelpers)
{
    const ObjectSet ab { &a, &b };
    EXPECT_EQ(WZAdditions::setByRemovingObject(ab, nullptr), ab);
    EXPECT_EQ(WZAdditions::setByRemovingObject(ab, &a), ObjectSet({ &b }));
    EXPECT_EQ(WZAdditions::setByRemovingObjectsFromSet(ab, {}), ab);
    // The array may name objects the set lacks: c is ignored and only b is taken out.
    EXPECT_EQ(WZAdditions::setByRemovingObjectsFromArray(ab, { &b, &c }), ObjectSet({ &a }));
    // An empty argument empties an intersection, whereas in a removal it leaves the receiver as it
    // was.
    EXPECT_EQ(WZAdditions::setByIntersectingObjectsFromSet(ab, {}), ObjectSet());
    EXPECT_EQ(WZAdditions::setByIntersectingObjectsFromSet({}, ab), ObjectSet());
    EXPECT_EQ(WZAdditions::setByIntersectingObjectsFromSet(ab, { &b, &c }), ObjectSet({ &b }));
}

} // namespace

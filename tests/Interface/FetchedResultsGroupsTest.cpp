// The value types of fetched results and the grouping utility. Cases: grouping on a to-one-like
// attribute and on a to-many (an object in several groups, members in input order, the group
// without a value last when sorted, a missing value and an empty collection in that one group);
// equality and hashing of changes (range matters) and of groups (range does not); the change
// type names with an unknown value; two-level index paths and their length assertions.

#include "TestSupport/TavrelTest.h"

#include "FetchedResultsStore.h"
#include "Interface/NSArray+VKTGrouping.h"
#include "Interface/NSIndexPath+VKTAdditions.h"
#include "Interface/VKTFetchedResultsGroup.h"
#include "Interface/VKTFetchedResultsObjectChange.h"

#include "Platform/Foundation/ObjectValue.h"

using namespace InterfaceTest;

namespace {

// The range constructor copies the pointers one by one, because a list of ManagedObject pointers
// does not convert to a list of Object pointers. The order is kept, and the group members rely on
// that.
QList<Platform::Object *> asObjects(const QList<Platform::ManagedObject *> &objects)
{
    return QList<Platform::Object *>(objects.begin(), objects.end());
}

// Renders a group as its value, a colon and its members' names, so that b with i1 and i4 becomes
// "b:i1,i4". Values that are objects, such as labels, show by name and plain values by their text.
QStringList groupTitles(const QList<VKTObjectGroup> &groups)
{
    QStringList titles;
    for (const VKTObjectGroup &group : groups) {
        // Nil is tested first: a group without a value would otherwise reach toString() and give
        // an empty title instead of "(none)".
        QString value = Platform::isNil(group.object) ? QStringLiteral("(none)")
            : Platform::objectFromVariant(group.object)
            ? nameOf(Platform::objectFromVariant(group.object))
            : group.object.toString();
        titles.append(value + u':' + namesOf(group.objects).join(u','));
    }
    return titles;
}

class GroupingTest : public ::testing::Test
{
protected:
    FetchedResultsStore store;
};

TEST_F(GroupingTest, EmptyArrayGivesNoGroups)
{
    EXPECT_TRUE(VKTGrouping::groupsByKeyPath({}, QStringLiteral("kind"), {}).isEmpty());
}

TEST_F(GroupingTest, AttributeValuesSortedWithTheGroupWithoutValueLast)
{
    const QList<Platform::ManagedObject *> items {
        store.item(QStringLiteral("i1"), 0, QStringLiteral("b")),
        store.item(QStringLiteral("i2")),
        store.item(QStringLiteral("i3"), 0, QStringLiteral("a")),
        store.item(QStringLiteral("i4"), 0, QStringLiteral("b")),
    };
    // The key "self" sorts by the grouping values themselves, here plain strings. Groups whose
    // values are objects are sorted by one of their attributes, as the labels are by name.
    const QList<VKTObjectGroup> groups
        = VKTGrouping::groupsByKeyPath(asObjects(items), QStringLiteral("kind"),
                                       { Platform::SortDescriptor(QStringLiteral("self")) });
    // i2 was made without a kind. It ends up last although its lack of a value might compare below
    // "a", and i1 stays before i4 as in the input.
    EXPECT_EQ(groupTitles(groups),
              (QStringList { QStringLiteral("a:i3"), QStringLiteral("b:i1,i4"),
                             QStringLiteral("(none):i2") }));
}

TEST_F(GroupingTest, ToManyValuesPutAnObjectIntoEachOfItsGroups)
{
    Platform::ManagedObject *red = store.label(QStringLiteral("red"));
    Platform::ManagedObject *green = store.label(QStringLiteral("green"));
    Platform::ManagedObject *blue = store.label(QStringLiteral("blue"));
    Platform::ManagedObject *all = store.item(QStringLiteral("all"));
    all->setToMany(QStringLiteral("labels"), { red, green, blue });
    Platform::ManagedObject *bare = store.item(QStringLiteral("bare"));
    Platform::ManagedObject *redOnly = store.item(QStringLiteral("redOnly"));
    redOnly->setToMany(QStringLiteral("labels"), { red });

    // redOnly is passed before all, although it was created later, so "red:redOnly,all" shows that
    // members follow the input and not the order of creation.
    const QList<VKTObjectGroup> sorted
        = VKTGrouping::groupsByKeyPath(asObjects({ redOnly, all, bare }), QStringLiteral("labels"),
                                       { Platform::SortDescriptor(QStringLiteral("name")) });
    EXPECT_EQ(groupTitles(sorted),
              (QStringList { QStringLiteral("blue:all"), QStringLiteral("green:all"),
                             QStringLiteral("red:redOnly,all"), QStringLiteral("(none):bare") }));

    // Without sort descriptors the order is unspecified; the membership is the same.
    const QList<VKTObjectGroup> unsorted = VKTGrouping::groupsByKeyPath(
        asObjects({ redOnly, all, bare }), QStringLiteral("labels"), {});
    // Sorting the texts makes the comparison independent of group order. An opening parenthesis
    // sorts before letters, so "(none):bare" comes first here, while the member order inside each
    // title is still checked.
    QStringList titles = groupTitles(unsorted);
    titles.sort();
    EXPECT_EQ(titles,
              (QStringList { QStringLiteral("(none):bare"), QStringLiteral("blue:all"),
                             QStringLiteral("green:all"), QStringLiteral("red:redOnly,all") }));
}

TEST(VKTFetchedResultsObjectChange, EqualityAndHash)
{
    const QVariantList objects { 1, QStringLiteral("x") };
    const auto change
        = VKTFetchedResultsObjectChange::updateChangeWithObjects(objects, 2, Platform::Range(3, 2));
    // The general factory with the update type must give a change equal to the one from the
    // shorthand factory, even though its objects come from a separately built list.
    const auto same = VKTFetchedResultsObjectChange::changeWithObjects(
        { 1, QStringLiteral("x") }, 2, Platform::Range(3, 2), VKTFetchedResultsChangeUpdate);
    EXPECT_EQ(change, same);
    EXPECT_EQ(change.hash(), same.hash());
    // From here each comparison alters one part only: the range length, then the type, the group
    // index and the objects. A part left out of the equality would make one of them fail.
    EXPECT_NE(
        change,
        VKTFetchedResultsObjectChange::updateChangeWithObjects(objects, 2, Platform::Range(3, 1)));
    EXPECT_NE(change,
              VKTFetchedResultsObjectChange::deletionChangeWithObjects(objects, 2,
                                                                       Platform::Range(3, 2)));
    EXPECT_NE(
        change,
        VKTFetchedResultsObjectChange::updateChangeWithObjects(objects, 1, Platform::Range(3, 2)));
    EXPECT_NE(
        change,
        VKTFetchedResultsObjectChange::updateChangeWithObjects({ 1 }, 2, Platform::Range(3, 2)));
    // The description holds the number of objects, not their values, and writes the range as
    // location and length.
    EXPECT_EQ(change.description(),
              QStringLiteral("VKTFetchedResultsObjectChange objects:2 group:2 range:{3, 2} "
                             "changeType:VKTFetchedResultsChangeUpdate"));
}

TEST(VKTFetchedResultsObjectChange, ChangeTypeNames)
{
    EXPECT_EQ(NSStringFromVKTFetchedResultsChangeType(0),
              QStringLiteral("VKTFetchedResultsChangeInsert"));
    EXPECT_EQ(NSStringFromVKTFetchedResultsChangeType(1),
              QStringLiteral("VKTFetchedResultsChangeDelete"));
    EXPECT_EQ(NSStringFromVKTFetchedResultsChangeType(2),
              QStringLiteral("VKTFetchedResultsChangeUpdate"));
    // isNull() is stricter than isEmpty(): an empty but non-null string for an unknown type would
    // fail here.
    EXPECT_TRUE(NSStringFromVKTFetchedResultsChangeType(3).isNull());
}

TEST(VKTFetchedResultsGroup, EqualByGroupingValueNotByRange)
{
    const VKTFetchedResultsGroup a(QStringLiteral("x"), Platform::Range(0, 2));
    const VKTFetchedResultsGroup b(QStringLiteral("x"), Platform::Range(5, 1));
    EXPECT_EQ(a, b);
    // Equal groups need equal hashes to work as keys, so the hash must leave out the range just as
    // the equality does.
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, VKTFetchedResultsGroup(QStringLiteral("y"), Platform::Range(0, 2)));
    // A default group has no value and equals one built from an invalid QVariant, again whatever
    // the range.
    EXPECT_EQ(VKTFetchedResultsGroup(), VKTFetchedResultsGroup(QVariant(), Platform::Range(1, 1)));
    // The count is the length of the range: {0, 2} gives 2.
    EXPECT_EQ(a.numberOfObjects(), 2u);
    EXPECT_EQ(a.description(), QStringLiteral("VKTFetchedResultsGroup object:x range:{0, 2}"));
}

TEST(NSIndexPathVKTAdditions, GroupAndItem)
{
    // The item comes first in the arguments but second in the path: item 4 of group 2 has index 2
    // first, which is why firstIndex() gives 2.
    const VKTIndexPath path = VKTAdditions::indexPathForItem(4, 2);
    EXPECT_EQ(path.length(), 2);
    EXPECT_EQ(VKTAdditions::group(path), 2);
    EXPECT_EQ(VKTAdditions::item(path), 4);
    EXPECT_EQ(VKTAdditions::firstIndex(path), 2u);

    // A path of one index is long enough for group() but not for item(), and an empty path is too
    // short for both. The reason texts carry the two different minimum lengths.
    EXPECT_EQ(TavrelTest::reasonOf([] { VKTAdditions::item(VKTIndexPath { 1 }); }),
              QStringLiteral("Invalid parameter not satisfying: self.length >= 2"));
    EXPECT_EQ(TavrelTest::reasonOf([] { VKTAdditions::group(VKTIndexPath()); }),
              QStringLiteral("Invalid parameter not satisfying: self.length >= 1"));
}

} // namespace

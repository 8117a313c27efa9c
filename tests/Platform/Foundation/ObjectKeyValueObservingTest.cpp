// Key-value observing. The main table runs one action against a small world (a root item with
// children [a, b], an empty tag set, two bodies) and compares the change records an observer
// receives, written out as text. Its cases were chosen so that each fault that matters breaks one
// of them: every option combination on a plain key (a missing or extra old/new/prior entry); the
// explicit nil marker; each to-many kind through the proxies, including a replacement at an index
// that must stay a replacement and an ordered-set insertion that must change nothing; every set
// mutation; key paths whose intermediate object is replaced (the old one must fall silent) or
// that pass through an array; and dependent keys, each of which must fire exactly once per change,
// also when two of the keys it depends on change inside one outer change. The fixed tests after it
// cover registration management: contexts, removal and addition during delivery, nested changes,
// destroyed subjects and the thread of delivery.

#include "TestSupport/TavrelTest.h"

#include "KeyValueFixtures.h"

#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/MutableArrayProxy.h"
#include "Platform/Foundation/MutableSetProxy.h"

#include <thread>

using namespace Qt::StringLiterals;
using namespace TavrelTest;
using namespace Platform;

namespace {

// Short names keep the option masks in the tables readable, as in New | Old. A row that passes 0
// asks for neither values nor a prior record, so its expected text holds little more than the
// kind.
constexpr KeyValueObservingOptions New = KeyValueObservingOptionNew;
constexpr KeyValueObservingOptions Old = KeyValueObservingOptionOld;
constexpr KeyValueObservingOptions Initial = KeyValueObservingOptionInitial;
constexpr KeyValueObservingOptions Prior = KeyValueObservingOptionPrior;

// A fresh world is built for each case, so no case sees another's changes. Objects refer to each
// other by plain pointers to sibling members, so a World must stay where it was built while it is
// in use.
struct World
{
    // All of this happens before an observer is registered, so none of it appears in the expected
    // records. The body is left unset, which is why the first setBody in a case reports
    // old=<null>.
    World()
    {
        root.setName(u"root"_s);
        a.setName(u"a"_s);
        b.setName(u"b"_s);
        c.setName(u"c"_s);
        b1.setTitle(u"b1"_s);
        b1.setHeight(1);
        b2.setTitle(u"b2"_s);
        b2.setHeight(2);
        // Rows that insert, remove or replace count their indexes from this start: a is at 0, b is
        // at 1, and c is deliberately not a member.
        root.setValueForKey(u"children"_s, QVariant::fromValue(ObjectList { &a, &b }));
    }

    // Members are destroyed in reverse order, so both bodies go before the items and root goes
    // last.
    Item root, a, b, c;
    Body b1, b2;
};

// One row of the tables. The name becomes part of the test's name, so it must be unique within its
// table and use only characters GoogleTest accepts there. The expected texts are in delivery
// order, and an empty list means that the observer must not be called at all.
struct ChangeCase
{
    const char *name;
    QString keyPath;
    KeyValueObservingOptions options;
    std::function<void(World &)> action;
    QStringList expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in
// messages instead of the raw bytes of the struct.
void PrintTo(const ChangeCase &change, std::ostream *os)
{
    *os << change.name;
}

// Adds nothing to the base, but gives the four tables below one shared suite and therefore one
// test body.
class ObservingChanges : public ::testing::TestWithParam<ChangeCase>
{
};

// Registers on root, runs the row's action and compares everything that was heard. The checks are
// EXPECT and not ASSERT so that a mismatch still reaches the removal at the end.
TEST_P(ObservingChanges, DeliversRecords)
{
    World world;
    RecordingObserver observer;
    // With Initial the first record is delivered from inside this call, before the action runs.
    // InitialNew shows it: new=root arrives first, then new=renamed.
    world.root.addObserver(&observer, GetParam().keyPath, GetParam().options, &contextA);
    GetParam().action(world);
    // Comparing the whole list catches a missing, an additional and a misplaced record alike.
    EXPECT_EQ(describeCalls(observer.calls), GetParam().expected);
    for (const ObservedCall &call : std::as_const(observer.calls)) {
        EXPECT_EQ(call.keyPath, GetParam().keyPath);
        // The reported object and key path are those of the registration, even where the change
        // happened further down: a new title on b1 is still reported as body.title of root.
        EXPECT_EQ(call.object, &world.root);
        EXPECT_EQ(call.context, &contextA);
    }
    // The observer is declared after the world and so is destroyed before it. Without this removal
    // the world would for a moment hold a registration for a dead observer.
    world.root.removeObserver(&observer, GetParam().keyPath, &contextA);
}

const auto rename = [](World &w) { w.root.setName(u"renamed"_s); };
// Each call fetches a new proxy for the current value. Changes made through the proxy are what
// produce the insertion, removal and replacement records.
const auto children = [](World &w) { return w.root.mutableArrayValueForKey(u"children"_s); };
const auto tags = [](World &w) { return w.root.mutableSetValueForKey(u"tags"_s); };

// In the record texts kind 1 is a setting, 2 an insertion, 3 a removal and 4 a replacement. A
// prior record is sent before the value changes, so it can carry old but not new: PriorNewOld
// gives old=root with the prior mark, then new=renamed with old=root. An initial record has no old
// entry even when Old is requested.
INSTANTIATE_TEST_SUITE_P(
    Options, ObservingChanges,
    ::testing::Values(
        ChangeCase { "NoOptions", u"name"_s, 0, rename, { u"{kind=1}"_s } },
        ChangeCase { "New", u"name"_s, New, rename, { u"{kind=1, new=renamed}"_s } },
        ChangeCase { "Old", u"name"_s, Old, rename, { u"{kind=1, old=root}"_s } },
        ChangeCase {
            "NewOld", u"name"_s, New | Old, rename, { u"{kind=1, new=renamed, old=root}"_s } },
        ChangeCase { "Prior", u"name"_s, Prior, rename, { u"{kind=1, prior}"_s, u"{kind=1}"_s } },
        ChangeCase { "PriorOld",
                     u"name"_s,
                     Prior | Old,
                     rename,
                     { u"{kind=1, old=root, prior}"_s, u"{kind=1, old=root}"_s } },
        ChangeCase { "PriorNewOld",
                     u"name"_s,
                     Prior | New | Old,
                     rename,
                     { u"{kind=1, old=root, prior}"_s, u"{kind=1, new=renamed, old=root}"_s } },
        ChangeCase { "InitialNew",
                     u"name"_s,
                     Initial | New,
                     rename,
                     { u"{kind=1, new=root}"_s, u"{kind=1, new=renamed}"_s } },
        ChangeCase { "InitialOldHasNoOldAtFirst",
                     u"name"_s,
                     Initial | Old,
                     rename,
                     { u"{kind=1}"_s, u"{kind=1, old=root}"_s } },
        ChangeCase { "KitBitsPassThroughIgnored",
                     u"name"_s,
                     New | 0x100 | 0x400,
                     rename,
                     { u"{kind=1, new=renamed}"_s } },
        ChangeCase { "NilMarkerBothWays",
                     u"body"_s,
                     New | Old,
                     [](World &w) {
                         // Going from null to b1 and back puts the null once on each side. A null
                         // value must show as the explicit <null> entry, because a missing entry
                         // means that the value was not requested.
                         w.root.setBody(&w.b1);
                         w.root.setBody(nullptr);
                     },
                     { u"{kind=1, new=b1, old=<null>}"_s, u"{kind=1, new=<null>, old=b1}"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

// An insertion carries only new and a removal only old, whatever was requested, while a
// replacement can carry both. Records of ordered kinds also name the indexes; those of the
// unordered tag set have none.
INSTANTIATE_TEST_SUITE_P(
    ToMany, ObservingChanges,
    ::testing::Values(
        ChangeCase { "ArrayInsert",
                     u"children"_s,
                     New | Old,
                     [](World &w) { children(w).insertAt(1, objectVariant(&w.c)); },
                     { u"{kind=2, new=(c), indexes=[1]}"_s } },
        ChangeCase { "ArrayAppendSeveral",
                     u"children"_s,
                     New | Old,
                     [](World &w) {
                         // The indexes are positions in the finished list: (a,b) becomes
                         // (c,a,b,root). Index 3 lies beyond the end of the two-element list and
                         // fits only once c has gone in at 0.
                         children(w).insertAtIndexes(
                             { 0, 3 }, { objectVariant(&w.c), objectVariant(&w.root) });
                     },
                     { u"{kind=2, new=(c,root), indexes=[0,3]}"_s } },
        ChangeCase { "ArrayRemove",
                     u"children"_s,
                     New | Old,
                     [](World &w) { children(w).removeAt(0); },
                     { u"{kind=3, old=(a), indexes=[0]}"_s } },
        ChangeCase { "ArrayReplaceStaysReplacement",
                     u"children"_s,
                     New | Old,
                     [](World &w) { children(w).replaceAt(1, objectVariant(&w.c)); },
                     { u"{kind=4, new=(c), old=(b), indexes=[1]}"_s } },
        ChangeCase { "ArrayReplacePrior",
                     u"children"_s,
                     New | Old | Prior,
                     [](World &w) { children(w).replaceAt(1, objectVariant(&w.c)); },
                     { u"{kind=4, old=(b), indexes=[1], prior}"_s,
                       u"{kind=4, new=(c), old=(b), indexes=[1]}"_s } },
        ChangeCase { "ManualReplacementAnnouncement",
                     u"children"_s,
                     New | Old,
                     [](World &w) {
                         // The order matters: willChange has to read the old element at index 0,
                         // which is a, before the list is overwritten, and didChange reads c from
                         // the same index afterwards. Both calls must name the same kind, indexes
                         // and key to form one change.
                         w.root.willChange(KeyValueChange::Replacement, { 0 }, u"children"_s);
                         // The primitive setter stores without an announcement of its own, so the
                         // surrounding pair is the only source of records.
                         w.root.setPrimitiveValueForKey(
                             u"children"_s, QVariant::fromValue(ObjectList { &w.c, &w.b }));
                         w.root.didChange(KeyValueChange::Replacement, { 0 }, u"children"_s);
                     },
                     { u"{kind=4, new=(c), old=(a), indexes=[0]}"_s } },
        ChangeCase {
            "OrderedSetInsertExistingChangesNothing",
            u"children"_s,
            New | Old,
            [](World &w) {
                // b is already a member at index 1, and an ordered set holds an object once. The
                // insertion must neither move b to the front nor send a record with empty
                // contents.
                w.root.mutableOrderedSetValueForKey(u"children"_s).insertAt(0, objectVariant(&w.b));
            },
            {} },
        ChangeCase {
            "OrderedSetInsertNew",
            u"children"_s,
            New,
            [](World &w) {
                // The counterpart with an object that is not yet a member: c goes in at 0 and one
                // ordinary insertion record follows.
                w.root.mutableOrderedSetValueForKey(u"children"_s).insertAt(0, objectVariant(&w.c));
            },
            { u"{kind=2, new=(c), indexes=[0]}"_s } },
        ChangeCase { "OrderedSetValueInsertReplaceRemove",
                     u"ordered"_s,
                     New | Old,
                     [](World &w) {
                         // The set goes from empty to (a), then (b,a), then (b,c) and finally (c).
                         // One proxy serves all four steps, so it must follow the stored value and
                         // not a snapshot taken when it was fetched.
                         auto ordered = w.root.mutableOrderedSetValueForKey(u"ordered"_s);
                         ordered.append(objectVariant(&w.a));
                         ordered.insertAt(0, objectVariant(&w.b));
                         ordered.replaceAt(1, objectVariant(&w.c));
                         ordered.removeAt(0);
                         // Checks the stored result as well, since correct records alone would not
                         // prove that the changes reached the property.
                         EXPECT_EQ(w.root.ordered(), ObjectOrderedSet { &w.c });
                     },
                     { u"{kind=2, new=(a), indexes=[0]}"_s, u"{kind=2, new=(b), indexes=[0]}"_s,
                       u"{kind=4, new=(c), old=(a), indexes=[1]}"_s,
                       u"{kind=3, old=(b), indexes=[0]}"_s } },
        ChangeCase { "OrderedSetReplaceWithOtherMemberChangesNothing",
                     u"children"_s,
                     New | Old,
                     [](World &w) {
                         // Putting b in the place of a would make b a member twice, so replaceAt
                         // refuses: it returns false, both members stay and no record is sent.
                         auto ordered = w.root.mutableOrderedSetValueForKey(u"children"_s);
                         EXPECT_FALSE(ordered.replaceAt(0, objectVariant(&w.b)));
                         EXPECT_EQ(ordered.count(), 2);
                     },
                     {} },
        ChangeCase { "WholeArrayIsSetting",
                     u"children"_s,
                     New | Old,
                     [](World &w) {
                         // Assigning the whole list is a setting even though the key is to-many:
                         // the record holds both complete lists and no indexes.
                         w.root.setValueForKey(u"children"_s,
                                               QVariant::fromValue(ObjectList { &w.c }));
                     },
                     { u"{kind=1, new=(c), old=(a,b)}"_s } },
        ChangeCase { "SetUnion",
                     u"tags"_s,
                     New | Old,
                     [](World &w) { tags(w).add(&w.a); },
                     { u"{kind=2, new=(a)}"_s } },
        ChangeCase { "SetUnionOfMemberAddsNothing",
                     u"tags"_s,
                     New,
                     [](World &w) {
                         // Adding a member again still sends an insertion record, with an empty
                         // new entry. This differs from the ordered set, where inserting an
                         // existing member sends nothing.
                         tags(w).add(&w.a);
                         tags(w).add(&w.a);
                     },
                     { u"{kind=2, new=(a)}"_s, u"{kind=2, new=()}"_s } },
        ChangeCase { "SetMinus",
                     u"tags"_s,
                     New | Old,
                     [](World &w) {
                         // The preparing add is observed too, so its insertion record comes first
                         // in the expected list.
                         tags(w).add(&w.a);
                         tags(w).remove(&w.a);
                     },
                     { u"{kind=2, new=(a)}"_s, u"{kind=3, old=(a)}"_s } },
        ChangeCase { "SetIntersect",
                     u"tags"_s,
                     Old,
                     [](World &w) {
                         // {a,b} intersected with {b,c} leaves {b}. Only a is reported as removed,
                         // and c, which was never a member, does not appear. The first record is
                         // bare because the row requests Old and an insertion has no old entry.
                         tags(w).unite({ &w.a, &w.b });
                         tags(w).intersect({ &w.b, &w.c });
                     },
                     { u"{kind=2}"_s, u"{kind=3, old=(a)}"_s } },
        ChangeCase { "SetSetIsReplacement",
                     u"tags"_s,
                     New | Old,
                     [](World &w) {
                         // Going from {a} to {b} is reported as one replacement and not as a
                         // removal followed by an insertion.
                         tags(w).add(&w.a);
                         tags(w).setObjects({ &w.b });
                     },
                     { u"{kind=2, new=(a)}"_s, u"{kind=4, new=(b), old=(a)}"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

// An observer of a path hears about the value at its end, so each record here is a setting.
// Inserting c between a and b therefore gives the whole collected list (a,c,b) for children.name,
// without indexes, and appending c gives new=3 for children.@count.
INSTANTIATE_TEST_SUITE_P(
    KeyPaths, ObservingChanges,
    ::testing::Values(
        ChangeCase { "LeafOfToOne",
                     u"body.title"_s,
                     New | Old,
                     [](World &w) {
                         // The texts b1 and t in the records are titles, not objects. With no body
                         // the path reads as null, so setting the body changes the title seen from
                         // root from <null> to b1.
                         w.root.setBody(&w.b1);
                         w.b1.setTitle(u"t"_s);
                     },
                     { u"{kind=1, new=b1, old=<null>}"_s, u"{kind=1, new=t, old=b1}"_s } },
        ChangeCase { "ReplacedIntermediateFallsSilent",
                     u"body.title"_s,
                     New | Old,
                     [](World &w) {
                         // Four steps give three records. The title set on b1 after its
                         // replacement is missing, while the one set on b2 is reported, so the
                         // listener has moved from the old body to the new one.
                         w.root.setBody(&w.b1);
                         w.root.setBody(&w.b2);
                         w.b1.setTitle(u"old body"_s);
                         w.b2.setTitle(u"new body"_s);
                     },
                     { u"{kind=1, new=b1, old=<null>}"_s, u"{kind=1, new=b2, old=b1}"_s,
                       u"{kind=1, new=new body, old=b2}"_s } },
        ChangeCase { "PriorThroughIntermediate",
                     u"body.title"_s,
                     Prior,
                     [](World &w) {
                         // Both steps, replacing the body and changing its title, must give a
                         // complete pair of prior and final record.
                         w.root.setBody(&w.b1);
                         w.b1.setTitle(u"t"_s);
                     },
                     { u"{kind=1, prior}"_s, u"{kind=1}"_s, u"{kind=1, prior}"_s, u"{kind=1}"_s } },
        ChangeCase { "ElementOfArray",
                     u"children.name"_s,
                     New,
                     [](World &w) { w.a.setName(u"A"_s); },
                     { u"{kind=1, new=(A,b)}"_s } },
        ChangeCase { "InsertionBelowPathIsSetting",
                     u"children.name"_s,
                     New,
                     [](World &w) { children(w).insertAt(1, objectVariant(&w.c)); },
                     { u"{kind=1, new=(a,c,b)}"_s } },
        ChangeCase { "RemovedElementFallsSilent",
                     u"children.name"_s,
                     New,
                     [](World &w) {
                         // The removal is reported with the remaining names, (b). The later rename
                         // of a must stay silent because a is no longer reached through children.
                         children(w).removeAt(0);
                         w.a.setName(u"A"_s);
                     },
                     { u"{kind=1, new=(b)}"_s } },
        ChangeCase { "ToManyLeafThroughToOne",
                     u"body.title"_s,
                     0,
                     [](World &w) { w.root.setBody(&w.b1); },
                     { u"{kind=1}"_s } },
        ChangeCase { "CountOperator",
                     u"children.@count"_s,
                     New,
                     [](World &w) { children(w).append(objectVariant(&w.c)); },
                     { u"{kind=1, new=3}"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

// displayName follows name and body.title: it reads root without a body and root / b1 with one.
// countValue follows count, and storing 4 there gives 40. A change to a key it depends on makes
// the dependent key report a setting of its own, including a prior record where requested.
INSTANTIATE_TEST_SUITE_P(
    DependentKeys, ObservingChanges,
    ::testing::Values(
        ChangeCase { "OnPlainKey", u"displayName"_s, New, rename, { u"{kind=1, new=renamed}"_s } },
        ChangeCase { "OnKeyPathIntermediateAndLeaf",
                     u"displayName"_s,
                     New,
                     [](World &w) {
                         // The dependency is itself a path, so both steps have to be watched: the
                         // first record comes from the new body, the second from the new title on
                         // the same body.
                         w.root.setBody(&w.b1);
                         w.b1.setTitle(u"x"_s);
                     },
                     { u"{kind=1, new=root / b1}"_s, u"{kind=1, new=root / x}"_s } },
        ChangeCase { "ReplacedIntermediateFallsSilent",
                     u"displayName"_s,
                     New,
                     [](World &w) {
                         // As with a directly observed path, the dependency must let go of b1 when
                         // b2 takes its place, so the last line adds no record.
                         w.root.setBody(&w.b1);
                         w.root.setBody(&w.b2);
                         w.b1.setTitle(u"x"_s);
                     },
                     { u"{kind=1, new=root / b1}"_s, u"{kind=1, new=root / b2}"_s } },
        ChangeCase { "ManualKeyOnlyThroughDependency",
                     u"countValue"_s,
                     New | Prior,
                     [](World &w) { w.root.setValueForKey(u"count"_s, 4); },
                     { u"{kind=1, prior}"_s, u"{kind=1, new=40}"_s } },
        ChangeCase { "TwoDependenciesInOneOuterChange",
                     u"displayName"_s,
                     New | Old,
                     [](World &w) {
                         // The outer announcement for name opens the change of displayName and
                         // captures old=root. The body set inside is a second dependency changing
                         // while that change is open, so it must not send a record. Only the
                         // closing call reports, with both new parts at once: z / b1.
                         w.root.willChangeValueForKey(u"name"_s);
                         w.root.setBody(&w.b1);
                         w.root.setPrimitiveValueForKey(u"name"_s, u"z"_s);
                         w.root.didChangeValueForKey(u"name"_s);
                     },
                     { u"{kind=1, new=z / b1, old=root}"_s } },
        ChangeCase { "ToOneAndScalarDependencies",
                     u"preferredHeight"_s,
                     New,
                     [](World &w) {
                         // Each step changes a different dependency: expanding gives 20, a body of
                         // height 1 makes it 21, and raising that height to 5 makes it 25. The
                         // last step shows that the height within the body is followed too.
                         w.root.setValueForKey(u"expanded"_s, true);
                         w.root.setBody(&w.b1);
                         w.b1.setHeight(5);
                     },
                     { u"{kind=1, new=20}"_s, u"{kind=1, new=21}"_s, u"{kind=1, new=25}"_s } },
        ChangeCase {
            "DependencyOfKeyPathStep", u"displayName.length"_s, 0, rename, { u"{kind=1}"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

// --- registrations ------------------------------------------------------------------------------

TEST(ObservingRegistrations, RemovalByContextRemovesOnlyThatRegistration)
{
    Item item;
    RecordingObserver observer;
    // The two registrations differ only in their context pointer, so the context alone decides
    // which one the removal takes.
    item.addObserver(&observer, u"name"_s, 0, &contextA);
    item.addObserver(&observer, u"name"_s, 0, &contextB);
    item.removeObserver(&observer, u"name"_s, &contextA);
    item.setName(u"x"_s);
    // ASSERT stops the test here if the count is wrong, because the next line reads the first
    // element.
    ASSERT_EQ(observer.calls.size(), 1);
    EXPECT_EQ(observer.calls.at(0).context, &contextB);
    item.removeObserver(&observer, u"name"_s, &contextB);
    EXPECT_FALSE(item.isObservingKey(u"name"_s));
}

TEST(ObservingRegistrations, RemovingUnregisteredObserverIsReportedAndHarmless)
{
    // The sink is created before the removal so that it is in place to catch the report.
    CapturingDiagnosticsSink sink;
    Item item;
    RecordingObserver observer;
    item.removeObserver(&observer, u"name"_s, &contextA);
    ASSERT_EQ(sink.lines().size(), 1);
    EXPECT_TRUE(sink.lines().at(0).message.contains(u"not registered as an observer"_s));
}

TEST(ObservingRegistrations, RemovalTearsDownEveryStepOfThePath)
{
    World world;
    RecordingObserver observer;
    // The body is set before registration, so the listener on b1 must come from addObserver itself
    // and not from a later change.
    world.root.setBody(&world.b1);
    world.root.addObserver(&observer, u"displayName"_s, New, nullptr);
    EXPECT_TRUE(world.b1.isObservingKey(u"title"_s));
    // Replacing the body must move the listener on title from b1 to b2 in one step. The checks on
    // both bodies would catch a listener left behind as well as one not attached.
    world.root.setBody(&world.b2);
    EXPECT_FALSE(world.b1.isObservingKey(u"title"_s));
    EXPECT_TRUE(world.b2.isObservingKey(u"title"_s));
    world.root.removeObserver(&observer, u"displayName"_s);
    EXPECT_FALSE(world.b2.isObservingKey(u"title"_s));
    // Observing displayName leads to listeners on name and body of root and on title of the body.
    // Each is checked, since one left over would keep calling into an observation that has ended.
    EXPECT_FALSE(world.root.isObservingKey(u"name"_s));
    EXPECT_FALSE(world.root.isObservingKey(u"body"_s));
}

TEST(ObservingRegistrations, ObserverRemovedBeforeItsTurnIsNotCalled)
{
    Item item;
    RecordingObserver first, second, third;
    item.addObserver(&first, u"name"_s, 0, nullptr);
    item.addObserver(&second, u"name"_s, 0, nullptr);
    item.addObserver(&third, u"name"_s, 0, nullptr);
    // The current call is already in calls when onCall runs, so size 1 means the first delivery.
    // The condition keeps the second change from removing an observer that is no longer
    // registered.
    first.onCall = [&](const ObservedCall &) {
        if (first.calls.size() == 1)
            item.removeObserver(&second, u"name"_s);
    };
    item.setName(u"x"_s);
    EXPECT_EQ(first.calls.size(), 1);
    EXPECT_EQ(second.calls.size(), 0);
    // Removing second while the delivery is under way must not make it skip third, the next in
    // line.
    EXPECT_EQ(third.calls.size(), 1);
    // Another change shows that the registrations are still intact after the delivery that altered
    // them.
    item.setName(u"y"_s);
    EXPECT_EQ(first.calls.size(), 2);
    EXPECT_EQ(second.calls.size(), 0);
    EXPECT_EQ(third.calls.size(), 2);
    item.removeObserver(&first, u"name"_s);
    item.removeObserver(&third, u"name"_s);
}

TEST(ObservingRegistrations, ObserverRemovingItselfDuringPriorIsNotToldTheEnd)
{
    Item item;
    RecordingObserver observer, other;
    item.addObserver(&observer, u"name"_s, Prior, nullptr);
    item.addObserver(&other, u"name"_s, Prior, nullptr);
    // The observer leaves while the change is open, between its prior and its final record. It
    // must get only the first, while other, registered the same way, still gets both.
    observer.onCall = [&](const ObservedCall &) { item.removeObserver(&observer, u"name"_s); };
    item.setName(u"x"_s);
    EXPECT_EQ(describeCalls(observer.calls), QStringList { u"{kind=1, prior}"_s });
    EXPECT_EQ(other.calls.size(), 2);
    item.removeObserver(&other, u"name"_s);
}

TEST(ObservingRegistrations, ObserverAddedDuringDeliveryHearsTheNextChange)
{
    Item item;
    RecordingObserver first, late;
    item.addObserver(&first, u"name"_s, Prior, nullptr);
    // late joins after the change to x has begun, so it must not hear the end of a change whose
    // beginning it missed. The size condition prevents a second registration at the prior record
    // of y.
    first.onCall = [&](const ObservedCall &call) {
        if (call.change.isPrior() && first.calls.size() == 1)
            item.addObserver(&late, u"name"_s, New, nullptr);
    };
    item.setName(u"x"_s);
    EXPECT_EQ(late.calls.size(), 0);
    item.setName(u"y"_s);
    EXPECT_EQ(describeCalls(late.calls), QStringList { u"{kind=1, new=y}"_s });
    item.removeObserver(&first, u"name"_s);
    item.removeObserver(&late, u"name"_s);
}

TEST(ObservingRegistrations, NestedChangeFromObserverIsDeliveredInside)
{
    Item item;
    RecordingObserver nameObserver, countObserver;
    item.addObserver(&countObserver, u"count"_s, New, nullptr);
    item.addObserver(&nameObserver, u"name"_s, New, nullptr);
    // Changes another key while name is being delivered. Each change of name raises count by one,
    // so the nested records must read 1 and then 2, with none lost or held back.
    nameObserver.onCall
        = [&](const ObservedCall &) { item.setValueForKey(u"count"_s, item.count() + 1); };
    item.setName(u"x"_s);
    item.setName(u"y"_s);
    EXPECT_EQ(describeCalls(countObserver.calls),
              (QStringList { u"{kind=1, new=1}"_s, u"{kind=1, new=2}"_s }));
    item.removeObserver(&nameObserver, u"name"_s);
    item.removeObserver(&countObserver, u"count"_s);
}

TEST(ObservingRegistrations, NestedChangeOfSameKeyIsOneChange)
{
    Item item;
    RecordingObserver observer;
    item.addObserver(&observer, u"name"_s, New | Old | Prior, nullptr);
    // The outer pair encloses a complete change of the same key. Only the outermost begin and end
    // may report, so the value inner never appears: the prior record holds the empty starting
    // name, and the final one goes from that to outer.
    item.willChangeValueForKey(u"name"_s);
    item.setName(u"inner"_s);
    item.setPrimitiveValueForKey(u"name"_s, u"outer"_s);
    item.didChangeValueForKey(u"name"_s);
    EXPECT_EQ(describeCalls(observer.calls),
              (QStringList { u"{kind=1, old=, prior}"_s, u"{kind=1, new=outer, old=}"_s }));
    item.removeObserver(&observer, u"name"_s);
}

TEST(ObservingRegistrations, IntermediateReplacedInsideItsOwnChangeLeavesNoChangeOpen)
{
    // The prior notification of b1's title change replaces b1: the end of that change is never
    // heard through b1, and the observation must still hear every later change.
    World world;
    world.root.setBody(&world.b1);
    RecordingObserver observer;
    world.root.addObserver(&observer, u"body.title"_s, New | Prior, nullptr);
    bool replaced = false;
    // std::exchange returns the earlier value and sets the flag, so the body is replaced only at
    // the first prior record. It runs only if the record is a prior one, so a final record cannot
    // use up the single replacement.
    observer.onCall = [&](const ObservedCall &call) {
        if (call.change.isPrior() && !std::exchange(replaced, true))
            world.root.setBody(&world.b2);
    };
    // The title t goes to a body that is no longer on the path by the end. The observer therefore
    // hears one prior record and one final record with b2, the title of the new body.
    world.b1.setTitle(u"t"_s);
    EXPECT_EQ(describeCalls(observer.calls),
              (QStringList { u"{kind=1, prior}"_s, u"{kind=1, new=b2}"_s }));
    observer.calls.clear();
    // A change still counted as open would make this one look nested and hide its records. The
    // complete pair shows that nothing was left open.
    world.b2.setTitle(u"later"_s);
    EXPECT_EQ(describeCalls(observer.calls),
              (QStringList { u"{kind=1, prior}"_s, u"{kind=1, new=later}"_s }));
    world.root.removeObserver(&observer, u"body.title"_s);
}

TEST(ObservingRegistrations, IntermediateDestroyedWhileObservedIsForgotten)
{
    Item root;
    // Held by pointer so that the test can destroy the body while root and the registration live
    // on.
    auto body = std::make_unique<Body>();
    Body other;
    RecordingObserver observer;
    root.setBody(body.get());
    root.addObserver(&observer, u"body.title"_s, New, nullptr);
    body.reset();
    // Root still stores a pointer to the destroyed body. It is cleared without an announcement, so
    // that the next setBody does not read the dead object as the old value and no record is sent
    // for the clearing.
    root.setPrimitiveValueForKey(u"body"_s, objectVariant(nullptr));
    // The first record comes from here. Its new entry is empty because the new body has no title
    // yet.
    root.setBody(&other);
    other.setTitle(u"t"_s);
    EXPECT_EQ(describeCalls(observer.calls),
              (QStringList { u"{kind=1, new=}"_s, u"{kind=1, new=t}"_s }));
    root.removeObserver(&observer, u"body.title"_s);
}

TEST(ObservingRegistrations, ObservedObjectDestroyedWithRegistrationEndsSilently)
{
    RecordingObserver observer;
    // The body and the observer are declared outside the block so that they outlive the item and
    // can show whether anything still points to the destroyed registration.
    Body body;
    {
        Item item;
        item.setBody(&body);
        item.addObserver(&observer, u"body.title"_s, New, nullptr);
    }
    // Destroying the item with its registration in place must also remove the listener it had on
    // the body, or the title change below would reach an observation that no longer exists.
    EXPECT_FALSE(body.isObservingKey(u"title"_s));
    body.setTitle(u"after"_s);
    EXPECT_TRUE(observer.calls.isEmpty());
}

TEST(ObservingRegistrations, DeliveryHappensOnTheChangingThread)
{
    Item item;
    RecordingObserver observer;
    // Written on the worker and read here after join, which orders the two accesses, so no lock is
    // needed. If nothing were delivered it would keep the id of no thread and differ from changer.
    std::thread::id deliveredOn;
    observer.onCall = [&](const ObservedCall &) { deliveredOn = std::this_thread::get_id(); };
    item.addObserver(&observer, u"name"_s, New, nullptr);
    std::thread::id changer;
    std::thread worker([&] {
        changer = std::this_thread::get_id();
        item.setName(u"from worker"_s);
    });
    worker.join();
    EXPECT_EQ(deliveredOn, changer);
    item.removeObserver(&observer, u"name"_s);
}

// One key and whether a plain setValueForKey is expected to announce it.
struct AutomaticCase
{
    const char *name;
    QString key;
    bool announcedBySetValue;
};

void PrintTo(const AutomaticCase &c, std::ostream *os)
{
    *os << c.name;
}

class ObservingAutomaticSwitch : public ::testing::TestWithParam<AutomaticCase>
{
};

// Tests the two ways of announcing in turn: first the automatic one, which depends on the key,
// then the manual one, which must work for both sorts of key.
TEST_P(ObservingAutomaticSwitch, SetValueAnnouncesOnlyAutomaticKeys)
{
    GenericItem item;
    RecordingObserver observer;
    item.addObserver(&observer, GetParam().key, New, nullptr);
    item.setValueForKey(GetParam().key, 1);
    EXPECT_EQ(observer.calls.size(), GetParam().announcedBySetValue ? 1 : 0);
    // A manual announcement always reaches the observer.
    observer.calls.clear();
    // The primitive setter is silent, so the single record with new=2 can come only from the
    // surrounding pair, even for a key that announces automatically.
    item.willChangeValueForKey(GetParam().key);
    item.setPrimitiveValueForKey(GetParam().key, 2);
    item.didChangeValueForKey(GetParam().key);
    EXPECT_EQ(describeCalls(observer.calls), QStringList { u"{kind=1, new=2}"_s });
    item.removeObserver(&observer, GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObservingAutomaticSwitch,
                         ::testing::Values(AutomaticCase { "GenericKey", u"extra"_s, true },
                                           AutomaticCase { "TableKey", u"count"_s, true },
                                           AutomaticCase { "ManualGenericKey", u"quiet"_s, false }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ObservingAutomaticSwitch, ManualTableKeyAnnouncesOnlyThroughItsDependency)
{
    // Asks the switch directly, without an observer. countValue does not announce itself, yet it
    // is still reported when count changes, as the dependent-key table shows.
    EXPECT_FALSE(Item().automaticallyNotifiesObserversForKey(u"countValue"_s));
    EXPECT_TRUE(Item().automaticallyNotifiesObserversForKey(u"count"_s));
}

} // namespace

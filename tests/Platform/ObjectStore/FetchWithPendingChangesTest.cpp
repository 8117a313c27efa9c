// Fetches that include pending changes: each case makes its changes step by step (in the
// fetching context, in its parent, or in a child that fetches through its parent) and fetches
// after every step. Every answer must equal the one the context gives for the same predicate in
// a form it cannot look up by value ("P OR FALSEPREDICATE"), object for object and in order; the
// last one must name the case's expected objects; the count must agree; and once everything is
// saved, a fresh context must read the same objects from the store.

#include "ContextFixture.h"
#include "StoreTestModel.h"
#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/SortDescriptor.h"

#include <QDateTime>

#include <functional>
#include <limits>
#include <vector>

using namespace Platform;
using namespace StoreTest;

namespace {

// Must stay above fetchCases: the sort descriptors there read it during static initialization,
// which follows the order of definition within a file.
const QString Name = QStringLiteral("name");

// The objects of a case by name, as the changing context holds them.
using Objects = QHash<QString, ManagedObject *>;
using Step = std::function<void(ManagedObjectContext &, Objects &)>;

// Returns a step that inserts an object when run, not when the table is built. With a null name
// the attribute stays unset and the object is registered under its entity name; with a null key
// only the name is set.
Step insert(const char *entity, const char *name, const char *key = nullptr, QVariant value = {})
{
    return [=](ManagedObjectContext &context, Objects &objects) {
        ManagedObject *object = context.insertNewObject(QString::fromLatin1(entity));
        if (name)
            object->setValue(Name, QString::fromLatin1(name));
        if (key)
            object->setValue(QString::fromLatin1(key), value);
        // A repeated name replaces the earlier entry: after insert("CodeLink", "x2") the key "x2"
        // means the new link and no longer the stored one, so later steps can reach only the new
        // one by that name.
        objects.insert(QString::fromLatin1(name ? name : entity), object);
    };
}

// The name is the key the object was registered under, not its current value: after set("d1",
// "name", "D2") the object is still addressed as "d1". It must be in the map, since the looked-up
// pointer is used directly.
Step set(const char *name, const char *key, QVariant value)
{
    return [=](ManagedObjectContext &, Objects &objects) {
        objects.value(QString::fromLatin1(name))->setValue(QString::fromLatin1(key), value);
    };
}

// The entry stays in the map after the deletion, so a step that follows an undo can address the
// object again, as set("d3", "size", 11) does after remove("d3") and undo().
Step remove(const char *name)
{
    return [=](ManagedObjectContext &context, Objects &objects) {
        context.deleteObject(objects.value(QString::fromLatin1(name)));
    };
}

// Lets a case mark where one batch of changes ends: in set 5, process(), set 1 on d1, the second
// write arrives after the first has already been processed.
Step process()
{
    return [](ManagedObjectContext &context, Objects &) { context.processPendingChanges(); };
}

// Pending changes are processed first so that the undo manager knows of them before it is asked to
// revert the latest. The context must have an undo manager, which the test attaches only for cases
// with undoes set.
Step undo()
{
    return [](ManagedObjectContext &context, Objects &) {
        context.processPendingChanges();
        context.undoManager()->undo();
    };
}

// Used directly after undo(), with no new edits between. In the undo and redo case n1 is inserted
// with 1 and set to 2, then goes back to 1, forward to 2 and back to 1, so it ends among the
// matches for number == 1.
Step redo()
{
    return [](ManagedObjectContext &context, Objects &) { context.undoManager()->redo(); };
}

// Drops the unsaved changes of one object.
Step refresh(const char *name)
{
    return [=](ManagedObjectContext &context, Objects &objects) {
        context.refreshObject(objects.value(QString::fromLatin1(name)), false);
    };
}

// In a child context this save goes up one level, into the parent, and does not yet write the
// store. A failed assertion leaves only this lambda; the remaining steps still run.
Step saved()
{
    return [](ManagedObjectContext &context, Objects &) {
        Error error;
        ASSERT_TRUE(context.save(&error)) << error.debugDescription().toStdString();
    };
}

// Discards inserts as well as edits, while the map keeps its entries. Steps that follow should
// therefore use objects that were stored before or are inserted afterwards, as the rollback case
// does with d2 and n2.
Step rollback()
{
    return [](ManagedObjectContext &context, Objects &) { context.rollback(); };
}

// The numeric values index the places array in caseName(), so a new or moved enumerator needs the
// same change there.
enum class Where {
    Here, // the fetching context (a root) changes
    Parent, // a child fetches what its parent changed
    Child, // a child changes and fetches through its parent
};

// Cases are written as positional aggregates, so the order of the fields is part of the table's
// format. A case that needs a late field must spell out the ones before it: setting undoes takes
// {}, 0, 0, true, true after the expected names.
struct FetchCase
{
    const char *name;
    const char *entity;
    // A function rather than a predicate, so that it is built when the case runs and not during
    // static initialization.
    std::function<Predicate()> predicate;
    std::vector<Step> steps;
    // An object without a name appears as an empty string, which is why the nil case expects two
    // of them.
    QStringList expected; // names, in the order fetched
    // Equal keys are allowed, and the expected order then covers the ties too: by size, n2 and n1
    // (given none) come first, then d1 and d3 (10), then d2 (20).
    QList<SortDescriptor> sort = {};
    // Zero means no limit. The window applies to stored and pending matches together: with d1
    // deleted and n1 and n2 inserted, number == 1 matches d3, n1, n2, and offset 1 with limit 2
    // leaves n1, n2.
    qint64 limit = 0;
    qint64 offset = 0;
    // When false, only objects of exactly the named entity count, so a fetch of Link finds no
    // CodeLink even if its name matches.
    bool subentities = true;
    bool undoes = false; // steps undo and redo (main-queue contexts only)
};

// The pointer is captured, not the text, so the format must be a string literal or live as long as
// the table. It must also parse, because the result is dereferenced unchecked.
std::function<Predicate()> parsed(const char *format)
{
    return [=] { return *Predicate::parse(QString::fromLatin1(format)); };
}

// Keeps the exact type of the constant, which the text of a predicate cannot always express. The
// largest quint64, 18446744073709551615, has the same 64 bits as qint64 -1, and the cases expect
// each to match the other.
std::function<Predicate()> equalTo(const char *key, QVariant value)
{
    // Dates are expected to match as instants: 12:00:00.250 at an offset of 7200 seconds and
    // 05:00:00.250 at -18000 seconds are both 10:00:00.250 UTC, whereas 10:00:00.251 UTC misses by
    // one millisecond.
    return [=] { return Predicate::equal(QString::fromLatin1(key), value); };
}

QStringList L(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list.append(QString::fromLatin1(name));
    return list;
}

// Saved before every case, in this order: documents d1 (1, size 10, latitude 1.5, hash "a"),
// d2 (2, 20, 2.0, "b"), d3 (1, 10, 2.0, "a"); links x1 (a code link), y1 and x2 (relation
// links).
const FetchCase fetchCases[] = {
    { "InsertsMatchingAnEqualityComeAfterTheStoredInOrder",
      "Document",
      parsed("number == 1"),
      { insert("Document", "n2", "number", 1), insert("Document", "n1", "number", 1),
        insert("Document", "n3", "number", 3) },
      L({ "d1", "d3", "n2", "n1" }) },
    { "AnUpdateMovesAnObjectIntoTheMatches",
      "Document",
      parsed("number == 2"),
      { set("d3", "number", 2) },
      L({ "d2", "d3" }) },
    { "AnUpdateMovesAnObjectOutOfTheMatches",
      "Document",
      parsed("number == 1"),
      { set("d1", "number", 5) },
      L({ "d3" }) },
    { "AnObjectMovedOutAndBackKeepsItsPlace",
      "Document",
      parsed("number == 1"),
      { set("d1", "number", 5), process(), set("d1", "number", 1) },
      L({ "d1", "d3" }) },
    { "ANewObjectChangedAfterAFetchIsJudgedByItsNewValue",
      "Document",
      parsed("number == 7"),
      { insert("Document", "n1", "number", 7), set("n1", "number", 8), set("n1", "number", 7),
        set("d2", "number", 7), set("d2", "number", 9) },
      L({ "n1" }) },
    { "AnObjectWrittenAgainIsFoundUnderItsNewValue",
      "Document",
      parsed("number == 8"),
      { insert("Document", "n1", "number", 7), set("n1", "number", 8), set("d1", "number", 5),
        set("d1", "number", 8) },
      L({ "d1", "n1" }) },
    { "DeletedObjectsLeaveTheMatches",
      "Document",
      parsed("number == 1"),
      { remove("d1"), insert("Document", "n1", "number", 1), remove("n1") },
      L({ "d3" }) },
    { "NewObjectsWithoutAValueMatchNil",
      "Document",
      parsed("name == nil"),
      { insert("Document", nullptr), set("d2", "name", QVariant()) },
      L({ "", "" }) },
    { "NumbersMatchAcrossKinds",
      "Document",
      equalTo("size", 10.0),
      { insert("Document", "n1", "size", qint64(10)), set("d2", "size", 10) },
      L({ "d1", "d3", "d2", "n1" }) },
    { "DoublesMatchWholeNumbers",
      "Document",
      equalTo("latitude", 2),
      { set("d1", "latitude", 2.0), insert("Document", "n1", "latitude", 2.5) },
      L({ "d2", "d3", "d1" }) },
    { "AnUnsignedConstantMatchesItsBitPattern",
      "Document",
      equalTo("size", QVariant::fromValue(std::numeric_limits<quint64>::max())),
      { set("d1", "size", qint64(-1)), insert("Document", "n1", "size", qint64(-1)) },
      L({ "d1", "n1" }) },
    { "AnUnsignedValueMatchesItsBitPattern",
      "Document",
      equalTo("size", qint64(-1)),
      { set("d1", "size", QVariant::fromValue(std::numeric_limits<quint64>::max())),
        insert("Document", "n1", "size",
               QVariant::fromValue(std::numeric_limits<quint64>::max())) },
      L({ "d1", "n1" }) },
    { "BooleansMatchOneAndZero",
      "Document",
      equalTo("flag", 1),
      { set("d1", "flag", true), insert("Document", "n1", "flag", qint64(1)), set("d2", "flag", 1),
        set("d1", "flag", 0) },
      L({ "d2", "n1" }) },
    { "DatesMatchTheSameInstantInAnyZone",
      "Document",
      equalTo("created",
              QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 250), Qt::OffsetFromUTC, 7200)),
      { set("d1", "created", QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 250), Qt::UTC)),
        insert("Document", "n1", "created",
               QDateTime(QDate(2024, 5, 1), QTime(5, 0, 0, 250), Qt::OffsetFromUTC, -18000)),
        insert("Document", "n2", "created",
               QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 251), Qt::UTC)) },
      L({ "d1", "n1" }) },
    { "BinaryValuesMatchByTheirBytes",
      "Document",
      equalTo("hash", QByteArray("a")),
      { set("d2", "hash", QByteArray("a")), set("d1", "hash", QByteArray("ab")),
        insert("Document", "n1", "hash", QByteArray("a")) },
      L({ "d3", "d2", "n1" }) },
    { "StringOptionsAreJudgedObjectByObject",
      "Document",
      parsed("name ==[c] 'D2'"),
      { set("d1", "name", QStringLiteral("D2")), insert("Document", "n1"),
        set("n1", "name", QStringLiteral("d2")) },
      L({ "d2", "D2", "d2" }) },
    { "AConjunctionIsJudgedWhole",
      "Document",
      parsed("number == 1 AND size == 10"),
      { set("d1", "size", 11), insert("Document", "n1", "number", 1), set("n1", "size", 10),
        insert("Document", "n2", "size", 10) },
      L({ "d3", "n1" }) },
    { "OtherPredicatesSeeTheSameChanges",
      "Document",
      parsed("number > 1 OR name BEGINSWITH 'n'"),
      { set("d1", "number", 3), set("d2", "number", 0), insert("Document", "n1") },
      L({ "d1", "n1" }) },
    { "SortedMatchesInterleaveTheNewAndTheStored",
      "Document",
      parsed("number == 1"),
      { insert("Document", "d0", "number", 1), insert("Document", "d4", "number", 1),
        set("d2", "number", 1) },
      L({ "d4", "d3", "d2", "d1", "d0" }),
      { SortDescriptor(Name, false) } },
    { "SortTiesKeepTheStoredThenTheNewInKeyOrder",
      "Document",
      parsed("number == 1"),
      { insert("Document", "n2", "number", 1), set("d2", "number", 1),
        insert("Document", "n1", "number", 1) },
      L({ "n2", "n1", "d1", "d3", "d2" }),
      { SortDescriptor(QStringLiteral("size")) } },
    { "LimitAndOffsetCountTheMergedMatches",
      "Document",
      parsed("number == 1"),
      { insert("Document", "n1", "number", 1), insert("Document", "n2", "number", 1),
        remove("d1") },
      L({ "n1", "n2" }),
      {},
      2,
      1 },
    { "LimitAndOffsetOfASortedFetch",
      "Document",
      parsed("number == 1"),
      { insert("Document", "a0", "number", 1), set("d2", "number", 1) },
      L({ "d1", "d2" }),
      { SortDescriptor(Name) },
      2,
      1 },
    { "SubentitiesMatchTogether",
      "Link",
      parsed("name == 'x2'"),
      { insert("CodeLink", "x2"), set("y1", "name", QStringLiteral("x2")),
        insert("RelationLink", "n1"), set("n1", "name", QStringLiteral("x2")) },
      L({ "x2", "x2", "x2", "x2" }) },
    { "ASubentityAlone",
      "CodeLink",
      parsed("name == 'x1'"),
      { insert("RelationLink", "x1"), insert("CodeLink", "x1") },
      L({ "x1", "x1" }) },
    { "AnEntityWithoutItsSubentities",
      "Link",
      parsed("name == 'x1'"),
      { insert("CodeLink", "x1") },
      L({}),
      {},
      0,
      0,
      false },
    { "AnAttributeOfOneSubentity",
      "CodeLink",
      parsed("weight == 3"),
      { set("x1", "weight", 3), insert("CodeLink", "n1", "weight", 3),
        insert("RelationLink", "n2", "relationType", 3) },
      L({ "x1", "n1" }) },
    { "SavedChangesAreJudgedWhereTheyWentAndNewOnesHere",
      "Document",
      parsed("number == 1"),
      { insert("Document", "n1", "number", 1), set("d1", "number", 5), saved(),
        set("n1", "number", 2), insert("Document", "n2", "number", 1), set("d1", "number", 1),
        saved(), set("d3", "number", 3) },
      L({ "d1", "n2" }) },
    { "ARollbackDropsTheChangesJudged",
      "Document",
      parsed("number == 1"),
      { set("d1", "number", 5), insert("Document", "n1", "number", 1), rollback(),
        insert("Document", "n2", "number", 1), set("d2", "number", 1) },
      L({ "d1", "d3", "d2", "n2" }) },
    { "UndoAndRedoRestoreTheValuesJudged",
      "Document",
      parsed("number == 1"),
      { set("d1", "number", 4), undo(), insert("Document", "n1", "number", 1), process(),
        set("n1", "number", 2), undo(), redo(), undo() },
      L({ "d1", "d3", "n1" }),
      {},
      0,
      0,
      true,
      true },
    // An undone deletion that was saved brings the object back without a row below; one undone
    // before the save keeps its row: each is counted once.
    { "UndoneDeletionsAreJudgedByWhetherTheirRowIsStillStored",
      "Document",
      parsed("number == 1"),
      { remove("d1"), saved(), undo(), process(), remove("d3"), undo(), set("d3", "size", 11) },
      L({ "d3", "d1" }),
      {},
      0,
      0,
      true,
      true },
    { "ARefreshDropsTheChangeJudged",
      "Document",
      parsed("number == 4"),
      { set("d1", "number", 4), set("d3", "number", 4), refresh("d1") },
      L({ "d3" }) },
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FetchCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const FetchCase &c, std::ostream *os)
{
    *os << c.name;
}

// GoogleTest constructs a new instance for each test, so every combination starts with its own
// coordinator and context. The steps are shared through the table, and therefore take the context
// and the object map as arguments instead of keeping state.
class FetchWithPendingChangesTest : public ::testing::TestWithParam<std::tuple<FetchCase, Where>>,
                                    public ContextFixture
{
};

// Resolves each ID in the given context, so names show that context's unsaved values. Order and
// repeats are kept. Call it on the context's queue, as the callers here do from inside
// performAndWait().
QStringList namesOf(ManagedObjectContext &context, const QList<ObjectID> &ids)
{
    QStringList names;
    for (const ObjectID &id : ids)
        names.append(context.objectWithID(id)->stringValue(Name));
    return names;
}

// Saves the six common objects, picks the fetching and the changing context from the place, and
// then alternates one step with one round of fetches. Afterwards it saves up to the store and asks
// the same request of a fresh context.
TEST_P(FetchWithPendingChangesTest, AnswersAgreeWithTheChangesAndTheStore)
{
    const auto &[c, where] = GetParam();
    // makeChild() gives private-queue contexts by default, so undo cases run only where the main
    // context makes the changes.
    if (c.undoes && where == Where::Child)
        GTEST_SKIP() << "undo runs on main-queue contexts";
    const auto document = [&](const char *name, int number, qint64 size, double latitude,
                              const char *hash) {
        ManagedObject *made = make(*context, QStringLiteral("Document"), QString::fromLatin1(name));
        made->setValue(QStringLiteral("number"), number);
        made->setValue(QStringLiteral("size"), size);
        made->setValue(QStringLiteral("latitude"), latitude);
        made->setValue(QStringLiteral("hash"), QByteArray(hash));
    };
    document("d1", 1, 10, 1.5, "a");
    document("d2", 2, 20, 2.0, "b");
    document("d3", 1, 10, 2.0, "a");
    make(*context, QStringLiteral("CodeLink"), QStringLiteral("x1"));
    make(*context, QStringLiteral("RelationLink"), QStringLiteral("y1"));
    make(*context, QStringLiteral("RelationLink"), QStringLiteral("x2"));
    // Comes before the undo manager is attached, so no undo step can reach back into this set-up,
    // and before the child exists, so all places start from the same stored rows.
    save(*context);
    UndoManager undoManager;
    if (c.undoes)
        context->setUndoManager(&undoManager);

    auto child = where == Where::Here ? nullptr : makeChild(context);
    // Here: both references are the main context. Parent: the child fetches and the main context
    // changes. Child: the child does both, and the main context only stands between it and the
    // store.
    ManagedObjectContext &fetching = child ? *child : *context;
    ManagedObjectContext &changing = where == Where::Child ? *child : *context;
    Objects objects;
    changing.performAndWait([&] {
        // Managed objects belong to one context, so the map is filled from the changing one.
        // Fetching Link brings in the code and relation links as well, since subentities are
        // included by default.
        for (const char *entity : { "Document", "Link" }) {
            const auto found = changing.fetch(FetchRequest(QString::fromLatin1(entity)));
            ASSERT_TRUE(found);
            for (ManagedObject *object : *found)
                objects.insert(object->stringValue(Name), object);
        }
    });

    FetchRequest request(QString::fromLatin1(c.entity), c.predicate(), c.sort);
    request.fetchLimit = c.limit;
    request.fetchOffset = c.offset;
    request.includesSubentities = c.subentities;
    // Copied after the limit, offset and subentity flag are set, so that the two requests differ
    // in nothing but the predicate.
    FetchRequest judged = request; // the same question, never looked up by value
    judged.predicate = Predicate::orPredicate({ request.predicate, Predicate::falsePredicate() });

    QStringList names;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        // Fetching after each step, not just at the end, matters for values written repeatedly: n1
        // goes from 7 to 8 and back to 7, and an answer remembered from an earlier round would be
        // wrong in the next.
        changing.performAndWait([&] { c.steps[i](changing, objects); });
        fetching.performAndWait([&] {
            Error error;
            const auto ids = fetching.fetchObjectIDs(request, &error);
            ASSERT_TRUE(ids) << error.debugDescription().toStdString();
            const auto expected = fetching.fetchObjectIDs(judged, &error);
            ASSERT_TRUE(expected) << error.debugDescription().toStdString();
            // Names come first because they make a failure readable. They cannot settle identity,
            // as four links may all be called "x2", so the IDs are compared as well.
            EXPECT_EQ(namesOf(fetching, *ids), namesOf(fetching, *expected)) << "after step " << i;
            EXPECT_EQ(*ids, *expected) << "after step " << i;
            const auto found = fetching.fetch(request, &error);
            ASSERT_TRUE(found);
            QList<ObjectID> foundIDs;
            for (ManagedObject *object : *found)
                foundIDs.append(object->objectID());
            EXPECT_EQ(foundIDs, *ids) << "after step " << i;
            // The count is held to the window, not to the number of matches: three matches with
            // offset 1 and limit 2 must count as 2.
            EXPECT_EQ(fetching.count(request), qint64(ids->size())) << "after step " << i;
            // Overwritten in each round, so after the loop it holds the answer to the last step.
            names = namesOf(fetching, *ids);
        });
    }
    // Order matters here. In the case of undone deletions d1 was deleted, saved and restored, so
    // it is expected after d3 as a new object would be, while d3, restored before any save, keeps
    // its stored place.
    EXPECT_EQ(names, c.expected);

    // The undo manager is a local of this test, so the context must let go of it before it is
    // destroyed.
    context->setUndoManager(nullptr);
    // The child goes first: its save only hands the changes to the parent, whose own save then
    // writes them to the store. In the opposite order the child's changes would never reach the
    // store.
    if (where == Where::Child)
        save(*child);
    save(*context);
    auto fresh = makeContext(ManagedObjectContext::ConcurrencyType::PrivateQueue);
    fresh->performAndWait([&] {
        const auto ids = fresh->fetchObjectIDs(request);
        ASSERT_TRUE(ids);
        QStringList stored = namesOf(*fresh, *ids);
        if (c.sort.isEmpty()) {
            // Without a sort the store answers in its own order.
            QStringList sorted = names;
            std::sort(sorted.begin(), sorted.end());
            std::sort(stored.begin(), stored.end());
            // With a limit or offset but no sort, the store may cut its window from a different
            // order and return other objects, so the names are compared only for unlimited
            // fetches.
            if (c.limit == 0 && c.offset == 0) {
                EXPECT_EQ(stored, sorted);
            }
        } else {
            // With a sort the exact sequence must survive the save, ties included: n2 still comes
            // before n1 when both lack a size.
            EXPECT_EQ(stored, names);
        }
    });
}

// GoogleTest needs unique names made of letters, digits and underscores, so the name of a case has
// to be a valid identifier that no other case uses. The result reads like
// DeletedObjectsLeaveTheMatches_Child.
std::string caseName(const ::testing::TestParamInfo<std::tuple<FetchCase, Where>> &info)
{
    static const char *const places[] = { "Here", "Parent", "Child" };
    return std::string(std::get<0>(info.param).name) + "_" + places[int(std::get<1>(info.param))];
}

// Crosses every case with the three places, so a new row in fetchCases runs in all of them without
// further registration, and its expected names must hold for each place that is not skipped.
INSTANTIATE_TEST_SUITE_P(Cases, FetchWithPendingChangesTest,
                         ::testing::Combine(::testing::ValuesIn(fetchCases),
                                            ::testing::Values(Where::Here, Where::Parent,
                                                              Where::Child)),
                         caseName);

} // namespace

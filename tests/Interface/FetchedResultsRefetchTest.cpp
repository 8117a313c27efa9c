// A refetch answered from the list itself must equal one that reads the store. Two controllers
// with the same configuration follow the same context; after each change the first refetches
// as lists do after every pass of the query context, the second is made to read the store (its
// fetch request set again). Both must then list the same objects in the same order and groups,
// and both must have reported the same rows to their tables. The changes (saved and unsaved
// inserts, deletions, renames, sort keys of stored, declared derived and computed values,
// objects leaving the fetch request's predicate, a new filter, undo, saves of other contexts
// with and without a merge) run under every configuration (orders by a stored, a declared
// derived and a computed key; grouped; filtered).

#include "TestSupport/TavrelTest.h"

#include "Interface/VKTFetchedResultsController.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/ObjectStore/ObjectModelBuilder.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/RelationshipDescription.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Platform::ManagedObject;

// Computed values no notification announces, as the counts a query pass computes.
QHash<QString, int> &computedScores()
{
    // Built on first use and shared by every test of the program, so tests that depend on the
    // scores clear the table before filling it.
    static QHash<QString, int> scores;
    return scores;
}

// "score" is computed and declares nothing; "title" is derived from stored values and declares
// them.
class ScoredItem : public ManagedObject
{
public:
    using ManagedObject::ManagedObject;

    // Stored parts are read through the base class, which keeps the two extra keys out of the
    // model: they can be sorted on by key but are not columns of the store.
    QVariant valueForKey(const QString &key) const override
    {
        // The lookup goes by the current name, and a name not in the table scores 0. Renaming n010
        // to n999 therefore also changes its score from 2 to 0.
        if (key == QLatin1String("score"))
            return computedScores().value(ManagedObject::valueForKey(u"name"_s).toString());
        // An item of kind a named n030 has the title "a:n030", so this order sorts by kind first
        // and by name within it.
        if (key == QLatin1String("title"))
            return QString(ManagedObject::valueForKey(u"kind"_s).toString() + u':'
                           + ManagedObject::valueForKey(u"name"_s).toString());
        return ManagedObject::valueForKey(key);
    }
    // A change of kind or name is thereby known to affect the title. For the score the base class
    // answers, so nothing links it to the name it is looked up by.
    QStringList keyPathsForValuesAffectingValueForKey(const QString &key) const override
    {
        if (key == QLatin1String("title"))
            return { u"kind"_s, u"name"_s };
        return ManagedObject::keyPathsForValuesAffectingValueForKey(key);
    }
};

Platform::ObjectModel refetchModel()
{
    using Platform::AttributeType;
    Platform::ObjectModelBuilder b(u"RefetchModel"_s, { u"1"_s });
    b.entity(u"Item"_s)
        .factory([](const Platform::EntityDescription &entity) -> ManagedObject * {
            // Without the factory the entity's objects would be plain ManagedObjects, and the keys
            // score and title would not be answered by the overrides above.
            return new ScoredItem(entity);
        })
        .attribute(u"name"_s, AttributeType::String)
        .attribute(u"rank"_s, AttributeType::Integer32)
        .defaultValue(0)
        .attribute(u"kind"_s, AttributeType::String);
    Platform::Error error;
    Platform::ObjectModel model = b.build(&error);
    EXPECT_TRUE(error.isNull()) << error.debugDescription().toStdString();
    return model;
}

// Records every report as text.
class RefetchRecorder : public VKTFetchedResultsControllerDelegate
{
public:
    QStringList log;

    void controllerWillChangeContent(VKTFetchedResultsController *) override
    {
        log.append(u"will"_s);
    }
    void didChangeGroups(VKTFetchedResultsController *, const QList<VKTFetchedResultsGroup> &groups,
                         Platform::Range range, VKTFetchedResultsChangeType type) override
    {
        // The type is logged as its number: 0 insert, 1 delete, 2 update. One group inserted at
        // index 1 reads "groups 0 1+1 n1".
        log.append(u"groups %1 %2+%3 n%4"_s.arg(int(type))
                       .arg(range.location)
                       .arg(range.length)
                       .arg(groups.size()));
    }
    void didChangeObjects(VKTFetchedResultsController *, const QList<ManagedObject *> &objects,
                          qint64 group, Platform::Range range,
                          VKTFetchedResultsChangeType type) override
    {
        // Names are read while the report is made, so a later rename does not alter what is
        // already in the log.
        QStringList names;
        for (const ManagedObject *object : objects)
            names.append(object->valueForKey(u"name"_s).toString());
        // An update of two rows from row 3 of group 0 reads "objects 2 g0 3+2 n030,n040". Since
        // names, positions and order are all in the text, comparing two logs compares every row
        // reported.
        log.append(u"objects %1 g%2 %3+%4 %5"_s.arg(int(type))
                       .arg(group)
                       .arg(range.location)
                       .arg(range.length)
                       .arg(names.join(u',')));
    }
    void controllerDidChangeContent(VKTFetchedResultsController *) override
    {
        log.append(u"did"_s);
    }
};

struct Configuration
{
    const char *name;
    QString sortKey;
    bool grouped = false;
    bool filtered = false;
};

struct Change
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the other names in its table.
    const char *name;
    // The elaborated type name declares RefetchFixture in the enclosing namespace, which lets
    // changes be described before the fixture is defined.
    std::function<void(struct RefetchFixture &)> apply;
};

QStringList listedNames(const QList<ManagedObject *> &objects)
{
    QStringList names;
    for (const ManagedObject *object : objects)
        names.append(object->valueForKey(u"name"_s).toString());
    return names;
}

// Gives each group as its value and range, so that value a with range {0, 4} becomes "a 0+4". This
// catches groups with the right members but wrong positions.
QStringList groupRows(const VKTFetchedResultsController &controller)
{
    QStringList groups;
    for (const VKTFetchedResultsGroup &group : controller.groups())
        groups.append(u"%1 %2+%3"_s.arg(group.object().toString())
                          .arg(group.range().location)
                          .arg(group.range().length));
    return groups;
}

// A plain struct made inside each test, not a GoogleTest fixture, so it can be handed to the
// change functions. Members are destroyed in reverse order: the folder with the store file is
// declared first and so outlives the coordinator and the context that use it.
struct RefetchFixture
{
    QTemporaryDir folder { TavrelTest::sandboxPath() + u"/frc-refetch-XXXXXX"_s };
    std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<Platform::ManagedObjectContext> context;
    // Declared after the context and so destroyed before it. Tests that may have attached it set
    // the context's undo manager back to null at their end, so that the context does not keep a
    // pointer to it.
    Platform::UndoManager undo;
    // Not owned: the objects belong to the context. Index i holds the item first named after i *
    // 10, and the changes pick their targets by that index.
    QList<ManagedObject *> items;

    QString storePath() const { return folder.filePath(u"s.sqlite"_s); }

    // The first call creates the coordinator and its store; later calls return a further context
    // on that same store. This is how saveElsewhere() gets a second context that sees the saved
    // rows.
    std::shared_ptr<Platform::ManagedObjectContext> makeContext()
    {
        // One model serves all tests of the process, so the entity descriptions are built only
        // once while each fixture has a store of its own.
        static const Platform::ObjectModel model = refetchModel();
        if (!coordinator) {
            coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
            Platform::Error error;
            // EXPECT and not ASSERT, because the fatal form returns without a value and this
            // method has to return a context.
            EXPECT_TRUE(
                coordinator->addPersistentStore(Platform::SQLiteStoreType, storePath(), {}, &error))
                << error.debugDescription().toStdString();
        }
        auto made = Platform::ManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        made->setPersistentStoreCoordinator(coordinator);
        return made;
    }

    // Leaves the new object unsaved and its insertion unprocessed. Callers decide whether to save,
    // to process pending changes or to do neither, which is what some of the changes differ in.
    ManagedObject *item(Platform::ManagedObjectContext &in, const QString &name, int rank,
                        const QString &kind)
    {
        ManagedObject *object = in.insertNewObject(u"Item"_s);
        object->setValue(u"name"_s, name);
        object->setValue(u"rank"_s, rank);
        object->setValue(u"kind"_s, kind);
        return object;
    }

    void save(Platform::ManagedObjectContext &in)
    {
        Platform::Error error;
        // A failure here ends only this helper. The calling test is marked as failed but goes on.
        ASSERT_TRUE(in.save(&error)) << error.debugDescription().toStdString();
    }

    // Saves in a context of its own on the same store, optionally merged into the list's.
    void saveElsewhere(bool merge,
                       const std::function<void(Platform::ManagedObjectContext &)> &work)
    {
        // Held until the method returns, so the context that saved still exists while its
        // notification is merged.
        auto other = makeContext();
        Platform::Notification didSave;
        // Registered before the work is done and for this one context only, so that didSave holds
        // its save and not one of the list's context.
        const quint64 token = Platform::NotificationCenter::defaultCenter().addObserver(
            Platform::NSManagedObjectContextDidSaveNotification, other.get(),
            [&](const Platform::Notification &notification) { didSave = notification; });
        work(*other);
        save(*other);
        // The block captures didSave by reference and must not be called after this method has
        // returned, so the observer goes before that.
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
        if (merge) {
            // The merge brings the other context's changes in as pending ones, and processing them
            // right away makes them known before the test refetches. Without a merge the list's
            // context is told nothing and only the store differs.
            context->mergeChangesFromContextDidSave(didSave);
            context->processPendingChanges();
        }
    }

    // Objects belong to one context, so the same row is looked up by its ID in the other. The
    // object must have been saved, or the other context has no row to find.
    ManagedObject *otherCopy(Platform::ManagedObjectContext &other, ManagedObject *object)
    {
        return other.existingObjectWithID(object->objectID());
    }
};

// Each of the 7 configurations runs with each of the 14 changes, 98 tests in all.
class FetchedResultsRefetch : public ::testing::TestWithParam<std::tuple<Configuration, Change>>
{
};

// Orders, groups and filters \a controller as \a configuration says, reporting to \a recorder,
// and fetches.
bool fetchAsConfigured(VKTFetchedResultsController &controller, RefetchRecorder &recorder,
                       const Configuration &configuration)
{
    controller.setSortDescriptors(
        QList<Platform::SortDescriptor> { Platform::SortDescriptor(configuration.sortKey) });
    if (configuration.grouped) {
        controller.setGroupsKeyPath(u"kind"_s);
        controller.setGroupSortDescriptors({ Platform::SortDescriptor(u"self"_s) });
    }
    // The filter hides rank 3, which at the start is n020 and n090, since (2 * 5) % 7 and (9 * 5)
    // % 7 are both 3. It is applied on top of the fetch request's own predicate.
    if (configuration.filtered)
        controller.setFilterPredicate(
            Platform::Predicate::notPredicate(Platform::Predicate::equal(u"rank"_s, 3)));
    // Set after the orders, groups and filter, so that the log starts with the fetch and not with
    // whatever those settings might report.
    controller.setDelegate(&recorder);
    return controller.performFetchWithError();
}

// GoogleTest finds this overload through the type's namespace and prints the name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const Configuration &configuration, std::ostream *out)
{
    *out << configuration.name;
}
void PrintTo(const Change &change, std::ostream *out)
{
    *out << change.name;
}

TEST_P(FetchedResultsRefetch, AnswersAsAFetchFromTheStore)
{
    const Configuration &configuration = std::get<0>(GetParam());
    const Change &change = std::get<1>(GetParam());
    RefetchFixture f;
    f.context = f.makeContext();
    // An earlier test may have left changed scores behind, such as the -1 given to n070.
    computedScores().clear();
    for (int i = 0; i < 12; ++i) {
        // Padding to three digits makes the order of the names that of the numbers: i = 3 gives
        // n030. The steps of ten leave room for changes to insert names like n055 between two
        // items.
        const QString name = u"n%1"_s.arg(i * 10, 3, 10, QLatin1Char('0'));
        // The scores run 0, 2, 4, 1, 3 and repeat, so items 0, 5 and 10 tie at 0. The ranks below
        // tie as well, 0 for items 0 and 7, so the order among equal keys is compared too.
        computedScores().insert(name, (i * 7) % 5);
        f.items.append(f.item(*f.context, name, (i * 5) % 7, i % 3 ? u"b"_s : u"a"_s));
    }
    f.save(*f.context);

    // No item is hidden yet. The predicate matters once a change sets a kind to "hidden" and the
    // object has to leave the list.
    const Platform::FetchRequest request(
        u"Item"_s,
        Platform::Predicate::notPredicate(Platform::Predicate::equal(u"kind"_s, u"hidden"_s)),
        { Platform::SortDescriptor(u"name"_s) });
    RefetchRecorder fastLog;
    RefetchRecorder storeLog;
    VKTFetchedResultsController fast(request, f.context);
    VKTFetchedResultsController fromStore(request, f.context);
    // Only the first element names std::pair; the list's type is deduced from it and the second
    // element converts to it.
    for (auto [controller, recorder] : { std::pair { &fast, &fastLog }, { &fromStore, &storeLog } })
        ASSERT_TRUE(fetchAsConfigured(*controller, *recorder, configuration));
    // A first refetch with nothing changed.
    ASSERT_TRUE(fast.performFetchWithError());
    // Must precede every refetch of this controller. Left out once, that refetch could be answered
    // in the same way as the one it is meant to check.
    fromStore.setFetchRequest(fromStore.fetchRequest());
    ASSERT_TRUE(fromStore.performFetchWithError());

    change.apply(f);

    ASSERT_TRUE(fast.performFetchWithError());
    fromStore.setFetchRequest(fromStore.fetchRequest());
    ASSERT_TRUE(fromStore.performFetchWithError());
    // And once more, as the next pass would.
    ASSERT_TRUE(fast.performFetchWithError());
    fromStore.setFetchRequest(fromStore.fetchRequest());
    ASSERT_TRUE(fromStore.performFetchWithError());

    EXPECT_EQ(listedNames(fast.fetchedObjects()), listedNames(fromStore.fetchedObjects()));
    EXPECT_EQ(listedNames(fast.groupedFetchedObjects()),
              listedNames(fromStore.groupedFetchedObjects()));
    EXPECT_EQ(groupRows(fast), groupRows(fromStore));
    // Compared after all passes, so a row reported twice, too late or in another order fails even
    // when the final lists agree.
    EXPECT_EQ(fastLog.log, storeLog.log);
    fast.setDelegate(nullptr);
    fromStore.setDelegate(nullptr);
    f.context->setUndoManager(nullptr);
}

// The two flags after the sort key are grouped and filtered, in that order, and default to false.
const Configuration configurations[] = {
    { "ByName", u"name"_s },
    { "ByRank", u"rank"_s },
    { "ByDerivedTitle", u"title"_s },
    { "ByComputedScore", u"score"_s },
    { "GroupedByKind", u"name"_s, true },
    { "FilteredByRank", u"rank"_s, false, true },
    { "GroupedFilteredByScore", u"score"_s, true, true },
};

// Each change gets the fixture after both controllers have fetched twice. Whether it saves,
// processes pending changes or leaves them pending is part of the case: the unsaved insert of n001
// is still pending when the refetch begins.
const Change changes[] = {
    { "Nothing", [](RefetchFixture &) {} },
    { "SavedInsert",
      [](RefetchFixture &f) {
          // Lands between n050 and n060 by name, joins group a, is hidden by the rank filter and
          // scores 0 for want of an entry in the table.
          f.item(*f.context, u"n055"_s, 3, u"a"_s);
          f.save(*f.context);
      } },
    { "UnsavedInsertNotYetProcessed",
      [](RefetchFixture &f) { f.item(*f.context, u"n001"_s, 1, u"b"_s); } },
    { "Deletion",
      [](RefetchFixture &f) {
          f.context->deleteObject(f.items.at(4));
          f.context->processPendingChanges();
          f.save(*f.context);
      } },
    { "RenameThatMoves",
      [](RefetchFixture &f) {
          // Moves the second item by name to the end. By score it moves as well, because the new
          // name has no entry.
          f.items.at(1)->setValue(u"name"_s, u"n999"_s);
          f.save(*f.context);
      } },
    { "RankAndKindChanges",
      [](RefetchFixture &f) {
          f.items.at(2)->setValue(u"rank"_s, 3);
          // Item 5 was of kind b, so this moves n050 into group a and also changes its derived
          // title.
          f.items.at(5)->setValue(u"kind"_s, u"a"_s);
          f.context->processPendingChanges();
      } },
    { "ComputedValuesChangeWithoutNotification",
      [](RefetchFixture &) {
          // n000 goes from 0 to 9 and n070 from 4 to -1, so under the score order they swap
          // towards opposite ends. No object changes, so the context has nothing to announce.
          computedScores()[u"n000"_s] = 9;
          computedScores()[u"n070"_s] = -1;
      } },
    { "LeavesTheFetchPredicate",
      [](RefetchFixture &f) {
          f.items.at(3)->setValue(u"kind"_s, u"hidden"_s);
          f.save(*f.context);
      } },
    { "UndoOfInsertAndRename",
      [](RefetchFixture &f) {
          // Attached only now, after the items were inserted and saved, so that undo cannot reach
          // back into the setup.
          f.context->setUndoManager(&f.undo);
          // Undo groups would otherwise follow the event loop. Here they are opened and closed by
          // hand, so that one undo() takes back exactly the insert and the rename.
          f.undo.setGroupsByEvent(false);
          f.undo.beginUndoGrouping();
          f.item(*f.context, u"n005"_s, 2, u"a"_s);
          f.items.at(0)->setValue(u"name"_s, u"n500"_s);
          // Processed while the group is open, so that both changes are recorded in it and not
          // after it has been closed.
          f.context->processPendingChanges();
          f.undo.endUndoGrouping();
          f.save(*f.context);
          // Undone after the save: the context then lacks n005 and has the name n000 again, while
          // the store still holds the saved state.
          f.undo.undo();
          f.context->processPendingChanges();
      } },
    { "RefreshWithoutMergeDropsARename",
      [](RefetchFixture &f) {
          f.items.at(2)->setValue(u"name"_s, u"n995"_s);
          // The rename is processed first, so that it has been announced by the time the refresh
          // discards it.
          f.context->processPendingChanges();
          // With false the unsaved value is dropped and the item is n020 again, without any save
          // or undo taking place.
          f.context->refreshObject(f.items.at(2), false);
      } },
    { "ContextReset",
      [](RefetchFixture &f) {
          f.context->reset();
          // The pointers must not be used after the reset. The empty list is also the sign by
          // which changesWhileNarrowed() knows that it has to fetch the items anew.
          f.items.clear();
      } },
    { "OtherContextSavesWithoutMerge",
      [](RefetchFixture &f) {
          f.saveElsewhere(false, [&](Platform::ManagedObjectContext &other) {
              f.item(other, u"n033"_s, 4, u"a"_s);
              // Gives item 6 rank 0 instead of 2 in the store only. The list's context still holds
              // its own copy of the object, and both controllers must treat that difference alike.
              f.otherCopy(other, f.items.at(6))->setValue(u"rank"_s, 0);
          });
      } },
    { "OtherContextSavesMerged",
      [](RefetchFixture &f) {
          // Combines an insert between n030 and n040, the deletion of n070 and a rename that takes
          // n080 up to second place, all arriving in one merge.
          f.saveElsewhere(true, [&](Platform::ManagedObjectContext &other) {
              f.item(other, u"n034"_s, 5, u"b"_s);
              other.deleteObject(f.otherCopy(other, f.items.at(7)));
              f.otherCopy(other, f.items.at(8))->setValue(u"name"_s, u"n001"_s);
          });
      } },
    { "SaveInOtherContextBetweenOwnSaves",
      [](RefetchFixture &f) {
          // Item 9 had rank 3, so this own save also brings it through the rank filter. The other
          // context's insert then reaches the store between two saves of the list's context, and
          // the second must not hide it.
          f.items.at(9)->setValue(u"rank"_s, 6);
          f.save(*f.context);
          f.saveElsewhere(false, [&](Platform::ManagedObjectContext &other) {
              f.item(other, u"n035"_s, 1, u"a"_s);
          });
          f.items.at(10)->setValue(u"name"_s, u"n002"_s);
          f.save(*f.context);
      } },
};

INSTANTIATE_TEST_SUITE_P(
    Changes, FetchedResultsRefetch,
    ::testing::Combine(::testing::ValuesIn(configurations), ::testing::ValuesIn(changes)),
    [](const ::testing::TestParamInfo<std::tuple<Configuration, Change>> &info) {
        // Gives names such as ByRank_Deletion, which can be used to run a single case.
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// A new filter changes what both list in the same way as the refetch that follows it.
TEST(FetchedResultsRefetchFilter, NewFilterThenRefetch)
{
    // Items n0 to n5 have the ranks 0, 1, 2, 0, 1, 2. The filter on rank 1 leaves n0, n2, n3 and
    // n5; then n0 is given rank 1 and leaves too.
    RefetchFixture f;
    f.context = f.makeContext();
    for (int i = 0; i < 6; ++i)
        f.items.append(f.item(*f.context, u"n%1"_s.arg(i), i % 3, u"a"_s));
    f.save(*f.context);
    const Platform::FetchRequest request(u"Item"_s, Platform::Predicate(),
                                         { Platform::SortDescriptor(u"name"_s) });
    RefetchRecorder fastLog;
    RefetchRecorder storeLog;
    VKTFetchedResultsController fast(request, f.context);
    VKTFetchedResultsController fromStore(request, f.context);
    // The delegates are attached before the filter is set, so the reports caused by setting it are
    // compared as well.
    fast.setDelegate(&fastLog);
    fromStore.setDelegate(&storeLog);
    ASSERT_TRUE(fast.performFetchWithError());
    ASSERT_TRUE(fromStore.performFetchWithError());
    const Platform::Predicate filter
        = Platform::Predicate::notPredicate(Platform::Predicate::equal(u"rank"_s, 1));
    fast.setFilterPredicate(filter);
    fromStore.setFilterPredicate(filter);
    f.items.at(0)->setValue(u"rank"_s, 1);
    f.context->processPendingChanges();
    ASSERT_TRUE(fast.performFetchWithError());
    fromStore.setFetchRequest(fromStore.fetchRequest());
    ASSERT_TRUE(fromStore.performFetchWithError());
    EXPECT_EQ(listedNames(fast.fetchedObjects()), listedNames(fromStore.fetchedObjects()));
    // Checked against fixed names, because two controllers that were wrong in the same way would
    // still agree with each other.
    EXPECT_EQ(listedNames(fast.fetchedObjects()), (QStringList { u"n2"_s, u"n3"_s, u"n5"_s }));
    EXPECT_EQ(fastLog.log, storeLog.log);
    fast.setDelegate(nullptr);
    fromStore.setDelegate(nullptr);
}

// A fetch request whose predicate narrows the last one (further conditions joined by AND, the
// false predicate a list shows while a filter's result is computed), and one that widens it again
// to what it narrowed, are answered from what the list holds or held, in the order read then;
// a change meanwhile, or keys no notification announces, make them read the store again. Each
// step is compared with a controller that reads the store for every request (SQL only).
struct NarrowingStep
{
    // The conditions joined to the base predicate; none: the base alone.
    std::function<QList<Platform::Predicate>(RefetchFixture &)> conditions;
    // Otherwise a change of the objects.
    std::function<void(RefetchFixture &)> change;
};

struct NarrowingScenario
{
    // Not owned. The characters have to live as long as the scenario, which matters for names put
    // together at run time.
    const char *name;
    QList<NarrowingStep> steps;
};

class FetchedResultsNarrowing
    : public ::testing::TestWithParam<std::tuple<Configuration, NarrowingScenario>>
{
};

void PrintTo(const NarrowingScenario &scenario, std::ostream *out)
{
    *out << scenario.name;
}

// Matches the listed items by object ID and not by an attribute, so renames and other changes
// leave the set as it is.
Platform::Predicate itemsIn(const RefetchFixture &f, std::initializer_list<int> indexes)
{
    QList<Platform::ObjectID> ids;
    for (int index : indexes)
        ids.append(f.items.at(index)->objectID());
    // Sorted IDs make the predicate independent of the order in which the indexes were given.
    std::sort(ids.begin(), ids.end());
    return *Platform::Predicate::parse(u"self IN %@"_s, { QVariant::fromValue(ids) });
}

// Leaves the step's change empty. The test takes a step with a change as a change and every other
// one as a request.
NarrowingStep conditions(std::function<QList<Platform::Predicate>(RefetchFixture &)> make)
{
    return { std::move(make), {} };
}

NarrowingStep changing(std::function<void(RefetchFixture &)> change)
{
    return { {}, std::move(change) };
}

// These shared steps are copied into the scenario table further down. Objects at namespace scope
// are initialised in the order of their definition, so they have to stay above it.
const NarrowingStep emptied
    = conditions([](RefetchFixture &) { return QList { Platform::Predicate::falsePredicate() }; });
// Item 9 is hidden from the start in these tests. Naming it here shows that the base predicate
// still applies: six of the seven items are listed.
const NarrowingStep toFirstHalf = conditions([](RefetchFixture &f) {
    return QList { itemsIn(f, { 0, 1, 2, 4, 5, 6, 9 }) };
});
// Shares only item 6 with the set above, so going from one set to the other narrows neither and
// has to bring in objects the last list did not show.
const NarrowingStep toOthers = conditions([](RefetchFixture &f) {
    return QList { itemsIn(f, { 3, 6, 7, 8, 10, 11 }) };
});
const NarrowingStep widened
    = conditions([](RefetchFixture &) { return QList<Platform::Predicate> {}; });

TEST_P(FetchedResultsNarrowing, AnswersAsAFetchFromTheStore)
{
    const Configuration &configuration = std::get<0>(GetParam());
    const NarrowingScenario &scenario = std::get<1>(GetParam());
    RefetchFixture f;
    f.context = f.makeContext();
    computedScores().clear();
    for (int i = 0; i < 12; ++i) {
        const QString name = u"n%1"_s.arg(i * 10, 3, 10, QLatin1Char('0'));
        computedScores().insert(name, (i * 7) % 5);
        f.items.append(f.item(*f.context, name, (i * 5) % 7, i % 3 ? u"b"_s : u"a"_s));
    }
    // Set before the first save, so neither controller has ever listed this item when the steps
    // begin.
    f.items.at(9)->setValue(u"kind"_s, u"hidden"_s);
    f.save(*f.context);

    const Platform::Predicate base
        = Platform::Predicate::notPredicate(Platform::Predicate::equal(u"kind"_s, u"hidden"_s));
    // The base comes first in every request and further conditions are joined to it with AND; with
    // none the base is used alone. Both controllers get the same conditions and differ only in how
    // they may be evaluated.
    const auto request = [&](const QList<Platform::Predicate> &more, bool sqlOnly) {
        Platform::FetchRequest made(
            u"Item"_s,
            more.isEmpty() ? base : Platform::Predicate::andPredicate(QList { base } + more),
            { Platform::SortDescriptor(u"name"_s) });
        if (sqlOnly)
            made.evaluation = Platform::FetchRequest::Evaluation::SQLOnly;
        return made;
    };
    RefetchRecorder fastLog;
    RefetchRecorder storeLog;
    VKTFetchedResultsController fast(request({}, false), f.context);
    VKTFetchedResultsController fromStore(request({}, true), f.context);
    for (auto [controller, recorder] : { std::pair { &fast, &fastLog }, { &fromStore, &storeLog } })
        ASSERT_TRUE(fetchAsConfigured(*controller, *recorder, configuration));
    int step = 0;
    // The counter includes the changes, so "step 3" in a failure is the third entry of the
    // scenario.
    for (const NarrowingStep &each : scenario.steps) {
        ++step;
        // Nothing is refetched after a change. It shows only in the next request, so a scenario
        // has to end with a request for its last change to be checked.
        if (each.change) {
            each.change(f);
            continue;
        }
        const QList<Platform::Predicate> more = each.conditions(f);
        fast.setFetchRequest(request(more, false));
        ASSERT_TRUE(fast.performFetchWithError());
        fromStore.setFetchRequest(request(more, true));
        ASSERT_TRUE(fromStore.performFetchWithError());
        EXPECT_EQ(listedNames(fast.fetchedObjects()), listedNames(fromStore.fetchedObjects()))
            << "step " << step;
        EXPECT_EQ(listedNames(fast.groupedFetchedObjects()),
                  listedNames(fromStore.groupedFetchedObjects()))
            << "step " << step;
        EXPECT_EQ(groupRows(fast), groupRows(fromStore)) << "step " << step;
        // Compared as sets: the members must agree, while the order of the pristine objects is
        // left open.
        EXPECT_EQ(QSet<ManagedObject *>(fast.pristineFetchedObjects().cbegin(),
                                        fast.pristineFetchedObjects().cend()),
                  QSet<ManagedObject *>(fromStore.pristineFetchedObjects().cbegin(),
                                        fromStore.pristineFetchedObjects().cend()))
            << "step " << step;
    }
    EXPECT_EQ(fastLog.log, storeLog.log);
    fast.setDelegate(nullptr);
    fromStore.setDelegate(nullptr);
    f.context->setUndoManager(nullptr);
}

const NarrowingScenario narrowingScenarios[] = {
    { "EmptiedNarrowedAndWidened", { emptied, toFirstHalf, toOthers, widened } },
    { "NarrowedFurtherThenWidened",
      { toFirstHalf, conditions([](RefetchFixture &f) {
            // Within the first set the second condition removes items 0 and 6, which are of kind
            // a, and leaves 1, 2, 4 and 5. Widening has to bring back those as well as the items
            // outside the set.
            return QList { itemsIn(f, { 0, 1, 2, 4, 5, 6, 9 }),
                           Platform::Predicate::notPredicate(
                               Platform::Predicate::equal(u"kind"_s, u"a"_s)) };
        }),
        widened, toOthers } },
    { "RenamedWhileEmptied",
      { emptied, changing([](RefetchFixture &f) {
            // Both items are in the set requested next. Item 1 must appear at its new place by
            // name, and item 6 must drop out where rank 3 is filtered, so an order or a filter
            // result kept from before would be wrong.
            f.items.at(1)->setValue(u"name"_s, u"n999"_s);
            f.items.at(6)->setValue(u"rank"_s, 3);
            f.save(*f.context);
        }),
        toFirstHalf, widened } },
    { "InsertedAndDeletedWhileNarrowed",
      { toOthers, changing([](RefetchFixture &f) {
            // Neither n055 nor the lack of item 7 may be missed by the widened request: the one
            // was never in the narrowed list, the other was. The set requested last does not name
            // the deleted item.
            f.item(*f.context, u"n055"_s, 3, u"a"_s);
            f.context->deleteObject(f.items.at(7));
            f.context->processPendingChanges();
            f.save(*f.context);
        }),
        widened, toFirstHalf } },
    { "OtherContextSavesWhileEmptied",
      { emptied, changing([](RefetchFixture &f) {
            // The rename reaches the store alone, while the list is empty and its context has been
            // told nothing.
            f.saveElsewhere(false, [&](Platform::ManagedObjectContext &other) {
                f.otherCopy(other, f.items.at(4))->setValue(u"name"_s, u"n001"_s);
            });
        }),
        toFirstHalf, widened } },
    { "NarrowedByComparisonsOverMissingAndAccentedValues",
      { changing([](RefetchFixture &f) {
            // In SQL a plain comparison with NULL is not true, whereas a comparison in memory has
            // to settle what a missing value means. Items 2 and 4 make any difference between the
            // two visible.
            f.items.at(2)->setValue(u"rank"_s, QVariant());
            f.items.at(4)->setValue(u"kind"_s, QVariant());
            // The escape takes exactly four hex digits, so the name is N, an accented e and 050.
            f.items.at(5)->setValue(u"name"_s, u"N\u00e9050"_s);
            f.save(*f.context);
        }),
        conditions(
            [](RefetchFixture &) { return QList { *Platform::Predicate::parse(u"rank != 3"_s) }; }),
        conditions([](RefetchFixture &) {
            return QList { *Platform::Predicate::parse(u"rank != 3"_s),
                           *Platform::Predicate::parse(u"kind != 'a'"_s) };
        }),
        widened, conditions([](RefetchFixture &) {
            // Only item 5 matches: c ignores the capital N and d the accent, while the other names
            // have a digit after the n.
            return QList { *Platform::Predicate::parse(u"name BEGINSWITH[cd] 'ne'"_s) };
        }),
        widened, conditions([](RefetchFixture &) {
            // Items 0, 3, 6 and 7 meet both conditions. Item 10 has a low rank too, but its name
            // n100 does not begin with n0. Item 2 has no rank, so it depends on how a missing
            // value compares.
            return QList { *Platform::Predicate::parse(u"rank < 4"_s),
                           *Platform::Predicate::parse(u"name LIKE[c] 'N0*'"_s) };
        }) } },
    { "ComputedValuesChangeWhileEmptied",
      { emptied, changing([](RefetchFixture &) {
            // Both items scored 0 before and were tied; now they belong at opposite ends of the
            // score order.
            computedScores()[u"n000"_s] = 9;
            computedScores()[u"n050"_s] = -1;
        }),
        toFirstHalf, widened } },
};

// Every change a refetched list follows, made while the list is emptied and while it is narrowed
// (the list it narrowed is held meanwhile), and a child context's save into the list's context.
std::vector<NarrowingScenario> changesWhileNarrowed()
{
    // The scenarios keep only pointers to these strings. A deque does not move its elements when
    // it grows at the end, and being static it outlives the tests. In a vector, growing could move
    // the strings and leave the earlier pointers dangling.
    static std::deque<std::string> names;
    std::vector<NarrowingScenario> made;
    // Wraps a change of the first table as a step. The function is captured by value, because the
    // local list it comes from is gone when the tests run.
    const auto change = [](const std::function<void(RefetchFixture &)> &apply) {
        return changing([apply](RefetchFixture &f) {
            apply(f);
            // Only a reset leaves the list empty. The steps that follow call itemsIn(), which
            // needs valid objects at the same indexes.
            if (f.items.isEmpty()) {
                // A reset frees the objects: the same items, named as before, in their order.
                Platform::FetchRequest all(u"Item"_s, Platform::Predicate(),
                                           { Platform::SortDescriptor(u"name"_s) });
                // Fetched without a predicate, so the hidden item 9 is included and the indexes
                // after it do not shift.
                f.items = *f.context->fetch(all);
            }
        });
    };
    QList<Change> all(std::begin(changes), std::end(changes));
    all.append(
        { "ChildContextSaves", [](RefetchFixture &f) {
             auto child = Platform::ManagedObjectContext::make(
                 Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
             // The child has the list's context as its parent and not the coordinator, so its save
             // puts the changes into that context and not into the store.
             child->setParentContext(f.context);
             f.item(*child, u"n056"_s, 2, u"a"_s);
             // Moves item 5 up in the order by name, while item 8 below leaves through the base
             // predicate: one save makes an insert, a move and a removal.
             child->existingObjectWithID(f.items.at(5)->objectID())->setValue(u"name"_s, u"n002"_s);
             child->existingObjectWithID(f.items.at(8)->objectID())
                 ->setValue(u"kind"_s, u"hidden"_s);
             f.save(*child);
             f.context->processPendingChanges();
         } });
    // Each of the 15 changes gives two scenarios, 30 in all, and these run under each of the 7
    // configurations.
    for (const Change &each : std::as_const(all)) {
        names.push_back(std::string(each.name) + "WhileEmptied");
        made.push_back(
            { names.back().c_str(), { emptied, change(each.apply), toFirstHalf, widened } });
        // The widened request comes straight after the change here, so the wider list from before
        // is the one in danger of being out of date.
        names.push_back(std::string(each.name) + "WhileNarrowed");
        made.push_back(
            { names.back().c_str(), { toOthers, change(each.apply), widened, toFirstHalf } });
    }
    return made;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FetchedResultsNarrowing,
    ::testing::Combine(::testing::ValuesIn(configurations),
                       ::testing::ValuesIn(changesWhileNarrowed())),
    [](const ::testing::TestParamInfo<std::tuple<Configuration, NarrowingScenario>> &info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// A second instantiation of the same suite needs a prefix of its own. This one covers the
// sequences of requests written out by hand.
INSTANTIATE_TEST_SUITE_P(
    Requests, FetchedResultsNarrowing,
    ::testing::Combine(::testing::ValuesIn(configurations),
                       ::testing::ValuesIn(narrowingScenarios)),
    [](const ::testing::TestParamInfo<std::tuple<Configuration, NarrowingScenario>> &info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// Lists whose keys read other objects: items in folders (a to-one with its inverse), listed by
// and grouped by the folder's name, filtered through it, and folders listed by a predicate over
// their items. The changes move items between folders, rename and delete folders, and undo,
// redo, roll back or save them from a child context.
// "place" is derived through the relationship and declares the key path it reads.
class FiledEntry : public ManagedObject
{
public:
    using ManagedObject::ManagedObject;

    QVariant valueForKey(const QString &key) const override
    {
        // Entry e1 in folder f1 has the place "f1/e1". An entry without a folder has no folder
        // name and gives "/e4", so such entries sort before the others.
        if (key == QLatin1String("place"))
            return QString(valueForKeyPath(u"folder.name"_s).toString() + u'/'
                           + ManagedObject::valueForKey(u"name"_s).toString());
        return ManagedObject::valueForKey(key);
    }
    QStringList keyPathsForValuesAffectingValueForKey(const QString &key) const override
    {
        // The first path leads through another object: renaming a folder changes the place of its
        // entries although no entry has changed.
        if (key == QLatin1String("place"))
            return { u"folder.name"_s, u"name"_s };
        return ManagedObject::keyPathsForValuesAffectingValueForKey(key);
    }
};

Platform::ObjectModel linkedModel()
{
    using Platform::AttributeType;
    Platform::ObjectModelBuilder b(u"LinkedRefetchModel"_s, { u"1"_s });
    // The name is required, which is what makes a save with a null name fail in the changes that
    // need a failing save. Deleting a folder keeps its entries and clears their link to it.
    b.entity(u"Folder"_s)
        .attribute(u"name"_s, AttributeType::String)
        .required()
        .toMany(u"items"_s, u"Entry"_s, u"folder"_s)
        .deleteRule(Platform::DeleteRule::Nullify);
    b.entity(u"Entry"_s)
        .factory([](const Platform::EntityDescription &entity) -> ManagedObject * {
            return new FiledEntry(entity);
        })
        .attribute(u"name"_s, AttributeType::String)
        .attribute(u"rank"_s, AttributeType::Integer32)
        .defaultValue(0)
        .toOne(u"folder"_s, u"Folder"_s, u"items"_s)
        .deleteRule(Platform::DeleteRule::Nullify);
    Platform::Error error;
    Platform::ObjectModel model = b.build(&error);
    EXPECT_TRUE(error.isNull()) << error.debugDescription().toStdString();
    return model;
}

struct LinkedFixture
{
    // The temporary directory of the store file. The Folder objects are in the list folders below.
    QTemporaryDir folder { TavrelTest::sandboxPath() + u"/frc-linked-XXXXXX"_s };
    std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<Platform::ManagedObjectContext> context;
    // As a later member than the context it is destroyed first, so the test detaches it from the
    // context at its end.
    Platform::UndoManager undo;
    QList<ManagedObject *> folders;
    QList<ManagedObject *> entries;

    std::shared_ptr<Platform::ManagedObjectContext> makeContext()
    {
        static const Platform::ObjectModel model = linkedModel();
        if (!coordinator) {
            coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
            Platform::Error error;
            EXPECT_TRUE(coordinator->addPersistentStore(Platform::SQLiteStoreType,
                                                        folder.filePath(u"l.sqlite"_s), {}, &error))
                << error.debugDescription().toStdString();
        }
        auto made = Platform::ManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        made->setPersistentStoreCoordinator(coordinator);
        return made;
    }
    void save(Platform::ManagedObjectContext &in)
    {
        Platform::Error error;
        ASSERT_TRUE(in.save(&error)) << error.debugDescription().toStdString();
    }
    void saveElsewhere(bool merge,
                       const std::function<void(Platform::ManagedObjectContext &)> &work)
    {
        auto other = makeContext();
        Platform::Notification didSave;
        const quint64 token = Platform::NotificationCenter::defaultCenter().addObserver(
            Platform::NSManagedObjectContextDidSaveNotification, other.get(),
            [&](const Platform::Notification &notification) { didSave = notification; });
        work(*other);
        save(*other);
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
        if (merge) {
            context->mergeChangesFromContextDidSave(didSave);
            context->processPendingChanges();
        }
    }
    // Finds the same row in another context. Both ends of a relationship must belong to one
    // context, so changes made there look up the entry as well as the folder.
    ManagedObject *in(Platform::ManagedObjectContext &other, ManagedObject *object)
    {
        return other.existingObjectWithID(object->objectID());
    }
    // A negative target takes the entry out of its folder. Only the to-one side is set; the lists
    // of folders by their items depend on the inverse following it.
    void move(int entry, int to)
    {
        entries.at(entry)->setToOne(u"folder"_s, to < 0 ? nullptr : folders.at(to));
    }
};

struct LinkedConfiguration
{
    const char *name;
    QString entity;
    const char *predicate; // of the fetch request; empty for none
    QStringList sortKeys;
    QString groupsKeyPath;
    // An empty string stands for no filter. It must not be null, because the test reads its first
    // character.
    const char *filter = "";
};

struct LinkedChange
{
    const char *name;
    std::function<void(LinkedFixture &)> apply;
};

void PrintTo(const LinkedConfiguration &configuration, std::ostream *out)
{
    *out << configuration.name;
}
void PrintTo(const LinkedChange &change, std::ostream *out)
{
    *out << change.name;
}

class FetchedResultsLinkedRefetch
    : public ::testing::TestWithParam<std::tuple<LinkedConfiguration, LinkedChange>>
{
};

TEST_P(FetchedResultsLinkedRefetch, AnswersAsAFetchFromTheStore)
{
    const LinkedConfiguration &configuration = std::get<0>(GetParam());
    const LinkedChange &change = std::get<1>(GetParam());
    LinkedFixture f;
    f.context = f.makeContext();
    for (int i = 0; i < 4; ++i) {
        ManagedObject *folder = f.context->insertNewObject(u"Folder"_s);
        folder->setValue(u"name"_s, u"f%1"_s.arg(i));
        f.folders.append(folder);
    }
    for (int i = 0; i < 10; ++i) {
        ManagedObject *entry = f.context->insertNewObject(u"Entry"_s);
        entry->setValue(u"name"_s, u"e%1"_s.arg(i));
        entry->setValue(u"rank"_s, i % 4);
        f.entries.append(entry);
        // e4 and e9 stay without a folder. The others give f0 the entries e0, e3 and e6, f1 has e1
        // and e7, f2 has e2, e5 and e8, and f3 stays empty.
        f.move(i, i % 5 == 4 ? -1 : i % 3);
    }
    f.save(*f.context);

    // An empty text gives a predicate without a condition. A text that does not parse fails the
    // test and falls back to the same, so that an empty optional is never read.
    const auto parsed = [](const char *format) {
        if (!*format)
            return Platform::Predicate();
        const std::optional<Platform::Predicate> predicate
            = Platform::Predicate::parse(QString::fromUtf8(format));
        EXPECT_TRUE(predicate.has_value()) << format;
        return predicate.value_or(Platform::Predicate());
    };
    QList<Platform::SortDescriptor> sort;
    for (const QString &key : configuration.sortKeys)
        sort.append(Platform::SortDescriptor(key));
    // The fetch request always orders by name, also where the controller's own sort keys leave
    // ties, as rank alone does.
    const Platform::FetchRequest request(configuration.entity, parsed(configuration.predicate),
                                         { Platform::SortDescriptor(u"name"_s) });
    RefetchRecorder fastLog;
    RefetchRecorder storeLog;
    VKTFetchedResultsController fast(request, f.context);
    VKTFetchedResultsController fromStore(request, f.context);
    for (auto [controller, recorder] :
         { std::pair { &fast, &fastLog }, { &fromStore, &storeLog } }) {
        controller->setSortDescriptors(sort);
        if (!configuration.groupsKeyPath.isEmpty()) {
            controller->setGroupsKeyPath(configuration.groupsKeyPath);
            controller->setGroupSortDescriptors({ Platform::SortDescriptor(u"self"_s) });
        }
        if (*configuration.filter)
            controller->setFilterPredicate(parsed(configuration.filter));
        controller->setDelegate(recorder);
        ASSERT_TRUE(controller->performFetchWithError());
    }
    // Runs once with nothing changed, once after the change and once more, so that reports
    // repeated by a later pass would show in the logs.
    const auto refetchBoth = [&] {
        ASSERT_TRUE(fast.performFetchWithError());
        fromStore.setFetchRequest(fromStore.fetchRequest());
        ASSERT_TRUE(fromStore.performFetchWithError());
    };
    refetchBoth();
    change.apply(f);
    refetchBoth();
    refetchBoth();

    EXPECT_EQ(listedNames(fast.fetchedObjects()), listedNames(fromStore.fetchedObjects()));
    EXPECT_EQ(listedNames(fast.groupedFetchedObjects()),
              listedNames(fromStore.groupedFetchedObjects()));
    EXPECT_EQ(groupRows(fast), groupRows(fromStore));
    EXPECT_EQ(fastLog.log, storeLog.log);
    fast.setDelegate(nullptr);
    fromStore.setDelegate(nullptr);
    f.context->setUndoManager(nullptr);
}

// The fields after the sort keys are the key path for the groups and the filter. An empty QString
// stands in where there is a filter but no grouping.
const LinkedConfiguration linkedConfigurations[] = {
    { "EntriesByFolderName", u"Entry"_s, "", { u"folder.name"_s, u"name"_s } },
    { "EntriesGroupedByFolderName", u"Entry"_s, "", { u"name"_s }, u"folder.name"_s },
    { "EntriesInFolderNotF1", u"Entry"_s, "folder.name != 'f1'", { u"rank"_s, u"name"_s } },
    { "EntriesWithAFolder", u"Entry"_s, "folder != nil", { u"name"_s } },
    { "EntriesFilteredByFolder", u"Entry"_s, "", { u"name"_s }, QString(), "folder.name != 'f2'" },
    { "FoldersWithARankThree", u"Folder"_s, "ANY items.rank == 3", { u"name"_s } },
    { "FoldersWithTwoItems", u"Folder"_s, "items.@count >= 2", { u"name"_s } },
    { "EntriesByPlace", u"Entry"_s, "", { u"place"_s } },
    { "EntriesGroupedByPlaceFilteredByRank",
      u"Entry"_s,
      "",
      { u"rank"_s },
      u"place"_s,
      "rank != 1" },
    { "FoldersByItemCount", u"Folder"_s, "", { u"items.@count"_s, u"name"_s } },
};

const LinkedChange linkedChanges[] = {
    { "MoveSaved",
      [](LinkedFixture &f) {
          // e1 goes from f1 to f2 and e3 from f0 to f1. e3 was the only entry of rank 3 in f0, so
          // f0 also leaves the list of folders with such an entry.
          f.move(1, 2);
          f.move(3, 1);
          f.save(*f.context);
      } },
    { "MoveUnsaved",
      [](LinkedFixture &f) {
          f.move(0, 1);
          f.move(4, 2);
          f.context->processPendingChanges();
      } },
    { "FolderRenamed",
      [](LinkedFixture &f) {
          // The name f1 passes from one folder to another. Entries of folder 1 now pass
          // "folder.name != 'f1'" and those of folder 2 no longer do, without any entry being
          // edited.
          f.folders.at(1)->setValue(u"name"_s, u"f9"_s);
          f.folders.at(2)->setValue(u"name"_s, u"f1"_s);
          f.context->processPendingChanges();
      } },
    { "FolderDeleted",
      [](LinkedFixture &f) {
          // e0, e3 and e6 lose their folder through the delete rule, so they have to leave lists
          // that require one.
          f.context->deleteObject(f.folders.at(0));
          f.context->processPendingChanges();
          f.save(*f.context);
      } },
    { "EntryDeletedUnsaved",
      [](LinkedFixture &f) {
          f.context->deleteObject(f.entries.at(2));
          f.context->processPendingChanges();
      } },
    { "RankChangeThroughToMany",
      [](LinkedFixture &f) {
          // f0 loses its only entry of rank 3 and drops out of the list of such folders. f1
          // already had e7, so the new rank of e1 must not list it twice.
          f.entries.at(3)->setValue(u"rank"_s, 0);
          f.entries.at(1)->setValue(u"rank"_s, 3);
          f.context->processPendingChanges();
      } },
    { "UndoAndRedoOfMoveAndRename",
      [](LinkedFixture &f) {
          f.context->setUndoManager(&f.undo);
          f.undo.setGroupsByEvent(false);
          f.undo.beginUndoGrouping();
          f.move(2, 0);
          f.folders.at(0)->setValue(u"name"_s, u"f7"_s);
          f.context->processPendingChanges();
          f.undo.endUndoGrouping();
          // The sequence ends undone, so the lists must be back at the first state. The pending
          // changes are processed after each step, so that every stage is announced and not just
          // the net result.
          f.undo.undo();
          f.context->processPendingChanges();
          f.undo.redo();
          f.context->processPendingChanges();
          f.undo.undo();
          f.context->processPendingChanges();
      } },
    { "RollbackOfMoveAndRename",
      [](LinkedFixture &f) {
          f.move(5, 1);
          f.folders.at(2)->setValue(u"name"_s, u"f0"_s);
          f.context->processPendingChanges();
          // Takes both changes back to the saved state after they have been announced. Until then
          // two folders had the name f0.
          f.context->rollback();
          f.context->processPendingChanges();
      } },
    { "RefreshDiscardsMove",
      [](LinkedFixture &f) {
          f.move(6, 2);
          f.context->processPendingChanges();
          // Only the entry is refreshed, not the folders whose items the move had touched, so
          // lists that count items are checked against this as well.
          f.context->refreshObject(f.entries.at(6), false);
          f.context->processPendingChanges();
      } },
    { "ChildContextSavesMove",
      [](LinkedFixture &f) {
          auto child = Platform::ManagedObjectContext::make(
              Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
          child->setParentContext(f.context);
          // Entry 7 loses its folder and entry 4, which had none, gets f3. The save hands both
          // over to the list's context together with the new name of f1.
          f.in(*child, f.entries.at(7))->setToOne(u"folder"_s, nullptr);
          f.in(*child, f.entries.at(4))->setToOne(u"folder"_s, f.in(*child, f.folders.at(3)));
          f.in(*child, f.folders.at(1))->setValue(u"name"_s, u"f5"_s);
          f.save(*child);
          f.context->processPendingChanges();
      } },
    { "FailedSaveKeepsTheMove",
      [](LinkedFixture &f) {
          f.move(1, 3);
          // The null name makes the save fail as a whole. The move stays an unsaved change of the
          // context, and the lists have to go on showing it.
          f.folders.at(2)->setValue(u"name"_s, QVariant());
          Platform::Error error;
          EXPECT_FALSE(f.context->save(&error));
          f.context->processPendingChanges();
      } },
    { "FailedSaveThenRollback",
      [](LinkedFixture &f) {
          f.move(0, 2);
          f.folders.at(1)->setValue(u"name"_s, QVariant());
          Platform::Error error;
          EXPECT_FALSE(f.context->save(&error));
          // After the failed save the rollback discards the move and the null name alike.
          f.context->rollback();
          f.context->processPendingChanges();
      } },
    { "NewEntryJoinsAFolder",
      [](LinkedFixture &f) {
          // Never saved, so the entry exists only in the context; a list answered from the store's
          // rows alone would lack it.
          ManagedObject *entry = f.context->insertNewObject(u"Entry"_s);
          entry->setValue(u"name"_s, u"e55"_s);
          entry->setValue(u"rank"_s, 3);
          entry->setToOne(u"folder"_s, f.folders.at(0));
          f.context->processPendingChanges();
      } },
    { "UndoOfSavedDeletions",
      [](LinkedFixture &f) {
          f.context->setUndoManager(&f.undo);
          f.undo.setGroupsByEvent(false);
          f.undo.beginUndoGrouping();
          f.context->deleteObject(f.entries.at(2));
          f.context->deleteObject(f.folders.at(1));
          f.context->processPendingChanges();
          f.undo.endUndoGrouping();
          f.save(*f.context);
          // The deletions are already in the store when they are undone. e2 and folder f1 have to
          // come back, and e1 and e7 must be in f1 again.
          f.undo.undo();
          f.context->processPendingChanges();
      } },
    { "RedoOfUndoneMoveAfterSave",
      [](LinkedFixture &f) {
          f.context->setUndoManager(&f.undo);
          f.undo.setGroupsByEvent(false);
          f.undo.beginUndoGrouping();
          f.move(3, 2);
          f.move(9, -1);
          f.context->processPendingChanges();
          f.undo.endUndoGrouping();
          f.undo.undo();
          f.context->processPendingChanges();
          // Saved in the undone state, so the redo below applies the move to objects without
          // unsaved changes, and the second save then stores it.
          f.save(*f.context);
          f.undo.redo();
          f.context->processPendingChanges();
          f.save(*f.context);
      } },
    { "OtherContextMovesWithoutMerge",
      [](LinkedFixture &f) {
          f.saveElsewhere(false, [&](Platform::ManagedObjectContext &other) {
              // Takes e8 from f2 to f1 and renames f2 in the store only, so both controllers must
              // agree although the list's context still holds the old values.
              f.in(other, f.entries.at(8))->setToOne(u"folder"_s, f.in(other, f.folders.at(1)));
              f.in(other, f.folders.at(2))->setValue(u"name"_s, u"f8"_s);
          });
      } },
    { "OtherContextMovesMerged",
      [](LinkedFixture &f) {
          f.saveElsewhere(true, [&](Platform::ManagedObjectContext &other) {
              f.in(other, f.entries.at(8))->setToOne(u"folder"_s, f.in(other, f.folders.at(1)));
              f.in(other, f.folders.at(2))->setValue(u"name"_s, u"f8"_s);
              // f3 has no entries, so its deletion touches only the lists of folders, while the
              // move and the rename in the same merge touch the entries too.
              other.deleteObject(f.in(other, f.folders.at(3)));
          });
      } },
};

// The 10 configurations and 17 changes give 170 tests, named like EntriesByPlace_FolderRenamed.
INSTANTIATE_TEST_SUITE_P(
    Changes, FetchedResultsLinkedRefetch,
    ::testing::Combine(::testing::ValuesIn(linkedConfigurations),
                       ::testing::ValuesIn(linkedChanges)),
    [](const ::testing::TestParamInfo<std::tuple<LinkedConfiguration, LinkedChange>> &info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

} // namespace

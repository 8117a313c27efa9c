// Changes applied in place, each checked against a full refetch: a delegate that keeps its own
// sections as a table view does (inserting, removing and checking the reported rows in order)
// must end with the controller's groups, and a new controller fetching the same store must hold
// the same lists and answer the same lookups. A table of changes (insertions at the start, in
// the middle and at the end, renames that move a row or keep its place, a deletion, a burst of
// several changes in one notification, an object outside the predicate, objects entering and
// leaving it, group changes, a quarter of the rows each leaving, coming, moving and renamed in
// place at once) runs on a short list, which the difference routine compares whole, and on one
// of 1,200, where only the changed rows are compared; each case names how many rows it may
// report at most. A burst posted from another thread is applied in one bracket. Random
// bursts (items and the labels they read through the filter, the order, the groups and the
// fetch request's predicate), random bursts under the default quotation order (quotations,
// layers and documents) and the contexts around the list (a reset, one during a report, a
// child's save) are checked the same way.

#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"
#include "FetchedResultsStore.h"
#include "Interface/NSIndexPath+VKTAdditions.h"
#include "Interface/VKTFetchedResultsController.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/VKTObjectModels.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTPresentationModelHooks.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <thread>

using namespace InterfaceTest;

namespace {

// Keeps sections like a table view: each report is applied to them at once.
class TableDelegate : public VKTFetchedResultsControllerDelegate
{
public:
    // One inner list per group, in the groups' order. It is filled by the reports themselves or by
    // showLayoutOf, and is then altered by nothing but reports, so a wrong report leaves a
    // difference that later checks still find. The pointers are compared and copied here but not
    // read, so they may outlive a reset of the context.
    QList<QList<Platform::ManagedObject *>> sections;
    // Counts every row named by an insertion, deletion or update, including rows that come or go
    // with their group. A row that moves therefore counts twice, once deleted and once inserted.
    qint64 reportedRows = 0;
    // How many times a change was announced with controllerWillChangeContent since the last
    // clearing; a burst applied as one change raises it by one.
    int brackets = 0;
    // Reports that don't fit the sections held at that moment are noted here as text instead of
    // failing on the spot, so the bounds are checked before a list is indexed and
    // expectSameAsAFullRefetch prints them together.
    QStringList faults;

    // Starts from what the controller shows now.
    void showLayoutOf(const VKTFetchedResultsController &controller)
    {
        sections.clear();
        // A group's range indexes groupedFetchedObjects, not fetchedObjects: an object shown in
        // three groups stands in three of these slices.
        for (const VKTFetchedResultsGroup &group : controller.groups())
            sections.append(controller.groupedFetchedObjects().mid(
                qsizetype(group.range().location), qsizetype(group.range().length)));
        reportedRows = 0;
        brackets = 0;
        faults.clear();
    }

    void controllerWillChangeContent(VKTFetchedResultsController *) override { ++brackets; }
    // Applies whole groups. An update of groups changes no rows and falls through both branches
    // here; ReloadingTable checks such updates itself.
    void didChangeGroups(VKTFetchedResultsController *controller,
                         const QList<VKTFetchedResultsGroup> &groups, Platform::Range range,
                         VKTFetchedResultsChangeType type) override
    {
        // The location counts sections as this table holds them now, after the reports that came
        // before in the same bracket, so reports have to be applied in the order they arrive.
        const auto location = qsizetype(range.location);
        if (type == VKTFetchedResultsChangeInsert) {
            // A new group comes with its rows: they are taken from the controller's finished list,
            // which must hold the new state while the report runs. If those rows were also
            // reported one by one they would stand twice here and the comparison with the groups
            // would fail. Two groups inserted at 1 land at 1 and 2.
            for (qsizetype i = 0; i < groups.size(); ++i) {
                const Platform::Range rows = groups.at(i).range();
                sections.insert(location + i,
                                controller->groupedFetchedObjects().mid(qsizetype(rows.location),
                                                                        qsizetype(rows.length)));
                reportedRows += qint64(rows.length);
            }
        } else if (type == VKTFetchedResultsChangeDelete) {
            // Checked first because both sections.at() and remove() need the whole run to exist;
            // with 3 sections, deleting 2 at location 2 asks for 4 and is noted as a fault.
            if (location + groups.size() > sections.size()) {
                faults.append(QStringLiteral("group deletion past the end"));
                return;
            }
            // The rows still standing in a deleted group are counted from the table's own
            // sections, before they are removed, because the controller's new list no longer holds
            // that group.
            for (qsizetype i = 0; i < groups.size(); ++i)
                reportedRows += sections.at(location + i).size();
            sections.remove(location, groups.size());
        }
    }
    // Applies rows inside one section. An insertion is taken as it comes, while a deletion or
    // update must name exactly the rows standing at that place, so a wrong position is caught even
    // when the final lists would happen to agree.
    void didChangeObjects(VKTFetchedResultsController *,
                          const QList<Platform::ManagedObject *> &objects, qint64 group,
                          Platform::Range range, VKTFetchedResultsChangeType type) override
    {
        reportedRows += objects.size();
        // The section number is in the table's present numbering, so group insertions and
        // deletions of the same bracket that shift it must have been reported before.
        if (group < 0 || group >= sections.size()) {
            faults.append(QStringLiteral("no section %1").arg(group));
            return;
        }
        QList<Platform::ManagedObject *> &rows = sections[group];
        const auto location = qsizetype(range.location);
        if (type == VKTFetchedResultsChangeInsert) {
            // Raising the position with each object keeps the reported order: [x, y] inserted at 2
            // gives x at 2 and y at 3. Inserting both at 2 would turn them round.
            for (qsizetype i = 0; i < objects.size(); ++i)
                rows.insert(location + i, objects.at(i));
            return;
        }
        // The length is tested before the comparison since mid() cuts a slice short at the end of
        // the list. An update passes this test and changes nothing, as the same objects stay in
        // the same places.
        if (location + objects.size() > rows.size()
            || rows.mid(location, objects.size()) != objects) {
            faults.append(QStringLiteral("%1 of %2 rows at %3 in section %4 are not the rows shown")
                              .arg(type == VKTFetchedResultsChangeDelete
                                       ? QStringLiteral("deletion")
                                       : QStringLiteral("update"))
                              .arg(objects.size())
                              .arg(location)
                              .arg(group));
            return;
        }
        // Reached by updates too, which stop here: an updated row keeps its pointer and its place,
        // and has already been counted.
        if (type == VKTFetchedResultsChangeDelete)
            rows.remove(location, objects.size());
    }
};

// Lists compared element by element: Qt's own comparison hands a null pointer to memcmp for an
// empty list whose data was never allocated.
bool sameObjects(const QList<Platform::ManagedObject *> &a,
                 const QList<Platform::ManagedObject *> &b)
{
    // The form of std::equal with both end iterators also compares lengths, so a list that is only
    // the beginning of the other is not equal. Elements are compared as pointers, which works
    // because the compared controllers fetch in the same context and get the same object for the
    // same row.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend());
}

bool sameSections(const QList<QList<Platform::ManagedObject *>> &a,
                  const QList<QList<Platform::ManagedObject *>> &b)
{
    // Lengths are compared at both levels: the number of sections here and the number of rows in
    // each through sameObjects, so an empty section counts as a section.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), sameObjects);
}

// The reports led the table to the controller's groups, and a new controller fetching the same
// store holds the same lists and answers the same lookups.
void expectSameAsAFullRefetch(
    VKTFetchedResultsController &controller, const TableDelegate &table,
    const std::function<std::unique_ptr<VKTFetchedResultsController>()> &makeController)
{
    // Looked at first, since a report that did not fit was skipped or ignored by the table and the
    // differences below may be no more than its consequence.
    EXPECT_TRUE(table.faults.isEmpty()) << table.faults.join(u'\n').toStdString();
    QList<QList<Platform::ManagedObject *>> shown;
    for (const VKTFetchedResultsGroup &group : controller.groups())
        shown.append(controller.groupedFetchedObjects().mid(qsizetype(group.range().location),
                                                            qsizetype(group.range().length)));
    EXPECT_TRUE(sameSections(table.sections, shown))
        << "the reports do not lead to the controller's groups";

    // The second controller has no delegate and lives until the end of this function. It fetches
    // in the same context, so its result includes changes that have been processed but not saved.
    auto fresh = makeController();
    Platform::Error error;
    ASSERT_TRUE(fresh->performFetchWithError(&error));
    // Names are compared beside pointers for a readable failure; they can't stand alone, since
    // several tests make items with equal names whose order among themselves must agree as well.
    EXPECT_EQ(namesOf(controller.fetchedObjects()), namesOf(fresh->fetchedObjects()));
    EXPECT_TRUE(sameObjects(controller.fetchedObjects(), fresh->fetchedObjects()));
    EXPECT_TRUE(sameObjects(controller.groupedFetchedObjects(), fresh->groupedFetchedObjects()));
    // Fatal, because the loop below indexes both lists by the new controller's groups. It leaves
    // this function and not the calling test, which is why the random tests ask HasFailure()
    // afterwards.
    ASSERT_EQ(controller.groups().size(), fresh->groups().size());
    for (qsizetype g = 0; g < fresh->groups().size(); ++g) {
        EXPECT_EQ(controller.groups().at(g), fresh->groups().at(g));
        // The range is compared on its own, so that the check of the boundaries does not rest on
        // what equality of two groups covers.
        EXPECT_EQ(controller.groups().at(g).range(), fresh->groups().at(g).range());
    }
    // Each listed object is looked up singly, then the maps are compared whole. The assertion ends
    // the function at the first wrong object, so that one shifted row in a list of 1,200 does not
    // print a failure for each row after it.
    for (Platform::ManagedObject *object : fresh->groupedFetchedObjects())
        ASSERT_EQ(controller.indexPathsForObject(object), fresh->indexPathsForObject(object))
            << nameOf(object).toStdString();
    // These three hold lookups for the entire list, so they also show entries left behind for rows
    // that are gone, which asking for the present rows above would miss.
    EXPECT_EQ(controller.indexPathsForObjectMap(), fresh->indexPathsForObjectMap());
    EXPECT_EQ(controller.objectIndexesForIndexPath(), fresh->objectIndexesForIndexPath());
    EXPECT_EQ(controller.indexPathsForObjectIndex(), fresh->indexPathsForObjectIndex());
}

// One list to run the table of changes on: `size` counts the visible items, without the hidden
// one, and `name` becomes the first half of the test's name.
struct Setup
{
    const char *name;
    int size;
    bool grouped;
};

// Declared ahead because the types refer to each other in a ring: the fixture is parameterised by
// CaseParam, which holds a ChangeCase, whose function takes the fixture.
class FetchedResultsChanges;

// One change to make in the context. The function only makes it; the test then processes the
// pending changes, so everything done in it arrives in a single notification.
struct ChangeCase
{
    const char *name;
    qint64 maxRows; // rows reported at most (insertions, deletions and updates counted)
    std::function<void(FetchedResultsChanges &)> change;
};

struct CaseParam
{
    Setup setup;
    ChangeCase change;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case's name in
// messages instead of the bytes of the struct.
void PrintTo(const CaseParam &param, std::ostream *os)
{
    *os << param.setup.name << "_" << param.change.name;
}

class FetchedResultsChanges : public ::testing::TestWithParam<CaseParam>
{
public:
    // Declared before the controller, and so destroyed after it: the controller goes first, then
    // the table it reports to and the store.
    FetchedResultsStore store;
    TableDelegate table;
    // The visible items in name order: items.at(i) has the name nameAt(i) and the rank i until a
    // case changes it. The hidden item is not among them.
    QList<Platform::ManagedObject *> items;
    Platform::ManagedObject *hidden = nullptr;
    std::unique_ptr<VKTFetchedResultsController> controller;

    static QString nameAt(int i)
    {
        // Steps of ten in six padded digits make text order equal number order and leave room
        // between neighbours: 3 gives n000030 and 4 gives n000040, and a name such as n0000305
        // falls between them.
        return QStringLiteral("n%1").arg(i * 10, 6, 10, QLatin1Char('0'));
    }

    // Item 3 of 7 or item 600 of 1,200. Both indexes divide by three, so the middle item is of
    // kind "a" in every setup, with neighbours on both sides.
    Platform::ManagedObject *middle() const { return items.at(items.size() / 2); }

    // Builds a controller with the same request and grouping each time, without fetching and
    // without a delegate; the controller under test and the ones it is compared with must not
    // differ in anything but their history.
    std::unique_ptr<VKTFetchedResultsController> makeController()
    {
        Platform::FetchRequest request(QStringLiteral("Item"),
                                       Platform::Predicate::notPredicate(Platform::Predicate::equal(
                                           QStringLiteral("kind"), QStringLiteral("hidden"))),
                                       { Platform::SortDescriptor(QStringLiteral("name")) });
        auto made = std::make_unique<VKTFetchedResultsController>(request, store.context());
        if (GetParam().setup.grouped) {
            made->setGroupsKeyPath(QStringLiteral("kind"));
            // The group values are the kinds themselves, so the sort key is the value and not a
            // property of it.
            made->setGroupSortDescriptors({ Platform::SortDescriptor(QStringLiteral("self")) });
        }
        return made;
    }

protected:
    void SetUp() override
    {
        // Every third item is of kind "a". In the short list these are 0, 3 and 6, with 1, 2, 4
        // and 5 in "b", so both groups have several rows and neighbours in name order mostly lie
        // in different groups.
        for (int i = 0; i < GetParam().setup.size; ++i)
            items.append(
                store.item(nameAt(i), i, i % 3 == 0 ? QStringLiteral("a") : QStringLiteral("b")));
        // By its name it would stand between n000000 and n000010, so a case that makes it visible
        // inserts a row near the start and not at an end.
        hidden = store.item(QStringLiteral("n000005"), 0, QStringLiteral("hidden"));
        store.save();
        controller = makeController();
        // Attached before the fetch, so that the reports of the fetch fill the table's sections.
        // This fixture does not call showLayoutOf; without these reports the sections would be
        // empty and every comparison would fail.
        controller->setDelegate(&table);
        Platform::Error error;
        ASSERT_TRUE(controller->performFetchWithError(&error));
        // Only the counters start afresh, so that the limits of a case measure its own change. The
        // sections must stay as the starting point, and a fault noted during the fetch stays to be
        // found later.
        table.reportedRows = 0;
        table.brackets = 0;
    }

    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at a failed assertion, hence the test of the
        // pointer.
        if (controller)
            controller->setDelegate(nullptr);
    }
};

TEST_P(FetchedResultsChanges, ReportsLeadToWhatAFullRefetchHolds)
{
    const ChangeCase &change = GetParam().change;
    change.change(*this);
    // Sends the notification at once, in this call, so the reports are complete when it returns
    // and can be counted without running the event loop.
    store.context()->processPendingChanges();
    // Exactly one bracket is expected in every case, including ObjectOutsideThePredicate, where
    // the bracket may name no row at all.
    EXPECT_EQ(table.brackets, 1);
    EXPECT_LE(table.reportedRows, change.maxRows);

    expectSameAsAFullRefetch(*controller, table, [&] { return makeController(); });
    auto fresh = makeController();
    ASSERT_TRUE(fresh->performFetchWithError());
    // The common check asks only about listed objects. The hidden item is listed in some cases and
    // not in others, and the answer for an object that is not listed must agree as well.
    EXPECT_EQ(controller->indexPathsForObject(hidden), fresh->indexPathsForObject(hidden));
    // Just the number is compared here; the order of these objects is not part of the check.
    EXPECT_EQ(controller->pristineFetchedObjects().size(), fresh->pristineFetchedObjects().size());
}

const QList<ChangeCase> &changeCases()
{
    using Fixture = FetchedResultsChanges;
    // The number after each name is the most rows the change may report: one for a row that comes,
    // goes or is updated in place, two for one that moves. The limits hold for short and long
    // lists alike, so rebuilding the whole list instead of reporting the difference would fail in
    // the long ones.
    static const QList<ChangeCase> table {
        { "InsertAtStart", 1,
          [](Fixture &t) { t.store.item(QStringLiteral("a"), 0, QStringLiteral("a")); } },
        { "InsertInTheMiddle", 1,
          [](Fixture &t) {
              // n0000305 in the short list: after n000030, whose name it begins with, and before
              // n000040.
              t.store.item(nameOf(t.middle()) + QStringLiteral("5"), 0, QStringLiteral("b"));
          } },
        { "InsertAtEnd", 1,
          [](Fixture &t) { t.store.item(QStringLiteral("z"), 0, QStringLiteral("a")); } },
        { "RenameThatMoves", 2,
          [](Fixture &t) {
              // "y" sorts after each name that starts with "n", so the second row leaves its place
              // and comes at the end of the list or of its group: one deletion and one insertion.
              t.items.at(1)->setValue(QStringLiteral("name"), QStringLiteral("y"));
          } },
        { "RenameThatKeepsItsPlace", 1,
          [](Fixture &t) {
              // n000030 becomes n0000301, still before n000040: an update and no move. The
              // explicit QString turns the sum into a string before it is wrapped in a QVariant,
              // also where string concatenation yields a builder expression.
              t.middle()->setValue(QStringLiteral("name"),
                                   QString(nameOf(t.middle()) + QStringLiteral("1")));
          } },
        { "ChangeOfAKeyOutsideTheOrder", 1,
          [](Fixture &t) { t.middle()->setValue(QStringLiteral("rank"), -7); } },
        { "Deletion", 1, [](Fixture &t) { t.store.context()->deleteObject(t.items.at(2)); } },
        { "BurstInOneNotification", 6,
          [](Fixture &t) {
              // Six rows at most: two deletions, two insertions and a move counted twice. The two
              // deleted rows are neighbours without groups, and the two new ones stand together at
              // the end, so runs of rows are covered as well as single ones.
              t.store.context()->deleteObject(t.items.at(1));
              t.store.context()->deleteObject(t.items.at(2));
              t.store.item(QStringLiteral("z1"), 0, QStringLiteral("a"));
              t.store.item(QStringLiteral("z2"), 0, QStringLiteral("a"));
              // A digit sorts before the letter "n", so this row moves to the front, across the
              // rows deleted above; its positions are right only if those deletions are taken into
              // account.
              t.items.at(4)->setValue(QStringLiteral("name"), QStringLiteral("0"));
          } },
        { "ObjectOutsideThePredicate", 0,
          [](Fixture &t) {
              // The new name still begins with the old one, and the kind stays "hidden": the
              // object was outside before and is outside after, so no row may be reported though
              // the notification names it.
              t.hidden->setValue(QStringLiteral("name"), QStringLiteral("n0000051"));
          } },
        { "EnteringAndLeavingThePredicate", 2,
          [](Fixture &t) {
              // One row comes and one goes in the same notification: the total number of rows
              // stays the same, so a check of the count alone would not notice the change.
              t.hidden->setValue(QStringLiteral("kind"), QStringLiteral("a"));
              t.middle()->setValue(QStringLiteral("kind"), QStringLiteral("hidden"));
          } },
        { "MoveToAnotherGroupOrKind", 2,
          [](Fixture &t) {
              // Item 1 is of kind "b". With groups it leaves one and comes into the other, two
              // rows; without groups its name keeps its place and one update is enough.
              t.items.at(1)->setValue(QStringLiteral("kind"), QStringLiteral("a"));
          } },
        // Many rows leave, come and move in one notification, several to names other rows
        // hold (ties fall to the identifiers' order): their places are found in one walk.
        { "ManyLeaveComeAndMoveAtOnce", 4000,
          [](Fixture &t) {
              // Taken before the loop. The items made in the loop are not appended to `items`, so
              // the loop covers the original rows and each is handled once.
              const qsizetype count = t.items.size();
              for (qsizetype i = 0; i < count; ++i) {
                  Platform::ManagedObject *item = t.items.at(i);
                  switch (i % 4) {
                  case 0:
                      // In the long list item 0 takes the name of item 602, n006020. The shift of
                      // 602 leads from a multiple of four to an index with remainder two, whose
                      // item keeps its name and gets a new twin in case 2, so three rows share
                      // each such name. In the short list item 4 takes the name of item 2, with
                      // the same result.
                      item->setValue(QStringLiteral("name"),
                                     nameOf(t.items.at((i + count / 2 + 2) % count)));
                      break;
                  case 1:
                      // The row leaves through the predicate and not by deletion: the object lives
                      // on and the notification lists it as updated.
                      item->setValue(QStringLiteral("kind"), QStringLiteral("hidden"));
                      break;
                  case 2:
                      t.store.item(nameOf(item), 0, QStringLiteral("a"));
                      break;
                  default:
                      // The longer name keeps the place among the neighbours, so without groups
                      // this is an update. With groups an item of kind "b" also changes to "a" and
                      // counts twice. In the long list 300 items go each way: 600 rows for the
                      // moves, 300 leaving, 300 coming, at most 600 here and one for the hidden
                      // item make 1,801, under the limit.
                      item->setValue(QStringLiteral("name"), QString(nameOf(item) + u'5'));
                      item->setValue(QStringLiteral("kind"), QStringLiteral("a"));
                      break;
                  }
              }
              // The hidden object enters in the same notification, near the start of the list, and
              // shifts the rows behind it.
              t.hidden->setValue(QStringLiteral("kind"), QStringLiteral("b"));
          } },
        // A new first group and a group that empties: its rows go with it.
        { "NewGroupAndGroupGone", 2000,
          [](Fixture &t) {
              // "0" sorts before "a", so its group becomes the first and shifts the number of
              // every other group.
              t.store.item(QStringLiteral("new"), 0, QStringLiteral("0"));
              // These indexes are exactly the items of kind "a", so that group empties. In the
              // long list 400 rows go and 400 come into "b", and with the new item that is 801
              // rows, whether the old rows are reported singly or with their group.
              for (qsizetype i = 0; i < t.items.size(); i += 3)
                  t.items.at(i)->setValue(QStringLiteral("kind"), QStringLiteral("b"));
          } },
    };
    return table;
}

// Pairs each setup with each change, 52 tests from 4 setups and 13 changes. The pairs are copied
// into the result, so the local array of setups need not outlive the call.
std::vector<CaseParam> allCases()
{
    const Setup setups[] = { { "Short", 7, false },
                             { "ShortGrouped", 7, true },
                             { "Long", 1200, false },
                             { "LongGrouped", 1200, true } };
    std::vector<CaseParam> params;
    for (const Setup &setup : setups) {
        for (const ChangeCase &change : changeCases())
            params.push_back({ setup, change });
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(Table, FetchedResultsChanges, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<CaseParam> &info) {
                             // Test names may contain letters, digits and underscores only, so
                             // both halves are plain words, giving names such as
                             // LongGrouped_Deletion.
                             return std::string(info.param.setup.name) + "_"
                                 + info.param.change.name;
                         });

// Key paths through relationships: a change to a label reaches the items that read it, though
// the notification names only the label.
class FetchedResultsThroughLabels : public ::testing::Test
{
protected:
    // Fixture members outlive the controllers, which are locals of the tests, so the table is
    // still there when a controller is destroyed.
    FetchedResultsStore store;
    TableDelegate table;
    Platform::ManagedObject *red = nullptr;
    Platform::ManagedObject *blue = nullptr;
    Platform::ManagedObject *green = nullptr;

    void SetUp() override
    {
        red = store.label(QStringLiteral("red"));
        blue = store.label(QStringLiteral("blue"));
        green = store.label(QStringLiteral("green"));
        // Ranks 0 to 1199 with red on the odd ones and blue on the even ones: 600 rows for each
        // label. The list is ordered by rank, so neighbours differ in label.
        for (int i = 0; i < 1200; ++i) {
            Platform::ManagedObject *item
                = store.item(QStringLiteral("i%1").arg(i, 4, 10, QLatin1Char('0')), i);
            item->setToMany(QStringLiteral("labels"), { i % 2 ? red : blue });
        }
        // The single item with the green label. Its rank of -1 puts it at the front, so
        // listed.at(0) is this item and listed.at(n) is the one with rank n - 1.
        store.item(QStringLiteral("bare"), -1)->setToMany(QStringLiteral("labels"), { green });
        store.save();
    }

    // Both the controller under test and each one it is compared with go through the same
    // configure function, so filter and groups are set before the fetch in the same way.
    std::unique_ptr<VKTFetchedResultsController>
    make(const std::function<void(VKTFetchedResultsController &)> &configure)
    {
        auto made = std::make_unique<VKTFetchedResultsController>(
            Platform::FetchRequest(QStringLiteral("Item"), {},
                                   { Platform::SortDescriptor(QStringLiteral("rank")) }),
            store.context());
        configure(*made);
        return made;
    }
};

TEST_F(FetchedResultsThroughLabels, FilterOnALabelsNameFollowsTheLabel)
{
    // The key path crosses a to-many relationship and gives several names for an item; with Any
    // the item passes if one of them is "red".
    const auto configure = [](VKTFetchedResultsController &controller) {
        controller.setFilterPredicate(Platform::Predicate::comparison(
            Platform::Expression::keyPath(QStringLiteral("labels.name")),
            Platform::Predicate::Operator::Equal,
            Platform::Expression::constant(QStringLiteral("red")),
            Platform::Predicate::Modifier::Any));
    };
    auto controller = make(configure);
    controller->setDelegate(&table);
    ASSERT_TRUE(controller->performFetchWithError());
    ASSERT_EQ(controller->fetchedObjects().size(), 600);
    table.showLayoutOf(*controller);

    // Two labels are now named "red". The item "bare" passes the filter through the green one, so
    // exactly one row comes, at the front, and the 600 already there must not be reported.
    green->setValue(QStringLiteral("name"), QStringLiteral("red"));
    store.context()->processPendingChanges();
    EXPECT_EQ(table.reportedRows, 1);
    expectSameAsAFullRefetch(*controller, table, [&] { return make(configure); });
    EXPECT_EQ(controller->fetchedObjects().size(), 601);
    controller->setDelegate(nullptr);
}

TEST_F(FetchedResultsThroughLabels, GroupsReorderWhenTheirLabelIsRenamed)
{
    const auto configure = [](VKTFetchedResultsController &controller) {
        controller.setGroupsKeyPath(QStringLiteral("labels"));
        controller.setGroupSortDescriptors({ Platform::SortDescriptor(QStringLiteral("name")) });
    };
    auto controller = make(configure);
    controller->setDelegate(&table);
    ASSERT_TRUE(controller->performFetchWithError());
    table.showLayoutOf(*controller);

    // blue, green, red becomes green, red, zebra.
    blue->setValue(QStringLiteral("name"), QStringLiteral("zebra"));
    store.context()->processPendingChanges();
    expectSameAsAFullRefetch(*controller, table, [&] { return make(configure); });
    ASSERT_EQ(controller->groups().size(), 3);
    // The group is still the same label object under its new name, so the group is found by
    // identity and not by the text it sorts by.
    EXPECT_EQ(controller->groups().at(2).object(), Platform::objectVariant(blue));
    controller->setDelegate(nullptr);
}

TEST_F(FetchedResultsThroughLabels, AnObjectJoinsAndLeavesGroupsOfAToMany)
{
    const auto configure = [](VKTFetchedResultsController &controller) {
        controller.setGroupsKeyPath(QStringLiteral("labels"));
        controller.setGroupSortDescriptors({ Platform::SortDescriptor(QStringLiteral("name")) });
    };
    auto controller = make(configure);
    controller->setDelegate(&table);
    ASSERT_TRUE(controller->performFetchWithError());
    table.showLayoutOf(*controller);

    // One item in three groups, one without any label (the group without a value, last), one
    // moved from blue to red, all in one notification.
    const QList<Platform::ManagedObject *> listed = controller->fetchedObjects();
    // With "bare" at the front, listed.at(10) has rank 9 and held red: it comes into blue and
    // green and may be updated in red, three rows. listed.at(11) has rank 10 and held blue: it
    // leaves that group and comes in the new one without a value, two rows.
    listed.at(10)->setToMany(QStringLiteral("labels"), { red, blue, green });
    listed.at(11)->setToMany(QStringLiteral("labels"), {});
    listed.at(12)->setToMany(QStringLiteral("labels"), { red });
    store.context()->processPendingChanges();
    expectSameAsAFullRefetch(*controller, table, [&] { return make(configure); });
    EXPECT_LE(table.reportedRows, 6);
    ASSERT_EQ(controller->groups().size(), 4);
    EXPECT_TRUE(Platform::isNil(controller->groups().at(3).object()));
    // One index path for each group the object stands in, though it is in the fetched objects
    // once.
    EXPECT_EQ(controller->indexPathsForObject(listed.at(10))->size(), 3);
    controller->setDelegate(nullptr);
}

// The default quotation order reads the document's number through the layer: renumbering a
// document, or moving a layer to another one, moves its quotations, though the notification
// names only the document or the layer; a quotation made or deleted names its layer as well,
// and only the quotation moves.
TEST(FetchedResultsDefaultQuotationOrder, RenumberedDocumentMovesItsQuotations)
{
    VKTPresentationModelHooks::install();
    // Declared before the coordinators and the context, so the directory is removed after both are
    // gone.
    QTemporaryDir folder(TavrelTest::sandboxPath() + QStringLiteral("/frc-order-XXXXXX"));
    std::vector<std::shared_ptr<Platform::PersistentStoreCoordinator>> coordinators;
    const std::shared_ptr<VKTManagedObjectContext> project
        = ModelKitTest::openStore(VKTProjectModel::currentManagedObjectModel(),
                                  folder.filePath(QStringLiteral("Project.sqlite")), coordinators);
    ASSERT_TRUE(project);
    QList<VKTDocument *> documents;
    QList<VKTLayer *> layers;
    VKTTag *code = VKTTag::insertInManagedObjectContext(project.get());
    code->setName(QStringLiteral("Code"));
    // Runs on across the documents, q1 to q3 in the first and q4 to q6 in the second. The starting
    // order would be the same by quotation number alone; it is the renumbering below that shows
    // the document's number being read first.
    quint64 number = 0;
    for (int d = 0; d < 2; ++d) {
        VKTDocument *document = VKTDocument::insertInManagedObjectContext(project.get());
        document->setNumberValue(quint64(d + 1));
        VKTLayer *layer = VKTLayer::insertInManagedObjectContext(project.get());
        layer->setDocument(document);
        layers.append(layer);
        for (int q = 0; q < 3; ++q) {
            VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(project.get());
            quotation->setNumberValue(++number);
            quotation->setName(QStringLiteral("q%1").arg(number));
            quotation->setLayer(layer);
        }
        documents.append(document);
    }
    Platform::Error error;
    ASSERT_TRUE(project->save(&error)) << error.debugDescription().toStdString();

    const auto make = [&] {
        auto made = std::make_unique<VKTFetchedResultsController>(
            Platform::FetchRequest(QStringLiteral("Quotation")), project);
        // The order is set on the controller and not in the request, using the descriptors the
        // program itself uses by default for quotations.
        made->setSortDescriptors(VKTEntityGroupings::defaultSortDescriptorsForResultType(
            VKTResultType { VKTEntityTypeQuotation, 0, 0, 0 }));
        return made;
    };
    auto controller = make();
    TableDelegate table;
    controller->setDelegate(&table);
    ASSERT_TRUE(controller->performFetchWithError());
    table.showLayoutOf(*controller);
    EXPECT_EQ(namesOf(controller->fetchedObjects()),
              (QStringList { QStringLiteral("q1"), QStringLiteral("q2"), QStringLiteral("q3"),
                             QStringLiteral("q4"), QStringLiteral("q5"), QStringLiteral("q6") }));

    // The first document goes from 1 to 3, behind the second one's 2. Its three quotations change
    // places with the other three without being changed themselves.
    documents.at(0)->setNumberValue(3);
    project->processPendingChanges();
    expectSameAsAFullRefetch(*controller, table, make);
    EXPECT_EQ(namesOf(controller->fetchedObjects()),
              (QStringList { QStringLiteral("q4"), QStringLiteral("q5"), QStringLiteral("q6"),
                             QStringLiteral("q1"), QStringLiteral("q2"), QStringLiteral("q3") }));
    // Three rows are enough to turn the two halves round: three deletions and three insertions.
    // Reporting every row as moved would give twelve.
    EXPECT_EQ(table.reportedRows, 6);

    // A coding changes the quotation, not the order: one update.
    table.showLayoutOf(*controller);
    VKTTagQuotationLink *link = VKTTagQuotationLink::insertInManagedObjectContext(project.get());
    link->setSource(code);
    // The second row is q5 at this point. Setting the link's target changes the quotation through
    // the inverse relationship, which is how it gets into the notification. The cast holds because
    // the request fetches quotations.
    link->setTarget(static_cast<VKTQuotation *>(controller->fetchedObjects().at(1)));
    project->processPendingChanges();
    expectSameAsAFullRefetch(*controller, table, make);
    EXPECT_EQ(table.reportedRows, 1);

    // A new quotation changes its layer too (the inverse), which the order reads: the new one
    // comes at its place as one row, and its deletion goes as one.
    table.showLayoutOf(*controller);
    // Number 0 in the first layer, whose document now has number 3: the new row belongs before q1
    // but after q4 to q6, at index 3. Taking every quotation of the changed layer as changed would
    // report more than the one row allowed below.
    VKTQuotation *added = VKTQuotation::insertInManagedObjectContext(project.get());
    added->setNumberValue(0);
    added->setName(QStringLiteral("q0"));
    added->setLayer(layers.at(0));
    project->processPendingChanges();
    expectSameAsAFullRefetch(*controller, table, make);
    EXPECT_EQ(namesOf(controller->fetchedObjects()),
              (QStringList { QStringLiteral("q4"), QStringLiteral("q5"), QStringLiteral("q6"),
                             QStringLiteral("q0"), QStringLiteral("q1"), QStringLiteral("q2"),
                             QStringLiteral("q3") }));
    EXPECT_EQ(table.reportedRows, 1);
    table.showLayoutOf(*controller);
    project->deleteObject(added);
    project->processPendingChanges();
    expectSameAsAFullRefetch(*controller, table, make);
    EXPECT_EQ(table.reportedRows, 1);

    // A layer moved to the other document moves its quotations, which the notification does
    // not name.
    table.showLayoutOf(*controller);
    // Both layers now belong to the document with number 3, so the document no longer separates
    // the quotations and their own numbers decide, which brings back q1 to q6.
    layers.at(1)->setDocument(documents.at(0));
    project->processPendingChanges();
    expectSameAsAFullRefetch(*controller, table, make);
    EXPECT_EQ(namesOf(controller->fetchedObjects()),
              (QStringList { QStringLiteral("q1"), QStringLiteral("q2"), QStringLiteral("q3"),
                             QStringLiteral("q4"), QStringLiteral("q5"), QStringLiteral("q6") }));
    // The table was declared after the controller and is destroyed before it, so the controller
    // must let go of it first.
    controller->setDelegate(nullptr);
}

// Random bursts under the default quotation order, each checked against a full refetch:
// quotations made (numbers that tie), deleted, renamed and moved to another layer, layers moved
// to another document, documents renumbered (to numbers that tie), so that each change reaches
// listed quotations through one or two inverses; ungrouped and grouped by document.
class FetchedResultsQuotationOrderRandom : public ::testing::TestWithParam<bool>
{
};

// The table is laid out once before the first burst and then changed by reports alone, so each
// step checks all reports so far and not only the last ones.
TEST_P(FetchedResultsQuotationOrderRandom, EveryBurstLeadsToWhatAFullRefetchHolds)
{
    const bool grouped = GetParam();
    VKTPresentationModelHooks::install();
    QTemporaryDir folder(TavrelTest::sandboxPath() + QStringLiteral("/frc-order-XXXXXX"));
    std::vector<std::shared_ptr<Platform::PersistentStoreCoordinator>> coordinators;
    const std::shared_ptr<VKTManagedObjectContext> project
        = ModelKitTest::openStore(VKTProjectModel::currentManagedObjectModel(),
                                  folder.filePath(QStringLiteral("Project.sqlite")), coordinators);
    ASSERT_TRUE(project);
    // A fixed seed makes every run draw the same bursts, so the step named in a failure can be
    // reached again.
    QRandomGenerator random(1733);
    QList<VKTDocument *> documents;
    QList<VKTLayer *> layers;
    QList<VKTQuotation *> quotations;
    int serial = 0;
    // Needs at least one layer, and newQuotation calls it, which is why documents, then layers,
    // then quotations are made below.
    const auto someLayer = [&] { return layers.at(random.bounded(qsizetype(layers.size()))); };
    const auto newQuotation = [&] {
        VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(project.get());
        // Thirty quotations share twelve possible numbers, so some must tie. Equal keys still need
        // one definite order, or the list changed in place and the fetched one would part.
        quotation->setNumberValue(random.bounded(12));
        quotation->setName(QStringLiteral("q%1").arg(++serial));
        quotation->setLayer(someLayer());
        quotations.append(quotation);
    };
    for (int d = 0; d < 3; ++d) {
        VKTDocument *document = VKTDocument::insertInManagedObjectContext(project.get());
        document->setNumberValue(quint64(d + 1));
        documents.append(document);
    }
    for (int l = 0; l < 5; ++l) {
        VKTLayer *layer = VKTLayer::insertInManagedObjectContext(project.get());
        // Five layers over three documents: the first two get two layers each and the third gets
        // one, so a document's quotations are spread over more than one layer.
        layer->setDocument(documents.at(l % 3));
        layers.append(layer);
    }
    for (int q = 0; q < 30; ++q)
        newQuotation();
    Platform::Error error;
    ASSERT_TRUE(project->save(&error)) << error.debugDescription().toStdString();

    const auto make = [&] {
        auto made = std::make_unique<VKTFetchedResultsController>(
            Platform::FetchRequest(QStringLiteral("Quotation")), project);
        made->setSortDescriptors(VKTEntityGroupings::defaultSortDescriptorsForResultType(
            VKTResultType { VKTEntityTypeQuotation, 0, 0, 0 }));
        if (grouped) {
            // The group value is reached through two relationships, so moving a layer changes the
            // group of quotations that are themselves unchanged. Documents with equal numbers make
            // groups that tie, whose order must agree too.
            made->setGroupsKeyPath(QStringLiteral("layer.document"));
            made->setGroupSortDescriptors({ Platform::SortDescriptor(QStringLiteral("number")) });
        }
        return made;
    };
    auto controller = make();
    TableDelegate table;
    controller->setDelegate(&table);
    ASSERT_TRUE(controller->performFetchWithError());
    table.showLayoutOf(*controller);

    for (int step = 0; step < 150; ++step) {
        const int operations = 1 + int(random.bounded(3));
        for (int o = 0; o < operations; ++o) {
            // Deletions can empty the list, and bounded() needs a range that is not empty; a null
            // pointer makes the cases that need a quotation do nothing.
            VKTQuotation *quotation = quotations.isEmpty()
                ? nullptr
                : quotations.at(random.bounded(qsizetype(quotations.size())));
            switch (random.bounded(6)) {
            case 0:
                newQuotation();
                break;
            case 1:
                if (quotation) {
                    // Taken out of the list at once, so a later operation of the same burst cannot
                    // pick an object that is already deleted.
                    project->deleteObject(quotation);
                    quotations.removeOne(quotation);
                }
                break;
            case 2:
                if (quotation)
                    quotation->setName(QStringLiteral("q%1").arg(++serial));
                break;
            case 3:
                if (quotation)
                    quotation->setLayer(someLayer());
                break;
            case 4:
                someLayer()->setDocument(documents.at(random.bounded(qsizetype(documents.size()))));
                break;
            case 5:
                // Three documents draw from the numbers 1 to 4, so ties come and go, and a draw
                // may also set the number the document already has.
                documents.at(random.bounded(qsizetype(documents.size())))
                    ->setNumberValue(quint64(1 + random.bounded(4)));
                break;
            }
        }
        project->processPendingChanges();
        SCOPED_TRACE(testing::Message() << "step " << step);
        expectSameAsAFullRefetch(*controller, table, make);
        // Stops at the first step that differs: the table carries its state on, so the following
        // steps would repeat the same failure.
        if (HasFailure())
            break;
    }
    controller->setDelegate(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Bursts, FetchedResultsQuotationOrderRandom, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "GroupedByDocument" : "Ungrouped");
                         });

// A delegate that changes the context while a report runs: the change comes in a bracket of its
// own after the running one, so brackets never nest.
TEST(FetchedResultsReentry, AChangeMadeDuringAReportComesInTheNextBracket)
{
    FetchedResultsStore store;
    store.item(QStringLiteral("a"), 1);
    store.item(QStringLiteral("b"), 2);
    store.save();
    const auto make = [&] {
        return std::make_unique<VKTFetchedResultsController>(
            Platform::FetchRequest(QStringLiteral("Item"), {},
                                   { Platform::SortDescriptor(QStringLiteral("rank")) }),
            store.context());
    };
    // Logs the calls and makes one change from inside a report. It applies each report to its
    // sections before changing anything, so the table is up to date when the second change comes.
    struct ChangingDelegate : TableDelegate
    {
        FetchedResultsStore *store = nullptr;
        QStringList order;
        bool changed = false;
        void controllerWillChangeContent(VKTFetchedResultsController *controller) override
        {
            order.append(QStringLiteral("will"));
            TableDelegate::controllerWillChangeContent(controller);
        }
        void didChangeObjects(VKTFetchedResultsController *controller,
                              const QList<Platform::ManagedObject *> &objects, qint64 group,
                              Platform::Range range, VKTFetchedResultsChangeType type) override
        {
            order.append(namesOf(objects).join(u','));
            TableDelegate::didChangeObjects(controller, objects, group, range, type);
            // std::exchange gives the old value and sets the flag in one step, so the change is
            // made at the first row report and not again. Without it the report about "c" would
            // insert another item, and so on without end.
            if (!std::exchange(changed, true)) {
                store->item(QStringLiteral("c"), 0);
                // Asks for the notification while the controller is still inside the report of
                // "z". The new item must not be reported before the running bracket has been
                // closed.
                store->context()->processPendingChanges();
            }
        }
        void controllerDidChangeContent(VKTFetchedResultsController *) override
        {
            order.append(QStringLiteral("did"));
        }
    };
    auto controller = make();
    ChangingDelegate delegate;
    delegate.store = &store;
    controller->setDelegate(&delegate);
    ASSERT_TRUE(controller->performFetchWithError());
    // `changed` is not set back here, so the test counts on the fetch not calling
    // didChangeObjects; otherwise "c" would have been made before "z". Clearing the log below
    // drops what the fetch announced.
    delegate.showLayoutOf(*controller);
    delegate.order.clear();

    store.item(QStringLiteral("z"), 9);
    store.context()->processPendingChanges();
    // The context takes the delegate's change on its next pass.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return delegate.order.size() >= 6; }));
    // Each bracket is closed before the next one opens. A nested report would show the second
    // "will" before the first "did".
    EXPECT_EQ(delegate.order,
              (QStringList { QStringLiteral("will"), QStringLiteral("z"), QStringLiteral("did"),
                             QStringLiteral("will"), QStringLiteral("c"), QStringLiteral("did") }));
    expectSameAsAFullRefetch(*controller, delegate, make);
    EXPECT_EQ(namesOf(controller->fetchedObjects()),
              (QStringList { QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"),
                             QStringLiteral("z") }));
    controller->setDelegate(nullptr);
}

// Random bursts of changes, each checked against a full refetch: items made, deleted, renamed,
// re-ranked, moved between kinds, labelled and owned; labels made, renamed and deleted, which
// reach the items through the filter, the order, the groups or the fetch request's predicate.
// Every item changed directly and still listed is reloaded (reported updated or inserted).
struct RandomSetup
{
    const char *name;
    int items;
    // May be empty, in which case the controller keeps just the request's settings; it is tested
    // before it is called.
    std::function<void(VKTFetchedResultsController &)> configure;
    // Left empty for every object of the entity. It stands in the request itself, unlike the
    // filter a configure function may set on the controller.
    Platform::Predicate fetchPredicate;
    QList<Platform::SortDescriptor> order;
};

void PrintTo(const RandomSetup &setup, std::ostream *os)
{
    *os << setup.name;
}

class FetchedResultsRandom : public ::testing::TestWithParam<RandomSetup>
{
};

// Also remembers which objects were reported as new or updated, since a table redraws only those
// rows: a changed row that is not reported would leave the lists right and the picture stale.
struct ReloadingTable : TableDelegate
{
    QSet<Platform::ManagedObject *> reloaded;
    void didChangeObjects(VKTFetchedResultsController *controller,
                          const QList<Platform::ManagedObject *> &objects, qint64 group,
                          Platform::Range range, VKTFetchedResultsChangeType type) override
    {
        // Deletions are left out: a moved row counts as reloaded through its insertion, while one
        // that is only deleted is no longer shown.
        if (type != VKTFetchedResultsChangeDelete)
            reloaded.unite(QSet<Platform::ManagedObject *>(objects.cbegin(), objects.cend()));
        TableDelegate::didChangeObjects(controller, objects, group, range, type);
    }
    void didChangeGroups(VKTFetchedResultsController *controller,
                         const QList<VKTFetchedResultsGroup> &groups, Platform::Range range,
                         VKTFetchedResultsChangeType type) override
    {
        // An update of groups names existing sections and one group for each of them, and leaves
        // the rows alone, so after the check there is nothing to apply.
        if (type == VKTFetchedResultsChangeUpdate) {
            if (qsizetype(range.location + range.length) > sections.size()
                || qsizetype(range.length) != groups.size())
                faults.append(QStringLiteral("group update outside the sections"));
            return;
        }
        if (type == VKTFetchedResultsChangeInsert) {
            for (const VKTFetchedResultsGroup &group : groups) {
                // Rows that come with a new group have no report of their own and are read from
                // the controller's list, as the base class does when it inserts them.
                const QList<Platform::ManagedObject *> rows
                    = controller->groupedFetchedObjects().mid(qsizetype(group.range().location),
                                                              qsizetype(group.range().length));
                reloaded.unite(QSet<Platform::ManagedObject *>(rows.cbegin(), rows.cend()));
            }
        }
        TableDelegate::didChangeGroups(controller, groups, range, type);
    }
};

TEST_P(FetchedResultsRandom, EveryBurstLeadsToWhatAFullRefetchHolds)
{
    const RandomSetup &setup = GetParam();
    FetchedResultsStore store;
    QRandomGenerator random(4517);
    const QStringList kinds { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                              QStringLiteral("hidden") };
    QList<Platform::ManagedObject *> labels;
    QList<Platform::ManagedObject *> items;
    int serial = 0;
    // Names repeat in short lists; in a long one nearly every item has a name of its own.
    const int names = setup.items < 100 ? 60 : setup.items * 20;
    const auto someName = [&] { return QStringLiteral("n%1").arg(random.bounded(names)); };
    // Each label is taken with a chance of one in four, so an item may have none, one or several,
    // and in the lists grouped by labels it stands in as many groups.
    const auto someLabels = [&] {
        QList<Platform::ManagedObject *> chosen;
        for (Platform::ManagedObject *label : std::as_const(labels)) {
            if (random.bounded(4) == 0)
                chosen.append(label);
        }
        return chosen;
    };
    // One draw in five gives no owner, so items whose owner's name has no value appear in the
    // orders and groups that read it.
    const auto someLabel = [&]() -> Platform::ManagedObject * {
        if (labels.isEmpty() || random.bounded(5) == 0)
            return nullptr;
        return labels.at(random.bounded(qsizetype(labels.size())));
    };
    const auto newItem = [&] {
        Platform::ManagedObject *item = store.item(
            someName(), int(random.bounded(20)), kinds.at(random.bounded(qsizetype(kinds.size()))));
        item->setToMany(QStringLiteral("labels"), someLabels());
        item->setToOne(QStringLiteral("owner"), someLabel());
        items.append(item);
        ++serial;
    };
    // Labels come before items because newItem reads them. The first is named "red" so that the
    // setups that look for that name start with rows to show.
    for (int i = 0; i < 5; ++i)
        labels.append(store.label(QStringLiteral("l%1").arg(i)));
    labels.at(0)->setValue(QStringLiteral("name"), QStringLiteral("red"));
    for (int i = 0; i < setup.items; ++i)
        newItem();
    store.save();

    const auto make = [&] {
        auto made = std::make_unique<VKTFetchedResultsController>(
            Platform::FetchRequest(QStringLiteral("Item"), setup.fetchPredicate, setup.order),
            store.context());
        if (setup.configure)
            setup.configure(*made);
        return made;
    };
    auto controller = make();
    ReloadingTable table;
    controller->setDelegate(&table);
    ASSERT_TRUE(controller->performFetchWithError());
    table.showLayoutOf(*controller);

    for (int step = 0; step < 120; ++step) {
        table.reloaded.clear();
        // Cleared for each burst, while the sections are kept; the limit below is for one step.
        table.brackets = 0;
        // What each item changed directly held before the burst: only an item that ends it
        // different counts as updated.
        const auto stateOf = [](Platform::ManagedObject *item) {
            QVariantList state;
            for (const char *key : { "name", "rank", "kind", "owner" })
                state.append(item->valueForKey(QString::fromLatin1(key)));
            QList<quintptr> labelled;
            for (const QVariant &label :
                 Platform::ToMany::elements(item->valueForKey(QStringLiteral("labels"))))
                labelled.append(quintptr(Platform::objectFromVariant(label)));
            // The elements of a to-many relationship come in no fixed order; sorting the addresses
            // keeps two readings of the same set equal.
            std::sort(labelled.begin(), labelled.end());
            for (quintptr label : std::as_const(labelled))
                state.append(QVariant::fromValue(label));
            return state;
        };
        QHash<Platform::ManagedObject *, QVariantList> touched;
        // Must run before the value is set, and keeps the first reading of a burst: a rank going
        // from 3 to 7 and back to 3 ends equal to the recorded state, and then no reload is
        // demanded.
        const auto touch = [&](Platform::ManagedObject *item) {
            if (!touched.contains(item))
                touched.insert(item, stateOf(item));
        };
        const auto set
            = [&](Platform::ManagedObject *item, const QString &key, const QVariant &value) {
                  touch(item);
                  item->setValue(key, value);
              };
        const int operations = 1 + int(random.bounded(4));
        for (int o = 0; o < operations; ++o) {
            Platform::ManagedObject *item
                = items.isEmpty() ? nullptr : items.at(random.bounded(qsizetype(items.size())));
            switch (random.bounded(11)) {
            case 0:
                newItem();
                break;
            case 1:
                if (item) {
                    store.context()->deleteObject(item);
                    items.removeOne(item);
                    // A deleted item is not read again: after the burst stateOf would have to ask
                    // it for its values.
                    touched.remove(item);
                }
                break;
            case 2:
                if (item)
                    set(item, QStringLiteral("name"), someName());
                break;
            case 3:
                if (item)
                    set(item, QStringLiteral("rank"), int(random.bounded(20)));
                break;
            case 4:
                if (item)
                    set(item, QStringLiteral("kind"),
                        kinds.at(random.bounded(qsizetype(kinds.size()))));
                break;
            case 5:
                if (item) {
                    touch(item);
                    item->setToMany(QStringLiteral("labels"), someLabels());
                }
                break;
            case 6:
                if (item) {
                    touch(item);
                    item->setToOne(QStringLiteral("owner"), someLabel());
                }
                break;
            // Two of the eleven numbers lead here, so label renames come twice as often as each
            // other operation. One in three gives "red", which moves items into or out of the
            // setups that look for it.
            case 7:
            case 8:
                if (!labels.isEmpty())
                    labels.at(random.bounded(qsizetype(labels.size())))
                        ->setValue(QStringLiteral("name"),
                                   random.bounded(3) == 0
                                       ? QStringLiteral("red")
                                       : QStringLiteral("l%1").arg(random.bounded(40)));
                break;
            case 9:
                labels.append(store.label(QStringLiteral("l%1").arg(random.bounded(40))));
                break;
            case 10:
                // Keeps at least two labels, so the operations that need one go on having
                // something to do. takeAt removes it from the list before the deletion, so it is
                // not picked again.
                if (labels.size() > 2) {
                    Platform::ManagedObject *label
                        = labels.takeAt(random.bounded(qsizetype(labels.size())));
                    store.context()->deleteObject(label);
                }
                break;
            }
        }
        store.context()->processPendingChanges();
        SCOPED_TRACE(testing::Message() << "step " << step);
        // None is allowed as well, since a burst may touch nothing the list reads; two would mean
        // that one notification was applied in parts.
        EXPECT_LE(table.brackets, 1);
        expectSameAsAFullRefetch(*controller, table, make);
        for (auto it = touched.cbegin(); it != touched.cend(); ++it) {
            Platform::ManagedObject *item = it.key();
            // The second condition leaves out items that the burst took out of the list, for which
            // there is no row to reload.
            if (stateOf(item) != it.value() && controller->indexPathsForObject(item)) {
                EXPECT_TRUE(table.reloaded.contains(item))
                    << nameOf(item).toStdString() << " changed but was not reloaded";
            }
        }
        if (HasFailure())
            break;
        // Saves after steps 39, 79 and 119, so the bursts in between meet both freshly made
        // objects and objects already in the store.
        if (step % 40 == 39)
            store.save();
    }
    controller->setDelegate(nullptr);
}

// Shared by the setups that filter in the controller and the one that puts the same condition in
// the fetch request, so the two ways are tested with the same test on the labels.
Platform::Predicate anyLabelIsRed()
{
    return Platform::Predicate::comparison(
        Platform::Expression::keyPath(QStringLiteral("labels.name")),
        Platform::Predicate::Operator::Equal, Platform::Expression::constant(QStringLiteral("red")),
        Platform::Predicate::Modifier::Any);
}

// The values are the name, the number of items, the configure function, the request's predicate
// and the request's order. Short lists are used where ties and small groups matter, long ones
// where only changed rows are compared.
const RandomSetup randomSetups[] = {
    { "ByName",
      12,
      {},
      Platform::Predicate::notPredicate(
          Platform::Predicate::equal(QStringLiteral("kind"), QStringLiteral("hidden"))),
      { Platform::SortDescriptor(QStringLiteral("name")) } },
    { "ByKind",
      12,
      [](VKTFetchedResultsController &c) {
          c.setGroupsKeyPath(QStringLiteral("kind"));
          c.setGroupSortDescriptors({ Platform::SortDescriptor(QStringLiteral("self")) });
      },
      {},
      { Platform::SortDescriptor(QStringLiteral("rank")) } },
    { "ByKindUnsortedGroups",
      12,
      [](VKTFetchedResultsController &c) { c.setGroupsKeyPath(QStringLiteral("kind")); },
      {},
      { Platform::SortDescriptor(QStringLiteral("name")) } },
    { "ByLabels",
      12,
      [](VKTFetchedResultsController &c) {
          // An item with several labels stands in several groups, and renaming a label reorders
          // groups without changing an item.
          c.setGroupsKeyPath(QStringLiteral("labels"));
          c.setGroupSortDescriptors({ Platform::SortDescriptor(QStringLiteral("name")) });
      },
      {},
      { Platform::SortDescriptor(QStringLiteral("name")) } },
    { "ByOwnersNameFilteredByRedLabel",
      12,
      [](VKTFetchedResultsController &c) {
          c.setFilterPredicate(anyLabelIsRed());
          // Set on the controller while the request has no order. Items under the same owner's
          // name fall to the second key, from the highest rank down, and rank has only twenty
          // values, so that key ties as well.
          c.setSortDescriptors(QList<Platform::SortDescriptor> {
              Platform::SortDescriptor(QStringLiteral("owner.name")),
              Platform::SortDescriptor(QStringLiteral("rank"), false) });
      },
      {},
      {} },
    { "FetchedByRedLabelGroupedByOwner",
      12,
      [](VKTFetchedResultsController &c) {
          c.setGroupsKeyPath(QStringLiteral("owner"));
          c.setGroupSortDescriptors({ Platform::SortDescriptor(QStringLiteral("name")) });
      },
      anyLabelIsRed(),
      { Platform::SortDescriptor(QStringLiteral("name")) } },
    { "LongByName", 1100, {}, {}, { Platform::SortDescriptor(QStringLiteral("name")) } },
    // A label renamed to or from "red" brings or takes away about a quarter of the items at once,
    // many with equal ranks.
    { "LongByRankFilteredByRedLabel",
      1100,
      [](VKTFetchedResultsController &c) { c.setFilterPredicate(anyLabelIsRed()); },
      {},
      { Platform::SortDescriptor(QStringLiteral("rank")) } },
    // About a thousand groups: the groups themselves are compared row by row.
    { "LongGroupedByName",
      1100,
      [](VKTFetchedResultsController &c) {
          // Grouped by an attribute that nearly every item has to itself, so most renames remove
          // one group and make another. The order is descending here.
          c.setGroupsKeyPath(QStringLiteral("name"));
          c.setGroupSortDescriptors({ Platform::SortDescriptor(QStringLiteral("self"), false) });
      },
      {},
      { Platform::SortDescriptor(QStringLiteral("rank")) } },
    { "LongGroupedByOwnerName",
      1100,
      [](VKTFetchedResultsController &c) {
          // Groups by the owner's name and not by the owner: two owners with the same name share a
          // group, and renaming one of them splits it.
          c.setGroupsKeyPath(QStringLiteral("owner.name"));
          c.setGroupSortDescriptors({ Platform::SortDescriptor(QStringLiteral("self")) });
      },
      {},
      { Platform::SortDescriptor(QStringLiteral("rank")) } },
};

INSTANTIATE_TEST_SUITE_P(Bursts, FetchedResultsRandom, ::testing::ValuesIn(randomSetups),
                         [](const ::testing::TestParamInfo<RandomSetup> &info) {
                             return std::string(info.param.name);
                         });

// Contexts around the list: a reset replaces every object, and a child context's save reaches
// the list through its parent's notification, from the main queue or from a private one.
class FetchedResultsContexts : public ::testing::TestWithParam<int>
{
protected:
    FetchedResultsStore store;
    TableDelegate table;
    QList<Platform::ManagedObject *> owners;
    std::unique_ptr<VKTFetchedResultsController> controller;

    std::unique_ptr<VKTFetchedResultsController> make()
    {
        auto made = std::make_unique<VKTFetchedResultsController>(
            Platform::FetchRequest(QStringLiteral("Item"), {},
                                   { Platform::SortDescriptor(QStringLiteral("rank")) }),
            store.context());
        // The group value is a text read through the relationship, so a renamed owner changes the
        // group's value, and the items under it are not changed themselves.
        made->setGroupsKeyPath(QStringLiteral("owner.name"));
        made->setGroupSortDescriptors({ Platform::SortDescriptor(QStringLiteral("self")) });
        return made;
    }

    void SetUp() override
    {
        for (int i = 0; i < 3; ++i)
            owners.append(store.label(QStringLiteral("o%1").arg(i)));
        // Owners take turns, so items 0, 3, 6 and so on belong to "o0". Both sizes divide by three
        // and give equal groups, and the last item belongs to "o2".
        for (int i = 0; i < GetParam(); ++i)
            store.item(QStringLiteral("i%1").arg(i), i)
                ->setToOne(QStringLiteral("owner"), owners.at(i % 3));
        store.save();
        controller = make();
        controller->setDelegate(&table);
        ASSERT_TRUE(controller->performFetchWithError());
        table.showLayoutOf(*controller);
    }

    void TearDown() override { controller->setDelegate(nullptr); }

    // Renames, re-ranks, re-owns, inserts and deletes in \a child, saved into the main context.
    void changeIn(const std::shared_ptr<Platform::ManagedObjectContext> &child)
    {
        const QList<Platform::ManagedObject *> listed = controller->fetchedObjects();
        // Objects belong to one context, so they are handed over by identifier, read here before
        // the child's queue takes over, and looked up again in the child.
        const Platform::ObjectID first = listed.at(0)->objectID();
        const Platform::ObjectID second = listed.at(1)->objectID();
        const Platform::ObjectID last = listed.constLast()->objectID();
        const Platform::ObjectID owner = owners.at(1)->objectID();
        Platform::Error error;
        bool saved = false;
        // Waits for the block to finish, which is why it may write to local variables. The result
        // is carried out and asserted afterwards, because a fatal assertion inside would leave the
        // block and not this function.
        child->performAndWait([&] {
            child->objectWithID(first)->setValue(QStringLiteral("rank"), 100000);
            child->objectWithID(second)->setToOne(QStringLiteral("owner"),
                                                  child->objectWithID(owner));
            child->deleteObject(child->objectWithID(last));
            // "a" sorts before "o0" and "o2", so the group of this owner becomes the first. The
            // tests that call this function check for it.
            child->objectWithID(owner)->setValue(QStringLiteral("name"), QStringLiteral("a"));
            Platform::ManagedObject *made = child->insertNewObject(QStringLiteral("Item"));
            made->setValue(QStringLiteral("name"), QStringLiteral("new"));
            // This item gets no owner, so it comes in a group without a value, while its rank of
            // -1 makes it the first of the fetched objects.
            made->setValue(QStringLiteral("rank"), -1);
            saved = child->save(&error);
        });
        ASSERT_TRUE(saved) << error.debugDescription().toStdString();
        store.context()->processPendingChanges();
        // The condition stays false, so the event loop runs for the full 20 milliseconds and
        // anything the save left queued for the main thread is delivered before the lists are
        // compared.
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    }
};

TEST_P(FetchedResultsContexts, AResetReplacesEveryObjectAndLaterChangesStillApply)
{
    // Compared directly afterwards, without processing changes or running the event loop: the
    // controller must have taken the reset by the time the call returns.
    store.context()->reset();
    expectSameAsAFullRefetch(*controller, table, [&] { return make(); });
    // Starts the table from the new objects, so the second half tests ordinary changes after a
    // reset on their own.
    table.showLayoutOf(*controller);
    const QList<Platform::ManagedObject *> listed = controller->fetchedObjects();
    listed.at(0)->setValue(QStringLiteral("rank"), 100000);
    listed.at(1)->setValue(QStringLiteral("name"), QStringLiteral("renamed"));
    store.context()->processPendingChanges();
    expectSameAsAFullRefetch(*controller, table, [&] { return make(); });
    // The rank of 100,000 is above all others in both sizes. Comparing the pointer shows that the
    // list holds the object that was changed, and not an older one for the same row.
    EXPECT_EQ(controller->fetchedObjects().constLast(), listed.at(0));
}

// A delegate that resets the context while a report runs: the objects of the report it is in
// go away with the reset, and the next bracket must neither hand them out nor read them.
TEST_P(FetchedResultsContexts, AResetDuringAReportComesInTheNextBracket)
{
    struct ResettingTable : TableDelegate
    {
        Platform::ManagedObjectContext *context = nullptr;
        bool reset = false;
        void didChangeObjects(VKTFetchedResultsController *controller,
                              const QList<Platform::ManagedObject *> &objects, qint64 group,
                              Platform::Range range, VKTFetchedResultsChangeType type) override
        {
            // Applied before the reset, so the table has finished with the objects of this report
            // when they go away.
            TableDelegate::didChangeObjects(controller, objects, group, range, type);
            if (!std::exchange(reset, true))
                context->reset();
        }
    };
    ResettingTable resetting;
    resetting.context = store.context().get();
    // This delegate is a local, so the fixture's own table is put back at the end of the test,
    // before the local goes out of scope; TearDown then clears it.
    controller->setDelegate(&resetting);
    resetting.showLayoutOf(*controller);
    controller->fetchedObjects().at(0)->setValue(QStringLiteral("rank"), 100000);
    store.context()->processPendingChanges();
    EXPECT_TRUE(resetting.reset);
    // The first bracket is the move that was running, the second the replacement of all objects by
    // the reset.
    EXPECT_EQ(resetting.brackets, 2);
    expectSameAsAFullRefetch(*controller, resetting, [&] { return make(); });
    controller->setDelegate(&table);
}

TEST_P(FetchedResultsContexts, AMainQueueChildsSaveReachesTheList)
{
    auto child = Platform::ManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    child->setParentContext(store.context());
    changeIn(child);
    expectSameAsAFullRefetch(*controller, table, [&] { return make(); });
    // The rename came through the parent's notification, so the first group shows that the owner's
    // new name has reached the group values and their order.
    EXPECT_EQ(controller->groups().constFirst().object(), QVariant(QStringLiteral("a")));
}

TEST_P(FetchedResultsContexts, APrivateChildsSaveReachesTheList)
{
    auto child = Platform::ManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    child->setParentContext(store.context());
    changeIn(child);
    expectSameAsAFullRefetch(*controller, table, [&] { return make(); });
    EXPECT_EQ(controller->groups().constFirst().object(), QVariant(QStringLiteral("a")));
}

// A list in a child context reads its keys through its parent: it shows the parent's unsaved
// changes (items moved to another owner, an owner renamed and one deleted, an item made) in the
// order and groups of the same list in the parent.
TEST_P(FetchedResultsContexts, AListInAChildContextOrdersByWhatItsParentHolds)
{
    // The items by their owners' names, in a group each; the owners by how many items they have
    // (sorted in memory).
    const auto listIn = [](const std::shared_ptr<Platform::ManagedObjectContext> &in, bool owners) {
        // The settings are the same for the child and the parent, and only the context differs.
        // The fetch is checked with EXPECT because a fatal assertion cannot be used in a function
        // that returns a value.
        auto made = std::make_unique<VKTFetchedResultsController>(
            owners
                ? Platform::FetchRequest(QStringLiteral("Label"))
                : Platform::FetchRequest(QStringLiteral("Item"), {},
                                         { Platform::SortDescriptor(QStringLiteral("owner.name")),
                                           Platform::SortDescriptor(QStringLiteral("rank")) }),
            in);
        if (owners) {
            made->setSortDescriptors(QList<Platform::SortDescriptor> {
                Platform::SortDescriptor(QStringLiteral("owned.@count")),
                Platform::SortDescriptor(QStringLiteral("name")) });
        } else {
            made->setGroupsKeyPath(QStringLiteral("owner.name"));
            made->setGroupSortDescriptors({ Platform::SortDescriptor(QStringLiteral("self")) });
        }
        EXPECT_TRUE(made->performFetchWithError());
        return made;
    };
    // Turns a list into text, one line for each group with its value and the names in it. The two
    // contexts hold different objects for the same rows, so pointers could not be compared.
    const auto shown = [](const VKTFetchedResultsController &list) {
        QStringList lines;
        for (const VKTFetchedResultsGroup &group : list.groups()) {
            lines.append(
                group.object().toString() + QLatin1Char(':')
                + namesOf(list.groupedFetchedObjects().mid(qsizetype(group.range().location),
                                                           qsizetype(group.range().length)))
                      .join(QLatin1Char(',')));
        }
        return lines;
    };
    // Unsaved in a parent that has read only the items' rows, so that the child asks it for the
    // owners' items.
    auto parent = Platform::ManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    // A context of its own on the same store, and not the fixture's, which has made all the
    // objects and their relationships itself.
    parent->setPersistentStoreCoordinator(store.coordinator());
    const auto fetched = [&](const QString &entity) {
        Platform::FetchRequest request(entity, {},
                                       { Platform::SortDescriptor(QStringLiteral("name")) });
        // A failed fetch gives an empty list here, which the check for three labels below would
        // show.
        return parent->fetch(request).value_or(QList<Platform::ManagedObject *>());
    };
    const QList<Platform::ManagedObject *> items = fetched(QStringLiteral("Item"));
    const QList<Platform::ManagedObject *> labels = fetched(QStringLiteral("Label"));
    ASSERT_EQ(labels.size(), 3);
    // Every fourth item in name order goes to the third label, so the groups and the number of
    // items for each owner differ from what is stored.
    for (qsizetype i = 0; i < items.size(); i += 4)
        items.at(i)->setToOne(QStringLiteral("owner"), labels.at(2));
    labels.at(0)->setValue(QStringLiteral("name"), QStringLiteral("z"));
    parent->deleteObject(labels.at(1));
    Platform::ManagedObject *made = parent->insertNewObject(QStringLiteral("Item"));
    made->setValue(QStringLiteral("name"), QStringLiteral("new"));
    made->setValue(QStringLiteral("rank"), -1);
    made->setToOne(QStringLiteral("owner"), labels.at(0));
    // Processed but not saved: the store still holds the old values, so a child that read from
    // there instead of from its parent would show the old owners and order.
    parent->processPendingChanges();

    auto child = Platform::ManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    child->setParentContext(parent);
    for (const bool owners : { false, true }) {
        SCOPED_TRACE(owners ? "owners" : "items");
        // The child's list comes first on purpose: the same list in the parent would read the
        // owners' items there before the child had asked for them.
        auto inChild = listIn(child, owners);
        const QStringList expected = shown(*listIn(parent, owners));
        EXPECT_EQ(shown(*inChild), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FetchedResultsContexts, ::testing::Values(9, 1200));

// Notifications that another thread posts before the main thread takes them come as one
// bracket.
class FetchedResultsBurst : public ::testing::Test
{
};

TEST_F(FetchedResultsBurst, NotificationsFromAnotherThreadCoalesce)
{
    FetchedResultsStore store;
    QList<Platform::ManagedObject *> items;
    for (int i = 0; i < 4; ++i)
        items.append(store.item(QStringLiteral("i%1").arg(i), i));
    // Ranks become 10, 11, 2 and 3, so the order is i2, i3, i0, i1. They are saved before the
    // controller exists and so are part of its first fetch, not of the burst.
    items.at(0)->setValue(QStringLiteral("rank"), 10);
    items.at(1)->setValue(QStringLiteral("rank"), 11);
    store.save();
    VKTFetchedResultsController controller(
        Platform::FetchRequest(QStringLiteral("Item"), {},
                               { Platform::SortDescriptor(QStringLiteral("rank")) }),
        store.context());
    TableDelegate table;
    controller.setDelegate(&table);
    ASSERT_TRUE(controller.performFetchWithError());
    // The fetch reported to the table as well; from here on only the posted notifications are
    // counted.
    table.brackets = 0;
    table.reportedRows = 0;

    // Posts by hand the notification the context would send for one updated object. No value
    // changes, so each one asks for an update of a row in its place and the order at the end is
    // that of the fetch.
    const auto post = [&](Platform::ManagedObject *object) {
        Platform::ObjectSet updated;
        updated.insert(object);
        Platform::NotificationCenter::defaultCenter().post(
            Platform::NSManagedObjectContextObjectsDidChangeNotification, store.context().get(),
            { { Platform::NSUpdatedObjectsKey, QVariant::fromValue(updated) } });
    };
    std::thread poster([&] {
        post(items.at(0));
        post(items.at(1));
    });
    // Joined before the event loop runs, so both notifications are waiting when the main thread
    // first gets to take them.
    poster.join();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return table.brackets > 0; }));
    // Goes on for another 50 milliseconds after the first bracket, so that a second one arriving
    // late would be counted.
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(table.brackets, 1);
    // Both updates, adjacent at the end, in one report.
    EXPECT_EQ(table.reportedRows, 2);
    EXPECT_TRUE(table.faults.isEmpty()) << table.faults.join(u'\n').toStdString();
    EXPECT_EQ(namesOf(controller.fetchedObjects()),
              (QStringList { QStringLiteral("i2"), QStringLiteral("i3"), QStringLiteral("i0"),
                             QStringLiteral("i1") }));
    // The table is destroyed before the controller, being declared after it, so the controller
    // gives it up here.
    controller.setDelegate(nullptr);
}

} // namespace

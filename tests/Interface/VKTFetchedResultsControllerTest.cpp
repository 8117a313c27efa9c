// The fetched-results controller over a small store of its own. A recording delegate writes
// each report as one line, so every case pins the exact report sequence: the first fetch, a
// refetch that finds the same objects, removals, insertions, moves and updates of an ungrouped
// list, the wholesale replacement of lists of 1000, filter and sort changes without a fetch,
// groups on a to-many (an object in three groups, the group without a value last), updates of a
// grouping object, refetches driven by the context's notifications (with related objects from
// the delegate), a failed fetch, and the lookups between objects, positions and index paths.

#include "TestSupport/TavrelTest.h"

#include "FetchedResultsStore.h"
#include "Interface/NSIndexPath+VKTAdditions.h"
#include "Interface/VKTFetchedResultsController.h"

#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"

#include <QCoreApplication>

using namespace InterfaceTest;
using namespace Qt::StringLiterals;

namespace {

// Every callback appends to one list, so the order of the lines is the order of the calls. The
// public members are also switches a test sets before it acts: the related objects to answer with,
// whether reports are wanted at all, and a function to run inside a report.
class RecordingDelegate : public VKTFetchedResultsControllerDelegate
{
public:
    QStringList lines;
    // Handed back whatever the controller asks about. A test that puts an unchanged object here
    // expects that object to be reported as updated along with the real change.
    VKTManagedObjectSet related;
    // Answered by wantsChangeReports(). With false a fetch is expected to leave lines empty,
    // brackets included, while the fetched list is still filled.
    bool reports = true;
    // What the controller holds while a report arrives.
    QList<qint64> groupSizesSeen;

    VKTManagedObjectSet relatedObjectsForInsertedObjects(const VKTManagedObjectSet &,
                                                         const VKTManagedObjectSet &,
                                                         const VKTManagedObjectSet &) override
    {
        // The three sets passed in are ignored, so the answer stays the same until the test clears
        // or replaces it.
        return related;
    }
    void controllerWillChangeContent(VKTFetchedResultsController *) override
    {
        lines.append(QStringLiteral("will"));
    }
    // The range counts groups, not objects. Four new groups on labels, the last without a value,
    // read as "insert groups {0, 4} [blue,green,red,-]".
    void didChangeGroups(VKTFetchedResultsController *controller,
                         const QList<VKTFetchedResultsGroup> &groups, Platform::Range range,
                         VKTFetchedResultsChangeType type) override
    {
        QStringList values;
        for (const VKTFetchedResultsGroup &group : groups)
            values.append(valueText(group.object()));
        lines.append(QStringLiteral("%1 groups %2 [%3]")
                         .arg(typeText(type), range.toString(), values.join(u',')));
        // Asks the controller while the report is still running, which pins that its group list
        // already holds the new state at that moment. take() does not clear this list.
        groupSizesSeen.append(controller->groups().size());
    }
    void didChangeObjects(VKTFetchedResultsController *,
                          const QList<Platform::ManagedObject *> &objects, qint64 groupIndex,
                          Platform::Range range, VKTFetchedResultsChangeType type) override
    {
        // The range and the names go in through one arg() call, so a per cent sign and digit
        // inside either text is not taken for a place marker. The range counts within the group:
        // "insert g1 {1, 1} [bare]" is the second row of group 1.
        lines.append(QStringLiteral("%1 g%2 %3 [%4]")
                         .arg(typeText(type))
                         .arg(groupIndex)
                         .arg(range.toString(), namesOf(objects).join(u',')));
    }
    void controllerDidChangeContent(VKTFetchedResultsController *) override
    {
        lines.append(QStringLiteral("did"));
        // The member is emptied before the function runs, so a report that arrives during the
        // call, or any later one, does not run it again.
        if (duringReport)
            std::exchange(duringReport, nullptr)();
    }
    // Run once, at the end of the next report.
    std::function<void()> duringReport;
    bool wantsChangeReports() const override { return reports; }

    // Returns the lines and leaves the list empty, so the next expectation covers only what was
    // reported since. Tests also call it without using the result, to drop the lines of their
    // setup.
    QStringList take() { return std::exchange(lines, {}); }

    // Any type other than insertion and deletion is written as "update".
    static QString typeText(VKTFetchedResultsChangeType type)
    {
        switch (type) {
        case VKTFetchedResultsChangeInsert:
            return QStringLiteral("insert");
        case VKTFetchedResultsChangeDelete:
            return QStringLiteral("delete");
        default:
            return QStringLiteral("update");
        }
    }
    // The nil test comes first and gives "-", the mark of the group without a value. An object is
    // written by its name, and a plain value, such as a kind, as its own text.
    static QString valueText(const QVariant &value)
    {
        if (Platform::isNil(value))
            return QStringLiteral("-");
        if (Platform::Object *object = Platform::objectFromVariant(value))
            return nameOf(object);
        return value.toString();
    }
};

// The controllers are locals of each test body, so they are destroyed before the delegate and the
// store they point to. The delegate is handed over as a bare pointer and has to outlive them.
class FetchedResultsControllerTest : public ::testing::Test
{
protected:
    FetchedResultsStore store;
    RecordingDelegate delegate;

    // Returns a controller that has not fetched yet, so a test can still set groups, filters or
    // deferral before the first fetch. Rank ascending is the default order, which lets a test
    // place an item by its number alone.
    std::unique_ptr<VKTFetchedResultsController>
    controllerFor(const Platform::Predicate &predicate = {},
                  const QList<Platform::SortDescriptor> &sort
                  = { Platform::SortDescriptor(QStringLiteral("rank")) })
    {
        auto controller = std::make_unique<VKTFetchedResultsController>(
            Platform::FetchRequest(QStringLiteral("Item"), predicate, sort), store.context());
        controller->setDelegate(&delegate);
        return controller;
    }

    // Objects passed as updated are expected in the report as updates even if none of their values
    // changed. ASSERT_TRUE needs a function returning void and leaves only this helper: after a
    // failed fetch the test body goes on.
    void fetch(VKTFetchedResultsController &controller, const VKTManagedObjectSet &updated = {})
    {
        Platform::Error error;
        ASSERT_TRUE(controller.performFetchWithUpdatedObjects(updated, &error))
            << error.debugDescription().toStdString();
    }
};

TEST_F(FetchedResultsControllerTest, FirstFetchReportsOneGroupInsertion)
{
    store.item(QStringLiteral("a"), 1);
    store.item(QStringLiteral("b"), 2);
    auto controller = controllerFor();
    // Before a fetch there is no group at all, not one empty group.
    EXPECT_TRUE(controller->groups().isEmpty());
    fetch(*controller);
    // The two objects get no lines of their own: a group reported as inserted stands for
    // everything in it. The single group of an ungrouped list has no value, hence "-".
    EXPECT_EQ(delegate.take(),
              (QStringList { QStringLiteral("will"), QStringLiteral("insert groups {0, 1} [-]"),
                             QStringLiteral("did") }));
    EXPECT_EQ(delegate.groupSizesSeen, QList<qint64> { 1 });
    EXPECT_EQ(namesOf(controller->fetchedObjects()),
              (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    // Without a grouping each object is listed once, so the list in group order and the plain
    // sorted list are the same.
    EXPECT_EQ(controller->groupedFetchedObjects(), controller->fetchedObjects());
    ASSERT_EQ(controller->groups().size(), 1);
    // A range is a start and a length, here two objects from position 0.
    EXPECT_EQ(controller->groups().at(0).range(), Platform::Range(0, 2));

    // The same objects in the same order: only the brackets.
    fetch(*controller);
    EXPECT_EQ(delegate.take(), (QStringList { QStringLiteral("will"), QStringLiteral("did") }));
}

// Each position is that of the list as the earlier lines have left it. From [a,b,c], deleting row
// 1 gives [a,c], so c is updated at 1 and no longer at 2, and d is then inserted at 2.
TEST_F(FetchedResultsControllerTest, RemovalUpdateAndInsertionInListOrder)
{
    store.item(QStringLiteral("a"), 1);
    Platform::ManagedObject *b = store.item(QStringLiteral("b"), 2);
    Platform::ManagedObject *c = store.item(QStringLiteral("c"), 3);
    auto controller = controllerFor();
    fetch(*controller);
    delegate.take();

    // Pending changes count in the fetch; the context's own notification comes later.
    store.context()->deleteObject(b);
    store.item(QStringLiteral("d"), 4);
    // No processPendingChanges() comes before this, so the fetch itself has to leave out the
    // deleted b and include the unsaved d.
    fetch(*controller, { c });
    EXPECT_EQ(delegate.take(),
              (QStringList { QStringLiteral("will"), QStringLiteral("delete g0 {1, 1} [b]"),
                             QStringLiteral("update g0 {1, 1} [c]"),
                             QStringLiteral("insert g0 {2, 1} [d]"), QStringLiteral("did") }));
}

// Rank 3 turns [a,b] into [b,a]. Inserting b at 0 gives [b,a,b], and deleting row 2 leaves [b,a].
// The lines name b, although a is the object that was changed.
TEST_F(FetchedResultsControllerTest, MoveIsAnInsertionAndADeletion)
{
    Platform::ManagedObject *a = store.item(QStringLiteral("a"), 1);
    store.item(QStringLiteral("b"), 2);
    auto controller = controllerFor();
    fetch(*controller);
    delegate.take();
    a->setValue(QStringLiteral("rank"), 3);
    // The changed object is not passed as updated, so the report holds the move alone and no
    // update line for a.
    fetch(*controller);
    EXPECT_EQ(delegate.take(),
              (QStringList { QStringLiteral("will"), QStringLiteral("insert g0 {0, 1} [b]"),
                             QStringLiteral("delete g0 {2, 1} [b]"), QStringLiteral("did") }));
}

// Neighbouring rows are gathered into one range: b and c stand at 1 and 2, which gives {1, 2}. The
// rows a and d on either side show that the run stops at the updated ones.
TEST_F(FetchedResultsControllerTest, AdjacentUpdatedObjectsGiveOneUpdate)
{
    store.item(QStringLiteral("a"), 1);
    Platform::ManagedObject *b = store.item(QStringLiteral("b"), 2);
    Platform::ManagedObject *c = store.item(QStringLiteral("c"), 3);
    store.item(QStringLiteral("d"), 4);
    auto controller = controllerFor();
    fetch(*controller);
    delegate.take();
    fetch(*controller, { b, c });
    EXPECT_EQ(delegate.take(),
              (QStringList { QStringLiteral("will"), QStringLiteral("update g0 {1, 2} [b,c]"),
                             QStringLiteral("did") }));
}

// Ranks run from 0 to 999, so item i stands at row i and the expected positions can be read off
// the names.
TEST_F(FetchedResultsControllerTest, ListsOf1000ReportOnlyTheRowsThatChanged)
{
    QList<Platform::ManagedObject *> items;
    for (int i = 0; i < 1000; ++i)
        items.append(store.item(QStringLiteral("i%1").arg(i), i));
    auto controller = controllerFor();
    fetch(*controller);
    delegate.take();
    fetch(*controller, { items.at(5) });
    EXPECT_EQ(delegate.take(),
              (QStringList { QStringLiteral("will"), QStringLiteral("update g0 {5, 1} [i5]"),
                             QStringLiteral("did") }));

    // A move among 1000: the moved row goes and comes, nothing else.
    items.at(3)->setValue(QStringLiteral("rank"), 2000);
    // Rank 2000 is above all the others, so i3 goes last. The deletion at 3 leaves 999 rows, which
    // makes 999 the end position for the insertion. Here the moved row itself is named, unlike in
    // the list of two.
    fetch(*controller);
    EXPECT_EQ(delegate.take(),
              (QStringList { QStringLiteral("will"), QStringLiteral("delete g0 {3, 1} [i3]"),
                             QStringLiteral("insert g0 {999, 1} [i3]"), QStringLiteral("did") }));
}

TEST_F(FetchedResultsControllerTest, FilterAndSortChangesReportWithoutFetching)
{
    store.item(QStringLiteral("a"), 1, QStringLiteral("x"));
    store.item(QStringLiteral("b"), 2, QStringLiteral("y"));
    store.item(QStringLiteral("c"), 3, QStringLiteral("x"));
    auto controller = controllerFor();
    fetch(*controller);
    delegate.take();

    // An item made now is not fetched by a filter change.
    store.item(QStringLiteral("z"), 0, QStringLiteral("x"));
    const Platform::Predicate onlyX
        = Platform::Predicate::equal(QStringLiteral("kind"), QStringLiteral("x"));
    // The filter works on the objects already fetched. b goes because its kind is y, while z,
    // which matches and whose rank 0 would put it first, stays out until a fetch.
    controller->setFilterPredicate(onlyX);
    EXPECT_EQ(delegate.take(),
              (QStringList { QStringLiteral("will"), QStringLiteral("delete g0 {1, 1} [b]"),
                             QStringLiteral("did") }));
    // A predicate built anew but equal to the one in force changes nothing, and then not even the
    // brackets are sent. A refetch that finds no change does send them.
    controller->setFilterPredicate(
        Platform::Predicate::equal(QStringLiteral("kind"), QStringLiteral("x")));
    EXPECT_TRUE(delegate.take().isEmpty());

    // Descending rank turns [a,c] into [c,a], reported as c inserted at 0 and the old c deleted at
    // 2. The filter stays in force across the change of order.
    controller->setSortDescriptors(QList<Platform::SortDescriptor> {
        Platform::SortDescriptor(QStringLiteral("rank"), false) });
    EXPECT_EQ(namesOf(controller->fetchedObjects()),
              (QStringList { QStringLiteral("c"), QStringLiteral("a") }));
    EXPECT_EQ(delegate.take(),
              (QStringList { QStringLiteral("will"), QStringLiteral("insert g0 {0, 1} [c]"),
                             QStringLiteral("delete g0 {2, 1} [c]"), QStringLiteral("did") }));
}

// With rank 7 for every item the sort key decides nothing, so the tie rule alone sets the order.
// Twelve items are enough for numbers of two digits, where order as text and order as numbers
// part.
TEST_F(FetchedResultsControllerTest, TiesKeepTheOrderOfTheIdentifiersAsText)
{
    QList<Platform::ManagedObject *> items;
    for (int i = 0; i < 12; ++i)
        items.append(store.item(QStringLiteral("i%1").arg(i), 7));
    auto controller = controllerFor();
    fetch(*controller);
    QStringList expected;
    QList<Platform::ManagedObject *> byText = items;
    // std::sort does not keep equal elements in place, so the comparison has to settle the order
    // by itself. The last section of each identifier's path is compared as text.
    std::sort(byText.begin(), byText.end(), [](auto *x, auto *y) {
        return x->objectID().uriRepresentation().path().section(u'/', -1)
            < y->objectID().uriRepresentation().path().section(u'/', -1);
    });
    EXPECT_EQ(controller->fetchedObjects(), byText);
    // Keys 10 and 11 sort between 1 and 2 as text.
    EXPECT_NE(controller->fetchedObjects(), items);
}

// Names sort by keys read once per object; the order is the name comparison's, ties by the
// identifiers as text, for a fetch and for a change in place alike.
TEST_F(FetchedResultsControllerTest, NameOrderIsTheNameComparisons)
{
    using Platform::ValueComparison::SortComparison;
    // The names mix what a sort key could get wrong: digit runs of different lengths, a leading
    // zero, accents, case, a digit outside ASCII, the colon that follows 9 in ASCII, and an empty
    // name.
    const QStringList names { QStringLiteral("Code 10"), QStringLiteral("code 9"),
                              QStringLiteral("code 09"), QStringLiteral("Äpfel"),
                              QStringLiteral("apfel 2"), QStringLiteral("x\u0663"),
                              QStringLiteral("x2"),      QStringLiteral("x10"),
                              QStringLiteral("b"),       QStringLiteral("B"),
                              QStringLiteral("code:"),   QStringLiteral("") };
    QList<Platform::ManagedObject *> items;
    for (const QString &name : names)
        items.append(store.item(name));
    // valueForKey() finds no name here, so an object without a key must be given a place by the
    // same comparison.
    items.append(store.context()->insertNewObject(QStringLiteral("Item"))); // no name
    const Platform::SortDescriptor byName(QStringLiteral("name"), true,
                                          SortComparison::NumericCaseDiacriticInsensitive);
    auto controller = controllerFor({}, { byName });
    fetch(*controller);
    // A function and not a fixed list, so the second check reads the names as they stand after the
    // changes. It sorts with the plain value comparison, one pair at a time, as the yardstick for
    // the controller's order.
    const auto expectedOrder = [&] {
        QList<Platform::ManagedObject *> expected = items;
        std::sort(expected.begin(), expected.end(), [&](auto *x, auto *y) {
            const int c = Platform::ValueComparison::sortCompare(
                x->valueForKey(QStringLiteral("name")), y->valueForKey(QStringLiteral("name")),
                SortComparison::NumericCaseDiacriticInsensitive);
            if (c != 0)
                return c < 0;
            // Both keys become strings before they are compared, so 10 comes before 9 here.
            return QString::number(x->objectID().key()) < QString::number(y->objectID().key());
        });
        return expected;
    };
    EXPECT_EQ(namesOf(controller->fetchedObjects()), namesOf(expectedOrder()));

    // Index 6 held "x2" and index 0 "Code 10", so both renamed items have to leave their old
    // places.
    items[6]->setValue(QStringLiteral("name"), QStringLiteral("x\u0661\u0660\u0660"));
    items[0]->setValue(QStringLiteral("name"), QStringLiteral("code 8"));
    // This makes the context send its change notification. The controller re-sorts on hearing it,
    // as no fetch is asked for here.
    store.context()->processPendingChanges();
    EXPECT_EQ(namesOf(controller->fetchedObjects()), namesOf(expectedOrder()));
}

// A limit or an offset takes the objects the request's own order puts in the window; the list
// then shows them in the controller's order, saved and unsaved items alike.
TEST_F(FetchedResultsControllerTest, LimitAndOffsetTakeTheRequestOrderThenSortTheList)
{
    // A limit of 0 means no limit: the "offset" case has it and still expects two items.
    struct Case
    {
        const char *what;
        qint64 limit;
        qint64 offset;
        QStringList expected;
    };
    // In rank order the store holds e, c, a, d, b. A limit of 3 takes e, c, a, shown as a, c, e;
    // an offset of 3 leaves d and b; an offset of 1 with a limit of 2 takes c and a. Sorting by
    // name before cutting would give a, b, c in the first case.
    const QList<Case> cases {
        { "limit", 3, 0, { u"a"_s, u"c"_s, u"e"_s } },
        { "offset", 0, 3, { u"b"_s, u"d"_s } },
        { "both", 2, 1, { u"a"_s, u"c"_s } },
    };
    // Ranks 1..5 go to e, c, a, d, b: neither the names nor the order of making follow them.
    store.item(u"a"_s, 3);
    store.item(u"c"_s, 2);
    store.item(u"d"_s, 4);
    store.item(u"e"_s, 1);
    // Saved before b is made, so the window is cut from four stored items and one that exists only
    // in the context. With rank 5, b must still count as the last of them.
    store.save();
    store.item(u"b"_s, 5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Platform::FetchRequest request(QStringLiteral("Item"), {},
                                       { Platform::SortDescriptor(QStringLiteral("rank")) });
        request.fetchLimit = c.limit;
        request.fetchOffset = c.offset;
        VKTFetchedResultsController controller(request, store.context());
        // The request keeps its order by rank, which chooses the objects, and this order by name
        // only arranges the chosen ones.
        controller.setSortDescriptors(QList { Platform::SortDescriptor(QStringLiteral("name")) });
        fetch(controller);
        EXPECT_EQ(namesOf(controller.fetchedObjects()), c.expected);
    }
}

// Bytes (a quotation's place) sort as the byte comparison does, unsigned and the shorter first
// where one begins the other, ties by the identifiers as text, both ways, for a fetch and for a
// change in place: keys that differ only past their first words, zeros at the end, no value.
TEST_F(FetchedResultsControllerTest, BytesOrderIsTheBytesComparison)
{
    using Platform::ValueComparison::SortComparison;
    // A shared beginning of 32 bytes, so the places built on it differ only in length or in the
    // byte after it.
    const QByteArray long32(32, 'q');
    // Places with a zero byte are given with their length, since a QByteArray made from a bare
    // literal ends at the first zero. The values above 7f show the sign: unsigned, 80 comes after
    // 7f ff, while as signed bytes it would come before. The single "a" is there twice to make a
    // tie.
    const QList<QByteArray> places { QByteArray(),
                                     QByteArray("\0", 1),
                                     QByteArray("\0\0", 2),
                                     QByteArray("a"),
                                     QByteArray("a\0", 2),
                                     QByteArray("a\x01"),
                                     QByteArray("\x80"),
                                     QByteArray("\xff\x01"),
                                     QByteArray("\x7f\xff"),
                                     QByteArray(long32 + "b"),
                                     QByteArray(long32 + "a"),
                                     long32,
                                     QByteArray(QByteArray(16, '\0') + "\x01"),
                                     QByteArray(16, '\0'),
                                     QByteArray("a") };
    QList<Platform::ManagedObject *> items;
    for (qsizetype i = 0; i < places.size(); ++i) {
        // Named by position in the list above, so a failure shows which places are out of order.
        items.append(store.item(QStringLiteral("p%1").arg(i)));
        items.last()->setValue(QStringLiteral("place"), places.at(i));
    }
    // An object with no value for the key has to find its place in both directions.
    items.append(store.item(QStringLiteral("none"))); // no place
    for (const bool ascending : { true, false }) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        const QString key = QStringLiteral("place");
        auto controller = controllerFor({}, { Platform::SortDescriptor(key, ascending) });
        const auto expectedOrder = [&] {
            QList<Platform::ManagedObject *> expected = items;
            std::sort(expected.begin(), expected.end(), [&](auto *x, auto *y) {
                int c = Platform::ValueComparison::sortCompare(
                    x->valueForKey(key), y->valueForKey(key), SortComparison::Plain);
                // Only the key comparison is turned round. The tie below stays outside, so the two
                // items with place "a" keep the same order between them in both directions.
                if (!ascending)
                    c = -c;
                if (c != 0)
                    return c < 0;
                return QString::number(x->objectID().key()) < QString::number(y->objectID().key());
            });
            return expected;
        };
        fetch(*controller);
        EXPECT_EQ(namesOf(controller->fetchedObjects()), namesOf(expectedOrder()));

        // The item at 9 now ends in a zero byte, which puts it after the bare 32 bytes and before
        // the one ending in "a". The item at 3 becomes 80 00, just after the plain 80. Ascending,
        // both are cases of the shorter one first.
        items[9]->setValue(key, QByteArray(long32 + QByteArray("\0", 1)));
        items[3]->setValue(key, QByteArray("\x80\0", 2));
        store.context()->processPendingChanges();
        EXPECT_EQ(namesOf(controller->fetchedObjects()), namesOf(expectedOrder()));
        // The old places are put back and the change is processed, so the descending pass starts
        // from the same values as the ascending one.
        items[9]->setValue(key, QByteArray(long32 + "b"));
        items[3]->setValue(key, QByteArray("a"));
        store.context()->processPendingChanges();
    }
}

// A change of direction alone sorts the keys the list holds, unless a change of the objects has
// not reached the list yet: then the keys are read again.
TEST_F(FetchedResultsControllerTest, NewDirectionSortsTheHeldKeysOnlyWhileTheyAreCurrent)
{
    using Platform::ValueComparison::SortComparison;
    // Made in the order b, a, c, so the sorted list differs from the order of making. The indexes
    // used below follow this order: 0 is b and 1 is a.
    QList<Platform::ManagedObject *> items;
    for (const QString &name : { u"b"_s, u"a"_s, u"c"_s })
        items.append(store.item(name));
    // Key and comparison stay the same, so two orders made here differ in their direction alone.
    const auto byName = [](bool ascending) {
        return QList { Platform::SortDescriptor(QStringLiteral("name"), ascending,
                                                SortComparison::NumericCaseDiacriticInsensitive) };
    };
    auto controller = controllerFor({}, byName(true));
    fetch(*controller);
    EXPECT_EQ(namesOf(controller->fetchedObjects()), (QStringList { u"a"_s, u"b"_s, u"c"_s }));

    controller->setSortDescriptors(byName(false));
    EXPECT_EQ(namesOf(controller->fetchedObjects()), (QStringList { u"c"_s, u"b"_s, u"a"_s }));

    // Renamed, the change not yet processed: the names are read as they stand.
    items[1]->setValue(QStringLiteral("name"), u"d"_s);
    // Sorting by keys held from before the rename would still treat the item as "a" and show d, b,
    // c.
    controller->setSortDescriptors(byName(true));
    EXPECT_EQ(namesOf(controller->fetchedObjects()), (QStringList { u"b"_s, u"c"_s, u"d"_s }));
    // The notification that now arrives describes a rename the list has already taken in, so the
    // order must not move.
    store.context()->processPendingChanges();
    EXPECT_EQ(namesOf(controller->fetchedObjects()), (QStringList { u"b"_s, u"c"_s, u"d"_s }));

    // Processed: the held keys are the names.
    items[0]->setValue(QStringLiteral("name"), u"e"_s);
    // b has become e and the controller has heard of it, so the descending list starts with e.
    store.context()->processPendingChanges();
    controller->setSortDescriptors(byName(false));
    EXPECT_EQ(namesOf(controller->fetchedObjects()), (QStringList { u"e"_s, u"d"_s, u"c"_s }));
}

// A new order by name sorts the keys read once per object: both directions give the name
// comparison's order, equal names kept in the order of their identifiers as text.
struct NameOrderCase
{
    // Also the name of the test in the parameterised suite, so it has to be unique and made of
    // ASCII letters, digits or underscores.
    const char *what;
    QStringList names;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of the
// type. Failure messages then show the case's short name and not the bytes of the struct.
void PrintTo(const NameOrderCase &nameCase, std::ostream *out)
{
    *out << nameCase.what;
}

// Joins the shared fixture, with its store and its fetch helper, to the parameter, so the test
// below runs once for each case.
class NameOrderByDescriptor : public FetchedResultsControllerTest,
                              public ::testing::WithParamInterface<NameOrderCase>
{
};

TEST_P(NameOrderByDescriptor, FollowsTheNameComparisonBothWays)
{
    using Platform::ValueComparison::SortComparison;
    QList<Platform::ManagedObject *> items;
    for (const QString &name : GetParam().names)
        items.append(store.item(name));
    items.append(store.context()->insertNewObject(QStringLiteral("Item"))); // no name
    // Starts from rank, so the first order by name comes as a new key for objects already listed.
    auto controller = controllerFor();
    fetch(*controller);
    // The first turn brings in the name as a key, the second changes only the direction, and the
    // third turns back again.
    for (const bool ascending : { true, false, true }) {
        controller->setSortDescriptors(QList { Platform::SortDescriptor(
            QStringLiteral("name"), ascending, SortComparison::NumericCaseDiacriticInsensitive) });
        QList<Platform::ManagedObject *> expected = items;
        std::sort(expected.begin(), expected.end(), [&](auto *x, auto *y) {
            int c = Platform::ValueComparison::sortCompare(
                x->valueForKey(QStringLiteral("name")), y->valueForKey(QStringLiteral("name")),
                SortComparison::NumericCaseDiacriticInsensitive);
            // The sign is changed before the tie is looked at, so equal names keep ascending
            // identifiers in a descending list too.
            if (!ascending)
                c = -c;
            if (c != 0)
                return c < 0;
            return QString::number(x->objectID().key()) < QString::number(y->objectID().key());
        });
        // The objects are compared, not their names. Three items named "same" would look right in
        // any order by name, and only this shows that the tie rule was kept.
        EXPECT_EQ(controller->fetchedObjects(), expected)
            << (ascending ? "ascending: " : "descending: ")
            << namesOf(controller->fetchedObjects()).join(u'|').toStdString();
    }
}

// The lambda at the end names each test after its case, so one can be run alone by a filter ending
// in "/DigitRuns". In the surrogate case, U+1F600 is stored in UTF-16 as units from D83D on, below
// E000 and FFFD, although its code point is above both. Order by units and order by code points
// therefore differ there.
INSTANTIATE_TEST_SUITE_P(
    FetchedResults, NameOrderByDescriptor,
    ::testing::Values(
        NameOrderCase { "DigitRuns",
                        { u"Quotation 2:10"_s, u"Quotation 2:9"_s, u"Quotation 10:1"_s,
                          u"Quotation 2:09"_s, u"Quotation 2:"_s, u"Quotation 0:0"_s,
                          u"Quotation :0"_s, u"Quotation 2:10a"_s, u"Quotation 2:1/"_s,
                          u"123456789012345678901234567890"_s, u"99"_s } },
        NameOrderCase { "CaseAndAccents",
                        { u"\u00C4pfel"_s, u"apfel"_s, u"Apfel"_s, u"a\u0308pfel"_s,
                          u"\u00E9t\u00E9"_s, u"ete"_s, u"ETE 2"_s, u"\u00DF"_s, u"ss"_s,
                          u"\u0130stanbul"_s, u"istanbul"_s } },
        NameOrderCase { "EmptyAndEqualNames",
                        { u""_s, u"same"_s, u"same"_s, u"Same"_s, u""_s, u"same"_s, u" same"_s } },
        NameOrderCase { "LongSharedBeginning",
                        { u"Interview transcript, part 2:10"_s, u"Interview transcript, part 2:9"_s,
                          u"Interview transcript, part 10"_s, u"Interview transcript, part "_s,
                          u"Interview transcript, part 2:9 and the long tail abd"_s,
                          u"Interview transcript, part 2:9 and the long tail abc"_s,
                          u"Interview transcript, part 2:9 and the long tail ab"_s,
                          u"Interview transcript, part 002:9"_s, u"Interview transcript, part 2"_s,
                          u"Interview transcript, part a"_s, u"INTERVIEW TRANSCRIPT, PART A"_s,
                          u"Interview transcript, part 2:9 and the long tail abc"_s } },
        NameOrderCase {
            "SurrogatesAfterASharedBeginning",
            { u"Field notes, second visit \U0001F600"_s, u"Field notes, second visit \uFFFD"_s,
              u"Field notes, second visit \uE000"_s, u"Field notes, second visit \U00010000x"_s,
              u"Field notes, second visit abcdefghijklmno\U0001F600"_s,
              u"Field notes, second visit abcdefghijklmno\uFFFD"_s,
              u"Field notes, second visit abcdefghijklmnop\U0001F600"_s,
              u"Field notes, second visit abcdefghijklmnop\uE000"_s } },
        NameOrderCase { "AnEmptyNameAmongLongOnes",
                        { u"Field notes, second visit 2"_s, u""_s,
                          u"Field notes, second visit 10"_s, u"Field notes"_s } },
        NameOrderCase { "DigitsOfOtherScripts",
                        { u"x\u0663"_s, u"x2"_s, u"x10"_s, u"x\u0661\u0660"_s, u"x\uFF12"_s,
                          u"x 3"_s, u"y1"_s } }),
    [](const auto &info) { return std::string(info.param.what); });

// New orders of two keys, the name first or second, each coming from another: the list is the
// comparisons' order, ties by the identifiers as text, after renames (heard or not yet), a
// deletion and an insertion between the orders.
TEST_F(FetchedResultsControllerTest, NewOrdersOfTwoKeysFollowTheObjectsAsTheyChange)
{
    using Platform::SortDescriptor;
    using Platform::ValueComparison::SortComparison;
    // Names and ranks repeat on purpose: "b" and "B" share rank 2 and another "b" has rank 1, so
    // the first key, the second key and the identifiers each have pairs to decide. Later steps
    // pick items by their index in this list.
    QList<Platform::ManagedObject *> items;
    for (const auto &[name, rank] :
         std::initializer_list<std::pair<QString, int>> { { u"Quotation 2:10"_s, 1 },
                                                          { u"quotation 2:9"_s, 2 },
                                                          { u"Quotation 2:9"_s, 1 },
                                                          { u"b"_s, 2 },
                                                          { u"B"_s, 2 },
                                                          { u"b"_s, 1 },
                                                          { u""_s, 3 },
                                                          { u"\u00E4"_s, 3 },
                                                          { u"a"_s, 3 },
                                                          { u"x\u0663"_s, 1 },
                                                          { u"x3"_s, 1 } })
        items.append(store.item(name, rank));
    const auto byName = [](bool ascending) {
        return SortDescriptor(u"name"_s, ascending,
                              SortComparison::NumericCaseDiacriticInsensitive);
    };
    const auto byRank = [](bool ascending) { return SortDescriptor(u"rank"_s, ascending); };
    auto controller = controllerFor({}, { byRank(true) });
    fetch(*controller);
    // Works out the expected list from the objects as they are at the call and compares it with
    // the controller's, without setting an order. After a processed change it therefore tests what
    // the controller did on the notification alone.
    const auto expectOrder = [&](const QList<SortDescriptor> &descriptors, const char *step) {
        QList<Platform::ManagedObject *> expected;
        for (Platform::ManagedObject *item : std::as_const(items)) {
            // The list keeps its pointer to the item deleted below, so such items are left out
            // here and not removed from the list, which keeps the indexes valid.
            if (!item->isDeleted())
                expected.append(item);
        }
        std::sort(expected.begin(), expected.end(), [&](auto *x, auto *y) {
            // The first key that differs decides, and a later key is read only after a tie. Each
            // key is turned round by its own direction.
            for (const SortDescriptor &descriptor : descriptors) {
                int c = Platform::ValueComparison::sortCompare(x->valueForKey(descriptor.key()),
                                                               y->valueForKey(descriptor.key()),
                                                               descriptor.comparison());
                if (!descriptor.ascending())
                    c = -c;
                if (c != 0)
                    return c < 0;
            }
            return QString::number(x->objectID().key()) < QString::number(y->objectID().key());
        });
        EXPECT_EQ(controller->fetchedObjects(), expected)
            << step << ": " << namesOf(controller->fetchedObjects()).join(u'|').toStdString();
    };
    // Sets the order and checks it at once, so each call starts from whatever order the step
    // before has left.
    const auto sortBy = [&](const QList<SortDescriptor> &descriptors, const char *step) {
        controller->setSortDescriptors(descriptors);
        expectOrder(descriptors, step);
    };

    // Both steps swap the places of the two keys, so what was sorted first before is sorted second
    // now.
    sortBy({ byName(true), byRank(false) }, "name, rank");
    sortBy({ byRank(true), byName(false) }, "rank, name");

    // Two different kinds of change, one to each key: item 0 gets a new name, and item 3 goes to
    // rank 0, the lowest, so it must lead the list.
    items[0]->setValue(u"name"_s, u"Quotation 2:8"_s);
    items[3]->setValue(u"rank"_s, 0);
    store.context()->processPendingChanges();
    expectOrder({ byRank(true), byName(false) }, "renamed and reranked, heard");
    sortBy({ byName(false), byRank(true) }, "name descending, rank");

    // Removes the "B" of rank 2. The new item has the rank of item 0 and a name that differs from
    // "Quotation 2:8" only by a leading zero, so the two come close together in either order.
    store.context()->deleteObject(items[4]);
    items.append(store.item(u"Quotation 2:08"_s, 1));
    store.context()->processPendingChanges();
    expectOrder({ byName(false), byRank(true) }, "deleted and inserted, heard");
    sortBy({ byRank(false), byName(true) }, "rank descending, name");

    // Renamed, the change not processed yet: the new orders read the names as they stand.
    items[8]->setValue(u"name"_s, u"Quotation 2:9"_s);
    // The order is changed while the rename is still waiting, so keys kept from the earlier orders
    // would put item 8 where "a" belongs.
    sortBy({ byName(true), byRank(true) }, "renamed, unheard");
    store.context()->processPendingChanges();
    // The late notification must leave the order as it was.
    expectOrder({ byName(true), byRank(true) }, "renamed, heard");
}

// The labels are made as red, green, blue, so the group order blue, green, red can only come from
// the group descriptor. Rank then orders the items inside each group.
TEST_F(FetchedResultsControllerTest, GroupsOnAToManyListAnObjectInEachGroup)
{
    Platform::ManagedObject *red = store.label(QStringLiteral("red"));
    Platform::ManagedObject *green = store.label(QStringLiteral("green"));
    Platform::ManagedObject *blue = store.label(QStringLiteral("blue"));
    Platform::ManagedObject *all = store.item(QStringLiteral("all"), 1);
    all->setToMany(QStringLiteral("labels"), { red, green, blue });
    Platform::ManagedObject *bare = store.item(QStringLiteral("bare"), 2);
    auto controller = controllerFor();
    controller->setGroupsKeyPath(QStringLiteral("labels"));
    controller->setGroupSortDescriptors({ Platform::SortDescriptor(QStringLiteral("name")) });
    fetch(*controller);
    EXPECT_EQ(delegate.take(),
              (QStringList { QStringLiteral("will"),
                             QStringLiteral("insert groups {0, 4} [blue,green,red,-]"),
                             QStringLiteral("did") }));
    // Every appearance counts: "all" is listed once under each of its three labels, which makes
    // four rows for two items.
    EXPECT_EQ(namesOf(controller->groupedFetchedObjects()),
              (QStringList { QStringLiteral("all"), QStringLiteral("all"), QStringLiteral("all"),
                             QStringLiteral("bare") }));
    // One path for each group that holds the object, in group order, each written as group and
    // then row.
    const std::optional<QList<VKTIndexPath>> paths = controller->indexPathsForObject(all);
    ASSERT_TRUE(paths);
    EXPECT_EQ(*paths, (QList<VKTIndexPath> { { 0, 0 }, { 1, 0 }, { 2, 0 } }));
    // indexPathForItem() takes the row first and the group second, so this is row 0 of group 3,
    // the one without a value.
    EXPECT_EQ(controller->objectAtIndexPath(VKTAdditions::indexPathForItem(0, 3)), bare);
    // Counts over the list in group order: three groups of one row come before it.
    EXPECT_EQ(controller->objectIndexAtIndexPath(VKTAdditions::indexPathForItem(0, 3)), 3);
    // Looks for a group by its grouping object, not by an object listed in it. green is the value
    // of group 1, while bare is only a member of a group and gives NotFound.
    EXPECT_EQ(controller->groupIndexForObject(Platform::objectVariant(green), controller->groups()),
              1);
    EXPECT_EQ(controller->groupIndexForObject(Platform::objectVariant(bare), controller->groups()),
              Platform::NotFound);
    // An empty QVariant asks for the group without a value, whose range starts after the three
    // rows of the labels.
    ASSERT_TRUE(controller->groupForObject(QVariant()));
    EXPECT_EQ(controller->groupForObject(QVariant())->range(), Platform::Range(3, 1));

    // In the order of the group list: the surviving groups' changes (an updated grouping
    // object after its group's objects), then the group that went away.
    bare->setToMany(QStringLiteral("labels"), { green });
    // The updated object is a label and not one of the fetched items, so it is reported as an
    // update of its group. bare enters group 1 at row 1, as its rank 2 follows the 1 of "all". The
    // group it left is now empty and goes as a whole, with no separate deletion of bare.
    fetch(*controller, { green });
    EXPECT_EQ(delegate.take(),
              (QStringList { QStringLiteral("will"), QStringLiteral("insert g1 {1, 1} [bare]"),
                             QStringLiteral("update groups {1, 1} [green]"),
                             QStringLiteral("delete groups {3, 1} [-]"), QStringLiteral("did") }));
}

// The two lists are kept apart: one sorted by rank over all objects, the other ordered within
// groups. Each group holds one item, so a new rank can change only the first of them.
TEST_F(FetchedResultsControllerTest, SortedListStaysCurrentWhenTheGroupsDoNotChange)
{
    store.item(QStringLiteral("a"), 1, QStringLiteral("x"));
    Platform::ManagedObject *b = store.item(QStringLiteral("b"), 2, QStringLiteral("y"));
    auto controller = controllerFor();
    controller->setGroupsKeyPath(QStringLiteral("kind"));
    // The grouping values here are plain strings, so the groups are sorted by the value itself.
    controller->setGroupSortDescriptors({ Platform::SortDescriptor(QStringLiteral("self")) });
    fetch(*controller);
    delegate.take();
    b->setValue(QStringLiteral("rank"), 0);
    fetch(*controller);
    // Rank 0 puts b before a in the sorted list, but no row of a group moved and nothing was
    // passed as updated, so only the brackets come.
    EXPECT_EQ(delegate.take(), (QStringList { QStringLiteral("will"), QStringLiteral("did") }));
    EXPECT_EQ(namesOf(controller->fetchedObjects()),
              (QStringList { QStringLiteral("b"), QStringLiteral("a") }));
    EXPECT_EQ(namesOf(controller->groupedFetchedObjects()),
              (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
}

TEST_F(FetchedResultsControllerTest, ContextNotificationsRefetchWithRelatedObjects)
{
    Platform::ManagedObject *a = store.item(QStringLiteral("a"), 1);
    Platform::ManagedObject *b = store.item(QStringLiteral("b"), 2);
    store.save();
    auto controller = controllerFor();
    fetch(*controller);
    delegate.take();

    store.item(QStringLiteral("c"), 3);
    // b is not changed anywhere in this test. Its update line below can come only from this answer
    // of the delegate.
    delegate.related = { b };
    // No fetch is called: the notification sent here leads the controller to refetch and report
    // before the call returns.
    store.context()->processPendingChanges();
    EXPECT_EQ(delegate.take(),
              (QStringList { QStringLiteral("will"), QStringLiteral("update g0 {1, 1} [b]"),
                             QStringLiteral("insert g0 {2, 1} [c]"), QStringLiteral("did") }));

    // Without this, b would be reported again with the next change.
    delegate.related.clear();
    // The name is not a sort key here, so a stays in row 0 and is reported as updated. The line
    // shows the new name because it is read when the report arrives.
    a->setValue(QStringLiteral("name"), QStringLiteral("a2"));
    store.context()->processPendingChanges();
    EXPECT_EQ(delegate.take(),
              (QStringList { QStringLiteral("will"), QStringLiteral("update g0 {0, 1} [a2]"),
                             QStringLiteral("did") }));

    // Gone with the controller: no report reaches the delegate.
    controller.reset();
    store.item(QStringLiteral("d"), 4);
    store.context()->processPendingChanges();
    EXPECT_TRUE(delegate.take().isEmpty());
}

TEST_F(FetchedResultsControllerTest, DeferredNotificationsOfOnePassRefetchOnce)
{
    Platform::ManagedObject *a = store.item(QStringLiteral("a"), 1);
    store.item(QStringLiteral("b"), 2);
    store.save();
    auto controller = controllerFor();
    // From here on a notification only marks that a refetch is due, and the report waits for the
    // event loop.
    controller->setDefersChangesToNextPass(true);
    fetch(*controller);
    delegate.take();

    // An observer registered after the controller hears of each change before its report.
    int heard = 0;
    // The check inside runs during each processPendingChanges(), so it fails if the controller
    // reports from within the notification.
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, store.context().get(),
        [&](const Platform::Notification &) {
            ++heard;
            EXPECT_TRUE(delegate.lines.isEmpty());
        });
    store.item(QStringLiteral("c"), 3);
    // Processed after each change, and not once for both, so that the context sends two
    // notifications for the deferral to join.
    store.context()->processPendingChanges();
    a->setValue(QStringLiteral("name"), QStringLiteral("a2"));
    store.context()->processPendingChanges();
    EXPECT_EQ(heard, 2);
    EXPECT_TRUE(delegate.lines.isEmpty());
    // Runs the event loop once, which is the pass the refetch was put off to.
    QCoreApplication::processEvents();
    const QStringList lines = delegate.take();
    // Only the opening bracket is counted. One of them means one refetch for both notifications,
    // and the list below shows that it took in both changes.
    EXPECT_EQ(lines.count(QStringLiteral("will")), 1) << lines.join(u'|').toStdString();
    EXPECT_EQ(namesOf(controller->fetchedObjects()),
              (QStringList { QStringLiteral("a2"), QStringLiteral("b"), QStringLiteral("c") }));
    // The notification centre is shared by the whole process and the observer refers to locals of
    // this test, so it must be removed before the test ends.
    Platform::NotificationCenter::defaultCenter().removeObserver(token);

    // Gone before the pass: nothing is reported.
    store.item(QStringLiteral("d"), 4);
    store.context()->processPendingChanges();
    // The refetch for d is already due when the controller goes, so the pass that follows must do
    // nothing for it.
    controller.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(delegate.take().isEmpty());
}

TEST_F(FetchedResultsControllerTest, DeferredChangeMadeDuringAReportIsReportedOnTheNextPass)
{
    Platform::ManagedObject *a = store.item(QStringLiteral("a"), 1);
    Platform::ManagedObject *b = store.item(QStringLiteral("b"), 2);
    store.save();
    auto controller = controllerFor();
    controller->setDefersChangesToNextPass(true);
    fetch(*controller);
    delegate.take();

    // The report of the first change makes a second one: it is not lost with the burst.
    delegate.duringReport = [&] {
        b->setValue(QStringLiteral("name"), QStringLiteral("b2"));
        store.context()->processPendingChanges();
    };
    // The function set above runs at the end of the report of this change, so b is renamed and
    // processed while that report is still in progress.
    a->setValue(QStringLiteral("name"), QStringLiteral("a2"));
    store.context()->processPendingChanges();
    QCoreApplication::processEvents();
    // Exactly one opening bracket: the report of b's change is not nested in the first one and
    // does not follow it in the same pass.
    EXPECT_EQ(delegate.take().count(QStringLiteral("will")), 1);
    // A second pass is needed to bring the change made during the first. If the controller cleared
    // its pending mark only after reporting, this pass would have nothing to do.
    QCoreApplication::processEvents();
    const QStringList second = delegate.take();
    EXPECT_EQ(second.count(QStringLiteral("will")), 1) << second.join(u'|').toStdString();
    EXPECT_EQ(namesOf(controller->fetchedObjects()),
              (QStringList { QStringLiteral("a2"), QStringLiteral("b2") }));
}

TEST_F(FetchedResultsControllerTest, WithoutChangeReportsNothingIsComputed)
{
    store.item(QStringLiteral("a"), 1);
    // Set before the controller gets the delegate, so it holds from the first fetch on.
    delegate.reports = false;
    auto controller = controllerFor();
    fetch(*controller);
    EXPECT_TRUE(delegate.take().isEmpty());
    EXPECT_EQ(namesOf(controller->fetchedObjects()), QStringList { QStringLiteral("a") });
}

TEST_F(FetchedResultsControllerTest, FailedFetchChangesNothingAndIsReturnedOrLogged)
{
    store.item(QStringLiteral("a"), 1);
    auto controller = controllerFor();
    fetch(*controller);
    delegate.take();
    // Makes a fetch that goes through visible: it would change the list to a, b.
    store.item(QStringLiteral("b"), 2);

    // A predicate on a key the entity does not have is refused by the fetch.
    Platform::FetchRequest broken(QStringLiteral("Item"),
                                  Platform::Predicate::equal(QStringLiteral("noSuchKey"), 1));
    broken.evaluation = Platform::FetchRequest::Evaluation::SQLOnly;
    // Replacing the request neither fetches nor empties the list. The objects of the last good
    // fetch stay until another one succeeds.
    controller->setFetchRequest(broken);
    Platform::Error error;
    EXPECT_FALSE(controller->performFetchWithError(&error));
    EXPECT_FALSE(error.isNull());
    // Not even the opening bracket is sent, so a delegate does not begin an update that has no
    // end.
    EXPECT_TRUE(delegate.take().isEmpty());
    EXPECT_EQ(namesOf(controller->fetchedObjects()), QStringList { QStringLiteral("a") });
    EXPECT_EQ(namesOf(controller->pristineFetchedObjects()), QStringList { QStringLiteral("a") });

    // Put in place after the first failure, so the line found below has to come from the second
    // call, the one without an error to fill in.
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_FALSE(controller->performFetchWithError());
    bool logged = false;
    for (const auto &line : sink.lines())
        logged = logged || line.message.startsWith(QStringLiteral("Failed to fetch: "));
    EXPECT_TRUE(logged);
}

// A request the store refuses fails the fetch also where the list sorts the objects itself: an
// order on a key the entity does not have, one that goes on past a to-many relationship, or one
// that must run in the store and cannot (a to-many relationship has no single value to sort by).
TEST_F(FetchedResultsControllerTest, RefusedOrderFailsTheFetch)
{
    store.item(QStringLiteral("a"), 1);
    // The evaluation is part of the case, because the same key may be refused only when the store
    // has to do the sorting.
    struct Case
    {
        const char *what;
        QString key;
        Platform::FetchRequest::Evaluation evaluation;
    };
    using Evaluation = Platform::FetchRequest::Evaluation;
    const QList<Case> cases {
        { "no such key", u"noSuchKey"_s, Evaluation::Automatic },
        { "through a to-many", u"labels.name"_s, Evaluation::Automatic },
        { "a to-many in the store only", u"labels"_s, Evaluation::SQLOnly },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Platform::FetchRequest request(QStringLiteral("Item"), {},
                                       { Platform::SortDescriptor(c.key) });
        request.evaluation = c.evaluation;
        VKTFetchedResultsController controller(request, store.context());
        // This order is valid, and it is the one the list is arranged by. The failure can
        // therefore come only from the order in the request, which must be checked even though it
        // does not arrange the list.
        controller.setSortDescriptors(QList { Platform::SortDescriptor(QStringLiteral("name")) });
        Platform::Error error;
        EXPECT_FALSE(controller.performFetchWithError(&error));
        EXPECT_FALSE(error.isNull());
        // No fetch has succeeded on this controller, so there is no earlier list to keep.
        EXPECT_TRUE(controller.fetchedObjects().isEmpty());
    }
}

TEST_F(FetchedResultsControllerTest, LookupsOfPathsAndPositions)
{
    Platform::ManagedObject *a = store.item(QStringLiteral("a"), 1);
    Platform::ManagedObject *b = store.item(QStringLiteral("b"), 2);
    // A label is an object of the same context that a list of items cannot hold, which makes it a
    // valid argument with no position.
    Platform::ManagedObject *outside = store.label(QStringLiteral("label"));
    auto controller = controllerFor();
    fetch(*controller);
    // The row is the first argument of indexPathForItem(), so position 1 of the single group is
    // (1, 0).
    EXPECT_EQ(controller->indexPathForObjectIndex(1), VKTAdditions::indexPathForItem(1, 0));
    EXPECT_FALSE(controller->indexPathForObjectIndex(Platform::NotFound));
    // The list has the positions 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(controller->indexPathForObjectIndex(2));
    // A path outside the list is answered, not refused: a row past the end gives NotFound here,
    // and a group that does not exist gives a null object below.
    EXPECT_EQ(controller->objectIndexAtIndexPath(VKTAdditions::indexPathForItem(5, 0)),
              Platform::NotFound);
    EXPECT_EQ(controller->objectAtIndexPath(VKTAdditions::indexPathForItem(0, 1)), nullptr);
    EXPECT_EQ(controller->objectAtIndexPath(VKTAdditions::indexPathForItem(0, 0)), a);
    EXPECT_EQ(controller->indexPathsForObjectIndexes(Platform::IndexSet { 0, 1 }),
              (QList<VKTIndexPath> { { 0, 0 }, { 0, 1 } }));
    EXPECT_EQ(controller->indexPathsForObject(b),
              QList<VKTIndexPath> { VKTAdditions::indexPathForItem(1, 0) });
    // An object that is not listed gives no value at all, not an empty list of paths.
    EXPECT_FALSE(controller->indexPathsForObject(outside));
    // A null object counts as a wrong call and is reported by its reason, unlike an object that is
    // merely absent.
    EXPECT_EQ(TavrelTest::reasonOf([&] { controller->indexPathsForObject(nullptr); }),
              QStringLiteral("Invalid parameter not satisfying: object"));
}

// The constructor checks both arguments. A request made without an entity name counts as missing,
// and in the second call the request is good, so only the null context can be the cause.
TEST_F(FetchedResultsControllerTest, RequiredArguments)
{
    EXPECT_EQ(TavrelTest::reasonOf(
                  [&] { VKTFetchedResultsController(Platform::FetchRequest(), store.context()); }),
              QStringLiteral("Invalid parameter not satisfying: fetchRequest"));
    EXPECT_EQ(TavrelTest::reasonOf([&] {
                  VKTFetchedResultsController(Platform::FetchRequest(QStringLiteral("Item")),
                                              nullptr);
              }),
              QStringLiteral("Invalid parameter not satisfying: context"));
}

// Setting a filter builds the groups from the objects held, here none. That is enough to create
// and report the one group of an ungrouped list, which otherwise appears with the first fetch.
TEST_F(FetchedResultsControllerTest, FilterBeforeTheFirstFetchHoldsOneEmptyGroup)
{
    auto controller = controllerFor();
    controller->setFilterPredicate(
        Platform::Predicate::equal(QStringLiteral("kind"), QStringLiteral("x")));
    EXPECT_EQ(delegate.take(),
              (QStringList { QStringLiteral("will"), QStringLiteral("insert groups {0, 1} [-]"),
                             QStringLiteral("did") }));
    ASSERT_EQ(controller->groups().size(), 1);
    EXPECT_EQ(controller->groups().at(0).numberOfObjects(), 0u);
}

} // namespace

// Both controllers start from sort keys that lead through relationships, one by a count and one by
// the owner's name, with a second key to settle ties.
TEST_F(FetchedResultsControllerTest, SortsThroughRelationshipsReadForAllObjectsAtOnce)
{
    // Labels by how many items they own, then by the name of an item's owner: the keys go
    // through a to-many and a to-one that nothing has read yet (the context starts empty).
    QList<Platform::ManagedObject *> labels;
    for (const char *name : { "one", "three", "none", "two" })
        labels.append(store.label(QString::fromLatin1(name)));
    // Runs parallel to the names above: one has 1 item, three has 3, none has none and two has 2.
    // The labels are made in a different order from the expected one.
    const QList<int> owned { 1, 3, 0, 2 };
    for (qsizetype l = 0; l < labels.size(); ++l) {
        // Ranks are ten times the label's index plus a running number: three-0 to three-2 get 10
        // to 12, and two-0 and two-1 get 30 and 31. No two items share a rank.
        for (int i = 0; i < owned.at(l); ++i)
            store.item(u"%1-%2"_s.arg(nameOf(labels.at(l))).arg(i), int(l * 10 + i))
                ->setToOne(u"owner"_s, labels.at(l));
    }
    // Saved first, since the reset would otherwise drop the new objects. The labels list is not
    // used after it; later steps take their objects from the controllers.
    store.save();
    store.context()->reset();

    // Sorted in memory (the store does not sort by a count).
    VKTFetchedResultsController byCount(Platform::FetchRequest(u"Label"_s), store.context());
    // Counts 0, 1, 2 and 3 give none, one, two, three. The name only matters once counts are
    // equal, as they are at the end.
    byCount.setSortDescriptors(
        QList<Platform::SortDescriptor> { Platform::SortDescriptor(u"owned.@count"_s, true),
                                          Platform::SortDescriptor(u"name"_s, true) });
    fetch(byCount);
    EXPECT_EQ(namesOf(byCount.fetchedObjects()),
              QStringList({ u"none"_s, u"one"_s, u"two"_s, u"three"_s }));

    // Owner names descending give two, three, one, and rank ascending orders the items of one
    // owner. The label without items does not appear, as this list holds items.
    auto byOwner = controllerFor({},
                                 { Platform::SortDescriptor(u"owner.name"_s, false),
                                   Platform::SortDescriptor(u"rank"_s, true) });
    fetch(*byOwner);
    EXPECT_EQ(namesOf(byOwner->fetchedObjects()),
              QStringList({ u"two-0"_s, u"two-1"_s, u"three-0"_s, u"three-1"_s, u"three-2"_s,
                            u"one-0"_s }));

    // An unsaved move counts: "one" owns two now, "three" two.
    Platform::ManagedObject *moved = byOwner->fetchedObjects().at(2);
    // Both objects are picked before the change, because processing it can reorder a list and move
    // what stands at these positions. Position 2 is three-0, and position 1 by count is the label
    // "one".
    Platform::ManagedObject *one = byCount.fetchedObjects().at(1);
    moved->setToOne(u"owner"_s, one);
    store.context()->processPendingChanges();
    // The move leaves one, three and two with two items each, so the name decides among all three
    // and puts "two" last.
    fetch(byCount);
    EXPECT_EQ(namesOf(byCount.fetchedObjects()),
              QStringList({ u"none"_s, u"one"_s, u"three"_s, u"two"_s }));
}

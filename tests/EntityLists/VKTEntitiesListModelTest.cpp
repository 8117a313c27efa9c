/*
 * Drives a list model through edits in a store and checks that its incremental row changes end
 * where a newly built model would. An edit goes to the store's context, processPendingChanges
 * passes it to the fetched results controller, and the controller's report becomes row signals of
 * the model. The tests then compare rowsOf the live model with freshRows, which fetches again with
 * a second controller and model. A QAbstractItemModelTester watches the live model, so
 * inconsistent signals abort the run even when the final rows match. Models are detached from
 * their controller before either is destroyed.
 */
#include "TestSupport/TavrelTest.h"

#include "EntityLists/VKTEntitiesListModel.h"

#include "Interface/FetchedResultsStore.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <random>

using namespace Qt::StringLiterals;
using InterfaceTest::FetchedResultsStore;
using InterfaceTest::nameOf;

namespace {

// Returns a controller that has already fetched, ordered by rank and, given a key path, divided
// into groups sorted by their own value. It works on the store's context, so callers keep the
// store alive longer than the controller.
std::unique_ptr<VKTFetchedResultsController> controllerFor(FetchedResultsStore &store,
                                                           const QString &groupsKeyPath = {})
{
    auto controller = std::make_unique<VKTFetchedResultsController>(
        Platform::FetchRequest(u"Item"_s, {}, { Platform::SortDescriptor(u"rank"_s) }),
        store.context());
    if (!groupsKeyPath.isEmpty()) {
        // The grouping has to be in place before the fetch below, which works out the groups.
        controller->setGroupsKeyPath(groupsKeyPath);
        controller->setGroupSortDescriptors({ Platform::SortDescriptor(u"self"_s) });
    }
    EXPECT_TRUE(controller->performFetchWithError());
    return controller;
}

// Gives the model two columns, providers and a results row. The providers answer with plain text
// only for the display role, which lets rowsOf tell entities, headers and the results row apart by
// their strings.
void configure(VKTEntitiesListModel &model, bool groups)
{
    model.setColumnIdentifiers({ u"VKTTableColumnName"_s, u"VKTTableColumnNumber"_s });
    // The column identifier is ignored, so both columns show the entity's name.
    model.setValueProvider([](Platform::ManagedObject *object, const QString &, int role) {
        return role == Qt::DisplayRole ? QVariant(nameOf(object)) : QVariant();
    });
    model.setRowProvider([](const VKTFetchedResultsGroup *group, qint64, int role) {
        if (role != Qt::DisplayRole)
            return QVariant();
        // A null group means the row asked about is the results row; otherwise it is the header of
        // that group, for example "# x".
        return group ? QVariant(u"# "_s + group->object().toString()) : QVariant(u"results"_s);
    });
    model.setWantsResultRow(true);
    model.setUsingGroups(groups);
}

// What a model shows, row by row: names, "# group" headers and "results".
QStringList rowsOf(const VKTEntitiesListModel &model)
{
    QStringList rows;
    // Column 0 is enough: a header or results row spans the table, and an entity row shows its
    // name in each column.
    for (int row = 0; row < model.rowCount(); ++row)
        rows.append(model.data(model.index(row, 0)).toString());
    return rows;
}

// The rows a model made afresh over a fresh fetch shows.
QStringList freshRows(FetchedResultsStore &store, const QString &groupsKeyPath, bool placeholder)
{
    // A second controller over the same context sees the same edits, pending or saved, but has no
    // history of changes, so it can serve as the reference for the live model.
    auto controller = controllerFor(store, groupsKeyPath);
    VKTEntitiesListModel model;
    configure(model, !groupsKeyPath.isEmpty());
    model.setHasPlaceholder(placeholder);
    model.setController(controller.get());
    QStringList rows = rowsOf(model);
    // The model holds a plain pointer to a controller owned by this function, so the link is cut
    // while both still exist.
    model.setController(nullptr);
    return rows;
}

} // namespace

// Each change of the project becomes row changes that leave the model as a fresh one.
TEST(EntitiesListModel, ChangesBecomeRowChangesThatMatchAFreshList)
{
    struct Case
    {
        const char *name;
        QString groupsKeyPath;
        std::function<void(FetchedResultsStore &, QList<Platform::ManagedObject *> &)> change;
    };
    // Ranks place the edits. The new c2 with rank 25 lands between b (20) and c (30); giving a
    // rank 99 moves it from first to last; moving a (10) to kind y puts it ahead of c (30) there.
    // The new kind w sorts before x, so its header arrives at row 0 and pushes the other rows
    // down.
    const Case cases[] = {
        { "insert ungrouped",
          {},
          [](FetchedResultsStore &store, auto &) { store.item(u"c2"_s, 25, u"y"_s); } },
        { "delete ungrouped",
          {},
          [](FetchedResultsStore &store, auto &items) {
              store.context()->deleteObject(items[1]);
          } },
        { "move ungrouped",
          {},
          [](FetchedResultsStore &, auto &items) { items[0]->setValue(u"rank"_s, 99); } },
        { "move between groups", u"kind"_s,
          [](FetchedResultsStore &, auto &items) { items[0]->setValue(u"kind"_s, u"y"_s); } },
        { "new group", u"kind"_s,
          [](FetchedResultsStore &store, auto &) { store.item(u"w"_s, 5, u"w"_s); } },
        { "group emptied", u"kind"_s,
          [](FetchedResultsStore &store, auto &items) {
              // d is the only entity of kind z, so its header has to go together with the entity
              // row.
              store.context()->deleteObject(items[3]);
          } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FetchedResultsStore store;
        // Ranks ten apart leave room for insertions between them, and kind x holds two entities so
        // that moving one out does not empty it.
        QList<Platform::ManagedObject *> items { store.item(u"a"_s, 10, u"x"_s),
                                                 store.item(u"b"_s, 20, u"x"_s),
                                                 store.item(u"c"_s, 30, u"y"_s),
                                                 store.item(u"d"_s, 40, u"z"_s) };
        store.save();
        auto controller = controllerFor(store, c.groupsKeyPath);
        VKTEntitiesListModel model;
        // The tester is attached before the columns and the controller, so the signals of the
        // setup are checked as well.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        configure(model, !c.groupsKeyPath.isEmpty());
        model.setController(controller.get());
        // Made after the controller is set, so a reset caused by attaching it is not counted; from
        // here on, an edit has to arrive as row changes.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        c.change(store, items);
        // Edits only gather in the context until this call, which hands them on to the controller.
        store.context()->processPendingChanges();
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(rowsOf(model), freshRows(store, c.groupsKeyPath, false));
        // Header and results rows span the table and cannot be selected.
        for (int row = 0; row < model.rowCount(); ++row) {
            // isGroupRow is true for headers and for the results row, so a single flag covers each
            // kind of row without an entity.
            const bool groupRow = model.rowMap().isGroupRow(row);
            EXPECT_EQ(bool(model.flags(model.index(row, 0)) & Qt::ItemIsSelectable), !groupRow)
                << row;
            EXPECT_EQ(model.objectAtRow(row) == nullptr, groupRow) << row;
        }
        model.setController(nullptr);
    }
}

// A list with a placeholder shows no results row while it is empty.
TEST(EntitiesListModel, ThePlaceholderTakesTheResultsRowsPlace)
{
    FetchedResultsStore store;
    auto controller = controllerFor(store);
    VKTEntitiesListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    configure(model, false);
    model.setHasPlaceholder(true);
    model.setController(controller.get());
    // Here an empty list has no rows at all, while without a placeholder it would still show the
    // results row.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.resultRowVisible());

    // The first entity brings two rows, its own and the results row, and deleting it takes both
    // away again.
    Platform::ManagedObject *first = store.item(u"a"_s, 1);
    store.context()->processPendingChanges();
    EXPECT_EQ(rowsOf(model), (QStringList { u"a"_s, u"results"_s }));
    EXPECT_TRUE(model.resultRowVisible());

    store.context()->deleteObject(first);
    store.context()->processPendingChanges();
    EXPECT_EQ(model.rowCount(), 0);
    // With no change in the data, switching the placeholder off must bring the results row back by
    // itself.
    model.setHasPlaceholder(false);
    EXPECT_EQ(rowsOf(model), QStringList { u"results"_s });
    model.setController(nullptr);
}

// A long list whose order turns round is reported as delete-all plus insert-all: the model gives
// it as one layout change, and the selection and the current row stay on their entities.
TEST(EntitiesListModel, AWholesaleChangeKeepsSelectionOnItsEntities)
{
    FetchedResultsStore store;
    QList<Platform::ManagedObject *> items;
    // Names and ranks both follow i, so items[i] starts at row i and the results row at 1200.
    for (int i = 0; i < 1200; ++i)
        items.append(store.item(u"i%1"_s.arg(i), i));
    store.save();
    auto controller = controllerFor(store);
    VKTEntitiesListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    configure(model, false);
    model.setController(controller.get());
    QItemSelectionModel selection(&model);
    // NoUpdate makes row 5 current without selecting it. Row 7 is selected apart from it, so the
    // current index and the selection are each checked on a different entity.
    selection.setCurrentIndex(model.index(5, 0), QItemSelectionModel::NoUpdate);
    selection.select(model.index(7, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // A persistent index on the results row must stay there too, although each entity row around
    // it moves.
    const QPersistentModelIndex results(model.index(1200, 0));

    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    // Rank 5000 - i falls as i grows: items[0] gets 5000 and items[1199] gets 3801. The order is
    // reversed, and items[i] ends at row 1199 - i, so the current entity goes from row 5 to 1194
    // and the selected one from 7 to 1192.
    for (int i = 0; i < 1200; ++i)
        items[i]->setValue(u"rank"_s, 5000 - i);
    store.context()->processPendingChanges();

    // Real removals would make Qt drop the selection and invalidate persistent indexes, so the
    // rows have to move inside a layout change instead.
    EXPECT_EQ(removals.count(), 0);
    EXPECT_EQ(layouts.count(), 1);
    EXPECT_EQ(model.objectAtRow(0), items[1199]);
    EXPECT_EQ(model.objectAtRow(selection.currentIndex().row()), items[5]);
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(model.objectAtRow(selection.selectedRows().first().row()), items[7]);
    EXPECT_EQ(results.row(), 1200);
    EXPECT_EQ(rowsOf(model), freshRows(store, {}, false));
    model.setController(nullptr);
}

// Bursts of random edits (several per pass, touching names, order, groups, insertions and
// deletions at once) leave the model showing what a fresh list over a fresh fetch shows, with
// the model checked after every signal.
TEST(EntitiesListModel, RandomEditBurstsMatchAFreshList)
{
    // Long lists are reported as delete-all plus insert-all, short ones change by change.
    struct Size
    {
        int items;
        int bursts;
    };
    // The product of sizes, groupings and placeholder settings gives eight runs, each with its own
    // store, model and tester.
    for (const Size size : { Size { 30, 60 }, Size { 1100, 12 } }) {
        for (const QString &groupsKeyPath : { QString(), u"kind"_s }) {
            for (const bool placeholder : { false, true }) {
                SCOPED_TRACE(
                    QString(groupsKeyPath
                            + u" placeholder %1 items %2"_s.arg(placeholder).arg(size.items))
                        .toStdString());
                FetchedResultsStore store;
                const QStringList kinds { u"p"_s, u"q"_s, u"r"_s, u"s"_s };
                // The seed is fixed by the settings: 0 or 1 without groups, 8 or 9 with "kind",
                // whose length is 4. A failing run can therefore be repeated.
                std::mt19937 random(groupsKeyPath.size() * 2 + placeholder);
                QList<Platform::ManagedObject *> items;
                // Shared by names and ranks and raised at each use, so no two names are the same
                // and a row standing in the wrong place shows up in the comparison of names.
                int serial = 0;
                // Ranks never tie, so a fresh fetch has one order to compare with.
                const auto rank = [&] { return int(random() % 50) * 1000 + serial++; };
                for (int i = 0; i < size.items; ++i)
                    items.append(
                        store.item(u"n%1"_s.arg(serial++), rank(), kinds[random() % kinds.size()]));
                store.save();
                auto controller = controllerFor(store, groupsKeyPath);
                VKTEntitiesListModel model;
                QAbstractItemModelTester tester(
                    &model, QAbstractItemModelTester::FailureReportingMode::Fatal);
                configure(model, !groupsKeyPath.isEmpty());
                model.setHasPlaceholder(placeholder);
                model.setController(controller.get());
                // Starts counting after the model is filled, so only layout changes caused by the
                // bursts are seen.
                QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
                for (int burst = 0; burst < size.bursts; ++burst) {
                    // One to six edits share a single pass, so one report can mix insertions,
                    // deletions, moves and renames, even several edits to the same entity.
                    const int edits = 1 + int(random() % 6);
                    for (int e = 0; e < edits; ++e) {
                        const int what = int(random() % 5);
                        // With nothing left to pick from, the edit has to be an insertion; this
                        // also keeps the modulo below from dividing by zero.
                        if (what == 0 || items.isEmpty()) {
                            items.append(store.item(u"n%1"_s.arg(serial++), rank(),
                                                    kinds[random() % kinds.size()]));
                        } else {
                            const int at = int(random() % items.size());
                            if (what == 1) {
                                // takeAt drops the pointer from the list as well, so a later edit
                                // cannot pick a deleted object.
                                store.context()->deleteObject(items.takeAt(at));
                            } else if (what == 2) {
                                items[at]->setValue(u"rank"_s, rank());
                            } else if (what == 3) {
                                items[at]->setValue(u"kind"_s, kinds[random() % kinds.size()]);
                            } else {
                                items[at]->setValue(u"name"_s, u"m%1"_s.arg(serial++));
                            }
                        }
                    }
                    // In a long list, an order turned round among the edits: a change the
                    // controller reports wholesale.
                    if (size.items > 1000 && burst == 5) {
                        // Subtracting from a constant reverses the order: ranks 3000 and 7000
                        // become 9997000 and 9993000. Entities inserted afterwards get much
                        // smaller ranks and so sort ahead of these.
                        for (Platform::ManagedObject *item : std::as_const(items))
                            item->setValue(u"rank"_s,
                                           10000000 - item->valueForKey(u"rank"_s).toInt());
                    }
                    // Now and then the list empties, so the placeholder and results row swap.
                    if (burst % 20 == 19 || burst == size.bursts - 1) {
                        // With 60 bursts this happens at bursts 19, 39 and 59; with 12 it happens
                        // only at the last, burst 11.
                        for (Platform::ManagedObject *item : std::as_const(items))
                            store.context()->deleteObject(item);
                        // The next burst then has to start with an insertion, which takes the
                        // model from empty to filled again.
                        items.clear();
                    }
                    store.context()->processPendingChanges();
                    // Stops at the first mismatch, since later bursts build on the same model and
                    // would only repeat it.
                    ASSERT_EQ(rowsOf(model), freshRows(store, groupsKeyPath, placeholder))
                        << "burst " << burst;
                }
                // The controller reports wholesale per group; the grouped lists here hold about
                // 275 a group, too few.
                if (size.items > 1000 && groupsKeyPath.isEmpty()) {
                    EXPECT_GT(layouts.count(), 0);
                }
                model.setController(nullptr);
            }
        }
    }
}

// Header rows come and go one row each, at the rows the headers hold: groups of 2, 1 and 3 put
// them in at rows 0, 3 and 5 and take them out from there, and the selection stays on its entity.
TEST(EntitiesListModel, HeaderRowsComeAndGoRowByRow)
{
    FetchedResultsStore store;
    const QList<Platform::ManagedObject *> items {
        store.item(u"a"_s, 1, u"x"_s), store.item(u"b"_s, 2, u"x"_s), store.item(u"c"_s, 3, u"y"_s),
        store.item(u"d"_s, 4, u"z"_s), store.item(u"e"_s, 5, u"z"_s), store.item(u"f"_s, 6, u"z"_s),
    };
    store.save();
    auto controller = controllerFor(store, u"kind"_s);
    VKTEntitiesListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The controller is grouped from the start while the model shows no headers yet. Its seven
    // rows are a to f and the results row, and e is at row 4.
    configure(model, false);
    model.setController(controller.get());
    QItemSelectionModel selection(&model);
    selection.select(model.index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // The arguments of both signals are parent, first row and last row. Equal first and last rows
    // mean that a single row came or went, and that row is collected.
    const auto rowsIn = [](const QSignalSpy &spy) {
        QList<int> rows;
        for (const QList<QVariant> &arguments : spy) {
            EXPECT_EQ(arguments.at(1).toInt(), arguments.at(2).toInt());
            rows.append(arguments.at(1).toInt());
        }
        return rows;
    };

    model.setUsingGroups(true);
    // Headers go in from the top, so each number is already the final one: header 0, a and b at 1
    // and 2, header 3, c at 4, header 5, d to f at 6 to 8 and the results row at 9. That makes ten
    // rows, with e moved from 4 to 7.
    EXPECT_EQ(rowsIn(inserted), (QList<int> { 0, 3, 5 }));
    EXPECT_EQ(rowsOf(model), freshRows(store, u"kind"_s, false));
    EXPECT_EQ(model.rowMap().numberOfRows(), 10);
    EXPECT_TRUE(model.rowMap().groupStartsAtRow(5));
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(model.objectAtRow(selection.selectedRows().first().row()), items[4]);

    model.setUsingGroups(false);
    // Headers are taken out from the bottom, so those above keep their rows. From the top, the
    // same removals would be reported as 0, 2 and 3.
    EXPECT_EQ(rowsIn(removed), (QList<int> { 5, 3, 0 }));
    EXPECT_EQ(rowsOf(model),
              (QStringList { u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"results"_s }));
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(model.objectAtRow(selection.selectedRows().first().row()), items[4]);
    EXPECT_EQ(resets.count(), 0);
    model.setController(nullptr);
}

// A model without columns yet (a list before its columns are made) redraws no results row cell:
// there is no valid index to name.
TEST(EntitiesListModel, AModelWithoutColumnsNamesNoInvalidCell)
{
    FetchedResultsStore store;
    store.item(u"a"_s, 1);
    auto controller = controllerFor(store);
    VKTEntitiesListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Neither columns nor providers are set, only the results row, whose text would normally be
    // redrawn when the counts change.
    model.setWantsResultRow(true);
    model.setController(controller.get());
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    store.item(u"b"_s, 2);
    store.context()->processPendingChanges();
    // Rows are still counted without columns: two entities and the results row.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(changes.count(), 0);
    model.setController(nullptr);
}

// The entity list area over a real project opened headless: the columns of each result type and
// view mode and the default order, the rows of a code list with its results row, a rename that
// ends the load it began and runs what waited for it, a failed fetch that ends loading, a
// selected code deleted, a long list turned round that keeps its selection and its top row, a
// header click that sorts and saves its direction, and the saved state read back.

#include "TestSupport/TavrelTest.h"
#include "TestSupport/TestEnvironment.h"

#include "../Externals/WZFoundation/Windows/ScriptedAlertPresenter.h"
#include "../ProjectController/ProjectControllerFixture.h"

#include "Areas/VKTAreaHost.h"
#include "Common/VKTInterfaceColor.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "EntityListsUI/VKTEntitiesColumnController.h"
#include "EntityListsUI/VKTEntitiesCommonColumns.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Dates.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Query/VKTQueryModelHooks.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const VKTResultType codes { 8, 0, 0, 0 };
const VKTResultType quotations { 6, 0, 0, 0 };
const VKTResultType documents { 3, 0, 0, 0 };
const VKTResultType users { 4, 0, 0, 0 };

class RecordingAreaDelegate : public VKTEntitiesAreaDelegate
{
public:
    void entitiesAreaDidFinishLoadingEntities(VKTEntitiesArea *) override
    {
        events.append(u"finished"_s);
    }
    void didChangeSelectedEntities(VKTEntitiesArea *, const QList<VKTEntity *> &selected) override
    {
        events.append(u"selection %1"_s.arg(selected.size()));
    }
    QStringList events;
};

class EntitiesAreaTest : public ::testing::Test
{
protected:
    // The derived relationships a grouping reads (a code's groups) are the query engine's.
    // The presentation keys the columns read ("displayName", "groupsAsString"...) likewise.
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
    }

    void openProject(int tags)
    {
        fixture.makeSavedProject(tags);
        controller = fixture.open();
        ASSERT_NE(controller, nullptr);
        context = controller->managedObjectContext();
        // The query pass reads the data folder through the library context (the application's
        // start-up names it there).
        VKTModel::setDataURL(VKTModel::libraryManagedObjectContext(context.get()).get(),
                             fixture.dataURL());
    }

    // The area, installed in a window and loaded.
    VKTEntitiesArea *install(const VKTResultType &type, VKTEntitiesAreaViewMode mode = 0)
    {
        auto *area = new VKTEntitiesArea(type, controller.get(), mode, false, false, {});
        area->setDelegate(&delegate);
        window = std::make_unique<Platform::Window>();
        host = new VKTAreaHost(QRect(0, 0, 600, 400));
        window->setContentView(host);
        window->resize(600, 400);
        host->setArea(area);
        window->show();
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [area] { return area->viewInstalled() && !area->isLoadingEntities(); }));
        rowsTester = std::make_unique<QAbstractItemModelTester>(
            area->rowModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return area;
    }

    // What the table shows in its first column, row by row.
    static QStringList shownRows(VKTEntitiesArea *area)
    {
        QStringList rows;
        Platform::TableView *table = area->tableView();
        Platform::TableColumn *first = table->tableColumnList().front().get();
        Platform::TableColumn *name = table->tableColumnWithIdentifier(VKTTableColumnName);
        for (qint64 row = 0; row < table->numberOfRows(); ++row) {
            const bool group = table->isGroupRow(row);
            rows.append(area->objectValueForTableColumn(table, group || !name ? first : name, row)
                            .toString());
        }
        return rows;
    }

    VKTTag *tagNamed(const QString &name) const
    {
        for (Platform::ManagedObject *object : context->registeredObjects()) {
            auto *tag = dynamic_cast<VKTTag *>(object);
            if (tag && !tag->isDeleted() && tag->name() == name)
                return tag;
        }
        return nullptr;
    }

    void change(const std::function<void()> &edit)
    {
        context->performAndWait([&] {
            edit();
            context->processPendingChanges();
        });
    }

    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    std::shared_ptr<VKTManagedObjectContext> context;
    RecordingAreaDelegate delegate;
    std::unique_ptr<Platform::Window> window;
    QPointer<VKTAreaHost> host;
    std::unique_ptr<QAbstractItemModelTester> rowsTester;
};

} // namespace

TEST_F(EntitiesAreaTest, ColumnsAndOrderFollowTheResultTypeAndTheViewMode)
{
    openProject(1);
    struct Case
    {
        const char *name;
        VKTResultType type;
        VKTEntitiesAreaViewMode mode;
        QStringList columns;
        QString sortBy;
        bool editable;
    };
    const QStringList codeColumns { VKTTableColumnIcon,       VKTTableColumnColor,
                                    VKTTableColumnName,       VKTTableColumnGroundedness,
                                    VKTTableColumnDensity,    VKTTableColumnGroups,
                                    VKTTableColumnGroupCount, VKTTableColumnComments,
                                    VKTTableColumnCreator,    VKTTableColumnCreationDate,
                                    VKTTableColumnModifier,   VKTTableColumnModificationDate };
    QStringList redundancy = codeColumns;
    redundancy.insert(3, VKTTableColumnRedundantCodings);
    const Case cases[] = {
        { "codes, full", codes, 0, codeColumns, VKTTableColumnName, true },
        { "codes, compact", codes, 1, { VKTTableColumnCompact }, VKTTableColumnCompact, true },
        { "codes, checked", codes, 2, { VKTTableColumnChecked }, VKTTableColumnChecked, false },
        { "codes, preview", codes, 3, { VKTTableColumnPreview }, VKTTableColumnName, false },
        { "codes, redundancy", codes, 4, redundancy, VKTTableColumnName, false },
        { "users",
          users,
          0,
          { VKTTableColumnIcon, VKTTableColumnName, VKTTableColumnComments },
          VKTTableColumnName,
          true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VKTEntitiesArea *area = install(c.type, c.mode);
        EXPECT_EQ(area->columnIdentifiers(), c.columns);
        EXPECT_EQ(area->sortByColumn(), c.sortBy);
        EXPECT_TRUE(area->sortAscending());
        EXPECT_EQ(area->isEditable(), c.editable);
        for (const QString &identifier : c.columns)
            EXPECT_FALSE(area->tableView()->tableColumnWithIdentifier(identifier)->isHidden());
    }

    // Quotations and documents sort by number; a column that does not apply has no controller.
    VKTEntitiesArea quotationList(quotations, controller.get(), 0, false, false, {});
    EXPECT_EQ(quotationList.sortByColumn(), VKTTableColumnNumber);
    VKTEntitiesArea documentList(documents, controller.get(), 0, false, false, {});
    EXPECT_EQ(documentList.sortByColumn(), VKTTableColumnNumber);
    VKTEntitiesArea codeList(codes, controller.get(), 0, false, false, {});
    EXPECT_EQ(codeList.columnControllerForColumnIdentifier(VKTTableColumnNumber), nullptr);
    VKTEntitiesColumnController *made
        = codeList.columnControllerForColumnIdentifier(VKTTableColumnLocator);
    EXPECT_EQ(made, nullptr);
    VKTEntitiesColumnController *first
        = codeList.columnControllerForColumnIdentifier(VKTTableColumnComments);
    VKTEntitiesColumnController *second
        = codeList.columnControllerForColumnIdentifier(VKTTableColumnComments);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->tableColumn(), first->tableColumn());
}

TEST_F(EntitiesAreaTest, ACodeListShowsItsCodesByNameAndTheResultsRow)
{
    openProject(3);
    ProjectControllerTest::ProjectControllerFixture::addTag(*controller, u"Code 10"_s);
    VKTEntitiesArea *area = install(codes);
    EXPECT_EQ(shownRows(area),
              (QStringList { u"Code 0"_s, u"Code 1"_s, u"Code 2"_s, u"Code 10"_s,
                             u"Result: 4 of 4 Code(s)"_s }));
    Platform::TableView *table = area->tableView();
    EXPECT_TRUE(table->isGroupRow(4));
    EXPECT_FALSE(table->isGroupRow(3));
    EXPECT_EQ(area->indexPathForRow(4), std::nullopt);

    // The results row is never selected, whatever the user selects.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(table->selectedRowIndexes(), Platform::IndexSet(Platform::Range(0, 4)));
    EXPECT_EQ(area->selectedEntities().size(), 4);

    // The super user is never listed.
    VKTEntitiesArea *userList = install(users);
    for (VKTEntity *entity : userList->entities())
        EXPECT_NE(QUuid::fromRfc4122(entity->uuidData()), VKTUser::superUserUUID());
}

TEST_F(EntitiesAreaTest, ARenameEndsTheLoadItBeganAndRunsWhatWaited)
{
    openProject(3);
    VKTEntitiesArea *area = install(codes);
    delegate.events.clear();
    VKTTag *tag = tagNamed(u"Code 1"_s);
    ASSERT_NE(tag, nullptr);
    change([&] { tag->setName(u"Code 9"_s); });
    EXPECT_TRUE(area->isLoadingEntities());
    bool ran = false;
    area->performAfterLoading([&] {
        ran = true;
        delegate.events.append(u"block"_s);
    });
    EXPECT_FALSE(ran);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return delegate.events.size() >= 2; }));
    EXPECT_EQ(delegate.events, (QStringList { u"block"_s, u"finished"_s }));
    EXPECT_FALSE(area->isLoadingEntities());
    EXPECT_FALSE(area->progressIndicator()->isVisible());
    EXPECT_EQ(shownRows(area),
              (QStringList { u"Code 0"_s, u"Code 2"_s, u"Code 9"_s, u"Result: 3 of 3 Code(s)"_s }));

    // Loaded: a block runs at once.
    bool now = false;
    area->performAfterLoading([&] { now = true; });
    EXPECT_TRUE(now);
}

TEST_F(EntitiesAreaTest, AFailedFetchEndsLoadingAndKeepsTheBlocksForTheNextLoad)
{
    openProject(2);
    VKTEntitiesArea *area = install(codes);
    area->setFetchPredicate(*Platform::Predicate::parse(u"noSuchKey.deeper == 1"_s));
    EXPECT_TRUE(area->isLoadingEntities());
    bool ran = false;
    area->performAfterLoading([&] { ran = true; });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
    EXPECT_FALSE(ran);
    EXPECT_FALSE(area->isFetchingEntities());

    area->setFetchPredicate({});
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return ran; }));
    EXPECT_EQ(area->entities().size(), 2);
}

TEST_F(EntitiesAreaTest, ADeletedSelectedCodeLeavesTheSelectionWithOneReport)
{
    openProject(3);
    VKTEntitiesArea *area = install(codes);
    VKTTag *first = tagNamed(u"Code 0"_s);
    VKTTag *second = tagNamed(u"Code 2"_s);
    area->setSelectedEntities({ first, second });
    EXPECT_EQ(area->tableView()->selectedRowIndexes(), (Platform::IndexSet { 0, 2 }));
    delegate.events.clear();
    change([&] { context->deleteObject(second); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
    EXPECT_EQ(area->selectedEntities(), (QList<VKTEntity *> { first }));
    EXPECT_EQ(delegate.events.count(u"selection 1"_s), 1)
        << delegate.events.join(u'|').toStdString();
    EXPECT_EQ(area->tableView()->selectedRowIndexes(), (Platform::IndexSet { 0 }));
}

TEST_F(EntitiesAreaTest, ALongListTurnedRoundKeepsItsSelectionAndTopRow)
{
    openProject(1500);
    VKTEntitiesArea *area = install(codes);
    Platform::TableView *table = area->tableView();
    ASSERT_EQ(table->numberOfRows(), 1501);
    VKTEntity *a = area->entityAtRow(10);
    VKTEntity *b = area->entityAtRow(700);
    area->setSelectedEntities({ a, b });
    table->verticalScrollBar()->setValue(int(table->rectOfRow(600).minY()));
    VKTEntity *top
        = area->entityAtRow(table->rowAtPoint(Platform::Point(0, table->visibleRect().minY())));
    QSignalSpy resets(area->rowModel(), &QAbstractItemModel::modelReset);
    QSignalSpy removals(table->model(), &QAbstractItemModel::rowsRemoved);
    delegate.events.clear();

    // Painting keeps the values of the rows shown only, also after a scroll to the end.
    table->viewport()->grab();
    const qsizetype perPage = qsizetype(table->rowsInRect(table->visibleRect()).length)
        * qsizetype(table->numberOfColumns());
    EXPECT_GT(area->cachedValueCount(), 0);
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    table->viewport()->grab();
    EXPECT_LE(area->cachedValueCount(), 3 * perPage + qsizetype(table->numberOfColumns()));
    table->verticalScrollBar()->setValue(int(table->rectOfRow(600).minY()));

    area->setSortAscending(false);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->entityAtRow(0) != a; }));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removals.count(), 0);
    EXPECT_EQ(area->selectedEntities(), (QList<VKTEntity *> { a, b }));
    EXPECT_EQ(table->selectedRowIndexes(), area->rowsForEntities({ a, b }));
    EXPECT_EQ(area->entityAtRow(table->rowAtPoint(Platform::Point(0, table->visibleRect().minY()))),
              top);
    EXPECT_EQ(delegate.events.count(u"selection 2"_s), 0);
}

TEST_F(EntitiesAreaTest, AHeaderClickSortsAndTheSecondReverses)
{
    openProject(3);
    VKTEntitiesArea *area = install(codes);
    Platform::TableView *table = area->tableView();
    const int nameSection = int(table->columnWithIdentifier(VKTTableColumnName));
    Q_EMIT table->horizontalHeader()->sectionClicked(nameSection);
    EXPECT_FALSE(area->sortAscending());
    EXPECT_EQ(area->sortByColumn(), VKTTableColumnName);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return shownRows(area).value(0) == u"Code 2"; }));
    Q_EMIT table->horizontalHeader()->sectionClicked(
        int(table->columnWithIdentifier(VKTTableColumnCreationDate)));
    EXPECT_EQ(area->sortByColumn(), VKTTableColumnCreationDate);
    EXPECT_TRUE(area->sortAscending());
    EXPECT_EQ(table->sortDescriptors().size(), 2);
}

TEST_F(EntitiesAreaTest, SavedStateComesBackKeyByKey)
{
    openProject(3);
    VKTEntitiesArea *area = install(codes);
    Platform::TableView *table = area->tableView();
    table->horizontalHeader()->moveSection(table->horizontalHeader()->visualIndex(int(
                                               table->columnWithIdentifier(VKTTableColumnCreator))),
                                           0);
    table->tableColumnWithIdentifier(VKTTableColumnComments)->setHidden(true);
    table->tableColumnWithIdentifier(VKTTableColumnName)->setWidth(250);
    area->setSortAscending(false);
    area->setSelectedEntities({ area->entityAtRow(1) });
    const QVariantMap state = *area->stateDataForRestoration();
    EXPECT_EQ(state.value(u"SelectedRows"_s).toList(), QVariantList { 1 });

    VKTEntitiesArea *restored = install(codes);
    restored->restoreStateWithData(state);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !restored->isLoadingEntities(); }));
    EXPECT_EQ(restored->columnIdentifiers().value(0), VKTTableColumnCreator);
    EXPECT_TRUE(
        restored->tableView()->tableColumnWithIdentifier(VKTTableColumnComments)->isHidden());
    EXPECT_EQ(restored->tableView()->tableColumnWithIdentifier(VKTTableColumnName)->width(), 250);
    EXPECT_FALSE(restored->sortAscending());
    EXPECT_EQ(restored->tableView()->selectedRowIndexes(), (Platform::IndexSet { 1 }));

    // Without "SortAscending" the order is descending; a compact list takes no columns.
    QVariantMap partial = state;
    partial.remove(u"SortAscending"_s);
    VKTEntitiesArea *compact = install(codes, 1);
    compact->restoreStateWithData(partial);
    EXPECT_FALSE(compact->sortAscending());
    EXPECT_EQ(compact->columnIdentifiers(), QStringList { VKTTableColumnCompact });
}

TEST_F(EntitiesAreaTest, TheResultsRowCountsTheProjectAndGivesWayToThePlaceholder)
{
    openProject(3);
    VKTEntitiesArea *area = install(codes);
    area->setFetchPredicate(*Platform::Predicate::parse(u"name == %@"_s, { u"Code 1"_s }));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->entities().size() == 1; }));
    EXPECT_EQ(shownRows(area), (QStringList { u"Code 1"_s, u"Result: 1 of 3 Code(s)"_s }));

    // With a placeholder text an empty list has no rows and shows the placeholder.
    area->setPlaceholderString(u"No Codes"_s);
    area->setFetchPredicate(Platform::Predicate::falsePredicate());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->entities().isEmpty(); }));
    EXPECT_EQ(area->tableView()->numberOfRows(), 0);
    EXPECT_TRUE(area->placeholderView()->isVisible());
    EXPECT_TRUE(area->placeholderView()->testAttribute(Qt::WA_TransparentForMouseEvents));

    area->setFetchPredicate({});
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->entities().size() == 3; }));
    EXPECT_EQ(shownRows(area).last(), u"Result: 3 of 3 Code(s)"_s);
    EXPECT_FALSE(area->placeholderView()->isVisible());
}

TEST_F(EntitiesAreaTest, CodeGroupsComeAndGoAsHeaderRowsAndACodeInTwoIsOneEntity)
{
    openProject(6);
    VKTEntitiesArea *area = install(codes);
    QList<VKTEntityGroup *> groups;
    change([&] {
        const auto groupOf = [&](const QString &name, const QList<int> &members) {
            auto *group = VKTEntityGroup::insertInManagedObjectContext(context.get());
            group->setName(name);
            group->setItemEntityTypeValue(VKTEntityTypeTag);
            QList<VKTTag *> tags;
            for (int member : members)
                tags.append(tagNamed(u"Code %1"_s.arg(member)));
            group->setIncludedTags(tags);
            groups.append(group);
        };
        groupOf(u"A"_s, { 0, 1 });
        groupOf(u"B"_s, { 2 });
        groupOf(u"C"_s, { 3, 4, 5 });
    });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
    Platform::TableView *table = area->tableView();
    const auto groupRows = [&] {
        QList<qint64> rows;
        for (qint64 row = 0; row < table->numberOfRows(); ++row) {
            if (table->isGroupRow(row))
                rows.append(row);
        }
        return rows;
    };

    // The groups of a code are the query engine's: their header rows follow its pass.
    area->setGrouping(3);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !area->isLoadingEntities() && shownRows(area).size() == 10; }));
    EXPECT_EQ(shownRows(area),
              (QStringList { u"A"_s, u"Code 0"_s, u"Code 1"_s, u"B"_s, u"Code 2"_s, u"C"_s,
                             u"Code 3"_s, u"Code 4"_s, u"Code 5"_s, u"Result: 6 of 6 Code(s)"_s }));
    EXPECT_EQ(groupRows(), (QList<qint64> { 0, 3, 5, 9 }));
    // Select All leaves the header rows out.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(table->selectedRowIndexes(), (Platform::IndexSet { 1, 2, 4, 6, 7, 8 }));
    EXPECT_EQ(area->selectedEntities().size(), 6);

    // Grouping off takes the header rows away, from the last.
    QList<int> removed;
    QObject::connect(area->rowModel(), &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex &, int first, int last) {
                         for (int row = last; row >= first; --row)
                             removed.append(row);
                     });
    area->setGrouping(0);
    EXPECT_EQ(removed, (QList<int> { 5, 3, 0 }));
    EXPECT_EQ(area->selectedEntities().size(), 6);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
    EXPECT_EQ(groupRows(), (QList<qint64> { 6 }));
    EXPECT_EQ(area->selectedEntities().size(), 6);

    // A code in two groups has a row in each; selecting it selects both, and it is one entity.
    change([&] { groups[1]->setIncludedTags({ tagNamed(u"Code 1"_s), tagNamed(u"Code 2"_s) }); });
    area->setGrouping(3);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !area->isLoadingEntities() && shownRows(area).count(u"Code 1"_s) == 2; }));
    ASSERT_EQ(shownRows(area).mid(0, 6),
              (QStringList { u"A"_s, u"Code 0"_s, u"Code 1"_s, u"B"_s, u"Code 1"_s, u"Code 2"_s }));
    area->setSelectedEntities({ tagNamed(u"Code 1"_s) });
    EXPECT_EQ(table->selectedRowIndexes(), (Platform::IndexSet { 2, 4 }));
    EXPECT_EQ(area->selectedEntities().size(), 1);
}

TEST_F(EntitiesAreaTest, AFilterTermShowsItsResultOnceComputedAndLeavesWithIt)
{
    openProject(3);
    VKTEntitiesArea *area = install(codes);
    const VKTResultType codeType = VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeTag);
    const auto identity = [&](const QString &name) {
        VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
        term->setResultType(codeType);
        term->setOperation(VKTComputationQueryOperationIdentity);
        term->setEntity(tagNamed(name));
        return term;
    };
    const auto unionOf = [&](const QStringList &names) {
        VKTEphemeralQueryTerms identities;
        for (const QString &name : names)
            identities.append(identity(name));
        VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
        term->setResultType(codeType);
        term->setOperation(VKTComputationQueryOperationSetUnion);
        term->setSubTerms(identities);
        return term;
    };

    // Not computed yet: an empty list with the spinner, until the pass that validates it.
    area->setFilterQueryTerm(unionOf({ u"Code 0"_s, u"Code 2"_s }));
    EXPECT_TRUE(area->progressIndicator()->isVisible());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
    if (area->progressIndicator()->isVisible())
        EXPECT_EQ(shownRows(area), (QStringList { u"Result: 0 of 3 Code(s)"_s }));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !area->progressIndicator()->isVisible() && area->entities().size() == 2; }));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
    EXPECT_EQ(shownRows(area),
              (QStringList { u"Code 0"_s, u"Code 2"_s, u"Result: 2 of 3 Code(s)"_s }));

    // A term of the same description is the same computation: nothing changes, no spinner.
    area->setFilterQueryTerm(unionOf({ u"Code 0"_s, u"Code 2"_s }));
    EXPECT_FALSE(area->progressIndicator()->isVisible());
    EXPECT_FALSE(area->isLoadingEntities());

    // A code renamed into the filter's scope keeps it; one outside stays out.
    change([&] { tagNamed(u"Code 1"_s)->setName(u"Code 5"_s); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
    EXPECT_EQ(area->entities().size(), 2);

    // Without a term every code comes back and the spinner stays hidden.
    area->setFilterQueryTerm(nullptr);
    EXPECT_FALSE(area->progressIndicator()->isVisible());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->entities().size() == 3; }));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
    EXPECT_EQ(shownRows(area),
              (QStringList { u"Code 0"_s, u"Code 2"_s, u"Code 5"_s, u"Result: 3 of 3 Code(s)"_s }));
}

TEST_F(EntitiesAreaTest, TheCommonColumnsExistForTheTypesTheyApplyTo)
{
    openProject(1);
    const QStringList common { VKTTableColumnName,     VKTTableColumnNumber,
                               VKTTableColumnIcon,     VKTTableColumnComments,
                               VKTTableColumnCreator,  VKTTableColumnCreationDate,
                               VKTTableColumnModifier, VKTTableColumnModificationDate,
                               VKTTableColumnGroups,   VKTTableColumnGroupCount };
    struct Case
    {
        const char *name;
        VKTEntityType type;
        QStringList columns;
    };
    const QStringList stamps { VKTTableColumnCreator, VKTTableColumnCreationDate,
                               VKTTableColumnModifier, VKTTableColumnModificationDate };
    const Case cases[] = {
        { "codes", 8,
          QStringList { VKTTableColumnName, VKTTableColumnIcon, VKTTableColumnComments } + stamps
              + QStringList { VKTTableColumnGroups, VKTTableColumnGroupCount } },
        { "documents", 3,
          QStringList { VKTTableColumnName, VKTTableColumnNumber, VKTTableColumnIcon,
                        VKTTableColumnComments }
              + stamps + QStringList { VKTTableColumnGroups } },
        { "quotations", 6,
          QStringList { VKTTableColumnName, VKTTableColumnNumber, VKTTableColumnIcon,
                        VKTTableColumnComments }
              + stamps },
        { "users", 4, { VKTTableColumnName, VKTTableColumnIcon, VKTTableColumnComments } },
        { "links", 9, QStringList { VKTTableColumnIcon, VKTTableColumnComments } + stamps },
        { "synchro entries", 15, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VKTEntitiesArea list({ c.type, 0, 0, 0 }, controller.get(), 0, false, false, {});
        QStringList present;
        for (const QString &identifier : common) {
            if (list.columnControllerForColumnIdentifier(identifier))
                present.append(identifier);
        }
        QStringList expected = c.columns;
        std::sort(expected.begin(), expected.end());
        std::sort(present.begin(), present.end());
        EXPECT_EQ(present, expected);
    }

    // Headers, widths and sorting of the columns of a code list.
    VKTEntitiesArea codeList(codes, controller.get(), 0, false, false, {});
    Platform::TableColumn *icon
        = codeList.columnControllerForColumnIdentifier(VKTTableColumnIcon)->tableColumn();
    EXPECT_EQ(icon->title(), QString());
    EXPECT_EQ(icon->headerToolTip(), u"Icon"_s);
    EXPECT_EQ(icon->minWidth(), 16);
    EXPECT_EQ(icon->maxWidth(), 16);
    EXPECT_EQ(icon->resizingMask(), 0u) << "the icon column cannot be resized";
    EXPECT_FALSE(icon->sortDescriptorPrototype()) << "nor sorted";
    Platform::TableColumn *name
        = codeList.columnControllerForColumnIdentifier(VKTTableColumnName)->tableColumn();
    EXPECT_EQ(name->title(), u"Name"_s);
    EXPECT_EQ(name->minWidth(), 30);
    EXPECT_EQ(name->width(), 220);
    EXPECT_EQ(name->sortDescriptorPrototype()->key(), u"name"_s);
    Platform::TableColumn *creator
        = codeList.columnControllerForColumnIdentifier(VKTTableColumnCreator)->tableColumn();
    EXPECT_EQ(creator->minWidth(), 100) << "the floor beats the short header";
    EXPECT_EQ(creator->sortDescriptorPrototype()->key(), u"creatingUser.name"_s);
    Platform::TableColumn *created
        = codeList.columnControllerForColumnIdentifier(VKTTableColumnCreationDate)->tableColumn();
    EXPECT_EQ(created->minWidth(),
              VKTEntitiesCommonColumns::headerFittedWidth(u"Creation Date"_s,
                                                          created->dataCell()->font(), 0));
    EXPECT_GT(created->minWidth(), 8);
    Platform::TableColumn *groupCount
        = codeList.columnControllerForColumnIdentifier(VKTTableColumnGroupCount)->tableColumn();
    EXPECT_EQ(groupCount->headerToolTip(), u"Number of Groups"_s);
    EXPECT_EQ(groupCount->sortDescriptorPrototype()->key(), u"groupCount"_s);
    VKTEntitiesArea quotationList(quotations, controller.get(), 0, false, false, {});
    auto *number = quotationList.columnControllerForColumnIdentifier(VKTTableColumnNumber);
    EXPECT_EQ(number->tableColumn()->title(), u"#"_s);
    EXPECT_EQ(number->tableColumn()->width(), 50);
    EXPECT_EQ(number->sortDescriptorAscending(true)->key(), u"sortableObject"_s);
    auto *quotationName = quotationList.columnControllerForColumnIdentifier(VKTTableColumnName);
    EXPECT_EQ(quotationName->sortDescriptorAscending(false)->key(), u"displayName"_s);
    EXPECT_FALSE(quotationName->sortDescriptorAscending(false)->ascending());
}

TEST_F(EntitiesAreaTest, CodesShowTheirValuesAndSortByNameAsPeopleRead)
{
    openProject(0);
    for (const QString &name : { u"item 10"_s, u"item 2"_s, u"\u00c9motion b"_s, u"emotion a"_s })
        ProjectControllerTest::ProjectControllerFixture::addTag(*controller, name);
    VKTEntitiesArea *area = install(codes);
    EXPECT_EQ(shownRows(area),
              (QStringList { u"emotion a"_s, u"\u00c9motion b"_s, u"item 2"_s, u"item 10"_s,
                             u"Result: 4 of 4 Code(s)"_s }));
    Platform::TableView *table = area->tableView();
    VKTEntity *entity = area->entityAtRow(2);
    ASSERT_NE(entity, nullptr);
    const auto value = [&](const QString &identifier) {
        return area->objectValueForTableColumn(table, table->tableColumnWithIdentifier(identifier),
                                               2);
    };
    const QDateTime created(QDate(2024, 3, 9), QTime(12, 0), Qt::UTC);
    change([&] { entity->setCreationDate(created); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
    EXPECT_EQ(value(VKTTableColumnCreationDate).toString(),
              Platform::Dates::mediumDateString(created));
    EXPECT_TRUE(value(VKTTableColumnCreationDate).toString().contains(u"2024"_s));
    EXPECT_EQ(value(VKTTableColumnGroupCount).toString(), u"0"_s);
    EXPECT_EQ(value(VKTTableColumnGroups).toString(), QString());
    EXPECT_EQ(value(VKTTableColumnCreator).toString(),
              entity->valueForKeyPath(u"creatingUser.name"_s).toString());
    EXPECT_EQ(value(VKTTableColumnIcon).metaType(), QMetaType::fromType<QImage>());
    EXPECT_EQ(VKTNameColumnController::textColorForEntity(entity),
              VKTInterfaceColor::controlText());
}

TEST_F(EntitiesAreaTest, TheNameColumnRenamesInPlaceAndKeepsARefusedNameInTheEditor)
{
    openProject(3);
    KitUITest::ScriptedAlertPresenter alerts;
    VKTEntitiesArea *area = install(codes);
    Platform::TableView *table = area->tableView();
    const qint64 nameColumn = table->columnWithIdentifier(VKTTableColumnName);
    ASSERT_TRUE(table->tableColumnWithIdentifier(VKTTableColumnName)->isEditable());

    // A name another code bears is refused: the store keeps the old name, the editor stays open
    // with the typed text and the error is shown on the list's window.
    table->editColumn(nameColumn, 1, true);
    QLineEdit *editor = table->currentEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), u"Code 1"_s);
    editor->setText(u"Code 0"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(table->currentEditor(), editor);
    EXPECT_EQ(editor->text(), u"Code 0"_s);
    EXPECT_EQ(alerts.openSheets(), 1);
    EXPECT_NE(tagNamed(u"Code 1"_s), nullptr);
    alerts.finish(0);

    // A free name renames the code through its action; the list follows.
    editor->setText(u"Code 7"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(table->currentEditor(), nullptr);
    EXPECT_EQ(tagNamed(u"Code 1"_s), nullptr);
    EXPECT_NE(tagNamed(u"Code 7"_s), nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return shownRows(area)
            == QStringList { u"Code 0"_s, u"Code 2"_s, u"Code 7"_s, u"Result: 3 of 3 Code(s)"_s };
    }));

    // A list that is not editable does not edit names until it is made editable.
    area->setEditable(false);
    EXPECT_FALSE(table->tableColumnWithIdentifier(VKTTableColumnName)->isEditable());
    area->setEditable(true);
    EXPECT_TRUE(table->tableColumnWithIdentifier(VKTTableColumnName)->isEditable());
}

TEST_F(EntitiesAreaTest, ARenamedCodeMovesWithItsSelectionAndEditorAndUndoBringsItBack)
{
    openProject(3);
    VKTEntitiesArea *area = install(codes);
    Platform::TableView *table = area->tableView();
    const qint64 nameColumn = table->columnWithIdentifier(VKTTableColumnName);
    VKTTag *renamed = tagNamed(u"Code 0"_s);
    ASSERT_NE(renamed, nullptr);
    area->setSelectedEntities({ renamed });
    ASSERT_EQ(table->selectedRow(), 0);

    // The typed name sorts last: the row moves there, still selected, and the editor closes.
    table->editColumn(nameColumn, 0, true);
    ASSERT_NE(table->currentEditor(), nullptr);
    table->currentEditor()->setText(u"Zeta"_s);
    QTest::keyClick(table->currentEditor(), Qt::Key_Return);
    EXPECT_EQ(table->currentEditor(), nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return !area->isLoadingEntities()
            && shownRows(area)
            == QStringList { u"Code 1"_s, u"Code 2"_s, u"Zeta"_s, u"Result: 3 of 3 Code(s)"_s };
    }));
    EXPECT_EQ(table->selectedRow(), 2);
    EXPECT_EQ(area->selectedEntities(), QList<VKTEntity *> { renamed });

    // Undo takes the old name back, and the row with it.
    ASSERT_TRUE(controller->undoManager()->canUndo());
    controller->undoManager()->undo();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return !area->isLoadingEntities()
            && shownRows(area)
            == QStringList { u"Code 0"_s, u"Code 1"_s, u"Code 2"_s, u"Result: 3 of 3 Code(s)"_s };
    }));
    EXPECT_EQ(table->selectedRow(), 0);

    // An editor open while another code's rename moves its row follows the row, keeps what was
    // typed, and renames the code it was opened on.
    table->editColumn(nameColumn, 1, true);
    ASSERT_NE(table->currentEditor(), nullptr);
    table->currentEditor()->setText(u"Typed"_s);
    change([&] { tagNamed(u"Code 0"_s)->setName(u"Omega"_s); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return !area->isLoadingEntities()
            && shownRows(area).mid(0, 3) == QStringList { u"Code 1"_s, u"Code 2"_s, u"Omega"_s };
    }));
    ASSERT_NE(table->currentEditor(), nullptr);
    EXPECT_EQ(table->currentEditor()->text(), u"Typed"_s);
    QTest::keyClick(table->currentEditor(), Qt::Key_Return);
    EXPECT_EQ(tagNamed(u"Code 1"_s), nullptr);
    EXPECT_NE(tagNamed(u"Typed"_s), nullptr);
    EXPECT_NE(tagNamed(u"Code 2"_s), nullptr);
}

TEST_F(EntitiesAreaTest, ARefusedNameOffersToKeepOrDiscardWhatWasTyped)
{
    openProject(3);
    KitUITest::ScriptedAlertPresenter alerts;
    VKTEntitiesArea *area = install(codes);
    Platform::TableView *table = area->tableView();
    const qint64 nameColumn = table->columnWithIdentifier(VKTTableColumnName);

    table->editColumn(nameColumn, 1, true);
    QLineEdit *editor = table->currentEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText(u"Code 0"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(alerts.openSheets(), 1);
    ASSERT_FALSE(alerts.shown.isEmpty());
    EXPECT_EQ(alerts.shown.last().buttons, (QStringList { u"OK"_s, u"Discard Change"_s }));

    // "OK" keeps the typed name in the open editor for correction.
    alerts.finish(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(table->currentEditor(), editor);
    EXPECT_EQ(editor->text(), u"Code 0"_s);

    // "Discard Change" closes the editor; the stored name stays and shows.
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(alerts.openSheets(), 1);
    alerts.finish(1);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !table->currentEditor(); }));
    EXPECT_NE(tagNamed(u"Code 1"_s), nullptr);
    EXPECT_EQ(shownRows(area),
              (QStringList { u"Code 0"_s, u"Code 1"_s, u"Code 2"_s, u"Result: 3 of 3 Code(s)"_s }));
}

TEST_F(EntitiesAreaTest, EveryCommonColumnSortsWithTiesAndMissingValues)
{
    openProject(4);
    VKTEntitiesArea *area = install(codes);
    // Code 1 has no creator and no dates; Code 2 is in a group; the others tie on everything.
    change([&] {
        VKTTag *bare = tagNamed(u"Code 1"_s);
        bare->setCreatingUser(nullptr);
        bare->setCreationDate(QDateTime());
        bare->setModificationDate(QDateTime());
        auto *group = VKTEntityGroup::insertInManagedObjectContext(context.get());
        group->setName(u"G"_s);
        group->setItemEntityTypeValue(VKTEntityTypeTag);
        group->setIncludedTags({ tagNamed(u"Code 2"_s) });
    });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
    Platform::TableView *table = area->tableView();
    for (const QString &identifier :
         { VKTTableColumnComments, VKTTableColumnCreator, VKTTableColumnCreationDate,
           VKTTableColumnModifier, VKTTableColumnModificationDate, VKTTableColumnGroups,
           VKTTableColumnGroupCount }) {
        for (const bool ascending : { true, false }) {
            SCOPED_TRACE(identifier.toStdString() + (ascending ? " ascending" : " descending"));
            area->setSortByColumn(identifier);
            area->setSortAscending(ascending);
            ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
            const QStringList rows = shownRows(area);
            ASSERT_EQ(rows.size(), 5);
            EXPECT_EQ(rows.last(), u"Result: 4 of 4 Code(s)"_s);
            QStringList sortedNames = rows.mid(0, 4);
            std::sort(sortedNames.begin(), sortedNames.end());
            EXPECT_EQ(sortedNames,
                      (QStringList { u"Code 0"_s, u"Code 1"_s, u"Code 2"_s, u"Code 3"_s }));
            // Values that are missing, then those that are there; ties in a steady order.
            Platform::TableColumn *column = table->tableColumnWithIdentifier(identifier);
            QStringList values;
            for (qint64 row = 0; row < 4; ++row)
                values.append(area->objectValueForTableColumn(table, column, row).toString());
            QStringList expected = values;
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const QString &a, const QString &b) {
                                 return ascending ? (a.isEmpty() && !b.isEmpty())
                                                  : (!a.isEmpty() && b.isEmpty());
                             });
            EXPECT_EQ(values, expected) << rows.join(u", "_s).toStdString();
        }
    }
}

TEST_F(EntitiesAreaTest, AnotherContextsRenameAndRegroupShowInTheColumns)
{
    openProject(3);
    VKTEntitiesArea *area = install(codes);
    Platform::Error error;
    ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();
    // A child of the list's context, as the project's background work uses.
    auto other
        = VKTManagedObjectContext::make(Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    other->setParentContext(context);
    const QList<Platform::ManagedObject *> tags
        = other->fetch(Platform::FetchRequest(VKTTag::entityName()))
              .value_or(QList<Platform::ManagedObject *> {});
    ASSERT_EQ(tags.size(), 3);
    VKTTag *first = nullptr;
    for (Platform::ManagedObject *object : tags) {
        auto *tag = dynamic_cast<VKTTag *>(object);
        if (tag && tag->name() == u"Code 0"_s)
            first = tag;
    }
    ASSERT_NE(first, nullptr);
    first->setName(u"Zeta"_s);
    auto *group = VKTEntityGroup::insertInManagedObjectContext(other.get());
    group->setName(u"Team"_s);
    group->setItemEntityTypeValue(VKTEntityTypeTag);
    group->setIncludedTags({ first });
    ASSERT_TRUE(other->save(&error)) << error.debugDescription().toStdString();
    context->processPendingChanges();

    Platform::TableView *table = area->tableView();
    const auto value = [&](const QString &identifier, qint64 row) {
        return area
            ->objectValueForTableColumn(table, table->tableColumnWithIdentifier(identifier), row)
            .toString();
    };
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return !area->isLoadingEntities()
            && shownRows(area)
            == QStringList { u"Code 1"_s, u"Code 2"_s, u"Zeta"_s, u"Result: 3 of 3 Code(s)"_s };
    }));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return value(VKTTableColumnGroups, 2) == u"Team"_s;
    })) << value(VKTTableColumnGroups, 2).toStdString();
    EXPECT_EQ(value(VKTTableColumnGroupCount, 2), u"1"_s);
    EXPECT_EQ(value(VKTTableColumnGroupCount, 0), u"0"_s);
}

// The entity list area over a real project opened headless: the columns of each result type and
// view mode and the default order, the rows of a code list with its results row, the results
// row's count of group, user and relation lists (their own kind only), a rename that
// ends the load it began and runs what waited for it, a failed fetch that ends loading, a
// selected code deleted, a long list turned round that keeps its selection and its top row, a
// header click that sorts and saves its direction, the saved state read back, the compact
// mode's titles, order, renaming, highlighting and common number width; then the checked mode
// and the interaction: selection across groups, keys by mode, drags and drops, the report tree
// and, in a project with windows, its context menus and the groups and documents it opens.

#include "TestSupport/TavrelTest.h"
#include "TestSupport/TestEnvironment.h"

#include "../Externals/WZFoundation/Windows/ScriptedAlertPresenter.h"
#include "../ProjectController/ProjectControllerFixture.h"

#include "Areas/VKTAreaHost.h"
#include "Common/VKTInterfaceColor.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityLists/VKTReportNode.h"
#include "EntityListsUI/VKTCheckedEntityTableCellView.h"
#include "EntityListsUI/VKTCompactColumnController.h"
#include "EntityListsUI/VKTCompactEntityTableCellView.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "EntityListsUI/VKTEntitiesColumnController.h"
#include "EntityListsUI/VKTEntitiesCommonColumns.h"
#include "EntityListsUI/VKTEntitiesDropSupport.h"
#include "EntityListsUI/VKTEntitiesGroupCell.h"
#include "EntityListsUI/VKTEntityTitlePreviewArea.h"
#include "EntityListsUI/VKTPreviewColumnController.h"
#include "InterfaceUI/Conversion/VKTConversionReportWindowController.h"
#include "InterfaceUI/NSError+VKTErrorPresentation.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/ButtonCell.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PasteboardTypes.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TableHeaderCell.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Dates.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/Font.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTPopoverController.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTProjectWindowOpening.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Query/VKTQueryModelHooks.h"
#include "Shell/VKTConstants.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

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

    // What the table shows in its first column, row by row (the text of an attributed value).
    static QStringList shownRows(VKTEntitiesArea *area)
    {
        QStringList rows;
        Platform::TableView *table = area->tableView();
        Platform::TableColumn *first = table->tableColumnList().front().get();
        Platform::TableColumn *name = table->tableColumnWithIdentifier(VKTTableColumnName);
        for (qint64 row = 0; row < table->numberOfRows(); ++row) {
            const bool group = table->isGroupRow(row);
            const QVariant value
                = area->objectValueForTableColumn(table, group || !name ? first : name, row);
            rows.append(value.canConvert<Platform::AttributedString>()
                            ? value.value<Platform::AttributedString>().string()
                            : value.toString());
        }
        return rows;
    }

    // The text of a group's header row: the group's icon, its name and its number of members.
    static QString groupHeader(const QString &name, int members)
    {
        return u"\uFFFC %1 (%2)"_s.arg(name).arg(members);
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

    // A code group named \a name holding the codes "Code <n>" of \a members (in a change).
    VKTEntityGroup *codeGroup(const QString &name, const QList<int> &members) const
    {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(context.get());
        group->setName(name);
        group->setItemEntityTypeValue(VKTEntityTypeTag);
        QList<VKTTag *> tags;
        for (int member : members)
            tags.append(tagNamed(u"Code %1"_s.arg(member)));
        group->setIncludedTags(tags);
        return group;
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
        { "codes, preview", codes, 3, { VKTTableColumnPreview }, VKTTableColumnPreview, false },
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

// The results row counts only the entities of the list's own kind: the groups of its item
// type, the users without the built-in super user, the relations of its relation type.
TEST_F(EntitiesAreaTest, TheResultsRowCountsOnlyTheListsOwnKind)
{
    openProject(0);
    change([&] {
        auto group = [&](const QString &name, quint64 itemType) {
            auto *made = VKTEntityGroup::insertInManagedObjectContext(context.get());
            made->setName(name);
            made->setItemEntityTypeValue(itemType);
        };
        group(u"Interviews"_s, VKTEntityTypeDocument);
        group(u"Field notes"_s, VKTEntityTypeDocument);
        group(u"Ideas"_s, VKTEntityTypeMemo);
        for (const QString &name : { u"Ann"_s, u"Ben"_s })
            VKTUser::insertInManagedObjectContext(context.get())->setName(name);
        VKTUser::superUserForManagedObjectContext(context.get(), nullptr);
        auto relation = [&](const QString &name, quint64 relationType) {
            auto *made = VKTRelation::insertInManagedObjectContext(context.get());
            made->setName(name);
            made->setRelationTypeValue(relationType);
        };
        relation(u"is part of"_s, VKTRelationTypeTagTag);
        relation(u"contradicts"_s, VKTRelationTypeTagTag);
        relation(u"explains"_s, VKTRelationTypeQuotationQuotation);
    });
    struct Case
    {
        const char *name;
        VKTResultType type;
        QString results;
    };
    const Case cases[] = {
        { "document groups", { 11, VKTEntityTypeDocument, 0, 0 }, u"Result: 2 of 2 Group(s)"_s },
        { "memo groups", { 11, VKTEntityTypeMemo, 0, 0 }, u"Result: 1 of 1 Group(s)"_s },
        { "users", users, u"Result: 2 of 2 User(s)"_s },
        { "code-code relations",
          { 10, 0, 0, VKTRelationTypeTagTag },
          u"Result: 2 of 2 Code Code Relation(s)"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VKTEntitiesArea *area = install(c.type);
        ASSERT_FALSE(shownRows(area).isEmpty());
        EXPECT_EQ(shownRows(area).last(), c.results);
    }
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
    // The block runs before the load's end is told; a later load (the counts of the next query
    // pass) may end in the same turn under load, but runs no block again.
    EXPECT_EQ(delegate.events.mid(0, 2), (QStringList { u"block"_s, u"finished"_s }));
    EXPECT_EQ(delegate.events.count(u"block"_s), 1) << delegate.events.join(u", "_s).toStdString();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
    EXPECT_FALSE(area->isLoadingEntities());
    EXPECT_FALSE(area->progressIndicator()->isVisible());
    EXPECT_EQ(shownRows(area),
              (QStringList { u"Code 0"_s, u"Code 2"_s, u"Code 9"_s, u"Result: 3 of 3 Code(s)"_s }));

    // Loaded: a block runs at once.
    bool now = false;
    area->performAfterLoading([&] { now = true; });
    EXPECT_TRUE(now);
}

// The area's entities follow every change of its list, wherever in the list it falls: at the
// head, between rows, at the tail, a row moved by a rename, and removals at each place.
TEST_F(EntitiesAreaTest, TheEntitiesFollowChangesAtEveryPlaceOfTheList)
{
    openProject(5);
    VKTEntitiesArea *area = install(codes);
    const auto named = [](const QList<VKTEntity *> &entities) {
        QStringList names;
        for (VKTEntity *entity : entities)
            names.append(dynamic_cast<VKTTag *>(entity) ? static_cast<VKTTag *>(entity)->name()
                                                        : u"?"_s);
        return names;
    };
    const auto insertCode = [&](const QString &name) {
        change([&] { VKTTag::insertInManagedObjectContext(context.get())->setName(name); });
    };
    const auto deleteCode
        = [&](const QString &name) { change([&] { context->deleteObject(tagNamed(name)); }); };
    const struct
    {
        const char *what;
        std::function<void()> edit;
        QStringList listed;
    } cases[] = {
        { "a code between two rows",
          [&] { insertCode(u"Code 00"_s); },
          { u"Code 0"_s, u"Code 00"_s, u"Code 1"_s, u"Code 2"_s, u"Code 3"_s, u"Code 4"_s } },
        { "a code at the head",
          [&] { insertCode(u"A code"_s); },
          { u"A code"_s, u"Code 0"_s, u"Code 00"_s, u"Code 1"_s, u"Code 2"_s, u"Code 3"_s,
            u"Code 4"_s } },
        { "a code at the tail",
          [&] { insertCode(u"Zed"_s); },
          { u"A code"_s, u"Code 0"_s, u"Code 00"_s, u"Code 1"_s, u"Code 2"_s, u"Code 3"_s,
            u"Code 4"_s, u"Zed"_s } },
        { "a rename that moves a row",
          [&] { change([&] { tagNamed(u"Code 1"_s)->setName(u"Code 9"_s); }); },
          { u"A code"_s, u"Code 0"_s, u"Code 00"_s, u"Code 2"_s, u"Code 3"_s, u"Code 4"_s,
            u"Code 9"_s, u"Zed"_s } },
        { "the head removed",
          [&] { deleteCode(u"A code"_s); },
          { u"Code 0"_s, u"Code 00"_s, u"Code 2"_s, u"Code 3"_s, u"Code 4"_s, u"Code 9"_s,
            u"Zed"_s } },
        { "the tail removed",
          [&] { deleteCode(u"Zed"_s); },
          { u"Code 0"_s, u"Code 00"_s, u"Code 2"_s, u"Code 3"_s, u"Code 4"_s, u"Code 9"_s } },
        { "a row between others removed",
          [&] { deleteCode(u"Code 3"_s); },
          { u"Code 0"_s, u"Code 00"_s, u"Code 2"_s, u"Code 4"_s, u"Code 9"_s } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.edit();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            return !area->isLoadingEntities() && named(area->entities()) == c.listed;
        })) << named(area->entities()).join(u", "_s).toStdString();
        QStringList shown = shownRows(area);
        shown.removeLast(); // the results row
        EXPECT_EQ(shown, c.listed);
    }
}

// A grouped list lists a code once in each of its groups: the same objects follow one another
// at both ends of the list, and a change still gives one row and one entity per membership.
TEST_F(EntitiesAreaTest, AGroupedListFollowsCodesListedInEachOfTheirGroups)
{
    openProject(3);
    VKTEntitiesArea *area = install(codes);
    QList<VKTEntityGroup *> groups;
    change([&] {
        groups.append(codeGroup(u"A"_s, { 0, 1, 2 }));
        groups.append(codeGroup(u"B"_s, { 0, 1, 2 }));
    });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
    area->setGrouping(3);
    Platform::TableView *table = area->tableView();
    const int nameSection = int(table->columnWithIdentifier(VKTTableColumnName));
    const auto query = VKTComputationQueries::queryContext(context.get());
    const auto entityRows = [&] {
        QList<VKTEntity *> entities;
        for (qint64 row = 0; row < table->numberOfRows(); ++row) {
            if (VKTEntity *entity = area->entityAtRow(row))
                entities.append(entity);
        }
        return entities;
    };
    const QString a3 = groupHeader(u"A"_s, 3), b3 = groupHeader(u"B"_s, 3);
    const QString c0 = u"Code 0"_s, c1 = u"Code 1"_s, c2 = u"Code 2"_s;
    const struct
    {
        const char *what;
        std::function<void()> edit;
        QStringList shown;
    } cases[] = {
        { "every code in two groups", [] {}, { a3, c0, c1, c2, b3, c0, c1, c2 } },
        { "every code in a third group",
          [&] { change([&] {
                    groups.append(codeGroup(u"C"_s, { 0, 1, 2 }));
                }); },
          { a3, c0, c1, c2, b3, c0, c1, c2, groupHeader(u"C"_s, 3), c0, c1, c2 } },
        { "the order turned round",
          [&] { Q_EMIT table->horizontalHeader()->sectionClicked(nameSection); },
          { a3, c2, c1, c0, b3, c2, c1, c0, groupHeader(u"C"_s, 3), c2, c1, c0 } },
        { "the third group deleted",
          [&] { change([&] { context->deleteObject(groups.takeLast()); }); },
          { a3, c2, c1, c0, b3, c2, c1, c0 } },
        { "a code deleted and another of its name made in one change",
          [&] {
              change([&] {
                  context->deleteObject(tagNamed(c1));
                  VKTTag::insertInManagedObjectContext(context.get())->setName(c1);
              });
          },
          { groupHeader(u"A"_s, 2), c2, c0, groupHeader(u"B"_s, 2), c2, c0, u"No code group"_s,
            c1 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.edit();
        // The groups' header rows follow the query pass, and the lists' fetch follows it.
        for (int settle = 0; settle < 2; ++settle) {
            ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
                QStringList shown = shownRows(area);
                shown.removeLast(); // the results row
                return query->isValid() && !area->isLoadingEntities() && shown == c.shown;
            })) << shownRows(area).join(u", "_s).toStdString();
        }
        EXPECT_EQ(area->entities(), entityRows());
    }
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
    VKTEntity *above = area->entityAtRow(0);
    VKTEntity *chosen = area->entityAtRow(1);
    area->setSelectedEntities({ chosen });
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

    // The list holds other entities than when the state was written (the code above the chosen
    // one gone, as after a restart without saving): the chosen code is selected again, not the
    // row it stood in; a state of rows alone still selects by row.
    change([&] { context->deleteObject(above); });
    VKTEntitiesArea *changed = install(codes);
    changed->restoreStateWithData(state);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !changed->isLoadingEntities(); }));
    EXPECT_EQ(changed->selectedEntities(), (QList<VKTEntity *> { chosen }));
    EXPECT_EQ(changed->tableView()->selectedRowIndexes(), (Platform::IndexSet { 0 }));
    QVariantMap rowsOnly = state;
    rowsOnly.remove(u"SelectedEntities"_s);
    VKTEntitiesArea *byRow = install(codes);
    byRow->restoreStateWithData(rowsOnly);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !byRow->isLoadingEntities(); }));
    EXPECT_EQ(byRow->tableView()->selectedRowIndexes(), (Platform::IndexSet { 1 }));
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
        groups.append(codeGroup(u"A"_s, { 0, 1 }));
        groups.append(codeGroup(u"B"_s, { 2 }));
        groups.append(codeGroup(u"C"_s, { 3, 4, 5 }));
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
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return !area->isLoadingEntities() && shownRows(area).size() == 10
            && shownRows(area)[0] == groupHeader(u"A"_s, 2);
    }));
    EXPECT_EQ(shownRows(area),
              (QStringList { groupHeader(u"A"_s, 2), u"Code 0"_s, u"Code 1"_s,
                             groupHeader(u"B"_s, 1), u"Code 2"_s, groupHeader(u"C"_s, 3),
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
              (QStringList { groupHeader(u"A"_s, 2), u"Code 0"_s, u"Code 1"_s,
                             groupHeader(u"B"_s, 2), u"Code 1"_s, u"Code 2"_s }));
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

// What waits for a filtered list waits, once a change reaches the filter's term, for the term's
// next result: not for the load of the change itself, nor for a pass that ended with the term
// invalidated again by a change it had not seen.
TEST_F(EntitiesAreaTest, WhatWaitsForAFilteredListWaitsForTheTermsNextResult)
{
    openProject(3);
    VKTEntitiesArea *area = install(codes);
    const VKTResultType codeType = VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeTag);
    VKTEphemeralQueryTermPointer identity = VKTEphemeralQueryTerm::make();
    identity->setResultType(codeType);
    identity->setOperation(VKTComputationQueryOperationIdentity);
    identity->setEntity(tagNamed(u"Code 1"_s));
    area->setFilterQueryTerm(identity);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return !area->waitsForFilterResult() && !area->isLoadingEntities()
            && area->entities().size() == 1;
    }));
    const VKTComputationQueryTermPointer term
        = identity->computationQueryTermForManagedObjectContext(context.get());
    const auto queries = VKTComputationQueries::queryContext(context.get());
    ASSERT_TRUE(term && queries);
    const QVariant named = QVariant::fromValue(VKTComputationQueryTerms { term });
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();

    int ran = 0;
    center.post(VKTComputationQueryContextDidInvalidate, queries.get(),
                { { VKTComputationQueryContextInvalidatedQueryTerms, named } });
    EXPECT_TRUE(area->waitsForFilterResult());
    area->performAfterLoading([&] { ++ran; });
    EXPECT_EQ(ran, 0) << "the term named invalid";

    // The pass that was running reports the term, but left it invalid.
    term->setValid(false);
    center.post(VKTComputationQueryContextDidFinishComputation, queries.get(),
                { { VKTComputationQueryContextValidatedQueryTerms, named } });
    EXPECT_EQ(ran, 0) << "an old result";

    term->setValid(true);
    center.post(VKTComputationQueryContextDidFinishComputation, queries.get(),
                { { VKTComputationQueryContextValidatedQueryTerms, named } });
    EXPECT_EQ(ran, 1) << "the same members: no load follows";
    EXPECT_FALSE(area->waitsForFilterResult());
    area->performAfterLoading([&] { ++ran; });
    EXPECT_EQ(ran, 2);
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

// The count columns of a code list show a picture in their header instead of their title, the
// group count's at the right, the bars' centred; the tool tip keeps the title.
TEST_F(EntitiesAreaTest, CountAndColorColumnsShowTheirHeaderPicture)
{
    openProject(1);
    VKTEntitiesArea codeList(codes, controller.get(), 0, false, false, {});
    const struct
    {
        const QString identifier;
        const char *toolTip;
        Platform::TextAlignment alignment;
        double points; // the picture's width and height
    } cases[] = {
        { VKTTableColumnGroupCount, "Number of Groups", Platform::TextAlignment::Right, 16 },
        { VKTTableColumnGroundedness, "Groundedness", Platform::TextAlignment::Center, 16 },
        { VKTTableColumnDensity, "Density", Platform::TextAlignment::Center, 16 },
        { VKTTableColumnColor, "Color", Platform::TextAlignment::Center, 14 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.toolTip);
        Platform::TableColumn *column
            = codeList.columnControllerForColumnIdentifier(c.identifier)->tableColumn();
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->headerToolTip(), QString::fromUtf8(c.toolTip));
        Platform::TableHeaderCell *header = column->headerCell();
        const auto title = header->objectValue().value<Platform::AttributedString>();
        ASSERT_TRUE(title.containsAttachments());
        EXPECT_EQ(
            VKTEntityView::imageOfAttachment(title.attribute(Platform::AttachmentAttributeName, 0))
                .deviceIndependentSize(),
            QSizeF(c.points, c.points));
        EXPECT_EQ(header->alignment(), c.alignment);
        // The picture's coloured pixels in a header drawn \a width points wide, by thirds.
        const auto colouredPixels = [&](int width) {
            QImage drawn(width, 20, QImage::Format_ARGB32);
            drawn.fill(Qt::white);
            {
                QPainter painter(&drawn);
                header->drawWithFrame(painter, Platform::Rect(0, 0, width, 20), nullptr);
            }
            std::array<int, 3> thirds {};
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor pixel = drawn.pixelColor(x, y);
                    if (pixel.saturation() > 80 && pixel.value() > 60)
                        ++thirds[x * 3 / width];
                }
            }
            return thirds;
        };
        // In a header 90 points wide the picture lies in the third its alignment says, and
        // nowhere else.
        const std::array<int, 3> thirds = colouredPixels(90);
        // At the column's own width the whole picture shows too (not an ellipsis in its place).
        const std::array<int, 3> own = colouredPixels(int(column->width()));
        EXPECT_GE(own[0] + own[1] + own[2], (thirds[0] + thirds[1] + thirds[2]) * 4 / 5)
            << column->width();
        const int expected = c.alignment == Platform::TextAlignment::Right ? 2 : 1;
        EXPECT_GT(thirds[expected], 20);
        for (int third = 0; third < 3; ++third) {
            if (third != expected) {
                EXPECT_EQ(thirds[third], 0) << third;
            }
        }
    }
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

// --- Compact mode ---------------------------------------------------------------------------

namespace {

VKTCompactColumnController *compactController(VKTEntitiesArea *area)
{
    return dynamic_cast<VKTCompactColumnController *>(
        area->columnControllerForColumnIdentifier(VKTTableColumnCompact));
}

VKTCompactEntityTableCellView *compactCellAtRow(VKTEntitiesArea *area, qint64 row)
{
    return dynamic_cast<VKTCompactEntityTableCellView *>(
        area->tableView()->preparedCellAtColumn(0, row));
}

double widthOfDigits(VKTEntitiesArea *area, qsizetype digits)
{
    auto *cell = dynamic_cast<VKTCompactEntityTableCellView *>(
        area->tableView()->tableColumnList().front()->dataCell());
    std::unique_ptr<Platform::TextFieldCell> measure = cell->numberTextFieldCell();
    measure->setStringValue(QString(digits, u'6'));
    return std::ceil(measure->cellSize().width);
}

} // namespace

TEST_F(EntitiesAreaTest, CompactHeadersAreNamedAfterTheListedType)
{
    struct Case
    {
        VKTResultType type;
        QString title;
    };
    const Case cases[] = {
        { { 0, 0, 0, 0 }, u"Entities"_s },
        { { 3, 0, 0, 0 }, u"Document"_s },
        { { 6, 0, 0, 0 }, u"Quotation"_s },
        { { 8, 0, 0, 0 }, u"Code"_s },
        { { 9, 0, 0, 0 }, u"Link"_s },
        { { 9, 0, 3, 0 }, u"Code Quotation Link"_s },
        { { 9, 0, 7, 0 }, u"Memo Memo Link"_s },
        { { 10, 0, 0, 1 }, u"Code Code Relation"_s },
        { { 10, 0, 0, 6 }, u"Memo Quotation Relation"_s },
        { { 11, 3, 0, 0 }, u"Document Group"_s },
        { { 11, 12, 0, 0 }, u"Network Group"_s },
        { { 11, 6, 0, 0 }, u"Group"_s },
        { { 12, 0, 0, 0 }, u"Network"_s },
        { { 13, 0, 0, 0 }, u"Query"_s },
    };
    for (const Case &c : cases)
        EXPECT_EQ(VKTCompactColumnController::titleOfCompactHeader(c.type), c.title)
            << c.title.toStdString();
    for (VKTEntityType synchro : { VKTEntityType(14), VKTEntityType(15) }) {
        Platform::CapturingDiagnosticsSink sink;
        EXPECT_TRUE(
            VKTCompactColumnController::titleOfCompactHeader({ synchro, 0, 0, 0 }).isNull());
        ASSERT_FALSE(sink.lines().isEmpty());
        EXPECT_TRUE(sink.lines().back().message.contains(u"NOT IMPLEMENTED"_s));
    }
}

TEST_F(EntitiesAreaTest, CompactListsSortByTheNaturalKeyOfTheirType)
{
    openProject(1);
    struct Case
    {
        VKTResultType type;
        std::optional<QString> key;
    };
    const Case cases[] = {
        { documents, u"number"_s },
        { quotations, u"sortableObject"_s },
        { { 9, 0, 1, 0 }, std::nullopt },
        { codes, u"name"_s },
        { users, u"name"_s },
    };
    for (const Case &c : cases) {
        VKTEntitiesArea area(c.type, controller.get(), 1, false, false, {});
        VKTCompactColumnController *compact = compactController(&area);
        ASSERT_NE(compact, nullptr);
        const std::optional<Platform::SortDescriptor> sort
            = compact->sortDescriptorAscending(false);
        ASSERT_EQ(sort.has_value(), c.key.has_value()) << c.type.entityType;
        if (sort) {
            EXPECT_EQ(sort->key(), *c.key);
            EXPECT_FALSE(sort->ascending());
        }
    }
}

TEST_F(EntitiesAreaTest, ACompactCodeListShowsNamesRenamesInPlaceAndMarksTheHighlighted)
{
    openProject(3);
    VKTEntitiesArea *area = install(codes, 1);
    Platform::TableView *table = area->tableView();
    ASSERT_EQ(table->numberOfColumns(), 1);
    Platform::TableColumn *column = table->tableColumnList().front().get();
    EXPECT_EQ(column->identifier(), VKTTableColumnCompact);
    EXPECT_EQ(column->title(), u"Code"_s);
    EXPECT_TRUE(column->isEditable());
    EXPECT_EQ(shownRows(area),
              (QStringList { u"Code 0"_s, u"Code 1"_s, u"Code 2"_s, u"3 Code(s)"_s }));

    VKTCompactEntityTableCellView *cell = compactCellAtRow(area, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->nameString(), u"Code 1"_s);
    EXPECT_TRUE(cell->isNameEditable());
    // A code has a colour bar even without a colour of its own (a clear one), and no number.
    EXPECT_TRUE(cell->color().isValid());
    EXPECT_FALSE(cell->numberObject().isValid());
    EXPECT_FALSE(cell->isDimmed());
    EXPECT_FALSE(cell->isHighlighted());

    // With a highlighted set its members are bold, the others greyed.
    area->setHighlightedEntities({ tagNamed(u"Code 1"_s) });
    cell = compactCellAtRow(area, 1);
    EXPECT_TRUE(cell->isHighlighted());
    EXPECT_FALSE(cell->isDimmed());
    cell = compactCellAtRow(area, 0);
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_TRUE(cell->isDimmed());
    EXPECT_EQ(cell->nameTextColor(), VKTInterfaceColor::calibratedWhite_0_4_alpha_1_0());
    area->setHighlightedEntities({});
    EXPECT_FALSE(compactCellAtRow(area, 0)->isDimmed());

    // The name edits in place, in the name's part of the row, and renames the code.
    table->editColumn(0, 1, true);
    QLineEdit *editor = table->currentEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), u"Code 1"_s);
    const Platform::Rect frame = table->frameOfCellAtColumn(0, 1);
    EXPECT_GE(
        editor->geometry().left() - table->convertRectToViewport(frame).toAlignedRect().left(), 8);
    editor->setText(u"Code 9"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(table->currentEditor(), nullptr);
    EXPECT_NE(tagNamed(u"Code 9"_s), nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return shownRows(area)
            == QStringList { u"Code 0"_s, u"Code 2"_s, u"Code 9"_s, u"3 Code(s)"_s };
    }));
    // A code list has no common number width.
    EXPECT_EQ(compactController(area)->numberColumnWidth(), 0.0);
}

TEST_F(EntitiesAreaTest, ResultsAndGroupHeaderRowsArePlainTextAfterTheEntityRowsDrawnBefore)
{
    // The results and group header rows drew with the first column's entity cell, which still
    // held the picture, colour bar and count of the entity row drawn before them.
    openProject(3);
    struct Case
    {
        VKTEntitiesAreaViewMode viewMode;
        QFont::Weight weight;
        QColor color;
    };
    const Case cases[] = {
        { 1, QFont::Normal, VKTInterfaceColor::disabledControlText() },
        { 0, QFont::Bold, VKTInterfaceColor::controlText() },
    };
    for (const Case &c : cases) {
        VKTEntitiesArea *area = install(codes, c.viewMode);
        Platform::TableView *table = area->tableView();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
        const qint64 resultsRow = table->numberOfRows() - 1;
        ASSERT_TRUE(table->isGroupRow(resultsRow)) << c.viewMode;
        Platform::TextFieldCell *entityCell = table->preparedCellAtColumn(0, resultsRow - 1);
        Platform::TextFieldCell *resultsCell = table->preparedCellAtColumn(0, resultsRow);
        ASSERT_NE(resultsCell, nullptr);
        EXPECT_NE(resultsCell, entityCell) << c.viewMode;
        EXPECT_EQ(dynamic_cast<VKTCompactEntityTableCellView *>(resultsCell), nullptr);
        EXPECT_TRUE(resultsCell->image().isNull());
        EXPECT_EQ(resultsCell->stringValue(), area->titleOfResultsRow()) << c.viewMode;
        EXPECT_EQ(resultsCell->font().weight(), c.weight) << c.viewMode;
        EXPECT_EQ(resultsCell->textColor(), c.color) << c.viewMode;
        // The entity rows keep their own cell.
        EXPECT_EQ(table->preparedCellAtColumn(0, 0), entityCell) << c.viewMode;

        // A group header row after an entity row: its title in the same weight, and always
        // the control text colour (only the results row greys in one-column modes).
        if (&c == cases) {
            change([&] {
                auto *group = VKTEntityGroup::insertInManagedObjectContext(context.get());
                group->setName(u"A"_s);
                group->setItemEntityTypeValue(VKTEntityTypeTag);
                group->setIncludedTags({ tagNamed(u"Code 0"_s) });
            });
        }
        area->setGrouping(3);
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            return !area->isLoadingEntities() && shownRows(area).size() == 6;
        })) << c.viewMode
            << shownRows(area).join(u"|"_s).toStdString();
        // A, Code 0, No code group, Code 1, Code 2, results.
        ASSERT_TRUE(table->isGroupRow(2)) << c.viewMode;
        const QString groupTitle
            = table->dataSource()
                  ->objectValueForTableColumn(table, table->tableColumnList()[0].get(), 2)
                  .value<Platform::AttributedString>()
                  .string();
        Platform::TextFieldCell *codeCell = table->preparedCellAtColumn(0, 1);
        Platform::TextFieldCell *headerCell = table->preparedCellAtColumn(0, 2);
        EXPECT_NE(headerCell, codeCell) << c.viewMode;
        EXPECT_TRUE(headerCell->image().isNull()) << c.viewMode;
        EXPECT_EQ(headerCell->stringValue(), groupTitle) << c.viewMode;
        EXPECT_FALSE(groupTitle.isEmpty()) << c.viewMode;
        EXPECT_EQ(headerCell->font().weight(), c.weight) << c.viewMode;
        EXPECT_EQ(headerCell->textColor(), VKTInterfaceColor::controlText()) << c.viewMode;
        EXPECT_EQ(table->preparedCellAtColumn(0, 1), codeCell) << c.viewMode;
        // A double click on the header row opens no field editor.
        const QRect header = table->visualRect(table->model()->index(2, 0));
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, header.center());
        EXPECT_EQ(table->currentEditor(), nullptr) << c.viewMode;
    }
}

// A group header shows its group's attributed title: the group's icon drawn as a picture before
// the name and the member count, in full and one-column modes.
TEST_F(EntitiesAreaTest, AGroupHeaderDrawsTheIconOfItsAttributedTitle)
{
    openProject(3);
    // The query engine learns of the group from a list's context, as in the program.
    install(codes);
    VKTEntityGroup *group = nullptr;
    change([&] {
        group = VKTEntityGroup::insertInManagedObjectContext(context.get());
        group->setName(u"A"_s);
        group->setItemEntityTypeValue(VKTEntityTypeTag);
        group->setIncludedTags({ tagNamed(u"Code 0"_s) });
    });
    const QImage icon = VKTEntityView::iconImageOfEntity(group);
    ASSERT_FALSE(icon.isNull());
    const QColor iconColor = icon.pixelColor(icon.width() / 2, icon.height() / 2);
    for (VKTEntitiesAreaViewMode mode : { 0, 1 }) {
        VKTEntitiesArea *area = install(codes, mode);
        area->setGrouping(3);
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            return !area->isLoadingEntities() && shownRows(area).size() == 6;
        })) << mode
            << shownRows(area).join(u"|"_s).toStdString();
        // The member count comes with the query engine's pass.
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            return shownRows(area)[0] == groupHeader(u"A"_s, 1);
        })) << mode
            << shownRows(area)[0].toStdString();
        Platform::TableView *table = area->tableView();
        const QVariant value
            = area->objectValueForTableColumn(table, table->tableColumnList().front().get(), 0);
        ASSERT_TRUE(value.canConvert<Platform::AttributedString>()) << mode;
        const auto title = value.value<Platform::AttributedString>();
        EXPECT_EQ(
            VKTEntityView::imageOfAttachment(title.attribute(Platform::AttachmentAttributeName, 0)),
            icon)
            << mode;

        // The title's text takes the header's size, as the list's own text does (titles are
        // made at a size of their own).
        Platform::TextFieldCell *header = table->preparedCellAtColumn(0, 0);
        const auto shown = header->objectValue().value<Platform::AttributedString>();
        shown.enumerateAttribute(
            Platform::FontAttributeName, shown.range(), 0,
            [&](const QVariant &font, Platform::Range range, bool &) {
                if (font.isValid())
                    EXPECT_EQ(font.value<Platform::Font>().pointSize(), header->font().pointSizeF())
                        << mode << " at " << range.location;
            });

        // Drawn: the icon's colour where the title begins, not a placeholder glyph.
        const Platform::Rect row = table->rectOfRow(0);
        QImage drawn(int(row.width()), int(row.height()), QImage::Format_ARGB32);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        table->preparedCellAtColumn(0, 0)->drawWithFrame(
            painter, Platform::Rect(0, 0, row.width(), row.height()), nullptr);
        painter.end();
        int iconPixels = 0;
        for (int x = 8; x < 8 + 2 + 16 + 2; ++x) {
            for (int y = 0; y < drawn.height(); ++y) {
                const QColor c = drawn.pixelColor(x, y);
                if (std::abs(c.red() - iconColor.red()) < 24
                    && std::abs(c.green() - iconColor.green()) < 24
                    && std::abs(c.blue() - iconColor.blue()) < 24)
                    ++iconPixels;
            }
        }
        EXPECT_GT(iconPixels, 40) << mode;
    }
}

TEST_F(EntitiesAreaTest, CompactDocumentAndQuotationNumbersShareTheWidestWidth)
{
    openProject(1);
    // Documents 1, 5 and 123; quotations 12:7 and 3:104.
    change([&] {
        QHash<quint64, VKTLayer *> layers;
        for (quint64 number : { 1, 3, 5, 12, 123 }) {
            VKTDocument *document = VKTDocument::insertInManagedObjectContext(context.get());
            document->setNumberValue(number);
            VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context.get());
            layer->setDocument(document);
            layers.insert(number, layer);
        }
        const QByteArray locator(61, '\x01');
        for (auto [document, number] : { std::pair<quint64, quint64> { 12, 7 }, { 3, 104 } }) {
            VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context.get());
            quotation->setNumberValue(number);
            quotation->setLocator(locator);
            quotation->setLayer(layers.value(document));
        }
    });

    VKTEntitiesArea *documentList = install(documents, 1);
    VKTCompactColumnController *compact = compactController(documentList);
    ASSERT_NE(compact, nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return documentList->tableView()->numberOfRows() == 6; }));
    documentList->fitNumberColumn();
    EXPECT_EQ(compact->numberColumnWidth(), widthOfDigits(documentList, 3));
    // Every row gets the common width; the names line up.
    EXPECT_EQ(compactCellAtRow(documentList, 0)->numberWidth(), compact->numberColumnWidth());
    EXPECT_EQ(compactCellAtRow(documentList, 0)->numberObject().toString(), u"1"_s);

    // No row drawn (the list is not shown): no common width, each cell measures its own number.
    window->hide();
    documentList->fitNumberColumn();
    EXPECT_EQ(compact->numberColumnWidth(), 0.0);
    EXPECT_EQ(compactCellAtRow(documentList, 0)->numberWidth(), 0.0);

    VKTEntitiesArea *quotationList = install(quotations, 1);
    compact = compactController(quotationList);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return quotationList->tableView()->numberOfRows() == 3; }));
    quotationList->fitNumberColumn();
    EXPECT_EQ(compact->numberColumnWidth(), widthOfDigits(quotationList, 5));
    EXPECT_EQ(compactCellAtRow(quotationList, 0)->numberObject().toString(), u"3:104"_s);

    // A list of another type drops a width it had.
    VKTEntitiesArea *codeList = install(codes, 1);
    compact = compactController(codeList);
    compact->setNumberColumnWidth(12);
    codeList->fitNumberColumn();
    EXPECT_EQ(compact->numberColumnWidth(), 0.0);
}

// Entities whose content cannot be shown (a text document without text of the current dialect,
// its quotations, a memo without its text) have grey names in the full list and are dimmed in
// the compact one; loadable ones (a PDF document, its quotation, a memo with its text) are not.
TEST_F(EntitiesAreaTest, EntitiesThatCannotBeLoadedShowGreyNames)
{
    openProject(1);
    const VKTResultType memos { 7, 0, 0, 0 };
    change([&] {
        const auto documentWithQuotation = [&](const QString &name, const QString &renderer,
                                               quint64 number) {
            VKTDocument *document = VKTDocument::insertInManagedObjectContext(context.get());
            document->setName(name);
            document->setNumberValue(number);
            document->setRendererType(renderer);
            VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context.get());
            layer->setDocument(document);
            VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context.get());
            quotation->setName(name + u" quotation"_s);
            quotation->setNumberValue(1);
            quotation->setLocator(QByteArray(61, '\x01'));
            quotation->setLayer(layer);
        };
        documentWithQuotation(u"Shown"_s, VKTRendererTypePDF, 1);
        documentWithQuotation(u"Unloadable"_s, VKTRendererTypeText, 2);

        const auto library = VKTModel::libraryManagedObjectContext(context.get());
        auto *text = VKTContent::insertInManagedObjectContext(library.get());
        text->setType(u"com.tavrel.qhtml2"_s);
        auto *handle = VKTContentHandle::insertInManagedObjectContext(library.get());
        handle->setMainContent(text);
        library->processPendingChanges();
        VKTMemo *shown = VKTMemo::insertInManagedObjectContext(context.get());
        shown->setName(u"Shown"_s);
        shown->setContentHandle(handle);
        VKTMemo::insertInManagedObjectContext(context.get())->setName(u"Unloadable"_s);
    });

    const QColor grey = VKTInterfaceColor::calibratedWhite_0_4_alpha_1_0();
    const struct
    {
        const char *name;
        VKTResultType type;
    } lists[] = { { "documents", documents }, { "quotations", quotations }, { "memos", memos } };
    for (const auto &list : lists) {
        for (VKTEntitiesAreaViewMode mode : { 0, 1 }) {
            SCOPED_TRACE(list.name + std::string(mode ? ", compact" : ", full"));
            VKTEntitiesArea *area = install(list.type, mode);
            ASSERT_TRUE(TavrelTest::processEventsUntil(
                [&] { return !area->isLoadingEntities() && area->entities().size() == 2; }));
            Platform::TableView *table = area->tableView();
            const qint64 nameColumn
                = mode ? 0 : area->columnIdentifiers().indexOf(VKTTableColumnName);
            ASSERT_GE(nameColumn, 0);
            for (qsizetype row = 0; row < 2; ++row) {
                const bool unloadable = VKTEntityView::titleForEntity(area->entities().at(row))
                                            .contains(u"Unloadable"_s);
                Platform::TextFieldCell *cell = table->preparedCellAtColumn(nameColumn, row);
                ASSERT_NE(cell, nullptr);
                if (mode) {
                    auto *compact = dynamic_cast<VKTCompactEntityTableCellView *>(cell);
                    ASSERT_NE(compact, nullptr);
                    EXPECT_EQ(compact->isDimmed(), unloadable) << row;
                } else {
                    EXPECT_EQ(cell->textColor() == grey, unloadable) << row;
                }
            }
        }
    }
}

TEST_F(EntitiesAreaTest, ACompactLinkListShowsTitlesReadOnlyAndDoesNotSort)
{
    openProject(1);
    change([&] {
        VKTDocument *document = VKTDocument::insertInManagedObjectContext(context.get());
        document->setNumberValue(1);
        VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context.get());
        layer->setDocument(document);
        VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context.get());
        quotation->setNumberValue(1);
        quotation->setLocator(QByteArray(61, '\x01'));
        quotation->setLayer(layer);
        VKTTagQuotationLink *link
            = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
        link->setSource(tagNamed(u"Code 0"_s));
        link->setTarget(quotation);
    });
    Platform::CapturingDiagnosticsSink sink;
    VKTEntitiesArea *area = install({ 9, 0, 3, 0 }, 1);
    const auto reported = std::count_if(sink.lines().cbegin(), sink.lines().cend(), [](auto &line) {
        return line.message.contains(u"Unsupported entity type"_s);
    });
    EXPECT_EQ(reported, 1);
    Platform::TableView *table = area->tableView();
    ASSERT_EQ(table->numberOfColumns(), 1);
    Platform::TableColumn *column = table->tableColumnList().front().get();
    EXPECT_EQ(column->title(), u"Code Quotation Link"_s);
    EXPECT_FALSE(column->isEditable());
    EXPECT_FALSE(column->sortDescriptorPrototype().has_value());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return table->numberOfRows() == 2; }));
    // The row shows the link's title and paints without a key the link does not answer.
    VKTEntity *link = area->entityAtRow(0);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(compactCellAtRow(area, 0)->nameString(), VKTEntityView::titleForEntity(link));
    EXPECT_FALSE(compactCellAtRow(area, 0)->isNameEditable());
    table->viewport()->repaint();
}

TEST_F(EntitiesAreaTest, ACompactRowKeepsARefusedNameUntilItIsCorrectedOrDiscarded)
{
    openProject(3);
    KitUITest::ScriptedAlertPresenter alerts;
    VKTEntitiesArea *area = install(codes, 1);
    Platform::TableView *table = area->tableView();

    // A name another code bears is refused: the sheet offers "OK" and "Discard Change", the
    // store keeps both names and the editor stays open with what was typed.
    table->editColumn(0, 1, true);
    QLineEdit *editor = table->currentEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText(u"Code 0"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(alerts.openSheets(), 1);
    EXPECT_EQ(alerts.shown.last().buttons, (QStringList { u"OK"_s, u"Discard Change"_s }));
    alerts.finish(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(table->currentEditor(), editor);
    EXPECT_EQ(editor->text(), u"Code 0"_s);
    EXPECT_NE(tagNamed(u"Code 1"_s), nullptr);

    // "Discard Change" closes the editor and the row shows the stored name again.
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(alerts.openSheets(), 1);
    alerts.finish(1);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !table->currentEditor(); }));
    EXPECT_EQ(compactCellAtRow(area, 1)->nameString(), u"Code 1"_s);
    EXPECT_NE(tagNamed(u"Code 0"_s), nullptr);
    EXPECT_NE(tagNamed(u"Code 1"_s), nullptr);
}

TEST_F(EntitiesAreaTest, CompactNumbersOfTheLargestStoredMagnitudeGetTheirWholeWidth)
{
    openProject(1);
    // Numbers far beyond what a store holds come back as its largest number: the common width
    // is that of every digit the row shows.
    change([&] {
        for (quint64 number : { quint64(5), std::numeric_limits<quint64>::max() }) {
            VKTDocument *document = VKTDocument::insertInManagedObjectContext(context.get());
            document->setNumberValue(number);
        }
    });
    VKTEntitiesArea *area = install(documents, 1);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return area->tableView()->numberOfRows() == 3; }));
    area->fitNumberColumn();
    qsizetype widest = 0;
    for (qint64 row : { 0, 1 })
        widest = std::max(widest, compactCellAtRow(area, row)->numberObject().toString().size());
    EXPECT_GE(widest, 10);
    EXPECT_EQ(compactController(area)->numberColumnWidth(), widthOfDigits(area, widest));
}

TEST_F(EntitiesAreaTest, ACompactQuotationKeepsItsMissingNameWhenItsEditorClosesUntouched)
{
    openProject(1);
    VKTQuotation *quotation = nullptr;
    change([&] {
        VKTDocument *document = VKTDocument::insertInManagedObjectContext(context.get());
        document->setNumberValue(1);
        VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context.get());
        layer->setDocument(document);
        quotation = VKTQuotation::insertInManagedObjectContext(context.get());
        quotation->setNumberValue(1);
        quotation->setLocator(QByteArray(61, '\x01'));
        quotation->setLayer(layer);
    });
    VKTEntitiesArea *area = install(quotations, 1);
    Platform::TableView *table = area->tableView();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return table->numberOfRows() == 2; }));
    ASSERT_TRUE(quotation->name().isEmpty());
    const QString shown = quotation->displayName();

    // The editor opens on what the row shows in place of a name; closing it unchanged leaves
    // the quotation without a name of its own.
    table->editColumn(0, 0, true);
    QLineEdit *editor = table->currentEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), shown);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(table->currentEditor(), nullptr);
    EXPECT_TRUE(quotation->name().isEmpty()) << quotation->name().toStdString();

    // A typed name renames it.
    table->editColumn(0, 0, true);
    ASSERT_NE(table->currentEditor(), nullptr);
    table->currentEditor()->setText(u"Named"_s);
    QTest::keyClick(table->currentEditor(), Qt::Key_Return);
    EXPECT_EQ(quotation->name(), u"Named"_s);
}

// --- Interaction and the checked mode ---------------------------------------------------------

namespace {

class CountingListBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

class EntitiesAreaInteractionTest : public EntitiesAreaTest
{
protected:
    void SetUp() override
    {
        EntitiesAreaTest::SetUp();
        Platform::Application::shared().setBeepSink(&beeps);
    }
    void TearDown() override { Platform::Application::shared().setBeepSink(nullptr); }

    // A left click at \a x points into \a row, through the viewport as the user clicks.
    static void clickRow(Platform::TableView *table, qint64 row, double x,
                         Qt::KeyboardModifiers modifiers = {})
    {
        const QRectF rect = table->convertRectToViewport(table->rectOfRow(row));
        const QPoint at(int(rect.left() + x), int(rect.center().y()));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, at);
    }

    // The codes "Code n", fetched into the list's context when no list of codes has them yet.
    QList<VKTEntity *> codesNamed(const QList<int> &numbers) const
    {
        (void)VKTEntity::allWithResultType(codes, context.get());
        QList<VKTEntity *> found;
        for (int number : numbers)
            found.append(tagNamed(u"Code %1"_s.arg(number)));
        return found;
    }

    CountingListBeeps beeps;
};

} // namespace

// The box sits after the 4-point lead of a code without colour: x 4–22 of the row.
TEST_F(EntitiesAreaInteractionTest, CheckedBoxesFollowTheListOrderAndTheSelection)
{
    openProject(5);
    VKTEntitiesArea *area = install(codes, 2);
    Platform::TableView *table = area->tableView();
    ASSERT_GE(table->columnWithIdentifier(VKTTableColumnChecked), 0);
    ASSERT_EQ(table->numberOfRows(), 6); // five codes and the results row

    // Third, then first: the list is in list order.
    clickRow(table, 2, 12);
    clickRow(table, 0, 12);
    EXPECT_EQ(area->checkedEntities(), codesNamed({ 0, 2 }));
    EXPECT_TRUE(area->selectedEntities().isEmpty()); // a box click selects nothing

    // A click on the box of one of three selected rows checks all three.
    area->setSelectedEntities(codesNamed({ 1, 3, 4 }));
    clickRow(table, 3, 12);
    EXPECT_EQ(area->checkedEntities(), codesNamed({ 0, 1, 2, 3, 4 }));
    // Unchecking one of them removes the whole selection, also those checked before.
    area->setSelectedEntities(codesNamed({ 0, 1 }));
    clickRow(table, 1, 12);
    EXPECT_EQ(area->checkedEntities(), codesNamed({ 2, 3, 4 }));
    // A row not selected flips alone.
    clickRow(table, 4, 12);
    EXPECT_EQ(area->checkedEntities(), codesNamed({ 2, 3 }));
    // The results row has no box and changes nothing.
    area->setObjectValueForTableColumn(table, {},
                                       table->tableColumnWithIdentifier(VKTTableColumnChecked), 5);
    EXPECT_EQ(beeps.count, 1);
    EXPECT_EQ(area->checkedEntities(), codesNamed({ 2, 3 }));

    // Space: any selected checked → all unchecked; else all checked; nothing selected beeps.
    table->setFocus();
    area->setSelectedEntities(codesNamed({ 0, 2 }));
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(area->checkedEntities(), codesNamed({ 3 }));
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(area->checkedEntities(), codesNamed({ 0, 2, 3 }));
    area->setSelectedEntities({});
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(beeps.count, 2);

    // A double click on a checked entity of the selection unchecks the selection.
    area->setSelectedEntities(codesNamed({ 0, 1, 2 }));
    const QRectF first = table->convertRectToViewport(table->rectOfRow(0));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {},
                       QPoint(int(first.left() + 60), int(first.center().y())));
    EXPECT_EQ(area->checkedEntities(), codesNamed({ 3 }));

    // The boxes show the list: a deleted code leaves it at the next click.
    EXPECT_EQ(table->preparedCellAtColumn(0, 3)->objectValue(), u"Code 3"_s);
    auto *cell = dynamic_cast<VKTCheckedEntityTableCellView *>(
        table->tableColumnWithIdentifier(VKTTableColumnChecked)->dataCell());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->state(), Platform::CellStateOn);
    table->preparedCellAtColumn(0, 4);
    EXPECT_EQ(cell->state(), Platform::CellStateOff);
}

TEST_F(EntitiesAreaInteractionTest, OneRowOfACodeInTwoGroupsSelectsBothAndMenusActOnTheClick)
{
    openProject(4);
    VKTEntitiesArea *area = install(codes);
    change([&] {
        for (const QString &name : { u"A"_s, u"B"_s }) {
            auto *group = VKTEntityGroup::insertInManagedObjectContext(context.get());
            group->setName(name);
            group->setItemEntityTypeValue(VKTEntityTypeTag);
            group->setIncludedTags({ tagNamed(u"Code 0"_s), tagNamed(u"Code 1"_s) });
        }
    });
    area->setGrouping(3);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !area->isLoadingEntities() && shownRows(area).size() == 10; }));
    Platform::TableView *table = area->tableView();
    // A, Code 0, Code 1, B, Code 0, Code 1, No code group, Code 2, Code 3, results.
    clickRow(table, 1, 60);
    EXPECT_EQ(table->selectedRowIndexes(), (Platform::IndexSet { 1, 4 }));
    EXPECT_EQ(area->selectedEntities(), codesNamed({ 0 }));
    clickRow(table, 5, 60, Qt::ControlModifier);
    EXPECT_EQ(table->selectedRowIndexes(), (Platform::IndexSet { 1, 2, 4, 5 }));
    clickRow(table, 2, 60, Qt::ControlModifier);
    EXPECT_EQ(table->selectedRowIndexes(), (Platform::IndexSet { 1, 4 }));
    // Header rows and the results row select nothing.
    clickRow(table, 3, 60);
    EXPECT_TRUE(table->selectedRowIndexes().isEmpty());
    clickRow(table, 9, 60);
    EXPECT_TRUE(area->selectedEntities().isEmpty());

    // A right click on a selected row acts on the selection, elsewhere on its row alone.
    // A host's menu, parented: one without a parent is deleted when it closes.
    auto *menu = new Platform::Menu(QString(), table);
    menu->addItemWithTitle(u"Item"_s, u"noop:"_s);
    area->setContextMenu(menu);
    area->setSelectedEntities(codesNamed({ 0, 1 }));
    const auto rightClick = [&](qint64 row) {
        const QRectF rect = table->convertRectToViewport(table->rectOfRow(row));
        const QPoint at(int(rect.left() + 60), int(rect.center().y()));
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(table->viewport(), &event);
        const QList<VKTEntity *> entities = area->selectedEntitiesForContextMenu();
        menu->close();
        return entities;
    };
    EXPECT_EQ(rightClick(4), codesNamed({ 0, 1 }));
    EXPECT_EQ(rightClick(3), QList<VKTEntity *>()); // a header row
    area->setGrouping(0);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !area->isLoadingEntities() && shownRows(area).size() == 5; }));
    area->setSelectedEntities(codesNamed({ 0, 1, 2 }));
    EXPECT_EQ(rightClick(3), codesNamed({ 3 }));
    EXPECT_EQ(area->selectedEntities(), codesNamed({ 0, 1, 2 }));
    EXPECT_EQ(rightClick(1), codesNamed({ 0, 1, 2 }));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->rowForPopOver() < 0; }));
    area->setContextMenu(nullptr);
}

// A report tree as text: an entity by its name, a title in quotes, a node with neither as "-",
// child nodes in brackets.
QString reportText(const QList<VKTReportNode> &nodes)
{
    QStringList texts;
    for (const VKTReportNode &node : nodes) {
        QString text = node.entity() ? node.entity()->name()
            : node.title().isEmpty() ? u"-"_s
                                     : u"'%1'"_s.arg(node.title());
        if (!node.childNodes().isEmpty())
            text += u"["_s + reportText(node.childNodes()) + u"]"_s;
        texts.append(text);
    }
    return texts.join(u", "_s);
}

// Code 1 is in groups A and B, Code 3 in none; the selection is set in the order given.
TEST_F(EntitiesAreaInteractionTest, ReportNodesFollowTheGroupsAndTheSelectedRows)
{
    openProject(4);
    VKTEntitiesArea *area = install(codes);
    change([&] {
        codeGroup(u"A"_s, { 0, 1 });
        codeGroup(u"B"_s, { 1, 2 });
    });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));

    const struct
    {
        quint64 grouping;
        QList<int> selected;
        bool selectedOnly;
        QString nodes;
    } cases[] = {
        { 0, { 2, 0 }, true, u"Code 2, Code 0"_s },
        { 0, {}, true, QString() },
        { 0, { 2 }, false, u"Code 0, Code 1, Code 2, Code 3"_s },
        // The selected rows in row order: a group node for every run of rows of one group, each
        // with the selected entities of that run.
        { 3, { 1 }, true, u"A[Code 1], B[Code 1]"_s },
        { 3, { 3, 0, 2 }, true, u"A[Code 0], B[Code 2], -[Code 3]"_s },
        { 3, { 0, 1, 2 }, true, u"A[Code 0, Code 1], B[Code 1, Code 2]"_s },
        { 3, {}, true, QString() },
        { 3, { 1 }, false, u"A[Code 0, Code 1], B[Code 1, Code 2], -[Code 3]"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(u"grouping %1, selected %2, selected only %3"_s.arg(c.grouping)
                         .arg(c.selected.size())
                         .arg(c.selectedOnly)
                         .toStdString());
        area->setGrouping(c.grouping);
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            return !area->isLoadingEntities() && area->usingGroups() == (c.grouping != 0)
                && shownRows(area).size() == (c.grouping == 0 ? 5 : 9);
        }));
        area->setSelectedEntities(codesNamed(c.selected));
        EXPECT_EQ(reportText(area->reportNodes(c.selectedOnly)), c.nodes);
    }
}

// Documents grouped by their kind have groups named by a string; codes grouped by whether they
// are smart have groups of a flag, which no report node can carry.
TEST_F(EntitiesAreaInteractionTest, ReportGroupNodesTakeATitleFromAStringAndNothingFromAFlag)
{
    openProject(2);
    change([&] {
        for (quint64 number : { 1, 2, 3 }) {
            VKTDocument *document = VKTDocument::insertInManagedObjectContext(context.get());
            document->setNumberValue(number);
            document->setName(u"D%1"_s.arg(number));
            document->setRendererType(number == 2 ? VKTRendererTypePDF : VKTRendererTypeText);
        }
    });
    VKTEntitiesArea *documentList = install(documents);
    documentList->setGrouping(7);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !documentList->isLoadingEntities() && documentList->usingGroups(); }));
    EXPECT_EQ(reportText(documentList->reportNodes(false)),
              u"'VKTRendererTypePDF'[D2], 'VKTRendererTypeText'[D1, D3]"_s);

    VKTEntitiesArea *codeList = install(codes);
    codeList->setGrouping(4);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !codeList->isLoadingEntities() && codeList->usingGroups(); }));
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_EQ(reportText(codeList->reportNodes(false)), u"-[Code 0, Code 1]"_s);
    ASSERT_EQ(sink.events().size(), 1);
    EXPECT_TRUE(sink.events()
                    .first()
                    .properties.value(u"AssertMessage"_s)
                    .toString()
                    .contains(u"FAILED ASSERTION: Unsupported case: "_s));
}

// The keys the list takes in each mode: preview mode reports Return and Enter and keeps every
// other character, checked mode checks on space; every other key goes on to the window, which
// sends its command along the chain (deleting is the host's) and beeps when nobody takes it.
TEST_F(EntitiesAreaInteractionTest, KeysGoOnToTheHostUnlessTheModeTakesThem)
{
    openProject(3);
    struct KeyCase
    {
        VKTEntitiesAreaViewMode mode;
        Qt::Key key;
        QString reachesWindow; // the command the window's chain is given, or none
        int doubleClicks;
        int checked; // checked entities after the key
        Qt::KeyboardModifiers modifiers = {};
    };
    const QString back = u"deleteBackward:"_s, forward = u"deleteForward:"_s;
    const QString newline = u"insertNewline:"_s;
    const std::vector<KeyCase> cases {
        { 0, Qt::Key_Backspace, back, 0, 0 },
        { 0, Qt::Key_Delete, forward, 0, 0 },
        { 0, Qt::Key_Return, newline, 0, 0 },
        { 1, Qt::Key_Backspace, back, 0, 0 },
        { 1, Qt::Key_Delete, forward, 0, 0 },
        { 4, Qt::Key_Backspace, back, 0, 0 },
        { 4, Qt::Key_Delete, forward, 0, 0 },
        { 2, Qt::Key_Backspace, back, 0, 0 },
        { 2, Qt::Key_Delete, forward, 0, 0 },
        { 2, Qt::Key_Return, newline, 0, 0 },
        { 2, Qt::Key_Space, {}, 0, 2 },
        { 3, Qt::Key_Backspace, {}, 0, 0 },
        { 3, Qt::Key_Delete, {}, 0, 0 },
        { 3, Qt::Key_Return, {}, 1, 0 },
        { 3, Qt::Key_Enter, {}, 1, 0 },
        { 3, Qt::Key_C, {}, 0, 0 },
        // Keys are told by the key: Ctrl+M and Ctrl+C carry Return's and Enter's characters.
        { 3, Qt::Key_M, {}, 0, 0, Qt::ControlModifier },
        { 3, Qt::Key_C, {}, 0, 0, Qt::ControlModifier },
        { 2, Qt::Key_Space, {}, 0, 2, Qt::ControlModifier },
    };
    struct Opened : RecordingAreaDelegate
    {
        void didDoubleClickEntity(VKTEntitiesArea *, VKTEntity *) override { ++count; }
        int count = 0;
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(u"mode %1, key %2"_s.arg(c.mode)
                         .arg(QKeySequence(c.key | c.modifiers).toString())
                         .toStdString());
        VKTEntitiesArea *area = install(codes, c.mode);
        Opened opened;
        area->setDelegate(&opened);
        QStringList commands;
        for (const QString &selector : { back, forward, newline })
            window->addActionHandler(
                selector, [&commands, selector](QObject *) { commands.append(selector); });
        Platform::TableView *table = area->tableView();
        table->setFocus();
        area->setSelectedEntities(codesNamed({ 0, 2 }));
        const int beepsBefore = beeps.count;
        if (c.modifiers.testFlag(Qt::ControlModifier)) {
            // With the text the window system gives: the control character of the letter.
            const QString text
                = c.key == Qt::Key_Space ? u" "_s : QString(QChar(c.key - Qt::Key_A + 1));
            QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, text);
            QCoreApplication::sendEvent(table, &press);
        } else {
            QTest::keyClick(table, c.key);
        }
        EXPECT_EQ(commands,
                  c.reachesWindow.isEmpty() ? QStringList() : QStringList { c.reachesWindow });
        EXPECT_EQ(opened.count, c.doubleClicks);
        EXPECT_EQ(area->checkedEntities().size(), c.checked);
        EXPECT_EQ(area->selectedEntities(), codesNamed({ 0, 2 }));
        EXPECT_EQ(beeps.count, beepsBefore);
        // Nothing is deleted by the list itself.
        QCoreApplication::processEvents();
        EXPECT_EQ(area->entities().size(), 3);

        // Without a host taking it, a delete key beeps (at the window).
        if (c.reachesWindow == back) {
            window->removeActionHandler(back);
            QTest::keyClick(table, c.key);
            EXPECT_EQ(beeps.count, beepsBefore + 1);
        }
        area->setDelegate(&delegate);
    }

    // Copy without a selection beeps; with one the codes' names are the text.
    VKTEntitiesArea *area = install(codes);
    const int beepsBefore = beeps.count;
    area->copy();
    EXPECT_EQ(beeps.count, beepsBefore + 1);
    area->setSelectedEntities(codesNamed({ 1 }));
    area->copy();
    EXPECT_EQ(Platform::Pasteboard::generalPasteboard()->stringForType(), u"Code 1"_s);
}

TEST_F(EntitiesAreaInteractionTest, CodesDroppedOnADocumentListAreRefused)
{
    openProject(2);
    VKTEntitiesArea *area = install(documents);
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithUniqueName();
    pasteboard->clearContents();
    VKTManagedObjectPasteboardSupport::putEntities(codesNamed({ 0, 1 }), pasteboard);
    EXPECT_EQ(area->validateDrop(pasteboard, -1, false), 0u);
    EXPECT_FALSE(area->acceptDrop(pasteboard, -1, false, {}));

    // The same through the events Qt gives the table's viewport.
    QMimeData data;
    data.setData(Platform::PasteboardTypeRegistry::mimeTypeForType(VKTPasteboardTypeManagedObjects),
                 pasteboard->dataForType(VKTPasteboardTypeManagedObjects));
    const QPoint at(20, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(area->tableView()->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(area->tableView()->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
}

// A folder gives its importable files at any depth; hidden entries, unknown types and the
// second way into a folder through a link are left out, and a link loop ends.
TEST(EntitiesAreaImportableFiles, AFolderGivesItsImportableFilesOnceEach)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(u"sub/deeper"_s));
    ASSERT_TRUE(root.mkpath(u".hiddenFolder"_s));
    const auto write = [&](const QString &path, const QByteArray &content = "plain words\n") {
        QFile file(root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write(u"a.txt"_s);
    write(u".hidden.txt"_s);
    write(u"sub/b.txt"_s);
    write(u"sub/deeper/c.txt"_s);
    write(u".hiddenFolder/d.txt"_s);
    // Neither its name nor its content tells a type that can be imported.
    write(u"sub/unknown.zzqq"_s, QByteArray("\x00\x01\x02\xff\xfe", 5));
    // A link back to the top folder: a loop.
    ASSERT_TRUE(QFile::link(root.path(), root.filePath(u"sub/deeper/loop"_s)));

    QStringList names;
    for (const QUrl &url : VKTEntitiesArea::importableURLsForFilenames({ root.path() }))
        names.append(QDir(root.path()).relativeFilePath(url.toLocalFile()));
    names.sort();
    EXPECT_EQ(names, (QStringList { u"a.txt"_s, u"sub/b.txt"_s, u"sub/deeper/c.txt"_s }));

    // A file stands for itself; paths that do not exist and unknown types go.
    const QList<QUrl> files = VKTEntitiesArea::importableURLsForFilenames(
        { root.filePath(u"a.txt"_s), root.filePath(u"missing.txt"_s),
          root.filePath(u"sub/unknown.zzqq"_s) });
    EXPECT_EQ(files, (QList<QUrl> { QUrl::fromLocalFile(root.filePath(u"a.txt"_s)) }));
    EXPECT_TRUE(VKTEntitiesArea::importableURLsForFilenames({}).isEmpty());
}

// One bad entry in a dropped folder costs only itself: the walk leaves it out and takes the
// folder's other files. Each case builds its folder under a fresh temporary one and says what
// goes onto the drag's pasteboard.
TEST(EntitiesAreaImportableFiles, ABadEntryCostsOnlyItself)
{
    struct Case
    {
        const char *name;
        // Builds the case under \a root: the URLs dragged, or nothing when it cannot be built.
        std::function<std::optional<QList<QUrl>>(const QDir &root)> build;
        QStringList expected; // relative to the root, sorted
    };
    const auto write = [](const QDir &root, const QString &path) {
        QFile file(root.filePath(path));
        return file.open(QIODevice::WriteOnly) && file.write("plain words\n") > 0;
    };
    const auto folderOf = [](const QDir &root) {
        return std::optional(QList<QUrl> { QUrl::fromLocalFile(root.path()) });
    };
    const auto closed = [](const QDir &root) { return root.filePath(u"closed"_s); };
    QStringList many;
    for (int i = 0; i < 10000; ++i)
        many.append(u"many/%1.txt"_s.arg(i, 5, 10, QChar(u'0')));

    // The unreadable folder comes last: where permissions do not stop reading (the superuser)
    // it cannot be made, and the test ends there as skipped.
    const Case cases[] = {
        { "dangling link",
          [&](const QDir &root) -> std::optional<QList<QUrl>> {
              if (!write(root, u"a.txt"_s) || !root.mkpath(u"sub"_s) || !write(root, u"sub/b.txt"_s)
                  || !QFile::link(root.filePath(u"gone.txt"_s), root.filePath(u"sub/link.txt"_s)))
                  return std::nullopt;
              return folderOf(root);
          },
          { u"a.txt"_s, u"sub/b.txt"_s } },
        { "loop of links",
          [&](const QDir &root) -> std::optional<QList<QUrl>> {
              // first.txt -> second.txt -> first.txt, and a link to itself.
              if (!write(root, u"a.txt"_s)
                  || !QFile::link(root.filePath(u"second.txt"_s), root.filePath(u"first.txt"_s))
                  || !QFile::link(root.filePath(u"first.txt"_s), root.filePath(u"second.txt"_s))
                  || !QFile::link(root.filePath(u"self.txt"_s), root.filePath(u"self.txt"_s)))
                  return std::nullopt;
              return folderOf(root);
          },
          { u"a.txt"_s } },
        { "non-file URL beside a file",
          [&](const QDir &root) -> std::optional<QList<QUrl>> {
              if (!write(root, u"a.txt"_s))
                  return std::nullopt;
              return QList<QUrl> { QUrl(u"https://example.org/interview.txt"_s),
                                   QUrl::fromLocalFile(root.filePath(u"a.txt"_s)) };
          },
          { u"a.txt"_s } },
        { "only a non-file URL",
          [&](const QDir &) -> std::optional<QList<QUrl>> {
              return QList<QUrl> { QUrl(u"https://example.org/interview.txt"_s) };
          },
          {} },
        { "10,000 files in one folder",
          [&](const QDir &root) -> std::optional<QList<QUrl>> {
              if (!root.mkpath(u"many"_s))
                  return std::nullopt;
              for (const QString &path : std::as_const(many)) {
                  if (!write(root, path))
                      return std::nullopt;
              }
              return folderOf(root);
          },
          many },
        { "unreadable subfolder",
          [&](const QDir &root) -> std::optional<QList<QUrl>> {
              if (!write(root, u"a.txt"_s) || !root.mkpath(u"closed"_s)
                  || !write(root, u"closed/c.txt"_s) || !root.mkpath(u"open"_s)
                  || !write(root, u"open/b.txt"_s)
                  || !QFile::setPermissions(closed(root), QFileDevice::Permissions()))
                  return std::nullopt;
              return folderOf(root);
          },
          { u"a.txt"_s, u"open/b.txt"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QDir root(dir.path());
        // The temporary folder can be removed again whatever the case did to its permissions.
        const auto reopen = qScopeGuard([&] {
            QFile::setPermissions(closed(root),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        const std::optional<QList<QUrl>> dragged = c.build(root);
        ASSERT_TRUE(dragged.has_value()) << "the case could not be built";
        if (QFileInfo::exists(closed(root)) && QDir(closed(root)).entryList(QDir::Files).size() > 0)
            GTEST_SKIP() << c.name << ": permissions do not stop this user from reading";

        Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithUniqueName();
        pasteboard->clearContents();
        QList<QVariant> objects;
        for (const QUrl &url : *dragged)
            objects.append(QVariant(url));
        ASSERT_TRUE(pasteboard->writeObjects(objects));

        const QList<QUrl> urls = VKTEntitiesArea::importableURLsForFilenames(
            VKTEntitiesDropSupport::filenamesOnPasteboard(pasteboard));
        QStringList names;
        for (const QUrl &url : urls)
            names.append(root.relativeFilePath(url.toLocalFile()));
        // Each once.
        names.sort();
        EXPECT_EQ(names, c.expected);
    }
}

namespace {

// Interview texts at \a paths under \a root; false when one cannot be written.
bool writeInterviews(const QDir &root, const QStringList &paths)
{
    for (const QString &path : paths) {
        QFile file(root.filePath(path));
        if (!file.open(QIODevice::WriteOnly) || file.write("Words of an interview.\n") < 0)
            return false;
    }
    return true;
}

// A drag from another program as Qt hands it to the table's viewport, at \a row's top edge
// (between rows) or its middle (on it); true when the drop was taken.
bool dropOnTable(Platform::TableView *table, QMimeData &data, qint64 row, bool onRow)
{
    const QRectF rect = table->convertRectToViewport(table->rectOfRow(row));
    const QPoint at(int(rect.left() + 30), int(onRow ? rect.center().y() : rect.top() + 1));
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(table->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(table->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(table->viewport(), &drop);
    return drop.isAccepted() && drop.dropAction() != Qt::MoveAction;
}

void putEntitiesAsMime(const QList<VKTEntity *> &entities, QMimeData &data)
{
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithName(u"test drag"_s);
    pasteboard->clearContents();
    VKTManagedObjectPasteboardSupport::putEntities(entities, pasteboard);
    data.setData(Platform::PasteboardTypeRegistry::mimeTypeForType(VKTPasteboardTypeManagedObjects),
                 pasteboard->dataForType(VKTPasteboardTypeManagedObjects));
}

} // namespace

TEST_F(EntitiesAreaInteractionTest, DraggedRowsCarryTheirEntitiesOnceInRowOrder)
{
    openProject(3);
    VKTEntitiesArea *area = install(codes);
    Platform::TableView *table = area->tableView();
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithName(u"test out"_s);
    // Rows 2 and 0, and the results row, which carries nothing.
    ASSERT_TRUE(area->writeRowsWithIndexes(table, Platform::IndexSet { 0, 2, 3 }, pasteboard));
    EXPECT_EQ(pasteboard->stringForType(), u"Code 0\nCode 2"_s);
    EXPECT_EQ(VKTManagedObjectPasteboardSupport::entitiesFromPasteboard(pasteboard, context.get()),
              codesNamed({ 0, 2 }));
    EXPECT_FALSE(area->writeRowsWithIndexes(table, Platform::IndexSet { 3 }, pasteboard));
}

// A selected row pressed and moved with the mouse past the drag distance starts a drag of its
// entity: the drag pasteboard carries it (offscreen, the drag ends at once without a drop).
TEST_F(EntitiesAreaInteractionTest, APressedRowMovedWithTheMouseIsDragged)
{
    openProject(3);
    VKTEntitiesArea *area = install(codes);
    Platform::TableView *table = area->tableView();
    Platform::Pasteboard *drag
        = Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameDrag);
    drag->clearContents();
    area->setSelectedEntities(codesNamed({ 1 }));
    const QRectF rect = table->convertRectToViewport(table->rectOfRow(1));
    const QPoint at(int(rect.left() + 60), int(rect.center().y()));
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, at);
    for (const QPoint &by : { QPoint(2, 1), QPoint(40, 30) }) {
        const QPointF to = at + by;
        QMouseEvent move(QEvent::MouseMove, to, table->viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(table->viewport(), &move);
    }
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, at + QPoint(40, 30));
    EXPECT_EQ(VKTManagedObjectPasteboardSupport::entitiesFromPasteboard(drag, context.get()),
              codesNamed({ 1 }));
    EXPECT_EQ(area->selectedEntities(), codesNamed({ 1 })) << "the drag leaves the selection";
}

// Documents dropped between the rows of a document-group list make a new group of them, whose
// name is then edited; codes, or documents mixed with memos, are refused there.
TEST_F(EntitiesAreaInteractionTest, DocumentsDroppedBetweenGroupRowsMakeAGroupAndEditItsName)
{
    openProject(1);
    QList<VKTEntity *> dropped;
    change([&] {
        for (quint64 number : { 1, 2 }) {
            VKTDocument *document = VKTDocument::insertInManagedObjectContext(context.get());
            document->setNumberValue(number);
            document->setName(u"Interview %1"_s.arg(number));
            dropped.append(document);
        }
        auto *group = VKTEntityGroup::insertInManagedObjectContext(context.get());
        group->setName(u"Existing"_s);
        group->setItemEntityTypeValue(3);
    });
    VKTEntitiesArea *area = install(VKTResultType { 11, 3, 0, 0 });
    area->setEditable(true);
    Platform::TableView *table = area->tableView();
    ASSERT_EQ(table->numberOfRows(), 2); // the group and the results row

    QMimeData codesData;
    putEntitiesAsMime(codesNamed({ 0 }), codesData);
    EXPECT_FALSE(dropOnTable(table, codesData, 0, false));

    QMimeData documentsData;
    putEntitiesAsMime(dropped, documentsData);
    ASSERT_TRUE(dropOnTable(table, documentsData, 0, false));
    // The group is made after the drop has returned.
    EXPECT_EQ(table->numberOfRows(), 2);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return table->numberOfRows() == 3 && table->currentEditor() != nullptr; }));
    ASSERT_EQ(area->selectedEntities().size(), 1);
    auto *group = dynamic_cast<VKTEntityGroup *>(area->selectedEntities().front());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->includedDocuments().size(), 2);
    EXPECT_EQ(table->editedColumn(), table->columnWithIdentifier(VKTTableColumnName));
    table->abortEditing();
}

// A folder dropped on a document list imports the importable files in it and its subfolders,
// leaving out hidden ones and ending at a link loop; a drop of files that cannot be imported is
// refused.
TEST_F(EntitiesAreaInteractionTest, AFolderDroppedOnADocumentListImportsItsFiles)
{
    openProject(1);
    VKTEntitiesArea *area = install(documents);
    Platform::TableView *table = area->tableView();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(u"sub"_s));
    ASSERT_TRUE(writeInterviews(root, { u"one.txt"_s, u"sub/two.txt"_s, u".hidden.txt"_s }));
    QFile binary(root.filePath(u"sub/data.zzqq"_s));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    binary.write(QByteArray("\x00\x01\x02\xff\xfe", 5));
    binary.close();
    ASSERT_TRUE(QFile::link(root.path(), root.filePath(u"sub/loop"_s)));

    QMimeData refused;
    refused.setUrls({ QUrl::fromLocalFile(root.filePath(u"sub/data.zzqq"_s)) });
    EXPECT_FALSE(dropOnTable(table, refused, 0, true));

    QMimeData folder;
    folder.setUrls({ QUrl::fromLocalFile(root.path()) });
    ASSERT_TRUE(dropOnTable(table, folder, 0, true));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !area->isLoadingEntities() && area->entities().size() == 2; },
        std::chrono::milliseconds(20000)));
    QStringList names;
    for (VKTEntity *entity : area->entities())
        names.append(VKTEntityView::titleForEntity(entity));
    names.sort();
    EXPECT_EQ(names, (QStringList { u"one.txt"_s, u"two.txt"_s }));
}

// In preview mode Return reports the first selected entity as double-clicked, and typed letters
// stay in the list; Control-click and Shift-click select as in every mode.
TEST_F(EntitiesAreaInteractionTest, PreviewKeysReportTheFirstSelectedAndKeepLettersInTheList)
{
    openProject(4);
    VKTEntitiesArea *area = install(codes, 3);
    struct Opened : RecordingAreaDelegate
    {
        void didDoubleClickEntity(VKTEntitiesArea *, VKTEntity *entity) override
        {
            opened.append(entity);
        }
        QList<VKTEntity *> opened;
    } opened;
    area->setDelegate(&opened);
    Platform::TableView *table = area->tableView();
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_TRUE(opened.opened.isEmpty());

    clickRow(table, 1, 20);
    clickRow(table, 3, 20, Qt::ShiftModifier);
    EXPECT_EQ(area->selectedEntities(), codesNamed({ 1, 2, 3 }));
    clickRow(table, 2, 20, Qt::ControlModifier);
    EXPECT_EQ(area->selectedEntities(), codesNamed({ 1, 3 }));
    QTest::keyClick(table, Qt::Key_Enter);
    EXPECT_EQ(opened.opened, codesNamed({ 1 }));

    // A letter does not reach type-select, the window or the selection.
    QTest::keyClick(table, Qt::Key_C);
    EXPECT_EQ(area->selectedEntities(), codesNamed({ 1, 3 }));
    area->setDelegate(&delegate);
}

// Checked lists: names are read-only by default and rename once the host makes the list
// editable; highlighted entities grey the others without a bold name; type-select reads the
// names; project lists cannot use the mode.
TEST_F(EntitiesAreaInteractionTest, CheckedNamesHighlightingTypeSelectAndTheProjectList)
{
    openProject(3);
    VKTEntitiesArea *area = install(codes, 2);
    Platform::TableView *table = area->tableView();
    Platform::TableColumn *column = table->tableColumnWithIdentifier(VKTTableColumnChecked);
    ASSERT_NE(column, nullptr);
    EXPECT_FALSE(column->isEditable());
    area->setEditable(true);
    EXPECT_TRUE(column->isEditable());

    area->setHighlightedEntities(codesNamed({ 1 }));
    auto *cell = dynamic_cast<VKTCheckedEntityTableCellView *>(table->preparedCellAtColumn(0, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->isDimmed());
    table->preparedCellAtColumn(0, 1);
    EXPECT_FALSE(cell->isDimmed());
    EXPECT_NE(cell->nameFont().weight(), QFont::Bold);

    table->setFocus();
    table->keyboardSearch(u"code 2"_s);
    EXPECT_EQ(area->selectedEntities(), codesNamed({ 2 }));

    Platform::CapturingDiagnosticsSink sink;
    VKTEntitiesArea *projects = install(VKTResultType { 1, 0, 0, 0 }, 2);
    Platform::TableColumn *projectColumn
        = projects->tableView()->tableColumnWithIdentifier(VKTTableColumnChecked);
    ASSERT_NE(projectColumn, nullptr);
    projects->setEditable(true);
    EXPECT_FALSE(projectColumn->isEditable());
    const auto reported = std::count_if(sink.lines().cbegin(), sink.lines().cend(), [](auto &line) {
        return line.message.contains(u"Unsupported entity type"_s);
    });
    EXPECT_EQ(reported, 1);
}

TEST_F(EntitiesAreaInteractionTest, TheColorColumnsToolTipIsTheColorsName)
{
    openProject(2);
    change([&] {
        VKTColor::createDefaultColorsForManagedObjectContext(context.get());
        static_cast<VKTTag *>(codesNamed({ 0 }).front())
            ->setColor(VKTColor::colorForPreset(2, context.get()));
    });
    VKTEntitiesArea *area = install(codes);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
    Platform::TableView *table = area->tableView();
    Platform::TableColumn *color = table->tableColumnWithIdentifier(VKTTableColumnColor);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(area->toolTipForCell(color, 0), VKTColor::nameForPreset(2));
    EXPECT_EQ(area->toolTipForCell(color, 1), QString()); // no colour
    EXPECT_EQ(area->toolTipForCell(color, 2), QString()); // the results row
    EXPECT_EQ(area->toolTipForCell(table->tableColumnWithIdentifier(VKTTableColumnName), 0),
              QString());
}

// A compact cell's count suffix tells its counts where the pointer rests on it, nowhere else
// in the cell.
TEST_F(EntitiesAreaInteractionTest, TheCompactSuffixsToolTipTellsTheCounts)
{
    openProject(2);
    VKTEntitiesArea *area = install(codes, 1);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
    Platform::TableView *table = area->tableView();
    Platform::TableColumn *compact = table->tableColumnWithIdentifier(VKTTableColumnCompact);
    ASSERT_NE(compact, nullptr);
    auto *cell = dynamic_cast<VKTCompactEntityTableCellView *>(table->preparedCellAtColumn(0, 0));
    ASSERT_NE(cell, nullptr);
    const Platform::Rect frame = table->frameOfCellAtColumn(0, 0);
    const VKTCompactEntityTableCellView::Layout layout = cell->resizeSubviews(frame);
    ASSERT_FALSE(layout.suffixTextField.isNull());
    const QString name = cell->nameString();
    const auto middle = [](const Platform::Rect &r) { return Platform::Point(r.midX(), r.midY()); };
    EXPECT_EQ(area->toolTipForCell(compact, 0, middle(layout.suffixTextField)),
              name + u"\nGroundedness: 0\nDensity: 0"_s);
    EXPECT_EQ(area->toolTipForCell(compact, 0, middle(layout.nameTextField)), QString());
    EXPECT_EQ(area->toolTipForCell(compact, 0), QString());
    // The second row's suffix, asked with the first row's point, is not under it.
    EXPECT_EQ(area->toolTipForCell(compact, 1, middle(layout.suffixTextField)), QString());
}

namespace {

// The windows a project opens entities in, standing in for the real ones: each notes what it
// is asked to show.
class NotingGroupManager : public VKTWindowController, public VKTEntityGroupSelecting
{
public:
    explicit NotingGroupManager(QStringList &shown)
        : VKTWindowController(new Platform::Window)
        , shown(shown)
    { }
    void selectEntityGroups(const QList<Platform::ManagedObject *> &groups) override
    {
        for (Platform::ManagedObject *group : groups)
            shown.append(u"group "_s + static_cast<VKTEntity *>(group)->name());
    }
    QStringList &shown;
};

class NotingProjectWindow : public VKTProjectWindowControlling
{
public:
    explicit NotingProjectWindow(QStringList &shown)
        : shown(shown)
    { }
    QObject *openDocument(VKTDocument *document) override
    {
        shown.append(u"document "_s + document->name());
        return this;
    }
    QStringList &shown;
};

class WindowedProject : public VKTWindowedProjectController
{
public:
    WindowedProject(VKTProjectProxy *proxy, VKTProjectControllerOptions options)
        : VKTWindowedProjectController(proxy, options)
    { }
};

// The lists of a project with windows (its group managers and project window noting what they
// are asked to show).
class WindowedEntitiesAreaTest : public EntitiesAreaInteractionTest
{
protected:
    void SetUp() override
    {
        EntitiesAreaInteractionTest::SetUp();
        VKTProjectWindowKind managers;
        managers.make = [this](VKTWindowedProjectController &,
                               const VKTWindowKindKey &) -> VKTWindowController * {
            return keep(new NotingGroupManager(shown));
        };
        VKTProjectWindowKinds::registerKind("VKTEntityGroupBrowserWindowController", managers);
        VKTProjectWindowKind projectWindows;
        projectWindows.make = [this](VKTWindowedProjectController &,
                                     const VKTWindowKindKey &) -> VKTWindowController * {
            return keep(new NotingProjectWindow(shown));
        };
        VKTProjectWindowKinds::registerKind("VKTProjectWindowControlling", projectWindows);
    }
    void TearDown() override
    {
        if (windowed())
            windowed()->setWindowControllers({});
        for (const QPointer<VKTWindowController> &made : std::as_const(m_made)) {
            if (made && made->isWindowLoaded())
                made->window()->orderOut();
            delete made.data();
        }
        VKTProjectWindowKinds::unregisterKind("VKTEntityGroupBrowserWindowController");
        VKTProjectWindowKinds::unregisterKind("VKTProjectWindowControlling");
        EntitiesAreaInteractionTest::TearDown();
    }

    void openWindowedProject(int tags)
    {
        VKTProjectController::setMaker(
            [](VKTProjectProxy *proxy,
               VKTProjectControllerOptions options) -> VKTProjectController * {
                return new WindowedProject(proxy, options);
            });
        fixture.makeSavedProject(tags);
        controller = fixture.open(VKTProjectControllerOptionSkipPassword);
        VKTProjectController::setMaker({});
        ASSERT_NE(windowed(), nullptr);
        context = controller->managedObjectContext();
        VKTModel::setDataURL(VKTModel::libraryManagedObjectContext(context.get()).get(),
                             fixture.dataURL());
        windowed()->createProjectWindowController();
    }
    VKTWindowedProjectController *windowed() const
    {
        return VKTWindowedProjectController::from(controller.get());
    }
    VKTWindowController *keep(VKTWindowController *made)
    {
        m_made.append(made);
        return made;
    }

    QStringList shown;

private:
    QList<QPointer<VKTWindowController>> m_made;
};

} // namespace

// A right click without a host menu shows the project's items for the entities under the
// click; a double click on a group row opens its group in front, one on the row of the codes in
// no group beeps.
TEST_F(WindowedEntitiesAreaTest, TheProjectGivesTheMenuAndOpensGroupRows)
{
    openWindowedProject(3);
    VKTEntitiesArea *area = install(codes);
    change([&] {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(context.get());
        group->setName(u"A"_s);
        group->setItemEntityTypeValue(VKTEntityTypeTag);
        group->setIncludedTags({ tagNamed(u"Code 0"_s) });
    });
    area->setGrouping(3);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !area->isLoadingEntities() && shownRows(area).size() == 6; }));
    Platform::TableView *table = area->tableView();
    // A, Code 0, No code group, Code 1, Code 2, results.
    const auto pointIn = [&](qint64 row) {
        const QRectF rect = table->convertRectToViewport(table->rectOfRow(row));
        return QPoint(int(rect.left() + 60), int(rect.center().y()));
    };
    shown.clear();
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, pointIn(0));
    EXPECT_EQ(shown, QStringList { u"group A"_s });
    EXPECT_EQ(beeps.count, 0);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, pointIn(2));
    EXPECT_EQ(shown, QStringList { u"group A"_s });
    EXPECT_EQ(beeps.count, 1);

    // A right click on Code 2 while Code 1 is selected: the items for Code 2.
    area->setSelectedEntities(codesNamed({ 1 }));
    const QList<Platform::MenuItem *> expected
        = windowed()->contextMenuItemsForEntities({ tagNamed(u"Code 2"_s) }, 3, area);
    QStringList expectedTitles;
    for (Platform::MenuItem *item : expected)
        expectedTitles.append(item->title());
    qDeleteAll(expected);
    ASSERT_FALSE(expectedTitles.isEmpty());
    QContextMenuEvent event(QContextMenuEvent::Mouse, pointIn(4),
                            table->viewport()->mapToGlobal(pointIn(4)));
    QCoreApplication::sendEvent(table->viewport(), &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction *action : menu->actions())
        titles.append(action->text());
    EXPECT_EQ(titles, expectedTitles);
    EXPECT_EQ(area->selectedEntitiesForContextMenu(), codesNamed({ 2 }));
    EXPECT_EQ(area->selectedEntities(), codesNamed({ 1 }));
    menu->close();
    // The clicked row lasts until the chosen item would have run.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return area->selectedEntitiesForContextMenu().isEmpty(); }));
}

// The follow-link button at the right end of a group header row opens the group in front in
// the one-column modes, and only there; a press on it selects nothing, and the header of the codes
// in no group has nothing to open (and no beep).
TEST_F(WindowedEntitiesAreaTest, TheFollowLinkButtonOfAHeaderOpensItsGroupInOneColumnModes)
{
    openWindowedProject(3);
    install(codes);
    change([&] {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(context.get());
        group->setName(u"A"_s);
        group->setItemEntityTypeValue(VKTEntityTypeTag);
        group->setIncludedTags({ tagNamed(u"Code 0"_s) });
    });
    struct Case
    {
        VKTEntitiesAreaViewMode viewMode;
        bool button;
    };
    for (const Case &c : { Case { 0, false }, Case { 1, true }, Case { 2, true }, Case { 3, true },
                           Case { 4, false } }) {
        VKTEntitiesArea *area = install(codes, c.viewMode);
        area->setGrouping(3);
        // A, Code 0, No code group, Code 1, Code 2, results.
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            return !area->isLoadingEntities() && shownRows(area).size() == 6;
        })) << c.viewMode;
        Platform::TableView *table = area->tableView();
        // The middle of the button: 28 points left of the row's right end, 10 in.
        const auto buttonOf = [&](qint64 row) {
            const QRectF rect = table->convertRectToViewport(table->rectOfRow(row));
            return QPoint(int(rect.right() - 18), int(rect.top() + 8));
        };
        shown.clear();
        beeps.count = 0;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, buttonOf(0));
        EXPECT_EQ(shown, c.button ? QStringList { u"group A"_s } : QStringList {}) << c.viewMode;
        EXPECT_TRUE(table->selectedRowIndexes().isEmpty()) << c.viewMode;
        if (c.button) {
            // The button leaves the list's selection as it was.
            area->setSelectedEntities({ tagNamed(u"Code 1"_s) });
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, buttonOf(0));
            EXPECT_EQ(shown.size(), 2) << c.viewMode;
            EXPECT_EQ(area->selectedEntities(), QList<VKTEntity *> { tagNamed(u"Code 1"_s) })
                << c.viewMode;
            EXPECT_EQ(table->selectedRowIndexes(), Platform::IndexSet(3)) << c.viewMode;
            area->setSelectedEntities({});
            shown.removeLast();
        }
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, buttonOf(2));
        EXPECT_EQ(shown.size(), c.button ? 1 : 0) << c.viewMode;
        EXPECT_EQ(beeps.count, 0) << c.viewMode;
        // Pressed on the button and let go on the title: no click.
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, buttonOf(0));
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, QPoint(20, buttonOf(0).y()));
        EXPECT_EQ(shown.size(), c.button ? 1 : 0) << c.viewMode;
        // The cell that draws the header says where its button is.
        auto *header = dynamic_cast<VKTEntitiesGroupCell *>(table->preparedCellAtColumn(0, 0));
        ASSERT_NE(header, nullptr) << c.viewMode;
        const Platform::Rect row = table->rectOfRow(0);
        EXPECT_EQ(header->followLinkButtonRectForBounds(row),
                  c.button ? Platform::Rect(row.maxX() - 28, row.minY(), 20, 18)
                           : Platform::Rect::null())
            << c.viewMode;
    }
}

// One file dropped on a document list becomes a document that is selected and opened in front,
// with a conversion report shown at the time brought to the front above it (a report the user
// closed stays closed); two files become two documents, selected and opened in no window.
TEST_F(WindowedEntitiesAreaTest, OneDroppedFileOpensItsDocumentInFront)
{
    openWindowedProject(1);
    VKTEntitiesArea *area = install(documents);
    Platform::TableView *table = area->tableView();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir root(dir.path());
    ASSERT_TRUE(
        writeInterviews(root, { u"one.txt"_s, u"two.txt"_s, u"three.txt"_s, u"four.txt"_s }));
    shown.clear();
    // A conversion report shown from an earlier import, behind the list's window.
    VKTErrorPresentation::presentConversionReport(Platform::Error(
        u"VKTErrorDomain"_s, 142,
        { { Platform::LocalizedDescriptionKey, u"Some files were not converted"_s },
          { VKTConversionSummaryKey,
            QVariantList { QVariantMap { { u"title"_s, u"old.rtf"_s },
                                         { u"errorDescription"_s, u"No converter"_s },
                                         { u"status"_s, 3 } } } } }));
    VKTConversionReportWindowController *report
        = VKTErrorPresentation::conversionReportWindowController();
    ASSERT_NE(report, nullptr);
    const auto closeReport = qScopeGuard([report] { report->close(); });
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return Platform::Application::shared().keyWindow() == window.get(); }));
    QMimeData one;
    one.setUrls({ QUrl::fromLocalFile(root.filePath(u"one.txt"_s)) });
    ASSERT_TRUE(dropOnTable(table, one, 0, true));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !shown.isEmpty(); },
                                               std::chrono::milliseconds(20000)));
    EXPECT_EQ(shown, QStringList { u"document one.txt"_s });
    // The report comes to the front above the opened document.
    EXPECT_TRUE(report->window()->isVisible());
    EXPECT_EQ(Platform::Application::shared().keyWindow(), report->window());
    ASSERT_EQ(area->selectedEntities().size(), 1);
    EXPECT_EQ(VKTEntityView::titleForEntity(area->selectedEntities().front()), u"one.txt"_s);

    shown.clear();
    QMimeData two;
    two.setUrls({ QUrl::fromLocalFile(root.filePath(u"two.txt"_s)),
                  QUrl::fromLocalFile(root.filePath(u"three.txt"_s)) });
    ASSERT_TRUE(dropOnTable(table, two, 0, true));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !area->isLoadingEntities() && area->selectedEntities().size() == 2; },
        std::chrono::milliseconds(20000)));
    // Each dropped file once.
    QStringList names;
    for (VKTEntity *entity : area->entities())
        names.append(VKTEntityView::titleForEntity(entity));
    names.sort();
    EXPECT_EQ(names, (QStringList { u"one.txt"_s, u"three.txt"_s, u"two.txt"_s }));
    EXPECT_TRUE(shown.isEmpty());

    // A report the user closed stays closed when the next dropped file opens.
    report->close();
    QMimeData four;
    four.setUrls({ QUrl::fromLocalFile(root.filePath(u"four.txt"_s)) });
    ASSERT_TRUE(dropOnTable(table, four, 0, true));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !shown.isEmpty(); },
                                               std::chrono::milliseconds(20000)));
    EXPECT_EQ(shown, QStringList { u"document four.txt"_s });
    EXPECT_FALSE(report->window()->isVisible());
    EXPECT_NE(Platform::Application::shared().keyWindow(), report->window());
}

namespace {

class HeldModifiers : public Platform::ModifierSource
{
public:
    Platform::ModifierFlags currentModifierFlags() const override { return flags; }
    Platform::ModifierFlags flags;
};

class EditCommentItem : public Platform::UserInterfaceItem
{
public:
    QString action() const override { return u"editComment:"_s; }
};

} // namespace

// A preview whose view goes with the widget tree it stands in outlives it: the view's own events
// while it is destroyed (its children leaving, its destruction) reach the preview's filter when
// it is a plain widget already, and must not be read as the view's (the sanitizer build sees
// it). A view made again takes clicks.
TEST_F(EntitiesAreaTest, APreviewOutlivesTheTreeThatDeletesItsView)
{
    openProject(1);
    class Counting : public VKTEntityTitlePreviewAreaDelegate
    {
    public:
        bool entityPreviewAreaWasClickedWithEvent(VKTEntityTitlePreviewArea *,
                                                  QMouseEvent *) override
        {
            ++clicks;
            return true;
        }
        int clicks = 0;
    } counting;
    VKTEntityTitlePreviewArea preview(controller.get(), false, false, false, false,
                                      QColor(Qt::white));
    preview.setDelegate(&counting);
    preview.setEntity(tagNamed(u"Code 0"_s));
    const auto showInTree = [&preview] {
        auto tree = std::make_unique<QWidget>();
        preview.view()->setParent(tree.get());
        preview.view()->setGeometry(0, 0, 200, 60);
        tree->resize(200, 60);
        tree->show();
        return tree;
    };
    auto tree = showInTree();
    QTest::mouseClick(preview.view(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(preview.view(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(counting.clicks, 1) << "only the left button asks";

    tree.reset();
    EXPECT_FALSE(preview.isViewLoaded());
    tree = showInTree();
    EXPECT_EQ(preview.titleLabel()->text(), VKTEntityView::titleForEntity(tagNamed(u"Code 0"_s)));
    QTest::mouseClick(preview.view(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(counting.clicks, 2);
}

// A preview shows its entity as it is now: a rename reaches its title once the context reports
// it; an entity no longer shown is no longer followed.
TEST_F(EntitiesAreaTest, APreviewFollowsItsEntitysChanges)
{
    openProject(2);
    install(codes);
    VKTEntityTitlePreviewArea preview(controller.get(), false, false, false, false,
                                      QColor(Qt::white));
    VKTTag *first = tagNamed(u"Code 0"_s);
    VKTTag *second = tagNamed(u"Code 1"_s);
    ASSERT_TRUE(first && second);
    preview.setEntity(first);
    preview.view();
    const auto rename = [&](VKTTag *tag, const QString &name) {
        tag->setName(name);
        controller->managedObjectContext()->processPendingChanges();
    };
    rename(first, u"Coping"_s);
    EXPECT_EQ(preview.titleLabel()->text(), VKTEntityView::titleForEntity(first));
    EXPECT_TRUE(preview.titleLabel()->text().contains(u"Coping"_s));

    preview.setEntity(second);
    rename(first, u"Family"_s);
    EXPECT_EQ(preview.titleLabel()->text(), VKTEntityView::titleForEntity(second));
    rename(second, u"Work"_s);
    EXPECT_TRUE(preview.titleLabel()->text().contains(u"Work"_s));
}

// Preview rows are widgets from the table's pool, one per row shown: the title strip of the first
// row starts a point above it; a click into a preview selects its entity, Control toggles it
// (in front of the selection), Shift selects from the first selected row to the clicked one.
TEST_F(EntitiesAreaInteractionTest, PreviewRowsArePooledAndClicksSelect)
{
    openProject(30);
    VKTEntitiesArea *area = install(codes, 3);
    Platform::TableView *table = area->tableView();
    ASSERT_TRUE(table->usesViewPool());
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([table] { return table->numberOfPlacedViews() > 0; }));
    const auto cellOfRow = [table](qint64 row) {
        return qobject_cast<VKTPreviewCellView *>(table->viewAtColumn(0, row, true));
    };
    VKTPreviewCellView *first = cellOfRow(0);
    VKTPreviewCellView *second = cellOfRow(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->previewArea()->entity(), area->entityAtRow(0));
    EXPECT_EQ(first->titleStrip()->geometry().top(), -1);
    EXPECT_EQ(second->titleStrip()->geometry().top(), 0);
    EXPECT_EQ(first->titleField()->text(), VKTEntityView::titleForEntity(area->entityAtRow(0)));

    // Refreshing a row that keeps its entity reloads no preview.
    const quint64 changes = first->previewArea()->numberOfEntityChanges();
    area->updateViewsInColumn(VKTTableColumnPreview);
    EXPECT_EQ(first->previewArea()->numberOfEntityChanges(), changes);

    HeldModifiers held;
    Platform::ModifierSource::setCurrent(&held);
    const auto clickPreview = [&](qint64 row) {
        VKTPreviewCellView *cell = cellOfRow(row);
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell->previewArea()->view(), Qt::LeftButton, {}, QPoint(30, 30));
    };
    const QList<VKTEntity *> rows { area->entityAtRow(0), area->entityAtRow(1),
                                    area->entityAtRow(2) };
    clickPreview(1);
    EXPECT_EQ(area->selectedEntities(), QList<VKTEntity *> { rows[1] });
    held.flags = Platform::ModifierFlag::Command;
    clickPreview(0);
    EXPECT_EQ(area->selectedEntities(), (QList<VKTEntity *> { rows[0], rows[1] }));
    clickPreview(1);
    EXPECT_EQ(area->selectedEntities(), QList<VKTEntity *> { rows[0] });
    held.flags = Platform::ModifierFlag::Shift;
    clickPreview(2);
    EXPECT_EQ(area->selectedEntities(), rows);
    area->setSelectedEntities({});
    clickPreview(1);
    EXPECT_TRUE(area->selectedEntities().isEmpty());
    Platform::ModifierSource::setCurrent(nullptr);

    // Scrolled to the end, the pool holds no more widgets than twice the rows shown.
    const qint64 shown = table->viewport()->height() / 110 + 2;
    for (qint64 row = 0; row < table->numberOfRows(); row += 2) {
        table->scrollRowToVisible(row);
        table->viewport()->repaint();
    }
    EXPECT_LE(table->numberOfPooledViews(), 2 * shown);
    EXPECT_LE(table->numberOfPlacedViews(), shown);
}

// The preview column sorts documents by number, quotations by their sortable object, memos and
// codes by name, links not at all.
TEST_F(EntitiesAreaTest, PreviewColumnSortsByTheKeyOfItsEntityType)
{
    openProject(1);
    struct Case
    {
        VKTResultType type;
        QString key;
    };
    const Case cases[] = {
        { documents, u"number"_s },    { quotations, u"sortableObject"_s },
        { { 7, 0, 0, 0 }, u"name"_s }, { codes, u"name"_s },
        { { 9, 0, 3, 0 }, QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.entityType);
        VKTEntitiesArea list(c.type, controller.get(), 3, true, false, {});
        VKTEntitiesColumnController *preview
            = list.columnControllerForColumnIdentifier(VKTTableColumnPreview);
        ASSERT_NE(preview, nullptr);
        const auto descriptor = preview->sortDescriptorAscending(false);
        EXPECT_EQ(descriptor ? descriptor->key() : QString(), c.key);
        if (descriptor)
            EXPECT_FALSE(descriptor->ascending());
    }
}

// "Edit Comment…" opens the comment popover of the one selected entity, from the installed
// maker; several entities, none, or no maker leave it disabled.
TEST_F(EntitiesAreaInteractionTest, EditCommentOpensThePopoverOfTheOneSelectedEntity)
{
    openProject(3);
    VKTEntitiesArea *area = install(codes);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !area->isLoadingEntities(); }));
    EditCommentItem item;
    area->setSelectedEntities(codesNamed({ 0 }));
    EXPECT_FALSE(area->validateUserInterfaceItem(item)) << "no popover maker";

    QList<VKTEntity *> asked;
    Platform::ViewController content;
    content.setView(new Platform::View);
    VKTEntitiesArea::setCommentPopoverMaker(
        [&](VKTEntity *entity, VKTProjectController *) -> std::unique_ptr<VKTPopoverController> {
            asked.append(entity);
            return VKTPopoverController::make(&content);
        });
    const struct
    {
        QList<int> selected;
        bool enabled;
    } cases[] = { { { 0 }, true }, { { 0, 1 }, false }, { {}, false } };
    for (const auto &c : cases) {
        area->setSelectedEntities(codesNamed(c.selected));
        EXPECT_EQ(area->validateUserInterfaceItem(item), c.enabled) << c.selected.size();
    }
    area->setSelectedEntities(codesNamed({ 1 }));
    ASSERT_TRUE(area->performAction(u"editComment:"_s, nullptr));
    EXPECT_EQ(asked, codesNamed({ 1 }));
    ASSERT_TRUE(area->popoverController());
    EXPECT_TRUE(area->popoverController()->popover());
    area->popoverController()->disposePopover();
    VKTEntitiesArea::setCommentPopoverMaker({});
}

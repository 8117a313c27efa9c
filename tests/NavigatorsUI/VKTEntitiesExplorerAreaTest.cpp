// The project explorer over a real project opened headless, in a window: the project row
// expanded with its nine kind items, the code forest's placeholder, children computed only for
// the rows shown, rows found by object, refreshes coalesced and renewing only the lists that
// changed (a renamed code moves with its selection), the pause of delayed invocations while an
// item opens, and blocks that wait for the rows of a change.

#include "TestSupport/TavrelTest.h"
#include "TestSupport/TestEnvironment.h"

#include "../ProjectController/ProjectControllerFixture.h"

#include "Areas/VKTAreaHost.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "NavigatorsUI/VKTEntitiesExplorerArea.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/OutlineView.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/IndexSet.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTQueryModelHooks.h"

#include "EditingActions/VKTDropAction.h"
#include "EntityListsUI/VKTCompactEntityTableCellView.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "ProjectControllerUI/VKTPopoverController.h"
#include "Query/VKTEntityGroup+VKTQueries.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTest>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

namespace Kinds = VKTEntitiesExplorerKindItems;

class CountingBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

class RecordingDelegate : public VKTEntitiesExplorerAreaDelegate
{
public:
    void entitiesExplorerAreaDidDoubleClickEntity(VKTEntitiesExplorerArea *,
                                                  VKTEntity *entity) override
    {
        doubleClicked.append(entity);
    }
    QList<VKTEntity *> doubleClicked;
};

class EntitiesExplorerAreaTest : public ::testing::Test
{
protected:
    void TearDown() override { Platform::Application::shared().setBeepSink(nullptr); }

    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        fixture.makeSavedProject(0);
        controller = fixture.open();
        ASSERT_NE(controller, nullptr);
        context = controller->managedObjectContext();
        // Imports write below the data folder, named through the library context.
        VKTModel::setDataURL(VKTModel::libraryManagedObjectContext(context.get()).get(),
                             fixture.dataURL());
    }

    VKTEntitiesExplorerArea *install(VKTEntitiesExplorerViewMode mode)
    {
        auto *area = new VKTEntitiesExplorerArea(controller.get(), mode, false, false);
        area->setAllowsMultipleSelectedEntities(true);
        window = std::make_unique<Platform::Window>();
        host = new VKTAreaHost(QRect(0, 0, 300, 500));
        window->setContentView(host);
        window->resize(300, 500);
        host->setArea(area);
        window->show();
        EXPECT_TRUE(TavrelTest::processEventsUntil([area] { return area->outlineView(); }));
        tester = std::make_unique<QAbstractItemModelTester>(
            area->outlineView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return area;
    }

    // A code of the project, made as the creation action makes it.
    VKTTag *addCode(const QString &name)
    {
        VKTTag *tag = nullptr;
        context->performAndWait([&] {
            tag = VKTTag::insertInManagedObjectContext(context.get());
            tag->setName(name);
            tag->setProject(controller->project());
            context->processPendingChanges();
        });
        return tag;
    }
    // \a source is shown below \a target.
    void link(VKTTag *source, VKTTag *target)
    {
        context->performAndWait([&] {
            auto *relation = VKTRelation::insertInManagedObjectContext(context.get());
            relation->setName(u"is part of"_s);
            relation->setRelationTypeValue(VKTRelationTypeTagTag);
            auto *stored = VKTTagTagLink::insertInManagedObjectContext(context.get());
            stored->setSource(source);
            stored->setTarget(target);
            stored->setRelation(relation);
            context->processPendingChanges();
        });
    }
    void rename(VKTTag *tag, const QString &name)
    {
        context->performAndWait([&] {
            tag->setName(name);
            context->processPendingChanges();
        });
    }
    // Pumps until the scheduled refresh has run.
    static bool refreshed(VKTEntitiesExplorerArea *area)
    {
        return TavrelTest::processEventsUntil([area] { return !area->isUpdateScheduled(); });
    }
    static QStringList shownRows(VKTEntitiesExplorerArea *area)
    {
        QStringList rows;
        for (qint64 row = 0; row < area->outlineView()->numberOfRows(); ++row)
            rows.append(area->tree().titleOfObject(area->itemAtRow(row)->representedObject()));
        return rows;
    }
    VKTEntitiesExplorerItem *codesItem(VKTEntitiesExplorerArea *area) const
    {
        return area->itemAtRow(area->rowForObject(Kinds::tags));
    }

    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    std::shared_ptr<VKTManagedObjectContext> context;
    std::unique_ptr<Platform::Window> window;
    QPointer<VKTAreaHost> host;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(EntitiesExplorerAreaTest, NeedsAProjectController)
{
    EXPECT_EQ(TavrelTest::reasonOf([] { VKTEntitiesExplorerArea area(nullptr, 0, false, false); }),
              u"Invalid parameter not satisfying: projectController"_s);
}

TEST_F(EntitiesExplorerAreaTest, AnEmptyProjectShowsItsRowExpandedWithTheNineKindItems)
{
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeProject);
    EXPECT_EQ(shownRows(area),
              (QStringList { u"Interviews"_s, u"Documents (0)"_s, u"Codes (0)"_s, u"Memos (0)"_s,
                             u"Networks (0)"_s, u"Document Groups (0)"_s, u"Code Groups (0)"_s,
                             u"Memo Groups (0)"_s, u"Network Groups (0)"_s,
                             u"Multimedia Transcripts (0)"_s }));
    EXPECT_TRUE(area->outlineView()->isItemExpanded(area->itemAtRow(0)));
    EXPECT_FALSE(area->isPlaceholderShown());
    EXPECT_FALSE(area->outlineView()->isExpandable(codesItem(area)));
}

TEST_F(EntitiesExplorerAreaTest, TheCodeForestShowsItsPlaceholderUntilTheFirstCode)
{
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeCodeForest);
    EXPECT_TRUE(area->isPlaceholderShown());
    EXPECT_TRUE(area->isEmpty());
    addCode(u"First"_s);
    ASSERT_TRUE(refreshed(area));
    EXPECT_FALSE(area->isPlaceholderShown());
    EXPECT_EQ(shownRows(area), QStringList { u"First"_s });
}

// Asking whether a row can be expanded computes that row's children, and only rows shown are
// asked: the codes below a collapsed item keep their children uncomputed and have no row.
TEST_F(EntitiesExplorerAreaTest, ChildrenAreComputedForTheRowsShownOnly)
{
    VKTTag *a = addCode(u"Alpha"_s);
    addCode(u"Beta"_s);
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeProject);
    VKTEntitiesExplorerItem *codes = codesItem(area);
    ASSERT_NE(codes, nullptr);
    // Drawing the row asks whether it can be expanded.
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([codes] { return codes->childItems().has_value(); }));
    ASSERT_EQ(codes->childItems()->size(), 2);
    for (const auto &code : *codes->childItems())
        EXPECT_FALSE(code->childItems().has_value());
    EXPECT_EQ(area->rowForObject(Platform::objectVariant(a)), -1) << "inside a collapsed item";

    area->outlineView()->expandItem(codes);
    const qint64 row = area->rowForObject(Platform::objectVariant(a));
    EXPECT_EQ(row, area->rowForObject(Kinds::tags) + 1);
    VKTEntitiesExplorerItem *shown = area->itemAtRow(row);
    EXPECT_TRUE(
        TavrelTest::processEventsUntil([shown] { return shown->childItems().has_value(); }));
    EXPECT_EQ(shownRows(area)[row + 1], u"Beta"_s);
}

// Two equal search texts schedule one refresh; a rename renews the codes' list only, and the
// renamed code's row moves to its place with its selection and the same item.
TEST_F(EntitiesExplorerAreaTest, RefreshesAreCoalescedAndKeepTheItemsOfChangedLists)
{
    VKTTag *a = addCode(u"Alpha"_s);
    addCode(u"Beta"_s);
    addCode(u"Gamma"_s);
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeProject);
    ASSERT_TRUE(refreshed(area));
    area->outlineView()->expandItem(codesItem(area));

    const int before = area->numberOfRefreshes();
    area->setSearchString(u"a"_s);
    area->setSearchString(u"a"_s);
    ASSERT_TRUE(refreshed(area));
    EXPECT_EQ(area->numberOfRefreshes(), before + 1);
    area->setSearchString({});
    ASSERT_TRUE(refreshed(area));

    const qint64 row = area->rowForObject(Platform::objectVariant(a));
    VKTEntitiesExplorerItem *item = area->itemAtRow(row);
    area->outlineView()->selectRowIndexes(Platform::IndexSet(row), false);
    rename(a, u"Zeta"_s);
    ASSERT_TRUE(refreshed(area));
    const qint64 moved = area->rowForObject(Platform::objectVariant(a));
    EXPECT_EQ(moved, row + 2);
    EXPECT_EQ(area->itemAtRow(moved), item) << "the same item in its new place";
    EXPECT_EQ(area->outlineView()->selectedItems(), QList<void *> { item });
    EXPECT_TRUE(area->outlineView()->isItemExpanded(codesItem(area)));
    EXPECT_EQ(shownRows(area).mid(row - 1, 4),
              (QStringList { u"Codes (3)"_s, u"Beta"_s, u"Gamma"_s, u"Zeta"_s }));
}

// In the code forest the codes are the roots: across refreshes an opened code keeps its item
// and stays open when it is renamed and moves, the selected code stays selected, and a deleted
// code's row goes without taking another's item.
TEST_F(EntitiesExplorerAreaTest, CodeForestRootsKeepTheirItemsOpeningAndSelection)
{
    VKTTag *a = addCode(u"Alpha"_s);
    VKTTag *b = addCode(u"Beta"_s);
    VKTTag *c = addCode(u"Gamma"_s);
    VKTTag *d = addCode(u"Delta"_s);
    link(b, a);
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeCodeForest);
    Platform::OutlineView *outline = area->outlineView();
    ASSERT_TRUE(refreshed(area));
    const auto itemOf = [&](VKTTag *code) {
        return area->itemAtRow(area->rowForObject(Platform::objectVariant(code)));
    };
    VKTEntitiesExplorerItem *opened = itemOf(a);
    VKTEntitiesExplorerItem *selected = itemOf(c);
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(selected, nullptr);
    outline->expandItem(opened);
    ASSERT_TRUE(outline->isItemExpanded(opened));
    outline->selectRowIndexes(Platform::IndexSet(outline->rowForItem(selected)), false);

    rename(a, u"Zeta"_s);
    context->performAndWait([&] {
        context->deleteObject(d);
        context->processPendingChanges();
    });
    ASSERT_TRUE(refreshed(area));
    EXPECT_EQ(area->rowForObject(Platform::objectVariant(d)), -1);
    EXPECT_EQ(itemOf(a), opened) << "the renamed code keeps its item";
    EXPECT_TRUE(outline->isItemExpanded(opened)) << "and stays open";
    EXPECT_EQ(itemOf(c), selected);
    EXPECT_EQ(outline->selectedItems(), QList<void *> { selected });
    const QStringList rows = shownRows(area);
    EXPECT_EQ(rows.indexOf(u"Zeta"_s), rows.size() - 2) << rows.join(u", ").toStdString();
    EXPECT_EQ(rows.last(), u"Beta"_s) << "the open code's link row below it";
}

// Opening an item holds the refresh scheduled meanwhile back for a second.
TEST_F(EntitiesExplorerAreaTest, ExpandingAnItemPausesTheDelayedRefresh)
{
    addCode(u"Alpha"_s);
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeProject);
    ASSERT_TRUE(refreshed(area));
    ASSERT_TRUE(TavrelTest::processEventsUntil([] { return !WZDelayedInvocationIsPauseActive(); }));

    area->outlineView()->expandItem(codesItem(area));
    EXPECT_TRUE(WZDelayedInvocationIsPauseActive());
    const int before = area->numberOfRefreshes();
    QElapsedTimer clock;
    clock.start();
    area->setSearchString(u"Al"_s);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(area->numberOfRefreshes(), before) << "held back during the pause";
    ASSERT_TRUE(refreshed(area));
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(area->numberOfRefreshes(), before + 1);

    ASSERT_TRUE(TavrelTest::processEventsUntil([] { return !WZDelayedInvocationIsPauseActive(); }));
    area->outlineView()->collapseItem(codesItem(area));
    EXPECT_TRUE(WZDelayedInvocationIsPauseActive());
}

// A change of the context raises the loading state until the refresh that shows it: a block
// handed over meanwhile finds the new code's row.
TEST_F(EntitiesExplorerAreaTest, BlocksAfterLoadingWaitForTheRowsOfAChange)
{
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeCodeForest);
    ASSERT_TRUE(refreshed(area));
    bool ran = false;
    area->performAfterLoading([&] { ran = true; });
    EXPECT_TRUE(ran) << "nothing loading: at once";

    VKTTag *code = addCode(u"New"_s);
    EXPECT_TRUE(area->isLoadingEntities());
    qint64 rowSeen = -2;
    area->performAfterLoading([&] { rowSeen = area->rowForObject(Platform::objectVariant(code)); });
    EXPECT_EQ(rowSeen, -2);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return rowSeen != -2; }));
    EXPECT_EQ(rowSeen, 0);
    EXPECT_FALSE(area->isLoadingEntities());
    EXPECT_EQ(TavrelTest::reasonOf([area] { area->performAfterLoading({}); }),
              u"Invalid parameter not satisfying: block"_s);
}

// The counts beside the kind rows are the model's at the change, not at the refresh: while the
// refresh is held back (an expansion's pause), the rows shown are drawn again with the new
// count, as the project pane counts at once.
TEST_F(EntitiesExplorerAreaTest, KindCountsAreDrawnAtTheChangeBeforeTheRefresh)
{
    struct PaintCounter : QObject
    {
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
        int count = 0;
    } paints;
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeProject);
    ASSERT_TRUE(refreshed(area));
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([area] { return area->outlineView()->isVisible(); }));
    QCoreApplication::processEvents();
    area->outlineView()->viewport()->installEventFilter(&paints);
    WZDelayedInvocationIncreasePauseCount();
    const auto resume = qScopeGuard([] { WZDelayedInvocationDecreasePauseCount(); });
    addCode(u"Alpha"_s);
    ASSERT_TRUE(area->isUpdateScheduled());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return paints.count > 0; }))
        << "the rows shown are not drawn again until the refresh";
    EXPECT_TRUE(area->isUpdateScheduled()) << "the refresh still waits";
    EXPECT_EQ(area->tree().titleOfObject(QVariant(Kinds::tags)), u"Codes (1)"_s);
    area->outlineView()->viewport()->removeEventFilter(&paints);
}

// A double click on a kind item opens its manager, on an entity row (a link row: the linked
// code) tells the delegate, on the transcripts item or outside the rows beeps.
TEST_F(EntitiesExplorerAreaTest, DoubleClicksGoByTheRow)
{
    const struct
    {
        QString kind;
        QString command;
    } commands[] = {
        { u"VKTDocumentsItem"_s, u"openDocumentBrowser:"_s },
        { u"VKTTagsItem"_s, u"openTagBrowser:"_s },
        { u"VKTMemosItem"_s, u"openMemoBrowser:"_s },
        { u"VKTNetworksItem"_s, u"openNetworkBrowser:"_s },
        { u"VKTDocumentGroupsItem"_s, u"openDocumentGroupBrowser:"_s },
        { u"VKTTagGroupsItem"_s, u"openTagGroupBrowser:"_s },
        { u"VKTMemoGroupsItem"_s, u"openMemoGroupBrowser:"_s },
        { u"VKTNetworkGroupsItem"_s, u"openNetworkGroupBrowser:"_s },
        { u"VKTSynchroListsItem"_s, {} },
        { u"Other"_s, {} },
    };
    for (const auto &example : commands)
        EXPECT_EQ(VKTEntitiesExplorerArea::commandForKindItem(example.kind), example.command)
            << example.kind.toStdString();

    VKTTag *a = addCode(u"Alpha"_s);
    VKTTag *b = addCode(u"Beta"_s);
    link(b, a);
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeProject);
    RecordingDelegate delegate;
    area->setDelegate(&delegate);
    CountingBeeps beeps;
    Platform::Application::shared().setBeepSink(&beeps);
    area->outlineView()->expandItem(codesItem(area));
    const qint64 rowOfA = area->rowForObject(Platform::objectVariant(a));
    area->outlineView()->expandItem(area->itemAtRow(rowOfA));
    ASSERT_EQ(shownRows(area).mid(rowOfA, 3), (QStringList { u"Alpha"_s, u"Beta"_s, u"Beta"_s }));

    area->doubleClickRow(rowOfA);
    area->doubleClickRow(rowOfA + 1);
    EXPECT_EQ(delegate.doubleClicked, (QList<VKTEntity *> { a, b }))
        << "the link row gives the linked code";
    area->doubleClickRow(area->rowForObject(Kinds::synchroLists));
    area->doubleClickRow(-1);
    area->doubleClickRow(area->outlineView()->numberOfRows());
    EXPECT_EQ(beeps.count, 3);
    area->doubleClickRow(area->rowForObject(Kinds::tags));
    EXPECT_EQ(beeps.count, 3) << "a headless project has no manager to open, and no beep";
    area->setDelegate(nullptr);
}

// A selected row pressed and moved with the mouse past the drag distance starts a drag of its
// entity: the drag pasteboard carries it (offscreen, the drag ends at once without a drop).
TEST_F(EntitiesExplorerAreaTest, APressedRowMovedWithTheMouseIsDragged)
{
    VKTTag *a = addCode(u"Alpha"_s);
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeProject);
    Platform::OutlineView *outline = area->outlineView();
    outline->expandItem(codesItem(area));
    const qint64 row = area->rowForObject(Platform::objectVariant(a));
    ASSERT_GE(row, 0);
    area->setSelectedEntities({ a });
    Platform::Pasteboard *drag
        = Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameDrag);
    drag->clearContents();
    const QRectF rect = outline->convertRectToViewport(outline->rectOfRow(row));
    const QPoint at(int(rect.left() + 60), int(rect.center().y()));
    QTest::mousePress(outline->viewport(), Qt::LeftButton, {}, at);
    for (const QPoint &by : { QPoint(2, 1), QPoint(40, 30) }) {
        const QPointF to = at + by;
        QMouseEvent move(QEvent::MouseMove, to, outline->viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(outline->viewport(), &move);
    }
    QTest::mouseRelease(outline->viewport(), Qt::LeftButton, {}, at + QPoint(40, 30));
    EXPECT_EQ(VKTManagedObjectPasteboardSupport::entitiesFromPasteboard(drag, context.get()),
              QList<VKTEntity *> { a });
    EXPECT_EQ(area->selectedEntities(), QList<VKTEntity *> { a })
        << "the drag leaves the selection";
}

// The selected rows give their entities (a link row its far end) and the host's entities
// select their rows; drags and copies carry entities only, never the project.
TEST_F(EntitiesExplorerAreaTest, SelectionDragAndCopyCarryEntities)
{
    VKTTag *a = addCode(u"Alpha"_s);
    VKTTag *b = addCode(u"Beta"_s);
    link(b, a);
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeProject);
    CountingBeeps beeps;
    Platform::Application::shared().setBeepSink(&beeps);
    area->copy();
    EXPECT_EQ(beeps.count, 1) << "nothing selected";

    area->outlineView()->expandItem(codesItem(area));
    const qint64 rowOfA = area->rowForObject(Platform::objectVariant(a));
    area->outlineView()->expandItem(area->itemAtRow(rowOfA));
    Platform::IndexSet rows(rowOfA);
    rows.addIndex(rowOfA + 1);
    rows.addIndex(area->rowForObject(Kinds::tags));
    area->outlineView()->selectRowIndexes(rows, false);
    EXPECT_EQ(area->selectedEntities(), (QList<VKTEntity *> { a, b }));

    area->setSelectedEntities({ b });
    EXPECT_EQ(area->outlineView()->selectedItems(),
              QList<void *> { area->itemAtRow(area->rowForObject(Platform::objectVariant(b))) })
        << "the code's own row, not the link row";

    Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithName(u"explorer drag"_s);
    void *projectRow = area->itemAtRow(0);
    void *codeRow = area->itemAtRow(rowOfA);
    ASSERT_TRUE(area->writeItems(area->outlineView(), { projectRow, codeRow }, pasteboard));
    EXPECT_EQ(VKTManagedObjectPasteboardSupport::entitiesFromPasteboard(pasteboard, context.get()),
              QList<VKTEntity *> { a });
    EXPECT_FALSE(area->writeItems(area->outlineView(), { projectRow }, pasteboard));
    EXPECT_FALSE(area->writeItems(area->outlineView(), { area->itemAtRow(1) }, pasteboard))
        << "a kind item has no entity";

    area->copy();
    EXPECT_EQ(VKTManagedObjectPasteboardSupport::entitiesFromPasteboard(
                  Platform::Pasteboard::generalPasteboard(), context.get()),
              QList<VKTEntity *> { b });
    EXPECT_EQ(beeps.count, 1);

    // A deleted code leaves the selection before the refresh takes its row away.
    area->setSelectedEntities({ a, b });
    context->performAndWait([&] {
        context->deleteObject(b);
        context->processPendingChanges();
    });
    EXPECT_TRUE(area->isUpdateScheduled());
    EXPECT_EQ(area->selectedEntities(), QList<VKTEntity *> { a });
}

// A right click on a row outside the selection acts on that row alone, one on a selected row on
// the whole selection; a link row's object is the link, not the linked code.
TEST_F(EntitiesExplorerAreaTest, ContextMenusActOnTheClickedRowOrTheSelection)
{
    VKTTag *a = addCode(u"Alpha"_s);
    VKTTag *b = addCode(u"Beta"_s);
    VKTTag *c = addCode(u"Gamma"_s);
    link(b, a);
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeProject);
    Platform::OutlineView *outline = area->outlineView();
    // A host's menu, parented: one without a parent is deleted when it closes.
    auto *menu = new Platform::Menu(QString(), outline);
    menu->addItemWithTitle(u"Item"_s, u"noop:"_s);
    area->setContextMenu(menu);
    EXPECT_EQ(area->contextMenu(), menu);
    outline->expandItem(codesItem(area));
    const qint64 rowOfA = area->rowForObject(Platform::objectVariant(a));
    outline->expandItem(area->itemAtRow(rowOfA));
    const qint64 linkRow = rowOfA + 1;
    const qint64 rowOfB = area->rowForObject(Platform::objectVariant(b));
    const qint64 rowOfC = area->rowForObject(Platform::objectVariant(c));
    EXPECT_TRUE(area->selectedEntitiesForContextMenu().isEmpty()) << "no row clicked";

    const auto rightClick = [&](qint64 row) {
        const QRectF rect = outline->convertRectToViewport(outline->rectOfRow(row));
        const QPoint at(int(rect.left() + 60), int(rect.center().y()));
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, outline->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(outline->viewport(), &event);
        const QList<Platform::Object *> objects = area->selectedEntitiesForContextMenu();
        menu->close();
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [&] { return area->selectedEntitiesForContextMenu().isEmpty(); }));
        return objects;
    };
    Platform::IndexSet selected(rowOfB);
    selected.addIndex(rowOfC);
    outline->selectRowIndexes(selected, false);
    EXPECT_EQ(rightClick(rowOfA), QList<Platform::Object *> { a });
    EXPECT_EQ(rightClick(rowOfC), (QList<Platform::Object *> { b, c }));
    const QList<Platform::Object *> onLink = rightClick(linkRow);
    ASSERT_EQ(onLink.size(), 1);
    auto *association = dynamic_cast<VKTEntityAssociation *>(onLink.front());
    ASSERT_NE(association, nullptr);
    EXPECT_EQ(association->target(), b);
    area->setContextMenu(nullptr);
}

// A name typed into a code's row renames the code through its action, and the row moves to its
// place; typed into a kind item or a link row it renames nothing.
TEST_F(EntitiesExplorerAreaTest, NamesTypedIntoEntityRowsRenameThem)
{
    VKTTag *a = addCode(u"Alpha"_s);
    VKTTag *b = addCode(u"Beta"_s);
    link(b, a);
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeProject);
    Platform::OutlineView *outline = area->outlineView();
    outline->expandItem(codesItem(area));
    const qint64 rowOfA = area->rowForObject(Platform::objectVariant(a));
    outline->expandItem(area->itemAtRow(rowOfA));
    Platform::TableColumn *column = outline->outlineTableColumn();

    area->setObjectValueForTableColumn(outline, u"Renamed"_s, column, area->itemAtRow(rowOfA + 1));
    area->setObjectValueForTableColumn(outline, u"Renamed"_s, column, codesItem(area));
    EXPECT_EQ(b->name(), u"Beta"_s) << "a link row renames nothing";
    // Nor does the field editor open there: only a row that is the entity itself is edited.
    for (const qint64 row : { rowOfA + 1, area->rowForObject(Kinds::tags) }) {
        outline->editColumn(0, row, true);
        EXPECT_EQ(outline->currentEditor(), nullptr) << "row " << row;
    }
    outline->editColumn(0, rowOfA, true);
    EXPECT_NE(outline->currentEditor(), nullptr);
    outline->abortEditing();

    area->setObjectValueForTableColumn(outline, u"Zeta"_s, column, area->itemAtRow(rowOfA));
    EXPECT_EQ(a->name(), u"Zeta"_s);
    ASSERT_TRUE(refreshed(area));
    EXPECT_EQ(shownRows(area).mid(area->rowForObject(Kinds::tags), 3),
              (QStringList { u"Codes (2)"_s, u"Beta"_s, u"Zeta"_s }));
}

// A folder dropped on the project explorer becomes documents of its importable files (hidden
// ones left out); the new document is selected in its row, which exists only after the refresh
// the import schedules.
TEST_F(EntitiesExplorerAreaTest, AFolderDropSelectsItsNewDocumentInItsRow)
{
    context->performAndWait([&] {
        auto *existing = VKTDocument::insertInManagedObjectContext(context.get());
        existing->setName(u"Existing"_s);
        existing->setProject(controller->project());
        context->processPendingChanges();
    });
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeProject);
    ASSERT_TRUE(refreshed(area));
    area->outlineView()->expandItem(area->itemAtRow(area->rowForObject(Kinds::documents)));
    ASSERT_TRUE(TavrelTest::processEventsUntil([] { return !WZDelayedInvocationIsPauseActive(); }));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(u"inner"_s));
    for (const QString &path : { u"inner/interview.txt"_s, u"inner/.hidden.txt"_s }) {
        QFile file(root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Words of an interview.\n");
    }
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(root.path()) });
    const auto pasteboard = Platform::Pasteboard::fromMimeData(&data);
    EXPECT_EQ(area->validateDrop(pasteboard.get(), -1, false), VKTDragOperationCopy);
    QMimeData none;
    const auto empty = Platform::Pasteboard::fromMimeData(&none);
    EXPECT_EQ(area->validateDrop(empty.get(), -1, false), VKTDragOperationNone);
    EXPECT_FALSE(area->acceptDrop(empty.get(), 1, true, {})) << "a kind item has no entity";

    ASSERT_TRUE(area->acceptDrop(pasteboard.get(), -1, false, {}));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !area->outlineView()->selectedItems().isEmpty(); },
        std::chrono::milliseconds(20000)));
    ASSERT_EQ(area->selectedEntities().size(), 1);
    VKTEntity *created = area->selectedEntities().front();
    EXPECT_EQ(created->name(), u"interview.txt"_s);
    EXPECT_EQ(
        area->outlineView()->selectedItems(),
        QList<void *> { area->itemAtRow(area->rowForObject(Platform::objectVariant(created))) });
    EXPECT_EQ(controller->project()->documents().size(), 2);

    // The code forest takes no files.
    auto *forest = new VKTEntitiesExplorerArea(controller.get(),
                                               VKTEntitiesExplorerViewModeCodeForest, false, false);
    forest->setParent(area);
    (void)forest->view();
    EXPECT_EQ(forest->validateDrop(pasteboard.get(), -1, false), VKTDragOperationNone);
}

// Used as a researcher does: a code renamed in its row's editor moves there and undo moves it
// back, link rows following; a code deleted while rows show it leaves its own row and the link
// row below an expanded code; a code added while the codes item is closed is there when it
// opens again.
TEST_F(EntitiesExplorerAreaTest, EditsUndoDeletionsAndClosedListsFollowTheStore)
{
    VKTTag *a = addCode(u"Alpha"_s);
    VKTTag *b = addCode(u"Beta"_s);
    link(b, a);
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeProject);
    Platform::OutlineView *outline = area->outlineView();
    ASSERT_TRUE(refreshed(area));
    outline->expandItem(codesItem(area));
    outline->expandItem(area->itemAtRow(area->rowForObject(Platform::objectVariant(a))));
    const qint64 codesRow = area->rowForObject(Kinds::tags);
    const auto codeRows = [&] { return shownRows(area).mid(codesRow, 4); };
    ASSERT_EQ(codeRows(), (QStringList { u"Codes (2)"_s, u"Alpha"_s, u"Beta"_s, u"Beta"_s }));

    const qint64 rowOfB = area->rowForObject(Platform::objectVariant(b));
    outline->editColumn(0, rowOfB, true);
    ASSERT_NE(outline->currentEditor(), nullptr);
    outline->currentEditor()->setText(u"Aaron"_s);
    QTest::keyClick(outline->currentEditor(), Qt::Key_Return);
    EXPECT_EQ(b->name(), u"Aaron"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return codeRows() == QStringList { u"Codes (2)"_s, u"Aaron"_s, u"Alpha"_s, u"Aaron"_s };
    }));

    ASSERT_TRUE(controller->undoManager()->canUndo());
    controller->undoManager()->undo();
    EXPECT_EQ(b->name(), u"Beta"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return codeRows() == QStringList { u"Codes (2)"_s, u"Alpha"_s, u"Beta"_s, u"Beta"_s };
    }));
    EXPECT_TRUE(
        outline->isItemExpanded(area->itemAtRow(area->rowForObject(Platform::objectVariant(a)))));

    context->performAndWait([&] {
        context->deleteObject(b);
        context->processPendingChanges();
    });
    ASSERT_TRUE(refreshed(area));
    EXPECT_EQ(shownRows(area).mid(codesRow),
              (QStringList { u"Codes (1)"_s, u"Alpha"_s, u"Memos (0)"_s, u"Networks (0)"_s,
                             u"Document Groups (0)"_s, u"Code Groups (0)"_s, u"Memo Groups (0)"_s,
                             u"Network Groups (0)"_s, u"Multimedia Transcripts (0)"_s }));
    EXPECT_FALSE(
        outline->isExpandable(area->itemAtRow(area->rowForObject(Platform::objectVariant(a)))));

    outline->collapseItem(codesItem(area));
    VKTTag *added = addCode(u"Aardvark"_s);
    ASSERT_TRUE(refreshed(area));
    EXPECT_EQ(shownRows(area)[codesRow], u"Codes (2)"_s);
    outline->expandItem(codesItem(area));
    EXPECT_EQ(area->rowForObject(Platform::objectVariant(added)), codesRow + 1);
}

// A code dragged onto a code group's row joins the group through the drop action of the real
// project controller; the group's row then lists it.
TEST_F(EntitiesExplorerAreaTest, ACodeDroppedOnACodeGroupJoinsIt)
{
    VKTTag *a = addCode(u"Alpha"_s);
    VKTEntityGroup *group = nullptr;
    context->performAndWait([&] {
        group = VKTEntityGroup::insertInManagedObjectContext(context.get());
        group->setName(u"Themes"_s);
        group->setItemEntityTypeValue(8);
        context->processPendingChanges();
    });
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeProject);
    Platform::OutlineView *outline = area->outlineView();
    ASSERT_TRUE(refreshed(area));
    outline->expandItem(area->itemAtRow(area->rowForObject(Kinds::tagGroups)));
    const qint64 groupRow = area->rowForObject(Platform::objectVariant(group));
    ASSERT_GE(groupRow, 0);
    EXPECT_FALSE(outline->isExpandable(area->itemAtRow(groupRow)));

    Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithName(u"explorer drop"_s);
    pasteboard->clearContents();
    VKTManagedObjectPasteboardSupport::putEntities({ a }, pasteboard);
    EXPECT_EQ(area->validateDrop(pasteboard, groupRow, true), VKTDragOperationCopy);
    EXPECT_EQ(area->validateDrop(pasteboard, groupRow, false), VKTDragOperationNone)
        << "between rows";
    EXPECT_EQ(area->validateDrop(pasteboard, area->rowForObject(Kinds::tagGroups), true),
              VKTDragOperationNone)
        << "a kind item has no entity";
    ASSERT_TRUE(area->acceptDrop(pasteboard, groupRow, true, {}));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return VKTEntityGroupQueries::allEntities(group).contains(a); },
        std::chrono::milliseconds(5000)));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return !area->isUpdateScheduled() && outline->isExpandable(area->itemAtRow(groupRow));
    }));
    outline->expandItem(area->itemAtRow(groupRow));
    EXPECT_EQ(shownRows(area).mid(groupRow, 2), (QStringList { u"Themes"_s, u"Alpha"_s }));
}

} // namespace

// The comment command and its validation go by the entities concerned: the context menu's when
// an item of that menu sends it, else the selection's; the dragged picture leaves the project
// row out.
TEST_F(EntitiesExplorerAreaTest, CommentsValidationAndDragImagesGoByTheConcernedEntities)
{
    VKTTag *a = addCode(u"Alpha"_s);
    VKTTag *b = addCode(u"Beta"_s);
    QList<VKTEntity *> commented;
    VKTEntitiesArea::setCommentPopoverMaker(
        [&](VKTEntity *entity, VKTProjectController *) -> std::unique_ptr<VKTPopoverController> {
            commented.append(entity);
            return nullptr;
        });
    const auto restore = qScopeGuard([] { VKTEntitiesArea::setCommentPopoverMaker({}); });

    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeProject);
    Platform::OutlineView *outline = area->outlineView();
    outline->expandItem(codesItem(area));
    const qint64 rowOfA = area->rowForObject(Platform::objectVariant(a));
    const qint64 rowOfB = area->rowForObject(Platform::objectVariant(b));

    struct Item : Platform::UserInterfaceItem
    {
        QString selector;
        QObject *sender = nullptr;
        QString action() const override { return selector; }
        QObject *senderObject() override { return sender; }
    };
    const auto enabled = [&](const QString &selector, QObject *sender = nullptr) {
        Item item;
        item.selector = selector;
        item.sender = sender;
        return area->validateUserInterfaceItem(item);
    };
    EXPECT_FALSE(enabled(u"editComment:"_s));
    EXPECT_FALSE(enabled(u"copy:"_s));
    EXPECT_TRUE(enabled(u"noop:"_s));

    Platform::IndexSet both(rowOfA);
    both.addIndex(rowOfB);
    outline->selectRowIndexes(both, false);
    EXPECT_FALSE(enabled(u"editComment:"_s)) << "two entities from the main menu";
    EXPECT_TRUE(enabled(u"copy:"_s));
    area->editComment(nullptr);
    EXPECT_EQ(commented, QList<VKTEntity *> { a }) << "the first of the selection";

    // From the context menu of a row outside the selection: that row's entity.
    auto *menu = new Platform::Menu(QString(), outline);
    Platform::MenuItem *comment = menu->addItemWithTitle(u"Comment"_s, u"editComment:"_s);
    area->setContextMenu(menu);
    outline->selectRowIndexes(Platform::IndexSet(rowOfA), false);
    const QRectF rect = outline->convertRectToViewport(outline->rectOfRow(rowOfB));
    const QPoint at(int(rect.left() + 60), int(rect.center().y()));
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, outline->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(outline->viewport(), &event);
    EXPECT_TRUE(enabled(u"editComment:"_s, comment));
    commented.clear();
    area->editComment(comment);
    EXPECT_EQ(commented, QList<VKTEntity *> { b }) << "the clicked row, not the selection";
    menu->close();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return area->selectedEntitiesForContextMenu().isEmpty(); }));
    area->setContextMenu(nullptr);

    // A kind item has no entity to comment.
    outline->selectRowIndexes(Platform::IndexSet(area->rowForObject(Kinds::tags)), false);
    commented.clear();
    area->editComment(nullptr);
    EXPECT_TRUE(commented.isEmpty());

    // The dragged picture: the project row alone draws nothing, with a code it draws the code.
    const QImage nothing = VKTEntityView::dragImageForEntities({});
    const auto drawn = [&](const Platform::IndexSet &rows) {
        return area->outlineViewDragImageForRowsWithIndexes(nullptr, rows, {}, nullptr).toImage();
    };
    Platform::IndexSet projectAndCode(0);
    EXPECT_EQ(drawn(projectAndCode), nothing);
    projectAndCode.addIndex(rowOfA);
    EXPECT_EQ(drawn(projectAndCode), VKTEntityView::dragImageForEntities({ a }));
    EXPECT_NE(drawn(projectAndCode), nothing);
}

// Each row draws in the compact cell: the kind item its named icon and nothing of an entity, an
// entity row its entity's icon, number and colour; only a row that is the entity itself takes
// a typed name (a link row or a kind item does not).
TEST_F(EntitiesExplorerAreaTest, RowsDrawTheirEntitysPartsInTheCompactCell)
{
    VKTTag *a = addCode(u"Alpha"_s);
    VKTTag *b = addCode(u"Beta"_s);
    link(b, a);
    VKTDocument *document = nullptr;
    context->performAndWait([&] {
        document = VKTDocument::insertInManagedObjectContext(context.get());
        document->setName(u"Interview"_s);
        document->setNumberValue(4);
        document->setProject(controller->project());
        context->processPendingChanges();
    });
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeProject);
    Platform::OutlineView *outline = area->outlineView();
    outline->expandItem(codesItem(area));
    outline->expandItem(area->itemAtRow(area->rowForObject(Kinds::documents)));
    const qint64 rowOfA = area->rowForObject(Platform::objectVariant(a));
    outline->expandItem(area->itemAtRow(rowOfA));

    struct Parts
    {
        bool icon;
        QVariant number;
        bool editable;
    };
    const auto partsAt = [&](qint64 row) {
        auto *cell
            = dynamic_cast<VKTCompactEntityTableCellView *>(outline->preparedCellAtColumn(0, row));
        EXPECT_NE(cell, nullptr);
        return cell
            ? Parts { !cell->iconImage().isNull(), cell->numberObject(), cell->isNameEditable() }
            : Parts {};
    };
    const struct
    {
        const char *row;
        qint64 index;
        bool icon;
        QVariant number;
        bool editable;
    } cases[] = {
        { "kind item", area->rowForObject(Kinds::tags), true, QVariant(), false },
        { "code", rowOfA, true, VKTEntityView::numberOfEntity(a), true },
        { "link row", rowOfA + 1, true, VKTEntityView::numberOfEntity(b), false },
        { "document", area->rowForObject(Platform::objectVariant(document)), true,
          VKTEntityView::numberOfEntity(document), true },
        { "project", 0, true, VKTEntityView::numberOfEntity(controller->project()), true },
    };
    for (const auto &row : cases) {
        ASSERT_GE(row.index, 0) << row.row;
        const Parts parts = partsAt(row.index);
        EXPECT_EQ(parts.icon, row.icon) << row.row;
        EXPECT_EQ(parts.number, row.number) << row.row;
        EXPECT_EQ(parts.editable, row.editable) << row.row;
    }
    EXPECT_TRUE(VKTEntityView::numberOfEntity(document).isValid()) << "documents show a number";
}

// The numbers beside the rows (a code's quotations, a document's) are computed after the rows
// are first drawn: once the computation finishes, the rows shown are drawn again, even when no
// row comes or goes.
TEST_F(EntitiesExplorerAreaTest, RowsShownAreDrawnAgainWhenTheirNumbersAreComputed)
{
    addCode(u"Alpha"_s);
    VKTEntitiesExplorerArea *area = install(VKTEntitiesExplorerViewModeCodeForest);
    ASSERT_TRUE(refreshed(area));
    ASSERT_EQ(shownRows(area), QStringList { u"Alpha"_s });
    QWidget *viewport = area->outlineView()->viewport();
    struct Paints : QObject
    {
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
        int count = 0;
    } paints;
    // Whatever the first show still had to draw is drawn before counting.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    viewport->installEventFilter(&paints);
    const auto queries = VKTComputationQueries::queryContext(context.get());
    ASSERT_TRUE(queries);
    Platform::NotificationCenter::defaultCenter().post(
        VKTComputationQueryContextDidFinishComputation, queries.get(), {});
    ASSERT_TRUE(refreshed(area));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return paints.count > 0; }));
    EXPECT_EQ(shownRows(area), QStringList { u"Alpha"_s });
    viewport->removeEventFilter(&paints);
}

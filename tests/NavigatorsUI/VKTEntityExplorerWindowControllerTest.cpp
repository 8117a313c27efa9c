// The explorer window over a real project opened headless: its title and metrics name by view
// mode and roots, a code tree that loses its codes and closes, the preview of the one selected
// previewable entity, deleting what is selected but never the project, a selection made before
// the outline loaded, and the saved state coming back.

#include "TestSupport/TavrelTest.h"

#include "../ProjectController/ProjectControllerFixture.h"

#include "../QueryEditorsUI/FilterEditorUser.h"
#include "Areas/VKTSplitArea.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "NavigatorsUI/VKTEntitiesExplorerArea.h"
#include "NavigatorsUI/VKTEntityExplorerWindowController.h"
#include "NavigatorsUI/VKTManagerWindowSupport.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTEntityPreviewArea.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTQueryModelHooks.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

class ExplorerBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

struct ExplorerCommand : Platform::UserInterfaceItem
{
    explicit ExplorerCommand(const QString &selector)
        : selector(selector)
    { }
    QString action() const override { return selector; }
    QString selector;
};

class EntityExplorerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        Platform::Application::shared().setBeepSink(&beeps);
        controller = fixture.openSavedProject(3);
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override
    {
        for (const auto &explorer : explorers) {
            if (explorer->isWindowLoaded())
                explorer->window()->hide();
        }
        explorers.clear();
        Platform::Application::shared().setBeepSink(nullptr);
    }

    VKTEntityExplorerWindowController *
    open(VKTEntitiesExplorerViewMode viewMode,
         const std::optional<QList<VKTEntity *>> &roots = std::nullopt, bool show = true)
    {
        auto explorer = std::make_unique<VKTEntityExplorerWindowController>();
        explorer->setManagedObjectContext(controller->managedObjectContext());
        explorer->setProject(controller->project());
        explorer->setViewMode(viewMode);
        explorer->setRootEntities(roots);
        explorer->setProjectController(controller);
        if (show) {
            explorer->showWindow(nullptr);
        }
        explorers.push_back(std::move(explorer));
        return explorers.back().get();
    }
    static bool loaded(VKTEntityExplorerWindowController *explorer)
    {
        return TavrelTest::processEventsUntil([explorer] {
            VKTEntitiesExplorerArea *area = explorer->entitiesExplorerArea();
            return area && !area->isLoadingEntities() && !area->isUpdateScheduled();
        });
    }
    // The project's codes by name.
    QList<VKTTag *> codes() const
    {
        QList<VKTTag *> all;
        Platform::Error error;
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *controller->managedObjectContext(), u"Tag"_s, {}, {}, &error))
            if (auto *tag = dynamic_cast<VKTTag *>(object); tag && !tag->isDeleted())
                all.append(tag);
        std::sort(all.begin(), all.end(),
                  [](VKTTag *a, VKTTag *b) { return a->name() < b->name(); });
        return all;
    }
    void remove(VKTEntity *entity)
    {
        const auto context = controller->managedObjectContext();
        context->deleteObject(entity);
        context->processPendingChanges();
    }

    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    ExplorerBeeps beeps;
    std::vector<std::unique_ptr<VKTEntityExplorerWindowController>> explorers;
};

} // namespace

TEST_F(EntityExplorerWindowTest, EachViewModeHasItsTitleMetricsAndOutline)
{
    const QString project = controller->project()->name();
    const QList<VKTTag *> all = codes();
    ASSERT_EQ(all.size(), 3);
    const struct
    {
        VKTEntitiesExplorerViewMode viewMode;
        std::optional<QList<VKTEntity *>> roots;
        QString title;
        QString metrics;
    } cases[] = {
        { VKTEntitiesExplorerViewModeProject, std::nullopt, u"%1 - Project Explorer"_s.arg(project),
          u"Project Explorer"_s },
        { VKTEntitiesExplorerViewModeCodeForest, std::nullopt, u"%1 - Code Forest"_s.arg(project),
          u"Code Forest"_s },
        { VKTEntitiesExplorerViewModeCodeForest, QList<VKTEntity *> { all.at(0) },
          u"%1 - Code Tree"_s.arg(project), u"Code Tree"_s },
        { VKTEntitiesExplorerViewModeCodeCooccurrence, std::nullopt,
          u"%1 - Code Cooccurrence Explorer"_s.arg(project), u"Code Cooccurrence Explorer"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        VKTEntityExplorerWindowController *explorer = open(c.viewMode, c.roots);
        EXPECT_EQ(explorer->window()->windowTitle(), c.title);
        EXPECT_EQ(explorer->vkt_nameForMetrics(), c.metrics);
        VKTEntitiesExplorerArea *outline = explorer->entitiesExplorerArea();
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(outline->viewMode(), c.viewMode);
        EXPECT_EQ(outline->rootEntities(), c.roots);
        EXPECT_TRUE(outline->allowsMultipleSelectedEntities());
        // No global filters: their editor is out of the way.
        EXPECT_TRUE(explorer->mainArea()->isAreaCollapsed(explorer->globalFilterEditorArea()));
        EXPECT_EQ(explorer->area()->areas().size(), 2);
        EXPECT_EQ(explorer->mainArea()->areas().size(), 3);
    }
    controller->project()->setName(u"Renamed"_s);
    controller->managedObjectContext()->processPendingChanges();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return explorers.front()->window()->windowTitle() == u"Renamed - Project Explorer"_s;
    }));
}

// A code tree on A and B keeps B when A goes and closes when B goes too; a code forest has no
// roots to lose.
TEST_F(EntityExplorerWindowTest, ACodeTreeClosesWhenItsLastCodeIsDeleted)
{
    const QList<VKTTag *> all = codes();
    VKTEntityExplorerWindowController *forest = open(VKTEntitiesExplorerViewModeCodeForest);
    VKTEntityExplorerWindowController *tree
        = open(VKTEntitiesExplorerViewModeCodeForest, QList<VKTEntity *> { all.at(0), all.at(1) });
    ASSERT_TRUE(loaded(tree));
    ASSERT_TRUE(tree->window()->isVisible());

    remove(all.at(0));
    EXPECT_EQ(tree->rootEntities(), std::optional(QList<VKTEntity *> { all.at(1) }));
    EXPECT_EQ(tree->entitiesExplorerArea()->rootEntities(), tree->rootEntities());
    EXPECT_TRUE(tree->window()->isVisible());

    remove(all.at(2));
    EXPECT_EQ(tree->rootEntities()->size(), 1) << "not one of its codes";

    remove(all.at(1));
    EXPECT_TRUE(tree->rootEntities()->isEmpty());
    EXPECT_TRUE(TavrelTest::processEventsUntil([tree] { return !tree->window()->isVisible(); }));
    EXPECT_EQ(tree->window()->windowTitle(), controller->project()->name() + u" - Code Tree"_s);
    EXPECT_TRUE(forest->window()->isVisible());
    EXPECT_FALSE(forest->rootEntities().has_value());
}

// The inspector follows the selection; the preview shows the one previewable entity selected
// and nothing for two. Deleting takes the selection but the project, which alone beeps.
TEST_F(EntityExplorerWindowTest, TheSelectionIsPreviewedAndDeletedButNeverTheProject)
{
    const auto context = controller->managedObjectContext();
    auto *document = VKTDocument::insertInManagedObjectContext(context.get());
    document->setName(u"Interview"_s);
    document->setProject(controller->project());
    context->processPendingChanges();
    const QList<VKTTag *> all = codes();
    VKTEntityExplorerWindowController *explorer = open(VKTEntitiesExplorerViewModeProject);
    ASSERT_TRUE(loaded(explorer));
    VKTEntitiesExplorerArea *outline = explorer->entitiesExplorerArea();
    ExplorerCommand remove(u"deleteBackward:"_s);
    EXPECT_FALSE(explorer->validateUserInterfaceItem(remove));

    outline->setSelectedEntities({ all.at(0) });
    EXPECT_EQ(explorer->previewArea()->entity(), all.at(0));
    ASSERT_TRUE(explorer->activeSelection().has_value());
    EXPECT_EQ(explorer->activeSelection()->size(), 1);
    outline->setSelectedEntities({ all.at(0), document });
    EXPECT_EQ(explorer->previewArea()->entity(), nullptr) << "two previewable entities";
    EXPECT_EQ(explorer->activeSelection()->size(), 2);

    outline->setSelectedEntities({ controller->project() });
    ASSERT_EQ(outline->selectedEntities().size(), 1);
    EXPECT_TRUE(explorer->validateUserInterfaceItem(remove));
    const int before = beeps.count;
    explorer->deleteSelectedEntities();
    EXPECT_EQ(beeps.count, before + 1) << "only the project selected";
    EXPECT_FALSE(controller->project()->isDeleted());

    outline->setSelectedEntities({ controller->project(), all.at(0), all.at(1) });
    explorer->deleteSelectedEntities();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return codes().size() == 1; }));
    EXPECT_FALSE(controller->project()->isDeleted());
}

// Asked before the outline has loaded, the selection is made once it has.
TEST_F(EntityExplorerWindowTest, EntitiesChosenBeforeTheOutlineLoadedAreSelectedAfterIt)
{
    const QList<VKTTag *> all = codes();
    VKTEntityExplorerWindowController *explorer
        = open(VKTEntitiesExplorerViewModeCodeForest, std::nullopt, false);
    explorer->selectEntities({ all.at(1) });
    EXPECT_FALSE(explorer->isWindowLoaded());
    explorer->showWindow(nullptr);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return explorer->entitiesExplorerArea()->selectedEntities()
            == QList<VKTEntity *> { all.at(1) };
    }));
    EXPECT_EQ(TavrelTest::reasonOf([explorer] { explorer->performAfterLoading({}); }),
              u"Invalid parameter not satisfying: block"_s);
}

// The search text, layout and pin come back; a frame without area, a pin of the wrong type and
// a search text that is no text are passed over.
TEST_F(EntityExplorerWindowTest, TheSearchTextLayoutAndPinComeBack)
{
    VKTEntityExplorerWindowController *explorer = open(VKTEntitiesExplorerViewModeProject);
    ASSERT_TRUE(loaded(explorer));
    EXPECT_FALSE(explorer->stateDataForRestoration()->contains(u"SearchString"_s));
    explorer->searchField()->setText(u"cod"_s);
    EXPECT_EQ(explorer->entitiesExplorerArea()->searchString(), u"cod"_s);
    explorer->toggleBottom();
    ASSERT_TRUE(VKTManagerWindowSupport::isAreaCollapsed(explorer->bottomArea()));
    EXPECT_FALSE(explorer->areasControlSegment(0)->isChecked());
    qobject_cast<VKTPinnableWindow *>(explorer->window())->setPinned(true);
    const QVariantMap saved = *explorer->stateDataForRestoration();
    EXPECT_EQ(saved.value(u"SearchString"_s).toString(), u"cod"_s);
    EXPECT_TRUE(saved.value(u"Pinned"_s).toBool());
    EXPECT_TRUE(saved.contains(u"AreaHost"_s));
    EXPECT_TRUE(saved.contains(u"Frame"_s));
    EXPECT_FALSE(saved.contains(u"Grouping"_s));

    VKTEntityExplorerWindowController *again
        = open(VKTEntitiesExplorerViewModeProject, std::nullopt, false);
    again->restoreStateWithData(saved);
    again->showWindow(nullptr);
    EXPECT_EQ(again->searchField()->text(), u"cod"_s);
    EXPECT_EQ(again->entitiesExplorerArea()->searchString(), u"cod"_s);
    EXPECT_TRUE(VKTManagerWindowSupport::isAreaCollapsed(again->bottomArea()));
    EXPECT_FALSE(again->areasControlSegment(0)->isChecked());
    EXPECT_TRUE(qobject_cast<VKTPinnableWindow *>(again->window())->isPinned());

    const QRect frame = again->window()->geometry();
    QVariantMap bad = saved;
    bad.insert(u"Frame"_s, u"{{10, 10}, {0, -5}}"_s);
    bad.insert(u"Pinned"_s, u"yes"_s);
    bad.insert(u"SearchString"_s, 5);
    again->restoreStateWithData(bad);
    EXPECT_EQ(again->window()->geometry(), frame);
    EXPECT_FALSE(qobject_cast<VKTPinnableWindow *>(again->window())->isPinned());
    EXPECT_EQ(again->searchField()->text(), u"cod"_s);
}

// Global filters show their editor in every explorer; a code forest takes only their code part
// (a filter on document groups has none), the project explorer all their parts. Unchecking one
// in one window widens only that window's outline; removing it there removes it from the project.
TEST_F(EntityExplorerWindowTest, GlobalFiltersNarrowEachExplorerByItsViewMode)
{
    const auto context = controller->managedObjectContext();
    const auto group = [&](quint64 itemType) {
        auto *made = VKTEntityGroup::insertInManagedObjectContext(context.get());
        made->setName(u"Group"_s);
        made->setItemEntityTypeValue(itemType);
        return made;
    };
    VKTEntityGroup *codeGroup = group(8);
    VKTEntityGroup *documentGroup = group(3);
    context->processPendingChanges();
    VKTEntityExplorerWindowController *project = open(VKTEntitiesExplorerViewModeProject);
    VKTEntityExplorerWindowController *forest = open(VKTEntitiesExplorerViewModeCodeForest);
    ASSERT_TRUE(loaded(project) && loaded(forest));

    const VKTEntityFilterPointer byCodes = VKTEntityFilter::make(
        { codeGroup }, VKTResultTypeWithItemEntityType(8), VKTEntityFilterModeAny);
    const VKTEntityFilterPointer byDocuments = VKTEntityFilter::make(
        { documentGroup }, VKTResultTypeWithItemEntityType(3), VKTEntityFilterModeAny);
    controller->setGlobalFilters({ byCodes, byDocuments });
    const VKTConcreteEntityFilterPointer codePart
        = byCodes->concreteEntityFilterForResultType(VKTResultTypeWithEntityType(8));
    ASSERT_NE(codePart, nullptr);
    EXPECT_EQ(forest->concreteEntityFilters(), QList<VKTConcreteEntityFilterPointer> { codePart });
    EXPECT_EQ(project->concreteEntityFilters(),
              byCodes->allConcreteEntityFilters() + byDocuments->allConcreteEntityFilters());
    for (VKTEntityExplorerWindowController *explorer : { project, forest }) {
        EXPECT_FALSE(explorer->mainArea()->isAreaCollapsed(explorer->globalFilterEditorArea()));
        EXPECT_EQ(explorer->globalFilterEditorArea()->concreteEntityFilters(),
                  explorer->concreteEntityFilters());
        EXPECT_EQ(explorer->entitiesExplorerArea()->tree().concreteEntityFilters(),
                  explorer->concreteEntityFilters());
    }

    // An explorer opened while the filters apply takes them at once.
    VKTEntityExplorerWindowController *later = open(VKTEntitiesExplorerViewModeCodeForest);
    EXPECT_EQ(later->entitiesExplorerArea()->tree().concreteEntityFilters(),
              QList<VKTConcreteEntityFilterPointer> { codePart });

    FilterEditorUser::setEnabled(forest->globalFilterEditorArea(), codePart, false);
    EXPECT_TRUE(forest->entitiesExplorerArea()->tree().concreteEntityFilters().isEmpty());
    EXPECT_EQ(project->entitiesExplorerArea()->tree().concreteEntityFilters(),
              project->concreteEntityFilters());
    EXPECT_EQ(controller->globalFilters().size(), 2);

    FilterEditorUser::remove(forest->globalFilterEditorArea(), codePart);
    EXPECT_EQ(controller->globalFilters(), QList<VKTEntityFilterPointer> { byDocuments });
    EXPECT_TRUE(forest->concreteEntityFilters().isEmpty());
    EXPECT_TRUE(forest->mainArea()->isAreaCollapsed(forest->globalFilterEditorArea()));
    EXPECT_EQ(project->entitiesExplorerArea()->tree().concreteEntityFilters(),
              byDocuments->allConcreteEntityFilters());
}

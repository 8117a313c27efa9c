// The network editor's add-nodes pane over a real project opened headless, in a host standing in
// for the editor: what it lists (never what has a node in the network already), when Add is
// enabled, what it hands on, its previews and its filter editors without global filters.

#include "TestSupport/TavrelTest.h"

#include "../ProjectController/ProjectControllerFixture.h"

#include "../QueryEditorsUI/FilterEditorUser.h"
#include "Areas/VKTSplitArea.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "EntityListsUI/VKTGlobalFilterEditing.h"
#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "NavigatorsUI/VKTAddNodesView.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTEntityPreviewArea.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTQueryModelHooks.h"

#include <QComboBox>
#include <QLabel>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

class AddNodesBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

struct AddNodesCommand : Platform::UserInterfaceItem
{
    QString action() const override { return u"addNodes:"_s; }
};

// Stands in for the network editor: records what it is asked to add.
struct NetworkEditorHost : VKTAddNodesViewDelegate
{
    void addNodesViewDidChooseNodesForEntities(VKTAddNodesView *,
                                               const QList<VKTEntity *> &entities) override
    {
        chosen.append(entities);
    }
    QList<QList<VKTEntity *>> chosen;
};

class AddNodesViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        Platform::Application::shared().setBeepSink(&beeps);
        controller = fixture.openSavedProject(3);
        ASSERT_NE(controller, nullptr);
        const auto context = controller->managedObjectContext();
        network = VKTNetwork::insertInManagedObjectContext(context.get());
        network->setName(u"Map"_s);
        network->setProject(controller->project());
        other = VKTNetwork::insertInManagedObjectContext(context.get());
        other->setName(u"Other map"_s);
        other->setProject(controller->project());
        context->processPendingChanges();
    }
    void TearDown() override
    {
        window.reset();
        Platform::Application::shared().setBeepSink(nullptr);
    }

    VKTAddNodesView *show()
    {
        window = std::make_unique<Platform::Window>();
        auto *view = new VKTAddNodesView(QRect(0, 0, 260, 600), network, controller.get());
        view->setDelegate(&host);
        window->setContentView(view);
        window->resize(260, 600);
        window->show();
        return view;
    }
    // As the pop-up does when the user picks its item \a index.
    static void choose(VKTAddNodesView *view, int index)
    {
        view->entityTypeButton()->setCurrentIndex(index);
        view->selectEntityType();
    }
    static QStringList names(VKTEntitiesArea *list)
    {
        QStringList shown;
        for (VKTEntity *entity : list->entities())
            shown.append(entity->name());
        shown.sort();
        return shown;
    }
    static bool lists(VKTEntitiesArea *list, const QStringList &expected)
    {
        return TavrelTest::processEventsUntil(
            [&] { return !list->isLoadingEntities() && names(list) == expected; });
    }
    QList<VKTTag *> codes() const
    {
        QList<VKTTag *> all;
        Platform::Error error;
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *controller->managedObjectContext(), u"Tag"_s, {}, {}, &error))
            if (auto *tag = dynamic_cast<VKTTag *>(object))
                all.append(tag);
        std::sort(all.begin(), all.end(),
                  [](VKTTag *a, VKTTag *b) { return a->name() < b->name(); });
        return all;
    }
    void nodeFor(VKTTag *tag, VKTNetwork *in)
    {
        auto *node
            = VKTTagNode::insertInManagedObjectContext(controller->managedObjectContext().get());
        node->setNetwork(in);
        node->setRepresentedEntity(tag);
        controller->managedObjectContext()->processPendingChanges();
    }

    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    AddNodesBeeps beeps;
    NetworkEditorHost host;
    VKTNetwork *network = nullptr;
    VKTNetwork *other = nullptr;
    std::unique_ptr<Platform::Window> window;
};

} // namespace

TEST_F(AddNodesViewTest, NineKindsWithFilterEditorsOutOfTheWayAndPreviewsForThePreviewable)
{
    VKTAddNodesView *view = show();
    EXPECT_EQ(view->titleLabel()->text(), u"Add Nodes"_s);
    EXPECT_EQ(view->addNodesButton()->toolTip(),
              u"Add nodes for the selected entities to the network."_s);
    QStringList items;
    for (int i = 0; i < view->entityTypeButton()->count(); ++i)
        items.append(view->entityTypeButton()->itemText(i));
    EXPECT_EQ(items,
              (QStringList { u"Documents"_s, u"Quotations"_s, u"Codes"_s, u"Memos"_s, u"Networks"_s,
                             u"Document Groups"_s, u"Code Groups"_s, u"Memo Groups"_s,
                             u"Network Groups"_s }));
    EXPECT_EQ(view->entityTypeButton()->currentIndex(), 0);
    for (qsizetype i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        VKTEntitiesArea *list = view->entitiesArea(i);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(VKTResultTypeEquals(list->resultType(), view->resultTypes().at(i)));
        EXPECT_EQ(list->filterQueryTerm(), nullptr) << "no global filters";
        auto *split = qobject_cast<VKTSplitArea *>(list->parentArea());
        ASSERT_NE(split, nullptr);
        EXPECT_TRUE(split->isAreaCollapsed(view->globalFilterEditorArea(i)));
        EXPECT_EQ(split->isAreaCollapsed(split->areas().last()), i >= 4)
            << "previews collapsed for networks and groups";
    }
}

// A code with a node in this network is never listed; one with a node elsewhere is, and a code
// given a node here leaves the list.
TEST_F(AddNodesViewTest, EntitiesWithANodeInTheNetworkAreNeverListed)
{
    const QList<VKTTag *> all = codes();
    ASSERT_EQ(all.size(), 3);
    nodeFor(all.at(0), network);
    nodeFor(all.at(1), other);
    VKTAddNodesView *view = show();
    choose(view, 2);
    VKTEntitiesArea *codeList = view->entitiesArea(2);
    ASSERT_TRUE(lists(codeList, { all.at(1)->name(), all.at(2)->name() }));
    nodeFor(all.at(2), network);
    EXPECT_TRUE(lists(codeList, { all.at(1)->name() }));
    choose(view, 4);
    EXPECT_TRUE(lists(view->entitiesArea(4), { u"Map"_s, u"Other map"_s }))
        << "networks have no nodes of themselves here";
}

// Add takes the chosen kind's selection only; a double click hands on the whole selection; a
// kind without a selection beeps and hands on nothing. The preview shows the one selected code.
TEST_F(AddNodesViewTest, AddHandsOnTheChosenKindsWholeSelection)
{
    const QList<VKTTag *> all = codes();
    VKTAddNodesView *view = show();
    choose(view, 2);
    VKTEntitiesArea *codeList = view->entitiesArea(2);
    ASSERT_TRUE(lists(codeList, { all.at(0)->name(), all.at(1)->name(), all.at(2)->name() }));
    AddNodesCommand add;
    codeList->setSelectedEntities({ all.at(0) });
    EXPECT_EQ(view->previewArea(2)->entity(), all.at(0));
    choose(view, 0);
    EXPECT_FALSE(view->validateUserInterfaceItem(add)) << "documents chosen, none selected";
    EXPECT_FALSE(view->addNodesButton()->isEnabled());
    view->addNodes();
    EXPECT_EQ(beeps.count, 1);
    EXPECT_TRUE(host.chosen.isEmpty());

    choose(view, 2);
    EXPECT_TRUE(view->validateUserInterfaceItem(add));
    EXPECT_TRUE(view->addNodesButton()->isEnabled());
    view->addNodes();
    ASSERT_EQ(host.chosen.size(), 1);
    EXPECT_EQ(host.chosen.first(), QList<VKTEntity *> { all.at(0) });

    codeList->setSelectedEntities({ all.at(0), all.at(2) });
    EXPECT_EQ(view->previewArea(2)->entity(), nullptr) << "two codes";
    view->didDoubleClickEntity(codeList, all.at(2));
    ASSERT_EQ(host.chosen.size(), 2);
    EXPECT_EQ(host.chosen.last(), (QList<VKTEntity *> { all.at(0), all.at(2) }));

    codeList->setSelectedEntities({});
    view->didDoubleClickEntity(codeList, all.at(1));
    EXPECT_EQ(host.chosen.size(), 2);
    EXPECT_EQ(beeps.count, 2);
}

// Global filters narrow the kinds they have a concrete form for: one filter its members, two
// their intersection; a kind they cannot narrow stays unfiltered. Unchecking a filter in one
// kind's editor widens that kind only; removing it there removes it from the project.
TEST_F(AddNodesViewTest, GlobalFiltersNarrowTheKindsTheyApplyTo)
{
    const QList<VKTTag *> all = codes();
    const auto context = controller->managedObjectContext();
    const auto group = [&](const QList<VKTTag *> &members) {
        auto *made = VKTEntityGroup::insertInManagedObjectContext(context.get());
        made->setName(u"Group"_s);
        made->setItemEntityTypeValue(8);
        made->setIncludedTags(members);
        return made;
    };
    VKTEntityGroup *first = group({ all.at(0), all.at(1) });
    VKTEntityGroup *second = group({ all.at(1), all.at(2) });
    context->processPendingChanges();
    VKTAddNodesView *view = show();
    choose(view, 2);
    VKTEntitiesArea *codeList = view->entitiesArea(2);
    ASSERT_TRUE(lists(codeList, { all.at(0)->name(), all.at(1)->name(), all.at(2)->name() }));

    const VKTEntityFilterPointer byFirst = VKTEntityFilter::make(
        { first }, VKTResultTypeWithItemEntityType(8), VKTEntityFilterModeAny);
    controller->setGlobalFilters({ byFirst });
    EXPECT_TRUE(lists(codeList, { all.at(0)->name(), all.at(1)->name() }));
    auto *codeSplit = qobject_cast<VKTSplitArea *>(codeList->parentArea());
    EXPECT_FALSE(codeSplit->isAreaCollapsed(view->globalFilterEditorArea(2)));
    EXPECT_EQ(view->entitiesArea(0)->filterQueryTerm(), nullptr) << "documents: no code part";
    auto *documentSplit = qobject_cast<VKTSplitArea *>(view->entitiesArea(0)->parentArea());
    EXPECT_TRUE(documentSplit->isAreaCollapsed(view->globalFilterEditorArea(0)));

    const VKTEntityFilterPointer bySecond = VKTEntityFilter::make(
        { second }, VKTResultTypeWithItemEntityType(8), VKTEntityFilterModeAny);
    controller->setGlobalFilters({ byFirst, bySecond });
    EXPECT_TRUE(lists(codeList, { all.at(1)->name() })) << "both filters";

    VKTConcreteEntityFilterEditorArea *editor = view->globalFilterEditorArea(2);
    ASSERT_EQ(editor->concreteEntityFilters().size(), 2);
    FilterEditorUser::setEnabled(editor, editor->concreteEntityFilters().first(), false);
    EXPECT_TRUE(lists(codeList, { all.at(1)->name(), all.at(2)->name() }));
    EXPECT_EQ(controller->globalFilters().size(), 2);

    FilterEditorUser::remove(editor, editor->concreteEntityFilters().last());
    EXPECT_EQ(controller->globalFilters(), QList<VKTEntityFilterPointer> { byFirst });
    EXPECT_EQ(editor->concreteEntityFilters().size(), 1);
}

// The network editor in a window over a real project opened headless: its first reload, the
// add-nodes pane and the minimum width, the title, zoom, and what the view controller's reports
// store (one action and one undo step per layout report, renames by title, new edges as drops).

#include "TestSupport/TavrelTest.h"

#include "../ProjectController/ProjectControllerFixture.h"

#include "Areas/VKTAreaHost.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLayerNode.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationNode.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "NetworkEditorUI/VKTNetworkEditorArea.h"
#include "NetworkEditorUI/VKTNetworkEditorUI.h"
#include "Networks/VKTNKEdgeViewModel.h"
#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"
#include "NetworksUI/VKTNetworkViewController.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/UndoManager.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTQueryModelHooks.h"

using namespace Qt::StringLiterals;

namespace {

class NetworkEditorAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        VKTWindowedProjectController::install();
        fixture.makeSavedProject(0, u"Networks"_s);
        VKTModel::setDataURL(fixture.library->managedObjectContext().get(), fixture.dataURL());
        controller = fixture.open(VKTProjectControllerOptionSkipPassword);
        ASSERT_NE(controller, nullptr);
        context = controller->managedObjectContext();
        VKTRelation::createDefaultRelationsForManagedObjectContext(context.get());
        network = VKTNetwork::insertInManagedObjectContext(context.get());
        network->setName(u"Map"_s);
        network->setProject(controller->project());
        anger = code(u"Anger"_s);
        joy = code(u"Joy"_s);
        fear = code(u"Fear"_s);
        auto *document = VKTDocument::insertInManagedObjectContext(context.get());
        document->setName(u"Interview"_s);
        document->setProject(controller->project());
        layer = VKTLayer::insertInManagedObjectContext(context.get());
        layer->setDocument(document);
        passage = VKTQuotation::insertInManagedObjectContext(context.get());
        passage->setLayer(layer);
        passage->setNumberValue(1);
        for (VKTTag *tag : { anger, joy, fear })
            codeNodes.append(nodeFor<VKTTagNode>(tag));
        quotationNode = nodeFor<VKTQuotationNode>(passage);
        layerNode = nodeFor<VKTLayerNode>(layer);
        Platform::Error error;
        ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();

        VKTNetworkEditorUI::install();
        const VKTEditorAreas::NetworkEditorMaker *maker = VKTEditorAreas::networkEditorMaker();
        ASSERT_NE(maker, nullptr);
        editor = qobject_cast<VKTNetworkEditorArea *>(
            (*maker)(network, VKTWindowedProjectController::from(controller.get())));
        ASSERT_NE(editor, nullptr);
        host = new VKTAreaHost(QRect(0, 0, 900, 600));
        window.setContentView(host);
        window.resize(900, 600);
        host->setArea(editor);
        // As the project window does: its actions find the project along the chain.
        window.setNextResponder(VKTWindowedProjectController::from(controller.get()));
        window.show();
    }
    void TearDown() override
    {
        window.hide();
        if (controller && !controller->isClosed())
            controller->closeImmediately();
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
        VKTEditorAreas::registerNetworkEditorMaker({});
        VKTProjectController::setMaker({});
    }

    VKTTag *code(const QString &name)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(context.get());
        tag->setName(name);
        tag->setProject(controller->project());
        return tag;
    }
    template<class NodeClass, class Entity> NodeClass *nodeFor(Entity *entity)
    {
        auto *node = NodeClass::insertInManagedObjectContext(context.get());
        node->setNetwork(network);
        node->setRepresentedEntity(entity);
        node->setFrameWidthValue(100);
        node->setFrameHeightValue(50);
        return node;
    }
    bool shown() const
    {
        return TavrelTest::processEventsUntil(
            [&] { return editor->networkViewModel()->nodeViewModelCount() == 5; });
    }
    std::shared_ptr<VKTNKNodeViewModel> modelOf(const VKTNode *node) const
    {
        return editor->nodesModel()->nodeViewModelForNode(node);
    }
    Platform::UndoManager *undo() const { return context->undoManager(); }

    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    std::shared_ptr<VKTManagedObjectContext> context;
    VKTNetwork *network = nullptr;
    VKTTag *anger = nullptr;
    VKTTag *joy = nullptr;
    VKTTag *fear = nullptr;
    VKTLayer *layer = nullptr;
    VKTQuotation *passage = nullptr;
    QList<VKTTagNode *> codeNodes;
    VKTQuotationNode *quotationNode = nullptr;
    VKTLayerNode *layerNode = nullptr;
    VKTNetworkEditorArea *editor = nullptr;
    VKTAreaHost *host = nullptr;
    Platform::Window window;
};

TEST_F(NetworkEditorAreaTest, ShowsTheNetworkOnTheNextTurnWithThePaneClosed)
{
    EXPECT_EQ(editor->networkViewModel()->nodeViewModelCount(), 0u)
        << "the first reload waits for the next turn";
    ASSERT_TRUE(shown());
    EXPECT_EQ(editor->title(), u"Map"_s);
    ASSERT_NE(editor->addNodesButton(), nullptr);
    EXPECT_FALSE(editor->addNodesButton()->isChecked());
    EXPECT_TRUE(editor->indirectEdgesButton()->isChecked());
    EXPECT_EQ(editor->minSize().width(), 300);

    QStringList identifiers;
    for (Platform::ToolbarItem *item : editor->toolbarItems())
        identifiers.append(item->itemIdentifier());
    EXPECT_EQ(identifiers,
              (QStringList { u"Layout"_s, u"ViewMode"_s, u"ToggleAddNodes"_s,
                             u"RemoveSelectedNodes"_s, u"ShowIndirectEdges"_s }));
}

TEST_F(NetworkEditorAreaTest, TheAddNodesPaneSetsTheMinimumWidthAndTheButton)
{
    ASSERT_TRUE(shown());
    editor->toggleAddNodes(editor->addNodesButton());
    EXPECT_TRUE(editor->addNodesButton()->isChecked());
    EXPECT_EQ(editor->minSize().width(), 560);
    // Collapsed by the split view itself, not by the button.
    editor->splitView()->collapseItem(editor->addNodesSplitViewItem());
    EXPECT_FALSE(editor->addNodesButton()->isChecked());
    EXPECT_EQ(editor->minSize().width(), 300);
    editor->toggleAddNodes(nullptr);
    EXPECT_TRUE(editor->addNodesButton()->isChecked());
    editor->toggleAddNodes(nullptr);
    EXPECT_FALSE(editor->addNodesButton()->isChecked());
    EXPECT_EQ(editor->minSize().width(), 300);
}

TEST_F(NetworkEditorAreaTest, TheTitleFollowsTheNetworkAndZoomStepsUndoEachOther)
{
    ASSERT_TRUE(shown());
    network->setName(u"Causes"_s);
    EXPECT_EQ(editor->title(), u"Causes"_s);

    editor->zoomOut(nullptr);
    const double out = editor->networkContainerView()->magnification();
    EXPECT_NEAR(out, 0.8, 1e-9);
    editor->zoomIn(nullptr);
    EXPECT_NEAR(editor->networkContainerView()->magnification(), 1.0, 1e-9);
    editor->zoomOut(nullptr);
    editor->zoomToActualSize(nullptr);
    EXPECT_EQ(editor->networkContainerView()->magnification(), 1.0);

    editor->setNetworkDirty(network);
    EXPECT_FALSE(network->dirtyValue()) << "a saved network is left alone";
}

TEST_F(NetworkEditorAreaTest, AMoveOfThreeNodesIsOneUndoableStepOfWholePoints)
{
    ASSERT_TRUE(shown());
    std::vector<QUuid> moved;
    const double xs[] = { 10.7, -10.7, 30.2 };
    for (int i = 0; i < 3; ++i) {
        const auto model = modelOf(codeNodes[i]);
        ASSERT_NE(model, nullptr);
        QRectF frame = model->layoutAttributes()->frame();
        frame.moveLeft(xs[i]);
        model->layoutAttributes()->setFrame(frame);
        model->layoutAttributes()->setPositionedManually(true);
        moved.push_back(model->UUID());
    }
    const QString before = undo()->undoActionName();
    editor->nodeLayoutAttributesDidChangeForUUIDs(editor->networkViewController(), moved);
    EXPECT_EQ(codeNodes[0]->frameXValue(), 10);
    EXPECT_EQ(codeNodes[1]->frameXValue(), -10);
    EXPECT_EQ(codeNodes[2]->frameXValue(), 30);
    EXPECT_TRUE(codeNodes[0]->positionedManuallyValue());
    ASSERT_TRUE(undo()->canUndo());
    EXPECT_NE(undo()->undoActionName(), before);

    undo()->undo();
    context->processPendingChanges();
    EXPECT_EQ(codeNodes[0]->frameXValue(), 0);
    EXPECT_EQ(codeNodes[1]->frameXValue(), 0);
    // The reload after the undo reports the restored frames; nothing new is recorded.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return modelOf(codeNodes[0])->layoutAttributes()->frame().x() == 0; }));
    editor->nodeLayoutAttributesDidChangeForUUIDs(editor->networkViewController(), {});
    EXPECT_TRUE(undo()->canRedo());
}

TEST_F(NetworkEditorAreaTest, TitlesRenameTheirEntitiesButALayerKeepsItsName)
{
    ASSERT_TRUE(shown());
    editor->titleDidChange(editor->networkViewController(), u"Rage"_s,
                           modelOf(codeNodes[0])->UUID());
    EXPECT_EQ(anger->name(), u"Rage"_s);
    const QString layerName = layer->name();
    editor->titleDidChange(editor->networkViewController(), u"Renamed"_s,
                           modelOf(layerNode)->UUID());
    EXPECT_EQ(layer->name(), layerName);
}

TEST_F(NetworkEditorAreaTest, ANewEdgeFromACodeToAQuotationCodesIt)
{
    ASSERT_TRUE(shown());
    const auto code = modelOf(codeNodes[1]);
    const auto quotation = modelOf(quotationNode);
    EXPECT_TRUE(editor->validateEdgeDragFromNode(editor->networkViewController(), code, quotation));
    ASSERT_TRUE(passage->linksFromTags().isEmpty());
    editor->didDragNewEdgeFromNodes(editor->networkViewController(), { code }, quotation);
    ASSERT_EQ(passage->linksFromTags().size(), 1);
    EXPECT_EQ(passage->linksFromTags().first()->sourceEntity(), joy);
}

// A drag asks on every pointer move whether the node under the pointer takes the new edge: the
// answer for a pair is worked out once (the named pasteboard is left alone on the next moves)
// and again once the store has changed.
TEST_F(NetworkEditorAreaTest, AnEdgeDragWorksOutEachPairOnce)
{
    ASSERT_TRUE(shown());
    const auto code = modelOf(codeNodes[1]);
    const auto quotation = modelOf(quotationNode);
    Platform::Pasteboard *pasteboard
        = Platform::Pasteboard::pasteboardWithName(u"VKTNetwork EdgeDragPasteboard"_s);
    EXPECT_TRUE(editor->validateEdgeDragFromNode(editor->networkViewController(), code, quotation));
    const qint64 asked = pasteboard->changeCount();
    for (int move = 0; move < 3; ++move)
        EXPECT_TRUE(
            editor->validateEdgeDragFromNode(editor->networkViewController(), code, quotation));
    EXPECT_EQ(pasteboard->changeCount(), asked);

    anger->setName(u"Rage"_s);
    context->processPendingChanges();
    EXPECT_TRUE(editor->validateEdgeDragFromNode(editor->networkViewController(), code, quotation));
    EXPECT_GT(pasteboard->changeCount(), asked);
}

TEST_F(NetworkEditorAreaTest, DeletingTheNetworkClosesItsEditor)
{
    ASSERT_TRUE(shown());
    const QPointer<VKTNetworkEditorArea> watched(editor);
    context->deleteObject(network);
    context->processPendingChanges();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !watched || !watched->parentArea(); }))
        << "the editor leaves its parent";
}

} // namespace

namespace {

// The titles of a menu's items, "-" for a separator.
QStringList titles(const Platform::Menu &menu)
{
    QStringList found;
    for (Platform::MenuItem *entry : menu.items())
        found.append(entry->isSeparator() ? u"-"_s : entry->title());
    return found;
}

// A menu item as the validation sees it.
struct MenuCommand : Platform::UserInterfaceItem
{
    explicit MenuCommand(Platform::MenuItem *menuItem)
        : item(menuItem)
    { }
    QString action() const override { return item->selector(); }
    QObject *senderObject() override { return item; }
    void setState(Platform::ControlState state) override { this->state = state; }
    Platform::MenuItem *item;
    Platform::ControlState state = Platform::ControlState::Mixed;
};

class NetworkEditorCommands : public NetworkEditorAreaTest
{
protected:
    void select(const QList<VKTNode *> &selected)
    {
        editor->networkCanvasView()->deselectAllNetworkObjects();
        for (const VKTNode *node : selected)
            editor->networkCanvasView()->selectNodeForUUID(modelOf(node)->UUID());
    }
    void place(const VKTNode *node, const QRectF &frame)
    {
        modelOf(node)->layoutAttributes()->setFrame(frame);
    }
    std::unique_ptr<Platform::Menu> contextMenu()
    {
        return std::unique_ptr<Platform::Menu>(editor->menuForSelectedNodes(
            editor->selectedNodeViewModels(), editor->selectedEdgeViewModels()));
    }
    // Validation of a fresh item of the align and distribute menu.
    std::pair<bool, Platform::ControlState> validate(const QString &title)
    {
        Platform::Menu menu;
        VKTNetworkEditorArea::addAlignMenuItems(&menu);
        for (Platform::MenuItem *entry : menu.items()) {
            if (entry->title() != title)
                continue;
            MenuCommand command(entry);
            const bool enabled = editor->validateUserInterfaceItem(command);
            return { enabled, command.state };
        }
        ADD_FAILURE() << "no item " << title.toStdString();
        return {};
    }
};

TEST_F(NetworkEditorCommands, ContextMenusFollowTheSelection)
{
    ASSERT_TRUE(shown());
    select({});
    EXPECT_EQ(titles(*contextMenu()),
              (QStringList { u"-"_s, u"Select All"_s, u"-"_s, u"Select Circular Layout"_s,
                             u"Select Grid Layout"_s, u"-"_s, u"Copy"_s, u"Paste"_s }));

    select({ codeNodes[0] });
    const auto one = contextMenu();
    const QStringList oneCode = titles(*one);
    ASSERT_GE(oneCode.size(), 3);
    EXPECT_EQ(oneCode.mid(0, 3), (QStringList { u"-"_s, u"Rename"_s, u"Change Color"_s }));
    Platform::Menu *colors = one->items().at(2)->submenu();
    ASSERT_NE(colors, nullptr);
    ASSERT_FALSE(colors->items().isEmpty());
    EXPECT_EQ(colors->items().first()->title(), u"No Color"_s);
    EXPECT_EQ(colors->items().first()->state(), Platform::ControlState::On)
        << "the code has no colour";
    EXPECT_EQ(oneCode.last(), u"Remove from Network"_s);

    select({ codeNodes[0], codeNodes[1] });
    EXPECT_EQ(titles(*contextMenu()).last(), u"Create Group"_s);
    select({ codeNodes[0], quotationNode });
    EXPECT_EQ(titles(*contextMenu()).last(), u"Align"_s) << "a code and a quotation make no group";
}

TEST_F(NetworkEditorCommands, AlignmentsAlreadyInForceAreCheckedAndDisabled)
{
    ASSERT_TRUE(shown());
    place(codeNodes[0], QRectF(10, 0, 100, 50));
    place(codeNodes[1], QRectF(10, 80, 140, 50));
    select({ codeNodes[0], codeNodes[1] });
    EXPECT_EQ(validate(u"Align Left"_s), std::pair(false, Platform::ControlState::On));
    EXPECT_EQ(validate(u"Align Right"_s), std::pair(true, Platform::ControlState::Off));

    // Centres at x 10, 20.4 and 30 are even (twice floored: 20, 40, 60); 10, 21 and 30 are not.
    select({ codeNodes[0], codeNodes[1], codeNodes[2] });
    place(codeNodes[0], QRectF(0, 0, 20, 10));
    place(codeNodes[1], QRectF(10.4, 0, 20, 10));
    place(codeNodes[2], QRectF(20, 0, 20, 10));
    EXPECT_EQ(validate(u"Distribute Horizontally"_s), std::pair(false, Platform::ControlState::On));
    place(codeNodes[1], QRectF(11, 0, 20, 10));
    EXPECT_EQ(validate(u"Distribute Horizontally"_s), std::pair(true, Platform::ControlState::Off));

    // The circle takes every node or a selection of several, never one node.
    auto circle = VKTNetworkEditorArea::layoutMenuItems();
    MenuCommand command(circle.first());
    select({ codeNodes[0] });
    EXPECT_FALSE(editor->validateUserInterfaceItem(command));
    select({});
    EXPECT_TRUE(editor->validateUserInterfaceItem(command));
    qDeleteAll(circle);
}

TEST_F(NetworkEditorCommands, RemoveFromNetworkKeepsLinksButDeleteTakesThem)
{
    ASSERT_TRUE(shown());
    auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
    coding->setSource(anger);
    coding->setTarget(passage);
    for (VKTRelation *relation :
         VKTRelation::defaultRelationsForManagedObjectContext(context.get()))
        if (relation->relationTypeValue() == VKTRelationTypeTagQuotation)
            coding->setRelation(relation);
    ASSERT_NE(coding->relationObject(), nullptr);
    context->processPendingChanges();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return std::any_of(editor->networkViewModel()->edgeViewModels().begin(),
                           editor->networkViewModel()->edgeViewModels().end(),
                           [&](const auto &edge) { return edge->representedObject() == coding; });
    }));
    const auto edgeOfCoding = [&] {
        for (const auto &edge : editor->networkViewModel()->edgeViewModels())
            if (edge->representedObject() == coding)
                return edge;
        return std::shared_ptr<VKTNKEdgeViewModel>();
    };
    select({ codeNodes[2] });
    editor->networkCanvasView()->selectEdgeForUUID(edgeOfCoding()->UUID());
    editor->removeFromNetwork(nullptr);
    EXPECT_TRUE(codeNodes[2]->isDeleted());
    EXPECT_FALSE(coding->isDeleted()) << "the network's item deletes no coding";

    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->networkViewModel()->nodeViewModelCount() == 4; }));
    select({ codeNodes[1] });
    editor->networkCanvasView()->selectEdgeForUUID(edgeOfCoding()->UUID());
    editor->deleteSelection(nullptr);
    EXPECT_TRUE(codeNodes[1]->isDeleted());
    EXPECT_TRUE(coding->isDeleted());
    EXPECT_FALSE(anger->isDeleted());
}

TEST_F(NetworkEditorCommands, ALayoutOfASavedNetworkLeavesItClean)
{
    ASSERT_TRUE(shown());
    select({});
    editor->tryToPerform(u"layoutSelectedNodesGrid:"_s, nullptr);
    EXPECT_FALSE(network->dirtyValue());
}

} // namespace

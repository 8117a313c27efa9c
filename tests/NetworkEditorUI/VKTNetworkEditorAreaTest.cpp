// The network editor in a window over a real project opened headless: its first reload, the
// add-nodes pane and the minimum width, the title, zoom, and what the view controller's reports
// store (one action and one undo step per layout report, renames by title, new edges as drops).

#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "../ProjectController/ProjectControllerFixture.h"

#include "Areas/VKTAreaHost.h"
#include "EditorsUI/VKTCommentPopover.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTDocumentNode.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLayerNode.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoNode.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNetworkNode.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationNode.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "NetworkEditorUI/VKTNetworkEditorArea.h"
#include "NetworkEditorUI/VKTNetworkEditorUI.h"
#include "Networks/VKTNKEdgeViewModel.h"
#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"
#include "NetworksUI/VKTNKNodeView.h"
#include "NetworksUI/VKTNetworkViewController.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PrintInfo.h"
#include "Platform/AppKit/PrintOperation.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTNode+VKTView.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTEntityPreviewArea.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTPopoverController.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTQueryModelHooks.h"
#include "Query/VKTTag+VKTQueries.h"
#include "Shell/VKTConstants.h"

using namespace Qt::StringLiterals;

namespace {

// The base of this file's fixtures: a saved project with one network of five nodes, three for
// codes, one for a quotation and one for a layer, opened in an editor inside a shown window. Tests
// go by these numbers, so a node added in SetUp also changes the count that shown() waits for.
class NetworkEditorAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The installs come before the project is opened, because SetUp later asks
        // VKTWindowedProjectController::from() for the windowed side of the controller that open()
        // returns, and hands it to the editor and to the window.
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        VKTWindowedProjectController::install();
        fixture.makeSavedProject(0, u"Networks"_s);
        VKTModel::setDataURL(fixture.library->managedObjectContext().get(), fixture.dataURL());
        controller = fixture.open(VKTProjectControllerOptionSkipPassword);
        // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still
        // runs. That is why TearDown checks the controller for null before closing it.
        ASSERT_NE(controller, nullptr);
        context = controller->managedObjectContext();
        // The default relations are made here once. Tests that insert a link look them up by
        // relationTypeValue() and give the link one of them.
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
        // The order fixes the indexes used in the tests: codeNodes[0] stands for Anger,
        // codeNodes[1] for Joy and codeNodes[2] for Fear.
        for (VKTTag *tag : { anger, joy, fear })
            codeNodes.append(nodeFor<VKTTagNode>(tag));
        quotationNode = nodeFor<VKTQuotationNode>(passage);
        layerNode = nodeFor<VKTLayerNode>(layer);
        Platform::Error error;
        // Stored before the editor is made, so that the editor starts on a saved network. The
        // tests that expect dirtyValue() to stay false rest on this.
        ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();

        VKTNetworkEditorUI::install();
        // The editor is made through the registered maker and not with its constructor, so
        // install() has to run first; the pointer is checked because the call below dereferences
        // it.
        const VKTEditorAreas::NetworkEditorMaker *maker = VKTEditorAreas::networkEditorMaker();
        ASSERT_NE(maker, nullptr);
        editor = qobject_cast<VKTNetworkEditorArea *>(
            (*maker)(network, VKTWindowedProjectController::from(controller.get())));
        ASSERT_NE(editor, nullptr);
        host = new VKTAreaHost(QRect(0, 0, 900, 600));
        // The window gets the host as its content at the same 900 by 600 points that the host was
        // made with, and the editor goes in afterwards, when its host already has a size.
        window.setContentView(host);
        window.resize(900, 600);
        host->setArea(editor);
        // As the project window does: its actions find the project along the chain.
        window.setNextResponder(VKTWindowedProjectController::from(controller.get()));
        // SetUp ends without running the event loop. The first reload is still pending when a test
        // body starts, which the first test checks and for which the others call shown().
        window.show();
    }
    void TearDown() override
    {
        window.hide();
        // The controller is null when SetUp stopped early, and a test may have closed it already.
        if (controller && !controller->isClosed())
            controller->closeImmediately();
        // The condition is never true, so this runs the event loop for the whole 30 milliseconds.
        // Work that was put off to a later turn gets its chance while the fixture's members still
        // exist.
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
        // Both registrations are global to the process. Empty makers take them back, so that the
        // next test begins without this one's.
        VKTEditorAreas::registerNetworkEditorMaker({});
        VKTProjectController::setMaker({});
    }

    // Adds a code to the project but no node for it. The change stays pending: a test that needs
    // the editor to know of it calls processPendingChanges() or settled().
    VKTTag *code(const QString &name)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(context.get());
        tag->setName(name);
        tag->setProject(controller->project());
        return tag;
    }
    // Puts a node for the entity into the network under test, 100 by 50 points, with its position
    // left unset. NodeClass has to be the node type that fits the entity. The view model appears
    // later, after the pending changes are processed and the event loop has run.
    template<class NodeClass, class Entity> NodeClass *nodeFor(Entity *entity)
    {
        auto *node = NodeClass::insertInManagedObjectContext(context.get());
        node->setNetwork(network);
        node->setRepresentedEntity(entity);
        node->setFrameWidthValue(100);
        node->setFrameHeightValue(50);
        return node;
    }
    // Waits until the editor has a view model for the three codes, the quotation and the layer: 3
    // + 1 + 1 = 5. The comparison is for equality, so a test that adds nodes of its own does so
    // after this call. Links added before it do no harm, since nodes alone are counted.
    bool shown() const
    {
        return TavrelTest::processEventsUntil(
            [&] { return editor->networkViewModel()->nodeViewModelCount() == 5; });
    }
    // The result is null as long as the editor has no view model for the node. Callers that
    // dereference it directly rely on shown(), or on their own wait for the node, having
    // succeeded.
    std::shared_ptr<VKTNKNodeViewModel> modelOf(const VKTNode *node) const
    {
        return editor->nodesModel()->nodeViewModelForNode(node);
    }
    // The context has one undo manager, so a change made by the editor and an undo() called by a
    // test work on the same stack.
    Platform::UndoManager *undo() const { return context->undoManager(); }

    // Members are destroyed in reverse order of declaration, so the fixture goes last, after the
    // window and after this class's references to the context and the controller.
    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    std::shared_ptr<VKTManagedObjectContext> context;
    // The entities and nodes below are plain pointers to objects inserted in the context. The
    // tests read and change them but do not delete them with C++ delete; removal goes through the
    // context or the editor.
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
    // Declared last and therefore destroyed first, while the controller and the context that its
    // content refers to are still held.
    Platform::Window window;
};

TEST_F(NetworkEditorAreaTest, ShowsTheNetworkOnTheNextTurnWithThePaneClosed)
{
    // Nothing has run the event loop since the window was shown, so a count above zero here would
    // mean that the reload happened inside SetUp.
    EXPECT_EQ(editor->networkViewModel()->nodeViewModelCount(), 0u)
        << "the first reload waits for the next turn";
    ASSERT_TRUE(shown());
    EXPECT_EQ(editor->title(), u"Map"_s);
    ASSERT_NE(editor->addNodesButton(), nullptr);
    EXPECT_FALSE(editor->addNodesButton()->isChecked());
    EXPECT_TRUE(editor->indirectEdgesButton()->isChecked());
    // With the pane closed the least width is 300 points. The next test sees 560 with it open, and
    // 300 again after each way of closing it.
    EXPECT_EQ(editor->minSize().width(), 300);

    QStringList identifiers;
    // The identifiers are collected in toolbar order, and comparing string lists compares order as
    // well, so moving an item breaks the check just as removing one does.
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
    // Toggled without a sender, right after the split view closed the pane by itself. The pane
    // must open here: a toggle that went by its own last action would still take it for open and
    // close it.
    editor->toggleAddNodes(nullptr);
    EXPECT_TRUE(editor->addNodesButton()->isChecked());
    editor->toggleAddNodes(nullptr);
    EXPECT_FALSE(editor->addNodesButton()->isChecked());
    EXPECT_EQ(editor->minSize().width(), 300);
}

TEST_F(NetworkEditorAreaTest, TheTitleFollowsTheNetworkAndZoomStepsUndoEachOther)
{
    ASSERT_TRUE(shown());
    // The title is read straight after the rename, with no turn of the event loop between, so it
    // has to follow the name at once.
    network->setName(u"Causes"_s);
    EXPECT_EQ(editor->title(), u"Causes"_s);

    editor->zoomOut(nullptr);
    const double out = editor->networkContainerView()->magnification();
    // Zooming out from 1.0 gives 0.8, and zooming in brings 0.8 back to 1.0. The steps are
    // compared with a small tolerance because they are computed in floating point.
    EXPECT_NEAR(out, 0.8, 1e-9);
    editor->zoomIn(nullptr);
    EXPECT_NEAR(editor->networkContainerView()->magnification(), 1.0, 1e-9);
    editor->zoomOut(nullptr);
    editor->zoomToActualSize(nullptr);
    // Compared exactly, unlike the steps above: the actual size has to be 1.0 itself and not the
    // result of stepping back from 0.8.
    EXPECT_EQ(editor->networkContainerView()->magnification(), 1.0);

    editor->setNetworkDirty(network);
    EXPECT_FALSE(network->dirtyValue()) << "a saved network is left alone";
}

TEST_F(NetworkEditorAreaTest, AMoveOfThreeNodesIsOneUndoableStepOfWholePoints)
{
    ASSERT_TRUE(shown());
    std::vector<QUuid> moved;
    // The values tell truncation from other ways of reaching whole points. 10.7 has to become 10,
    // where rounding would give 11, and -10.7 has to become -10, where flooring would give -11.
    const double xs[] = { 10.7, -10.7, 30.2 };
    for (int i = 0; i < 3; ++i) {
        const auto model = modelOf(codeNodes[i]);
        ASSERT_NE(model, nullptr);
        QRectF frame = model->layoutAttributes()->frame();
        // moveLeft() shifts the rectangle and keeps its width, whereas setLeft() would move one
        // edge and change the size.
        frame.moveLeft(xs[i]);
        model->layoutAttributes()->setFrame(frame);
        // The attributes changed here belong to the view model. The stored nodes take the new
        // positions from the report further down, which is given the UUIDs of the three models.
        model->layoutAttributes()->setPositionedManually(true);
        moved.push_back(model->UUID());
    }
    // Kept to show that the report gives the undo step a name of its own and does not just leave
    // the earlier one on top of the stack.
    const QString before = undo()->undoActionName();
    editor->nodeLayoutAttributesDidChangeForUUIDs(editor->networkViewController(), moved);
    EXPECT_EQ(codeNodes[0]->frameXValue(), 10);
    EXPECT_EQ(codeNodes[1]->frameXValue(), -10);
    EXPECT_EQ(codeNodes[2]->frameXValue(), 30);
    EXPECT_TRUE(codeNodes[0]->positionedManuallyValue());
    ASSERT_TRUE(undo()->canUndo());
    EXPECT_NE(undo()->undoActionName(), before);

    // One undo has to bring back every node of the report. Had each node been recorded as a step
    // of its own, the first two would not both be at 0 again afterwards.
    undo()->undo();
    context->processPendingChanges();
    EXPECT_EQ(codeNodes[0]->frameXValue(), 0);
    EXPECT_EQ(codeNodes[1]->frameXValue(), 0);
    // The reload after the undo reports the restored frames; nothing new is recorded.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return modelOf(codeNodes[0])->layoutAttributes()->frame().x() == 0; }));
    // An empty report must record nothing. Registering a new action clears the redo stack, so
    // canRedo() staying true shows that none was registered.
    editor->nodeLayoutAttributesDidChangeForUUIDs(editor->networkViewController(), {});
    EXPECT_TRUE(undo()->canRedo());
}

TEST_F(NetworkEditorAreaTest, TitlesRenameTheirEntitiesButALayerKeepsItsName)
{
    ASSERT_TRUE(shown());
    // The controller reports a title with the UUID of a view model. The editor has to find the
    // node behind it and rename the entity that the node represents, here Anger.
    editor->titleDidChange(editor->networkViewController(), u"Rage"_s,
                           modelOf(codeNodes[0])->UUID());
    EXPECT_EQ(anger->name(), u"Rage"_s);
    // Read before the report, because the fixture gives the layer no name; the check is that the
    // value stays as it was, whatever it is.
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
    // Asked after the validation on purpose: finding out whether an edge would be accepted must
    // not create the link.
    ASSERT_TRUE(passage->linksFromTags().isEmpty());
    // The sources come as a list, since several nodes may be dragged together. One source dropped
    // on the quotation makes one link, with Joy as its source.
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
    // The change count stands in for the work done. Working out a pair writes to the drag
    // pasteboard and raises the count, while an answer that was remembered leaves it as it is. The
    // call above has filled in the answer for this pair.
    const qint64 asked = pasteboard->changeCount();
    for (int move = 0; move < 3; ++move)
        EXPECT_TRUE(
            editor->validateEdgeDragFromNode(editor->networkViewController(), code, quotation));
    EXPECT_EQ(pasteboard->changeCount(), asked);

    // Anger is neither end of the pair, so this shows that a change elsewhere in the store is
    // enough to drop the remembered answer. Processing the pending changes lets the editor hear of
    // it before the next question.
    anger->setName(u"Rage"_s);
    context->processPendingChanges();
    EXPECT_TRUE(editor->validateEdgeDragFromNode(editor->networkViewController(), code, quotation));
    EXPECT_GT(pasteboard->changeCount(), asked);
}

TEST_F(NetworkEditorAreaTest, DeletingTheNetworkClosesItsEditor)
{
    ASSERT_TRUE(shown());
    // Closing may delete the editor as well as take it out of its host. The QPointer turns null in
    // the first case, so the condition below can ask for either without touching a deleted object.
    const QPointer<VKTNetworkEditorArea> watched(editor);
    context->deleteObject(network);
    // The deletion is announced when the pending changes are processed; the closing itself may
    // take further turns of the event loop.
    context->processPendingChanges();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !watched || !watched->parentArea(); }))
        << "the editor leaves its parent";
}

} // namespace

namespace {

// The titles of a menu's items, "-" for a separator.
QStringList titles(const Platform::Menu &menu)
{
    // Hidden items are listed too. The test of the View menu filters by isVisible() itself.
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
    // Starts as Mixed, so that a check for On or Off passes only when the validation has really
    // set a state.
    Platform::ControlState state = Platform::ControlState::Mixed;
};

// Adds what the command tests share: selecting by stored node, placing a view model's frame, and
// building and validating menus.
class NetworkEditorCommands : public NetworkEditorAreaTest
{
protected:
    // Replaces the whole selection: everything is deselected first, so an empty list means that
    // nothing is selected. Each node needs its view model by now, as its UUID is read from there.
    void select(const QList<VKTNode *> &selected)
    {
        editor->networkCanvasView()->deselectAllNetworkObjects();
        for (const VKTNode *node : selected)
            editor->networkCanvasView()->selectNodeForUUID(modelOf(node)->UUID());
    }
    // Changes the frame in the view model alone. The stored node keeps its own, and no layout
    // report is sent, which is enough for the alignment checks because they look at the frames on
    // the canvas.
    void place(const VKTNode *node, const QRectF &frame)
    {
        modelOf(node)->layoutAttributes()->setFrame(frame);
    }
    // Built anew from the current selection and owned by the caller. Items and submenus taken from
    // it are valid for as long as the returned pointer is kept.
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
            // The entry belongs to the local menu, so the answer is copied into the returned pair
            // before both of them go.
            MenuCommand command(entry);
            const bool enabled = editor->validateUserInterfaceItem(command);
            return { enabled, command.state };
        }
        // ADD_FAILURE() marks the test as failed but does not leave the function, so a title that
        // is not found still returns a value: a pair with false in it.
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
    // Held in a variable because the colour submenu below is reached through it. A temporary, as
    // used for the plain title lists, would be gone by the next statement.
    const auto one = contextMenu();
    const QStringList oneCode = titles(*one);
    ASSERT_GE(oneCode.size(), 4);
    EXPECT_EQ(oneCode.mid(0, 4),
              (QStringList { u"Open in Network"_s, u"-"_s, u"Rename"_s, u"Change Color"_s }));
    // Position 3 is "Change Color", as the comparison just above has shown: the open command, a
    // separator, "Rename" and then this.
    Platform::Menu *colors = one->items().at(3)->submenu();
    ASSERT_NE(colors, nullptr);
    ASSERT_FALSE(colors->items().isEmpty());
    EXPECT_EQ(colors->items().first()->title(), u"No Color"_s);
    EXPECT_EQ(colors->items().first()->state(), Platform::ControlState::On)
        << "the code has no colour";
    EXPECT_EQ(oneCode.last(), u"Remove from Network"_s);

    // A quotation imports its document and has no groups to add.
    select({ quotationNode });
    const auto quotationMenu = contextMenu();
    EXPECT_EQ(titles(*quotationMenu),
              (QStringList { u"Open in Network"_s, u"-"_s, u"Rename"_s, u"-"_s,
                             u"Go to Quotation"_s, u"Open in Manager"_s, u"Show Preview"_s,
                             u"Show Comment"_s, u"Edit Comment…"_s, u"-"_s, u"Add Neighbors"_s,
                             u"-"_s, u"Copy"_s, u"Paste"_s, u"-"_s, u"Remove from Network"_s }));
    // Position 10 in the list just compared, counting from 0 and counting separators, is "Add
    // Neighbors".
    Platform::Menu *neighbours = quotationMenu->items().at(10)->submenu();
    ASSERT_NE(neighbours, nullptr);
    EXPECT_EQ(titles(*neighbours),
              (QStringList { u"All Common"_s, u"Import Document"_s, u"Codes"_s, u"Memos"_s,
                             u"Quotations"_s }));

    // A network node: two separators in a row before Copy.
    auto *other = VKTNetwork::insertInManagedObjectContext(context.get());
    other->setName(u"Other"_s);
    other->setProject(controller->project());
    auto *networkNode = VKTNetworkNode::insertInManagedObjectContext(context.get());
    networkNode->setNetwork(network);
    networkNode->setRepresentedEntity(other);
    context->processPendingChanges();
    // The new node is the sixth, so shown() no longer fits; the wait is for this node's own view
    // model, which select() dereferences.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return modelOf(networkNode) != nullptr; }));
    select({ networkNode });
    const QStringList ofNetwork = titles(*contextMenu());
    const qsizetype copyAt = ofNetwork.indexOf(u"Copy"_s);
    // indexOf() gives -1 when "Copy" is absent. Asking for at least 2 catches that and also makes
    // sure that there are two entries in front of it to look at.
    ASSERT_GE(copyAt, 2);
    EXPECT_EQ(ofNetwork.mid(copyAt - 2, 2), (QStringList { u"-"_s, u"-"_s }));

    select({ codeNodes[0], codeNodes[1] });
    // Two codes can form a group, so the menu ends with "Create Group". A mixed pair loses that
    // item and the menu ends with "Align".
    EXPECT_EQ(titles(*contextMenu()).last(), u"Create Group"_s);
    select({ codeNodes[0], quotationNode });
    EXPECT_EQ(titles(*contextMenu()).last(), u"Align"_s) << "a code and a quotation make no group";
}

TEST_F(NetworkEditorCommands, AlignmentsAlreadyInForceAreCheckedAndDisabled)
{
    ASSERT_TRUE(shown());
    // Both left edges are at 10, so aligning left would change nothing: the item is checked and
    // disabled. The right edges are at 10 + 100 = 110 and 10 + 140 = 150, so aligning right is
    // still on offer.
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
    // With x at 11 the middle centre is 21. Doubled, the centres are 20, 42 and 60, the gaps are
    // 22 and 18, and distributing has something to do again.
    place(codeNodes[1], QRectF(11, 0, 20, 10));
    EXPECT_EQ(validate(u"Distribute Horizontally"_s), std::pair(true, Platform::ControlState::Off));

    // The circle takes every node or a selection of several, never one node.
    auto circle = VKTNetworkEditorArea::layoutMenuItems();
    // The first of the layout items is the circular one, as in the context menu. The command only
    // points to the item, so the list is deleted after its last use.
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
    // Links the code Anger to the passage. Both already have nodes in the network, so the link
    // shows as an edge without any node being added.
    auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
    coding->setSource(anger);
    coding->setTarget(passage);
    // Gives the link the default relation for codes and quotations. The assertion after the loop
    // stops the test if no default relation of that type was found.
    for (VKTRelation *relation :
         VKTRelation::defaultRelationsForManagedObjectContext(context.get()))
        if (relation->relationTypeValue() == VKTRelationTypeTagQuotation)
            coding->setRelation(relation);
    ASSERT_NE(coding->relationObject(), nullptr);
    context->processPendingChanges();
    // The edge is made when the editor reloads, so it is not there right after the insertion. The
    // test waits for an edge whose represented object is this very link.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return std::any_of(editor->networkViewModel()->edgeViewModels().begin(),
                           editor->networkViewModel()->edgeViewModels().end(),
                           [&](const auto &edge) { return edge->representedObject() == coding; });
    }));
    // Finds the edge afresh at each use, because the network is reloaded between the two removals
    // and an edge kept from before need not be the current one. It returns null when the link has
    // no edge.
    const auto edgeOfCoding = [&] {
        for (const auto &edge : editor->networkViewModel()->edgeViewModels())
            if (edge->representedObject() == coding)
                return edge;
        return std::shared_ptr<VKTNKEdgeViewModel>();
    };
    // Fear's node is not an end of the selected edge. That keeps the two effects apart: the node
    // goes because it was selected, and the link stays although its edge was selected too.
    select({ codeNodes[2] });
    editor->networkCanvasView()->selectEdgeForUUID(edgeOfCoding()->UUID());
    editor->removeFromNetwork(nullptr);
    EXPECT_TRUE(codeNodes[2]->isDeleted());
    EXPECT_FALSE(coding->isDeleted()) << "the network's item deletes no coding";

    // Five nodes less the removed one. Waiting for the reload makes sure that the next selection
    // is made on the current view models.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->networkViewModel()->nodeViewModelCount() == 4; }));
    select({ codeNodes[1] });
    editor->networkCanvasView()->selectEdgeForUUID(edgeOfCoding()->UUID());
    // The same kind of selection, one node and the edge, through the other command. This one
    // deletes the link itself, while the code at its source remains.
    editor->deleteSelection(nullptr);
    EXPECT_TRUE(codeNodes[1]->isDeleted());
    EXPECT_TRUE(coding->isDeleted());
    EXPECT_FALSE(anger->isDeleted());
}

TEST_F(NetworkEditorCommands, ALayoutOfASavedNetworkLeavesItClean)
{
    ASSERT_TRUE(shown());
    select({});
    // The layout is asked for by its selector text, the form in which a menu item names its
    // action, and with nothing selected.
    editor->tryToPerform(u"layoutSelectedNodesGrid:"_s, nullptr);
    EXPECT_FALSE(network->dirtyValue());
}

} // namespace

namespace {

class CountingBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

// Copying puts a picture of the canvas and references on the general pasteboard; pasting takes
// nodes with their frames and other entities in a cascade, in one undoable step.
class NetworkEditorClipboard : public NetworkEditorCommands
{
protected:
    // The counting sink goes in after the editor is up, so a beep during the base class's setup is
    // not counted. Tests that go through several cases set the count back to zero themselves.
    void SetUp() override
    {
        NetworkEditorCommands::SetUp();
        Platform::Application::shared().setBeepSink(&beeps);
    }
    void TearDown() override
    {
        // The application keeps a pointer to a member of this fixture, so it is taken back before
        // the fixture is destroyed.
        Platform::Application::shared().setBeepSink(nullptr);
        NetworkEditorCommands::TearDown();
    }
    // The general pasteboard is shared and can still hold what an earlier test left there. The
    // tests of this fixture therefore fill or clear it before they read from it.
    static Platform::Pasteboard *general() { return Platform::Pasteboard::generalPasteboard(); }
    // Finds the nodes of the network under test that stand for the entity. Nodes marked as deleted
    // are passed over, so a result does not depend on whether the network still lists them. More
    // than one hit would mean that an entity was added twice.
    QList<VKTNode *> nodesOf(const VKTEntity *entity) const
    {
        QList<VKTNode *> found;
        for (VKTNode *node : network->allNodes())
            if (node->representedEntity() == entity && !node->isDeleted())
                found.append(node);
        return found;
    }
    // Gives the selection as stored nodes and as a set, so the checks do not depend on the order
    // of selecting.
    QSet<VKTNode *> selectedStoredNodes() const { return editor->selectedNodes(); }
    // Asks the editor about a throwaway paste item, which follows what is on the pasteboard at the
    // moment of the call.
    bool pasteEnabled()
    {
        Platform::MenuItem item(u"Paste"_s, u"paste:"_s);
        MenuCommand command(&item);
        return editor->validateUserInterfaceItem(command);
    }
    CountingBeeps beeps;
};

TEST_F(NetworkEditorClipboard, CopyWritesAPictureTheNodesAndTheirNames)
{
    ASSERT_TRUE(shown());
    select({ codeNodes[0], codeNodes[1] });
    editor->copy(nullptr);
    const QStringList types = general()->types();
    EXPECT_TRUE(types.contains(VKTNetworkCanvasView::pasteboardTypePDF()));
    EXPECT_TRUE(types.contains(VKTPasteboardTypeManagedObjects));
    // PDF data begins with the characters %PDF, so this tells a real picture from an entry that
    // was declared but left empty.
    EXPECT_TRUE(
        general()->dataForType(VKTNetworkCanvasView::pasteboardTypePDF()).startsWith("%PDF"));
    // The nodes are compared as lists, so the order of the selection has to survive the
    // pasteboard: Anger first, then Joy. The same holds for the entities and for the lines of
    // text.
    EXPECT_EQ(VKTManagedObjectPasteboardSupport::nodesFromPasteboard(general(), context.get()),
              (QList<VKTNode *> { codeNodes[0], codeNodes[1] }));
    // Other windows read the nodes as their entities, other programs as their names.
    EXPECT_EQ(VKTManagedObjectPasteboardSupport::entitiesFromPasteboard(general(), context.get()),
              (QList<VKTEntity *> { anger, joy }));
    EXPECT_EQ(general()->stringForType(), u"Anger\nJoy"_s);
    EXPECT_EQ(selectedStoredNodes(), (QSet<VKTNode *> { codeNodes[0], codeNodes[1] }))
        << "the selection comes back after the picture";

    // Nothing selected: the network itself.
    select({});
    editor->copy(nullptr);
    EXPECT_TRUE(general()->types().contains(VKTNetworkCanvasView::pasteboardTypePDF()));
    // With the network itself copied there are no nodes on the pasteboard, which lets a reader
    // tell this copy from a copy of nodes.
    EXPECT_TRUE(
        VKTManagedObjectPasteboardSupport::nodesFromPasteboard(general(), context.get()).isEmpty());
    EXPECT_EQ(VKTManagedObjectPasteboardSupport::entitiesFromPasteboard(general(), context.get()),
              (QList<VKTEntity *> { network }));
}

TEST_F(NetworkEditorClipboard, NodesFromAnotherNetworkKeepTheirFramesInOneUndoStep)
{
    ASSERT_TRUE(shown());
    auto *other = VKTNetwork::insertInManagedObjectContext(context.get());
    other->setName(u"Other"_s);
    other->setProject(controller->project());
    // Hope has a node in the other network and none in the one that is shown, so pasting has to
    // make one here.
    VKTTag *hope = code(u"Hope"_s);
    auto *hopeThere = VKTTagNode::insertInManagedObjectContext(context.get());
    hopeThere->setNetwork(other);
    hopeThere->setRepresentedEntity(hope);
    VKTNodeLayoutAttributes frame;
    // Uneven numbers, one of them negative, that differ from the 100 by 50 of this fixture's
    // nodes. A pasted node with exactly these values can only have taken them from the copied one.
    frame.x = 412;
    frame.y = -37;
    frame.width = 190;
    frame.height = 73;
    VKTNodeView::setLayoutAttributes(*hopeThere, frame);
    // Anger has a node here already: it keeps it, and it is selected with the new one.
    auto *angerThere = VKTTagNode::insertInManagedObjectContext(context.get());
    angerThere->setNetwork(other);
    angerThere->setRepresentedEntity(anger);
    context->processPendingChanges();
    VKTManagedObjectPasteboardSupport::putNodes({ hopeThere, angerThere }, general());
    const qsizetype before = network->allNodes().size();
    ASSERT_TRUE(pasteEnabled());

    editor->paste(nullptr);
    EXPECT_EQ(beeps.count, 0);
    ASSERT_EQ(nodesOf(hope).size(), 1);
    EXPECT_EQ(nodesOf(anger), (QList<VKTNode *> { codeNodes[0] }));
    // Two nodes were pasted but the network grows by one, since Anger's node is already there.
    EXPECT_EQ(network->allNodes().size(), before + 1);
    const VKTNodeLayoutAttributes pasted = VKTNodeView::layoutAttributes(*nodesOf(hope).first());
    EXPECT_EQ(std::tuple(pasted.x, pasted.y, pasted.width, pasted.height),
              std::tuple(qint64(412), qint64(-37), qint64(190), qint64(73)));
    // The selection holds the new node together with the one that was there before, so the result
    // of a paste can be moved as a whole.
    EXPECT_EQ(selectedStoredNodes(), (QSet<VKTNode *> { nodesOf(hope).first(), codeNodes[0] }));

    // A single undo has to remove the node, its frame and its tie to the entity. Any of them
    // recorded as a separate step would leave the node behind.
    undo()->undo();
    context->processPendingChanges();
    EXPECT_TRUE(nodesOf(hope).isEmpty()) << "one undo takes the paste back";
    EXPECT_EQ(network->allNodes().size(), before);
}

TEST_F(NetworkEditorClipboard, EntitiesFromAListGoInACascadeAtTheVisibleTopLeft)
{
    ASSERT_TRUE(shown());
    VKTTag *hope = code(u"Hope"_s);
    VKTTag *grief = code(u"Grief"_s);
    context->processPendingChanges();
    VKTManagedObjectPasteboardSupport::putEntities({ hope, grief }, general());
    editor->paste(nullptr);
    ASSERT_EQ(nodesOf(hope).size(), 1);
    ASSERT_EQ(nodesOf(grief).size(), 1);
    const VKTNodeLayoutAttributes first = VKTNodeView::layoutAttributes(*nodesOf(hope).first());
    const VKTNodeLayoutAttributes second = VKTNodeView::layoutAttributes(*nodesOf(grief).first());
    // Only the distance is checked, since the starting point depends on the part of the canvas
    // that is visible. If the first node lies at (100, 60), the second has to lie at (147, 107).
    EXPECT_EQ(second.x - first.x, 47) << "a cascade";
    EXPECT_EQ(second.y - first.y, 47);
    EXPECT_EQ(selectedStoredNodes(),
              (QSet<VKTNode *> { nodesOf(hope).first(), nodesOf(grief).first() }));
}

TEST_F(NetworkEditorClipboard, NothingUsableOnThePasteboardBeeps)
{
    ASSERT_TRUE(shown());
    // A link is an entity too, so it can be put on the pasteboard, but no node can stand for it.
    auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
    coding->setSource(anger);
    coding->setTarget(passage);
    context->processPendingChanges();
    const qsizetype before = network->allNodes().size();
    struct Case
    {
        const char *what;
        std::function<void()> fill;
        // The expected number of beeps. It has the same name as the fixture's sink: in the loop,
        // beeps.count is what was heard and c.beeps what should be.
        int beeps;
    };
    const Case cases[] = {
        { "empty", [] { general()->clearContents(); }, 1 },
        { "text of another program",
          [] {
              general()->clearContents();
              general()->setString(u"Anger"_s);
          },
          1 },
        // A link reads as an entity but has no node: the action passes it over.
        { "only links",
          [&] {
              general()->clearContents();
              VKTManagedObjectPasteboardSupport::putEntities({ coding }, general());
          },
          0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.fill();
        beeps.count = 0;
        // The command is disabled in all three cases, also for the link, where the action itself
        // stays silent.
        EXPECT_FALSE(pasteEnabled());
        // Called directly although the validation has just said no, to see what the action does
        // when it is reached another way.
        editor->paste(nullptr);
        EXPECT_EQ(beeps.count, c.beeps);
        EXPECT_EQ(network->allNodes().size(), before);
    }
}

} // namespace

namespace {

// The comment popover: of the one selected node, else of the one selected link, over its view.
TEST_F(NetworkEditorCommands, TheCommentPopoverShowsForOneNodeOrOneLink)
{
    auto *cause = VKTTagTagLink::insertInManagedObjectContext(context.get());
    cause->setSource(anger);
    cause->setTarget(joy);
    // Several default relations may have this type. Checking that the link has none yet keeps the
    // first one found.
    for (VKTRelation *relation :
         VKTRelation::defaultRelationsForManagedObjectContext(context.get()))
        if (relation->relationTypeValue() == VKTRelationTypeTagTag && !cause->relationObject())
            cause->setRelation(relation);
    context->processPendingChanges();
    ASSERT_TRUE(shown());
    std::shared_ptr<VKTNKEdgeViewModel> edge;
    // The condition also stores what it finds: edge is set inside the lambda and used by the cases
    // below.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        for (const auto &candidate : editor->networkViewModel()->edgeViewModels())
            if (candidate->representedObject() == cause)
                edge = candidate;
        return edge != nullptr;
    }));
    // The quotation's tie to its document is drawn without a stored link.
    std::shared_ptr<VKTNKEdgeViewModel> structural;
    // An edge whose represented object is no VKTLink has no stored link behind it and so no
    // comment to edit. If there are several, the last one is taken; any of them will do for the
    // case below.
    for (const auto &candidate : editor->networkViewModel()->edgeViewModels())
        if (!dynamic_cast<VKTLink *>(candidate->representedObject()))
            structural = candidate;
    ASSERT_NE(structural, nullptr);
    // Gives the entity whose comment is shown, or null when there is no popover controller or when
    // its content is something else than a comment.
    const auto shownEntity = [&]() -> VKTEntity * {
        VKTPopoverController *popover = editor->commentEditPopoverController();
        const auto *content = popover
            ? qobject_cast<VKTCommentPopover *>(popover->contentViewController())
            : nullptr;
        return content ? content->entity() : nullptr;
    };
    struct Case
    {
        const char *what;
        QList<VKTNode *> nodes;
        std::shared_ptr<VKTNKEdgeViewModel> edge;
        // Null means that editing has to change nothing, not that the popover has to be empty.
        VKTEntity *expected;
    };
    const Case cases[] = {
        { "one code", { codeNodes[1] }, nullptr, joy },
        { "one link", {}, edge, cause },
        { "a node and a link", { codeNodes[0] }, edge, nullptr },
        { "two nodes", { codeNodes[0], codeNodes[2] }, nullptr, nullptr },
        { "an edge without a link", {}, structural, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        editor->showCommentEditorPopoverForUUID(QUuid()); // nothing: the last one stays
        select(c.nodes);
        if (c.edge)
            editor->networkCanvasView()->selectEdgeForUUID(c.edge->UUID());
        const VKTEntity *before = shownEntity();
        editor->editComment(nullptr);
        // Without an expected entity the popover has to show what it showed before. After the case
        // "one link" it shows the link between Anger and Joy, and with a node and a link selected
        // it still has to show that link and not switch to Anger.
        EXPECT_EQ(shownEntity(), c.expected ? c.expected : before);
        if (c.expected) {
            EXPECT_NE(editor->commentEditPopoverController()->popover(), nullptr) << "presented";
        }
    }
}

} // namespace

namespace {

// Kept apart from the window that fills it, so that the record belongs to the fixture and does not
// go when the window controller is deleted.
struct OpenedNetworks
{
    QList<VKTNetwork *> networks;
    QList<VKTDocument *> documents;
};

// Takes the place of the project window: it notes what it is asked to open and opens nothing. It
// returns itself, so the caller gets a non-null object as it would from a window that opened the
// item.
class RecordingProjectWindow : public VKTProjectWindowControlling
{
public:
    explicit RecordingProjectWindow(OpenedNetworks &opened)
        : opened(opened)
    { }
    QObject *openNetwork(VKTNetwork *network) override
    {
        opened.networks.append(network);
        return this;
    }
    QObject *openDocument(VKTDocument *document) override
    {
        opened.documents.append(document);
        return this;
    }
    OpenedNetworks &opened;
};

// New networks made by the Project menu and by "Open in Network" open in the project window.
class OpeningNetworks : public NetworkEditorCommands
{
protected:
    void SetUp() override
    {
        NetworkEditorCommands::SetUp();
        // The kind has to be registered before the controller is asked for its project window,
        // because the window is then made by this function. It captures the fixture, so it is
        // unregistered again in TearDown.
        VKTProjectWindowKind kind;
        kind.make = [this](VKTWindowedProjectController &, const VKTWindowKindKey &) {
            made = new RecordingProjectWindow(opened);
            return made.data();
        };
        VKTProjectWindowKinds::registerKind("VKTProjectWindowControlling", kind);
        windowed()->createProjectWindowController();
    }
    void TearDown() override
    {
        // The controller first lets go of its window controllers, then the window is hidden and
        // the recording one deleted. In any other order the controller could still hold a pointer
        // to a deleted object. The base class comes last, since it closes the controller.
        if (windowed())
            windowed()->setWindowControllers({});
        // Shown by opening a network in front: hidden before it goes.
        if (made && made->isWindowLoaded())
            made->window()->orderOut();
        // The QPointer is null if the object is already gone, and deleting null does nothing.
        delete made.data();
        VKTProjectWindowKinds::unregisterKind("VKTProjectWindowControlling");
        NetworkEditorCommands::TearDown();
    }
    VKTWindowedProjectController *windowed() const
    {
        return VKTWindowedProjectController::from(controller.get());
    }
    // Gives the entities of a network as a set, so the order of its nodes plays no part in the
    // comparisons. Two nodes for one entity would count once here.
    QSet<VKTEntity *> shownBy(VKTNetwork *shown) const
    {
        QSet<VKTEntity *> entities;
        for (VKTNode *node : shown->allNodes())
            entities.insert(dynamic_cast<VKTEntity *>(node->representedEntity()));
        return entities;
    }
    Platform::MenuItem *itemTitled(const QList<Platform::MenuItem *> &items, const QString &title)
    {
        for (Platform::MenuItem *item : items)
            if (item->title() == title)
                return item;
        return nullptr;
    }
    OpenedNetworks opened;
    QPointer<RecordingProjectWindow> made;
};

TEST_F(OpeningNetworks, NewNetworkMakesAnEmptySavedNetworkAndOpensIt)
{
    Platform::MenuItem item(u"New Network"_s, u"newNetwork:"_s);
    MenuCommand command(&item);
    // The validation is asked on the project controller and not on the editor, since the command
    // belongs to the project menu.
    EXPECT_TRUE(windowed()->validateUserInterfaceItem(command));
    EXPECT_TRUE(windowed()->performAction(u"newNetwork:"_s, nullptr));
    ASSERT_EQ(opened.networks.size(), 1);
    VKTNetwork *made = opened.networks.first();
    EXPECT_NE(made, network);
    // A network made on purpose is not ad hoc. "Open in Network", in the next test, makes one with
    // that flag set.
    EXPECT_FALSE(made->adHocValue());
    EXPECT_TRUE(made->allNodes().isEmpty());
}

TEST_F(OpeningNetworks, OpenInNetworkShowsTheEntitiesAndOneEntitysNeighbours)
{
    auto *cause = VKTTagTagLink::insertInManagedObjectContext(context.get());
    cause->setSource(anger);
    cause->setTarget(joy);
    for (VKTRelation *relation :
         VKTRelation::defaultRelationsForManagedObjectContext(context.get()))
        if (relation->relationTypeValue() == VKTRelationTypeTagTag && !cause->relationObject())
            cause->setRelation(relation);
    context->processPendingChanges();
    ASSERT_TRUE(shown());

    // From an entity list: one code comes with the code it is linked with.
    const QList<Platform::MenuItem *> items
        = windowed()->contextMenuItemsForEntities({ anger }, 6, nullptr);
    // The item points into the list, which the caller owns: it is triggered before the list is
    // deleted.
    Platform::MenuItem *open = itemTitled(items, u"Open in Network"_s);
    ASSERT_NE(open, nullptr);
    open->trigger();
    ASSERT_EQ(opened.networks.size(), 1);
    EXPECT_TRUE(opened.networks.last()->adHocValue());
    // Only Anger was given. Joy is there because the two are linked and a single entity brings its
    // neighbours along.
    EXPECT_EQ(shownBy(opened.networks.last()), (QSet<VKTEntity *> { anger, joy }));
    qDeleteAll(items);
    // Links are not shown in a network of their own.
    const QList<Platform::MenuItem *> ofLink
        = windowed()->contextMenuItemsForEntities({ cause }, 6, nullptr);
    EXPECT_EQ(itemTitled(ofLink, u"Open in Network"_s), nullptr);
    qDeleteAll(ofLink);

    // From the network editor: two nodes come alone, first in the menu.
    select({ codeNodes[0], codeNodes[2] });
    const auto menu = contextMenu();
    ASSERT_FALSE(menu->items().isEmpty());
    ASSERT_EQ(menu->items().first()->title(), u"Open in Network"_s);
    menu->items().first()->trigger();
    ASSERT_EQ(opened.networks.size(), 2);
    // Joy is linked with Anger and still missing here: with two nodes selected, the new network
    // shows just those two.
    EXPECT_EQ(shownBy(opened.networks.last()), (QSet<VKTEntity *> { anger, fear }));
}

} // namespace

namespace {

// Adding neighbours: each selected entity's neighbours around its node, all in one undo step;
// nothing to add only beeps.
class NetworkEditorNeighbors : public NetworkEditorClipboard
{
protected:
    // The link runs from the first code to the second. Both ends count as neighbours of each
    // other, which the test below uses by linking Shame towards Joy. The change stays pending
    // until settled() or processPendingChanges().
    VKTTagTagLink *linkCodes(VKTTag *from, VKTTag *to)
    {
        auto *link = VKTTagTagLink::insertInManagedObjectContext(context.get());
        link->setSource(from);
        link->setTarget(to);
        for (VKTRelation *relation :
             VKTRelation::defaultRelationsForManagedObjectContext(context.get()))
            if (relation->relationTypeValue() == VKTRelationTypeTagTag && !link->relationObject())
                link->setRelation(relation);
        return link;
    }
    // A node added after the editor showed, once the editor has its view model.
    template<class NodeClass, class Entity> NodeClass *shownNodeFor(Entity *entity)
    {
        auto *node = nodeFor<NodeClass>(entity);
        context->processPendingChanges();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one. After a timeout the node is still returned and the
        // test goes on, marked as failed.
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return modelOf(node) != nullptr; }));
        return node;
    }
    // Processes the pending changes and waits until the editor has as many view models as the
    // network has nodes. Unlike shown() it fits any number of nodes. When just links or groups
    // were added, the counts agree at once and it does not wait for them.
    bool settled()
    {
        context->processPendingChanges();
        return TavrelTest::processEventsUntil([&] {
            return editor->networkViewModel()->nodeViewModelCount()
                == quint64(network->allNodes().size());
        });
    }
    // Worked out from the stored frame, in floating point so that odd sizes keep their half: a
    // width of 155 at x 0 gives 77.5.
    static QPointF centreOf(const VKTNode *node)
    {
        const VKTNodeLayoutAttributes frame = VKTNodeView::layoutAttributes(*node);
        return { double(frame.x) + double(frame.width) / 2,
                 double(frame.y) + double(frame.height) / 2 };
    }
};

TEST_F(NetworkEditorNeighbors, CodesOfACodeGoAroundItAndOneUndoTakesThemBack)
{
    ASSERT_TRUE(shown());
    VKTTag *others[] = { code(u"Hope"_s), code(u"Grief"_s), code(u"Calm"_s) };
    for (VKTTag *other : others)
        linkCodes(anger, other);
    VKTTag *alone = code(u"Shame"_s);
    linkCodes(alone, joy); // joy's one neighbour, linked towards joy
    ASSERT_TRUE(settled());
    const qsizetype before = network->allNodes().size();

    select({ codeNodes[0] });
    editor->importNeighborCodesForSelectedItems(nullptr);
    EXPECT_EQ(beeps.count, 0);
    for (VKTTag *other : others)
        EXPECT_EQ(nodesOf(other).size(), 1) << other->name().toStdString();
    EXPECT_EQ(network->allNodes().size(), before + 3) << "Joy has a node already";
    EXPECT_EQ(undo()->undoActionName(), u"Add Neighbors"_s);
    undo()->undo();
    context->processPendingChanges();
    EXPECT_EQ(network->allNodes().size(), before) << "one undo removes all";

    // A single neighbour's centre lies 80 points below the anchor's lower edge.
    select({ codeNodes[1] });
    editor->importNeighborCodesForSelectedItems(nullptr);
    ASSERT_EQ(nodesOf(alone).size(), 1);
    // An anchor at y 0 with a height of 50 puts the new node's centre at 0 + 50 + 80 = 130. One
    // point of tolerance is allowed because stored frames hold whole points and the new node's
    // size may be odd.
    const VKTNodeLayoutAttributes anchor = VKTNodeView::layoutAttributes(*codeNodes[1]);
    const QPointF centre = centreOf(nodesOf(alone).first());
    EXPECT_NEAR(centre.x(), centreOf(codeNodes[1]).x(), 1.0);
    EXPECT_NEAR(centre.y(), double(anchor.y + anchor.height) + 80, 1.0);
}

// Neighbours that the enabled global filters leave out are not added: with none left, a beep.
TEST_F(NetworkEditorNeighbors, NeighboursOutsideTheGlobalFiltersAreLeftOut)
{
    ASSERT_TRUE(shown());
    VKTTag *hope = code(u"Hope"_s);
    VKTTag *calm = code(u"Calm"_s);
    linkCodes(anger, hope);
    linkCodes(fear, calm);
    auto *feelings = VKTEntityGroup::insertInManagedObjectContext(context.get());
    feelings->setName(u"Feelings"_s);
    feelings->setProject(controller->project());
    feelings->setItemEntityTypeValue(VKTEntityTypeTag);
    // Hope is the one code left out. Anger, whose only neighbour is Hope, then has nothing to add,
    // while Fear can still bring in Calm.
    feelings->setIncludedTags({ anger, joy, fear, calm });
    context->processPendingChanges();
    controller->setGlobalFilters({ VKTEntityFilter::make(
        { feelings }, VKTResultTypeWithItemEntityType(VKTEntityTypeTag), VKTEntityFilterModeAny) });
    // The filters reach the editor later than the controller. The wait asks for both effects, Hope
    // refused and Calm accepted, so that it does not end on a state in between.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return editor->nodesModel()->filtersActive() && !editor->canAddEntity(hope)
            && editor->canAddEntity(calm);
    }));
    ASSERT_TRUE(settled());
    const qsizetype before = network->allNodes().size();
    select({ codeNodes[0] });
    editor->importNeighborCodesForSelectedItems(nullptr);
    EXPECT_EQ(beeps.count, 1);
    EXPECT_EQ(network->allNodes().size(), before);
    select({ codeNodes[2] });
    editor->importNeighborCodesForSelectedItems(nullptr);
    EXPECT_EQ(nodesOf(calm).size(), 1) << "a neighbour the filter keeps";
}

// Co-occurring codes count only the quotations that pass every quotation filter of the editor:
// Anger co-occurs with Hope in the first interview, with Calm in the second and with Peace in the
// third; the filters take the first two and the last two interviews, so only Calm is added.
TEST_F(NetworkEditorNeighbors, CoOccurringCodesCountQuotationsPassingEveryQuotationFilter)
{
    ASSERT_TRUE(shown());
    // The co-occurrence map knows quotations with a position.
    const auto locator = VKTTextLocator::locatorWithHTMLRange(
        VKTHTMLRangeMakeWithTextOffsetsInElement(1, 0, 5), VKTNaturalRangeMake(0, 5));
    // Codes a quotation with a code. Two codes on the same quotation are what makes them co-occur
    // below.
    const auto codeWith = [&](VKTTag *tag, VKTQuotation *quotation) {
        auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
        coding->setSource(tag);
        coding->setTarget(quotation);
    };
    // The first interview and its passage are the fixture's own. The loop adds two more, so that
    // the two lists and the codes in others match by index.
    QList<VKTDocument *> interviews { layer->document() };
    QList<VKTQuotation *> passages { passage };
    for (const QString &name : { u"Second"_s, u"Third"_s }) {
        auto *document = VKTDocument::insertInManagedObjectContext(context.get());
        document->setName(name);
        document->setProject(controller->project());
        auto *itsLayer = VKTLayer::insertInManagedObjectContext(context.get());
        itsLayer->setDocument(document);
        auto *quotation = VKTQuotation::insertInManagedObjectContext(context.get());
        quotation->setLayer(itsLayer);
        // The size is read before the new quotation is appended, so the numbers go on from the
        // fixture's 1: the second interview gets 2 and the third 3.
        quotation->setNumberValue(quint64(passages.size() + 1));
        interviews.append(document);
        passages.append(quotation);
    }
    VKTTag *others[] = { code(u"Hope"_s), code(u"Calm"_s), code(u"Peace"_s) };
    for (int i = 0; i < 3; ++i) {
        passages[i]->setLocatorObject(locator.get());
        codeWith(anger, passages[i]);
        codeWith(others[i], passages[i]);
    }
    // Makes a document group of the given interviews and a filter that lets through what belongs
    // to it.
    const auto byGroup = [&](const QString &name, const QList<VKTDocument *> &documents) {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(context.get());
        group->setName(name);
        group->setProject(controller->project());
        group->setItemEntityTypeValue(VKTEntityTypeDocument);
        group->setIncludedDocuments(documents);
        return VKTEntityFilter::make({ group },
                                     VKTResultTypeWithItemEntityType(VKTEntityTypeDocument),
                                     VKTEntityFilterModeAny);
    };
    // mid(0, 2) takes interviews 0 and 1, mid(1, 2) takes 1 and 2. The two filters share interview
    // 1 alone, whose passage carries Anger and Calm.
    const VKTEntityFilterPointer early = byGroup(u"Early"_s, interviews.mid(0, 2));
    const VKTEntityFilterPointer late = byGroup(u"Late"_s, interviews.mid(1, 2));
    Platform::Error error;
    ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();
    ASSERT_TRUE(settled());
    // Counted without filters first, so that the single code added below is known to come from the
    // filters and not from missing co-occurrences.
    EXPECT_EQ(VKTTagQueries::validCooccurringTagsWithFilterTerm(anger, nullptr).size(), 3)
        << "unfiltered";

    controller->setGlobalFilters({ early, late });
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->concreteEntityFilters().size() >= 4; }));
    ASSERT_TRUE(settled());
    const qsizetype before = network->allNodes().size();
    select({ codeNodes[0] });
    // Either filter alone would let two codes through: Hope and Calm with the early one, Calm and
    // Peace with the late one. One new node shows that both were applied to the same quotation.
    editor->importCooccurringForSelectedItems(nullptr);
    EXPECT_EQ(nodesOf(others[1]).size(), 1);
    EXPECT_TRUE(nodesOf(others[0]).isEmpty()) << "its interview is outside the late filter";
    EXPECT_TRUE(nodesOf(others[2]).isEmpty()) << "its interview is outside the early filter";
    EXPECT_EQ(network->allNodes().size(), before + 1);
}

TEST_F(NetworkEditorNeighbors, EachCommandGathersItsOwnKind)
{
    ASSERT_TRUE(shown());
    VKTDocument *document = layer->document();
    ASSERT_NE(document, nullptr);
    // The document now has two passages. The first has a node from the fixture and this one has
    // none, so for the document's quotations it is the one to be added.
    auto *second = VKTQuotation::insertInManagedObjectContext(context.get());
    second->setLayer(layer);
    second->setNumberValue(2);
    auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
    coding->setSource(fear);
    coding->setTarget(second);
    VKTTag *hope = code(u"Hope"_s);
    auto *hopeCoding = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
    hopeCoding->setSource(hope);
    hopeCoding->setTarget(second);
    auto *memo = VKTMemo::insertInManagedObjectContext(context.get());
    memo->setName(u"Thoughts"_s);
    memo->setProject(controller->project());
    auto *codeGroup = VKTEntityGroup::insertInManagedObjectContext(context.get());
    codeGroup->setName(u"Feelings"_s);
    codeGroup->setItemEntityTypeValue(VKTEntityTypeTag);
    // The group takes a code that is shown and one that is not. Anger serves the case of a code's
    // groups, and Hope is what importing the members adds at the end.
    codeGroup->setIncludedTags({ anger, hope });
    codeGroup->setProject(controller->project());
    auto *documentGroup = VKTEntityGroup::insertInManagedObjectContext(context.get());
    documentGroup->setName(u"Interviews"_s);
    documentGroup->setItemEntityTypeValue(VKTEntityTypeDocument);
    documentGroup->setIncludedDocuments({ document });
    documentGroup->setProject(controller->project());
    // With the nodes for the document and the memo the network has seven. Each call waits for its
    // own view model, as select() needs it in the cases.
    auto *documentNode = shownNodeFor<VKTDocumentNode>(document);
    auto *memoNode = shownNodeFor<VKTMemoNode>(memo);
    ASSERT_TRUE(settled());

    using Command = void (VKTNetworkEditorArea::*)(QObject *);
    struct Case
    {
        const char *what;
        VKTNode *selected;
        Command command;
        // The entities that get new nodes. Neighbours that have a node already are not named here,
        // although the command finds them too.
        QList<VKTEntity *> added;
        // One beep when no neighbour was found at all. Neighbours that were found but are shown
        // already make no sound: Fear's document adds nothing and stays silent, whereas the memo
        // has no document and beeps.
        int beeps;
    };
    // The document's codes come from its second passage, which Fear and Hope both code. Fear has a
    // node, so Hope is the one added. Its quotations are the two passages, of which the second is
    // new.
    const Case cases[] = {
        { "Quotations of a document: all of them",
          documentNode,
          &VKTNetworkEditorArea::importNeighborQuotationsForSelectedItems,
          { second },
          0 },
        { "Codes of a document: the codes of its quotations",
          documentNode,
          &VKTNetworkEditorArea::importNeighborCodesForSelectedItems,
          { hope },
          0 },
        { "Documents of a memo: none",
          memoNode,
          &VKTNetworkEditorArea::importNeighborDocumentsForSelectedItems,
          {},
          1 },
        // The document shown already keeps its node.
        { "Documents of a code: of the quotations it codes",
          codeNodes[2],
          &VKTNetworkEditorArea::importNeighborDocumentsForSelectedItems,
          {},
          0 },
        { "Groups of a code: code groups only",
          codeNodes[0],
          &VKTNetworkEditorArea::importNeighborGroupsForSelectedItems,
          { codeGroup },
          0 },
        { "Groups of a document",
          documentNode,
          &VKTNetworkEditorArea::importNeighborGroupsForSelectedItems,
          { documentGroup },
          0 },
        { "A code without neighbours",
          codeNodes[1],
          &VKTNetworkEditorArea::importCommonNeighborsForSelectedItems,
          {},
          1 },
    };
    // Called through a local: GCC 12's vptr check of a member pointer call on a member of the
    // fixture reads the object from a slot only its virtual branch fills.
    VKTNetworkEditorArea *const area = editor;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The round before may have added nodes and undone them, so the view models have to catch
        // up before the next selection.
        ASSERT_TRUE(settled());
        const qsizetype before = network->allNodes().size();
        select({ c.selected });
        beeps.count = 0;
        (area->*c.command)(nullptr);
        for (VKTEntity *entity : c.added)
            EXPECT_EQ(nodesOf(entity).size(), 1);
        // The total is compared as well as the named entities, so a command that also gathers
        // another kind is noticed.
        EXPECT_EQ(network->allNodes().size(), before + c.added.size());
        EXPECT_EQ(beeps.count, c.beeps);
        // Undone only when something was added. After a case that added nothing, the newest undo
        // step would be an earlier one, and undoing it would take away part of what the cases rely
        // on.
        if (!c.added.isEmpty()) {
            undo()->undo();
            context->processPendingChanges();
        }
    }
    EXPECT_EQ(nodesOf(document), (QList<VKTNode *> { documentNode }));

    // "Import Members" of a group.
    auto *groupNode = shownNodeFor<VKTEntityGroupNode>(codeGroup);
    ASSERT_TRUE(settled());
    select({ groupNode });
    // The members are Anger and Hope. Anger keeps the node it has and Hope gets one.
    editor->importGroupEntitiesForSelectedItems(nullptr);
    EXPECT_EQ(nodesOf(hope).size(), 1);
    EXPECT_EQ(nodesOf(anger), (QList<VKTNode *> { codeNodes[0] }));
}

} // namespace

namespace {

// Previews and comments inside nodes: per node from the context menu, per entity type from the
// "View" menu; the node's height follows what it shows; one undo step per choice.
class NetworkEditorPreviews : public NetworkEditorNeighbors
{
protected:
    // Prepares the menu on each call, so the titles and states are those of the moment. The test
    // therefore fetches an item again after each change. The result is null when there is no menu
    // or no such title.
    Platform::MenuItem *viewItem(const QString &title)
    {
        Platform::Menu *menu = editor->viewModeMenu();
        if (!menu)
            return nullptr;
        menu->prepareItems();
        for (Platform::MenuItem *entry : menu->items())
            if (entry->title() == title)
                return entry;
        return nullptr;
    }
    // Asks the item to validate itself, not the editor as pasteEnabled() does. A state set through
    // the command goes no further than this local object.
    bool enabled(Platform::MenuItem *entry)
    {
        MenuCommand command(entry);
        return entry->validateUserInterfaceItem(command);
    }
    // Adds a document with its node and sets the frame to 155 by 45 once the node is shown, in
    // place of the 100 by 50 that nodeFor() gives.
    VKTDocumentNode *documentNodeNamed(const QString &name)
    {
        auto *document = VKTDocument::insertInManagedObjectContext(context.get());
        document->setName(name);
        document->setProject(controller->project());
        auto *node = shownNodeFor<VKTDocumentNode>(document);
        VKTNodeLayoutAttributes frame = VKTNodeView::layoutAttributes(*node);
        frame.width = 155;
        frame.height = 45;
        VKTNodeView::setLayoutAttributes(*node, frame);
        return node;
    }
    static VKTNodeLayoutAttributes recordOf(const VKTNode *node)
    {
        return VKTNodeView::layoutAttributes(*node);
    }
};

TEST_F(NetworkEditorPreviews, TheViewMenuSwitchesEveryNodeOfAType)
{
    ASSERT_TRUE(shown());
    VKTDocumentNode *first = documentNodeNamed(u"First"_s);
    VKTDocumentNode *second = documentNodeNamed(u"Second"_s);
    VKTNodeLayoutAttributes shows = recordOf(first);
    // The first document already shows its preview and the second does not, which makes the menu
    // item start as mixed. The height of 400 is the mark by which the test sees whether a node was
    // resized.
    shows.showsPreview = true;
    shows.height = 400; // taller than it needs
    VKTNodeView::setLayoutAttributes(*first, shows);
    ASSERT_TRUE(settled());

    Platform::Menu *menu = editor->viewModeMenu();
    ASSERT_NE(menu, nullptr);
    menu->prepareItems();
    QStringList shown;
    // Items that do not apply may be present but hidden, so the visible ones are what is compared.
    for (Platform::MenuItem *entry : menu->items())
        if (entry->isVisible())
            shown.append(entry->isSeparator() ? u"-"_s : entry->title());
    EXPECT_EQ(shown,
              (QStringList { u"Show Document Previews"_s, u"Show Quotation Previews"_s,
                             u"Show Memo Previews"_s, u"-"_s, u"Show Document Comments"_s,
                             u"Show Quotation Comments"_s, u"Show Code Comments"_s,
                             u"Show Memo Comments"_s, u"Show Group Comments"_s }));
    Platform::MenuItem *memos = viewItem(u"Show Memo Previews"_s);
    ASSERT_NE(memos, nullptr);
    EXPECT_FALSE(enabled(memos)) << "no memo nodes";
    EXPECT_EQ(memos->state(), Platform::ControlState::Off);

    Platform::MenuItem *documents = viewItem(u"Show Document Previews"_s);
    ASSERT_NE(documents, nullptr);
    EXPECT_TRUE(enabled(documents));
    EXPECT_EQ(documents->state(), Platform::ControlState::Mixed);
    documents->trigger();
    EXPECT_TRUE(recordOf(second).showsPreview) << "mixed turns every node on";
    EXPECT_EQ(recordOf(first).height, 400) << "the node already showing it is left alone";
    // The least height is worked out from the record as it is after the switch, with the preview
    // on. It may have a fraction, whereas the record holds whole points, so the fraction is cut
    // off for the comparison.
    const double least = VKTNetworkEditorArea::minHeightForNodeLayoutAttributes(
        recordOf(second), dynamic_cast<VKTEntity *>(second->representedEntity()));
    EXPECT_EQ(recordOf(second).height, qint64(least));
    // A lower bound that does not come from the function under test: 110 points for the preview
    // and the inset above and below.
    EXPECT_GE(least, 110 + 2 * VKTNKNodeView::contentInsetY());
    ASSERT_TRUE(settled());

    documents = viewItem(u"Show Document Previews"_s);
    // Both nodes show their previews now, so the item is on and the next choice turns both off.
    EXPECT_EQ(documents->state(), Platform::ControlState::On);
    documents->trigger();
    EXPECT_FALSE(recordOf(first).showsPreview);
    EXPECT_FALSE(recordOf(second).showsPreview);
    EXPECT_EQ(recordOf(first).height,
              qint64(VKTNetworkEditorArea::minHeightForNodeLayoutAttributes(
                  recordOf(first), dynamic_cast<VKTEntity *>(first->representedEntity()))))
        << "shrunk to its least height, though it had been made taller";
    // Takes back just the switching off. Both nodes show their previews again, as after the first
    // choice; a step for each node would bring back only one of them.
    undo()->undo();
    context->processPendingChanges();
    EXPECT_TRUE(recordOf(first).showsPreview);
    EXPECT_TRUE(recordOf(second).showsPreview) << "one choice, one undo step";
}

TEST_F(NetworkEditorPreviews, OneNodeSwitchesItsCommentAndPreview)
{
    ASSERT_TRUE(shown());
    ASSERT_TRUE(settled());
    // An empty comment takes the height of an empty text, plus 2.
    const VKTNodeLayoutAttributes before = recordOf(codeNodes[0]);
    // The height for the title alone, taken while the comment is still hidden. The expected height
    // below is built on it.
    const double title = VKTNetworkEditorArea::minHeightForNodeLayoutAttributes(before, anger);
    select({ codeNodes[0] });
    editor->toggleShowCommentForSelectedNode(nullptr);
    VKTNodeLayoutAttributes after = recordOf(codeNodes[0]);
    EXPECT_TRUE(after.showsComment);
    // The node grows only if it has to. With a title height of 30 and a comment height of 14.2 the
    // need would be 30 + 15 + 2 = 47, below a stored height of 50, which would then stay.
    EXPECT_EQ(after.height,
              qint64(std::max(double(before.height),
                              title
                                  + std::ceil(VKTNKNodeView::commentHeightForComment(
                                      QString(), double(before.width), false))
                                  + 2)));
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.x, before.x);

    // The menu of the node shows the state; two selected nodes switch nothing.
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return modelOf(codeNodes[0])->showsComment(); }));
    select({ codeNodes[0] });
    // The menu is kept in a variable because the item found in it is read after the loop.
    const auto menu = contextMenu();
    Platform::MenuItem *comment = nullptr;
    for (Platform::MenuItem *entry : menu->items())
        if (entry->title() == u"Show Comment"_s)
            comment = entry;
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->state(), Platform::ControlState::On);
    select({ codeNodes[0], codeNodes[1] });
    editor->toggleShowCommentForSelectedNode(nullptr);
    // The command acts on a single node. With two selected, the node that shows its comment keeps
    // showing it and the other stays as it is.
    EXPECT_TRUE(recordOf(codeNodes[0]).showsComment);
    EXPECT_FALSE(recordOf(codeNodes[1]).showsComment);

    // A quotation's preview grows its node by the preview's room.
    select({ quotationNode });
    editor->toggleShowPreviewForSelectedNode(nullptr);
    EXPECT_TRUE(recordOf(quotationNode).showsPreview);
    EXPECT_GE(recordOf(quotationNode).height, qint64(110 + 2 * VKTNKNodeView::contentInsetY()));
    undo()->undo();
    context->processPendingChanges();
    EXPECT_FALSE(recordOf(quotationNode).showsPreview);
    // The height goes back to the 50 points of the fixture together with the switch, so both
    // belong to one undo step.
    EXPECT_EQ(recordOf(quotationNode).height, 50);
}

} // namespace

namespace {

// The print panel, scripted: it prints to a PDF file or is cancelled.
class ScriptedPrintPanel : public Platform::PrintPanelPresenter
{
public:
    void beginSheet(Platform::PrintOperation &operation, QPrinter &printer, Platform::Window *,
                    std::function<void(bool)> done) override
    {
        // The title and the settings are copied before done() is called, because the operation may
        // come to its end inside that call. The printer is set to write a PDF to path in either
        // case; accept decides whether it is used.
        title = operation.jobTitle();
        info = operation.printInfo();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // Answers before beginSheet() returns, so there is no panel to wait for. The operation
        // itself may still need further turns of the event loop.
        done(accept);
    }
    QString path;
    QString title;
    Platform::PrintInfo info;
    bool accept = true;
};

TEST_F(NetworkEditorCommands, PrintingFitsTheCanvasOnOnePageAndRestoresTheSelection)
{
    ASSERT_TRUE(shown());
    QTemporaryDir folder;
    // The test keeps its own reference next to the one it hands over, so that it can set the path
    // and the answer for each round and read what was recorded.
    auto panel = std::make_shared<ScriptedPrintPanel>();
    Platform::PrintOperation::setPrintPanelPresenter(panel);
    // A copy of the shared print info, taken before the test changes it. The guard restores it and
    // takes the panel away however the test ends, also after a failed assertion; both would
    // otherwise reach into later tests.
    const Platform::PrintInfo shared = Platform::PrintInfo::sharedPrintInfo();
    const auto restore = qScopeGuard([shared] {
        Platform::PrintOperation::setPrintPanelPresenter(nullptr);
        Platform::PrintInfo::setSharedPrintInfo(shared);
    });
    // A printer that cannot mark a border of 20 by 30 points.
    Platform::PrintInfo withBorder = shared;
    // The printable area starts at (20, 30) and is 40 points narrower and 60 lower than the paper,
    // which leaves 20 on the left and right and 30 at the top and bottom. These are the margins
    // expected further down.
    withBorder.setImageablePageBounds(Platform::Rect(20, 30, withBorder.paperSize().width - 40,
                                                     withBorder.paperSize().height - 60));
    Platform::PrintInfo::setSharedPrintInfo(withBorder);
    // A canvas far wider than the paper still prints on one page.
    codeNodes[2]->setFrameXValue(3000);
    context->processPendingChanges();
    // Printing draws the canvas views, so the far node's view has to have moved there. The view
    // may not exist yet while the editor reloads, hence the check for null.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        const VKTNKNodeView *view
            = editor->networkCanvasView()->nodeViewForUUID(modelOf(codeNodes[2])->UUID());
        return view && view->frame().origin.x >= 3000;
    }));

    for (const bool accept : { true, false }) {
        SCOPED_TRACE(accept ? "printed" : "cancelled");
        panel->accept = accept;
        panel->path = folder.filePath(accept ? u"printed.pdf"_s : u"cancelled.pdf"_s);
        // Selected anew in each round, so that the check after printing shows that a cancelled
        // print restores the selection as well.
        select({ codeNodes[0], codeNodes[1] });
        editor->printDocument(nullptr);
        // The editor holds the operation for as long as it runs. Once it is gone, the file and the
        // recorded values can be looked at.
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !editor->printOperation(); }));
        EXPECT_EQ(editor->selectedNodes(), (QSet<VKTNode *> { codeNodes[0], codeNodes[1] }))
            << "the selection comes back";
        EXPECT_EQ(panel->title, controller->displayName() + u" - Map"_s);
        EXPECT_EQ(panel->info.horizontalPagination(), Platform::PrintingPaginationMode::Fit);
        EXPECT_EQ(panel->info.verticalPagination(), Platform::PrintingPaginationMode::Fit);
        EXPECT_FALSE(panel->info.isHorizontallyCentered());
        EXPECT_EQ(std::tuple(panel->info.leftMargin(), panel->info.topMargin(),
                             panel->info.rightMargin(), panel->info.bottomMargin()),
                  std::tuple(20.0, 30.0, 20.0, 30.0));
        // A cancelled print must not leave a file, and a finished one has to.
        EXPECT_EQ(QFile::exists(panel->path), accept);
    }
    const auto pdf
        = Platform::PDFDocument::documentWithContentsOfFile(folder.filePath(u"printed.pdf"_s));
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->pageCount(), 1);
    // Nodes print as pictures: the page is drawn where the near and the far node lie, scaled
    // by 555 / 3100 from the margins' corner.
    const QSizeF paper(shared.paperSize().width, shared.paperSize().height);
    // Rendered at one pixel to a point, so the margins of 20 and 30 points can be used as pixel
    // positions directly.
    const QImage page = pdf->pageAtIndex(0)->renderedImage(paper.toSize());
    ASSERT_FALSE(page.isNull());
    // The canvas reaches from 0 to the right edge of the far node, 3000 + 100 = 3100, and is
    // fitted into the width between the two margins of 20.
    const double scale = (paper.width() - 40) / 3100;
    // Counts dark pixels where a node of 100 by 50 at this canvas position would print. With the
    // scale of about 0.179, the node at 3000 covers the columns from 557 up to the right margin at
    // 575, and some 8 rows below the top margin.
    const auto inked = [&](double canvasX) {
        int count = 0;
        for (int x = int(20 + canvasX * scale); x < int(20 + (canvasX + 100) * scale); ++x)
            for (int y = 30; y < int(30 + 50 * scale); ++y)
                count += qGray(page.pixel(x, y)) < 200 ? 1 : 0;
        return count;
    };
    EXPECT_GT(inked(0), 0) << "the first node";
    EXPECT_GT(inked(3000), 0) << "the far node is on the page too";
    // Keeps the two checks above honest: a page that was dark all over would pass them but not
    // this one.
    EXPECT_EQ(inked(1500), 0) << "nothing between them";
    EXPECT_EQ(Platform::PrintInfo::sharedPrintInfo().leftMargin(), 20.0)
        << "the shared print info keeps the network's margins";
}

} // namespace

namespace {

// "Open Document" on a document node shows its comment popover and opens it in front.
TEST_F(OpeningNetworks, OpeningANodesEntityShowsItsCommentFirst)
{
    ASSERT_TRUE(shown());
    VKTDocument *document = layer->document();
    // A sixth node, for the document itself, since the fixture has nodes only for its layer and
    // its passage. Hence the separate wait for its view model before it is selected.
    auto *documentNode = nodeFor<VKTDocumentNode>(document);
    context->processPendingChanges();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return modelOf(documentNode) != nullptr; }));
    select({ documentNode });
    editor->openEntityForSelectedNode(nullptr);
    // The project window of this fixture records the request and opens nothing, so the popover
    // over the editor can still be looked at afterwards.
    EXPECT_EQ(opened.documents, (QList<VKTDocument *> { document }));
    VKTPopoverController *popover = editor->commentEditPopoverController();
    ASSERT_NE(popover, nullptr);
    const auto *content = qobject_cast<VKTCommentPopover *>(popover->contentViewController());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->entity(), document);

    // Two nodes open nothing.
    select({ documentNode, codeNodes[0] });
    editor->openEntityForSelectedNode(nullptr);
    // Still the one document from before: with two nodes selected, no further request reaches the
    // project window.
    EXPECT_EQ(opened.documents.size(), 1);
}

} // namespace

namespace {

// A click on a media preview inside a node selects the node like a click on the node; Command or
// Shift toggles it and keeps the preview from playing; Control leaves the click to the preview.
TEST_F(NetworkEditorCommands, ClicksOnAPreviewInsideANodeSelectIt)
{
    ASSERT_TRUE(shown());
    // The area stands by itself and not inside a node view. Its entity, the passage, is what ties
    // it to the quotation node that the clicks are expected to select.
    VKTEntityPreviewArea area(controller, false, false, false, false, Qt::white);
    area.setEntity(passage);
    struct Case
    {
        const char *what;
        QList<VKTNode *> before;
        Qt::KeyboardModifiers held;
        // What the editor answers to the preview: true lets the preview go on with the click,
        // false keeps it from doing so.
        bool answer;
        QSet<VKTNode *> after;
    };
    // On the Mac, Qt reports the Command key as ControlModifier and the Control key as
    // MetaModifier, so the names in the code are the reverse of those in the descriptions.
    const Case cases[] = {
        { "plain click", { codeNodes[0] }, Qt::NoModifier, true, { quotationNode } },
        { "Command adds",
          { codeNodes[0] },
          Qt::ControlModifier,
          false,
          { codeNodes[0], quotationNode } },
        { "Shift takes away",
          { codeNodes[0], quotationNode },
          Qt::ShiftModifier,
          false,
          { codeNodes[0] } },
        { "Control is the preview's", { codeNodes[0] }, Qt::MetaModifier, true, { codeNodes[0] } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        select(c.before);
        // The release of the left button, with no button held any more. The held keys come from
        // the case, and the editor reads them from this event.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5),
                            Qt::LeftButton, Qt::NoButton, c.held);
        EXPECT_EQ(editor->entityPreviewAreaWasClickedWithEvent(&area, &release), c.answer);
        EXPECT_EQ(editor->selectedNodes(), c.after);
    }
    // Not a release: the preview goes on, the selection stays.
    select({ codeNodes[0] });
    // The same click in its first half. The selection changes on the release alone, so that one
    // click does not count twice.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(editor->entityPreviewAreaWasClickedWithEvent(&area, &press));
    EXPECT_EQ(editor->selectedNodes(), (QSet<VKTNode *> { codeNodes[0] }));

    // A press the node view took itself: its interaction ends, and the node is added once.
    VKTNKNodeView *nodeView
        = editor->networkCanvasView()->nodeViewForUUID(modelOf(quotationNode)->UUID());
    ASSERT_NE(nodeView, nullptr);
    QMouseEvent nodePress(QEvent::MouseButtonPress, QPointF(5, 5),
                          nodeView->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                          Qt::ControlModifier);
    // sendEvent() delivers the press at once and does not take ownership, so an event on the stack
    // will do. The view is in its interaction when the call returns.
    QCoreApplication::sendEvent(nodeView, &nodePress);
    ASSERT_TRUE(nodeView->inInteraction());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5),
                        nodeView->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::NoButton,
                        Qt::ControlModifier);
    // The node must end up selected exactly once. If the press and the release both toggled it,
    // the second would undo the first and the quotation node would be missing from the final set.
    EXPECT_FALSE(editor->entityPreviewAreaWasClickedWithEvent(&area, &release));
    EXPECT_FALSE(nodeView->inInteraction());
    EXPECT_EQ(editor->selectedNodes(), (QSet<VKTNode *> { codeNodes[0], quotationNode }));
}

} // namespace

// The network editor's commands, the menus that offer them (the toolbar's "Layout" pull-down and
// the canvas's context menu, built anew from the selection on every right click) and their
// validation. A command that changes stored objects performs one action on the editor.

#include "NetworkEditorUI/VKTNetworkEditorArea.h"

#include "Actions/VKTCompoundAction.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "ActionsUI/VKTChangeEntityColorAction.h"
#include "EditingActions/VKTChangeNodePositionedManuallyAction.h"
#include "EditingActions/VKTChangeRelationAction.h"
#include "EditingActions/VKTCreateNetworkNodesAction.h"
#include "EditingActions/VKTDeleteNetworkNodesAction.h"
#include "EditingActions/VKTFlipLinksAction.h"
#include "EditingActions/VKTGroupNodesAction.h"
#include "EditingActions/VKTUnlinkEntitiesAction.h"
#include "EditorsUI/VKTCommentPopover.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Networks/VKTNKEdgeViewModel.h"
#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"
#include "NetworksUI/VKTNKEdgeLabelView.h"
#include "NetworksUI/VKTNetworkViewController.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTNode+VKTView.h"
#include "ProjectControllerUI/VKTPopoverController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The layout types of the layout commands, in the menus' order.
struct LayoutCommand
{
    const char *selector;
    // Handed unchanged to switchToLayoutWithType by the handlers that installCommands registers,
    // so a number here must be one the view controller understands.
    qint64 type;
};
// A row here only registers a handler. The menu entries are made separately in layoutMenuItems and
// addAlignMenuItems, and validation compares the same selector strings, so a new layout command
// has to be entered in all of those places with identical spelling.
constexpr LayoutCommand layoutCommands[] = {
    { "layoutSelectedNodesCircular:", 1 },
    { "layoutSelectedNodesGrid:", 2 },
    { "alignSelectedNodesLeft:", 32 },
    { "alignSelectedNodesRight:", 33 },
    { "alignSelectedNodesTop:", 34 },
    { "alignSelectedNodesBottom:", 35 },
    { "centerSelectedNodesHorizontally:", 36 },
    { "centerSelectedNodesVertically:", 37 },
    { "distributeSelectedNodesHorizontally:", 38 },
    { "distributeSelectedNodesVertically:", 39 },
};

// Matches by prefix, which covers the four align selectors and the two centre selectors at once. A
// new selector that begins with either prefix is therefore sent to validateAlignmentMenuItemState
// without further change.
bool isAlignment(const QString &action)
{
    return action.startsWith(u"alignSelectedNodes"_s)
        || action.startsWith(u"centerSelectedNodes"_s);
}

// Also a prefix test, for the horizontal and vertical distribute selectors. They are kept apart
// from the alignments because they need three nodes instead of two and a different check for being
// already done.
bool isDistribution(const QString &action)
{
    return action.startsWith(u"distributeSelectedNodes"_s);
}

// Goes from view model to stored node to entity and gives null as soon as one step fails: no
// model, an object that is not a node, a node without an entity, or an entity already deleted.
// Callers can thus use any non-null result without testing isDeleted again.
VKTEntity *entityOfModel(const VKTNKNodeViewModel *model)
{
    const auto *node = model ? dynamic_cast<VKTNode *>(model->representedObject()) : nullptr;
    auto *entity = node ? dynamic_cast<VKTEntity *>(node->representedEntity()) : nullptr;
    return entity && !entity->isDeleted() ? entity : nullptr;
}

// Makes a menu item that sends the given selector. With no target given, setTarget is not called
// at all; the context menu passes the editor so that its commands come to this object. The caller
// receives the new item and has to put it in a menu.
Platform::MenuItem *item(const QString &title, const QString &selector,
                         Platform::Responder *target = nullptr)
{
    auto *made = new Platform::MenuItem(title, selector);
    if (target)
        made->setTarget(target);
    return made;
}

} // namespace

// Binds the selector strings used by menus and keys to the methods of this class. The strings are
// compared as plain text, so a misspelled one compiles without complaint and simply is not
// connected to its command.
void VKTNetworkEditorArea::installCommands()
{
    for (const LayoutCommand &command : layoutCommands) {
        // Copied into a local so that each handler captures its own number by value instead of
        // sharing the loop's variable.
        const qint64 type = command.type;
        addActionHandler(QString::fromLatin1(command.selector), [this, type](QObject *) {
            if (!m_networkViewController)
                return;
            // The layout goes straight to the view controller and not through performEditorAction,
            // which is why the network is marked dirty by hand right after it. The controller is
            // tested when the command runs, not when it is registered, so the order in which the
            // two are set up does not matter.
            m_networkViewController->switchToLayoutWithType(type, true);
            setNetworkDirty(m_network);
        });
    }
    // Wraps a member function in a handler for one selector. The selector is turned into a QString
    // at once, while the member pointer is kept by value in the inner lambda and called with the
    // sender, which setNodeColor and chooseRelation need to read the chosen menu item.
    const auto handle
        = [this](const char *selector, void (VKTNetworkEditorArea::*command)(QObject *)) {
              addActionHandler(QString::fromLatin1(selector),
                               [this, command](QObject *sender) { (this->*command)(sender); });
          };
    handle("setNodeColor:", &VKTNetworkEditorArea::setNodeColor);
    handle("removeSelectedNodes:", &VKTNetworkEditorArea::removeSelectedNodes);
    handle("removeFromNetwork:", &VKTNetworkEditorArea::removeFromNetwork);
    handle("groupSelectedNodes:", &VKTNetworkEditorArea::groupSelectedNodes);
    handle("resetManualPositioning:", &VKTNetworkEditorArea::resetManualPositioning);
    handle("editTitleForSelectedNode:", &VKTNetworkEditorArea::editTitleForSelectedNode);
    handle("openEntityForSelectedNode:", &VKTNetworkEditorArea::openEntityForSelectedNode);
    handle("openTagInExplorer:", &VKTNetworkEditorArea::openTagInExplorer);
    handle("showSelectedItemInManager:", &VKTNetworkEditorArea::showSelectedItemInManager);
    handle("delete:", &VKTNetworkEditorArea::deleteSelection);
    handle("deleteSelectedLinks:", &VKTNetworkEditorArea::deleteSelectedLinks);
    handle("flipSelectedLinks:", &VKTNetworkEditorArea::flipSelectedLinks);
    handle("chooseRelation:", &VKTNetworkEditorArea::chooseRelation);
    handle("openSelectedLinkInBrowser:", &VKTNetworkEditorArea::openSelectedLinkInBrowser);
    handle("openSelectedLinkRelationInBrowser:",
           &VKTNetworkEditorArea::openSelectedLinkRelationInBrowser);
    handle("selectAll:", &VKTNetworkEditorArea::selectAll);
    handle("insertNewline:", &VKTNetworkEditorArea::insertNewline);
    // The two keyboard deletions share deleteSelection with the delete: command, so keys and menu
    // have the same effect. Validation lists the three selectors together for the same reason.
    handle("deleteForward:", &VKTNetworkEditorArea::deleteSelection);
    handle("deleteBackward:", &VKTNetworkEditorArea::deleteSelection);
    handle("editComment:", &VKTNetworkEditorArea::editComment);
    handle("toggleShowPreviewForSelectedNode:",
           &VKTNetworkEditorArea::toggleShowPreviewForSelectedNode);
    handle("toggleShowCommentForSelectedNode:",
           &VKTNetworkEditorArea::toggleShowCommentForSelectedNode);
    handle("importCommonNeighborsForSelectedItems:",
           &VKTNetworkEditorArea::importCommonNeighborsForSelectedItems);
    handle("importNeighborCodesForSelectedItems:",
           &VKTNetworkEditorArea::importNeighborCodesForSelectedItems);
    handle("importNeighborDocumentsForSelectedItems:",
           &VKTNetworkEditorArea::importNeighborDocumentsForSelectedItems);
    handle("importNeighborMemosForSelectedItems:",
           &VKTNetworkEditorArea::importNeighborMemosForSelectedItems);
    handle("importNeighborQuotationsForSelectedItems:",
           &VKTNetworkEditorArea::importNeighborQuotationsForSelectedItems);
    handle("importNeighborGroupsForSelectedItems:",
           &VKTNetworkEditorArea::importNeighborGroupsForSelectedItems);
    handle("importGroupEntitiesForSelectedItems:",
           &VKTNetworkEditorArea::importGroupEntitiesForSelectedItems);
    handle("importCooccurringForSelectedItems:",
           &VKTNetworkEditorArea::importCooccurringForSelectedItems);
    handle("copy:", &VKTNetworkEditorArea::copy);
    handle("printDocument:", &VKTNetworkEditorArea::printDocument);
    handle("paste:", &VKTNetworkEditorArea::paste);
}

// --- Selection of links ---

QList<VKTLink *> VKTNetworkEditorArea::selectedLinks() const
{
    // Collects the live links behind the selected edges in selection order. Edges that represent
    // something other than a link are passed over, and a link shown by two edges is entered once,
    // so an action does not get the same link twice.
    QList<VKTLink *> links;
    for (const auto &edge : selectedEdgeViewModels())
        if (auto *link = dynamic_cast<VKTLink *>(edge->representedObject()))
            if (!link->isDeleted() && !links.contains(link))
                links.append(link);
    return links;
}

QList<VKTNode *> VKTNetworkEditorArea::selectedNodeList() const
{
    // Works like selectedLinks, for nodes. A node stays in the list even if its entity is missing
    // or deleted, so such a node can still be removed from the network.
    QList<VKTNode *> nodes;
    for (const auto &model : selectedNodeViewModels())
        if (auto *node = dynamic_cast<VKTNode *>(model->representedObject()))
            if (!node->isDeleted() && !nodes.contains(node))
                nodes.append(node);
    return nodes;
}

QList<VKTEntity *> VKTNetworkEditorArea::selectedEntityList() const
{
    // Gives the entities behind the selected nodes without repeats. It can be shorter than
    // selectedNodeList: three nodes, two of them showing the same code, give three nodes but two
    // entities.
    QList<VKTEntity *> entities;
    for (const auto &model : selectedNodeViewModels())
        if (VKTEntity *entity = entityOfModel(model.get()))
            if (!entities.contains(entity))
                entities.append(entity);
    return entities;
}

// --- Node commands ---

void VKTNetworkEditorArea::setNodeColor(QObject *sender)
{
    // The colour travels in the menu item, so a call from any other kind of sender has nothing to
    // apply and ends here.
    const auto *menuItem = qobject_cast<Platform::ValidatedAction *>(sender);
    if (!menuItem)
        return;
    // Null is a meaningful value here. The "No Color" item made by colorMenuForCode has no
    // represented object, and the action is then created with a null colour. A test that returns
    // on null would disable that item.
    auto *color
        = dynamic_cast<VKTColor *>(Platform::objectFromVariant(menuItem->representedObject()));
    const QList<VKTEntity *> entities = selectedEntityList();
    if (!entities.isEmpty())
        performEditorAction(std::make_shared<VKTChangeEntityColorAction>(entities, color), true);
}

void VKTNetworkEditorArea::removeSelectedNodes(QObject *)
{
    // The list is taken before the action is built, and an empty one stops the command, so no
    // action is performed when only links are selected. deleteSelection relies on this and calls
    // the method without checking the selection first.
    const QList<VKTNode *> nodes = selectedNodeList();
    if (!nodes.isEmpty())
        performEditorAction(std::make_shared<VKTDeleteNetworkNodesAction>(nodes), true);
}

void VKTNetworkEditorArea::removeFromNetwork(QObject *sender)
{
    // The item is named for the network: it takes nodes out of it and never deletes a link
    // from the project (the Delete key and Edit ▸ Delete do both).
    removeSelectedNodes(sender);
}

void VKTNetworkEditorArea::groupSelectedNodes(QObject *)
{
    // Counts live nodes rather than selected view models: two selected nodes of which one is
    // already deleted leave one, and no group is made.
    const QList<VKTNode *> nodes = selectedNodeList();
    if (nodes.size() < 2)
        return;
    const auto action = std::make_shared<VKTGroupNodesAction>(nodes);
    // The action is kept in its own variable because the group node is read from it after it has
    // run. Before that, or when the action did not complete, there is no node to select.
    const VKTActionResultPtr result = performEditorAction(action, true);
    if (result && result->hasCompleted() && action->groupNode()) {
        // Must come before selectNodes, because the new group node has no view model to select
        // until the view has been brought up to date.
        updateView();
        selectNodes({ action->groupNode() });
    }
}

void VKTNetworkEditorArea::resetManualPositioning(QObject *)
{
    // Takes all nodes of the network and ignores the selection. Without a network the list is
    // empty and no action is performed.
    const QList<VKTNode *> nodes = m_network ? m_network->allNodes() : QList<VKTNode *>();
    if (!nodes.isEmpty())
        performEditorAction(std::make_shared<VKTChangeNodePositionedManuallyAction>(nodes, false),
                            true);
}

void VKTNetworkEditorArea::editTitleForSelectedNode(QObject *)
{
    if (m_networkCanvasView)
        m_networkCanvasView->beginEditingTitleForSelectedNode();
}

void VKTNetworkEditorArea::openEntityForSelectedNode(QObject *)
{
    // Both counts are needed. One entity alone could stand for several nodes that show it, and one
    // node alone could lack a live entity, as with a layer. Only a single node with a usable
    // entity goes on.
    const auto models = selectedNodeViewModels();
    const QList<VKTEntity *> entities = selectedEntityList();
    if (models.size() != 1 || entities.size() != 1 || !m_projectController)
        return;
    // The popover is asked for before the entity is opened, while the node's view can still serve
    // as its anchor. It takes the view model's UUID, since the canvas looks up its views by that.
    showCommentEditorPopoverForUUID(models.front()->UUID());
    m_projectController->openEntities({ entities.first() }, true);
}

void VKTNetworkEditorArea::editComment(QObject *)
{
    const auto nodes = selectedNodeViewModels();
    const auto edges = selectedEdgeViewModels();
    // The comment belongs to one object, so exactly one node or exactly one edge has to be
    // selected. One node together with one edge is ambiguous and opens nothing. One node with two
    // edges still opens the node's comment, because only a count of one makes the edges compete.
    const bool oneNode = nodes.size() == 1;
    const bool oneEdge = edges.size() == 1;
    if (oneNode && !oneEdge)
        showCommentEditorPopoverForUUID(nodes.front()->UUID());
    else if (oneEdge && !oneNode)
        showCommentEditorPopoverForUUID(edges.front()->UUID());
}

// Finds both the entity and the view to attach the popover to from a single UUID. Nodes are tried
// first, then edges; a UUID known to neither leaves both pointers null and nothing is shown.
void VKTNetworkEditorArea::showCommentEditorPopoverForUUID(const QUuid &uuid)
{
    if (!m_networkViewModel || !m_networkCanvasView || !m_networkViewController)
        return;
    VKTEntity *entity = nullptr;
    QWidget *anchor = nullptr;
    if (const auto node = m_networkViewModel->nodeViewModelForUUID(uuid)) {
        entity = entityOfModel(node.get());
        anchor = m_networkCanvasView->nodeViewForUUID(uuid);
    } else if (const auto edge = m_networkViewModel->edgeViewModelForUUID(uuid)) {
        auto *link = dynamic_cast<VKTLink *>(edge->representedObject());
        entity = link && !link->isDeleted() ? link : nullptr;
        // An edge is anchored at its label and not at its line, so an edge for which the
        // controller has no label view gets no popover.
        anchor = m_networkViewController->viewForEdgeLabelWithUUID(m_networkCanvasView, uuid);
    }
    // Ends quietly when there is no live entity, no view on the canvas, or an entity type that has
    // no comments. These cases are tested before a controller is created, so a popover held from
    // an earlier call is left as it was.
    if (!entity || !anchor || !entity->hasCommentsRelationship())
        return;
    // Held in a member because the popover outlives this call. Assigning it replaces the
    // controller of the previous comment, so the editor holds one comment popover at a time.
    m_commentEditPopoverController
        = VKTCommentPopover::createPopoverControllerForEntity(entity, m_projectController);
    if (m_commentEditPopoverController)
        m_commentEditPopoverController->presentPopoverFromView(anchor, Platform::Rect());
}

void VKTNetworkEditorArea::openTagInExplorer(QObject *)
{
    // Keeps the codes of a mixed selection and drops the rest: two codes and a memo open the two
    // codes. With no code among the selected entities the explorer is not opened.
    QList<VKTTag *> codes;
    for (VKTEntity *entity : selectedEntityList())
        if (auto *code = dynamic_cast<VKTTag *>(entity))
            codes.append(code);
    if (!codes.isEmpty() && m_projectController)
        m_projectController->openTagsInExplorer(codes);
}

void VKTNetworkEditorArea::showSelectedItemInManager(QObject *)
{
    // With several nodes selected, the first entity in selection order is the one shown. The
    // others are not passed on.
    const QList<VKTEntity *> entities = selectedEntityList();
    if (!entities.isEmpty() && m_projectController)
        m_projectController->openEntitiesInBrowser({ entities.first() });
}

// --- Link commands ---

void VKTNetworkEditorArea::deleteSelection(QObject *sender)
{
    // Nodes go first and the links are read afresh afterwards. selectedLinks leaves out links that
    // are deleted by then, so the second step works on what is still there. Either step does
    // nothing when its part of the selection is empty.
    removeSelectedNodes(sender);
    deleteSelectedLinks(sender);
}

void VKTNetworkEditorArea::deleteSelectedLinks(QObject *)
{
    // This unlinks the entities themselves and so changes the project, in contrast to removing
    // nodes, which takes them out of this network. That is why removeFromNetwork does not lead
    // here.
    const QList<VKTLink *> links = selectedLinks();
    if (!links.isEmpty())
        performEditorAction(std::make_shared<VKTUnlinkEntitiesAction>(links), true);
}

void VKTNetworkEditorArea::flipSelectedLinks(QObject *)
{
    const QList<VKTLink *> links = selectedLinks();
    if (!links.isEmpty())
        performEditorAction(std::make_shared<VKTFlipLinksAction>(links), true);
}

void VKTNetworkEditorArea::chooseRelation(QObject *sender)
{
    // Unlike in setNodeColor, a missing value is not a choice here: when the sender is no menu
    // item, or its object is not a relation, the pointer stays null and the links keep the
    // relation they have.
    const auto *menuItem = qobject_cast<Platform::ValidatedAction *>(sender);
    auto *relation = menuItem
        ? dynamic_cast<VKTRelation *>(Platform::objectFromVariant(menuItem->representedObject()))
        : nullptr;
    const QList<VKTLink *> links = selectedLinks();
    if (relation && !links.isEmpty())
        performEditorAction(std::make_shared<VKTChangeRelationAction>(links, relation), true);
}

void VKTNetworkEditorArea::openSelectedLinkInBrowser(QObject *)
{
    if (!m_projectController)
        return;
    // Each link is sent to the browser that fits its type, code to code or quotation to quotation.
    // Links of other types have no browser and are passed over. Validation enables the command
    // only when all selected links share one of these two types.
    for (VKTLink *link : selectedLinks()) {
        if (link->linkType() == VKTLinkTypeTagTag)
            m_projectController->openTagTagLinksInBrowser({ link });
        else if (link->linkType() == VKTLinkTypeQuotationQuotation)
            m_projectController->openQuotationQuotationLinksInBrowser({ link });
    }
}

void VKTNetworkEditorArea::openSelectedLinkRelationInBrowser(QObject *)
{
    if (!m_projectController)
        return;
    for (VKTLink *link : selectedLinks()) {
        // A link can be without a relation object, and such a link is skipped while the loop goes
        // on with the next one. The relation is opened in the browser chosen by the type of its
        // link, not by looking at the relation.
        Platform::ManagedObject *relation = link->relationObject();
        if (!relation)
            continue;
        if (link->linkType() == VKTLinkTypeTagTag)
            m_projectController->openTagTagLinkRelationsInBrowser({ relation });
        else if (link->linkType() == VKTLinkTypeQuotationQuotation)
            m_projectController->openQuotationQuotationLinkRelationsInBrowser({ relation });
    }
}

// --- Selection and keys ---

void VKTNetworkEditorArea::selectAll(QObject *)
{
    if (m_networkViewController)
        m_networkViewController->selectAll();
}

void VKTNetworkEditorArea::insertNewline(QObject *)
{
    // The Return key edits a title only when the node meant is clear. With no node or several
    // nodes selected it beeps, as it does when there is no canvas.
    if (selectedNodeViewModels().size() == 1 && m_networkCanvasView)
        m_networkCanvasView->beginEditingTitleForSelectedNode();
    else
        Platform::Application::shared().beep();
}

// --- Clipboard ---

void VKTNetworkEditorArea::copy(QObject *)
{
    if (!m_networkCanvasView || !m_network)
        return;
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
    // Emptied first, because the picture and the objects are added one after the other below.
    // Clearing at a later point would throw away what was already written.
    pasteboard->clearContents();
    // The picture shows no selection.
    const std::vector<QUuid> nodes = m_networkCanvasView->UUIDsForSelectedNodes();
    // Nodes and edges are both remembered as UUIDs before the selection is dropped, since
    // afterwards the canvas could no longer tell what was selected.
    const std::vector<QUuid> edges = m_networkCanvasView->UUIDsForSelectedEdges();
    m_networkCanvasView->deselectAllNetworkObjects();
    pasteboard->addTypes({ VKTNetworkCanvasView::pasteboardTypePDF() });
    m_networkCanvasView->writePDFToPasteboard(pasteboard);
    // The selection is restored before selectedNodeList is called below, and that order matters:
    // read while everything is deselected, the list would be empty and the whole network would be
    // copied instead of the chosen nodes.
    for (const QUuid &uuid : nodes)
        m_networkCanvasView->selectNodeForUUID(uuid);
    for (const QUuid &uuid : edges)
        m_networkCanvasView->selectEdgeForUUID(uuid);
    // Nodes carry their entity and their frame to another network; other windows read them
    // as their entities. Without selected nodes the network itself is copied.
    const QList<VKTNode *> selected = selectedNodeList();
    // Nodes whose objects are live decide what is copied. If only links are selected the list is
    // empty, so the network is copied in that case too.
    if (!selected.isEmpty())
        VKTManagedObjectPasteboardSupport::putNodes(selected, pasteboard);
    else
        VKTManagedObjectPasteboardSupport::putEntities({ m_network }, pasteboard);
}

void VKTNetworkEditorArea::paste(QObject *)
{
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
    Platform::ManagedObjectContext *context = managedObjectContext();
    // The pasteboard is read in two ways, as nodes with frames and as plain entities. Without a
    // context there is nothing to resolve either against, both lists stay empty and the command
    // beeps.
    const QList<VKTNode *> nodes = context
        ? VKTManagedObjectPasteboardSupport::nodesFromPasteboard(pasteboard, context)
        : QList<VKTNode *>();
    const QList<VKTEntity *> entities = context
        ? VKTManagedObjectPasteboardSupport::entitiesFromPasteboard(pasteboard, context)
        : QList<VKTEntity *>();
    if (nodes.isEmpty() && entities.isEmpty())
        return Platform::Application::shared().beep();
    // Copied nodes keep their frames; the other entities go in a cascade at the visible
    // top left (the entities of the nodes among them have their new nodes by then).
    QList<VKTEntity *> nodeEntities;
    // Runs parallel to nodeEntities: entry i holds the layout of entity i. Both lists are appended
    // to after the same test, so a node whose entity is missing or deleted leaves no gap in
    // either.
    QList<QVariant> records;
    for (VKTNode *node : nodes) {
        auto *entity = dynamic_cast<VKTEntity *>(node->representedEntity());
        if (!entity || entity->isDeleted())
            continue;
        nodeEntities.append(entity);
        records.append(VKTNodeLayoutAttributesBoxing::valueWithNodeLayoutAttributes(
            VKTNodeView::layoutAttributes(*node)));
    }
    // Stays null when no node had a usable entity. The null pointer then serves as the mark for
    // "no such part" when the action is put together and when the new nodes are collected.
    std::shared_ptr<VKTCreateNetworkNodesAction> withFrames;
    if (!nodeEntities.isEmpty())
        withFrames
            = std::make_shared<VKTCreateNetworkNodesAction>(m_network, nodeEntities, records);
    std::shared_ptr<VKTCreateNetworkNodesAction> inCascade;
    if (!entities.isEmpty())
        inCascade = std::make_shared<VKTCreateNetworkNodesAction>(
            m_network, entities, VKTCreateNetworkNodesAction::CascadeLayout,
            visibleTopLeftOfCanvas());
    VKTActionPtr action;
    // With both parts present they are joined into one action in which the nodes with frames come
    // first. Swapping them would let the cascade place entities that should take their copied
    // frames. A part that stands alone is performed directly, without the compound around it.
    if (withFrames && inCascade)
        action = std::make_shared<VKTCompoundAction>(QList<VKTActionPtr> { withFrames, inCascade },
                                                     false, QString());
    else if (withFrames)
        action = withFrames;
    else if (inCascade)
        action = inCascade;
    else
        return Platform::Application::shared().beep();
    const VKTActionResultPtr result = performEditorAction(action, true);
    if (!result || !result->hasCompleted())
        return;
    // Gathered from the parts after the action has completed, because the nodes are created by
    // running it. The parts are still reachable here through their own pointers, even when a
    // compound ran them. Null entries and a node reported by both parts are filtered out.
    QList<VKTNode *> made;
    for (const auto &part : { withFrames, inCascade })
        if (part)
            for (VKTNode *node : part->nodes())
                if (node && !made.contains(node))
                    made.append(node);
    if (made.isEmpty())
        return;
    // The new nodes have view models once the view is brought up to date.
    updateView();
    selectNodes(made);
}

// --- Menus ---

QList<Platform::MenuItem *> VKTNetworkEditorArea::layoutMenuItems()
{
    // Makes new items on every call, so the menu for an empty selection and the one for several
    // nodes can each take their own.
    return { item(tr("Select Circular Layout"), u"layoutSelectedNodesCircular:"_s),
             item(tr("Select Grid Layout"), u"layoutSelectedNodesGrid:"_s) };
}

void VKTNetworkEditorArea::addAlignMenuItems(Platform::Menu *menu)
{
    menu->addItem(item(tr("Align Left"), u"alignSelectedNodesLeft:"_s));
    menu->addItem(item(tr("Align Right"), u"alignSelectedNodesRight:"_s));
    menu->addItem(item(tr("Align Top"), u"alignSelectedNodesTop:"_s));
    menu->addItem(item(tr("Align Bottom"), u"alignSelectedNodesBottom:"_s));
    menu->addSeparatorItem();
    menu->addItem(item(tr("Center Horizontally"), u"centerSelectedNodesHorizontally:"_s));
    menu->addItem(item(tr("Center Vertically"), u"centerSelectedNodesVertically:"_s));
    menu->addSeparatorItem();
    menu->addItem(item(tr("Distribute Horizontally"), u"distributeSelectedNodesHorizontally:"_s));
    menu->addItem(item(tr("Distribute Vertically"), u"distributeSelectedNodesVertically:"_s));
}

Platform::Menu *VKTNetworkEditorArea::colorMenuForCode(VKTTag *code)
{
    auto *menu = new Platform::Menu(tr("Change Color"));
    // This item stands for the absence of a colour, so it is given no represented object, and
    // setNodeColor turns that into a null colour. It is ticked when the code has no colour at
    // present.
    Platform::MenuItem *none = item(tr("No Color"), u"setNodeColor:"_s);
    none->setIcon(QIcon(QPixmap::fromImage(VKTEntityView::imageForColor(nullptr))));
    none->setState(code->color() ? Platform::ControlState::Off : Platform::ControlState::On);
    menu->addItem(none);
    QList<VKTColor *> colors;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*managedObjectContext(), VKTColor::entityName()))
        if (auto *color = dynamic_cast<VKTColor *>(object))
            colors.append(color);
    // The comparator answers with a number whose sign gives the order, while the sort wants a yes
    // or no, hence the test for less than zero. The sort is stable, so colours of equal hue keep
    // the order in which they were fetched.
    const auto byHue = VKTColor::hueComparator();
    std::stable_sort(colors.begin(), colors.end(),
                     [&byHue](const VKTColor *a, const VKTColor *b) { return byHue(a, b) < 0; });
    for (VKTColor *color : std::as_const(colors)) {
        Platform::MenuItem *chosen = item(color->name(), u"setNodeColor:"_s);
        chosen->setIcon(QIcon(QPixmap::fromImage(VKTEntityView::imageForColor(color))));
        chosen->setRepresentedObject(Platform::objectVariant(color));
        // Compares object pointers, not names or hues, so two colours that look alike do not both
        // get a tick.
        chosen->setState(color == code->color() ? Platform::ControlState::On
                                                : Platform::ControlState::Off);
        menu->addItem(chosen);
    }
    return menu;
}

// Chooses the menu by counting nodes first. Nothing selected gives the canvas menu, two or more
// nodes the menu for arranging, one node a menu by its entity type, and edges alone the project's
// link items. Edges selected together with nodes do not affect the choice.
Platform::Menu *VKTNetworkEditorArea::menuForSelectedNodes(
    const std::vector<std::shared_ptr<VKTNKNodeViewModel>> &nodes,
    const std::vector<std::shared_ptr<VKTNKEdgeViewModel>> &edges)
{
    auto *menu = new Platform::Menu;
    // Gives the items the editor as their target and returns the added item, so a caller can set
    // its tick mark in the same statement.
    const auto add = [&](const QString &title, const QString &selector) {
        return menu->addItem(item(title, selector, this));
    };
    const auto copyAndPaste = [&] {
        add(tr("Copy"), u"copy:"_s);
        add(tr("Paste"), u"paste:"_s);
    };
    if (!nodes.empty()) {
        // Filled without removing repeats. Two nodes showing the same entity count as two in the
        // size test below, so the neighbours are not asked for in that case.
        QList<VKTEntity *> shown;
        for (const auto &node : nodes)
            if (VKTEntity *entity = entityOfModel(node.get()))
                shown.append(entity);
        // The click comes after this function has returned, so the handler holds its own copy of
        // the list and a guarded pointer, which turns null if the project controller is destroyed
        // in the meantime.
        const QPointer<VKTWindowedProjectController> project(m_projectController);
        menu->addItem(new Platform::MenuItem(
            tr("Open in Network"), QString(), [project, shown](Platform::MenuItem &) {
                // One node comes with its neighbours.
                if (project)
                    project->openAdHocNetworkOnEntities(shown, shown.size() == 1, true);
            }));
    }
    menu->addSeparatorItem();
    if (nodes.empty() && edges.empty()) {
        auto *all = item(tr("Select All"), u"selectAll:"_s);
        all->setKeyEquivalent(u"a"_s);
        menu->addItem(all);
        menu->addSeparatorItem();
        for (Platform::MenuItem *layout : layoutMenuItems())
            menu->addItem(layout);
        menu->addSeparatorItem();
        copyAndPaste();
        return menu;
    }
    if (nodes.size() >= 2) {
        copyAndPaste();
        menu->addSeparatorItem();
        add(tr("Remove from Network"), u"removeFromNetwork:"_s);
        menu->addSeparatorItem();
        for (Platform::MenuItem *layout : layoutMenuItems())
            menu->addItem(layout);
        auto *align = new Platform::Menu(tr("Align"));
        addAlignMenuItems(align);
        menu->addSubmenu(align)->setTitle(tr("Align"));
        // Gathers the distinct entity types of the selection. "Create Group" is offered when there
        // is exactly one and it can be grouped: three memos give one type, while two memos and a
        // code give two and no item. Nodes without a live entity add no type, so a selection of
        // layers alone gives an empty set, and the size test keeps cbegin from being read on it.
        QSet<VKTEntityType> types;
        for (const auto &node : nodes)
            if (const VKTEntity *entity = entityOfModel(node.get()))
                types.insert(entity->entityType());
        const bool groupable = types.size() == 1 && entityTypeIsGroupable(*types.cbegin());
        if (groupable)
            add(tr("Create Group"), u"groupSelectedNodes:"_s);
        return menu;
    }
    if (nodes.size() == 1) {
        const auto &model = nodes.front();
        VKTEntity *entity = entityOfModel(model.get());
        // A node without a live entity is given the unknown type, which has no case of its own in
        // the switch and ends in the default branch.
        const VKTEntityType type = entity ? entity->entityType() : VKTEntityTypeUnknown;
        // The closing items are the same for every entity type with a menu of its own. They are
        // kept in one place so that copying, pasting and removal stay at the end in the same
        // order.
        const auto tail = [&] {
            menu->addSeparatorItem();
            copyAndPaste();
            menu->addSeparatorItem();
            add(tr("Remove from Network"), u"removeFromNetwork:"_s);
        };
        const auto showPreview = [&] {
            // The tick follows what the view model holds right now: a preview view that exists
            // means the preview is on.
            add(tr("Show Preview"), u"toggleShowPreviewForSelectedNode:"_s)
                ->setState(model->previewView() ? Platform::ControlState::On
                                                : Platform::ControlState::Off);
        };
        const auto showAndEditComment = [&] {
            add(tr("Show Comment"), u"toggleShowCommentForSelectedNode:"_s)
                ->setState(model->showsComment() ? Platform::ControlState::On
                                                 : Platform::ControlState::Off);
            add(tr("Edit Comment…"), u"editComment:"_s);
        };
        // The neighbour commands by their menu titles.
        const auto neighbours = [&](const QList<std::pair<QString, QString>> &entries) {
            auto *submenu = new Platform::Menu(tr("Add Neighbors"));
            for (const auto &[title, selector] : entries)
                submenu->addItem(item(title, selector, this));
            menu->addSubmenu(submenu)->setTitle(tr("Add Neighbors"));
        };
        const std::pair<QString, QString> allCommon { tr("All Common"),
                                                      u"importCommonNeighborsForSelectedItems:"_s };
        const std::pair<QString, QString> codes { tr("Codes"),
                                                  u"importNeighborCodesForSelectedItems:"_s };
        const std::pair<QString, QString> memos { tr("Memos"),
                                                  u"importNeighborMemosForSelectedItems:"_s };
        const std::pair<QString, QString> quotations {
            tr("Quotations"), u"importNeighborQuotationsForSelectedItems:"_s
        };
        const std::pair<QString, QString> groups { tr("Groups"),
                                                   u"importNeighborGroupsForSelectedItems:"_s };
        switch (type) {
        case VKTEntityTypeDocument:
        case VKTEntityTypeQuotation:
        case VKTEntityTypeMemo:
            add(tr("Rename"), u"editTitleForSelectedNode:"_s);
            menu->addSeparatorItem();
            // One selector serves three titles. The command itself does not depend on the type, as
            // openEntityForSelectedNode passes the entity on and leaves it to the project
            // controller how it is opened.
            add(type == VKTEntityTypeDocument        ? tr("Open Document")
                    : type == VKTEntityTypeQuotation ? tr("Go to Quotation")
                                                     : tr("Open Memo"),
                u"openEntityForSelectedNode:"_s);
            add(tr("Open in Manager"), u"showSelectedItemInManager:"_s);
            showPreview();
            showAndEditComment();
            menu->addSeparatorItem();
            if (type == VKTEntityTypeDocument)
                neighbours({ allCommon, codes, quotations, memos, groups });
            else if (type == VKTEntityTypeQuotation)
                neighbours(
                    { allCommon,
                      { tr("Import Document"), u"importNeighborDocumentsForSelectedItems:"_s },
                      codes,
                      memos,
                      quotations });
            else
                neighbours({ allCommon, codes, memos, quotations, groups });
            tail();
            break;
        case VKTEntityTypeTag: {
            add(tr("Rename"), u"editTitleForSelectedNode:"_s);
            // The cast needs no check at run time: the type was read from this entity, so in this
            // branch the entity exists and is a code. The menu needs the code to know which colour
            // to tick.
            menu->addSubmenu(colorMenuForCode(static_cast<VKTTag *>(entity)))
                ->setTitle(tr("Change Color"));
            menu->addSeparatorItem();
            add(tr("Open"), u"openEntityForSelectedNode:"_s);
            add(tr("Open in Manager"), u"showSelectedItemInManager:"_s);
            add(tr("Code Tree"), u"openTagInExplorer:"_s);
            showAndEditComment();
            menu->addSeparatorItem();
            neighbours({ allCommon, codes, memos, quotations, groups });
            add(tr("Add Co-Occurring Codes"), u"importCooccurringForSelectedItems:"_s);
            tail();
            break;
        }
        case VKTEntityTypeGroup:
            add(tr("Rename"), u"editTitleForSelectedNode:"_s);
            menu->addSeparatorItem();
            add(tr("Show Group in Manager"), u"openEntityForSelectedNode:"_s);
            showAndEditComment();
            menu->addSeparatorItem();
            add(tr("Import Members"), u"importGroupEntitiesForSelectedItems:"_s);
            tail();
            break;
        case VKTEntityTypeNetwork:
            add(tr("Rename"), u"editTitleForSelectedNode:"_s);
            menu->addSeparatorItem();
            add(tr("Open Network"), u"openEntityForSelectedNode:"_s);
            add(tr("Open in Manager"), u"showSelectedItemInManager:"_s);
            showAndEditComment();
            menu->addSeparatorItem();
            tail();
            break;
        default:
            break; // a layer
        }
        return menu;
    }
    // Links only: the project's own items for them.
    QList<Platform::Object *> links;
    // Reached only with no node selected and at least one edge. Edges that do not stand for a link
    // are left out, and if none remains the project is not asked for items.
    for (const auto &edge : edges)
        if (auto *link = dynamic_cast<VKTLink *>(edge->representedObject()))
            links.append(link);
    if (m_projectController && !links.isEmpty())
        for (Platform::MenuItem *entry :
             m_projectController->contextMenuItemsForEntities(links, 8, this))
            menu->addItem(entry);
    return menu;
}

void VKTNetworkEditorArea::rightClickDetectedAtPoint(VKTNetworkViewController *controller,
                                                     const QPointF &point)
{
    // Built for this one click and destroyed when the function returns, so nothing may keep a
    // pointer to the menu or to its items.
    std::unique_ptr<Platform::Menu> menu(
        menuForSelectedNodes(selectedNodeViewModels(), selectedEdgeViewModels()));
    if (!menu || menu->items().isEmpty() || !controller || !controller->view())
        return;
    // The point is in the coordinates of the controller's view and has to be mapped to the screen,
    // where the menu is placed. Its fractions are rounded to whole pixels first.
    menu->popUpMenuPositioningItem(nullptr, controller->view()->mapToGlobal(point.toPoint()));
}

// --- Validation ---

bool VKTNetworkEditorArea::validateAlignmentMenuItemState(Platform::UserInterfaceItem &item)
{
    // Answers whether an alignment can be chosen and ticks it when it is already in force. An
    // alignment that holds is ticked and disabled at the same time, because choosing it would move
    // nothing.
    const auto nodes = selectedNodeViewModels();
    const qsizetype n = qsizetype(nodes.size());
    // A sender that is not a menu item, such as a control in a toolbar, gets no tick here. For it
    // the number of nodes decides alone, and the frames are not compared.
    if (!qobject_cast<Platform::MenuItem *>(item.senderObject()))
        return n > 1;
    const QString action = item.action();
    // Reduces a frame to the one coordinate that the command makes equal. For frames at x 10 with
    // width 100 and x 60 with width 50, the right edges are both 110 and so count as aligned,
    // while the left edges, 10 and 60, do not. The last line serves vertical centring.
    const auto value = [&action](const QRectF &frame) {
        if (action == u"alignSelectedNodesLeft:"_s)
            return frame.x();
        if (action == u"alignSelectedNodesRight:"_s)
            return frame.x() + frame.width();
        if (action == u"centerSelectedNodesHorizontally:"_s)
            return frame.x() + frame.width() * 0.5;
        if (action == u"alignSelectedNodesTop:"_s)
            return frame.y();
        if (action == u"alignSelectedNodesBottom:"_s)
            return frame.y() + frame.height();
        return frame.y() + frame.height() * 0.5;
    };
    bool aligned = true;
    // Compares every node with the first and stops at the first difference. The values must be
    // exactly equal. With fewer than two nodes the loop does not run and the flag stays true,
    // which is why the lines after it test the count as well.
    for (qsizetype i = 1; i < n && aligned; ++i)
        aligned = value(nodes[size_t(i)]->layoutAttributes()->frame())
            == value(nodes.front()->layoutAttributes()->frame());
    item.setState(n > 1 && aligned ? Platform::ControlState::On : Platform::ControlState::Off);
    return n > 1 && !aligned;
}

bool VKTNetworkEditorArea::validateDistributeMenuItemState(Platform::UserInterfaceItem &item)
{
    // A copy that may be reordered: the nodes are sorted by position below so that gaps are
    // measured between neighbours and not in the order of selection.
    auto nodes = selectedNodeViewModels();
    const qsizetype n = qsizetype(nodes.size());
    if (!qobject_cast<Platform::MenuItem *>(item.senderObject()))
        return n > 2;
    // Distribution looks at the centres along one axis, so nodes of different sizes can count as
    // even although the spaces between their edges differ.
    const bool horizontal = item.action() == u"distributeSelectedNodesHorizontally:"_s;
    const auto centre = [horizontal](const std::shared_ptr<VKTNKNodeViewModel> &node) {
        const QRectF frame = node->layoutAttributes()->frame();
        return horizontal ? frame.center().x() : frame.center().y();
    };
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&centre](const auto &a, const auto &b) { return centre(a) < centre(b); });
    bool even = true;
    qint64 first = 0;
    for (qsizetype i = 1; i < n && even; ++i) {
        // Centres are doubled and rounded down, so gaps are compared in half units and tiny
        // fractions do not count. Centres 10, 20.3 and 30.4 become 20, 40 and 60 with steps of 20
        // and 20, which is even. Centres 10, 20.5 and 30 become 20, 41 and 60 with steps of 21 and
        // 19, which is not.
        const qint64 step = qint64(std::floor(2 * centre(nodes[size_t(i)])))
            - qint64(std::floor(2 * centre(nodes[size_t(i - 1)])));
        // The first gap sets the measure for the later ones. Two nodes have a single gap and
        // nothing to compare it with, so the result requires more than two.
        if (i == 1)
            first = step;
        else
            even = step == first;
    }
    item.setState(n > 2 && even ? Platform::ControlState::On : Platform::ControlState::Off);
    return n > 2 && !even;
}

bool VKTNetworkEditorArea::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    // Decides by selector whether a command is enabled. Selectors not named here, the import
    // commands and chooseRelation: among them, fall through to the base class at the end.
    const QString action = item.action();
    const auto nodes = selectedNodeViewModels();
    // Builds on the same actions the commands perform, so a menu item follows the action's own
    // rules. The flag tells whether an action that would change nothing counts as a refusal:
    // flipping passes true and is then disabled, unlinking passes false and stays enabled.
    const auto linksValidate = [this](const VKTActionPtr &action, bool unchangedFails) {
        const VKTActionResultPtr result = VKTActions::validateAction(this, action);
        return result && !result->isFailure() && !(unchangedFails && result->isUnchanged());
    };
    if (action == u"editComment:"_s)
        return nodes.size() <= 1 && selectedEdgeViewModels().size() <= 1;
    if (action == u"editTitleForSelectedNode:"_s || action == u"removeSelectedNodes:"_s
        || action == u"removeFromNetwork:"_s)
        return !nodes.empty();
    if (action == u"delete:"_s || action == u"deleteForward:"_s || action == u"deleteBackward:"_s) {
        // One selected node is enough, since removing it from the network is not put to a
        // validation. The links are examined only when no node is selected.
        if (!nodes.empty())
            return true;
        const QList<VKTLink *> links = selectedLinks();
        return !links.isEmpty()
            && linksValidate(std::make_shared<VKTUnlinkEntitiesAction>(links), false);
    }
    if (action == u"deleteSelectedLinks:"_s) {
        const QList<VKTLink *> links = selectedLinks();
        return !links.isEmpty()
            && linksValidate(std::make_shared<VKTUnlinkEntitiesAction>(links), false);
    }
    if (action == u"flipSelectedLinks:"_s) {
        const QList<VKTLink *> links = selectedLinks();
        return !links.isEmpty() && linksValidate(std::make_shared<VKTFlipLinksAction>(links), true);
    }
    if (action == u"openSelectedLinkInBrowser:"_s
        || action == u"openSelectedLinkRelationInBrowser:"_s) {
        const QList<VKTLink *> links = selectedLinks();
        if (links.isEmpty())
            return false;
        // The first link sets the type and all others must match it. Two code links are accepted;
        // a code link with a quotation link is refused, because the two types open in different
        // browsers.
        const VKTLinkType type = links.first()->linkType();
        return (type == VKTLinkTypeTagTag || type == VKTLinkTypeQuotationQuotation)
            && std::all_of(links.begin(), links.end(),
                           [type](const VKTLink *link) { return link->linkType() == type; });
    }
    if (isAlignment(action))
        return validateAlignmentMenuItemState(item);
    if (isDistribution(action))
        return validateDistributeMenuItemState(item);
    // Enabled for no selection as well as for several nodes, in step with the canvas menu, which
    // offers both layouts when nothing is selected. A single node has nothing to be arranged with.
    if (action == u"layoutSelectedNodesCircular:"_s || action == u"layoutSelectedNodesGrid:"_s)
        return nodes.size() != 1;
    if (action == u"toggleIndirectEdges:"_s) {
        // The tick is refreshed here each time the item is validated. Without a nodes model the
        // item keeps its earlier state but remains enabled.
        if (m_nodesModel)
            item.setState(m_nodesModel->showIndirectEdges() ? Platform::ControlState::On
                                                            : Platform::ControlState::Off);
        return true;
    }
    if (action == u"paste:"_s) {
        // Asks whether the entities on the pasteboard may be added to this network. Copied nodes
        // are covered too, since they can also be read as their entities. Without a context the
        // item is disabled, which matches paste finding nothing in that case.
        Platform::ManagedObjectContext *context = managedObjectContext();
        return context
            && canAddEntities(VKTManagedObjectPasteboardSupport::entitiesFromPasteboard(
                Platform::Pasteboard::generalPasteboard(), context));
    }
    return VKTArea::validateUserInterfaceItem(item);
}

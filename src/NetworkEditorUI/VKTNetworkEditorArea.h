#pragma once

#include "Actions/VKTAction.h"
#include "Actions/VKTActionResult.h"
#include "Areas/VKTArea.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitView.h"
#include "NavigatorsUI/VKTAddNodesView.h"
#include "NetworkEditorUI/VKTNetworkEditorAreaNodes.h"
#include "NetworkEditorUI/VKTNetworkEditorAreaObservations.h"
#include "NetworksUI/VKTNetworkCanvasView.h"
#include "NetworksUI/VKTNetworkContainerView.h"
#include "NetworksUI/VKTNetworkViewControllerDelegate.h"
#include "NetworksUI/VKTViewDraggingDelegate.h"
#include "Platform/AppKit/Toolbar.h"
#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/OrderedSet.h"
#include "Presentation/VKTNodeLayoutAttributes.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "Query/VKTComputationQueryTerm.h"
#include "QueryEditorsUI/VKTConcreteEntityFilterEditorArea.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QToolBar>

#include <functional>
#include <memory>

class VKTEntity;
class VKTLink;
class VKTTag;
class VKTNetworkViewController;
class VKTNKNetworkViewModel;
class VKTNode;
class VKTPopoverController;
class VKTProjectController;
class VKTWindowedProjectController;
class WZDelayedInvocation;
class WZPrioritySplitViewItem;
class WZSeparator;

namespace Platform {
class Menu;
class MenuItem;
class Pasteboard;
class UserInterfaceItem;
class PopUpButton;
class PrintInfo;
class PrintOperation;
class PrintingView;
class View;
} // namespace Platform

/*!
    \brief The editor of one stored network in a tab of the project window: the network's canvas
    (a view controller over the view model that VKTNetworkEditorAreaNodes builds from the store)
    with the global filter strip above it, the add-nodes pane to its left (closed at first) and
    five toolbar items ("Layout", "View", "Add Nodes", "Remove Selected Nodes", "Show
    Code-Document Connections").

    The editor changes no stored object itself: moved and resized nodes, renamed titles, new
    edges and dropped entities become actions performed through the responder chain. A move of
    several nodes is one action and one undo step; reports that arrive while the view is being
    rebuilt or while the context undoes or redoes store nothing.

    The first reload runs on the next turn of the event loop ("VKTNetworkEditorArea UVI"); after
    that, every change of the project context reloads once per turn, a finished query computation
    recomputes what the filters dim, and deleting the network closes the editor. The title
    follows the network's name.

    \note Main thread only.
*/
class VKTNetworkEditorArea : public VKTArea,
                             public VKTNetworkEditor,
                             public VKTNetworkViewControllerDelegate,
                             public VKTAddNodesViewDelegate,
                             public WZPrioritySplitViewDelegate,
                             public VKTViewDraggingDelegate,
                             public VKTConcreteEntityFilterEditorAreaDelegate,
                             public VKTNetworkEditorAreaObservationDelegate,
                             public VKTNetworkEditorAreaNodesDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTNetworkEditorArea, VKTArea)

public:
    VKTNetworkEditorArea(VKTNetwork *network, VKTWindowedProjectController *projectController);
    ~VKTNetworkEditorArea() override;

    VKTNetwork *network() const override { return m_network; }
    VKTWindowedProjectController *projectController() const { return m_projectController; }
    Platform::ManagedObjectContext *managedObjectContext() const;

    VKTNetworkViewController *networkViewController() const
    {
        return m_networkViewController.get();
    }
    VKTNetworkContainerView *networkContainerView() const { return m_networkContainerView; }
    VKTNetworkCanvasView *networkCanvasView() const { return m_networkCanvasView; }
    const std::shared_ptr<VKTNKNetworkViewModel> &networkViewModel() const
    {
        return m_networkViewModel;
    }
    VKTNetworkEditorAreaNodes *nodesModel() const { return m_nodesModel.get(); }
    VKTAddNodesView *addNodesView() const { return m_addNodesView; }
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea() const
    {
        return m_globalFilterEditorArea;
    }
    WZPrioritySplitView *splitView() const { return m_splitView; }
    WZPrioritySplitViewItem *addNodesSplitViewItem() const { return m_addNodesSplitViewItem.get(); }
    QAbstractButton *addNodesButton() const { return m_addNodesButton; }
    QAbstractButton *indirectEdgesButton() const { return m_indirectEdgesButton; }
    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters() const
    {
        return m_concreteEntityFilters;
    }
    bool isUpdatingView() const { return m_updatingView; }

    // The selection, in the canvas's order; UUIDs without a view model are left out.
    std::vector<std::shared_ptr<VKTNKNodeViewModel>> selectedNodeViewModels() const;
    std::vector<std::shared_ptr<VKTNKEdgeViewModel>> selectedEdgeViewModels() const;
    QSet<VKTNode *> selectedNodes() const;
    QSet<VKTEntity *> selectedEntities() const;

    void updateFramesAnimated(bool animated);
    void updateView();
    void updateConcreteEntityFilters();
    void updateFilteredEntities();

    void toggleAddNodes(QObject *sender);
    void toggleIndirectEdges(QObject *sender);
    void zoomIn(QObject *sender);
    void zoomOut(QObject *sender);
    void zoomFitInSize(QObject *sender);
    void zoomFitInWidth(QObject *sender);
    void zoomToActualSize(QObject *sender);
    // An ad hoc network is marked changed; a saved one is left alone.
    void setNetworkDirty(VKTNetwork *network);

    // Whether an entity can become a node here: it has a node kind and passes the enabled global
    // filters that apply to it.
    bool canAddEntity(VKTEntity *entity);
    bool canAddEntities(const QList<VKTEntity *> &entities);
    // New nodes in a cascade from the visible top-left of the canvas, or on a circle around
    // \a point (canvas coordinates); entities shown already keep their nodes. The nodes are
    // selected afterwards.
    void addNodesForEntities(const QList<VKTEntity *> &entities);
    void addNodesForEntities(const QList<VKTEntity *> &entities, const QPointF &point);

    // --- Commands (each also answers its selector through the responder chain) ---
    void setNodeColor(QObject *sender);
    void removeSelectedNodes(QObject *sender);
    // Takes the selected nodes out of the network; no link leaves the project.
    void removeFromNetwork(QObject *sender);
    void groupSelectedNodes(QObject *sender);
    void resetManualPositioning(QObject *sender);
    void editTitleForSelectedNode(QObject *sender);
    // Shows the node's comment popover, then opens its entity in front.
    void openEntityForSelectedNode(QObject *sender);
    // The comment popover of the one selected node, or else of the one selected link.
    void editComment(QObject *sender);
    // Over the node view of a node, or the label of a link's edge; nothing for an entity
    // without comments.
    void showCommentEditorPopoverForUUID(const QUuid &uuid);
    VKTPopoverController *commentEditPopoverController() const
    {
        return m_commentEditPopoverController.get();
    }
    void openTagInExplorer(QObject *sender);
    void showSelectedItemInManager(QObject *sender);
    // "delete:": the selected nodes leave the network, the selected links the project.
    void deleteSelection(QObject *sender);
    void deleteSelectedLinks(QObject *sender);
    void flipSelectedLinks(QObject *sender);
    void chooseRelation(QObject *sender);
    void openSelectedLinkInBrowser(QObject *sender);
    void openSelectedLinkRelationInBrowser(QObject *sender);
    void selectAll(QObject *sender);
    void insertNewline(QObject *sender);
    // A picture of the canvas (PDF) and the selected nodes, or the network when no node is
    // selected, on the general pasteboard.
    void copy(QObject *sender);
    // Copied nodes come back with their frames, other entities in a cascade at the visible
    // top left; the pasted nodes are selected.
    void paste(QObject *sender);

    // The whole canvas on one page, without the selection; the print panel as a sheet.
    void printDocument(QObject *sender);
    // The end of the print, printed or not: the selection comes back.
    void cleanUpAfterPrintOperationDidRun(Platform::PrintOperation *operation, bool success);
    // The shared print info set for networks (fit both ways, not centred, margins of the
    // printer's border), which the shared print info keeps from then on.
    static Platform::PrintInfo printInfoForNetwork();
    Platform::PrintOperation *printOperation() const { return m_printOperation.get(); }

    // --- Previews and comments in nodes ---
    void toggleShowPreviewForSelectedNode(QObject *sender);
    void toggleShowCommentForSelectedNode(QObject *sender);
    // New items of the "View" menu switching the previews (comments) of every node of the type;
    // owned by the caller.
    Platform::MenuItem *toggleShowPreviewMenuItemForEntityType(quint64 entityType);
    Platform::MenuItem *toggleShowCommentMenuItemForEntityType(quint64 entityType);
    // The least height of a node \a record wide for its title and what \a record shows.
    static double minHeightForNodeLayoutAttributes(const VKTNodeLayoutAttributes &record,
                                                   VKTEntity *entity);
    // Rebuilds the "View" menu when it is the one asked about.
    void menuNeedsUpdate(Platform::Menu *menu);
    Platform::Menu *viewModeMenu() const { return m_viewModeMenu; }

    // --- Neighbours (each selected entity's new nodes around its node; one undo step) ---
    void importCommonNeighborsForSelectedItems(QObject *sender);
    void importNeighborCodesForSelectedItems(QObject *sender);
    void importNeighborDocumentsForSelectedItems(QObject *sender);
    void importNeighborMemosForSelectedItems(QObject *sender);
    void importNeighborQuotationsForSelectedItems(QObject *sender);
    void importNeighborGroupsForSelectedItems(QObject *sender);
    void importGroupEntitiesForSelectedItems(QObject *sender);
    void importCooccurringForSelectedItems(QObject *sender);
    // New nodes for those of \a entities that may be added, around \a node's centre (a single
    // one 80 points below its lower edge); null when none may.
    VKTActionPtr importNeighborNodesForEntities(const QList<VKTEntity *> &entities, VKTNode *node);
    VKTActionPtr importNeighborsActionWithActions(const QList<VKTActionPtr> &actions);
    bool selectedEntitiesAreOfOneTypeAndGroupable() const;
    static bool entityTypeIsGroupable(quint64 entityType);
    // The editor's quotation filters joined by intersection; null without one.
    VKTComputationQueryTermPointer cooccurrenceQuotationFilterTerm() const;

    // The two layout items and the align and distribute items (no target: the responder chain).
    static QList<Platform::MenuItem *> layoutMenuItems();
    static void addAlignMenuItems(Platform::Menu *menu);
    // A new menu for the selection, owned by the caller.
    Platform::Menu *
    menuForSelectedNodes(const std::vector<std::shared_ptr<VKTNKNodeViewModel>> &nodes,
                         const std::vector<std::shared_ptr<VKTNKEdgeViewModel>> &edges);
    bool validateAlignmentMenuItemState(Platform::UserInterfaceItem &item);
    bool validateDistributeMenuItemState(Platform::UserInterfaceItem &item);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // --- Observation delegate ---
    void doRemoveFromParentArea() override;
    void doUpdateLayoutType() override;
    void doReloadNodes() override;
    void doUpdateFilteredEntities() override;
    void doUpdateConcreteEntityFilters() override;
    void doUpdateFramesAnimated(bool animated) override;

    // --- View controller delegate ---
    void nodeLayoutAttributesDidChangeForUUIDs(VKTNetworkViewController *controller,
                                               const std::vector<QUuid> &uuids) override;
    void titleDidChange(VKTNetworkViewController *controller, const QString &title,
                        const QUuid &nodeUUID) override;
    void selectionDidChangeInNetworkView(VKTNetworkViewController *controller,
                                         VKTNetworkCanvasView *canvas) override;
    bool answersEdgeDragValidation() const override { return true; }
    bool validateEdgeDragFromNode(VKTNetworkViewController *controller, const Node &source,
                                  const Node &target) override;
    void didDragNewEdgeFromNodes(VKTNetworkViewController *controller,
                                 const std::vector<Node> &sources, const Node &target) override;
    void rightClickDetectedAtPoint(VKTNetworkViewController *controller,
                                   const QPointF &point) override;

    // --- Add-nodes pane ---
    void addNodesViewDidChooseNodesForEntities(VKTAddNodesView *view,
                                               const QList<VKTEntity *> &entities) override;

    // --- Split view ---
    void didCollapseItem(WZPrioritySplitView *splitView, WZPrioritySplitViewItem *item) override;
    void didUncollapseItem(WZPrioritySplitView *splitView, WZPrioritySplitViewItem *item) override;

    // --- Drops on the canvas ---
    Platform::DragOperation draggingEntered(VKTNKView *view, Platform::DraggingInfo &info) override;
    Platform::DragOperation draggingUpdated(VKTNKView *view, Platform::DraggingInfo &info) override;
    bool prepareForDragOperation(VKTNKView *view, Platform::DraggingInfo &info) override;
    bool performDragOperation(VKTNKView *view, Platform::DraggingInfo &info) override;

    // --- Filter strip ---
    void didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;
    void didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                        const VKTConcreteEntityFilterPointer &filter) override;
    void didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                       const VKTConcreteEntityFilterPointer &filter) override;

    // --- Previews in nodes ---
    QMenu *entityPreviewAreaMenu(VKTEntityPreviewArea *area, QMenu *menu, const QPoint &position,
                                 qint64 index) override;
    // A click on a media preview inside a node selects the node (Command or Shift: toggles it,
    // and the preview does not play); Control leaves the click to the preview.
    bool entityPreviewAreaWasClickedWithEvent(VKTEntityPreviewArea *area,
                                              QMouseEvent *event) override;

protected:
    void loadView() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    void viewWillUnload() override;

private:
    void configureToolbar();
    void loadGlobalFilterEditorAreaWithRect(const QRect &rect);
    void layOutMainView(QRect rect, bool updating, bool animated);
    void splitViewItemsChanged();
    bool isUndoingOrRedoing() const;
    Platform::Pasteboard *edgeDraggingPasteboard();
    bool isUsableDrag(Platform::DraggingInfo &info) const;
    VKTActionResultPtr performEditorAction(const VKTActionPtr &action, bool withProgressWindow);
    void installCommands();
    QList<VKTLink *> selectedLinks() const;
    QList<VKTNode *> selectedNodeList() const;
    QList<VKTEntity *> selectedEntityList() const;
    Platform::Menu *colorMenuForCode(VKTTag *code);
    void selectNodes(const QList<VKTNode *> &nodes);
    QPointF visibleTopLeftOfCanvas() const;
    void toggleShownInSelectedNode(bool preview);
    static QString showMenuItemTitle(quint64 entityType, bool preview);
    Platform::MenuItem *showMenuItemForEntityType(quint64 entityType, bool preview);
    void importNeighbors(const std::function<void(VKTEntity *entity,
                                                  Platform::OrderedSet<VKTEntity *> &into)> &gather,
                         QObject *sender);
    QPointF mouseLocationOnScreen() const;

    bool m_updatingView = false;
    VKTNetwork *m_network;
    VKTWindowedProjectController *m_projectController;
    std::shared_ptr<VKTProjectController> m_sharedProjectController;
    QPointer<WZPrioritySplitView> m_splitView;
    std::shared_ptr<WZPrioritySplitViewItem> m_addNodesSplitViewItem;
    std::shared_ptr<WZPrioritySplitViewItem> m_mainSplitViewItem;
    QPointer<VKTAddNodesView> m_addNodesView;
    QPointer<Platform::View> m_mainView;
    QPointer<QAbstractButton> m_addNodesButton;
    QPointer<Platform::Menu> m_viewModeMenu;
    QPointer<QAbstractButton> m_indirectEdgesButton;
    std::unique_ptr<VKTNetworkViewController> m_networkViewController;
    QPointer<VKTNetworkContainerView> m_networkContainerView;
    QPointer<VKTNetworkCanvasView> m_networkCanvasView;
    std::shared_ptr<VKTNKNetworkViewModel> m_networkViewModel;
    QPointer<WZSeparator> m_globalFilterEditorSeparator;
    QPointer<VKTConcreteEntityFilterEditorArea> m_globalFilterEditorArea;
    QList<VKTConcreteEntityFilterPointer> m_concreteEntityFilters;
    std::shared_ptr<WZDelayedInvocation> m_updateViewInvocation;
    QList<QPointer<Platform::ToolbarItem>> m_ownToolbarItems;
    Platform::Pasteboard *m_edgeDraggingPasteboard = nullptr;
    // The answers of edge-drag validation by (source, target) node UUID: a drag asks on every
    // pointer move. Dropped whenever the store changes and when a new edge is made.
    QHash<std::pair<QUuid, QUuid>, bool> m_edgeDragAnswers;
    std::unique_ptr<VKTNetworkEditorAreaObservations> m_observations;
    std::unique_ptr<VKTNetworkEditorAreaNodes> m_nodesModel;
    std::unique_ptr<VKTPopoverController> m_commentEditPopoverController;
    std::unique_ptr<Platform::PrintOperation> m_printOperation;
    std::unique_ptr<Platform::PrintingView> m_printingView;
    std::vector<QUuid> m_selectedNodeUUIDsBeforePrinting;
    std::vector<QUuid> m_selectedEdgeUUIDsBeforePrinting;
};

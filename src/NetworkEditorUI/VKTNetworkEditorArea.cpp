/*
 * Shows one network in an editor: a canvas under a strip of global filters, beside a collapsible
 * pane for adding nodes. loadView() builds the views and the nodes model and makes this object
 * their delegate. Changes to nodes or filters then arrive as delegate calls or commands and lead
 * to updateView(), which reloads the nodes model first and the canvas second. Store changes pass
 * through a delayed invocation, while code that needs the new view models at once calls
 * updateView() directly. Links back to this area are cut when the view unloads and again in the
 * destructor.
 */
#include "NetworkEditorUI/VKTNetworkEditorArea.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "EditingActions/VKTCreateNetworkNodesAction.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitViewItem.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"
#include "NetworksUI/VKTNKNodeView.h"
#include "NetworksUI/VKTNetworkCanvasView.h"
#include "NetworksUI/VKTNetworkContainerView.h"
#include "NetworksUI/VKTNetworkViewController.h"
#include "Platform/AppKit/DraggingDestination.h"
#include "Platform/AppKit/Event.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/PrintOperation.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/AppKit/Toolbar.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTPopoverController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Shell/VKTConstants.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Its value is its own address, which gives a context no other observer can share; the destructor
// removes the observations made with exactly this pointer.
void *const networkNameObservationContext = const_cast<void **>(&networkNameObservationContext);

constexpr double editorMinimumWidth = 300;
constexpr double addNodesPaneWidth = 260;

// Lays the main view out again whenever it changes size.
class MainViewResizeFollower : public QObject
{
public:
    // The watched view is also the parent, so the follower is deleted together with it and callers
    // need not keep the pointer.
    MainViewResizeFollower(QWidget *view, std::function<void()> follow)
        : QObject(view)
        , m_follow(std::move(follow))
    {
        view->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends the resize event after it has changed the geometry, so the callback already
        // reads the new size.
        if (event->type() == QEvent::Resize)
            m_follow();
        // The base class answers false, so the event still goes on to the view.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_follow;
};

Platform::ToolbarItem *toolbarItem(const QString &identifier, const QString &label, QWidget *view,
                                   QObject *owner)
{
    auto *item = new Platform::ToolbarItem(identifier, owner);
    item->setLabel(label);
    item->setView(view);
    return item;
}

// A pull-down whose face always reads \a title.
Platform::PopUpButton *pullDown(const QString &identifier, const QString &title)
{
    auto *button = new Platform::PopUpButton;
    button->setObjectName(identifier);
    // The face shows faceItem() rather than the chosen menu item, so picking an entry leaves the
    // title as it is.
    button->setUsesItemFromMenu(false);
    button->faceItem()->setTitle(title);
    // The pull-down's own title item, never shown in its menu.
    button->addItemWithTitle(title)->setVisible(false);
    button->adjustSize();
    // The height stays as adjustSize() found it, while the width becomes the title's width in the
    // button's font plus 28: a title 40 wide gives a button 68 wide.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(title) + 28);
    return button;
}

VKTEntity *shownEntityOfNodeViewModel(const VKTNKNodeViewModel *model)
{
    // A null model, a represented object that is not a node and a node without a matching entity
    // all give null, so callers need to test the result alone.
    const auto *node = model ? dynamic_cast<VKTNode *>(model->representedObject()) : nullptr;
    return node ? dynamic_cast<VKTEntity *>(node->representedEntity()) : nullptr;
}

} // namespace

const Platform::ObjectClass &VKTNetworkEditorArea::staticObjectClass()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const auto info
        = Platform::ObjectClass::Builder<VKTNetworkEditorArea>(u"VKTNetworkEditorArea"_s).build();
    return info;
}

// The shared pointer keeps the project controller alive as long as this area holds it.
// shared_from_this() needs a controller that a shared_ptr already owns. A null controller is
// passed over in the initialiser list, so that it reaches the assertion in the body instead of
// being dereferenced.
VKTNetworkEditorArea::VKTNetworkEditorArea(VKTNetwork *network,
                                           VKTWindowedProjectController *projectController)
    : VKTArea(QString(), nullptr)
    , m_network(network)
    , m_projectController(projectController)
    , m_sharedProjectController(projectController ? projectController->shared_from_this() : nullptr)
{
    TAVREL_PARAMETER_ASSERT(network);
    TAVREL_PARAMETER_ASSERT(projectController);
    setTitle(network->name());
    setMinSize(QSizeF(editorMinimumWidth, 100));
    setPriorityIndex(VKTPriorityWorkArea);
    setCloseable(true);
    setActivatable(true);
    // The blocks below hold the area weakly: one that runs after the area has gone finds null and
    // does nothing.
    const QPointer<VKTNetworkEditorArea> self(this);
    // The title follows the network's name. A network that has been deleted is not asked for its
    // name, and the last title stays.
    WZObservations::addObservationWithObject(
        this, network, u"name"_s, WZKeyValueObservingOptionEqualCheck,
        [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (self && self->m_network && !self->m_network->isDeleted())
                self->setTitle(self->m_network->name());
        },
        networkNameObservationContext);
    // These names must match the action strings the controls send; configureToolbar() gives
    // "toggleAddNodes:" and "toggleIndirectEdges:" to its buttons.
    addActionHandler(u"toggleAddNodes:"_s, [this](QObject *sender) { toggleAddNodes(sender); });
    addActionHandler(u"toggleIndirectEdges:"_s,
                     [this](QObject *sender) { toggleIndirectEdges(sender); });
    addActionHandler(u"zoomIn:"_s, [this](QObject *sender) { zoomIn(sender); });
    addActionHandler(u"zoomOut:"_s, [this](QObject *sender) { zoomOut(sender); });
    addActionHandler(u"zoomFitInSize:"_s, [this](QObject *sender) { zoomFitInSize(sender); });
    addActionHandler(u"zoomFitInWidth:"_s, [this](QObject *sender) { zoomFitInWidth(sender); });
    addActionHandler(u"zoomToActualSize:"_s, [this](QObject *sender) { zoomToActualSize(sender); });
    installCommands();
    // This makes the invocation without starting it: loadView() schedules the first run and
    // doReloadNodes() the later ones.
    m_updateViewInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [self] {
            if (self)
                self->updateView();
        },
        u"VKTNetworkEditorArea UVI"_s);
}

VKTNetworkEditorArea::~VKTNetworkEditorArea()
{
    // Cuts the links back to this area before its members are destroyed, so that no late
    // notification or delegate call reaches a half-destroyed object. Each pointer is tested
    // because the area may go without its view ever having been loaded.
    WZObservations::removeAllObservationsForContext(this, networkNameObservationContext);
    if (m_updateViewInvocation)
        m_updateViewInvocation->cancel();
    if (m_observations) {
        m_observations->removeObservations();
        m_observations->setDelegate(nullptr);
    }
    if (m_nodesModel)
        m_nodesModel->setDelegate(nullptr);
    if (m_networkViewController)
        m_networkViewController->setDelegate(nullptr);
    if (m_networkCanvasView)
        m_networkCanvasView->setDraggingDelegate(nullptr);
    if (m_addNodesView)
        m_addNodesView->setDelegate(nullptr);
    if (m_splitView)
        m_splitView->setDelegate(nullptr);
    if (m_globalFilterEditorArea)
        m_globalFilterEditorArea->setDelegate(nullptr);
    // An item that something else has already deleted reads as null through its QPointer, and
    // deleting null does nothing.
    for (const QPointer<Platform::ToolbarItem> &item : std::as_const(m_ownToolbarItems))
        delete item.data();
}

Platform::ManagedObjectContext *VKTNetworkEditorArea::managedObjectContext() const
{
    return m_network ? m_network->managedObjectContext() : nullptr;
}

// --- Building ---

void VKTNetworkEditorArea::loadView()
{
    // The order of the steps matters. The nodes model is given the filter strip, so the strip is
    // made first, and updateView() does nothing until the model and the view controller both
    // exist.
    auto *view = new WZView(Platform::Rect(0, 0, 360, 100));
    setView(view);

    m_networkViewController = std::make_unique<VKTNetworkViewController>(QSizeF(100, 100));
    m_networkViewController->setDelegate(this);

    auto *mainView = new WZView(Platform::Rect(0, 0, 100, 100));
    m_mainView = mainView;
    VKTNetworkContainerView *container = m_networkViewController->networkContainerView();
    container->setParent(mainView);
    container->setGeometry(mainView->rect());
    m_networkContainerView = container;
    m_networkCanvasView = container->networkCanvasView();
    // The canvas takes drags of managed objects, and this area answers for them as its dragging
    // delegate.
    if (m_networkCanvasView) {
        m_networkCanvasView->setDraggingDelegate(this);
        m_networkCanvasView->registerForDraggedTypes({ VKTPasteboardTypeManagedObjects });
    }

    auto *addNodes = new VKTAddNodesView(QRect(0, 0, int(addNodesPaneWidth), 100), m_network,
                                         m_projectController);
    addNodes->setDelegate(this);
    m_addNodesView = addNodes;

    auto *split = new WZPrioritySplitView(view->bounds(), view);
    split->setVertical(true);
    split->setLevel(2);
    split->setDelegate(this);
    split->setGeometry(view->rect());
    m_splitView = split;
    m_addNodesSplitViewItem = WZPrioritySplitViewItem::prioritySplitViewItemWithMinLength(
        addNodesPaneWidth, WZPrioritySplitViewItem::unboundedLength, 0, true);
    m_addNodesSplitViewItem->setView(addNodes);
    m_mainSplitViewItem = WZPrioritySplitViewItem::prioritySplitViewItemWithMinLength(
        editorMinimumWidth, WZPrioritySplitViewItem::unboundedLength, 1, false);
    m_mainSplitViewItem->setView(mainView);
    split->setItems({ m_addNodesSplitViewItem, m_mainSplitViewItem });
    // The pane starts closed, and it can be collapsed only after setItems() has made it part of
    // the split view. The toolbar button does not exist yet, which is why splitViewItemsChanged()
    // tests m_addNodesButton.
    split->collapseItem(m_addNodesSplitViewItem.get());
    // Keeps the split view as large as the area's view. Inside the lambda this->view() is the
    // area's method, not the local variable of the same name.
    new MainViewResizeFollower(view, [this] {
        if (m_splitView && this->view())
            m_splitView->setGeometry(this->view()->rect());
    });

    // One view model is shared by the view controller here and the nodes model below, so both work
    // on the same nodes and edges.
    m_networkViewModel = std::make_shared<VKTNKNetworkViewModel>();
    m_networkViewController->setNetworkViewModel(m_networkViewModel);

    configureToolbar();
    loadGlobalFilterEditorAreaWithRect(mainView->rect());
    // Installed after the strip and its separator are made, since layOutMainView() has nothing to
    // arrange without them.
    new MainViewResizeFollower(mainView, [this] { updateFramesAnimated(false); });

    m_nodesModel = std::make_unique<VKTNetworkEditorAreaNodes>(
        managedObjectContext(), m_networkViewModel, m_globalFilterEditorArea, m_network,
        m_sharedProjectController);
    m_nodesModel->setDelegate(this);
    m_networkViewModel->setRepresentedObject(m_network);

    // The first reload is left to the delayed invocation. While it is pending,
    // updateFilteredEntities() sets the filter state and leaves the reloading to it.
    m_updateViewInvocation->schedule();

    // Observing starts last, once the views and the model that the delegate calls work on are in
    // place.
    m_observations = std::make_unique<VKTNetworkEditorAreaObservations>(
        m_network, managedObjectContext(), m_globalFilterEditorArea, m_sharedProjectController);
    m_observations->setDelegate(this);
    m_observations->addObservations();
}

void VKTNetworkEditorArea::configureToolbar()
{
    QList<Platform::ToolbarItem *> items;
    // The layout and view commands fill these menus.
    Platform::PopUpButton *layout = pullDown(u"Layout"_s, tr("Layout"));
    for (Platform::MenuItem *entry : layoutMenuItems())
        layout->addItem(entry);
    layout->addSeparatorItem();
    addAlignMenuItems(layout->itemMenu());
    items.append(toolbarItem(u"Layout"_s, tr("Layout"), layout, this));
    Platform::PopUpButton *viewMode = pullDown(u"ViewMode"_s, tr("View"));
    m_viewModeMenu = viewMode->itemMenu();
    // Rebuilt from the nodes every time it opens.
    const QPointer<VKTNetworkEditorArea> self(this);
    viewMode->itemMenu()->setUpdateHandler([self](Platform::Menu &menu) {
        if (self)
            self->menuNeedsUpdate(&menu);
    });
    items.append(toolbarItem(u"ViewMode"_s, tr("View"), viewMode, this));

    auto *addNodes = new WZValidatedButton(tr("Add Nodes"));
    // The pane's state decides the check mark, not the click: toggleAddNodes() and
    // splitViewItemsChanged() both set it from the split view.
    addNodes->setObjectName(u"ToggleAddNodes"_s);
    addNodes->setCheckable(true);
    addNodes->setTarget(this);
    addNodes->setAction(u"toggleAddNodes:"_s);
    addNodes->adjustSize();
    m_addNodesButton = addNodes;
    items.append(toolbarItem(u"ToggleAddNodes"_s, QString(), addNodes, this));

    auto *remove = new WZValidatedButton(tr("Remove Selected Nodes"));
    remove->setObjectName(u"RemoveSelectedNodes"_s);
    remove->setTarget(this);
    remove->setAction(u"removeSelectedNodes:"_s);
    remove->adjustSize();
    // The size is fixed two pixels above the fitted one in each direction: 30 by 22 becomes 32 by
    // 24.
    remove->setFixedSize(remove->size() + QSize(2, 2));
    items.append(toolbarItem(u"RemoveSelectedNodes"_s, tr("Remove Selected Nodes"), remove, this));

    auto *indirect = new WZValidatedButton(tr("Show Code-Document Connections"));
    indirect->setObjectName(u"ShowIndirectEdges"_s);
    indirect->setCheckable(true);
    // Starts checked, so the first click unchecks the button and toggleIndirectEdges() passes
    // false to the nodes model.
    indirect->setChecked(true);
    indirect->setTarget(this);
    indirect->setAction(u"toggleIndirectEdges:"_s);
    indirect->adjustSize();
    indirect->setFixedSize(indirect->size() + QSize(2, 2));
    m_indirectEdgesButton = indirect;
    items.append(
        toolbarItem(u"ShowIndirectEdges"_s, tr("Show Code-Document Connections"), indirect, this));

    // The area keeps its own list of the items, because the destructor deletes them from there.
    for (Platform::ToolbarItem *item : items)
        m_ownToolbarItems.append(item);
    setToolbarItems(items);
}

void VKTNetworkEditorArea::loadGlobalFilterEditorAreaWithRect(const QRect &rect)
{
    auto *strip = new VKTConcreteEntityFilterEditorArea(this);
    strip->setManagedObjectContext(managedObjectContext());
    strip->setDelegate(this);
    strip->setCollapsible(true);
    m_globalFilterEditorArea = strip;
    strip->view()->setParent(m_mainView);
    auto *separator = new WZSeparator(Platform::Rect(0, 0, 0, 0), m_mainView);
    separator->setLevel(2);
    m_globalFilterEditorSeparator = separator;
    // With updating false this places the strip and its line but leaves the canvas alone; the
    // canvas gets its frame on the next call of updateFramesAnimated().
    layOutMainView(rect, false, false);
}

void VKTNetworkEditorArea::updateFramesAnimated(bool animated)
{
    // Works from the size the main view has now, so it can be called at any time; before
    // loadView() it does nothing.
    if (m_mainView)
        layOutMainView(m_mainView->rect(), true, animated);
}

void VKTNetworkEditorArea::layOutMainView(QRect rect, bool updating, bool)
{
    // The strip along the top as high as its rules, a one-point line under it, the canvas
    // below; without rules the line sits just above the canvas, out of sight.
    if (!m_globalFilterEditorArea || !m_globalFilterEditorSeparator)
        return;
    // Rounded up so that a fractional height is not cut off, and never below zero. For a main view
    // of 400 by 300 and a minimum height of 47.3, the strip is 48 high, the line lies at y 48, and
    // the canvas starts at y 49 and is 251 high.
    const int stripHeight
        = std::max(0, int(std::ceil(m_globalFilterEditorArea->minSize().height())));
    QWidget *strip = m_globalFilterEditorArea->view();
    // The strip is never higher than the main view, even when its rules ask for more.
    strip->setGeometry(rect.x(), rect.y(), rect.width(), std::min(stripHeight, rect.height()));
    strip->setVisible(stripHeight > 0);
    // setTop() moves the top edge and leaves the bottom edge in place, so the rectangle shrinks to
    // what is left below the strip instead of sliding down.
    rect.setTop(rect.top() + std::min(stripHeight, rect.height()));
    if (stripHeight > 0) {
        m_globalFilterEditorSeparator->setGeometry(rect.x(), rect.y(), rect.width(), 1);
        rect.setTop(rect.top() + 1);
    } else {
        m_globalFilterEditorSeparator->setGeometry(rect.x(), rect.y() - 1, rect.width(), 1);
    }
    if (!updating || !m_networkContainerView)
        return;
    if (m_networkContainerView->geometry() != rect)
        m_networkContainerView->setGeometry(rect);
    // Runs even when the container's frame has not changed, so each updating pass also brings the
    // canvas size up to date.
    if (m_networkCanvasView)
        m_networkCanvasView->updateNetworkSize();
}

void VKTNetworkEditorArea::viewDidInstall()
{
    VKTArea::viewDidInstall();
    // Lays the views out with the size they have at the moment the area is installed, without
    // waiting for a resize event.
    updateFramesAnimated(false);
}

void VKTNetworkEditorArea::viewWillUninstall()
{
    VKTArea::viewWillUninstall();
    // Drops a reload that is still waiting. The observations stay in place here; viewWillUnload()
    // is the step that ends them.
    if (m_updateViewInvocation)
        m_updateViewInvocation->cancel();
}

void VKTNetworkEditorArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    // The observations and the nodes model stop reporting here but stay allocated; the destructor
    // goes through the same steps again.
    if (m_observations) {
        m_observations->removeObservations();
        m_observations->setDelegate(nullptr);
    }
    if (m_nodesModel)
        m_nodesModel->setDelegate(nullptr);
    if (m_networkViewController)
        m_networkViewController->setDelegate(nullptr);
}

// --- Updating ---

void VKTNetworkEditorArea::updateView()
{
    // The flag turns a call that comes back here during a reload into a no-op, so reloads cannot
    // nest.
    if (m_updatingView || !m_nodesModel || !m_networkViewController)
        return;
    m_updatingView = true;
    // The guard clears the flag however the function is left, an exception included; a flag left
    // set would block every later update.
    const auto done = qScopeGuard([this] { m_updatingView = false; });
    // The nodes model goes first so that the canvas is rebuilt from current view models, and the
    // canvas size comes last because it depends on what has been reloaded.
    m_nodesModel->reloadNodes();
    m_networkViewController->reloadNetworkView();
    if (m_networkCanvasView)
        m_networkCanvasView->updateNetworkSize();
}

void VKTNetworkEditorArea::updateConcreteEntityFilters()
{
    // Flattens the project's global filters into one list in their order: two filters with two and
    // one concrete filters give three entries. Without a project controller the list is empty,
    // which also empties the strip.
    QList<VKTConcreteEntityFilterPointer> collected;
    if (m_sharedProjectController)
        for (const VKTEntityFilterPointer &filter : m_sharedProjectController->globalFilters())
            if (filter)
                collected.append(filter->allConcreteEntityFilters());
    m_concreteEntityFilters = collected;
    // The strip gets the list before updateFilteredEntities() runs, because that method asks the
    // strip which of these filters are enabled.
    if (m_globalFilterEditorArea)
        m_globalFilterEditorArea->setConcreteEntityFilters(collected);
    updateFilteredEntities();
}

void VKTNetworkEditorArea::updateFilteredEntities()
{
    if (!m_nodesModel)
        return;
    // One enabled filter is enough to make filtering active. Without a strip, or with an empty
    // list, it is off.
    bool active = false;
    for (const VKTConcreteEntityFilterPointer &filter : std::as_const(m_concreteEntityFilters))
        if (m_globalFilterEditorArea
            && m_globalFilterEditorArea->isEnableOfConcreteEntityFilter(filter)) {
            active = true;
            break;
        }
    // Set before the early return below, so that a pending reload already works with the new
    // state.
    m_nodesModel->setFiltersActive(active);
    // Until the first reload has run on the next turn, it shows the filters' effect too.
    if (m_updateViewInvocation && m_updateViewInvocation->isPending())
        return;
    updateView();
}

// --- Commands ---

void VKTNetworkEditorArea::toggleAddNodes(QObject *)
{
    if (!m_splitView || !m_addNodesSplitViewItem)
        return;
    // Read before the change, because it picks the direction and is also the new check mark: a
    // pane that was collapsed is now open, so the button is checked.
    const bool wasCollapsed = m_splitView->isItemCollapsed(m_addNodesSplitViewItem.get());
    if (wasCollapsed)
        m_splitView->uncollapseItem(m_addNodesSplitViewItem.get());
    else
        m_splitView->collapseItem(m_addNodesSplitViewItem.get());
    if (m_addNodesButton)
        m_addNodesButton->setChecked(wasCollapsed);
}

void VKTNetworkEditorArea::toggleIndirectEdges(QObject *sender)
{
    if (!m_nodesModel)
        return;
    // A button has already changed its state when it sends the action, so that state is taken as
    // it is. For any other sender, null included, the model's current value is flipped.
    const auto *button = qobject_cast<QAbstractButton *>(sender);
    m_nodesModel->setShowIndirectEdges(button ? button->isChecked()
                                              : !m_nodesModel->showIndirectEdges());
    updateView();
}

void VKTNetworkEditorArea::zoomIn(QObject *)
{
    // The steps multiply, and zoomOut() divides by the same factor, so one step in and one out
    // lead back: 1.0 to 1.25 to 1.0.
    if (m_networkContainerView)
        m_networkContainerView->setMagnification(m_networkContainerView->magnification() * 1.25);
}

void VKTNetworkEditorArea::zoomOut(QObject *)
{
    if (m_networkContainerView)
        m_networkContainerView->setMagnification(m_networkContainerView->magnification() / 1.25);
}

void VKTNetworkEditorArea::zoomFitInSize(QObject *)
{
    if (!m_networkContainerView || !m_networkCanvasView)
        return;
    const QSizeF canvas(m_networkCanvasView->frame().size.width,
                        m_networkCanvasView->frame().size.height);
    const QSizeF shown = m_networkContainerView->size();
    // An empty canvas keeps the current magnification, since the ratios below would divide by
    // zero.
    if (canvas.width() <= 0 || canvas.height() <= 0)
        return;
    // The smaller ratio wins, so that the whole canvas fits: a canvas of 1000 by 500 in a
    // container of 500 by 400 gives the smaller of 0.5 and 0.8, which is 0.5.
    m_networkContainerView->setMagnification(
        std::min(shown.width() / canvas.width(), shown.height() / canvas.height()));
}

void VKTNetworkEditorArea::zoomFitInWidth(QObject *)
{
    if (!m_networkContainerView || !m_networkCanvasView)
        return;
    // The width alone counts: a canvas 800 wide in a container 600 wide gives 0.75, and the canvas
    // may then run past the container's lower edge.
    const double canvas = m_networkCanvasView->frame().size.width;
    if (canvas > 0)
        m_networkContainerView->setMagnification(m_networkContainerView->width() / canvas);
}

void VKTNetworkEditorArea::zoomToActualSize(QObject *)
{
    if (m_networkContainerView)
        m_networkContainerView->setMagnification(1.0);
}

void VKTNetworkEditorArea::setNetworkDirty(VKTNetwork *network)
{
    // Ad hoc networks alone are marked dirty; for any other network, or null, nothing changes.
    if (network && network->adHocValue())
        network->setDirtyValue(true);
}

// --- Selection ---

std::vector<std::shared_ptr<VKTNKNodeViewModel>>
VKTNetworkEditorArea::selectedNodeViewModels() const
{
    std::vector<std::shared_ptr<VKTNKNodeViewModel>> models;
    if (!m_networkCanvasView || !m_networkViewModel)
        return models;
    // An identifier without a view model is skipped, so the result can be shorter than the canvas
    // selection, but it never holds null.
    for (const QUuid &uuid : m_networkCanvasView->UUIDsForSelectedNodes())
        if (auto model = m_networkViewModel->nodeViewModelForUUID(uuid))
            models.push_back(std::move(model));
    return models;
}

std::vector<std::shared_ptr<VKTNKEdgeViewModel>>
VKTNetworkEditorArea::selectedEdgeViewModels() const
{
    std::vector<std::shared_ptr<VKTNKEdgeViewModel>> models;
    if (!m_networkCanvasView || !m_networkViewModel)
        return models;
    for (const QUuid &uuid : m_networkCanvasView->UUIDsForSelectedEdges())
        if (auto model = m_networkViewModel->edgeViewModelForUUID(uuid))
            models.push_back(std::move(model));
    return models;
}

QSet<VKTNode *> VKTNetworkEditorArea::selectedNodes() const
{
    // Goes by the represented objects, so a selected node counts here even when selectedEntities()
    // finds no entity for it.
    QSet<VKTNode *> nodes;
    for (const auto &model : selectedNodeViewModels())
        if (auto *node = dynamic_cast<VKTNode *>(model->representedObject()))
            nodes.insert(node);
    return nodes;
}

QSet<VKTEntity *> VKTNetworkEditorArea::selectedEntities() const
{
    // Nodes that show the same entity give one entry and nodes without an entity give none, so
    // this set can be smaller than the set of selected nodes.
    QSet<VKTEntity *> entities;
    for (const auto &model : selectedNodeViewModels())
        if (VKTEntity *entity = shownEntityOfNodeViewModel(model.get()))
            entities.insert(entity);
    return entities;
}

// --- Observation delegate ---

void VKTNetworkEditorArea::doRemoveFromParentArea()
{
    removeFromParentArea();
}

void VKTNetworkEditorArea::doUpdateLayoutType()
{
    // The layout type is read from the network at the time of the call, so the network must hold
    // the new value before this runs.
    if (m_networkViewController && m_network)
        m_networkViewController->switchToLayoutWithType(qint64(m_network->layoutTypeValue()), true);
}

void VKTNetworkEditorArea::doReloadNodes()
{
    // What a drop of one entity on another may do depends on the store.
    m_edgeDragAnswers.clear();
    // A burst of changes in one turn reloads once.
    if (m_updateViewInvocation)
        m_updateViewInvocation->schedule();
}

void VKTNetworkEditorArea::doUpdateFilteredEntities()
{
    updateFilteredEntities();
}

void VKTNetworkEditorArea::doUpdateConcreteEntityFilters()
{
    updateConcreteEntityFilters();
}

void VKTNetworkEditorArea::doUpdateFramesAnimated(bool)
{
    updateFramesAnimated(true);
}

// --- Split view ---

void VKTNetworkEditorArea::splitViewItemsChanged()
{
    // Reached from both the collapse and the uncollapse callback, so the button and the minimum
    // size follow the pane however it was opened or closed.
    const bool open = m_splitView && !m_splitView->isItemCollapsed(m_addNodesSplitViewItem.get());
    if (m_addNodesButton)
        m_addNodesButton->setChecked(open);
    // The minimum width is 300 with the pane closed and 560 with it open, 300 for the canvas and
    // 260 for the pane. The minimum height is carried over unchanged.
    const double width
        = m_mainSplitViewItem->minLength() + (open ? m_addNodesSplitViewItem->minLength() : 0);
    setMinSize(QSizeF(width, minSize().height()));
}

void VKTNetworkEditorArea::didCollapseItem(WZPrioritySplitView *, WZPrioritySplitViewItem *)
{
    splitViewItemsChanged();
}

void VKTNetworkEditorArea::didUncollapseItem(WZPrioritySplitView *, WZPrioritySplitViewItem *)
{
    splitViewItemsChanged();
}

// --- Adding nodes ---

bool VKTNetworkEditorArea::canAddEntity(VKTEntity *entity)
{
    // An entity whose kind has no matching node type cannot stand in a network, whatever the
    // filters say.
    if (!entity || entity->isDeleted() || VKTNode::nodeEntityNameForEntity(entity).isEmpty())
        return false;
    // With filtering off, any entity that passed the test above may be added.
    if (!m_nodesModel || !m_nodesModel->filtersActive() || !m_sharedProjectController)
        return true;
    VKTResultType type;
    type.entityType = entity->entityType();
    for (const VKTEntityFilterPointer &filter : m_sharedProjectController->globalFilters()) {
        if (!filter)
            continue;
        const auto concrete = filter->concreteEntityFilterForResultType(type);
        // A filter with no part for this entity's type, or with that part switched off in the
        // strip, has no say.
        if (!concrete || !m_globalFilterEditorArea
            || !m_globalFilterEditorArea->isEnableOfConcreteEntityFilter(concrete))
            continue;
        const auto term = concrete->queryTerm();
        const auto computation = term
            ? term->computationQueryTermForManagedObjectContext(managedObjectContext())
            : nullptr;
        // The entity must be in the filter's result. A filter without a query term, or a term
        // without a computation, answers false.
        return computation && computation->validResult().contains(entity);
    }
    // Reached when no enabled filter concerns this type of entity, so nothing speaks against
    // adding it.
    return true;
}

bool VKTNetworkEditorArea::canAddEntities(const QList<VKTEntity *> &entities)
{
    // One entity that can be added is enough for a yes, and an empty list gives no. The list may
    // therefore still hold entities that cannot be added.
    return std::any_of(entities.begin(), entities.end(),
                       [this](VKTEntity *entity) { return canAddEntity(entity); });
}

QPointF VKTNetworkEditorArea::visibleTopLeftOfCanvas() const
{
    if (!m_networkCanvasView || !m_networkContainerView)
        return {};
    // Converts the container's corner into canvas coordinates, so that cascaded nodes start at the
    // part of the canvas in view rather than at its origin.
    const Platform::Point point
        = m_networkCanvasView->convertPointFromView(Platform::Point(0, 0), m_networkContainerView);
    return QPointF(point.x, point.y);
}

void VKTNetworkEditorArea::selectNodes(const QList<VKTNode *> &nodes)
{
    // An empty list leaves the current selection alone instead of clearing it.
    if (!m_networkCanvasView || !m_nodesModel || nodes.isEmpty())
        return;
    m_networkCanvasView->deselectAllNetworkObjects();
    // A node without a view model is passed over, so callers bring the view up to date before they
    // select.
    for (VKTNode *node : nodes)
        if (const auto model = m_nodesModel->nodeViewModelForNode(node))
            m_networkCanvasView->selectNodeForUUID(model->UUID());
}

void VKTNetworkEditorArea::addNodesForEntities(const QList<VKTEntity *> &entities)
{
    if (entities.isEmpty())
        return;
    // No point was given, so the nodes are laid out in a cascade from the visible corner of the
    // canvas.
    const auto action = std::make_shared<VKTCreateNetworkNodesAction>(
        m_network, entities, VKTCreateNetworkNodesAction::CascadeLayout, visibleTopLeftOfCanvas());
    // The result is tested before the action's nodes are used: without a completed result the view
    // and the selection stay as they are.
    const VKTActionResultPtr result = VKTActions::performActionFromInterface(this, action);
    if (result && result->hasCompleted()) {
        // The new nodes have view models once the view is brought up to date.
        updateView();
        selectNodes(action->nodes());
    }
}

void VKTNetworkEditorArea::addNodesForEntities(const QList<VKTEntity *> &entities,
                                               const QPointF &point)
{
    if (entities.isEmpty())
        return;
    // Differs from the other overload in placement alone: the nodes go to the given point.
    const auto action = std::make_shared<VKTCreateNetworkNodesAction>(m_network, entities, point);
    const VKTActionResultPtr result = VKTActions::performActionFromInterface(this, action);
    if (result && result->hasCompleted()) {
        // Called directly rather than scheduled, because selectNodes() on the next line needs the
        // view models of the new nodes now.
        updateView();
        selectNodes(action->nodes());
    }
}

void VKTNetworkEditorArea::addNodesViewDidChooseNodesForEntities(VKTAddNodesView *,
                                                                 const QList<VKTEntity *> &entities)
{
    addNodesForEntities(entities);
}

// --- Filter strip ---

void VKTNetworkEditorArea::didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                                         const VKTConcreteEntityFilterPointer &)
{
    updateFilteredEntities();
}

void VKTNetworkEditorArea::didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                                          const VKTConcreteEntityFilterPointer &)
{
    updateFilteredEntities();
}

void VKTNetworkEditorArea::didRemoveConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *area, const VKTConcreteEntityFilterPointer &filter)
{
    // Takes out the entire global filter that the concrete one belongs to, so its other concrete
    // filters go with it. The change is made on a copy of the list and handed back through
    // setGlobalFilters().
    if (area == m_globalFilterEditorArea && filter && m_sharedProjectController) {
        QList<VKTEntityFilterPointer> kept = m_sharedProjectController->globalFilters();
        kept.removeAll(filter->entityFilter());
        m_sharedProjectController->setGlobalFilters(kept);
    }
    updateFilteredEntities();
}

QMenu *VKTNetworkEditorArea::entityPreviewAreaMenu(VKTEntityPreviewArea *, QMenu *, const QPoint &,
                                                   qint64)
{
    return nullptr;
}

bool VKTNetworkEditorArea::entityPreviewAreaWasClickedWithEvent(VKTEntityPreviewArea *area,
                                                                QMouseEvent *event)
{
    // Goes from the preview to its entity, to that entity's node in this network, to the node's
    // view model and its view. A break anywhere along the way gives a null nodeView, so the single
    // test below covers all the cases.
    auto *entity = area ? dynamic_cast<VKTEntity *>(area->entity()) : nullptr;
    auto *node
        = entity && m_network ? dynamic_cast<VKTNode *>(entity->nodeInNetwork(m_network)) : nullptr;
    const auto model = node && m_nodesModel ? m_nodesModel->nodeViewModelForNode(node) : nullptr;
    VKTNKNodeView *nodeView = model && m_networkCanvasView
        ? m_networkCanvasView->nodeViewForUUID(model->UUID())
        : nullptr;
    if (!event || !nodeView)
        return true;
    // An interaction the node view began (a press the preview passed on) ends here, and the
    // view controller selects as for any click on the node; otherwise the click selects here.
    bool selectHere = true;
    // This comes before the tests of event type and button, so a running interaction ends whatever
    // the event is. The point is converted to the coordinates of the node view's parent.
    if (QWidget *superview = nodeView->parentWidget(); superview && nodeView->inInteraction()) {
        nodeView->interactionEndedAtPoint(superview->mapFromGlobal(event->globalPosition()), event);
        selectHere = false;
    }
    // The selection changes on release of the left button; presses and other buttons leave it
    // alone.
    if (event->type() != QEvent::MouseButtonRelease || event->button() != Qt::LeftButton)
        return true;
    const Platform::ModifierFlags held = Platform::modifierFlagsFromQt(event->modifiers());
    // A Control-click stands for a right-click on the Mac, so it does not touch the selection.
    if (held.testFlag(Platform::ModifierFlag::Control))
        return true;
    const bool toggles = held.testFlag(Platform::ModifierFlag::Command)
        || held.testFlag(Platform::ModifierFlag::Shift);
    // The selection has been dealt with through the interaction above; doing it here too would
    // toggle the node twice. The answer matches the paths below: false for a toggling click, true
    // for a plain one.
    if (!selectHere)
        return !toggles;
    if (!toggles) {
        // A plain click makes this node the whole selection, so whatever was selected before is
        // cleared first.
        m_networkCanvasView->deselectAllNetworkObjects();
        m_networkCanvasView->selectNodeForUUID(model->UUID());
        return true;
    }
    // Command or Shift flips this node and leaves the others alone. A model without layout
    // attributes counts as not selected, so the node becomes selected.
    if (model->layoutAttributes() && model->layoutAttributes()->isSelected())
        m_networkCanvasView->deselectNodeForUUID(model->UUID());
    else
        m_networkCanvasView->selectNodeForUUID(model->UUID());
    return false;
}

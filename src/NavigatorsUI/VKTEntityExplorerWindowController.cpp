#include "NavigatorsUI/VKTEntityExplorerWindowController.h"

#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTDeleteEntitiesAction.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "NavigatorsUI/NavigatorsUILogging.h"
#include "NavigatorsUI/VKTManagerWindowSupport.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "PreviewsUI/VKTEntityPreviewArea.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTContextMenuTargets.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTEntityFilter.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString explorerString(const char *text)
{
    return QCoreApplication::translate("VKTEntityExplorerWindowController", text);
}

struct ExplorerTexts
{
    const char *title;
    const char *metrics;
};

ExplorerTexts textsFor(VKTEntitiesExplorerViewMode viewMode, bool hasRoots)
{
    switch (viewMode) {
    case VKTEntitiesExplorerViewModeProject:
        return { "%1 - Project Explorer", "Project Explorer" };
    case VKTEntitiesExplorerViewModeCodeForest:
        return hasRoots ? ExplorerTexts { "%1 - Code Tree", "Code Tree" }
                        : ExplorerTexts { "%1 - Code Forest", "Code Forest" };
    case VKTEntitiesExplorerViewModeCodeCooccurrence:
        return { "%1 - Code Cooccurrence Explorer", "Code Cooccurrence Explorer" };
    default:
        return { "%1", nullptr };
    }
}

constexpr const void *explorerObservationContext = &explorerObservationContext;

} // namespace

VKTEntityExplorerWindowController::VKTEntityExplorerWindowController(QObject *parent)
    : VKTManagerWindowController(static_cast<Platform::Window *>(nullptr), parent)
{
    registerCommands();
}

VKTEntityExplorerWindowController::~VKTEntityExplorerWindowController()
{
    WZObservations::removeAllObservationsForContext(this, explorerObservationContext);
    for (quint64 token : std::as_const(m_notificationTokens))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    if (m_entitiesExplorerArea) {
        m_entitiesExplorerArea->setDelegate(nullptr);
        if (Platform::Menu *menu = m_entitiesExplorerArea->contextMenu())
            QObject::disconnect(menu, nullptr, this, nullptr);
    }
    if (m_globalFilterEditorArea)
        m_globalFilterEditorArea->setDelegate(nullptr);
    if (m_areaHost)
        m_areaHost->setDelegate(nullptr);
    // The window owns its area tree, which goes with it (see the managers).
    delete m_area.data();
}

void VKTEntityExplorerWindowController::setRootEntities(
    const std::optional<QList<VKTEntity *>> &entities)
{
    if (entities == m_rootEntities)
        return;
    m_rootEntities = entities;
    if (m_entitiesExplorerArea)
        m_entitiesExplorerArea->setRootEntities(m_rootEntities);
    updateTitle();
}

QString VKTEntityExplorerWindowController::titleOfWindow() const
{
    const QString name = m_project ? m_project->name() : QString();
    const ExplorerTexts texts = textsFor(m_viewMode, m_rootEntities.has_value());
    return texts.metrics ? explorerString(texts.title).arg(name) : name;
}

QString VKTEntityExplorerWindowController::vkt_nameForMetrics() const
{
    const char *metrics = textsFor(m_viewMode, m_rootEntities.has_value()).metrics;
    return metrics ? QString::fromLatin1(metrics) : VKTWindowController::vkt_nameForMetrics();
}

QToolButton *VKTEntityExplorerWindowController::areasControlSegment(int segment) const
{
    return segment >= 0 && segment < 2 ? m_areaSegments[segment].data() : nullptr;
}

VKTWindowedProjectController *VKTEntityExplorerWindowController::windowedProjectController() const
{
    return VKTWindowedProjectController::from(projectController().get());
}

// --- Window ------------------------------------------------------------------------------------

void VKTEntityExplorerWindowController::loadWindow()
{
    auto *window = new VKTPinnableWindow;
    window->setObjectName(u"EntityExplorerWindow"_s);
    window->resize(760, 620);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(window);
    bar->setObjectName(u"Toolbar"_s);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 3, VKTManagerWindowSupport::toolbarRightMargin(), 3);
    barLayout->setSpacing(6);
    QPointer<VKTEntityExplorerWindowController> weak(this);
    const char *segmentTexts[] = { "Preview", "Inspector" };
    for (int segment = 0; segment < 2; ++segment) {
        auto *made = new QToolButton(bar);
        made->setObjectName(u"AreasControl%1"_s.arg(segment));
        made->setText(explorerString(segmentTexts[segment]));
        made->setCheckable(true);
        made->setAutoRaise(true);
        QObject::connect(made, &QToolButton::clicked, this, [weak, segment] {
            if (weak)
                weak->toggleAreas(segment);
        });
        m_areaSegments[segment] = made;
        barLayout->addWidget(made);
    }
    barLayout->addStretch(1);
    m_searchField = new VKTNonAnimatedSearchField(bar);
    m_searchField->setObjectName(u"SearchField"_s);
    m_searchField->setPlaceholderText(explorerString("Search"));
    m_searchField->setMinimumWidth(180);
    // A plain name filter: the text applies as it is typed and on the clear button.
    QObject::connect(m_searchField, &QLineEdit::textChanged, this, [weak] {
        if (weak)
            weak->search();
    });
    barLayout->addWidget(m_searchField);
    layout->addWidget(bar);

    m_areaHost = new VKTAreaHost(QRect(0, 0, 760, 590), window);
    m_areaHost->setObjectName(u"areaHost"_s);
    m_areaHost->setDelegate(this);
    layout->addWidget(m_areaHost, 1);
    setWindow(window);
    window->awakeFromNib();
}

void VKTEntityExplorerWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    updateTitle();
    {
        const QSignalBlocker quiet(m_searchField.data());
        m_searchField->setText(m_searchString);
    }
    QPalette palette = m_areaHost->palette();
    palette.setColor(QPalette::Window, VKTInterfaceColor::standardBackground());
    m_areaHost->setPalette(palette);
    m_areaHost->setAutoFillBackground(true);
    assembleAreas();
    observe();
    updateMinimumSize();
    updateMainActionButtons();
    // The editor first: it reports only the filters it shows as enabled.
    updateConcreteEntityFilters();
    updateGlobalFilterEditorArea();
    updateEntitiesExplorerArea();
}

void VKTEntityExplorerWindowController::assembleAreas()
{
    VKTProjectController *controller = projectController().get();
    QPointer<VKTEntityExplorerWindowController> weak(this);

    // The root first: each area joins the tree as soon as it is made, so one that fails to be
    // made leaves the others owned by the root, which goes with the window.
    m_area = new VKTSplitArea;
    m_area->setVertical(true);
    m_mainArea = new VKTSplitArea;
    m_mainArea->setVertical(false);
    m_area->addArea(m_mainArea);

    m_globalFilterEditorArea = VKTGlobalFilterEditing::makeFilterEditor(m_context, false);
    m_globalFilterEditorArea->setObjectName(u"GlobalFilterEditor"_s);
    m_globalFilterEditorArea->setDelegate(this);
    m_globalFilterEditorArea->setCollapsible(true);
    m_mainArea->addArea(m_globalFilterEditorArea);

    m_entitiesExplorerArea = new VKTEntitiesExplorerArea(controller, m_viewMode, true, false);
    m_entitiesExplorerArea->setDelegate(this);
    m_entitiesExplorerArea->setMinSize(QSizeF(260, 80));
    m_entitiesExplorerArea->setPriorityIndex(VKTPriorityWorkArea);
    m_entitiesExplorerArea->setAllowsMultipleSelectedEntities(true);
    m_entitiesExplorerArea->setRootEntities(m_rootEntities);
    m_mainArea->addArea(m_entitiesExplorerArea);
    auto *menu = new Platform::Menu(QString());
    m_entitiesExplorerArea->setContextMenu(menu);
    // Owned by the outline's view but still a pop-up (a plain child would cover the rows).
    menu->setParent(m_entitiesExplorerArea->view(), menu->windowFlags());
    QObject::connect(menu, &QMenu::aboutToShow, this, [weak, menu] {
        if (weak)
            weak->updateContextMenu(menu);
    });

    m_bottomArea = new VKTTabArea;
    m_bottomArea->setStyle(2);
    m_bottomArea->setDefaultCollapsible(true);
    m_mainArea->addArea(m_bottomArea);
    m_previewArea
        = new VKTEntityPreviewArea(projectController(), true, true, true, false, Qt::white);
    m_bottomArea->addArea(VKTManagerWindowSupport::makePreviewHostArea(m_previewArea));
    m_bottomArea->setCollapsible(true);

    m_inspectorArea = new VKTAttributesInspectorArea(controller);
    m_inspectorArea->setCollapsible(true);
    m_area->addArea(m_inspectorArea);
    m_areaHost->setArea(m_area);
}

void VKTEntityExplorerWindowController::observe()
{
    QPointer<VKTEntityExplorerWindowController> weak(this);
    if (m_project) {
        WZObservations::addObservationWithObject(
            this, m_project, u"name"_s, WZKeyValueObservingOptionEqualCheck,
            [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                if (weak)
                    weak->updateTitle();
            },
            explorerObservationContext);
    }
    WZObservations::addObservationWithObject(
        this, m_area.data(), QStringList { u"maxSize"_s, u"minSize"_s },
        WZKeyValueObservingOptionEqualCheck | WZKeyValueObservingOptionDeferred,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateMinimumSize();
        },
        explorerObservationContext);
    WZObservations::addObservationWithObject(
        this, m_entitiesExplorerArea.data(), u"selectedEntities"_s,
        WZKeyValueObservingOptionEqualCheck,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->selectedEntitiesDidChange();
        },
        explorerObservationContext);

    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    if (m_context) {
        m_notificationTokens.append(center.addObserver(
            Platform::NSManagedObjectContextObjectsDidChangeNotification, m_context.get(),
            [weak](const Platform::Notification &notice) {
                if (!weak)
                    return;
                const QList<Platform::ManagedObject *> deleted
                    = Platform::objectsInNotification(notice, Platform::NSDeletedObjectsKey);
                if (!deleted.isEmpty())
                    weak->objectsDidChange(
                        QSet<Platform::ManagedObject *>(deleted.cbegin(), deleted.cend()));
            }));
    }
    m_notificationTokens.append(
        VKTGlobalFilterEditing::observeGlobalFilters(projectController().get(), [weak] {
            if (!weak)
                return;
            weak->updateConcreteEntityFilters();
            weak->updateGlobalFilterEditorArea();
            weak->updateEntitiesExplorerArea();
        }));
}

void VKTEntityExplorerWindowController::objectsDidChange(
    const QSet<Platform::ManagedObject *> &deleted)
{
    if (!m_rootEntities || m_rootEntities->isEmpty())
        return;
    QList<VKTEntity *> remaining;
    for (VKTEntity *root : std::as_const(*m_rootEntities)) {
        if (!deleted.contains(root))
            remaining.append(root);
    }
    if (remaining.size() == m_rootEntities->size())
        return;
    setRootEntities(remaining);
    // A code tree without codes has nothing left to show.
    if (remaining.isEmpty() && isWindowLoaded())
        window()->close();
}

void VKTEntityExplorerWindowController::updateTitle()
{
    if (isWindowLoaded())
        window()->setWindowTitle(titleOfWindow());
}

void VKTEntityExplorerWindowController::updateMinimumSize()
{
    if (isWindowLoaded())
        VKTManagerWindowSupport::updateMinimumSize(window(), m_areaHost);
}

void VKTEntityExplorerWindowController::updateMainActionButtons()
{
    if (m_updatingButtons || !m_area)
        return;
    m_updatingButtons = true;
    if (m_areaSegments[0])
        m_areaSegments[0]->setChecked(!VKTManagerWindowSupport::isAreaCollapsed(m_bottomArea));
    if (m_areaSegments[1])
        m_areaSegments[1]->setChecked(!VKTManagerWindowSupport::isAreaCollapsed(m_inspectorArea));
    m_updatingButtons = false;
}

void VKTEntityExplorerWindowController::toggleAreas(int segment)
{
    if (segment == 0)
        toggleBottom();
    else if (segment == 1)
        toggleInspector();
}

void VKTEntityExplorerWindowController::toggleBottom()
{
    VKTManagerWindowSupport::toggleAreaCollapse(m_bottomArea);
    updateMainActionButtons();
}

void VKTEntityExplorerWindowController::toggleInspector()
{
    VKTManagerWindowSupport::toggleAreaCollapse(m_inspectorArea);
    updateMainActionButtons();
}

// --- Filters and search ------------------------------------------------------------------------

void VKTEntityExplorerWindowController::updateConcreteEntityFilters()
{
    m_concreteEntityFilters.clear();
    VKTProjectController *controller = projectController().get();
    if (!controller)
        return;
    for (const VKTEntityFilterPointer &filter : controller->globalFilters()) {
        if (!filter)
            continue;
        if (m_viewMode == VKTEntitiesExplorerViewModeCodeForest) {
            // The code hierarchy takes only the code part of a filter.
            if (VKTConcreteEntityFilterPointer codes
                = filter->concreteEntityFilterForResultType(VKTResultTypeWithEntityType(8)))
                m_concreteEntityFilters.append(codes);
        } else if (m_viewMode == VKTEntitiesExplorerViewModeProject
                   || m_viewMode == VKTEntitiesExplorerViewModeCodeCooccurrence) {
            m_concreteEntityFilters.append(filter->allConcreteEntityFilters());
        }
    }
}

void VKTEntityExplorerWindowController::updateGlobalFilterEditorArea()
{
    VKTGlobalFilterEditing::showFilters(m_globalFilterEditorArea, m_mainArea,
                                        m_concreteEntityFilters);
}

void VKTEntityExplorerWindowController::updateEntitiesExplorerArea()
{
    if (!m_entitiesExplorerArea)
        return;
    m_entitiesExplorerArea->setConcreteEntityFilters(
        VKTGlobalFilterEditing::enabledFilters(m_globalFilterEditorArea, m_concreteEntityFilters));
    m_entitiesExplorerArea->setSearchString(m_searchString);
}

void VKTEntityExplorerWindowController::search()
{
    if (!m_searchField)
        return;
    const QString text = m_searchField->text();
    if (text == m_searchString && text.isNull() == m_searchString.isNull())
        return;
    m_searchString = text;
    updateEntitiesExplorerArea();
    markRestorableStateInvalid();
}

void VKTEntityExplorerWindowController::didEnableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateEntitiesExplorerArea();
}

void VKTEntityExplorerWindowController::didDisableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateEntitiesExplorerArea();
}

void VKTEntityExplorerWindowController::didRemoveConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *area, const VKTConcreteEntityFilterPointer &filter)
{
    // The project's change notice brings every window along, this one too.
    if (area == m_globalFilterEditorArea)
        VKTGlobalFilterEditing::removeGlobalFilter(projectController().get(), filter);
}

// --- Selection ---------------------------------------------------------------------------------

void VKTEntityExplorerWindowController::performAfterLoading(std::function<void()> block)
{
    TAVREL_ASSERT(bool(block), Platform::invalidParameterMessage("block"));
    if (m_entitiesExplorerArea && !m_entitiesExplorerArea->isLoadingEntities()
        && m_blocksAfterLoading.isEmpty()) {
        block();
        return;
    }
    m_blocksAfterLoading.append(std::move(block));
}

void VKTEntityExplorerWindowController::entitiesExplorerAreaDidFinishLoadingEntities(
    VKTEntitiesExplorerArea *)
{
    if (m_blocksAfterLoading.isEmpty())
        return;
    // What a block queues in turn waits for the next load.
    const QList<std::function<void()>> blocks = std::exchange(m_blocksAfterLoading, {});
    for (const std::function<void()> &block : blocks)
        block();
}

void VKTEntityExplorerWindowController::selectEntities(
    const QList<Platform::ManagedObject *> &entities)
{
    QList<VKTEntity *> list;
    for (Platform::ManagedObject *object : entities) {
        if (auto *entity = dynamic_cast<VKTEntity *>(object))
            list.append(entity);
    }
    QPointer<VKTEntityExplorerWindowController> weak(this);
    performAfterLoading([weak, list] {
        if (!weak || !weak->m_entitiesExplorerArea)
            return;
        weak->m_entitiesExplorerArea->setSelectedEntities(list);
        if (!list.isEmpty())
            weak->m_entitiesExplorerArea->scrollToEntities(list);
    });
}

void VKTEntityExplorerWindowController::selectedEntitiesDidChange()
{
    const QList<VKTEntity *> selected = m_entitiesExplorerArea
        ? m_entitiesExplorerArea->selectedEntities()
        : QList<VKTEntity *>();
    VKTSelectionList selection;
    VKTEntity *previewable = nullptr;
    int previewables = 0;
    for (VKTEntity *entity : selected) {
        selection.append(VKTSelectedObject(entity));
        if (VKTManagerWindowSupport::isPreviewableEntity(entity)) {
            previewable = entity;
            ++previewables;
        }
    }
    VKTSelection::setActiveSelection(this, selection);
    if (m_previewArea)
        m_previewArea->setEntity(previewables == 1 ? previewable : nullptr);
}

std::optional<VKTSelectionList> VKTEntityExplorerWindowController::activeSelection()
{
    return VKTSelection::privateActiveSelection(this);
}

void VKTEntityExplorerWindowController::entitiesExplorerAreaDidDoubleClickEntity(
    VKTEntitiesExplorerArea *, VKTEntity *entity)
{
    VKTWindowedProjectController *windowed = windowedProjectController();
    if (!windowed || !entity)
        return;
    Platform::ManagedObject *opened = entity;
    if (auto *link = dynamic_cast<VKTLink *>(entity))
        opened = link->sourceEntity();
    if (opened)
        windowed->openEntities({ opened }, true);
}

void VKTEntityExplorerWindowController::updateContextMenu(Platform::Menu *menu)
{
    menu->clear();
    VKTWindowedProjectController *windowed = windowedProjectController();
    if (!windowed || windowed->isClosed() || !m_entitiesExplorerArea)
        return;
    const QList<Platform::Object *> objects
        = m_entitiesExplorerArea->selectedEntitiesForContextMenu();
    if (objects.isEmpty())
        return;
    for (Platform::MenuItem *item :
         windowed->contextMenuItemsForEntities(objects, VKTContextMenuContextExplorer, this))
        menu->addItem(item);
}

// --- Commands ----------------------------------------------------------------------------------

void VKTEntityExplorerWindowController::registerCommands()
{
    QPointer<VKTEntityExplorerWindowController> weak(this);
    using C = VKTEntityExplorerWindowController;
    const auto command = [this, weak](const QString &selector, auto body) {
        addActionHandler(selector, [weak, body](QObject *sender) {
            if (weak)
                body(weak.data(), sender);
        });
    };
    for (const QString &selector :
         { u"deleteSelectedEntities:"_s, u"delete:"_s, u"deleteBackward:"_s, u"deleteForward:"_s })
        command(selector, [](C *c, QObject *sender) { c->deleteSelectedEntities(sender); });
    command(u"search:"_s, [](C *c, QObject *) { c->search(); });
    command(u"toggleBottom:"_s, [](C *c, QObject *) { c->toggleBottom(); });
    command(u"toggleInspector:"_s, [](C *c, QObject *) { c->toggleInspector(); });
    for (const QString &selector : { u"performFindPanelAction:"_s, u"performTextFinderAction:"_s })
        command(selector, [](C *c, QObject *) {
            if (c->m_searchField)
                c->m_searchField->setFocus(Qt::ShortcutFocusReason);
        });
}

void VKTEntityExplorerWindowController::deleteSelectedEntities(QObject *)
{
    // Taken before the action runs: what runs while it spins the event loop may change the
    // selection. The project itself is never deleted from here.
    QList<VKTEntity *> entities;
    if (m_entitiesExplorerArea) {
        for (VKTEntity *entity : m_entitiesExplorerArea->selectedEntities()) {
            if (!dynamic_cast<VKTProject *>(entity) && !entities.contains(entity))
                entities.append(entity);
        }
    }
    if (entities.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    VKTEntitiesAreaActions::performOnArea(m_entitiesExplorerArea, projectController().get(),
                                          std::make_shared<VKTDeleteEntitiesAction>(entities));
}

bool VKTEntityExplorerWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == u"deleteSelectedEntities:"_s || action == u"delete:"_s
        || action == u"deleteBackward:"_s || action == u"deleteForward:"_s)
        return m_entitiesExplorerArea && !m_entitiesExplorerArea->selectedEntities().isEmpty();
    if (action == u"toggleInspector:"_s)
        item.setTitle(explorerString(VKTManagerWindowSupport::isAreaCollapsed(m_inspectorArea)
                                         ? "Show Inspector"
                                         : "Hide Inspector"));
    return true;
}

// --- State -------------------------------------------------------------------------------------

std::optional<QVariantMap> VKTEntityExplorerWindowController::stateDataForRestoration() const
{
    auto *self = const_cast<VKTEntityExplorerWindowController *>(this);
    QVariantMap state = VKTManagerWindowSupport::windowState(
        isWindowLoaded() ? self->window() : nullptr, m_areaHost, nullptr);
    // The outline has no grouping.
    state.remove(u"Grouping"_s);
    if (!m_searchString.isNull())
        state.insert(u"SearchString"_s, m_searchString);
    return state;
}

void VKTEntityExplorerWindowController::restoreStateWithData(const QVariantMap &data)
{
    // The window first: loading it assembles the areas the state goes to.
    Platform::Window *loaded = window();
    QVariantMap frameAndPin = data;
    frameAndPin.remove(u"AreaHost"_s);
    VKTManagerWindowSupport::restoreWindowState(frameAndPin, loaded, nullptr, nullptr, {});
    if (data.contains(u"SearchString"_s)) {
        const QVariant value = data.value(u"SearchString"_s);
        if (value.typeId() == QMetaType::QString) {
            m_searchString = value.toString();
            if (m_searchField) {
                const QSignalBlocker quiet(m_searchField.data());
                m_searchField->setText(m_searchString);
            }
            updateEntitiesExplorerArea();
        } else {
            TAVREL_LOG(lcNavigatorsUI, Warning).noquote()
                << u"Ignoring saved SearchString of an explorer: not a string"_s;
        }
    }
    const QVariant hostState = data.value(u"AreaHost"_s);
    if (m_areaHost && hostState.typeId() == QMetaType::QVariantMap)
        m_areaHost->restoreStateWithData(hostState.toMap());
    updateMainActionButtons();
}

// --- Kind registration -------------------------------------------------------------------------

void VKTEntityExplorerWindowController::install()
{
    VKTProjectWindowKind kind;
    kind.keyOf = [](const VKTWindowController *controller) {
        const auto *explorer = static_cast<const VKTEntityExplorerWindowController *>(controller);
        VKTWindowKindKey key;
        key.viewMode = int(explorer->viewMode());
        if (explorer->rootEntities()) {
            QSet<const VKTEntity *> roots;
            for (const VKTEntity *root : *explorer->rootEntities())
                roots.insert(root);
            key.rootEntities = roots;
        }
        return key;
    };
    kind.make = [](VKTWindowedProjectController &project, const VKTWindowKindKey &key) {
        const int viewMode = key.viewMode.value_or(0);
        if (viewMode < 0 || viewMode > 2)
            return static_cast<VKTWindowController *>(nullptr);
        auto *controller = new VKTEntityExplorerWindowController;
        controller->setManagedObjectContext(project.managedObjectContext());
        controller->setProject(project.project());
        controller->setViewMode(VKTEntitiesExplorerViewMode(viewMode));
        if (key.rootEntities && !key.rootEntities->isEmpty()) {
            // The codes in the order of their names, as the outline lists them.
            QList<VKTEntity *> roots;
            for (const VKTEntity *root : *key.rootEntities)
                roots.append(const_cast<VKTEntity *>(root));
            std::sort(roots.begin(), roots.end(), [](VKTEntity *a, VKTEntity *b) {
                return a->name().localeAwareCompare(b->name()) < 0;
            });
            controller->setRootEntities(roots);
        }
        return static_cast<VKTWindowController *>(controller);
    };
    kind.writeKeys = [](const VKTWindowController *controller) {
        const auto *explorer = static_cast<const VKTEntityExplorerWindowController *>(controller);
        QVariantMap keys { { u"ViewMode"_s, QVariant::fromValue<quint64>(explorer->viewMode()) } };
        if (explorer->rootEntities() && !explorer->rootEntities()->isEmpty()) {
            keys.insert(u"ResultType"_s,
                        VKTResultTypeToDictionary(VKTResultTypeWithEntityType(
                            explorer->rootEntities()->first()->entityType())));
            QVariantList ids;
            for (const VKTEntity *root : *explorer->rootEntities())
                ids.append(root->UUID().toString(QUuid::WithoutBraces).toUpper());
            keys.insert(u"EntityIDs"_s, ids);
        }
        return keys;
    };
    kind.readKey = [](VKTWindowedProjectController &project,
                      const QVariantMap &entry) -> std::optional<VKTWindowKindKey> {
        const QVariant mode = entry.value(u"ViewMode"_s);
        bool isNumber = false;
        const quint64 viewMode = mode.toULongLong(&isNumber);
        if (!isNumber || mode.typeId() == QMetaType::QString || viewMode > 2)
            return std::nullopt;
        VKTWindowKindKey key;
        key.viewMode = int(viewMode);
        QVariantList ids;
        const QVariant many = entry.value(u"EntityIDs"_s);
        if (many.typeId() == QMetaType::QVariantList || many.typeId() == QMetaType::QStringList)
            ids = many.toList();
        else if (entry.contains(u"EntityID"_s))
            ids.append(entry.value(u"EntityID"_s));
        if (ids.isEmpty())
            return key;
        // Only codes are roots; the saved names of deleted codes or another store's find
        // nothing, and a tree with no code left is not brought back.
        const QVariant type = entry.value(u"ResultType"_s);
        if (type.typeId() != QMetaType::QVariantMap
            || !VKTResultTypeEquals(VKTResultTypeFromDictionary(type.toMap()),
                                    VKTResultTypeWithEntityType(8)))
            return std::nullopt;
        QSet<const VKTEntity *> roots;
        for (const QVariant &id : std::as_const(ids)) {
            if (VKTEntity *found
                = VKTProjectWindowKinds::entityForStateValue(project, u"Tag"_s, id))
                roots.insert(found);
        }
        if (roots.isEmpty())
            return std::nullopt;
        key.rootEntities = roots;
        return key;
    };
    VKTProjectWindowKinds::registerKind("VKTEntityExplorerWindowController", std::move(kind));
}

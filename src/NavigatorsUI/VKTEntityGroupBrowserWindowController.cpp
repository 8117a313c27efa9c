#include "NavigatorsUI/VKTEntityGroupBrowserWindowController.h"

#include "Areas/VKTSplitArea.h"
#include "EditingActions/VKTCreateDocumentGroupAction.h"
#include "EditingActions/VKTCreateMemoGroupAction.h"
#include "EditingActions/VKTCreateNetworkGroupAction.h"
#include "EditingActions/VKTCreateTagGroupAction.h"
#include "EditingActions/VKTDeleteEntitiesAction.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityLists/VKTEntitiesFilterTerms.h"
#include "EntityListsUI/VKTEntityGroupShuttleArea.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Navigators/VKTEntityManagerTerms.h"
#include "NavigatorsUI/NavigatorsUILogging.h"
#include "NavigatorsUI/VKTManagerExports.h"
#include "NavigatorsUI/VKTManagerWindowSupport.h"
#include "NavigatorsUI/VKTQuerySuggestionController.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTEphemeralQueryTerm+VKTRestoreableData.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString groupManagerString(const char *text)
{
    return QCoreApplication::translate("VKTEntityGroupBrowserWindowController", text);
}

struct GroupKindTexts
{
    const char *title;
    const char *metrics;
    const char *infoSheet;
};

GroupKindTexts groupTextsFor(VKTEntityType itemType)
{
    switch (itemType) {
    case 3:
        return { "%1 - Document Group Manager", "Document Group", "Tavrel - Document Groups" };
    case 4:
        return { "%1 - User Group Manager", "User Group", nullptr };
    case 7:
        return { "%1 - Memo Group Manager", "Memo Group", "Tavrel - Memo Groups" };
    case 8:
        return { "%1 - Code Group Manager", "Code Group", "Tavrel - Code Groups" };
    case 12:
        return { "%1 - Network Group Manager", "Network Group", "Tavrel - Network Groups" };
    default:
        return { "%1 - Group Manager", "Group", nullptr };
    }
}

constexpr const void *groupObservationContext = &groupObservationContext;

} // namespace

VKTEntityGroupBrowserWindowController::VKTEntityGroupBrowserWindowController(QObject *parent)
    : VKTManagerWindowController(static_cast<Platform::Window *>(nullptr), parent)
{
    registerCommands();
}

VKTEntityGroupBrowserWindowController::~VKTEntityGroupBrowserWindowController()
{
    if (m_querySuggestionController)
        m_querySuggestionController->setDelegate(nullptr);
    WZObservations::removeAllObservationsForContext(this, groupObservationContext);
    if (m_entitiesArea)
        m_entitiesArea->setDelegate(nullptr);
    if (m_queryEditorArea)
        m_queryEditorArea->setDelegate(nullptr);
    if (m_areaHost)
        m_areaHost->setDelegate(nullptr);
    // The manager owns its area tree, which goes with it: a root the host lets go would only be
    // freed at a later turn of the event loop, which need not come (the last window of a run).
    delete m_area.data();
}

bool VKTEntityGroupBrowserWindowController::createsGroupsOfItemType(VKTEntityType entityType)
{
    return entityType == 3 || entityType == 7 || entityType == 8 || entityType == 12;
}

QString VKTEntityGroupBrowserWindowController::titleOfWindow() const
{
    return groupManagerString(groupTextsFor(m_entityType).title)
        .arg(m_project ? m_project->name() : QString());
}

QString VKTEntityGroupBrowserWindowController::vkt_nameForMetrics() const
{
    return u"VKTEntityGroupBrowserWindowController "_s
        + QString::fromLatin1(groupTextsFor(m_entityType).metrics);
}

QToolButton *VKTEntityGroupBrowserWindowController::areasControlSegment(int segment) const
{
    return segment >= 0 && segment < 2 ? m_areaSegments[segment].data() : nullptr;
}

// --- Window ------------------------------------------------------------------------------------

void VKTEntityGroupBrowserWindowController::loadWindow()
{
    auto *window = new VKTPinnableWindow;
    window->setObjectName(u"EntityGroupBrowserWindow"_s);
    window->resize(760, 620);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(window);
    bar->setObjectName(u"Toolbar"_s);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 3, VKTManagerWindowSupport::toolbarRightMargin(), 3);
    barLayout->setSpacing(6);
    QPointer<VKTEntityGroupBrowserWindowController> weak(this);
    m_groupButton = new QToolButton(bar);
    m_groupButton->setObjectName(u"GroupButton"_s);
    m_groupButton->setPopupMode(QToolButton::InstantPopup);
    m_groupButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    barLayout->addWidget(m_groupButton);
    const char *segmentTexts[] = { "Members", "Inspector" };
    for (int segment = 0; segment < 2; ++segment) {
        auto *made = new QToolButton(bar);
        made->setObjectName(u"AreasControl%1"_s.arg(segment));
        made->setText(groupManagerString(segmentTexts[segment]));
        made->setCheckable(true);
        made->setAutoRaise(true);
        QObject::connect(made, &QToolButton::clicked, this, [weak, segment] {
            if (weak)
                weak->toggleAreas(segment);
        });
        m_areaSegments[segment] = made;
        barLayout->addWidget(made);
    }
    m_queryButton = VKTManagerWindowSupport::makeQueryButton(bar, this);
    barLayout->addWidget(m_queryButton);
    m_actionsButton = VKTManagerWindowSupport::makeActionsButton(
        bar, this,
        { { groupManagerString("Export as Spreadsheet"), u"export:"_s },
          { groupManagerString("Export as Report"), u"report:"_s } });
    barLayout->addWidget(m_actionsButton);
    barLayout->addStretch(1);
    m_searchField = new VKTNonAnimatedSearchField(bar);
    m_searchField->setObjectName(u"SearchField"_s);
    m_searchField->setPlaceholderText(groupManagerString("Search"));
    m_searchField->setMinimumWidth(180);
    barLayout->addWidget(m_searchField);
    layout->addWidget(bar);

    m_areaHost = new VKTAreaHost(QRect(0, 0, 760, 590), window);
    m_areaHost->setObjectName(u"areaHost"_s);
    m_areaHost->setDelegate(this);
    layout->addWidget(m_areaHost, 1);
    setWindow(window);
    window->awakeFromNib();
}

void VKTEntityGroupBrowserWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    updateTitle();
    QPointer<VKTEntityGroupBrowserWindowController> weak(this);
    VKTManagerWindowSupport::fillGroupingButton(m_groupButton, groupResultType(), this,
                                                [weak](quint64 grouping) {
                                                    if (weak)
                                                        weak->changeGrouping(grouping);
                                                });
    // The search field's suggestions, reported to this window.
    m_querySuggestionController = std::make_unique<VKTQuerySuggestionController>(
        m_searchField, groupResultType(), m_context);
    m_querySuggestionController->setDelegate(this);
    assembleAreas();
    observe();
    updateMinimumSize();
    updateGroupingButton();
    updateMainActionButtons();
    updateQueryEditorArea();
}

void VKTEntityGroupBrowserWindowController::assembleAreas()
{
    VKTProjectController *controller = projectController().get();
    QPointer<VKTEntityGroupBrowserWindowController> weak(this);
    m_area = new VKTSplitArea;
    m_area->setVertical(true);
    m_areaHost->setArea(m_area);
    m_mainArea = new VKTSplitArea;
    m_mainArea->setVertical(false);
    m_area->addArea(m_mainArea);

    m_queryEditorArea = new VKTQueryEditorArea;
    m_queryEditorArea->setManagedObjectContext(m_context.get());
    m_queryEditorArea->setResultType(groupResultType());
    m_queryEditorArea->setAllowExtendedOperations(true);
    m_queryEditorArea->setAllowNilQuery(true);
    m_queryEditorArea->setAllowNilEntities(true);
    m_queryEditorArea->setDelegate(this);
    m_queryEditorArea->setCollapsible(true);
    // Each area joins the tree once set up, before the next is made: one that fails to be made
    // (a list without its project, say) leaves the others owned by the root.
    m_mainArea->addArea(m_queryEditorArea);

    m_entitiesArea = new VKTEntitiesArea(groupResultType(), controller, 0, false, false, QColor());
    m_entitiesArea->setDelegate(this);
    m_entitiesArea->setMinSize(QSizeF(500, 200));
    m_entitiesArea->setPriorityIndex(VKTPriorityWorkArea);
    m_mainArea->addArea(m_entitiesArea);
    VKTManagerWindowSupport::installContextMenu(this, m_entitiesArea, 4);

    m_groupShuttleArea = new VKTEntityGroupShuttleArea;
    m_groupShuttleArea->setProject(m_project);
    m_groupShuttleArea->setItemEntityType(m_entityType);
    m_groupShuttleArea->setProjectController(controller);
    m_groupShuttleArea->setCollapsible(true);
    m_groupShuttleArea->setMinSize(QSizeF(500, 200));
    m_mainArea->addArea(m_groupShuttleArea);
    m_inspectorArea = new VKTAttributesInspectorArea(controller);
    m_inspectorArea->setCollapsible(true);
    m_area->addArea(m_inspectorArea);
}

void VKTEntityGroupBrowserWindowController::observe()
{
    QPointer<VKTEntityGroupBrowserWindowController> weak(this);
    if (m_project) {
        WZObservations::addObservationWithObject(
            this, m_project, u"name"_s, WZKeyValueObservingOptionEqualCheck,
            [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                if (weak)
                    weak->updateTitle();
            },
            groupObservationContext);
    }
    WZObservations::addObservationWithObject(
        this, m_area.data(), QStringList { u"maxSize"_s, u"minSize"_s },
        WZKeyValueObservingOptionEqualCheck | WZKeyValueObservingOptionDeferred,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateMinimumSize();
        },
        groupObservationContext);
    WZObservations::addObservationWithObject(
        this, m_entitiesArea.data(), u"grouping"_s, WZKeyValueObservingOptionEqualCheck,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateGroupingButton();
        },
        groupObservationContext);
    WZObservations::addObservationWithObject(
        this, m_entitiesArea.data(), u"selectedEntities"_s, Platform::KeyValueObservingOptions(),
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->selectedGroupsDidChange();
        },
        groupObservationContext);
}

void VKTEntityGroupBrowserWindowController::updateTitle()
{
    if (isWindowLoaded())
        window()->setWindowTitle(titleOfWindow());
}

void VKTEntityGroupBrowserWindowController::updateMinimumSize()
{
    if (isWindowLoaded())
        VKTManagerWindowSupport::updateMinimumSize(window(), m_areaHost);
}

void VKTEntityGroupBrowserWindowController::updateGroupingButton()
{
    if (m_entitiesArea)
        VKTManagerWindowSupport::updateGroupingButton(m_groupButton, m_entitiesArea->grouping());
}

void VKTEntityGroupBrowserWindowController::changeGrouping(quint64 grouping)
{
    // At once: pending edits are not committed first here.
    if (m_entitiesArea)
        m_entitiesArea->setGrouping(grouping);
}

void VKTEntityGroupBrowserWindowController::updateMainActionButtons()
{
    if (m_updatingButtons || !m_area)
        return;
    m_updatingButtons = true;
    if (m_areaSegments[0])
        m_areaSegments[0]->setChecked(
            !VKTManagerWindowSupport::isAreaCollapsed(m_groupShuttleArea));
    if (m_areaSegments[1])
        m_areaSegments[1]->setChecked(!VKTManagerWindowSupport::isAreaCollapsed(m_inspectorArea));
    m_updatingButtons = false;
}

void VKTEntityGroupBrowserWindowController::toggleAreas(int segment)
{
    if (segment == 0)
        toggleBottom();
    else if (segment == 1)
        toggleInspector();
}

void VKTEntityGroupBrowserWindowController::toggleBottom()
{
    VKTManagerWindowSupport::toggleAreaCollapse(m_groupShuttleArea);
    updateMainActionButtons();
}

void VKTEntityGroupBrowserWindowController::toggleInspector()
{
    VKTManagerWindowSupport::toggleAreaCollapse(m_inspectorArea);
    updateMainActionButtons();
}

// --- Query -------------------------------------------------------------------------------------

void VKTEntityGroupBrowserWindowController::updateQueries()
{
    // The query button shows the on state while the query is active.
    VKTManagerWindowSupport::validateQueryButton(m_queryButton);
    if (m_entitiesArea)
        m_entitiesArea->setFilterQueryTerm(VKTEntityManagerTerms::previewTerm(
            groupResultType(), m_queryActive ? m_queryTerm : nullptr, m_suggestionQueryTerm));
}

void VKTEntityGroupBrowserWindowController::updateQueryEditorArea()
{
    VKTManagerWindowSupport::showCollapsibleArea(m_queryEditorArea, m_queryActive);
}

void VKTEntityGroupBrowserWindowController::didSelectSuggestionQueryTerm(
    const VKTEphemeralQueryTermPointer &term)
{
    m_suggestionQueryTerm = term;
    updateQueries();
}

void VKTEntityGroupBrowserWindowController::didCommitSuggestionQueryTerm(
    const VKTEphemeralQueryTermPointer &term)
{
    if (!term)
        return;
    m_queryTerm = VKTManagerWindowSupport::commitSuggestion(groupResultType(), m_queryTerm, term,
                                                            m_queryEditorArea);
    m_suggestionQueryTerm.reset();
    m_queryActive = true;
    updateQueries();
    updateQueryEditorArea();
    markRestorableStateInvalid();
}

void VKTEntityGroupBrowserWindowController::search()
{
    if (m_querySuggestionController)
        m_querySuggestionController->search();
}

void VKTEntityGroupBrowserWindowController::didSelectQueryTerm(
    VKTQuerySuggestionController *, const VKTEphemeralQueryTermPointer &term)
{
    didSelectSuggestionQueryTerm(term);
}

void VKTEntityGroupBrowserWindowController::didCommitQueryTerm(
    VKTQuerySuggestionController *, const VKTEphemeralQueryTermPointer &term)
{
    didCommitSuggestionQueryTerm(term);
}

void VKTEntityGroupBrowserWindowController::toggleQuery(QObject *)
{
    m_queryActive = !m_queryActive;
    updateQueries();
    updateQueryEditorArea();
    // "Filter" is saved only while the query is active.
    markRestorableStateInvalid();
}

void VKTEntityGroupBrowserWindowController::queryEditorAreaDidChangeQueryTerm(
    VKTQueryEditorArea *area)
{
    TAVREL_LOG(lcNavigatorsUI, Info).noquote() << u"Did change query: %1"_s.arg(
        area->queryTerm() ? area->queryTerm()->description() : u"(none)"_s);
    m_queryTerm = area->queryTerm();
    updateQueries();
    updateQueryEditorArea();
    markRestorableStateInvalid();
}

// --- Selection ---------------------------------------------------------------------------------

void VKTEntityGroupBrowserWindowController::performAfterLoading(std::function<void()> block)
{
    m_blocksAfterLoading.perform(m_entitiesArea, std::move(block));
}

void VKTEntityGroupBrowserWindowController::entitiesAreaDidFinishLoadingEntities(VKTEntitiesArea *)
{
    m_blocksAfterLoading.run();
}

void VKTEntityGroupBrowserWindowController::selectEntityGroups(
    const QList<Platform::ManagedObject *> &groups)
{
    QList<VKTEntity *> list;
    for (Platform::ManagedObject *object : groups) {
        if (auto *group = dynamic_cast<VKTEntityGroup *>(object))
            list.append(group);
    }
    QPointer<VKTEntityGroupBrowserWindowController> weak(this);
    performAfterLoading([weak, list] {
        if (!weak || !weak->m_entitiesArea)
            return;
        weak->m_entitiesArea->setSelectedEntities(list);
        if (!list.isEmpty())
            weak->m_entitiesArea->scrollToEntities(list);
    });
}

void VKTEntityGroupBrowserWindowController::selectedGroupsDidChange()
{
    const QList<VKTEntity *> selected
        = m_entitiesArea ? m_entitiesArea->selectedEntities() : QList<VKTEntity *>();
    VKTSelectionList selection;
    for (VKTEntity *entity : selected)
        selection.append(VKTSelectedObject(entity));
    VKTSelection::setActiveSelection(this, selection);
    if (m_groupShuttleArea)
        m_groupShuttleArea->setGroup(
            selected.size() == 1 ? dynamic_cast<VKTEntityGroup *>(selected.first()) : nullptr);
}

std::optional<VKTSelectionList> VKTEntityGroupBrowserWindowController::activeSelection()
{
    return VKTSelection::privateActiveSelection(this);
}

// --- Commands ----------------------------------------------------------------------------------

void VKTEntityGroupBrowserWindowController::registerCommands()
{
    QPointer<VKTEntityGroupBrowserWindowController> weak(this);
    using C = VKTEntityGroupBrowserWindowController;
    const auto command = [this, weak](const QString &selector, auto body) {
        addActionHandler(selector, [weak, body](QObject *sender) {
            if (weak)
                body(weak.data(), sender);
        });
    };
    command(u"addGroup:"_s, [](C *c, QObject *sender) { c->addGroup(sender); });
    command(u"deleteSelectedGroups:"_s,
            [](C *c, QObject *sender) { c->deleteSelectedGroups(sender); });
    for (const QString &selector : { u"delete:"_s, u"deleteBackward:"_s, u"deleteForward:"_s })
        command(selector, [selector](C *c, QObject *sender) {
            TAVREL_LOG(lcNavigatorsUI, Info).noquote() << selector.chopped(1);
            c->deleteSelectedGroups(sender);
        });
    command(u"export:"_s, [](C *c, QObject *sender) { c->exportList(sender); });
    command(u"report:"_s, [](C *c, QObject *sender) { c->reportList(sender); });
    command(u"toggleQuery:"_s, [](C *c, QObject *sender) { c->toggleQuery(sender); });
    command(u"toggleBottom:"_s, [](C *c, QObject *) { c->toggleBottom(); });
    command(u"toggleInspector:"_s, [](C *c, QObject *) { c->toggleInspector(); });
    command(u"sortBy:"_s, [](C *, QObject *) {});
    command(u"sortEntitiesBy:"_s, [](C *c, QObject *sender) {
        const QString column = VKTManagerWindowSupport::sortColumnOfSender(sender);
        if (c->m_entitiesArea && !column.isEmpty())
            c->m_entitiesArea->setSortByColumn(column);
    });
    for (const QString &selector : { u"performFindPanelAction:"_s, u"performTextFinderAction:"_s })
        command(selector, [](C *c, QObject *) {
            if (c->m_searchField)
                c->m_searchField->setFocus(Qt::ShortcutFocusReason);
        });
}

void VKTEntityGroupBrowserWindowController::addGroup(QObject *)
{
    if (isWindowLoaded() && !window()->makeFirstResponder(nullptr))
        return;
    if (!createsGroupsOfItemType(m_entityType) || !m_project || !m_entitiesArea)
        return;
    std::shared_ptr<VKTCreateEntityGroupAction> action;
    switch (m_entityType) {
    case 3:
        action = std::make_shared<VKTCreateDocumentGroupAction>(m_project);
        break;
    case 7:
        action = std::make_shared<VKTCreateMemoGroupAction>(m_project);
        break;
    case 8:
        action = std::make_shared<VKTCreateTagGroupAction>(m_project);
        break;
    default:
        action = std::make_shared<VKTCreateNetworkGroupAction>(m_project);
        break;
    }
    const VKTActionResultPtr result
        = VKTEntitiesAreaActions::performOnArea(m_entitiesArea, projectController().get(), action);
    VKTEntityGroup *group = result && result->hasCompleted() ? action->entityGroup() : nullptr;
    if (!group || !m_entitiesArea)
        return;
    QPointer<VKTEntitiesArea> list = m_entitiesArea;
    list->performAfterLoading([list, group] {
        if (!list || !list->entities().contains(group))
            return;
        list->setSelectedEntities({ group });
        list->startEditingOfColumn(VKTTableColumnName);
    });
}

void VKTEntityGroupBrowserWindowController::deleteSelectedGroups(QObject *)
{
    // Taken before the action runs: what runs while it spins the event loop may change the
    // selection.
    const QList<VKTEntity *> selected
        = m_entitiesArea ? m_entitiesArea->selectedEntities() : QList<VKTEntity *>();
    if (selected.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    VKTEntitiesAreaActions::performOnArea(
        m_entitiesArea, projectController().get(),
        std::make_shared<VKTDeleteEntitiesAction>(selected, groupResultType()));
}

VKTManagerWindowSupport::ListExport VKTEntityGroupBrowserWindowController::listExport() const
{
    VKTManagerWindowSupport::ListExport source;
    source.owner = const_cast<VKTEntityGroupBrowserWindowController *>(this);
    source.list = m_entitiesArea;
    source.resultType = groupResultType();
    if (const char *title = groupTextsFor(m_entityType).infoSheet)
        source.infoSheetTitle = groupManagerString(title);
    if (m_queryActive)
        source.activeQuery = m_queryTerm;
    // The report of an empty list stays offered; the export of one does not.
    source.reportsEmptyList = true;
    return source;
}

void VKTEntityGroupBrowserWindowController::exportList(QObject *sender)
{
    VKTManagerWindowSupport::exportList(listExport(), sender);
}

void VKTEntityGroupBrowserWindowController::reportList(QObject *)
{
    VKTManagerWindowSupport::reportList(listExport());
}

bool VKTEntityGroupBrowserWindowController::validateUserInterfaceItem(
    Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == u"addGroup:"_s) {
        const bool creates = createsGroupsOfItemType(m_entityType);
        if (auto *actionItem = dynamic_cast<Platform::ActionItem *>(&item))
            if (QAction *qAction = actionItem->qAction())
                qAction->setToolTip(
                    creates ? QString()
                            : groupManagerString("Groups of this kind cannot be created here."));
        return creates;
    }
    if (action == u"deleteSelectedGroups:"_s || action == u"delete:"_s
        || action == u"deleteBackward:"_s || action == u"deleteForward:"_s)
        return m_entitiesArea && !m_entitiesArea->selectedEntities().isEmpty();
    if (const std::optional<bool> enabled
        = VKTManagerWindowSupport::validateListExportItem(item, m_entitiesArea, true))
        return *enabled;
    if (action == u"toggleQuery:"_s) {
        item.setState(m_queryActive ? Platform::ControlState::On : Platform::ControlState::Off);
        return true;
    }
    if (action == u"toggleInspector:"_s) {
        item.setTitle(groupManagerString(VKTManagerWindowSupport::isAreaCollapsed(m_inspectorArea)
                                             ? "Show Inspector"
                                             : "Hide Inspector"));
        return true;
    }
    if (VKTManagerWindowSupport::validateSortItem(item, m_entitiesArea))
        return true;
    return true;
}

// --- State -------------------------------------------------------------------------------------

std::optional<QVariantMap> VKTEntityGroupBrowserWindowController::stateDataForRestoration() const
{
    auto *self = const_cast<VKTEntityGroupBrowserWindowController *>(this);
    return VKTManagerWindowSupport::managerState(isWindowLoaded() ? self->window() : nullptr,
                                                 m_areaHost, m_entitiesArea,
                                                 m_queryActive ? m_queryTerm : nullptr);
}

void VKTEntityGroupBrowserWindowController::restoreStateWithData(const QVariantMap &data)
{
    // The window first: loading it assembles the areas the state goes to (the project restores
    // managers before anything has asked for their windows).
    Platform::Window *loaded = window();
    if (VKTEphemeralQueryTermPointer term = VKTManagerWindowSupport::restoreManagerState(
            data, loaded, m_areaHost, m_entitiesArea, groupResultType(), m_context,
            m_queryEditorArea)) {
        m_queryTerm = term;
        m_queryActive = true;
    }
    updateMainActionButtons();
    updateQueries();
    updateQueryEditorArea();
}

void VKTEntityGroupBrowserWindowController::install()
{
    VKTProjectWindowKind kind;
    kind.keyOf = [](const VKTWindowController *controller) {
        VKTWindowKindKey key;
        key.entityType = qint64(
            static_cast<const VKTEntityGroupBrowserWindowController *>(controller)->entityType());
        return key;
    };
    kind.make = [](VKTWindowedProjectController &project, const VKTWindowKindKey &key) {
        auto *controller = new VKTEntityGroupBrowserWindowController;
        controller->setEntityType(VKTEntityType(key.entityType.value_or(8)));
        controller->setProject(project.project());
        controller->setManagedObjectContext(project.managedObjectContext());
        return static_cast<VKTWindowController *>(controller);
    };
    kind.writeKeys = [](const VKTWindowController *controller) {
        return QVariantMap {
            { u"EntityType"_s,
              QVariant::fromValue<quint64>(
                  static_cast<const VKTEntityGroupBrowserWindowController *>(controller)
                      ->entityType()) }
        };
    };
    kind.readKey = [](VKTWindowedProjectController &,
                      const QVariantMap &entry) -> std::optional<VKTWindowKindKey> {
        const QVariant value = entry.value(u"EntityType"_s);
        bool isNumber = false;
        const quint64 type = value.toULongLong(&isNumber);
        // The item types whose group managers the project makes.
        if (!isNumber || value.typeId() == QMetaType::QString
            || !(type == 3 || type == 6 || type == 7 || type == 8 || type == 12))
            return std::nullopt;
        VKTWindowKindKey key;
        key.entityType = qint64(type);
        return key;
    };
    VKTProjectWindowKinds::registerKind("VKTEntityGroupBrowserWindowController", std::move(kind));
}

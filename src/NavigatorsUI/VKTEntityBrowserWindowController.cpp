#include "NavigatorsUI/VKTEntityBrowserWindowController.h"

#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTCreateDocumentsAction.h"
#include "EditingActions/VKTCreateMemoAction.h"
#include "EditingActions/VKTCreateNetworkAction.h"
#include "EditingActions/VKTCreateRelationAction.h"
#include "EditingActions/VKTCreateTagsAction.h"
#include "EditingActions/VKTCreateTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTDeleteEntitiesAction.h"
#include "EditingActions/VKTExportDocumentsAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityLists/VKTEntitiesFilterTerms.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Sheet/NSSavePanel+WZBlocks.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Navigators/VKTEntityManagerTerms.h"
#include "NavigatorsUI/NavigatorsUILogging.h"
#include "NavigatorsUI/VKTManagerExports.h"
#include "NavigatorsUI/VKTManagerWindowSupport.h"
#include "NavigatorsUI/VKTQuerySuggestionController.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTCreateTagsWindowController.h"
#include "ProjectControllerUI/VKTDocumentImportFilters.h"
#include "ProjectControllerUI/VKTProjectSheets.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTEphemeralQueryTerm+VKTRestoreableData.h"
#include "Query/VKTQuotation+VKTQueries.h"
#include "Shell/VKTConstants.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

struct KindTexts
{
    const char *title;
    const char *add;
    const char *remove;
    const char *metrics;
    const char *infoSheet;
};

// By the table of kinds; the fallback names no kind.
KindTexts textsFor(const VKTResultType &type)
{
    switch (type.entityType) {
    case 3:
        return { "%1 - Document Manager", "Add Document", "Delete Documents", "Document",
                 "Tavrel - Documents" };
    case 4:
        return { "%1 - User Manager", "Add User", "Delete Users", "User", "Tavrel - Users" };
    case 6:
        return { "%1 - Quotation Manager", "Add Quotation", "Delete Quotations", "Quotation",
                 "Tavrel - Quotations" };
    case 7:
        return { "%1 - Memo Manager", "Add Memo", "Delete Memos", "Memo", "Tavrel - Memos" };
    case 8:
        return { "%1 - Code Manager", "Add Code", "Delete Codes", "Code", "Tavrel - Codes" };
    case 9:
        if (type.linkType == 1)
            return { "%1 - Code Code Link Manager", "Add Link", "Delete Links", "Code Code Link",
                     "Tavrel - Code Code Links" };
        if (type.linkType == 2)
            return { "%1 - Quotation Quotation Link Manager", "Add Link", "Delete Links",
                     "Quotation Quotation Link", "Tavrel - Hyperlinks" };
        break;
    case 10:
        if (type.relationType == 1)
            return { "%1 - Code Code Relation Manager", "Add Relation", "Delete Relations",
                     "Code Code Relation", "Tavrel - Code Code Relations" };
        if (type.relationType == 2)
            return { "%1 - Quotation Quotation Relation Manager", "Add Relation",
                     "Delete Relations", "Quotation Quotation Relation",
                     "Tavrel - Hyperlink Relations" };
        break;
    case 12:
        return { "%1 - Network Manager", "Add Network", "Delete Networks", "Network",
                 "Tavrel - Networks" };
    default:
        break;
    }
    return { "%1 - Manager", "Add", "Delete", "Undefined", "Tavrel" };
}

QString managerString(const char *text)
{
    return QCoreApplication::translate("VKTEntityBrowserWindowController", text);
}

void beep()
{
    Platform::Application::shared().beep();
}

constexpr const void *observationContext = &observationContext;

} // namespace

VKTEntityBrowserWindowController::VKTEntityBrowserWindowController(QObject *parent)
    : VKTManagerWindowController(static_cast<Platform::Window *>(nullptr), parent)
{
    registerCommands();
}

VKTEntityBrowserWindowController::~VKTEntityBrowserWindowController()
{
    if (m_querySuggestionController)
        m_querySuggestionController->setDelegate(nullptr);
    WZObservations::removeAllObservationsForContext(this, observationContext);
    for (quint64 token : std::as_const(m_notificationTokens))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    if (m_entitiesArea)
        m_entitiesArea->setDelegate(nullptr);
    if (m_entityFilterArea)
        m_entityFilterArea->setDelegate(nullptr);
    if (m_queryEditorArea)
        m_queryEditorArea->setDelegate(nullptr);
    for (VKTConcreteEntityFilterEditorArea *editor :
         { m_globalFilterEditorArea.data(), m_localFilterEditorArea.data() }) {
        if (editor)
            editor->setDelegate(nullptr);
    }
    if (m_areaHost)
        m_areaHost->setDelegate(nullptr);
    // The manager owns its area tree, which goes with it: a root the host lets go would only be
    // freed at a later turn of the event loop, which need not come (the last window of a run).
    delete m_area.data();
}

// --- Kind --------------------------------------------------------------------------------------

bool VKTEntityBrowserWindowController::hasFilterAreaForResultType(const VKTResultType &resultType)
{
    switch (resultType.entityType) {
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
    case 12:
        return true;
    default:
        return false;
    }
}

bool VKTEntityBrowserWindowController::hasPreviewAreaForResultType(const VKTResultType &resultType)
{
    switch (resultType.entityType) {
    case 3:
    case 6:
    case 7:
    case 8:
        return true;
    default:
        return false;
    }
}

VKTResultType
VKTEntityBrowserWindowController::filterResultTypeForResultType(const VKTResultType &resultType)
{
    if (resultType.entityType == 9)
        return VKTResultTypeWithRelationType(VKTRelationTypeFromLinkType(resultType.linkType));
    if (resultType.entityType == 6)
        return VKTResultTypeWithEntityType(8);
    return VKTResultTypeWithItemEntityType(resultType.entityType);
}

QString VKTEntityBrowserWindowController::titleOfWindow() const
{
    return managerString(textsFor(m_resultType).title)
        .arg(m_project ? m_project->name() : QString());
}

QString VKTEntityBrowserWindowController::titleOfAddEntity() const
{
    return managerString(textsFor(m_resultType).add);
}

QString VKTEntityBrowserWindowController::titleOfDeleteEntity() const
{
    return managerString(textsFor(m_resultType).remove);
}

QString VKTEntityBrowserWindowController::windowTitleForResultType(const VKTResultType &resultType)
{
    return managerString(textsFor(resultType).infoSheet);
}

QString VKTEntityBrowserWindowController::vkt_nameForMetrics() const
{
    return u"VKTEntityBrowserWindowController "_s
        + QString::fromLatin1(textsFor(m_resultType).metrics);
}

VKTWindowedProjectController *VKTEntityBrowserWindowController::windowedProjectController() const
{
    return VKTWindowedProjectController::from(projectController().get());
}

bool VKTEntityBrowserWindowController::belongsToOpenProject() const
{
    // A sheet or panel that ends as the project closes finds the manager let go by the
    // project (or about to be): what it was for acts on nothing.
    const std::shared_ptr<VKTProjectController> controller = projectController();
    return controller && !controller->isClosing() && !controller->isClosed();
}

// --- Window ------------------------------------------------------------------------------------

void VKTEntityBrowserWindowController::loadWindow()
{
    auto *window = new VKTPinnableWindow;
    window->setObjectName(u"EntityBrowserWindow"_s);
    window->resize(900, 560);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeBar(window));
    m_areaHost = new VKTAreaHost(QRect(0, 0, 900, 530), window);
    m_areaHost->setObjectName(u"areaHost"_s);
    m_areaHost->setDelegate(this);
    layout->addWidget(m_areaHost, 1);
    setWindow(window);
    window->awakeFromNib();
}

QWidget *VKTEntityBrowserWindowController::makeBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(u"Toolbar"_s);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 3, VKTManagerWindowSupport::toolbarRightMargin(), 3);
    layout->setSpacing(6);
    QPointer<VKTEntityBrowserWindowController> weak(this);

    m_indentationItem = new QWidget(bar);
    m_indentationItem->setObjectName(u"IndentationItem"_s);
    m_indentationItem->setFixedWidth(0);
    layout->addWidget(m_indentationItem);

    m_groupButton = new QToolButton(bar);
    m_groupButton->setObjectName(u"GroupButton"_s);
    m_groupButton->setPopupMode(QToolButton::InstantPopup);
    m_groupButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_groupButton->setMenu(new QMenu(m_groupButton));
    layout->addWidget(m_groupButton);

    const auto button = [&](const QString &name, const QString &text) {
        auto *made = new QToolButton(bar);
        made->setObjectName(name);
        made->setText(text);
        made->setAutoRaise(true);
        layout->addWidget(made);
        return made;
    };
    m_addEntityControl = button(u"AddEntityControl"_s, u"+"_s);
    QObject::connect(m_addEntityControl, &QToolButton::clicked, this, [weak] {
        if (weak)
            weak->addEntity(weak->m_addEntityControl);
    });
    m_deleteEntityControl = button(u"DeleteEntityControl"_s, u"\u2212"_s);
    QObject::connect(m_deleteEntityControl, &QToolButton::clicked, this, [weak] {
        if (weak)
            weak->deleteSelectedEntities(weak->m_deleteEntityControl);
    });
    const char *segmentTexts[] = { "Groups", "Preview", "Inspector" };
    for (int segment = 0; segment < 3; ++segment) {
        QToolButton *made
            = button(u"AreasControl%1"_s.arg(segment), managerString(segmentTexts[segment]));
        made->setCheckable(true);
        QObject::connect(made, &QToolButton::clicked, this, [weak, segment] {
            if (weak)
                weak->toggleAreas(segment);
        });
        m_areaSegments[segment] = made;
    }
    m_queryButton = VKTManagerWindowSupport::makeQueryButton(bar, this);
    layout->addWidget(m_queryButton);
    QList<std::pair<QString, QString>> actions {
        { managerString("Export as Spreadsheet"), u"export:"_s },
        { managerString("Export as Report"), u"report:"_s }
    };
    if (m_resultType.entityType == 3)
        actions.append({ managerString("Export Documents\u2026"), u"exportDocuments:"_s });
    if (m_resultType.entityType == 6) {
        actions.append({ managerString("Add Coding"), u"assignTags:"_s });
        actions.append({ managerString("Add Last Used Codes"), u"assignTagsAgain:"_s });
    }
    m_actionsButton = VKTManagerWindowSupport::makeActionsButton(bar, this, actions);
    layout->addWidget(m_actionsButton);
    layout->addStretch(1);

    m_searchField = new VKTNonAnimatedSearchField(bar);
    m_searchField->setObjectName(u"SearchField"_s);
    m_searchField->setPlaceholderText(managerString("Search"));
    m_searchField->setMinimumWidth(180);
    layout->addWidget(m_searchField);
    return bar;
}

QToolButton *VKTEntityBrowserWindowController::areasControlSegment(int segment) const
{
    return segment >= 0 && segment < 3 ? m_areaSegments[segment].data() : nullptr;
}

void VKTEntityBrowserWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    m_hasFilterArea = hasFilterAreaForResultType(m_resultType);
    m_hasPreviewArea = hasPreviewAreaForResultType(m_resultType);
    updateTitle();
    m_addEntityControl->setToolTip(titleOfAddEntity());
    m_deleteEntityControl->setToolTip(titleOfDeleteEntity());

    // The grouping button, filled once.
    QPointer<VKTEntityBrowserWindowController> weak(this);
    VKTManagerWindowSupport::fillGroupingButton(m_groupButton, m_resultType, this,
                                                [weak](quint64 grouping) {
                                                    if (weak)
                                                        weak->changeGrouping(grouping);
                                                });
    // The search field's suggestions, reported to this window.
    m_querySuggestionController
        = std::make_unique<VKTQuerySuggestionController>(m_searchField, m_resultType, m_context);
    m_querySuggestionController->setDelegate(this);

    assembleAreas();
    observe();
    updateGroupingButton();
    updateMinimumSize();
    updateIndentationToolbarItem();
    updateMainActionButtons();
    updateConcreteEntityFilters();
    updateGlobalFilterEditorArea();
    updateLocalFilterEditorArea();
    updateQueries();
    updateQueryEditorArea();
}

void VKTEntityBrowserWindowController::assembleAreas()
{
    VKTProjectController *controller = projectController().get();
    QPointer<VKTEntityBrowserWindowController> weak(this);

    // Each area joins the tree as soon as it is made: one that fails to be made (a list without
    // its project, say) leaves the others owned by the root, which goes with the manager.
    m_area = new VKTSplitArea;
    m_area->setVertical(true);
    if (m_hasFilterArea) {
        m_entityFilterArea = new VKTEntityFilterArea;
        m_entityFilterArea->setResultType(filterResultTypeForResultType(m_resultType));
        m_entityFilterArea->setProjectController(controller);
        m_entityFilterArea->setDelegate(this);
        m_entityFilterArea->setCollapsible(true);
        m_area->addArea(m_entityFilterArea);
    }
    m_mainArea = new VKTSplitArea;
    m_mainArea->setVertical(false);
    m_area->addArea(m_mainArea);

    m_globalFilterEditorArea = VKTGlobalFilterEditing::makeFilterEditor(m_context, false);
    m_globalFilterEditorArea->setObjectName(u"GlobalFilterEditor"_s);
    m_mainArea->addArea(m_globalFilterEditorArea);
    m_localFilterEditorArea = VKTGlobalFilterEditing::makeFilterEditor(m_context, false);
    m_localFilterEditorArea->setBackgroundColor(VKTInterfaceColor::localFilterBackground());
    m_localFilterEditorArea->setObjectName(u"LocalFilterEditor"_s);
    m_mainArea->addArea(m_localFilterEditorArea);
    for (VKTConcreteEntityFilterEditorArea *editor :
         { m_localFilterEditorArea.data(), m_globalFilterEditorArea.data() }) {
        editor->setDelegate(this);
        editor->setCollapsible(true);
    }
    m_queryEditorArea = new VKTQueryEditorArea;
    m_mainArea->addArea(m_queryEditorArea);
    m_queryEditorArea->setManagedObjectContext(m_context.get());
    m_queryEditorArea->setResultType(m_resultType);
    m_queryEditorArea->setAllowExtendedOperations(true);
    m_queryEditorArea->setAllowNilQuery(true);
    m_queryEditorArea->setAllowNilEntities(true);
    m_queryEditorArea->setDelegate(this);
    m_queryEditorArea->setCollapsible(true);

    m_entitiesArea = new VKTEntitiesArea(m_resultType, controller, 0, false, false, QColor());
    m_entitiesArea->setDelegate(this);
    m_entitiesArea->setMinSize(QSizeF(200, 80));
    m_entitiesArea->setPriorityIndex(VKTPriorityWorkArea);
    m_mainArea->addArea(m_entitiesArea);
    VKTManagerWindowSupport::installContextMenu(this, m_entitiesArea, 3);

    if (m_hasPreviewArea) {
        m_bottomArea = new VKTTabArea;
        m_bottomArea->setStyle(2);
        m_bottomArea->setDefaultCollapsible(true);
        m_mainArea->addArea(m_bottomArea);
        m_previewArea
            = new VKTEntityPreviewArea(projectController(), true, true, true, false, Qt::white);
        m_bottomArea->addArea(VKTManagerWindowSupport::makePreviewHostArea(m_previewArea));
        m_bottomArea->setCollapsible(true);
    }

    m_inspectorArea = new VKTAttributesInspectorArea(controller);
    m_inspectorArea->setCollapsible(true);
    m_area->addArea(m_inspectorArea);

    QPalette palette = m_areaHost->palette();
    palette.setColor(QPalette::Window, VKTInterfaceColor::standardBackground());
    m_areaHost->setPalette(palette);
    m_areaHost->setAutoFillBackground(true);
    m_areaHost->setArea(m_area);
    if (m_entityFilterArea && m_entityFilterArea->view()) {
        QPalette side = m_entityFilterArea->view()->palette();
        side.setColor(QPalette::Window, VKTInterfaceColor::navigationBackground());
        m_entityFilterArea->view()->setPalette(side);
    }
}

void VKTEntityBrowserWindowController::observe()
{
    QPointer<VKTEntityBrowserWindowController> weak(this);
    if (m_project) {
        WZObservations::addObservationWithObject(
            this, m_project, u"name"_s, WZKeyValueObservingOptionEqualCheck,
            [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                if (weak)
                    weak->updateTitle();
            },
            observationContext);
    }
    WZObservations::addObservationWithObject(
        this, m_area.data(), QStringList { u"maxSize"_s, u"minSize"_s },
        WZKeyValueObservingOptionEqualCheck | WZKeyValueObservingOptionDeferred,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateMinimumSize();
        },
        observationContext);
    WZObservations::addObservationWithObject(
        this, m_entitiesArea.data(), u"selectedEntities"_s, WZKeyValueObservingOptionEqualCheck,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->selectedEntitiesDidChange();
        },
        observationContext);
    WZObservations::addObservationWithObject(
        this, m_entitiesArea.data(), u"grouping"_s, WZKeyValueObservingOptionEqualCheck,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateGroupingButton();
        },
        observationContext);
    if (m_entityFilterArea && m_entityFilterArea->view()) {
        struct FrameFilter : QObject
        {
            std::function<void()> changed;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
                    changed();
                return false;
            }
        };
        auto *filter = new FrameFilter;
        filter->setParent(m_entityFilterArea->view());
        filter->changed = [weak] {
            if (weak)
                weak->updateIndentationToolbarItem();
        };
        m_entityFilterArea->view()->installEventFilter(filter);
    }

    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    m_notificationTokens.append(
        VKTGlobalFilterEditing::observeGlobalFilters(projectController().get(), [weak] {
            if (weak)
                weak->globalFiltersDidChange();
        }));
    if (m_context) {
        m_notificationTokens.append(
            center.addObserver(Platform::NSManagedObjectContextObjectsDidChangeNotification,
                               m_context.get(), [weak](const Platform::Notification &) {
                                   if (weak)
                                       weak->updateHighlightedEntities();
                               }));
        // Codings found by the query computation mark their codes too.
        if (const auto queries = VKTComputationQueries::queryContext(m_context.get())) {
            m_notificationTokens.append(
                center.addObserver(VKTComputationQueryContextDidFinishComputation, queries.get(),
                                   [weak](const Platform::Notification &) {
                                       if (weak)
                                           weak->updateHighlightedEntities();
                                   }));
        }
    }
}

void VKTEntityBrowserWindowController::updateTitle()
{
    if (isWindowLoaded())
        window()->setWindowTitle(titleOfWindow());
}

void VKTEntityBrowserWindowController::updateMinimumSize()
{
    if (isWindowLoaded())
        VKTManagerWindowSupport::updateMinimumSize(window(), m_areaHost);
}

void VKTEntityBrowserWindowController::updateIndentationToolbarItem()
{
    TAVREL_ASSERT(m_indentationItem, u"No identation item found"_s);
    if (!isWindowLoaded())
        return;
    const int x = m_indentationItem->mapTo(window(), QPoint(0, 0)).x();
    int width = 1 - x;
    if (m_entityFilterArea && m_entityFilterArea->isViewLoaded()
        && !isCollapsed(m_entityFilterArea))
        width += m_entityFilterArea->view()->width();
    m_indentationItem->setFixedWidth(std::max(0, width));
}

void VKTEntityBrowserWindowController::updateGroupingButton()
{
    if (m_entitiesArea)
        VKTManagerWindowSupport::updateGroupingButton(m_groupButton, m_entitiesArea->grouping());
}

// --- Area toggles ------------------------------------------------------------------------------

bool VKTEntityBrowserWindowController::isCollapsed(VKTArea *area) const
{
    return VKTManagerWindowSupport::isAreaCollapsed(area);
}

void VKTEntityBrowserWindowController::toggleCollapse(VKTArea *area)
{
    VKTManagerWindowSupport::toggleAreaCollapse(area);
    updateMainActionButtons();
    markRestorableStateInvalid();
}

void VKTEntityBrowserWindowController::toggleAreas(int segment)
{
    switch (segment) {
    case 0:
        toggleFilter();
        break;
    case 1:
        toggleBottom();
        break;
    case 2:
        toggleInspector();
        break;
    default:
        break;
    }
}

void VKTEntityBrowserWindowController::toggleFilter()
{
    if (!m_entityFilterArea) {
        beep();
        updateMainActionButtons();
        return;
    }
    toggleCollapse(m_entityFilterArea);
}

void VKTEntityBrowserWindowController::toggleBottom()
{
    if (m_bottomArea)
        toggleCollapse(m_bottomArea);
    updateMainActionButtons();
}

void VKTEntityBrowserWindowController::toggleInspector()
{
    toggleCollapse(m_inspectorArea);
}

void VKTEntityBrowserWindowController::updateMainActionButtons()
{
    if (m_updatingButtons || !m_area)
        return;
    m_updatingButtons = true;
    if (m_areaSegments[0]) {
        m_areaSegments[0]->setEnabled(m_hasFilterArea);
        if (m_entityFilterArea)
            m_areaSegments[0]->setChecked(!isCollapsed(m_entityFilterArea));
    }
    if (m_areaSegments[1])
        m_areaSegments[1]->setChecked(!m_bottomArea || !isCollapsed(m_bottomArea));
    if (m_areaSegments[2])
        m_areaSegments[2]->setChecked(!isCollapsed(m_inspectorArea));
    m_updatingButtons = false;
    updateIndentationToolbarItem();
}

void VKTEntityBrowserWindowController::changeGrouping(quint64 grouping)
{
    if (!m_entitiesArea)
        return;
    // Pending edits first; one that cannot be committed keeps the grouping.
    if (!commitEditing()) {
        updateGroupingButton();
        return;
    }
    m_entitiesArea->setGrouping(grouping);
    updateGroupingButton();
    markRestorableStateInvalid();
}

// --- Filters and query -------------------------------------------------------------------------

void VKTEntityBrowserWindowController::showEditor(VKTArea *editor, bool shown)
{
    VKTManagerWindowSupport::showCollapsibleArea(editor, shown);
}

void VKTEntityBrowserWindowController::updateConcreteEntityFilters()
{
    VKTProjectController *controller = projectController().get();
    m_concreteEntityFilters = controller
        ? VKTEntitiesFilterTerms::concreteEntityFilters(controller->globalFilters(), m_resultType)
        : QList<VKTConcreteEntityFilterPointer>();
    updateQueryEditorArea();
}

void VKTEntityBrowserWindowController::updateGlobalFilterEditorArea()
{
    if (!m_globalFilterEditorArea)
        return;
    m_globalFilterEditorArea->setConcreteEntityFilters(m_concreteEntityFilters);
    showEditor(m_globalFilterEditorArea, !m_concreteEntityFilters.isEmpty());
}

void VKTEntityBrowserWindowController::updateLocalFilterEditorArea()
{
    if (!m_localFilterEditorArea)
        return;
    const QList<VKTEntity *> selected
        = m_entityFilterArea ? m_entityFilterArea->selectedEntities() : QList<VKTEntity *>();
    if (!selected.isEmpty()) {
        QSet<VKTEntity *> entities(selected.cbegin(), selected.cend());
        const VKTResultType inputType = m_entityFilterArea ? m_entityFilterArea->resultType()
                                                           : VKTResultTypeWithEntityType(0);
        m_localFilter = VKTEntityFilter::make(entities, inputType, m_localFilterMode);
        QList<VKTConcreteEntityFilterPointer> filters;
        if (VKTConcreteEntityFilterPointer concrete
            = m_localFilter->concreteEntityFilterForResultType(m_resultType))
            filters.append(concrete);
        m_localFilterEditorArea->setConcreteEntityFilters(filters);
        showEditor(m_localFilterEditorArea, true);
        return;
    }
    if (!m_localFilterEditorArea->concreteEntityFilters().isEmpty())
        m_localFilterEditorArea->setConcreteEntityFilters({});
    m_localFilter.reset();
    showEditor(m_localFilterEditorArea, false);
}

void VKTEntityBrowserWindowController::updateQueryEditorArea()
{
    if (!m_queryEditorArea)
        return;
    showEditor(m_queryEditorArea, m_queryActive);
    QList<VKTConcreteEntityFilterPointer> filters = shownGlobalConcreteFilters();
    if (m_localFilterEditorArea)
        filters.append(m_localFilterEditorArea->concreteEntityFilters());
    m_queryEditorArea->setConcreteEntityFilters(filters);
}

QList<VKTConcreteEntityFilterPointer>
VKTEntityBrowserWindowController::shownGlobalConcreteFilters() const
{
    // Every kind's concrete filters of the global filters, without those of this kind that
    // the global filter editor has switched off.
    QList<VKTConcreteEntityFilterPointer> filters;
    VKTProjectController *controller = projectController().get();
    if (!controller)
        return filters;
    for (const VKTEntityFilterPointer &global : controller->globalFilters()) {
        for (const VKTConcreteEntityFilterPointer &concrete : global->allConcreteEntityFilters()) {
            const bool disabledHere = m_globalFilterEditorArea
                && m_concreteEntityFilters.contains(concrete)
                && !m_globalFilterEditorArea->isEnableOfConcreteEntityFilter(concrete);
            if (!disabledHere)
                filters.append(concrete);
        }
    }
    return filters;
}

QList<VKTConcreteEntityFilterPointer>
VKTEntityBrowserWindowController::enabledFilters(VKTConcreteEntityFilterEditorArea *editor,
                                                 const QList<VKTConcreteEntityFilterPointer> &all)
{
    QList<VKTConcreteEntityFilterPointer> enabled;
    for (const VKTConcreteEntityFilterPointer &filter : all) {
        if (!editor || editor->isEnableOfConcreteEntityFilter(filter))
            enabled.append(filter);
    }
    return enabled;
}

void VKTEntityBrowserWindowController::updateQueries()
{
    // The query button shows the on state while the query is active.
    VKTManagerWindowSupport::validateQueryButton(m_queryButton);
    if (!m_entitiesArea)
        return;
    const auto enabledTerms = [this](VKTConcreteEntityFilterEditorArea *editor,
                                     const QList<VKTConcreteEntityFilterPointer> &filters) {
        return VKTEntitiesFilterTerms::enabledFilterTerms(
            m_resultType, filters, [editor](const VKTConcreteEntityFilterPointer &filter) {
                return !editor || editor->isEnableOfConcreteEntityFilter(filter);
            });
    };
    const VKTEphemeralQueryTerms local = m_localFilterEditorArea
        ? enabledTerms(m_localFilterEditorArea, m_localFilterEditorArea->concreteEntityFilters())
        : VKTEphemeralQueryTerms();
    const VKTEphemeralQueryTerms global
        = enabledTerms(m_globalFilterEditorArea, m_concreteEntityFilters);
    m_entitiesArea->setFilterQueryTerm(VKTEntityManagerTerms::listTerm(
        m_resultType, m_queryActive ? m_queryTerm : nullptr, m_suggestionQueryTerm, local, global));
}

void VKTEntityBrowserWindowController::updateHighlightedEntities()
{
    if (!m_entityFilterArea || !m_entitiesArea)
        return;
    const QList<VKTEntity *> selected = m_entitiesArea->selectedEntities();
    if (selected.isEmpty()) {
        m_entityFilterArea->setHighlightedEntities({});
        return;
    }
    QSet<VKTEntity *> marked;
    for (VKTEntity *entity : selected) {
        if (m_resultType.entityType == 6) {
            if (auto *quotation = dynamic_cast<VKTQuotation *>(entity))
                marked.unite(VKTQuotationQueries::linkedWithTags(quotation));
        } else if (m_resultType.entityType == 9) {
            if (auto *link = dynamic_cast<VKTLink *>(entity))
                if (auto *relation = dynamic_cast<VKTEntity *>(link->relationObject()))
                    marked.insert(relation);
        } else {
            marked.unite(VKTEntityQueries::allGroups(entity));
        }
    }
    m_entityFilterArea->setHighlightedEntities(QList<VKTEntity *>(marked.cbegin(), marked.cend()));
}

void VKTEntityBrowserWindowController::globalFiltersDidChange()
{
    const QList<VKTConcreteEntityFilterPointer> before = m_concreteEntityFilters;
    updateConcreteEntityFilters();
    updateGlobalFilterEditorArea();
    // A filter just made global from the local one applies once, as a global filter.
    for (const VKTConcreteEntityFilterPointer &filter : std::as_const(m_concreteEntityFilters)) {
        const auto same = [&filter](const VKTConcreteEntityFilterPointer &other) {
            return other == filter || (other && filter && other->isEqual(*filter));
        };
        if (std::any_of(before.cbegin(), before.cend(), same))
            continue;
        const QList<VKTConcreteEntityFilterPointer> local = m_localFilterEditorArea
            ? m_localFilterEditorArea->concreteEntityFilters()
            : QList<VKTConcreteEntityFilterPointer>();
        if (std::any_of(local.cbegin(), local.cend(), same)) {
            if (m_entityFilterArea)
                m_entityFilterArea->reset();
            updateLocalFilterEditorArea();
            updateQueries();
            return;
        }
    }
    updateQueries();
}

void VKTEntityBrowserWindowController::toggleQuery(QObject *)
{
    m_queryActive = !m_queryActive;
    updateQueries();
    updateQueryEditorArea();
    markRestorableStateInvalid();
}

void VKTEntityBrowserWindowController::didSelectSuggestionQueryTerm(
    const VKTEphemeralQueryTermPointer &term)
{
    m_suggestionQueryTerm = term;
    updateQueries();
}

void VKTEntityBrowserWindowController::didCommitSuggestionQueryTerm(
    const VKTEphemeralQueryTermPointer &term)
{
    if (!term)
        return;
    m_queryTerm = VKTManagerWindowSupport::commitSuggestion(m_resultType, m_queryTerm, term,
                                                            m_queryEditorArea);
    m_suggestionQueryTerm.reset();
    m_queryActive = true;
    updateQueries();
    updateQueryEditorArea();
    markRestorableStateInvalid();
}

void VKTEntityBrowserWindowController::search()
{
    if (m_querySuggestionController)
        m_querySuggestionController->search();
}

void VKTEntityBrowserWindowController::didSelectQueryTerm(VKTQuerySuggestionController *,
                                                          const VKTEphemeralQueryTermPointer &term)
{
    didSelectSuggestionQueryTerm(term);
}

void VKTEntityBrowserWindowController::didCommitQueryTerm(VKTQuerySuggestionController *,
                                                          const VKTEphemeralQueryTermPointer &term)
{
    didCommitSuggestionQueryTerm(term);
}

void VKTEntityBrowserWindowController::queryEditorAreaDidChangeQueryTerm(VKTQueryEditorArea *area)
{
    TAVREL_LOG(lcNavigatorsUI, Info).noquote() << u"Did change query: %1"_s.arg(
        area->queryTerm() ? area->queryTerm()->description() : u"(none)"_s);
    m_queryTerm = area->queryTerm();
    updateQueries();
    updateQueryEditorArea();
    markRestorableStateInvalid();
}

void VKTEntityBrowserWindowController::didChooseEntities(VKTEntityFilterArea *,
                                                         const QList<VKTEntity *> &entities)
{
    VKTWindowedProjectController *windowed = windowedProjectController();
    if (!windowed)
        return;
    QList<Platform::ManagedObject *> objects;
    for (VKTEntity *entity : entities)
        objects.append(entity);
    if (m_resultType.entityType == 9) {
        windowed->openEntitiesInBrowser(objects);
    } else if (m_resultType.entityType == 6) {
        for (VKTEntity *entity : entities) {
            if (auto *tag = dynamic_cast<VKTTag *>(entity))
                windowed->openTag(tag);
        }
    } else {
        windowed->openEntityGroupsInBrowser(objects);
    }
}

void VKTEntityBrowserWindowController::didChangeSelectedEntities(VKTEntityFilterArea *,
                                                                 const QList<VKTEntity *> &)
{
    updateLocalFilterEditorArea();
    updateQueries();
}

void VKTEntityBrowserWindowController::didEnableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTEntityBrowserWindowController::didDisableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTEntityBrowserWindowController::didChangeConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *area, const VKTConcreteEntityFilterPointer &filter)
{
    if (area == m_localFilterEditorArea && filter && filter->entityFilter()) {
        m_localFilterMode = filter->entityFilter()->mode();
        updateLocalFilterEditorArea();
    }
    updateQueries();
}

void VKTEntityBrowserWindowController::didRemoveConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *area, const VKTConcreteEntityFilterPointer &filter)
{
    if (area == m_globalFilterEditorArea) {
        // The change notice brings the window along.
        VKTGlobalFilterEditing::removeGlobalFilter(projectController().get(), filter);
        return;
    }
    if (m_entityFilterArea)
        m_entityFilterArea->reset();
    updateLocalFilterEditorArea();
    updateQueries();
}

// --- Selection ---------------------------------------------------------------------------------

void VKTEntityBrowserWindowController::performAfterLoading(std::function<void()> block)
{
    m_blocksAfterLoading.perform(m_entitiesArea, std::move(block));
}

void VKTEntityBrowserWindowController::selectEntities(
    const QList<Platform::ManagedObject *> &entities)
{
    QList<VKTEntity *> list;
    for (Platform::ManagedObject *object : entities) {
        if (auto *entity = dynamic_cast<VKTEntity *>(object))
            list.append(entity);
    }
    selectEntityList(list);
}

void VKTEntityBrowserWindowController::selectEntityList(const QList<VKTEntity *> &entities)
{
    QPointer<VKTEntityBrowserWindowController> weak(this);
    performAfterLoading([weak, entities] {
        if (!weak || !weak->m_entitiesArea)
            return;
        weak->m_entitiesArea->setSelectedEntities(entities);
        if (!entities.isEmpty())
            weak->m_entitiesArea->scrollToEntities(entities);
    });
}

void VKTEntityBrowserWindowController::selectedEntitiesDidChange()
{
    updateHighlightedEntities();
    const QList<VKTEntity *> selected
        = m_entitiesArea ? m_entitiesArea->selectedEntities() : QList<VKTEntity *>();
    VKTSelectionList selection;
    for (VKTEntity *entity : selected)
        selection.append(VKTSelectedObject(entity));
    VKTSelection::setActiveSelection(this, selection);
    if (m_previewArea)
        m_previewArea->setEntity(selected.size() == 1 ? selected.first() : nullptr);
}

std::optional<VKTSelectionList> VKTEntityBrowserWindowController::activeSelection()
{
    return VKTSelection::privateActiveSelection(this);
}

void VKTEntityBrowserWindowController::entitiesAreaDidFinishLoadingEntities(VKTEntitiesArea *)
{
    m_blocksAfterLoading.run();
}

void VKTEntityBrowserWindowController::didDoubleClickEntity(VKTEntitiesArea *, VKTEntity *entity)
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

void VKTEntityBrowserWindowController::didChangeSelectedEntities(VKTEntitiesArea *,
                                                                 const QList<VKTEntity *> &)
{ }

// --- Commands ----------------------------------------------------------------------------------

void VKTEntityBrowserWindowController::registerCommands()
{
    QPointer<VKTEntityBrowserWindowController> weak(this);
    const auto command = [this, weak](const QString &selector, auto body) {
        addActionHandler(selector, [weak, body](QObject *sender) {
            if (weak)
                body(weak.data(), sender);
        });
    };
    command(u"addEntity:"_s,
            [](VKTEntityBrowserWindowController *c, QObject *sender) { c->addEntity(sender); });
    command(u"deleteSelectedEntities:"_s, [](VKTEntityBrowserWindowController *c, QObject *sender) {
        c->deleteSelectedEntities(sender);
    });
    command(u"delete:"_s, [](VKTEntityBrowserWindowController *c, QObject *sender) {
        TAVREL_LOG(lcNavigatorsUI, Info).noquote() << u"Delete"_s;
        c->deleteSelectedEntities(sender);
    });
    for (const QString &selector : { u"deleteBackward:"_s, u"deleteForward:"_s })
        command(selector, [](VKTEntityBrowserWindowController *c, QObject *sender) {
            c->deleteSelectedEntities(sender);
        });
    command(u"assignTags:"_s,
            [](VKTEntityBrowserWindowController *c, QObject *sender) { c->assignTags(sender); });
    command(u"assignTagsAgain:"_s, [](VKTEntityBrowserWindowController *c, QObject *sender) {
        c->assignTagsAgain(sender);
    });
    command(u"assignTagInVivo:"_s, [](VKTEntityBrowserWindowController *, QObject *) { beep(); });
    command(u"export:"_s,
            [](VKTEntityBrowserWindowController *c, QObject *sender) { c->exportList(sender); });
    command(u"exportDocuments:"_s, [](VKTEntityBrowserWindowController *c, QObject *sender) {
        c->exportDocuments(sender);
    });
    command(u"report:"_s,
            [](VKTEntityBrowserWindowController *c, QObject *sender) { c->reportList(sender); });
    command(u"sortBy:"_s, [](VKTEntityBrowserWindowController *, QObject *) {});
    command(u"sortEntitiesBy:"_s, [](VKTEntityBrowserWindowController *c, QObject *sender) {
        c->sortEntitiesBy(VKTManagerWindowSupport::sortColumnOfSender(sender));
    });
    for (const QString &selector : { u"performFindPanelAction:"_s, u"performTextFinderAction:"_s })
        command(selector, [](VKTEntityBrowserWindowController *c, QObject *) {
            if (c->m_searchField)
                c->m_searchField->setFocus(Qt::ShortcutFocusReason);
        });
    command(u"toggleQuery:"_s,
            [](VKTEntityBrowserWindowController *c, QObject *sender) { c->toggleQuery(sender); });
    command(u"toggleFilter:"_s,
            [](VKTEntityBrowserWindowController *c, QObject *) { c->toggleFilter(); });
    command(u"toggleBottom:"_s,
            [](VKTEntityBrowserWindowController *c, QObject *) { c->toggleBottom(); });
    command(u"toggleInspector:"_s,
            [](VKTEntityBrowserWindowController *c, QObject *) { c->toggleInspector(); });
}

void VKTEntityBrowserWindowController::sortEntitiesBy(const QString &column)
{
    if (m_entitiesArea && !column.isEmpty())
        m_entitiesArea->setSortByColumn(column);
}

void VKTEntityBrowserWindowController::addEntity(QObject *sender)
{
    if (isWindowLoaded() && !window()->makeFirstResponder(nullptr))
        return;
    VKTProjectController *controller = projectController().get();
    if (!controller || !m_entitiesArea)
        return;
    QPointer<VKTEntityBrowserWindowController> weak(this);
    // After a created entity: the side area's selection cleared, then the entity selected
    // (with its name edited) once the list shows it.
    const auto selectCreated = [weak](VKTEntity *entity, bool editName) {
        if (!weak || !entity)
            return;
        if (weak->m_entityFilterArea)
            weak->m_entityFilterArea->reset();
        QPointer<VKTEntitiesArea> list = weak->m_entitiesArea;
        if (!list)
            return;
        list->performAfterLoading([list, entity, editName] {
            if (!list || !list->entities().contains(entity))
                return;
            list->setSelectedEntities({ entity });
            if (editName)
                list->startEditingOfColumn(VKTTableColumnName);
        });
    };
    switch (m_resultType.entityType) {
    case 7: {
        auto action = std::make_shared<VKTCreateMemoAction>(m_project, std::nullopt, std::nullopt);
        const VKTActionResultPtr result
            = VKTEntitiesAreaActions::performOnArea(m_entitiesArea, controller, action);
        if (result && result->hasCompleted())
            selectCreated(action->memo(), true);
        break;
    }
    case 8: {
        // One sheet controller a use, let go once its sheet has ended.
        auto *sheet = new VKTCreateTagsWindowController(this);
        const QPointer<VKTCreateTagsWindowController> shown(sheet);
        sheet->showSheetWithContext(
            m_context, window(), VKTCreateTagsWindowController::ModeCreateTags,
            [weak, sender, shown](const std::optional<QStringList> &names) {
                if (shown)
                    shown->deleteLater();
                if (!weak || !weak->belongsToOpenProject() || !names || names->isEmpty())
                    return;
                VKTProjectController *projectController = weak->projectController().get();
                auto action = std::make_shared<VKTCreateTagsAction>(weak->m_project, *names);
                const VKTActionResultPtr result = VKTEntitiesAreaActions::performOnArea(
                    weak->m_entitiesArea, projectController, action);
                if (!weak || !result || !result->hasCompleted())
                    return;
                if (weak->m_entityFilterArea)
                    weak->m_entityFilterArea->reset();
                QList<VKTEntity *> created;
                for (VKTTag *tag : action->tags())
                    created.append(tag);
                weak->selectEntityList(created);
            });
        break;
    }
    case 4: {
        VKTProjectSheets *sheets = VKTWindowedProjectController::projectSheets();
        if (sheets && !m_addUserSheet) {
            // Made once per window and kept; the project controller is its next responder.
            m_addUserSheet = sheets->makeAddUserSheet();
            if (m_addUserSheet) {
                m_addUserSheet->setParent(this);
                m_addUserSheet->setProjectController(projectController());
            }
        }
        if (!sheets || !m_addUserSheet || !isWindowLoaded()) {
            beep();
            break;
        }
        // The new user is selected once the list shows it (not when it has not loaded it yet).
        sheets->showAddUserSheet(m_addUserSheet, m_project, window(),
                                 [selectCreated](VKTUser *user) { selectCreated(user, false); });
        break;
    }
    case 10: {
        auto action = std::make_shared<VKTCreateRelationAction>(m_project, std::nullopt,
                                                                m_resultType.relationType);
        const VKTActionResultPtr result
            = VKTEntitiesAreaActions::performOnArea(m_entitiesArea, controller, action);
        if (result && result->hasCompleted())
            selectCreated(action->relation(), true);
        break;
    }
    case 12: {
        auto action = std::make_shared<VKTCreateNetworkAction>(m_project, std::nullopt, false);
        const VKTActionResultPtr result
            = VKTEntitiesAreaActions::performOnArea(m_entitiesArea, controller, action);
        if (result && result->hasCompleted())
            selectCreated(action->network(), true);
        break;
    }
    case 3: {
        if (!isWindowLoaded())
            break;
        // The handler runs after the modal loop has returned: the panel lives as long as it does.
        auto panel = std::make_shared<Platform::OpenPanel>();
        panel->setCanChooseFiles(true);
        panel->setCanChooseDirectories(false);
        panel->setAllowsMultipleSelection(true);
        panel->setAllowedFileTypes(VKTConstants::importableDocumentFiletypes());
        panel->setFileTypeFilters(
            vkt_documentImportFilters(VKTConstants::importableDocumentFiletypes()));
        WZBlocks::wz_beginSheetApplicationModalForWindow(
            *panel, window(), [weak, panel](Platform::ModalResponse response) {
                if (!weak || !weak->belongsToOpenProject() || response != Platform::ModalResponseOK
                    || !weak->m_project)
                    return;
                QList<QUrl> urls;
                for (const QString &path : panel->paths())
                    urls.append(QUrl::fromLocalFile(path));
                if (urls.isEmpty())
                    return;
                auto action
                    = std::make_shared<VKTCreateDocumentsAction>(weak->m_project, urls, false);
                const VKTActionResultPtr result = VKTEntitiesAreaActions::performOnArea(
                    weak->m_entitiesArea, weak->projectController().get(), action);
                if (!weak || !result || !result->hasCompleted())
                    return;
                if (weak->m_entityFilterArea)
                    weak->m_entityFilterArea->reset();
                QList<VKTEntity *> created;
                for (VKTDocument *document : action->documents().value_or(QList<VKTDocument *>()))
                    if (document)
                        created.append(document);
                weak->selectEntityList(created);
            });
        break;
    }
    default:
        beep();
        break;
    }
}

void VKTEntityBrowserWindowController::deleteSelectedEntities(QObject *)
{
    // Taken before the action runs: what runs while it spins the event loop may change the
    // selection.
    const QList<VKTEntity *> selected
        = m_entitiesArea ? m_entitiesArea->selectedEntities() : QList<VKTEntity *>();
    if (selected.isEmpty()) {
        beep();
        return;
    }
    VKTEntitiesAreaActions::performOnArea(
        m_entitiesArea, projectController().get(),
        std::make_shared<VKTDeleteEntitiesAction>(selected, m_resultType));
}

QList<VKTQuotation *> VKTEntityBrowserWindowController::selectedQuotations() const
{
    QList<VKTQuotation *> quotations;
    if (m_resultType.entityType != 6 || !m_entitiesArea)
        return quotations;
    for (VKTEntity *entity : m_entitiesArea->selectedEntities()) {
        if (auto *quotation = dynamic_cast<VKTQuotation *>(entity))
            quotations.append(quotation);
    }
    return quotations;
}

void VKTEntityBrowserWindowController::assignTags(QObject *)
{
    if (m_resultType.entityType != 6)
        return;
    // The quotations of the command, not those selected when the sheet ends.
    const QList<VKTQuotation *> quotations = selectedQuotations();
    if (quotations.isEmpty() || !isWindowLoaded()) {
        beep();
        return;
    }
    QPointer<VKTEntityBrowserWindowController> weak(this);
    QList<Platform::WeakRef<VKTQuotation>> kept;
    for (VKTQuotation *quotation : quotations)
        kept.append(Platform::WeakRef<VKTQuotation>(quotation));
    auto *sheet = new VKTCreateTagsWindowController(this);
    const QPointer<VKTCreateTagsWindowController> shown(sheet);
    sheet->showSheetWithContext(
        m_context, window(), VKTCreateTagsWindowController::ModeAddCoding,
        [weak, kept, shown](const std::optional<QStringList> &names) {
            if (shown)
                shown->deleteLater();
            if (!weak || !weak->belongsToOpenProject() || !names || names->isEmpty())
                return;
            QList<VKTQuotation *> still;
            for (const Platform::WeakRef<VKTQuotation> &quotation : kept) {
                if (VKTQuotation *alive = quotation.get(); alive && !alive->isDeleted())
                    still.append(alive);
            }
            if (still.isEmpty() || !weak->m_project)
                return;
            VKTEntitiesAreaActions::performOnArea(
                weak->m_entitiesArea, weak->projectController().get(),
                std::make_shared<VKTCreateTagsAndLinkToQuotationsAction>(weak->m_project, *names,
                                                                         still));
        });
}

void VKTEntityBrowserWindowController::assignTagsAgain(QObject *)
{
    if (m_resultType.entityType != 6)
        return;
    const QStringList names
        = VKTLinkTagsToQuotationsAction::lastUsedTagNames().value_or(QStringList());
    const QList<VKTQuotation *> quotations = selectedQuotations();
    if (quotations.isEmpty() || names.isEmpty()) {
        beep();
        return;
    }
    // Only the first selected quotation, in the project it belongs to.
    VKTQuotation *first = quotations.first();
    VKTLayer *layer = first->layer();
    VKTDocument *document = layer ? layer->document() : nullptr;
    VKTProject *project = document ? document->project() : nullptr;
    if (!project) {
        beep();
        return;
    }
    VKTEntitiesAreaActions::performOnArea(m_entitiesArea, projectController().get(),
                                          std::make_shared<VKTCreateTagsAndLinkToQuotationsAction>(
                                              project, names, QList<VKTQuotation *> { first }));
}

VKTManagerWindowSupport::ListExport VKTEntityBrowserWindowController::listExport() const
{
    VKTManagerWindowSupport::ListExport source;
    source.owner = const_cast<VKTEntityBrowserWindowController *>(this);
    source.list = m_entitiesArea;
    source.resultType = m_resultType;
    source.infoSheetTitle = windowTitleForResultType(m_resultType);
    if (m_queryActive)
        source.activeQuery = m_queryTerm;
    if (m_localFilterEditorArea)
        source.scopeFilters = enabledFilters(m_localFilterEditorArea,
                                             m_localFilterEditorArea->concreteEntityFilters());
    source.globalFilters = enabledFilters(m_globalFilterEditorArea, m_concreteEntityFilters);
    // The filters the list applies: the local ones switched off are left out, as in the list
    // and the export.
    source.reportFilters = shownGlobalConcreteFilters() + source.scopeFilters;
    return source;
}

void VKTEntityBrowserWindowController::exportList(QObject *sender)
{
    VKTManagerWindowSupport::exportList(listExport(), sender);
}

void VKTEntityBrowserWindowController::reportList(QObject *)
{
    VKTManagerWindowSupport::reportList(listExport());
}

void VKTEntityBrowserWindowController::exportDocuments(QObject *)
{
    QList<VKTDocument *> documents;
    if (m_resultType.entityType == 3 && m_entitiesArea) {
        for (VKTEntity *entity : m_entitiesArea->selectedEntities()) {
            if (auto *document = dynamic_cast<VKTDocument *>(entity))
                documents.append(document);
        }
    }
    if (documents.isEmpty() || !isWindowLoaded()) {
        beep();
        return;
    }
    // The documents of the command, not those selected when the panel ends.
    QList<Platform::WeakRef<VKTDocument>> kept;
    for (VKTDocument *document : documents)
        kept.append(Platform::WeakRef<VKTDocument>(document));
    auto panel = std::make_shared<Platform::OpenPanel>();
    panel->setCanChooseFiles(false);
    panel->setCanChooseDirectories(true);
    panel->setCanCreateDirectories(true);
    panel->setAllowsMultipleSelection(false);
    panel->setTitle(managerString("Export Documents"));
    panel->setPrompt(managerString("Export"));
    panel->setMessage(managerString("Choose folder for export"));
    QPointer<VKTEntityBrowserWindowController> weak(this);
    WZBlocks::wz_beginSheetModalForWindow(
        *panel, window(), [weak, panel, kept](Platform::ModalResponse response) {
            if (!weak || !weak->belongsToOpenProject() || response != Platform::ModalResponseOK
                || panel->path().isEmpty())
                return;
            QList<VKTDocument *> still;
            for (const Platform::WeakRef<VKTDocument> &document : kept) {
                if (VKTDocument *alive = document.get(); alive && !alive->isDeleted())
                    still.append(alive);
            }
            if (still.isEmpty())
                return;
            VKTEntitiesAreaActions::performOnArea(weak->m_entitiesArea,
                                                  weak->projectController().get(),
                                                  std::make_shared<VKTExportDocumentsAction>(
                                                      still, QUrl::fromLocalFile(panel->path())));
        });
}

bool VKTEntityBrowserWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    const bool hasSelection = m_entitiesArea && !m_entitiesArea->selectedEntities().isEmpty();
    if (action == u"addEntity:"_s) {
        switch (m_resultType.entityType) {
        case 4:
            // Users are added through the shell's sheet, where there is one.
            return VKTWindowedProjectController::projectSheets() != nullptr;
        case 3:
        case 7:
        case 8:
        case 10:
        case 12:
            return true;
        default:
            return false;
        }
    }
    if (action == u"assignTags:"_s)
        return !selectedQuotations().isEmpty();
    if (action == u"assignTagsAgain:"_s)
        return !selectedQuotations().isEmpty()
            && !VKTLinkTagsToQuotationsAction::lastUsedTagNames().value_or(QStringList()).isEmpty();
    if (action == u"deleteSelectedEntities:"_s || action == u"delete:"_s
        || action == u"deleteBackward:"_s || action == u"deleteForward:"_s)
        return hasSelection;
    if (action == u"assignTagInVivo:"_s)
        return false;
    if (action == u"exportDocuments:"_s)
        return m_resultType.entityType == 3 && hasSelection;
    if (const std::optional<bool> enabled
        = VKTManagerWindowSupport::validateListExportItem(item, m_entitiesArea, false))
        return *enabled;
    if (VKTManagerWindowSupport::validateSortItem(item, m_entitiesArea))
        return true;
    if (action == u"toggleQuery:"_s) {
        item.setState(m_queryActive ? Platform::ControlState::On : Platform::ControlState::Off);
        return true;
    }
    if (action == u"toggleFilter:"_s) {
        if (!m_hasFilterArea)
            return false;
        const bool collapsed = isCollapsed(m_entityFilterArea);
        const char *what = m_resultType.entityType == 6 ? "Codes"
            : m_resultType.entityType == 9              ? "Relations"
                                                        : "Groups";
        item.setTitle(managerString(collapsed ? "Show %1" : "Hide %1").arg(managerString(what)));
        return true;
    }
    if (action == u"toggleInspector:"_s) {
        item.setTitle(
            managerString(isCollapsed(m_inspectorArea) ? "Show Inspector" : "Hide Inspector"));
        return true;
    }
    return true;
}

// --- State -------------------------------------------------------------------------------------

std::optional<QVariantMap> VKTEntityBrowserWindowController::stateDataForRestoration() const
{
    auto *self = const_cast<VKTEntityBrowserWindowController *>(this);
    return VKTManagerWindowSupport::managerState(isWindowLoaded() ? self->window() : nullptr,
                                                 m_areaHost, m_entitiesArea,
                                                 m_queryActive ? m_queryTerm : nullptr);
}

void VKTEntityBrowserWindowController::restoreStateWithData(const QVariantMap &data)
{
    // The window first: loading it assembles the areas the state goes to (the project restores
    // managers before anything has asked for their windows).
    Platform::Window *loaded = window();
    if (VKTEphemeralQueryTermPointer term = VKTManagerWindowSupport::restoreManagerState(
            data, loaded, m_areaHost, m_entitiesArea, m_resultType, m_context, m_queryEditorArea)) {
        m_queryTerm = term;
        m_queryActive = true;
    }
    updateMainActionButtons();
    updateQueries();
    updateQueryEditorArea();
}

// --- Kind registration -------------------------------------------------------------------------

void VKTEntityBrowserWindowController::install()
{
    VKTProjectWindowKind kind;
    kind.keyOf = [](const VKTWindowController *controller) {
        VKTWindowKindKey key;
        key.resultType
            = static_cast<const VKTEntityBrowserWindowController *>(controller)->resultType();
        return key;
    };
    kind.make = [](VKTWindowedProjectController &project, const VKTWindowKindKey &key) {
        auto *controller = new VKTEntityBrowserWindowController;
        controller->setResultType(key.resultType.value_or(VKTResultTypeWithEntityType(8)));
        controller->setProject(project.project());
        controller->setManagedObjectContext(project.managedObjectContext());
        return static_cast<VKTWindowController *>(controller);
    };
    kind.writeKeys = [](const VKTWindowController *controller) {
        return QVariantMap {
            { u"ResultType"_s,
              VKTResultTypeToDictionary(
                  static_cast<const VKTEntityBrowserWindowController *>(controller)->resultType()) }
        };
    };
    kind.readKey = [](VKTWindowedProjectController &,
                      const QVariantMap &entry) -> std::optional<VKTWindowKindKey> {
        const QVariant value = entry.value(u"ResultType"_s);
        if (value.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const VKTResultType type = VKTResultTypeFromDictionary(value.toMap());
        const VKTResultType managed[] = {
            VKTResultTypeWithEntityType(3),   VKTResultTypeWithEntityType(4),
            VKTResultTypeWithEntityType(6),   VKTResultTypeWithEntityType(7),
            VKTResultTypeWithEntityType(8),   VKTResultTypeWithEntityType(12),
            VKTResultTypeWithLinkType(1),     VKTResultTypeWithLinkType(2),
            VKTResultTypeWithRelationType(1), VKTResultTypeWithRelationType(2),
        };
        for (const VKTResultType &known : managed) {
            if (VKTResultTypeEquals(known, type)) {
                VKTWindowKindKey key;
                key.resultType = type;
                return key;
            }
        }
        TAVREL_LOG(lcNavigatorsUI, Warning).noquote()
            << u"Unsupported result type: %1"_s.arg(NSStringFromVKTResultType(type));
        return std::nullopt;
    };
    VKTProjectWindowKinds::registerKind("VKTEntityBrowserWindowController", std::move(kind));
}

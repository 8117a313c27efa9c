/*
 * Runs a window in which a query for quotations is composed and its results are listed, exported,
 * reported or turned into new entities. m_queryTerm is the shared state: setQuery() and the
 * editor's change call write it, and the list, the requests, the smart code command and the saved
 * state read it. The project's global filters take a separate path through m_filters to the filter
 * editor, and they narrow what the query editor offers. Commands arrive as selectors registered in
 * the constructor, so they can be called before the window loads. Export and report leave through
 * one sink shared by all these windows.
 */
#include "QueryWindowsUI/VKTQueryToolWindowController.h"

#include "Actions/VKTActionResult.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTCreateDocumentGroupAction.h"
#include "EditingActions/VKTCreateSmartTagAction.h"
#include "EntityLists/VKTInfoSheet.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/NSToolbar+WZValidation.h"
#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "Inspectors/Selection/NSResponder+VKTSelection.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "InterfaceUI/NSWindow+VKTAdditions.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTCreateEntityWindowController.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm+VKTRestoreableData.h"
#include "QueryWindowsUI/QueryWindowsUILogging.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDateTime>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Every observation of the window, removed together.
const void *const QueryToolWindowContext = &QueryToolWindowContext;

// Bounds the value before it is cast to int, where a larger double could be out of range.
constexpr double LargestToolSide = 16384;

// Rounds up to whole pixels, so 79.5 becomes 80. A limit that is infinite, NaN, zero or negative
// becomes 0, so that side has no minimum.
int toolSide(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return int(std::ceil(std::min(value, LargestToolSide)));
}

// Looks the English text up under this class's name as translation context and returns the English
// when there is no translation.
QString toolText(const char *english)
{
    return QCoreApplication::translate("VKTQueryToolWindowController", english);
}

void toolBeep()
{
    Platform::Application::shared().beep();
}

// Returns a reference to the pointer, so setResultsSink() can assign through it. The pointer
// starts as null and is not owned: nothing here deletes the sink, so whoever installs it must keep
// it alive or set null before it goes.
VKTQueryToolResultsSink *&installedSink()
{
    static VKTQueryToolResultsSink *sink = nullptr;
    return sink;
}

// The query and its results are of quotations; CodesType selects the codes and the filters used to
// build that query.
const VKTResultType QuotationsType = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
const VKTResultType CodesType = VKTResultTypeWithEntityType(VKTEntityTypeTag);

// Each string joins three places: the button's action, the handler in registerCommands() and the
// test in validateUserInterfaceItem(). Sharing the constant keeps them the same.
const QString AddEntity = u"addEntity:"_s;
const QString CreateGroup = u"createGroup:"_s;
const QString Export = u"export:"_s;
const QString Report = u"report:"_s;
const QString ToggleAreas = u"toggleAreas:"_s;
const QString ToggleInspector = u"toggleInspector:"_s;

} // namespace

VKTQueryToolResultsSink::~VKTQueryToolResultsSink() = default;

VKTQueryToolWindowController::VKTQueryToolWindowController(QObject *parent)
    : VKTWindowController(u"VKTQueryToolWindowController"_s, parent)
{
    registerCommands();
}

VKTQueryToolWindowController::~VKTQueryToolWindowController()
{
    // The areas outlive this step, so their delegates are cut before anything else is taken down.
    if (m_queryEditorArea)
        m_queryEditorArea->setDelegate(nullptr);
    if (m_entitiesArea)
        m_entitiesArea->setDelegate(nullptr);
    if (m_filterEditor)
        m_filterEditor->setDelegate(nullptr);
    WZObservations::removeAllObservationsForContext(this, QueryToolWindowContext);
    // Zero stands for no registration, as when the window was never loaded. The exchange resets
    // the member as the token is handed over.
    if (m_globalFiltersToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(
            std::exchange(m_globalFiltersToken, 0));
    // Deletes the root area the host holds; the QPointer is null when the host has already gone.
    if (m_areaHost)
        delete m_areaHost->area();
}

void VKTQueryToolWindowController::install()
{
    VKTProjectWindowKind kind;
    // Each controller gives the same empty key, so the key does not tell two query tool windows of
    // a project apart.
    kind.keyOf = [](const VKTWindowController *) { return VKTWindowKindKey {}; };
    kind.make = [](VKTWindowedProjectController &project,
                   const VKTWindowKindKey &) -> VKTWindowController * {
        auto *controller = new VKTQueryToolWindowController;
        controller->setManagedObjectContext(project.managedObjectContext());
        return controller;
    };
    VKTProjectWindowKinds::registerKind("VKTQueryToolWindowController", std::move(kind));
}

// With null, export and report are disabled by validation, and their commands only beep.
void VKTQueryToolWindowController::setResultsSink(VKTQueryToolResultsSink *sink)
{
    installedSink() = sink;
}

VKTQueryToolResultsSink *VKTQueryToolWindowController::resultsSink()
{
    return installedSink();
}

QString VKTQueryToolWindowController::vkt_nameForMetrics() const
{
    return u"VKTQueryToolWindowController"_s;
}

// --- Window and areas --------------------------------------------------------------------------

void VKTQueryToolWindowController::loadWindow()
{
    auto *window = new VKTPinnableWindow;
    window->setObjectName(u"QueryToolWindow"_s);
    window->setWindowTitle(toolText("Query Tool"));
    window->resize(900, 620);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(window);
    bar->setObjectName(u"Toolbar"_s);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    barLayout->setSpacing(6);
    // Makes a button that names a selector and this controller as target, so clicks take the
    // registered handlers and validation can switch the button by the same selector.
    const auto button = [&](const QString &name, const char *title, const QString &action) {
        auto *made = new WZValidatedButton(toolText(title), bar);
        made->setObjectName(name);
        made->setAction(action);
        made->setTarget(this);
        barLayout->addWidget(made);
        return made;
    };
    button(u"AddEntityButton"_s, "Create Smart Code\u2026", AddEntity);
    button(u"CreateGroupButton"_s, "Create Document Group\u2026", CreateGroup);
    button(u"ExportButton"_s, "Export as Spreadsheet\u2026", Export);
    button(u"ReportButton"_s, "Report\u2026", Report);
    // The stretch takes the spare width and pushes the inspector button to the far end of the bar.
    barLayout->addStretch(1);
    // Segment 0 of the areas control: the inspector.
    auto *areas = new QToolButton(bar);
    areas->setObjectName(u"AreasButton"_s);
    areas->setText(toolText("Inspector"));
    areas->setCheckable(true);
    QPointer<VKTQueryToolWindowController> weak(this);
    // Qt changes the check state of a checkable button before it emits clicked(), so toggleAreas()
    // reads the state the user wants and not the one before the click.
    QObject::connect(areas, &QToolButton::clicked, this, [weak] {
        if (weak)
            weak->toggleAreas(weak->m_areasButton);
    });
    barLayout->addWidget(areas);
    m_areasButton = areas;
    layout->addWidget(bar);

    // The initial 580 leaves 40 of the window's 620 for the toolbar; the layout sets the real
    // height later.
    auto *host = new VKTAreaHost(QRect(0, 0, 900, 580), window);
    host->setObjectName(u"areaHost"_s);
    m_areaHost = host;
    layout->addWidget(host, 1);
    setWindow(window);
    // Called by hand as no nib is involved, once the window has its contents and its controller.
    window->awakeFromNib();
}

void VKTQueryToolWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    if (!m_areaHost)
        return;
    // Comes first, because the observers, the query and the update methods below all work on the
    // areas made here.
    loadAreas();
    QPointer<VKTQueryToolWindowController> weak(this);
    WZObservations::addObservationWithObject(
        this, m_areaHost, QStringList { u"area.minSize"_s, u"area.maxSize"_s },
        Platform::KeyValueObservingOptions(WZKeyValueObservingOptionEqualCheck
                                           | WZKeyValueObservingOptionDeferred),
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateMinimumSize();
        },
        QueryToolWindowContext);
    updateMinimumSize();
    // The order inside matters: updateConcreteEntityFilters() renews m_filters, and the filter
    // editor is filled from it after that. The token is kept so that the destructor can remove the
    // observer.
    m_globalFiltersToken
        = VKTGlobalFilterEditing::observeGlobalFilters(projectController().get(), [weak] {
              if (!weak)
                  return;
              weak->updateConcreteEntityFilters();
              weak->updateGlobalFilterEditorArea();
              weak->updateQueries();
          });
    // Sets the term before updateQueries() hands it to the list; setQuery() itself fills only the
    // editor.
    setQuery(defaultQueryTerm());
    updateButtons();
    updateConcreteEntityFilters();
    updateGlobalFilterEditorArea();
    updateQueries();
    // Follows updateGlobalFilterEditorArea(), because this step asks the filter editor which
    // filters are enabled.
    updateQueryEditorArea();
}

// Nests two split areas: the inner one stacks filter editor, query editor and result list, and the
// outer one puts the inspector beside them. Without a project controller the list and the
// inspector are left out, and their pointers stay null for the other methods to test.
void VKTQueryToolWindowController::loadAreas()
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();

    m_filterEditor = VKTGlobalFilterEditing::makeFilterEditor(context, false);
    m_filterEditor->setBackgroundColor(QColor());
    m_filterEditor->setDelegate(this);
    m_filterEditor->setCollapsible(true);

    m_queryEditorArea = new VKTQueryEditorArea;
    m_queryEditorArea->setManagedObjectContext(context.get());
    m_queryEditorArea->setResultType(QuotationsType);
    m_queryEditorArea->setAllowExtendedOperations(false);
    m_queryEditorArea->setAllowNilEntities(false);
    // Set after the other settings, so that these do not count as edits of the query.
    m_queryEditorArea->setDelegate(this);

    m_mainArea = new VKTSplitArea;
    m_mainArea->setVertical(false);
    QList<VKTArea *> main { m_filterEditor, m_queryEditorArea };
    if (controller) {
        m_entitiesArea
            = new VKTPreviewableEntitiesArea(QuotationsType, false, true, false, false,
                                             VKTInterfaceColor::white(), controller.get());
        m_entitiesArea->setDelegate(this);
        // Keeps the list at 200 by 80 or more; this goes into the root's minimum size, which
        // updateMinimumSize() reads.
        m_entitiesArea->setMinSize(QSizeF(200, 80));
        m_entitiesArea->setPriorityIndex(VKTPriorityWorkArea);
        main.append(m_entitiesArea);
    }
    m_mainArea->setAreas(main);

    m_area = new VKTSplitArea;
    m_area->setVertical(true);
    QList<VKTArea *> root { m_mainArea };
    if (controller) {
        m_inspectorArea = new VKTAttributesInspectorArea(controller.get());
        m_inspectorArea->setCollapsible(true);
        root.append(m_inspectorArea);
    }
    m_area->setAreas(root);
    m_areaHost->setBackgroundColor(VKTInterfaceColor::standardBackground());
    m_areaHost->setArea(m_area);
    // The window starts with the inspector hidden. updateButtons() runs later in windowDidLoad()
    // and takes the button's state from here.
    if (m_inspectorArea && !m_area->isAreaCollapsed(m_inspectorArea))
        m_area->collapseArea(m_inspectorArea, true);
}

// Builds the query a new window starts with: the quotations of the first code, or a term without
// operands when there is no code. A missing context leaves the list of codes empty and so ends in
// the second case.
VKTEphemeralQueryTermPointer VKTQueryToolWindowController::defaultQueryTerm() const
{
    QList<VKTEntity *> codes;
    if (const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext()) {
        for (Platform::ManagedObject *object :
             VKTEntity::allWithResultType(CodesType, context.get())) {
            // The cast can fail and a deleted object can still be listed, so both are sorted out
            // before the comparison dereferences the pointers.
            if (auto *code = dynamic_cast<VKTEntity *>(object); code && !code->isDeleted())
                codes.append(code);
        }
    }
    // The codes' own order, the one their lists and the editor's menus show.
    const auto first = std::min_element(
        codes.cbegin(), codes.cend(),
        [](const VKTEntity *a, const VKTEntity *b) { return a->compare(*b) < 0; });
    VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
    term->setResultType(QuotationsType);
    // min_element() returns the end for an empty list, so this test must come before *first is
    // read below.
    if (first == codes.cend()) {
        term->setOperation(39);
        return term;
    }
    // Two levels are needed: the inner term, operation 1, names the code and is of the codes'
    // type, while the outer term, operation 13, holds it as its only sub-term and is of the
    // quotations' type.
    VKTEphemeralQueryTermPointer code = VKTEphemeralQueryTerm::make();
    code->setResultType(CodesType);
    code->setOperation(1);
    code->setEntity(*first);
    term->setOperation(13);
    term->setSubTerms({ code });
    return term;
}

// Hands the same term to the member and to the editor, without a copy. The list is not refreshed
// here, so callers follow up with updateQueries().
void VKTQueryToolWindowController::setQuery(const VKTEphemeralQueryTermPointer &term)
{
    m_queryTerm = term;
    if (m_queryEditorArea)
        m_queryEditorArea->setQueryTerm(term);
}

// --- Filters and queries -----------------------------------------------------------------------

void VKTQueryToolWindowController::updateConcreteEntityFilters()
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    QList<VKTConcreteEntityFilterPointer> filters;
    if (controller) {
        for (const VKTEntityFilterPointer &filter : controller->globalFilters()) {
            // A global filter may have no part that applies to codes; it then gives null and is
            // passed over.
            if (VKTConcreteEntityFilterPointer concrete
                = filter->concreteEntityFilterForResultType(CodesType))
                filters.append(concrete);
        }
    }
    // Assigned before the call below, which tests m_filters to decide whether the filter editor is
    // asked at all.
    m_filters = filters;
    updateQueryEditorArea();
}

void VKTQueryToolWindowController::updateGlobalFilterEditorArea()
{
    // Shows m_filters as it stands, so updateConcreteEntityFilters() has to run before this.
    VKTGlobalFilterEditing::showFilters(m_filterEditor, m_mainArea, m_filters);
}

void VKTQueryToolWindowController::updateQueryEditorArea()
{
    if (!m_queryEditorArea)
        return;
    // Collected anew from all parts of the global filters, not just from those for codes that
    // m_filters holds.
    QList<VKTConcreteEntityFilterPointer> filters;
    if (const std::shared_ptr<VKTProjectController> controller = projectController()) {
        for (const VKTEntityFilterPointer &global : controller->globalFilters()) {
            for (const VKTConcreteEntityFilterPointer &concrete :
                 global->allConcreteEntityFilters()) {
                // With m_filters empty the filter editor is not asked and each filter passes.
                // Otherwise a filter the user has switched off is left out: of two code filters
                // with one switched off, the editor gets the other.
                const bool disabledHere = m_filterEditor && !m_filters.isEmpty()
                    && !m_filterEditor->isEnableOfConcreteEntityFilter(concrete);
                if (!disabledHere)
                    filters.append(concrete);
            }
        }
    }
    m_queryEditorArea->setConcreteEntityFilters(filters);
}

void VKTQueryToolWindowController::updateQueries()
{
    if (!m_entitiesArea)
        return;
    // Gives the list the query as it is being edited; unlike the smart code window, nothing has to
    // be stored first.
    m_entitiesArea->setFilterQueryTerm(m_queryTerm);
}

bool VKTQueryToolWindowController::isInspectorCollapsed() const
{
    // A missing inspector counts as collapsed, which leaves the button unchecked and lets callers
    // compare without testing the pointers.
    return !m_inspectorArea || !m_area || m_area->isAreaCollapsed(m_inspectorArea);
}

void VKTQueryToolWindowController::updateButtons()
{
    if (m_updatingButtons || !m_areasButton)
        return;
    // The flag stops a nested call while the button is being set. setChecked() does not emit
    // clicked(), so this does not run toggleAreas() either.
    m_updatingButtons = true;
    m_areasButton->setChecked(!isInspectorCollapsed());
    m_areasButton->setEnabled(m_inspectorArea != nullptr);
    m_updatingButtons = false;
}

void VKTQueryToolWindowController::updateMinimumSize()
{
    VKTArea *root = m_areaHost ? m_areaHost->area() : nullptr;
    if (!isWindowLoaded() || !root)
        return;
    Platform::Window *window = this->window();
    // The limit covers the areas alone. With a window 620 high and a host 580 high, 40 is added
    // for the toolbar, so an area minimum of 300 becomes a window minimum of 340. The lower bound
    // of 0 covers a host that is taller than the window before the layout has run.
    const QSizeF limit = root->minSize();
    // The host's share of the window: the content less the toolbar.
    const int chrome = std::max(0, window->height() - m_areaHost->height());
    window->setMinimumSize(QSize(toolSide(limit.width()), toolSide(limit.height()) + chrome));
    // Takes the larger value for each side, so the window grows to a new minimum and keeps a size
    // that is already larger.
    const QSize grown = window->size().expandedTo(window->minimumSize());
    if (grown != window->size())
        window->resize(grown);
}

void VKTQueryToolWindowController::selectedEntitiesDidChange()
{
    // The list is built anew each time, so without a result list, or with nothing selected, the
    // active selection becomes empty and an old one does not linger.
    VKTSelectionList selection;
    if (m_entitiesArea) {
        for (VKTEntity *entity : m_entitiesArea->selectedEntities())
            selection.append(VKTSelectedObject(entity));
    }
    VKTSelection::setActiveSelection(this, selection);
}

// --- Delegates ---------------------------------------------------------------------------------

void VKTQueryToolWindowController::didEnableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTQueryToolWindowController::didDisableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTQueryToolWindowController::didChangeConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateQueries();
}

void VKTQueryToolWindowController::didRemoveConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *area, const VKTConcreteEntityFilterPointer &filter)
{
    // Removes the filter from the project and not just from this window. The refresh is left to
    // the observer set up in windowDidLoad().
    if (area == m_filterEditor)
        VKTGlobalFilterEditing::removeGlobalFilter(projectController().get(), filter);
}

void VKTQueryToolWindowController::queryEditorAreaDidChangeQueryTerm(VKTQueryEditorArea *area)
{
    if (area != m_queryEditorArea)
        return;
    // The term is taken from the editor and not written back to it, as setQuery() would do, so the
    // editor is not loaded again in the middle of an edit. It must be stored before
    // updateQueries() reads it.
    m_queryTerm = area->queryTerm();
    updateQueries();
    updateQueryEditorArea();
    markRestorableStateInvalid();
}

// Export and report follow whether the list holds results: the buttons validate again whenever
// the list has loaded (a new query, a change of the data or of the list's own filters; no user
// event may follow).
void VKTQueryToolWindowController::previewableEntitiesAreaDidFinishLoadingEntities(
    VKTPreviewableEntitiesArea *area)
{
    if (area == m_entitiesArea)
        Platform::NotificationCenter::defaultCenter().post(WZValidateItemsNotification);
}

void VKTQueryToolWindowController::didChangeSelectedEntities(VKTPreviewableEntitiesArea *area,
                                                             const QList<VKTEntity *> &)
{
    if (area == m_entitiesArea)
        selectedEntitiesDidChange();
}

void VKTQueryToolWindowController::didChooseEntities(VKTPreviewableEntitiesArea *,
                                                     const QList<VKTEntity *> &entities)
{
    VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(projectController().get());
    // A project controller that is not a windowed one cannot open entities, so the choice has no
    // effect then.
    if (!windowed || entities.isEmpty())
        return;
    // A list of entity pointers does not convert to a list of base pointers, so it is built from
    // the range, converting each pointer.
    QList<Platform::ManagedObject *> opened(entities.cbegin(), entities.cend());
    windowed->openEntities(opened, true);
}

// --- Commands ----------------------------------------------------------------------------------

void VKTQueryToolWindowController::registerCommands()
{
    using C = VKTQueryToolWindowController;
    // Pairs each selector with a member function, so a new command needs one line here plus its
    // case in validateUserInterfaceItem().
    const std::pair<QString, void (C::*)(QObject *)> commands[] = {
        { AddEntity, &C::addEntity },     { CreateGroup, &C::createGroup },
        { Export, &C::exportResults },    { Report, &C::report },
        { ToggleAreas, &C::toggleAreas }, { ToggleInspector, &C::toggleInspector },
    };
    // The command is captured under a new name because C++17 lambdas cannot capture a structured
    // binding directly. The handlers keep a plain this, as they are registered on the object
    // itself.
    for (const auto &[selector, command] : commands)
        addActionHandler(selector,
                         [this, handler = command](QObject *sender) { (this->*handler)(sender); });
}

void VKTQueryToolWindowController::addEntity(QObject *sender)
{
    if (!isWindowLoaded())
        return;
    // A value still being typed belongs to the query first.
    if (!commitEditing())
        return;
    // Takes the focus out of the field after its value has been committed, so that no field is
    // being edited while the sheet is open.
    window()->makeFirstResponder(nullptr);
    const std::shared_ptr<VKTProjectController> controller = projectController();
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    // Tested after the commit, since that can still change the query.
    if (!controller || !controller->project() || !context || !m_queryTerm)
        return toolBeep();
    // Made on first use and kept for later calls; as its parent, the controller deletes it.
    if (!m_addSmartTagWindowController)
        m_addSmartTagWindowController = new VKTCreateEntityWindowController(this);
    // The callback runs when the sheet ends, by which time the window or the sender may be gone,
    // so both are held weakly.
    QPointer<VKTQueryToolWindowController> weak(this);
    QPointer<QObject> weakSender(sender);
    m_addSmartTagWindowController->showSheetWithContext(
        context, window(), CodesType, true, [weak, weakSender](const std::optional<QString> &name) {
            // No name means that the sheet ended without one, and nothing is created.
            if (!weak || !name)
                return;
            // The project controller is fetched again and not captured, so the callback neither
            // keeps the project alive nor uses one that has closed.
            const std::shared_ptr<VKTProjectController> controller = weak->projectController();
            if (!controller || !controller->project() || !weak->m_queryTerm)
                return;
            // Uses the query as it is when the sheet ends. The deep copy separates the action's
            // term from the tree the editor goes on changing.
            auto action = std::make_shared<VKTCreateSmartTagAction>(controller->project(), *name,
                                                                    weak->m_queryTerm->deepCopy());
            VKTPerformOptions options;
            // Gives null when the sender is gone or is not a Platform::Object.
            options.sender = dynamic_cast<Platform::Object *>(weakSender.data());
            VKTActions::performActionFromInterface(weak, action, options);
        });
}

void VKTQueryToolWindowController::createGroup(QObject *sender)
{
    // The selection comes first, and only an empty one stands for the whole list: with 3 of 50
    // quotations selected, only the documents of those 3 are used.
    QList<VKTEntity *> quotations
        = m_entitiesArea ? m_entitiesArea->selectedEntities() : QList<VKTEntity *>();
    if (quotations.isEmpty() && m_entitiesArea)
        quotations = m_entitiesArea->entities();
    // Each document once; quotations without a document give none.
    const QList<VKTDocument *> documents
        = VKTPreviewableEntitiesArea::documentsOfQuotations(quotations);
    const std::shared_ptr<VKTProjectController> controller = projectController();
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    // This command is always enabled, so the cases in which it can do nothing, such as a list
    // without documents, end in a beep here.
    if (documents.isEmpty() || !controller || !controller->project() || !context
        || !isWindowLoaded())
        return toolBeep();
    if (!m_createGroupWindowController)
        m_createGroupWindowController = new VKTCreateEntityWindowController(this);
    QPointer<VKTQueryToolWindowController> weak(this);
    QPointer<QObject> weakSender(sender);
    // Documents may be deleted while the sheet is open, so weak references are kept and those
    // still alive are gathered when it ends.
    QList<Platform::WeakRef<VKTDocument>> weakDocuments(documents.cbegin(), documents.cend());
    m_createGroupWindowController->showSheetWithContext(
        context, window(), VKTResultTypeWithItemEntityType(VKTEntityTypeDocument), false,
        [weak, weakSender, weakDocuments](const std::optional<QString> &name) {
            if (!weak || !name)
                return;
            const std::shared_ptr<VKTProjectController> controller = weak->projectController();
            if (!controller || !controller->project())
                return;
            QList<VKTDocument *> documents;
            for (const auto &document : weakDocuments) {
                if (VKTDocument *alive = document.get())
                    documents.append(alive);
            }
            auto action = std::make_shared<VKTCreateDocumentGroupAction>(controller->project(),
                                                                         *name, documents);
            VKTPerformOptions options;
            options.sender = dynamic_cast<Platform::Object *>(weakSender.data());
            const VKTActionResultPtr result
                = VKTActions::performActionFromInterface(weak, action, options);
            VKTWindowedProjectController *windowed
                = VKTWindowedProjectController::from(controller.get());
            // The new group is read only after the action has completed, and it is opened only in
            // a windowed project; otherwise it is created without being shown.
            if (result && result->hasCompleted() && action->entityGroup() && windowed)
                windowed->openEntities({ action->entityGroup() }, true);
        });
}

// Returns the list's own filters that are enabled at this moment. Export and report both use it,
// so they agree on what is filtered.
QList<VKTConcreteEntityFilterPointer> VKTQueryToolWindowController::listFilters() const
{
    if (!m_entitiesArea)
        return {};
    return VKTGlobalFilterEditing::enabledFilters(m_entitiesArea->globalFilterEditorArea(),
                                                  m_entitiesArea->concreteEntityFilters());
}

// Gathers a snapshot for the sink. Without a result list it falls back to the quotations' type and
// the window's own query, so the request is still filled.
VKTQueryToolExportRequest VKTQueryToolWindowController::exportRequest() const
{
    VKTQueryToolExportRequest request;
    request.resultType = m_entitiesArea ? m_entitiesArea->resultType() : QuotationsType;
    request.filterQueryTerm = m_entitiesArea ? m_entitiesArea->filterQueryTerm() : m_queryTerm;
    // What the list shows: its own enabled quotation filters (the code filters above the query
    // narrow what the editor offers, never the quotations).
    request.concreteEntityFilters = listFilters();
    // A result type without default descriptors gives an empty list, so no sort order is
    // requested.
    request.sortDescriptors
        = VKTEntityGroupings::defaultSortDescriptorsForResultType(request.resultType)
              .value_or(QList<Platform::SortDescriptor>());
    if (m_entitiesArea)
        request.selectedEntities = m_entitiesArea->selectedEntities();
    auto info = std::make_shared<VKTInfoSheet>();
    info->title = toolText("Tavrel - Query Tool Results");
    const std::shared_ptr<VKTProjectController> controller = projectController();
    VKTProject *project = controller ? controller->project() : nullptr;
    // The project may be null here, and the user is then null as well.
    info->setProject(project);
    info->setUser(project ? project->currentUser() : nullptr);
    // The time at which the request is built, not the time at which the sink writes the export.
    info->timestamp = QDateTime::currentDateTime();
    info->globalFilter = request.concreteEntityFilters;
    info->queryTerm = m_queryTerm;
    request.infoSheet = info;
    return request;
}

VKTQueryToolReportRequest VKTQueryToolWindowController::reportRequest() const
{
    VKTQueryToolReportRequest request;
    auto *self = const_cast<VKTQueryToolWindowController *>(this);
    // The title is read only from a loaded window; otherwise the report's name is empty.
    request.name = isWindowLoaded() ? self->window()->windowTitle() : QString();
    request.entityResultType = QuotationsType;
    request.filterQueryTerm = m_entitiesArea ? m_entitiesArea->filterQueryTerm() : m_queryTerm;
    if (m_entitiesArea)
        request.selectedEntities = m_entitiesArea->selectedEntities();
    request.concreteEntityFilters = listFilters();
    return request;
}

void VKTQueryToolWindowController::exportResults(QObject *sender)
{
    VKTQueryToolResultsSink *sink = resultsSink();
    // Checked again although validation disables the buttons, because the command can also be
    // called directly and the list may have emptied since.
    if (!sink || !m_entitiesArea || m_entitiesArea->isEmpty())
        return toolBeep();
    sink->exportResults(*this, exportRequest(), sender);
}

void VKTQueryToolWindowController::report(QObject *)
{
    VKTQueryToolResultsSink *sink = resultsSink();
    if (!sink || !m_entitiesArea || m_entitiesArea->isEmpty())
        return toolBeep();
    sink->reportResults(*this, reportRequest());
}

void VKTQueryToolWindowController::toggleAreas(QObject *sender)
{
    // The areas control: segment 0 (its only one) is the inspector; its new state is asked for.
    auto *control = qobject_cast<QToolButton *>(sender);
    // The button says which state it wants. Any other sender asks for the opposite of the present
    // state: a collapsed inspector gives true, which means show it.
    const bool wanted = control ? control->isChecked() : isInspectorCollapsed();
    // Equal values mean that a change is due: wanted true while collapsed is true opens it, and
    // wanted true while it is already open does nothing.
    if (wanted == isInspectorCollapsed())
        toggleInspector(sender);
    // Runs even when nothing was toggled, so the button returns to the real state, for example
    // when there is no inspector.
    updateButtons();
}

void VKTQueryToolWindowController::toggleInspector(QObject *)
{
    if (!m_area || !m_inspectorArea)
        return;
    if (m_area->isAreaCollapsed(m_inspectorArea))
        m_area->uncollapseArea(m_inspectorArea, true);
    else
        m_area->collapseArea(m_inspectorArea, true);
    // Needed when the toggle comes from a menu, because the toolbar button did not change its own
    // state then.
    updateButtons();
    markRestorableStateInvalid();
}

bool VKTQueryToolWindowController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == AddEntity)
        return m_queryTerm != nullptr;
    // Both need a sink and a list with results; a report also needs the sink to say that it can
    // make one. The sink is tested first, as it may be null.
    if (action == Export || action == Report)
        return resultsSink() && (action == Export || resultsSink()->canReportResults())
            && m_entitiesArea && !m_entitiesArea->isEmpty();
    if (action == CreateGroup || action == ToggleAreas)
        return true;
    if (action == ToggleInspector) {
        // Menu items (actions) are retitled; the toolbar's toggle keeps its text.
        if (dynamic_cast<Platform::ActionItem *>(&item))
            item.setTitle(isInspectorCollapsed() ? toolText("Show Inspector")
                                                 : toolText("Hide Inspector"));
        return true;
    }
    // Selectors not handled above are left to the base class.
    return VKTWindowController::validateUserInterfaceItem(item);
}

// --- State -------------------------------------------------------------------------------------

std::optional<QVariantMap> VKTQueryToolWindowController::stateDataForRestoration() const
{
    QVariantMap state;
    auto *self = const_cast<VKTQueryToolWindowController *>(this);
    Platform::Window *window = isWindowLoaded() ? self->window() : nullptr;
    // Without a loaded window the frame is empty, and restoring then leaves the window's own frame
    // alone.
    state.insert(u"Frame"_s, VKTStringFromRect(window ? QRectF(window->geometry()) : QRectF()));
    auto *pinnable = qobject_cast<VKTPinnableWindow *>(window);
    state.insert(u"Pinned"_s, pinnable && pinnable->isPinned());
    if (m_areaHost) {
        if (const std::optional<QVariantMap> host = m_areaHost->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *host);
    }
    // The key is left out when there is no query, and restoring then keeps the query already set.
    if (m_queryTerm)
        state.insert(u"Filter"_s,
                     VKTEphemeralQueryTermRestoreableData::stateDataForRestoration(*m_queryTerm));
    return state;
}

void VKTQueryToolWindowController::restoreStateWithData(const QVariantMap &data)
{
    Platform::Window *window = this->window();
    const QVariant frameValue = data.value(u"Frame"_s);
    const QRectF frame = VKTRectFromString(
        frameValue.typeId() == QMetaType::QString ? frameValue.toString() : QString());
    // An empty or unreadable frame is passed over; any other goes through frameOnSomeScreen(),
    // since the set of screens may have changed.
    if (window && frame.width() > 0 && frame.height() > 0)
        window->setGeometry(VKTAdditions::frameOnSomeScreen(frame.toRect()));
    if (auto *pinnable = qobject_cast<VKTPinnableWindow *>(window)) {
        const QVariant pinned = data.value(u"Pinned"_s);
        // Only a real boolean counts: toBool() would also accept a number such as 1, and the type
        // test turns that into false.
        pinnable->setPinned(pinned.typeId() == QMetaType::Bool && pinned.toBool());
    }
    const QVariant host = data.value(u"AreaHost"_s);
    if (host.typeId() == QMetaType::QVariantMap && m_areaHost)
        m_areaHost->restoreStateWithData(host.toMap());
    const QVariant filter = data.value(u"Filter"_s);
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    // A context is needed to rebuild the term, so without one the saved query is skipped and the
    // present one stays.
    if (filter.typeId() == QMetaType::QVariantMap && context) {
        VKTEphemeralQueryTermPointer term
            = VKTEphemeralQueryTermRestoreableData::restoreTermWithData(filter.toMap(),
                                                                        context.get());
        // Only a well-formed query of quotations can stand in the quotation query's place.
        if (term && VKTEphemeralQueryTermRestoreableData::validate(*term)
            && term->resultType() == QuotationsType) {
            setQuery(term);
        } else {
            // A rejected term is only logged, and the window keeps the query it had. The term may
            // be null here, hence the placeholder text.
            TAVREL_LOG(lcQueryWindowsUI, Warning).noquote() << u"Illegal query term: %1"_s.arg(
                term ? term->descriptionWithContext(context.get()) : u"(none)"_s);
        }
    }
    // Restoring the host can change whether the inspector is collapsed, so the button is set again
    // after it.
    updateButtons();
    // setQuery() does not refresh the list, so this brings it in line with a restored query.
    updateQueries();
    updateQueryEditorArea();
}

void VKTQueryToolWindowController::markRestorableStateInvalid()
{
    // Window moves, resizes, pinning, the inspector toggle and edits of the query all end here, as
    // each changes a value that stateDataForRestoration() writes.
    VKTRestorable::markRestorableStateInvalid(this);
}

void VKTQueryToolWindowController::windowDidMove(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTQueryToolWindowController::windowDidResize(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTQueryToolWindowController::didChangePinned(VKTPinnableWindow *, bool)
{
    markRestorableStateInvalid();
}

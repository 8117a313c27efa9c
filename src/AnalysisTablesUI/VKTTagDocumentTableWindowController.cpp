/*
 * Runs the code-document table window: four lists choose codes, code groups, documents and
 * document groups, a background worker computes the table from them, and the selected cell decides
 * which quotations appear below. Changes of the lists, the filters, the context or the options the
 * computation reads lead to updateValues(), which drops the old table and starts a run;
 * didFinishLoading() then hands the result to the table area and refreshes the quotations. The
 * areas must be loaded before observe() attaches to them. m_loadingValues marks the time between
 * start and result and blocks the export. Callbacks hold weak pointers, so late ones do nothing.
 */
#include "AnalysisTablesUI/VKTTagDocumentTableWindowController.h"

#include "ActionsUI/VKTBackgroundWorker.h"
#include "AnalysisTables/VKTAnalysisTableExportInfo.h"
#include "AnalysisTables/VKTAnalysisTableOptionsState.h"
#include "AnalysisTables/VKTAnalysisTableSupport.h"
#include "AnalysisTables/VKTTagDocumentTable.h"
#include "AnalysisTables/VKTTagDocumentTableOptions.h"
#include "AnalysisTablesUI/AnalysisTablesUILogging.h"
#include "AnalysisTablesUI/VKTAnalysisTableWindowSupport_p.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTInterfaceColor.h"
#include "Common/VKTProgressMonitor.h"
#include "EntityLists/VKTInfoSheet.h"
#include "Exports/VKTExcelExport.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTContextMenuTargets.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTComputationQueryOperation.h"

#include <QBoxLayout>
#include <QDateTime>

using namespace Qt::StringLiterals;
namespace Support = VKTAnalysisTableWindowSupport;

namespace {

// Every observation of the window, removed together.
const void *const TagDocumentWindowContext = &TagDocumentWindowContext;

QString tagDocumentWindowText(const char *english)
{
    return VKTAnalysisTableSupport::localized(english);
}

void tagDocumentBeep()
{
    Platform::Application::shared().beep();
}

const QString ExportTagDocumentTable = u"exportTable:"_s;

// The worker block receives a context of its own, so it is given object IDs to look entities up
// with instead of the window's entity objects. The order of the list is kept.
QList<Platform::ObjectID> tagDocumentIDsOf(const QList<VKTEntity *> &entities)
{
    QList<Platform::ObjectID> ids;
    for (VKTEntity *entity : entities)
        ids.append(entity->objectID());
    return ids;
}

// The box title's format for the kinds of the two sides.
const char *quotationsTitleFormat(VKTEntity *tagSide, VKTEntity *documentSide)
{
    // dynamic_cast on a null pointer gives null, so both tests may run before the sides are
    // checked. The format has one %@ per side that is present, the code side first: a code group
    // without a document side gives "Quotations of Code Group %@", which takes one name.
    const bool tagGroup = dynamic_cast<VKTEntityGroup *>(tagSide) != nullptr;
    const bool documentGroup = dynamic_cast<VKTEntityGroup *>(documentSide) != nullptr;
    if (!tagSide) {
        if (!documentSide)
            return "Quotations";
        return documentGroup ? "Quotations in Document Group %@" : "Quotations in Document %@";
    }
    if (tagGroup) {
        if (!documentSide)
            return "Quotations of Code Group %@";
        return documentGroup ? "Quotations of Code Group %@ in Document Group %@"
                             : "Quotations of Code Group %@ in Document %@";
    }
    if (!documentSide)
        return "Quotations of Code %@";
    return documentGroup ? "Quotations of Code %@ in Document Group %@"
                         : "Quotations of Code %@ in Document %@";
}

} // namespace

VKTTagDocumentTableWindowController::VKTTagDocumentTableWindowController(QObject *parent)
    : VKTAnalysisTableWindowController(u"VKTTagDocumentTableWindowController"_s, parent)
    , m_options(std::make_shared<VKTTagDocumentTableOptions>())
{
    registerCommands();
}

VKTTagDocumentTableWindowController::~VKTTagDocumentTableWindowController()
{
    // Observations go first, so that nothing done during the teardown below can call back into
    // this object.
    WZObservations::removeAllObservationsForContext(this, TagDocumentWindowContext);
    // A token of 0 means nothing is registered; it is reset before the removal so that it cannot
    // be used twice.
    if (m_globalFiltersToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(
            std::exchange(m_globalFiltersToken, 0));
    // The lists are held weakly and may already be gone; those still alive let go of their menu
    // here.
    for (const auto &[menu, list] : std::as_const(m_menus)) {
        if (list)
            list->setContextMenu(nullptr);
    }
    if (m_quotations)
        m_quotations->setDelegate(nullptr);
    if (m_worker)
        m_worker->cancel();
    if (m_optionsPopover) {
        // The delegate is cleared before closing, otherwise close() could call popoverDidClose()
        // on an object in destruction.
        m_optionsPopover->setDelegate(nullptr);
        m_optionsPopover->close();
        delete m_optionsPopover;
    }
    if (m_areaHost)
        delete m_areaHost->area();
}

void VKTTagDocumentTableWindowController::install()
{
    VKTProjectWindowKind kind;
    // Each controller of this kind yields the same default key, so the key does not tell two such
    // windows of a project apart.
    kind.keyOf = [](const VKTWindowController *) { return VKTWindowKindKey {}; };
    kind.make = [](VKTWindowedProjectController &project,
                   const VKTWindowKindKey &) -> VKTWindowController * {
        auto *controller = new VKTTagDocumentTableWindowController;
        controller->setProject(project.project());
        controller->setManagedObjectContext(project.managedObjectContext());
        return controller;
    };
    VKTProjectWindowKinds::registerKind("VKTTagDocumentTableWindowController", std::move(kind));
}

// --- Window and areas --------------------------------------------------------------------------

void VKTTagDocumentTableWindowController::loadWindow()
{
    loadTableWindow(u"TagDocumentTableWindow"_s, tagDocumentWindowText("Code-Document Table"),
                    QSize(1100, 720), QSize(1100, 680));
}

void VKTTagDocumentTableWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    // Without an area host nothing is set up and no worker is made, which in turn keeps
    // updateValues() from doing anything.
    if (!m_areaHost)
        return;
    m_areaHost->setBackgroundColor(VKTInterfaceColor::windowBackground());
    m_areaHost->setDelegate(this);
    loadAreas();
    // Needs the areas from loadAreas(), since it observes the table area and the four lists. The
    // worker is created afterwards, so a change reported during this call ends at the missing
    // worker in updateValues() and starts no run.
    observe();
    m_worker = VKTBackgroundWorker::make(u"Tag Document Table"_s);
    QPointer<VKTTagDocumentTableWindowController> weak(this);
    // The area is asked for at each report through the weak pointer, so progress that arrives
    // after the window or the area has gone finds null.
    Support::showProgressInArea<VKTTagDocumentTableArea>(
        *m_worker, [weak]() -> VKTTagDocumentTableArea * {
            return weak ? weak->m_tableArea.data() : nullptr;
        });
    updateConcreteEntityFilters();
    updateGlobalFilterEditorArea();
    updatePlaceholder();
}

// Creates the areas from the inside out and gives the host the finished tree last. The options
// object is shared with the table area, so a change in the options pane reaches the table without
// passing through this class.
void VKTTagDocumentTableWindowController::loadAreas()
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();

    m_filterEditor = VKTGlobalFilterEditing::makeFilterEditor(context, false);
    m_filterEditor->setDelegate(this);
    m_filterEditor->setCollapsible(true);

    m_tableArea = new VKTTagDocumentTableArea(controller.get());
    m_tableArea->setOptions(m_options);
    m_tableArea->setPriorityIndex(VKTPriorityWorkArea);

    QPointer<VKTTagDocumentTableWindowController> weak(this);
    // Builds one selection list together with its context menu. The lambda captures by reference
    // and is used within this method only; the update handler outlives the method and therefore
    // captures the weak pointer by value.
    const auto list = [&](const VKTResultType &type, const char *title, const QString &identifier) {
        auto *made = new VKTEntitySubsetSelectionArea(type, controller.get());
        made->setTitle(tagDocumentWindowText(title));
        made->setCollapsible(false);
        made->setAreaIdentifier(identifier);
        auto *menu = new Platform::Menu(QString(), window());
        // The menu is filled each time it is about to show, because its items depend on the
        // selection at that moment.
        menu->setUpdateHandler([weak](Platform::Menu &shown) {
            if (weak)
                weak->fillContextMenu(shown);
        });
        made->setContextMenu(menu);
        // The pair lets fillContextMenu() find the list that belongs to the menu it is handed.
        m_menus.append({ menu, made });
        return made;
    };
    // An entity type lists the codes or documents themselves, an item entity type the groups made
    // of them.
    m_tagList
        = list(VKTResultTypeWithEntityType(VKTEntityTypeTag), "Codes", u"VKTTagSelectionArea"_s);
    m_tagGroupList = list(VKTResultTypeWithItemEntityType(VKTEntityTypeTag), "Code groups",
                          u"VKTTagGroupSelectionArea"_s);
    m_documentList = list(VKTResultTypeWithEntityType(VKTEntityTypeDocument), "Documents",
                          u"VKTDocumentSelectionArea"_s);
    m_documentGroupList = list(VKTResultTypeWithItemEntityType(VKTEntityTypeDocument),
                               "Document groups", u"VKTDocumentGroupSelectionArea"_s);

    m_quotations = new VKTPreviewableEntitiesArea(
        VKTResultTypeWithEntityType(VKTEntityTypeQuotation), true, true, false, true,
        VKTInterfaceColor::white(), controller.get());
    m_quotations->setPlaceholderString(tagDocumentWindowText("No Quotations"));
    m_quotations->setCollapsible(false);
    m_quotations->setDelegate(this);
    // Starts out with a term for no quotations; updateQuotations() replaces it once a cell is
    // selected.
    m_quotations->setFilterQueryTerm(Support::noQuotations());
    m_quotationsBox = new VKTBoxArea;
    m_quotationsBox->setMargin(Platform::EdgeInsets { 8, -1, -1, -1 });
    m_quotationsBox->setTitle(tagDocumentWindowText("Quotations of Code in Document"));
    m_quotationsBox->setBorderColor(
        VKTInterfaceColor::separatorColorForLevel(2, true).value_or(QColor(Qt::lightGray)));
    m_quotationsBox->setForceMinSize(QSizeF(200, 160));
    m_quotationsBox->setForceCollapsible(true);
    m_quotationsBox->addArea(m_quotations);

    // On the left, codes stand above documents, and beside them code groups above document groups.
    // On the right, the filter editor, the table and the quotations are stacked. The left area and
    // the quotations box are collapsible, which the toggle commands rely on.
    m_leftLeftArea = new VKTSplitArea;
    m_leftLeftArea->setVertical(false);
    m_leftLeftArea->setAreas({ m_tagList, m_documentList });
    m_leftRightArea = new VKTSplitArea;
    m_leftRightArea->setVertical(false);
    m_leftRightArea->setAreas({ m_tagGroupList, m_documentGroupList });
    m_leftArea = new VKTSplitArea;
    m_leftArea->setVertical(true);
    m_leftArea->setForceCollapsible(true);
    m_leftArea->setAreas({ m_leftLeftArea, m_leftRightArea });
    m_mainArea = new VKTSplitArea;
    m_mainArea->setVertical(false);
    m_mainArea->setAreas({ m_filterEditor, m_tableArea, m_quotationsBox });
    auto *root = new VKTSplitArea;
    root->setVertical(true);
    root->setAreas({ m_leftArea, m_mainArea });
    m_areaHost->setArea(root);
}

// Rebuilds the menu from scratch for the entities its list offers. Without a windowed project
// controller, a matching list or selected entities the menu stays empty.
void VKTTagDocumentTableWindowController::fillContextMenu(Platform::Menu &menu)
{
    menu.clear();
    VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(projectController().get());
    QList<Platform::Object *> entities;
    for (const auto &[listMenu, list] : std::as_const(m_menus)) {
        if (listMenu != &menu || !list)
            continue;
        for (VKTEntity *entity : list->selectedEntitiesForContextMenu())
            entities.append(entity);
        break;
    }
    const QList<Platform::MenuItem *> items = windowed && !entities.isEmpty()
        ? windowed->contextMenuItemsForEntities(entities, VKTContextMenuContextManager, this)
        : QList<Platform::MenuItem *>();
    if (items.isEmpty())
        return;
    // Added only when items follow, so an empty menu does not show a lone separator.
    menu.addSeparatorItem();
    for (Platform::MenuItem *item : items)
        menu.addItem(item);
}

// Connects every source of change to the method that answers it. Observations report changes only,
// so whatever needs a first value is called here or in windowDidLoad().
void VKTTagDocumentTableWindowController::observe()
{
    QPointer<VKTTagDocumentTableWindowController> weak(this);
    const auto equal = Platform::KeyValueObservingOptions(WZKeyValueObservingOptionEqualCheck);
    // Turns a method without arguments into an observation callback. It ignores what changed,
    // because the methods read the current state themselves, and does nothing once the controller
    // is gone.
    const auto then = [weak](void (VKTTagDocumentTableWindowController::*method)()) {
        return [weak, method](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                (weak.data()->*method)();
        };
    };
    // What the computation reads starts a new one; the other options only redraw the table.
    WZObservations::addObservationWithObject(
        this, m_options.get(),
        QStringList { u"countWords"_s, u"normalizeCounts"_s, u"orientation"_s }, equal,
        then(&VKTTagDocumentTableWindowController::updateValues), TagDocumentWindowContext);
    // Covers all the options, including the three observed above: a change of "countWords" both
    // starts a computation and marks the saved state as out of date, while "rowTotals" does only
    // the latter.
    WZObservations::addObservationWithObject(
        this, m_options.get(),
        QStringList { u"showsExtendedHeaders"_s, u"rowTotals"_s, u"columnTotals"_s,
                      u"absoluteFrequencies"_s, u"rowRelativeFrequencies"_s,
                      u"columnRelativeFrequencies"_s, u"tableRelativeFrequencies"_s,
                      u"countWords"_s, u"normalizeCounts"_s, u"binarizeCounts"_s,
                      u"orientation"_s },
        equal, then(&VKTTagDocumentTableWindowController::markRestorableStateInvalid),
        TagDocumentWindowContext);
    // The keys go through the host to its current area, so they also apply to an area set later.
    WZObservations::addObservationWithObject(
        this, m_areaHost, QStringList { u"area.minSize"_s, u"area.maxSize"_s },
        Platform::KeyValueObservingOptions(WZKeyValueObservingOptionEqualCheck
                                           | WZKeyValueObservingOptionDeferred),
        then(&VKTTagDocumentTableWindowController::updateMinimumSize), TagDocumentWindowContext);
    // Sets the minimum size for the areas as they are now, before any change is reported.
    updateMinimumSize();
    if (const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext()) {
        Support::observeObjectChanges(
            this, *context,
            [weak](const QList<Platform::ManagedObject *> &deleted) {
                if (!weak)
                    return;
                // The deleted entities must leave the lists first, because updateValues() asks
                // each listed entity for its object ID. A context change without deletions still
                // starts a new run.
                weak->dropDeletedEntities(deleted);
                weak->updateValues();
            },
            TagDocumentWindowContext);
    }
    m_globalFiltersToken
        = VKTGlobalFilterEditing::observeGlobalFilters(projectController().get(), [weak] {
              if (!weak)
                  return;
              // The filters are renewed before updateValues() reads the enabled ones; in the
              // opposite order the run would use the filters from before the change.
              weak->updateConcreteEntityFilters();
              weak->updateGlobalFilterEditorArea();
              weak->updateValues();
          });
    // Either coordinate triggers the update, which then reads both from the table area.
    WZObservations::addObservationWithObject(
        this, m_tableArea, QStringList { u"selectedRow"_s, u"selectedColumn"_s },
        Platform::KeyValueObservingOptions(),
        then(&VKTTagDocumentTableWindowController::updateQuotations), TagDocumentWindowContext);
    // Pairs each list with the member that mirrors its selection, so that one callback body serves
    // all four.
    const std::pair<VKTEntitySubsetSelectionArea *, QList<VKTEntity *> *> lists[] = {
        { m_tagList, &m_tags },
        { m_tagGroupList, &m_tagGroups },
        { m_documentList, &m_documents },
        { m_documentGroupList, &m_documentGroups },
    };
    for (const auto &[list, property] : lists) {
        // The property pointer leads into this controller, so the weak pointer has to be tested
        // before anything is written through it.
        QPointer<VKTEntitySubsetSelectionArea> observed(list);
        WZObservations::addObservationWithObject(
            this, list, u"selectedEntities"_s, Platform::KeyValueObservingOptions(),
            [weak, observed, property](WZBlockObservation &,
                                       const Platform::KeyValueChangeRecord &) {
                if (!weak || !observed)
                    return;
                *property = observed->selectedEntities();
                weak->updateValues();
            },
            TagDocumentWindowContext);
    }
}

void VKTTagDocumentTableWindowController::dropDeletedEntities(
    const QList<Platform::ManagedObject *> &deleted)
{
    if (deleted.isEmpty())
        return;
    // Entities are compared by address alone, as objects of the same context; the cast brings both
    // sides to the same base type.
    for (QList<VKTEntity *> *entities : { &m_documents, &m_documentGroups, &m_tags, &m_tagGroups })
        entities->removeIf([&](VKTEntity *entity) {
            return deleted.contains(static_cast<Platform::ManagedObject *>(entity));
        });
}

// --- The computation ---------------------------------------------------------------------------

void VKTTagDocumentTableWindowController::updateValues()
{
    // Starts a new computation for the current selection, filters and options. The calls made
    // while the window is being built end here, since the worker does not exist yet.
    if (!isWindowLoaded() || !m_worker)
        return;
    m_loadingValues = true;
    TAVREL_SOFT_ASSERT_MSG(window() != nullptr, u"Expected window"_s, );
    const std::shared_ptr<VKTProjectController> controller = projectController();
    TAVREL_SOFT_ASSERT_MSG(controller != nullptr, u"Expected project controller"_s, return );
    if (m_worker->projectController() != controller)
        m_worker->setProjectController(controller);
    // The old table goes away at once, so that neither the display nor an export can offer numbers
    // of the previous selection while the new ones are computed.
    m_table = nullptr;
    if (m_tableArea)
        m_tableArea->setTagDocumentTable(nullptr);
    updatePlaceholder();

    // A table needs at least one entity on each side, single or group. Three documents and no
    // codes, for example, cancel a run in progress and finish at once with a null table, which
    // brings up the placeholder.
    if (m_documents.size() + m_documentGroups.size() == 0
        || m_tags.size() + m_tagGroups.size() == 0) {
        m_worker->cancel();
        m_loadingValues = false;
        didFinishLoading();
        return;
    }
    // Lets controls be validated again while m_loadingValues is set, which disables the export.
    Platform::NotificationCenter::defaultCenter().post(u"WZValidateItemsNotification"_s);
    if (const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext()) {
        Platform::Error error;
        // An entity not yet saved may carry a temporary ID that another context cannot resolve, so
        // permanent IDs are obtained before the lists are turned into IDs. A failure is only
        // logged and the run goes on.
        if (!VKTModel::obtainPermanentIDsForInsertedObjects(context.get(), &error))
            TAVREL_LOG(lcAnalysisTablesUI, Warning).noquote()
                << u"Could not obtain permanent IDs: %1"_s.arg(error.debugDescription());
    }
    QList<std::shared_ptr<VKTEphemeralQueryTerm>> terms;
    // A filter that yields no query term is skipped and does not narrow the result.
    for (const VKTConcreteEntityFilterPointer &filter : enabledFilters()) {
        if (VKTEphemeralQueryTermPointer term = filter->queryTerm())
            terms.append(term);
    }
    VKTProject *project = m_project.get() ? m_project.get() : controller->project();
    const Platform::ObjectID projectID = project ? project->objectID() : Platform::ObjectID();
    // The worker reads a copy of the options made here, never the window's own object.
    const std::shared_ptr<const VKTTagDocumentTableOptions> options = m_options->copy();
    // Counted just for runs handed to the worker; a selection with an empty side raises neither
    // this counter nor the finished one.
    ++m_startedRuns;
    // The outer pointer is a shared slot: the worker block stores the table in it and the
    // completion block takes it out. Each block has its own copy of the outer pointer, so the slot
    // lives until both are done.
    auto holder = std::make_shared<std::shared_ptr<const VKTTagDocumentTable>>();
    QPointer<VKTTagDocumentTableWindowController> weak(this);
    m_worker->performBlock(
        [holder, projectID, documents = tagDocumentIDsOf(m_documents),
         documentGroups = tagDocumentIDsOf(m_documentGroups), tags = tagDocumentIDsOf(m_tags),
         tagGroups = tagDocumentIDsOf(m_tagGroups), options,
         terms](Platform::ManagedObjectContext &context, Platform::ManagedObjectContext &) {
            *holder = VKTTagDocumentTable::make(projectID, documents, documentGroups, tags,
                                                tagGroups, options, terms, &context);
        },
        [weak, holder](const std::shared_ptr<Platform::ManagedObjectContext> &,
                       const std::shared_ptr<Platform::ManagedObjectContext> &) {
            if (!weak)
                return;
            weak->m_table = *holder;
            weak->m_loadingValues = false;
            ++weak->m_finishedRuns;
            weak->didFinishLoading();
        });
}

// Ends a run or an empty selection. The caller must have set m_table and cleared m_loadingValues,
// since the waiting blocks, the validation and the placeholder all read them.
void VKTTagDocumentTableWindowController::didFinishLoading()
{
    // The list is emptied before the blocks run, so a block that queues another does not alter the
    // list being walked; the new one waits for the next finish. At this point the table area does
    // not have the new table yet.
    const QList<std::function<void()>> blocks = std::exchange(m_blocksAfterLoading, {});
    for (const std::function<void()> &block : blocks)
        block();
    Platform::NotificationCenter::defaultCenter().post(u"WZValidateItemsNotification"_s);
    if (m_tableArea)
        m_tableArea->setTagDocumentTable(m_table);
    updatePlaceholder();
    // Comes last because it reads the selected cell from the table area, which has just been given
    // the new table.
    updateQuotations();
}

void VKTTagDocumentTableWindowController::updatePlaceholder()
{
    if (!m_tableArea)
        return;
    // Chooses the text by m_loadingValues alone, so callers set that flag before they call. The
    // texts are set even while a table shows and are then ready for when the placeholder appears.
    if (m_loadingValues) {
        m_tableArea->setPlaceholderString(tagDocumentWindowText("Calculating…"));
        m_tableArea->setPlaceholderSecondaryString(QString());
    } else {
        m_tableArea->setPlaceholderString(tagDocumentWindowText("No Values"));
        m_tableArea->setPlaceholderSecondaryString(
            tagDocumentWindowText("Please select row and column codes from the lists."));
    }
}

// Translates the selected cell into a quotation query, a box title and an info sheet. Both sides
// are looked up in m_table under the current orientation, and without a table both are null.
void VKTTagDocumentTableWindowController::updateQuotations()
{
    if (!m_tableArea || !m_quotations || !m_quotationsBox)
        return;
    Platform::ManagedObjectContext *context = managedObjectContext().get();
    const quint64 orientation = m_options->orientation();
    const qint64 column = m_tableArea->selectedColumn();
    const qint64 row = m_tableArea->selectedRow();
    VKTEntity *tagSide
        = m_table ? m_table->tagObjectForColumn(column, row, orientation, context) : nullptr;
    VKTEntity *documentSide
        = m_table ? m_table->documentObjectForColumn(column, row, orientation, context) : nullptr;

    VKTEphemeralQueryTerms terms;
    // Joins the quotations of several entities into one union term, using the given function to
    // make the term of each entity.
    const auto unionOf = [&](const QList<VKTEntity *> &entities,
                             VKTEphemeralQueryTermPointer (*quotationsOf)(VKTEntity *)) {
        VKTEphemeralQueryTerms each;
        for (VKTEntity *entity : entities)
            each.append(quotationsOf(entity));
        return Support::term(VKTComputationQueryOperationSetUnion,
                             VKTResultTypeWithEntityType(VKTEntityTypeQuotation), each);
    };
    // If one side has no entity, the union over everything the table holds on that side takes its
    // place. For code A with documents D1 and D2 the query becomes A's quotations intersected with
    // those of D1 or D2. m_table may be used unchecked in these branches, because a side can only
    // be found when there is a table.
    if (tagSide)
        terms.append(Support::quotationsOfTagSide(tagSide));
    else if (documentSide)
        terms.append(unionOf(m_table->tagsInContext(context) + m_table->tagGroupsInContext(context),
                             &Support::quotationsOfTagSide));
    if (documentSide)
        terms.append(Support::quotationsOfDocumentSide(documentSide));
    else if (tagSide)
        terms.append(unionOf(m_table->documentsInContext(context)
                                 + m_table->documentGroupsInContext(context),
                             &Support::quotationsOfDocumentSide));
    // The list holds either no term or exactly two. With none nothing is selected, and the
    // explicit term for no quotations is used instead of an intersection without operands.
    m_quotations->setFilterQueryTerm(
        terms.isEmpty()
            ? Support::noQuotations()
            : Support::term(VKTComputationQueryOperationSetIntersect,
                            VKTResultTypeWithEntityType(VKTEntityTypeQuotation), terms));
    // Code side first, then document side, as quotationsTitleFormat() orders its placeholders; a
    // missing side adds no name and has no placeholder there either.
    QStringList names;
    for (VKTEntity *side : { tagSide, documentSide }) {
        if (side)
            names.append(side->name());
    }
    m_quotationsBox->setTitle(Support::formatted(
        tagDocumentWindowText(quotationsTitleFormat(tagSide, documentSide)), names));

    const std::shared_ptr<VKTProjectController> controller = projectController();
    VKTProject *project = controller ? controller->project() : nullptr;
    // A new sheet is made at each update, so its timestamp tells when the selection was last
    // evaluated.
    auto sheet = std::make_shared<VKTTagDocumentInfoSheet>();
    sheet->title = tagDocumentWindowText("Tavrel - Code Document Table Results");
    sheet->setProject(project);
    sheet->setUser(project ? project->currentUser() : nullptr);
    sheet->timestamp = QDateTime::currentDateTime();
    // A cast that does not fit gives null, so the same setters run for each selection and the
    // kinds that are not selected receive null.
    auto *tagGroup = dynamic_cast<VKTEntityGroup *>(tagSide);
    auto *documentGroup = dynamic_cast<VKTEntityGroup *>(documentSide);
    sheet->setTag(dynamic_cast<VKTTag *>(tagSide));
    sheet->setTagGroup(tagGroup);
    sheet->setDocument(dynamic_cast<VKTDocument *>(documentSide));
    sheet->setDocumentGroup(documentGroup);
    m_quotations->setInfoSheet(sheet);
}

// --- Filters and sizes -------------------------------------------------------------------------

void VKTTagDocumentTableWindowController::updateConcreteEntityFilters()
{
    m_filters = Support::concreteFilters(
        projectController().get(),
        { VKTEntityTypeDocument, VKTEntityTypeQuotation, VKTEntityTypeTag });
}

void VKTTagDocumentTableWindowController::updateButtons()
{
    // The segments follow the actual state of the split areas; a segment that does not exist is
    // skipped.
    if (m_segments[0])
        m_segments[0]->setChecked(Support::isExpandedInParentSplit(m_leftArea));
    if (m_segments[1])
        m_segments[1]->setChecked(Support::isExpandedInParentSplit(m_quotationsBox));
}

void VKTTagDocumentTableWindowController::didChooseEntities(VKTPreviewableEntitiesArea *area,
                                                            const QList<VKTEntity *> &entities)
{
    TAVREL_ASSERT(area == m_quotations, u"Unexpected case"_s);
    // Only the first chosen entity counts. An empty choice or an entity that is no quotation opens
    // nothing.
    auto *quotation = entities.isEmpty() ? nullptr : dynamic_cast<VKTQuotation *>(entities.first());
    if (!quotation)
        return;
    if (VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(projectController().get()))
        windowed->openQuotation(quotation, true);
}

// --- Commands ----------------------------------------------------------------------------------

void VKTTagDocumentTableWindowController::registerCommands()
{
    using C = VKTTagDocumentTableWindowController;
    // The export is named by the constant that validateUserInterfaceItem() compares with, so both
    // always use the same command name.
    const std::pair<QString, void (C::*)(QObject *)> commands[] = {
        { u"toggleAreas:"_s, &C::toggleAreas },   { u"toggleLeft:"_s, &C::toggleLeft },
        { u"toggleBottom:"_s, &C::toggleBottom }, { u"editOptions:"_s, &C::editOptions },
        { u"compactTable:"_s, &C::compactTable }, { ExportTagDocumentTable, &C::exportTable },
    };
    Support::addCommandHandlers(this, commands);
}

void VKTTagDocumentTableWindowController::toggleBottom(QObject *)
{
    toggleArea(m_quotationsBox, true);
}

void VKTTagDocumentTableWindowController::editOptions(QObject *sender)
{
    // The pane is made at the first use and kept for later ones. Handing over the options again is
    // harmless, since the pane ignores an object it already holds.
    if (!m_optionsArea)
        m_optionsArea = std::make_unique<VKTTagDocumentTableOptionsArea>();
    m_optionsArea->setOptions(m_options);
    Support::showOptionsPopover(m_optionsPopover, m_optionsArea.get(), Platform::Size { 400, 315 },
                                this, sender, m_optionsButton, this);
}

void VKTTagDocumentTableWindowController::popoverDidClose(Platform::Popover &popover)
{
    Support::forgetClosedPopover(m_optionsPopover, popover, m_optionsArea.get());
}

// Unchecks in the lists every document, code or group whose cells are all zero, which leads to a
// smaller table. It collects the empty columns and rows first and changes the lists only
// afterwards.
void VKTTagDocumentTableWindowController::compactTable(QObject *)
{
    // The local pointer keeps this table alive for the whole method, even if m_table is replaced
    // meanwhile.
    const std::shared_ptr<const VKTTagDocumentTable> table = m_table;
    if (!table)
        return tagDocumentBeep();
    // Untransposed and without totals: the columns are the document side, the rows the code
    // side.
    const qint64 columns = table->numberOfColumnsWithOrientation(0, false, false);
    const qint64 rows = table->numberOfRowsWithOrientation(0, false, false);
    // A cell without a result counts as zero, and one positive number among the four frequencies
    // is enough to keep its row and column.
    const auto isZero = [&](qint64 column, qint64 row) {
        const std::optional<VKTTagDocumentTableCellValue> value
            = table->resultForColumn(column, row, 0);
        return !value
            || (value->absoluteFrequency <= 0 && value->rowRelativeFrequency <= 0
                && value->columnRelativeFrequency <= 0 && value->tableRelativeFrequency <= 0);
    };
    QList<Platform::ObjectID> emptyDocumentSide;
    for (qint64 column = 0; column < columns; ++column) {
        bool empty = true;
        // The loop stops at the first cell that is not zero. A column with 0, 3, 0 ends after the
        // second row and is kept; only one that reaches the end with zeros is collected.
        for (qint64 row = 0; row < rows && empty; ++row)
            empty = isZero(column, row);
        if (empty)
            emptyDocumentSide.append(table->objectIDForEntityOfType(3, column, 0, 0));
    }
    QList<Platform::ObjectID> emptyTagSide;
    for (qint64 row = 0; row < rows; ++row) {
        bool empty = true;
        for (qint64 column = 0; column < columns && empty; ++column)
            empty = isZero(column, row);
        if (empty)
            emptyTagSide.append(table->objectIDForEntityOfType(8, 0, row, 0));
    }
    // Compares by object ID, as the table supplies IDs and no entities. Each list may therefore be
    // given the empty IDs of its whole side: those of groups match nothing in the list of single
    // entities, and the reverse.
    const auto uncheck
        = [](VKTEntitySubsetSelectionArea *list, const QList<Platform::ObjectID> &empty) {
              if (!list || empty.isEmpty())
                  return;
              QList<VKTEntity *> kept;
              for (VKTEntity *entity : list->selectedEntities()) {
                  if (!empty.contains(entity->objectID()))
                      kept.append(entity);
              }
              // Sets the selection only if something was dropped, because each assignment can
              // trigger the list's observation and with it a new computation.
              if (kept.size() != list->selectedEntities().size())
                  list->setSelectedEntities(kept);
          };
    // From here on m_table may be dropped, since a changed selection leads to updateValues(). Both
    // ID lists are complete by now and do not depend on it.
    uncheck(m_documentList, emptyDocumentSide);
    uncheck(m_documentGroupList, emptyDocumentSide);
    uncheck(m_tagList, emptyTagSide);
    uncheck(m_tagGroupList, emptyTagSide);
}

void VKTTagDocumentTableWindowController::exportTable(QObject *sender)
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(controller.get());
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    // Tests the loading and table conditions of validateUserInterfaceItem() again, because the
    // command may arrive without a validation just before it.
    if (!windowed || !context || m_loadingValues || !m_table || m_table->isEmpty())
        return tagDocumentBeep();
    VKTInfoSheet info;
    info.title = VKTAnalysisTableExportInfo::tagDocumentInfoSheetTitle();
    VKTProject *project = controller->project();
    info.setProject(project);
    info.setUser(project ? project->currentUser() : nullptr);
    info.timestamp = QDateTime::currentDateTime();
    info.globalFilter = enabledFilters();
    // The export uses the options as they are now, not the copy the worker read. The two can
    // differ only in options that affect the display, as a change of the others starts a new run,
    // during which the export is refused.
    info.auxiliaryInfos = VKTAnalysisTableExportInfo::tagDocumentAuxiliaryInfos(*m_options);
    const VKTAnalysisTableWorkbook workbook
        = m_table->excelExportWithOptions(*m_options, &info, context.get());
    // A workbook without entities ends in a beep, as does one from which no Excel export can be
    // made below.
    if (!workbook.hasEntities)
        return tagDocumentBeep();
    const std::shared_ptr<VKTExcelExport> excel = VKTExcelExport::makeWithXMLString(
        workbook.xml, workbook.maxNumberOfRows, workbook.maxNumberOfColumns);
    if (!excel)
        return tagDocumentBeep();
    // The project's display name is made suitable for a file system before it is handed on as the
    // suggested name.
    windowed->exportExcel(excel, sender,
                          VKTAdditions::vkt_filesystemCompatibleString(controller->displayName()),
                          window());
}

bool VKTTagDocumentTableWindowController::validateUserInterfaceItem(
    Platform::UserInterfaceItem &item)
{
    // Only the export depends on the state of the table. The other commands stay enabled, and
    // compactTable() beeps when there is no table.
    if (item.action() == ExportTagDocumentTable)
        return !m_loadingValues && m_table && !m_table->isEmpty();
    return true;
}

// --- State -------------------------------------------------------------------------------------

std::optional<QVariantMap> VKTTagDocumentTableWindowController::stateDataForRestoration() const
{
    // The options are stored with the state the base class collects; observe() marks that state as
    // out of date whenever one of them changes.
    return tableStateData(VKTAnalysisTableOptionsState::stateDataOfOptions(*m_options));
}

void VKTTagDocumentTableWindowController::restoreStateWithData(const QVariantMap &data)
{
    // The values are written into the existing options object and it is not replaced, so the table
    // area, the options pane and the observations of this window stay attached to it.
    restoreTableState(
        data, [&] { VKTAnalysisTableOptionsState::restoreOptionsWithData(*m_options, data); });
}

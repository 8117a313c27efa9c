#include "AnalysisTablesUI/VKTTagCooccurrenceTableWindowController.h"

#include "ActionsUI/VKTBackgroundWorker.h"
#include "AnalysisTables/VKTAnalysisTableExportInfo.h"
#include "AnalysisTables/VKTAnalysisTableOptionsState.h"
#include "AnalysisTables/VKTAnalysisTableSupport.h"
#include "AnalysisTables/VKTTagCooccurrenceTable.h"
#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "AnalysisTablesUI/AnalysisTablesUILogging.h"
#include "AnalysisTablesUI/VKTAnalysisTableWindowSupport_p.h"
#include "AnalysisTablesUI/VKTTagCooccurrenceTableArea.h"
#include "AnalysisTablesUI/VKTTagCooccurrenceTableOptionsArea.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTInterfaceColor.h"
#include "Common/VKTProgressMonitor.h"
#include "EntityLists/VKTInfoSheet.h"
#include "Exports/VKTExcelExport.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTContextMenuTargets.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTConcreteEntityFilter.h"

#include <QBoxLayout>
#include <QDateTime>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
namespace Support = VKTAnalysisTableWindowSupport;

namespace {

// Every observation of the window, removed together.
const void *const CooccurrenceWindowContext = &CooccurrenceWindowContext;

QString cooccurrenceWindowText(const char *english)
{
    return VKTAnalysisTableSupport::localized(english);
}

void cooccurrenceBeep()
{
    Platform::Application::shared().beep();
}

const QString ToggleAreas = u"toggleAreas:"_s;
const QString ToggleLeft = u"toggleLeft:"_s;
const QString ToggleBottom = u"toggleBottom:"_s;
const QString EditOptions = u"editOptions:"_s;
const QString CompactTable = u"compactTable:"_s;
const QString ExportTable = u"exportTable:"_s;

QList<Platform::ObjectID> objectIDsOf(const QList<VKTEntity *> &entities)
{
    QList<Platform::ObjectID> ids;
    for (VKTEntity *entity : entities)
        ids.append(entity->objectID());
    return ids;
}

// The codes of \a ids in the worker's \a context; null when one cannot be fetched any more (the
// deletion's own change starts the next run).
std::optional<QList<VKTTag *>> tagsInWorkerContext(const QList<Platform::ObjectID> &ids,
                                                   Platform::ManagedObjectContext &context)
{
    QList<VKTTag *> tags;
    for (const Platform::ObjectID &id : ids) {
        auto *tag = dynamic_cast<VKTTag *>(VKTAnalysisTableSupport::objectInContext(id, &context));
        if (!tag)
            return std::nullopt;
        tags.append(tag);
    }
    return tags;
}

} // namespace

VKTTagCooccurrenceTableWindowController::VKTTagCooccurrenceTableWindowController(QObject *parent)
    : VKTAnalysisTableWindowController(u"VKTTagCooccurrenceTableWindowController"_s, parent)
    , m_options(std::make_shared<VKTTagCooccurrenceTableOptions>())
{
    registerCommands();
}

VKTTagCooccurrenceTableWindowController::~VKTTagCooccurrenceTableWindowController()
{
    WZObservations::removeAllObservationsForContext(this, CooccurrenceWindowContext);
    if (m_globalFiltersToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(
            std::exchange(m_globalFiltersToken, 0));
    for (VKTEntitySubsetSelectionArea *list : { m_firstTags.data(), m_secondTags.data() }) {
        if (list)
            list->setContextMenu(nullptr);
    }
    for (VKTPreviewableEntitiesArea *list :
         { m_sourceQuotations.data(), m_targetQuotations.data() }) {
        if (list)
            list->setDelegate(nullptr);
    }
    if (m_worker)
        m_worker->cancel();
    if (m_optionsPopover) {
        m_optionsPopover->setDelegate(nullptr);
        m_optionsPopover->close();
        delete m_optionsPopover;
    }
    if (m_areaHost)
        delete m_areaHost->area();
}

void VKTTagCooccurrenceTableWindowController::install()
{
    VKTProjectWindowKind kind;
    kind.keyOf = [](const VKTWindowController *) { return VKTWindowKindKey {}; };
    kind.make = [](VKTWindowedProjectController &project,
                   const VKTWindowKindKey &) -> VKTWindowController * {
        auto *controller = new VKTTagCooccurrenceTableWindowController;
        controller->setManagedObjectContext(project.managedObjectContext());
        return controller;
    };
    VKTProjectWindowKinds::registerKind("VKTTagCooccurrenceTableWindowController", std::move(kind));
}

// --- Window and areas --------------------------------------------------------------------------

void VKTTagCooccurrenceTableWindowController::loadWindow()
{
    loadTableWindow(u"TagCooccurrenceTableWindow"_s,
                    cooccurrenceWindowText("Code Co-Occurrence Table"), QSize(1000, 680),
                    QSize(1000, 640));
}

void VKTTagCooccurrenceTableWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    if (!m_areaHost)
        return;
    m_areaHost->setBackgroundColor(VKTInterfaceColor::windowBackground());
    m_areaHost->setDelegate(this);
    loadAreas();
    observe();
    m_worker = VKTBackgroundWorker::make(u"Code Co-Occurrence Table"_s);
    QPointer<VKTTagCooccurrenceTableWindowController> weak(this);
    Support::showProgressInArea<VKTTagCooccurrenceTableArea>(
        *m_worker, [weak]() -> VKTTagCooccurrenceTableArea * {
            return weak ? weak->m_tableArea.data() : nullptr;
        });
    updateConcreteEntityFilters();
    updateGlobalFilterEditorArea();
    updateValues();
}

void VKTTagCooccurrenceTableWindowController::loadAreas()
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    const VKTResultType codes = VKTResultTypeWithEntityType(VKTEntityTypeTag);
    const VKTResultType quotations = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);

    m_filterEditor = VKTGlobalFilterEditing::makeFilterEditor(context, false);
    m_filterEditor->setDelegate(this);
    m_filterEditor->setCollapsible(true);

    m_tableArea = new VKTTagCooccurrenceTableArea(controller.get());
    m_tableArea->setOptions(m_options);
    m_tableArea->setPriorityIndex(VKTPriorityWorkArea);

    QPointer<VKTTagCooccurrenceTableWindowController> weak(this);
    const auto codeList
        = [&](const char *title, const QString &identifier, QPointer<Platform::Menu> &menu) {
              auto *list = new VKTEntitySubsetSelectionArea(codes, controller.get());
              list->setTitle(cooccurrenceWindowText(title));
              list->setCollapsible(false);
              list->setAreaIdentifier(identifier);
              menu = new Platform::Menu(QString(), window());
              menu->setUpdateHandler([weak](Platform::Menu &shown) {
                  if (weak)
                      weak->fillContextMenu(shown);
              });
              list->setContextMenu(menu);
              return list;
          };
    m_firstTags = codeList("Columns", u"VKTTagColumnSelectionArea"_s, m_firstTagsMenu);
    m_secondTags = codeList("Rows", u"VKTTagRowSelectionArea"_s, m_secondTagsMenu);

    const auto quotationBox = [&](const char *title, QPointer<VKTPreviewableEntitiesArea> &list) {
        list = new VKTPreviewableEntitiesArea(quotations, true, true, false, true,
                                              VKTInterfaceColor::white(), controller.get());
        list->setPlaceholderString(cooccurrenceWindowText("No Quotations"));
        list->setCollapsible(false);
        list->setDelegate(this);
        list->setFilterQueryTerm(Support::noQuotations());
        auto *box = new VKTBoxArea;
        box->setMargin(Platform::EdgeInsets { 8, -1, -1, -1 });
        box->setTitle(cooccurrenceWindowText(title));
        box->setBorderColor(
            VKTInterfaceColor::separatorColorForLevel(2, true).value_or(QColor(Qt::lightGray)));
        box->setForceMinSize(QSizeF(200, 160));
        box->setForceCollapsible(true);
        box->addArea(list);
        return box;
    };
    m_sourceBox = quotationBox("Quotations of Column Code", m_sourceQuotations);
    m_targetBox = quotationBox("Quotations of Row Code", m_targetQuotations);

    m_leftArea = new VKTSplitArea;
    m_leftArea->setVertical(false);
    m_leftArea->setForceCollapsible(true);
    m_leftArea->setAreas({ m_firstTags, m_secondTags });
    m_bottomArea = new VKTSplitArea;
    m_bottomArea->setVertical(true);
    m_bottomArea->setForceCollapsible(true);
    m_bottomArea->setAreas({ m_sourceBox, m_targetBox });
    m_mainArea = new VKTSplitArea;
    m_mainArea->setVertical(false);
    m_mainArea->setAreas({ m_filterEditor, m_tableArea, m_bottomArea });
    auto *root = new VKTSplitArea;
    root->setVertical(true);
    root->setAreas({ m_leftArea, m_mainArea });
    m_areaHost->setArea(root);
}

void VKTTagCooccurrenceTableWindowController::fillContextMenu(Platform::Menu &menu)
{
    menu.clear();
    VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(projectController().get());
    QList<Platform::Object *> entities;
    VKTEntitySubsetSelectionArea *list = &menu == m_firstTagsMenu ? m_firstTags.data()
        : &menu == m_secondTagsMenu                               ? m_secondTags.data()
                                                                  : nullptr;
    if (list) {
        for (VKTEntity *entity : list->selectedEntitiesForContextMenu())
            entities.append(entity);
    }
    const QList<Platform::MenuItem *> items = windowed && !entities.isEmpty()
        ? windowed->contextMenuItemsForEntities(entities, VKTContextMenuContextManager, this)
        : QList<Platform::MenuItem *>();
    if (items.isEmpty())
        return;
    menu.addSeparatorItem();
    for (Platform::MenuItem *item : items)
        menu.addItem(item);
}

void VKTTagCooccurrenceTableWindowController::observe()
{
    QPointer<VKTTagCooccurrenceTableWindowController> weak(this);
    const auto equal = Platform::KeyValueObservingOptions(WZKeyValueObservingOptionEqualCheck);
    const auto then = [weak](void (VKTTagCooccurrenceTableWindowController::*method)()) {
        return [weak, method](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                (weak.data()->*method)();
        };
    };
    // The options redraw the table by themselves; the window's saved state follows them.
    WZObservations::addObservationWithObject(
        this, m_options.get(),
        QStringList { u"showsExtendedHeaders"_s, u"showsCounts"_s, u"showsCoefficients"_s,
                      u"orientation"_s },
        equal, then(&VKTTagCooccurrenceTableWindowController::markRestorableStateInvalid),
        CooccurrenceWindowContext);
    WZObservations::addObservationWithObject(
        this, m_areaHost, QStringList { u"area.minSize"_s, u"area.maxSize"_s },
        Platform::KeyValueObservingOptions(WZKeyValueObservingOptionEqualCheck
                                           | WZKeyValueObservingOptionDeferred),
        then(&VKTTagCooccurrenceTableWindowController::updateMinimumSize),
        CooccurrenceWindowContext);
    updateMinimumSize();
    if (const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext()) {
        Support::observeObjectChanges(
            this, *context,
            [weak](const QList<Platform::ManagedObject *> &) {
                if (weak)
                    weak->updateValues();
            },
            CooccurrenceWindowContext);
    }
    m_globalFiltersToken
        = VKTGlobalFilterEditing::observeGlobalFilters(projectController().get(), [weak] {
              if (!weak)
                  return;
              weak->updateConcreteEntityFilters();
              weak->updateGlobalFilterEditorArea();
              weak->updateValues();
          });
    WZObservations::addObservationWithObject(
        this, m_tableArea, QStringList { u"selectedRow"_s, u"selectedColumn"_s },
        Platform::KeyValueObservingOptions(),
        then(&VKTTagCooccurrenceTableWindowController::updateQuotations),
        CooccurrenceWindowContext);
    for (VKTEntitySubsetSelectionArea *list : { m_firstTags.data(), m_secondTags.data() })
        WZObservations::addObservationWithObject(
            this, list, u"selectedEntities"_s, equal,
            then(&VKTTagCooccurrenceTableWindowController::updateValues),
            CooccurrenceWindowContext);
}

// --- The computation ---------------------------------------------------------------------------

void VKTTagCooccurrenceTableWindowController::updateValues()
{
    if (!isWindowLoaded() || !m_worker || !m_firstTags || !m_secondTags)
        return;
    m_loadingValues = true;
    const QList<VKTEntity *> firstTags = m_firstTags->selectedEntities();
    const QList<VKTEntity *> secondTags = m_secondTags->selectedEntities();

    TAVREL_SOFT_ASSERT_MSG(window() != nullptr, u"Expected window"_s, );
    const std::shared_ptr<VKTProjectController> controller = projectController();
    TAVREL_SOFT_ASSERT_MSG(controller != nullptr, u"Expected project controller"_s, return );
    if (m_worker->projectController() != controller)
        m_worker->setProjectController(controller);
    // A table of 500 × 500 codes holds 250,000 cells: freeing them here would hold up the main
    // thread on every change, so the last reference goes on the global queue (the table holds
    // object IDs only).
    const auto shown = std::make_shared<std::shared_ptr<const VKTTagCooccurrenceTable>>(
        std::exchange(m_table, nullptr));
    if (m_tableArea)
        m_tableArea->setTagCooccurrenceTable(nullptr);
    if (*shown)
        Platform::DispatchQueue::global().async([shown] { shown->reset(); });
    updatePlaceholder();

    if (firstTags.isEmpty() || secondTags.isEmpty()) {
        m_worker->cancel();
        m_loadingValues = false;
        didFinishLoading();
        return;
    }
    Platform::NotificationCenter::defaultCenter().post(u"WZValidateItemsNotification"_s);
    // Codes inserted since the last save get the permanent IDs the worker's context knows.
    if (const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext()) {
        Platform::Error error;
        if (!VKTModel::obtainPermanentIDsForInsertedObjects(context.get(), &error))
            TAVREL_LOG(lcAnalysisTablesUI, Warning).noquote()
                << u"Could not obtain permanent IDs: %1"_s.arg(error.debugDescription());
    }
    QList<std::shared_ptr<VKTEphemeralQueryTerm>> terms;
    for (const VKTConcreteEntityFilterPointer &filter : enabledFilters()) {
        if (VKTEphemeralQueryTermPointer term = filter->queryTerm())
            terms.append(term);
    }
    ++m_startedRuns;
    auto holder = std::make_shared<std::shared_ptr<const VKTTagCooccurrenceTable>>();
    QPointer<VKTTagCooccurrenceTableWindowController> weak(this);
    m_worker->performBlock(
        [holder, firstIDs = objectIDsOf(firstTags), secondIDs = objectIDsOf(secondTags),
         terms](Platform::ManagedObjectContext &context, Platform::ManagedObjectContext &) {
            const std::optional<QList<VKTTag *>> first = tagsInWorkerContext(firstIDs, context);
            const std::optional<QList<VKTTag *>> second = tagsInWorkerContext(secondIDs, context);
            if (first && second)
                *holder
                    = VKTTagCooccurrenceTable::makeWithFirstTags(*first, *second, terms, &context);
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

void VKTTagCooccurrenceTableWindowController::didFinishLoading()
{
    const QList<std::function<void()>> blocks = std::exchange(m_blocksAfterLoading, {});
    for (const std::function<void()> &block : blocks)
        block();
    Platform::NotificationCenter::defaultCenter().post(u"WZValidateItemsNotification"_s);
    if (m_tableArea)
        m_tableArea->setTagCooccurrenceTable(m_table);
    updatePlaceholder();
    updateQuotations();
}

void VKTTagCooccurrenceTableWindowController::updatePlaceholder()
{
    if (!m_tableArea)
        return;
    if (m_loadingValues) {
        m_tableArea->setPlaceholderString(cooccurrenceWindowText("Calculating…"));
        m_tableArea->setPlaceholderSecondaryString(QString());
    } else {
        m_tableArea->setPlaceholderString(cooccurrenceWindowText("No Values"));
        m_tableArea->setPlaceholderSecondaryString(
            cooccurrenceWindowText("Please select row and column codes from the lists."));
    }
}

void VKTTagCooccurrenceTableWindowController::updateQuotations()
{
    if (!m_tableArea || !m_sourceQuotations || !m_targetQuotations)
        return;
    Platform::ManagedObjectContext *context = managedObjectContext().get();
    const quint64 orientation = m_options->orientation();
    VKTTag *columnTag = m_table
        ? m_table->tagForColumn(m_tableArea->selectedColumn(), orientation, context)
        : nullptr;
    VKTTag *rowTag
        = m_table ? m_table->tagForRow(m_tableArea->selectedRow(), orientation, context) : nullptr;
    if (!columnTag || !rowTag || columnTag == rowTag) {
        m_sourceQuotations->setFilterQueryTerm(Support::noQuotations());
        m_targetQuotations->setFilterQueryTerm(Support::noQuotations());
        m_sourceBox->setTitle(cooccurrenceWindowText("Quotations of Column Code"));
        m_targetBox->setTitle(cooccurrenceWindowText("Quotations of Row Code"));
    } else {
        const VKTResultType quotations = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
        const VKTEphemeralQueryTermPointer ofColumn = Support::quotationsOfTagSide(columnTag);
        const VKTEphemeralQueryTermPointer ofRow = Support::quotationsOfTagSide(rowTag);
        m_sourceQuotations->setFilterQueryTerm(Support::term(
            VKTComputationQueryOperationQuotationCooccurrence, quotations, { ofColumn, ofRow }));
        m_targetQuotations->setFilterQueryTerm(Support::term(
            VKTComputationQueryOperationQuotationCooccurrence, quotations, { ofRow, ofColumn }));
        const QString format = cooccurrenceWindowText("Quotations of Code %@");
        m_sourceBox->setTitle(Support::formatted(format, { columnTag->name() }));
        m_targetBox->setTitle(Support::formatted(format, { rowTag->name() }));
    }
    const std::shared_ptr<VKTProjectController> controller = projectController();
    VKTProject *project = controller ? controller->project() : nullptr;
    const std::pair<VKTPreviewableEntitiesArea *, VKTTag *> lists[] = {
        { m_sourceQuotations, columnTag },
        { m_targetQuotations, rowTag },
    };
    for (const auto &[list, own] : lists) {
        auto sheet = std::make_shared<VKTTagCooccurenceInfoSheet>();
        sheet->title = cooccurrenceWindowText("Tavrel - Code Co-Occurrence Table Results");
        sheet->setProject(project);
        sheet->setUser(project ? project->currentUser() : nullptr);
        sheet->timestamp = QDateTime::currentDateTime();
        sheet->setTag(own);
        sheet->setColumnTag(columnTag);
        sheet->setRowTag(rowTag);
        list->setInfoSheet(sheet);
    }
}

// --- Filters and sizes -------------------------------------------------------------------------

void VKTTagCooccurrenceTableWindowController::updateConcreteEntityFilters()
{
    m_filters = Support::concreteFilters(projectController().get(),
                                         { VKTEntityTypeQuotation, VKTEntityTypeTag });
}

void VKTTagCooccurrenceTableWindowController::updateButtons()
{
    if (m_segments[0])
        m_segments[0]->setChecked(Support::isExpandedInParentSplit(m_leftArea));
    if (m_segments[1])
        m_segments[1]->setChecked(Support::isExpandedInParentSplit(m_bottomArea));
}

void VKTTagCooccurrenceTableWindowController::didChooseEntities(VKTPreviewableEntitiesArea *area,
                                                                const QList<VKTEntity *> &entities)
{
    TAVREL_ASSERT(area == m_sourceQuotations || area == m_targetQuotations, u"Unexpected case"_s);
    if (entities.isEmpty())
        return;
    if (VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(projectController().get())) {
        QList<Platform::ManagedObject *> objects;
        for (VKTEntity *entity : entities)
            objects.append(entity);
        windowed->openEntities(objects, true);
    }
}

// --- Commands ----------------------------------------------------------------------------------

void VKTTagCooccurrenceTableWindowController::registerCommands()
{
    using C = VKTTagCooccurrenceTableWindowController;
    const std::pair<QString, void (C::*)(QObject *)> commands[] = {
        { ToggleAreas, &C::toggleAreas },   { ToggleLeft, &C::toggleLeft },
        { ToggleBottom, &C::toggleBottom }, { EditOptions, &C::editOptions },
        { CompactTable, &C::compactTable }, { ExportTable, &C::exportTable },
    };
    Support::addCommandHandlers(this, commands);
}

void VKTTagCooccurrenceTableWindowController::toggleBottom(QObject *)
{
    toggleArea(m_bottomArea, true);
}

void VKTTagCooccurrenceTableWindowController::editOptions(QObject *sender)
{
    if (!m_optionsArea)
        m_optionsArea = std::make_unique<VKTTagCooccurrenceTableOptionsArea>();
    m_optionsArea->setOptions(m_options);
    Support::showOptionsPopover(m_optionsPopover, m_optionsArea.get(), Platform::Size { 400, 160 },
                                this, sender, m_optionsButton, this);
}

void VKTTagCooccurrenceTableWindowController::popoverDidClose(Platform::Popover &popover)
{
    // A new popover next time; the pane stays.
    Support::forgetClosedPopover(m_optionsPopover, popover, m_optionsArea.get());
}

void VKTTagCooccurrenceTableWindowController::compactTable(QObject *)
{
    const std::shared_ptr<const VKTTagCooccurrenceTable> table = m_table;
    if (!table || table->isEmpty() || !m_firstTags || !m_secondTags)
        return cooccurrenceBeep();
    // Columns are the first codes and rows the second codes, whatever is shown.
    const qint64 columns = table->numberOfColumnsWithOrientation(0);
    const qint64 rows = table->numberOfRowsWithOrientation(0);
    const auto cooccurs = [&](qint64 column, qint64 row) {
        const VKTTagCooccurrenceTableResultPointer result = table->resultForColumn(column, row, 0);
        return result && result->numberOfCooccurrences() > 0;
    };
    QList<Platform::ObjectID> emptyColumns;
    for (qint64 column = 0; column < columns; ++column) {
        bool empty = true;
        for (qint64 row = 0; row < rows && empty; ++row)
            empty = !cooccurs(column, row);
        if (empty)
            emptyColumns.append(table->tagIDForColumn(column, 0));
    }
    QList<Platform::ObjectID> emptyRows;
    for (qint64 row = 0; row < rows; ++row) {
        bool empty = true;
        for (qint64 column = 0; column < columns && empty; ++column)
            empty = !cooccurs(column, row);
        if (empty)
            emptyRows.append(table->tagIDForRow(row, 0));
    }
    // Only the empty codes lose their checks: codes the filters left out of the table keep
    // theirs.
    const auto uncheck
        = [](VKTEntitySubsetSelectionArea *list, const QList<Platform::ObjectID> &empty) {
              if (empty.isEmpty())
                  return;
              QList<VKTEntity *> kept;
              for (VKTEntity *entity : list->selectedEntities()) {
                  if (!empty.contains(entity->objectID()))
                      kept.append(entity);
              }
              list->setSelectedEntities(kept);
          };
    uncheck(m_firstTags, emptyColumns);
    uncheck(m_secondTags, emptyRows);
}

void VKTTagCooccurrenceTableWindowController::exportTable(QObject *sender)
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(controller.get());
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    if (!windowed || !context || m_loadingValues || !m_table || m_table->isEmpty())
        return cooccurrenceBeep();
    VKTInfoSheet info;
    info.title = VKTAnalysisTableExportInfo::cooccurrenceInfoSheetTitle();
    VKTProject *project = controller->project();
    info.setProject(project);
    info.setUser(project ? project->currentUser() : nullptr);
    info.timestamp = QDateTime::currentDateTime();
    info.globalFilter = enabledFilters();
    QStringList filterTexts;
    for (const VKTConcreteEntityFilterPointer &filter : info.globalFilter)
        filterTexts.append(filter->description());
    TAVREL_LOG(lcAnalysisTablesUI, Info).noquote()
        << u"globalConcreteEntityFilters: %1"_s.arg(filterTexts.join(u", "_s));
    info.auxiliaryInfos = VKTAnalysisTableExportInfo::cooccurrenceAuxiliaryInfos(*m_options);
    const VKTAnalysisTableWorkbook workbook
        = m_table->excelExportWithOptions(*m_options, &info, context.get());
    if (!workbook.hasEntities)
        return cooccurrenceBeep();
    const std::shared_ptr<VKTExcelExport> excel = VKTExcelExport::makeWithXMLString(
        workbook.xml, workbook.maxNumberOfRows, workbook.maxNumberOfColumns);
    if (!excel)
        return cooccurrenceBeep();
    windowed->exportExcel(excel, sender,
                          VKTAdditions::vkt_filesystemCompatibleString(controller->displayName()),
                          window());
}

bool VKTTagCooccurrenceTableWindowController::validateUserInterfaceItem(
    Platform::UserInterfaceItem &item)
{
    if (item.action() == ExportTable)
        return !m_loadingValues && m_table && !m_table->isEmpty();
    return true;
}

// --- State -------------------------------------------------------------------------------------

std::optional<QVariantMap> VKTTagCooccurrenceTableWindowController::stateDataForRestoration() const
{
    return tableStateData(VKTAnalysisTableOptionsState::stateDataOfOptions(*m_options));
}

void VKTTagCooccurrenceTableWindowController::restoreStateWithData(const QVariantMap &data)
{
    restoreTableState(
        data, [&] { VKTAnalysisTableOptionsState::restoreOptionsWithData(*m_options, data); });
}

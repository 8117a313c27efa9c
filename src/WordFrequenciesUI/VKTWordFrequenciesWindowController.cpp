#include "WordFrequenciesUI/VKTWordFrequenciesWindowController.h"

#include "Actions/VKTCompoundAction.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "ActionsUI/VKTBackgroundWorker.h"
#include "Areas/VKTSplitArea.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTInterfaceColor.h"
#include "EntityLists/VKTInfoSheet.h"
#include "Exports/VKTExcelExport.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "InterfaceUI/NSWindow+VKTAdditions.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTContextMenuTargets.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "WordFrequencies/VKTWordFrequenciesResult.h"
#include "WordFrequencies/VKTWordFrequenciesSupport.h"
#include "WordFrequencies/VKTWordListActions.h"
#include "WordFrequenciesUI/VKTWordFrequenciesEntitySelectionArea.h"
#include "WordFrequenciesUI/VKTWordFrequenciesWithWordListsActionArea.h"
#include "WordFrequenciesUI/VKTWordWindowSupport_p.h"
#include "WordFrequenciesUI/WordFrequenciesUILogging.h"

#include <QBoxLayout>
#include <QDateTime>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Every observation of the window, removed together.
const void *const WindowContext = &WindowContext;

constexpr double LargestMinimumSide = 16384;

int minimumSide(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return int(std::ceil(std::min(value, LargestMinimumSide)));
}

QString windowText(const char *english)
{
    return VKTWordFrequenciesSupport::localized(english);
}

void beep()
{
    Platform::Application::shared().beep();
}

const QString CopyFromMenu = u"copyFromMenu:"_s;
const QString Copy = u"copy:"_s;
const QString AddWordsToStopList = u"addWordsToStopList:"_s;
const QString RemoveWordsFromGoList = u"removeWordsFromGoList:"_s;
const QString Search = u"search:"_s;
const QString ExportTable = u"exportTable:"_s;

} // namespace

VKTWordFrequenciesWindowController::VKTWordFrequenciesWindowController(QObject *parent)
    : VKTWindowController(u"VKTWordFrequenciesWindowController"_s, parent)
{
    registerCommands();
}

VKTWordFrequenciesWindowController::~VKTWordFrequenciesWindowController()
{
    WZObservations::removeAllObservationsForContext(this, WindowContext);
    if (m_globalFiltersToken)
        Platform::NotificationCenter::defaultCenter().removeObserver(
            std::exchange(m_globalFiltersToken, 0));
    if (m_worker)
        m_worker->cancel();
    if (m_areaHost)
        delete m_areaHost->area();
}

void VKTWordFrequenciesWindowController::install()
{
    VKTProjectWindowKind kind;
    kind.keyOf = [](const VKTWindowController *) { return VKTWindowKindKey {}; };
    kind.make = [](VKTWindowedProjectController &project,
                   const VKTWindowKindKey &) -> VKTWindowController * {
        auto *controller = new VKTWordFrequenciesWindowController;
        controller->setProject(project.project());
        controller->setManagedObjectContext(project.managedObjectContext());
        return controller;
    };
    VKTProjectWindowKinds::registerKind("VKTWordFrequenciesWindowController", std::move(kind));
}

// --- Window and areas --------------------------------------------------------------------------

void VKTWordFrequenciesWindowController::loadWindow()
{
    auto *window = new VKTPinnableWindow;
    window->setObjectName(u"WordFrequenciesWindow"_s);
    window->setWindowTitle(windowText("Word Frequencies"));
    window->resize(900, 640);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *host = new VKTAreaHost(QRect(0, 0, 900, 640), window);
    host->setObjectName(u"areaHost"_s);
    m_areaHost = host;
    layout->addWidget(host, 1);
    // The count as a spreadsheet: enabled while the table has words.
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 6);
    bar->addStretch(1);
    auto *exportButton = new WZValidatedButton(windowText("Export as Spreadsheet\u2026"), window);
    exportButton->setObjectName(u"ExportTableButton"_s);
    exportButton->setAction(ExportTable);
    exportButton->setTarget(this);
    bar->addWidget(exportButton);
    layout->addLayout(bar);
    m_exportButton = exportButton;
    setWindow(window);
    window->awakeFromNib();
}

void VKTWordFrequenciesWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    if (!m_areaHost)
        return;
    m_areaHost->setBackgroundColor(VKTInterfaceColor::windowBackground());
    loadAreas();
    observe();
    m_worker = VKTBackgroundWorker::make(u"Word Frequencies"_s);
    updateConcreteEntityFilters();
    updateGlobalFilterEditorArea();
    updateMinimumSize();
    updateValues();
}

void VKTWordFrequenciesWindowController::loadAreas()
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();

    m_filterEditor = VKTGlobalFilterEditing::makeFilterEditor(context, true);
    m_filterEditor->setDelegate(this);

    m_tableArea = new VKTWordFrequenciesTableArea;
    m_tableArea->setManagedObjectContext(
        std::static_pointer_cast<Platform::ManagedObjectContext>(context));
    m_tableArea->setResult(m_result);
    m_tableArea->setPriorityIndex(VKTPriorityWorkArea);
    m_tableArea->setDelegate(this);
    m_tableArea->setSeparateByEntity(m_separateByEntity);
    m_tableArea->setThreshold(m_threshold);
    m_tableMenu = new Platform::Menu(QString(), window());
    m_tableMenu->addItemWithTitle(windowText("Copy"), CopyFromMenu);
    m_tableMenu->addSeparatorItem();
    m_tableMenu->addItemWithTitle(windowText("Add to Stop List"), AddWordsToStopList);
    m_tableMenu->addItemWithTitle(windowText("Remove from Go List"), RemoveWordsFromGoList);
    m_tableMenu->addSeparatorItem();
    m_tableMenu->addItemWithTitle(
        VKTLocalization::VKTLocalizedString("loadView.searchMenuItem.title", u"Search"_s), Search);
    m_tableArea->setContextMenu(m_tableMenu);

    m_actionArea = new VKTWordFrequenciesWithWordListsActionArea(controller.get());

    m_entitySelection = new VKTWordFrequenciesEntitySelectionArea(controller.get());
    m_entitySelection->setTitle(windowText("Items"));
    m_entitySelection->setAreaIdentifier(u"VKTEntitiesSelectionArea"_s);
    m_entitiesMenu = new Platform::Menu(QString(), window());
    QPointer<VKTWordFrequenciesWindowController> weak(this);
    m_entitiesMenu->setUpdateHandler([weak](Platform::Menu &menu) {
        if (weak)
            weak->fillEntitiesMenu(menu);
    });
    m_entitySelection->setContextMenu(m_entitiesMenu);

    m_mainArea = new VKTSplitArea;
    m_mainArea->setVertical(false);
    m_mainArea->setAreas({ m_filterEditor, m_tableArea, m_actionArea });
    auto *root = new VKTSplitArea;
    root->setVertical(true);
    root->setAreas({ m_entitySelection, m_mainArea });
    m_areaHost->setArea(root);
}

void VKTWordFrequenciesWindowController::fillEntitiesMenu(Platform::Menu &menu)
{
    menu.clear();
    const std::shared_ptr<VKTProjectController> controller = projectController();
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(controller.get());
    QList<Platform::Object *> entities;
    if (&menu == m_entitiesMenu && m_entitySelection) {
        for (VKTEntity *entity : m_entitySelection->selectedEntitiesForContextMenu())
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

void VKTWordFrequenciesWindowController::observe()
{
    QPointer<VKTWordFrequenciesWindowController> weak(this);
    const auto options = Platform::KeyValueObservingOptions(WZKeyValueObservingOptionEqualCheck);
    WZObservations::addObservationWithObject(
        this, m_areaHost, QStringList { u"area.minSize"_s, u"area.maxSize"_s },
        Platform::KeyValueObservingOptions(WZKeyValueObservingOptionEqualCheck
                                           | WZKeyValueObservingOptionDeferred),
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateMinimumSize();
        },
        WindowContext);
    if (const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext()) {
        VKTWordWindowSupport::observeObjectChanges(
            this, *context,
            [weak] {
                if (weak)
                    weak->updateValues();
            },
            WindowContext);
    }
    m_globalFiltersToken
        = VKTGlobalFilterEditing::observeGlobalFilters(projectController().get(), [weak] {
              if (weak)
                  weak->updateConcreteEntityFilters();
          });
    // The pane's options become the window's.
    WZObservations::addObservationWithObject(
        this, m_actionArea,
        QStringList { u"ignoreCase"_s, u"separateByEntity"_s, u"threshold"_s, u"wordList"_s },
        options,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (!weak || !weak->m_actionArea)
                return;
            VKTWordFrequenciesWithWordListsActionArea *pane = weak->m_actionArea;
            weak->setThreshold(pane->threshold());
            weak->setIgnoreCase(pane->ignoreCase());
            weak->setSeparateByEntity(pane->separateByEntity());
            weak->setWordList(pane->wordList());
        },
        WindowContext);
    WZObservations::addObservationWithObject(
        this, m_entitySelection, u"selectedEntities"_s, options,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateValues();
        },
        WindowContext);
    WZObservations::addObservationWithObject(
        this, m_entitySelection, u"resultType"_s, options,
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateConcreteEntityFilters();
        },
        WindowContext);
}

void VKTWordFrequenciesWindowController::setIgnoreCase(bool ignoreCase)
{
    if (ignoreCase == m_ignoreCase)
        return;
    m_ignoreCase = ignoreCase;
    updateValues();
}

void VKTWordFrequenciesWindowController::setSeparateByEntity(bool separate)
{
    if (separate == m_separateByEntity)
        return;
    m_separateByEntity = separate;
    if (m_tableArea)
        m_tableArea->setSeparateByEntity(separate);
    updateValues();
}

void VKTWordFrequenciesWindowController::setThreshold(quint64 threshold)
{
    if (threshold == m_threshold)
        return;
    // Filters the shown and exported rows only.
    m_threshold = threshold;
    if (m_tableArea)
        m_tableArea->setThreshold(threshold);
}

void VKTWordFrequenciesWindowController::setWordList(VKTWordList *list)
{
    if (list == m_wordList.get())
        return;
    m_wordList = list;
    updateValues();
}

void VKTWordFrequenciesWindowController::selectEntities(
    const QList<Platform::ManagedObject *> &entities)
{
    window();
    QList<VKTEntity *> chosen;
    for (Platform::ManagedObject *object : entities) {
        if (auto *entity = dynamic_cast<VKTEntity *>(object))
            chosen.append(entity);
    }
    if (m_entitySelection)
        m_entitySelection->selectEntities(chosen);
}

void VKTWordFrequenciesWindowController::performAfterLoading(std::function<void()> block)
{
    TAVREL_PARAMETER_ASSERT(block);
    if (isWindowLoaded() && !m_loadingValues) {
        block();
        return;
    }
    m_blocksAfterLoading.append(std::move(block));
}

QList<VKTConcreteEntityFilterPointer> VKTWordFrequenciesWindowController::enabledFilters() const
{
    return VKTGlobalFilterEditing::enabledFilters(m_filterEditor, m_filters);
}

// --- The count ---------------------------------------------------------------------------------

void VKTWordFrequenciesWindowController::updateValues()
{
    if (!isWindowLoaded() || !m_worker || !m_entitySelection)
        return;
    m_loadingValues = true;
    // What the run reads, taken here as object IDs (the worker's context fetches them again);
    // objects inserted since the last save get the permanent IDs the worker's context knows.
    if (const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext()) {
        Platform::Error error;
        if (!VKTModel::obtainPermanentIDsForInsertedObjects(context.get(), &error))
            TAVREL_LOG(lcWordFrequenciesUI, Warning).noquote()
                << u"Could not obtain permanent IDs: %1"_s.arg(error.debugDescription());
    }
    QList<Platform::ObjectID> entityIDs;
    for (VKTEntity *entity : m_entitySelection->selectedEntities())
        entityIDs.append(entity->objectID());
    const bool ignoreCase = m_ignoreCase;
    std::optional<Platform::ObjectID> listID;
    if (VKTWordList *list = m_wordList.get())
        listID = list->objectID();
    VKTEphemeralQueryTerms terms;
    for (const VKTConcreteEntityFilterPointer &filter : enabledFilters()) {
        if (VKTEphemeralQueryTermPointer term = filter->queryTerm())
            terms.append(term);
    }

    TAVREL_SOFT_ASSERT_MSG(window() != nullptr, u"Expected window"_s, );
    const std::shared_ptr<VKTProjectController> controller = projectController();
    TAVREL_SOFT_ASSERT_MSG(controller != nullptr, u"Expected project controller"_s, return );
    if (m_worker->projectController() != controller)
        m_worker->setProjectController(controller);
    m_result = nullptr;
    updatePlaceholder();

    if (entityIDs.isEmpty()) {
        m_worker->cancel();
        m_loadingValues = false;
        didFinishLoading();
        return;
    }
    ++m_startedRuns;
    auto holder = std::make_shared<std::shared_ptr<const VKTWordFrequenciesResult>>();
    QPointer<VKTWordFrequenciesWindowController> weak(this);
    m_worker->performBlock(
        [holder, entityIDs, ignoreCase, listID, terms, settings = m_countSettings](
            Platform::ManagedObjectContext &context, Platform::ManagedObjectContext &) {
            QList<VKTEntity *> entities;
            for (const Platform::ObjectID &id : entityIDs) {
                Platform::Error error;
                if (auto *entity
                    = dynamic_cast<VKTEntity *>(context.existingObjectWithID(id, &error)))
                    entities.append(entity);
                else
                    TAVREL_LOG(lcWordFrequenciesUI, Warning).noquote()
                        << u"Cannot fetch object with ID %1: %2"_s.arg(
                               id.uriRepresentation().toString(), error.localizedDescription());
            }
            VKTWordList *list = nullptr;
            if (listID) {
                Platform::Error error;
                list = dynamic_cast<VKTWordList *>(context.existingObjectWithID(*listID, &error));
                if (!list)
                    TAVREL_LOG(lcWordFrequenciesUI, Warning).noquote()
                        << u"Cannot fetch object with ID %1: %2"_s.arg(
                               listID->uriRepresentation().toString(),
                               error.localizedDescription());
            }
            *holder = VKTWordFrequenciesResult::makeWithEntities(entities, terms, ignoreCase,
                                                                 nullptr, list, &context, settings);
        },
        [weak, holder](const std::shared_ptr<Platform::ManagedObjectContext> &,
                       const std::shared_ptr<Platform::ManagedObjectContext> &) {
            if (!weak)
                return;
            weak->m_result = *holder;
            weak->m_loadingValues = false;
            ++weak->m_finishedRuns;
            weak->didFinishLoading();
        });
}

void VKTWordFrequenciesWindowController::didFinishLoading()
{
    const QList<std::function<void()>> blocks = std::exchange(m_blocksAfterLoading, {});
    for (const std::function<void()> &block : blocks)
        block();
    Platform::NotificationCenter::defaultCenter().post(u"WZValidateItemsNotification"_s);
    if (m_tableArea)
        m_tableArea->setResult(m_result);
    quint64 largest = 1;
    if (m_result) {
        for (const SummaryPointer &summary : m_result->summaryResults())
            largest = std::max(largest, summary->count());
    }
    if (m_actionArea) {
        m_actionArea->setMaxThreshold(largest);
        if (m_actionArea->threshold() > largest)
            m_actionArea->setThreshold(largest);
    }
    updatePlaceholder();
}

void VKTWordFrequenciesWindowController::updatePlaceholder()
{
    if (!m_tableArea)
        return;
    if (m_loadingValues) {
        m_tableArea->setPlaceholderString(windowText("Calculating…"));
        m_tableArea->setPlaceholderSecondaryString(QString());
    } else if (m_result && m_result->summaryResults().isEmpty()) {
        m_tableArea->setPlaceholderString(windowText("No Words Detected"));
        m_tableArea->setPlaceholderSecondaryString(
            windowText("Please select items with text from the list."));
    } else {
        m_tableArea->setPlaceholderString(windowText("Nothing Selected"));
        m_tableArea->setPlaceholderSecondaryString(
            windowText("Please select items from the list."));
    }
}

// --- Filters and sizes -------------------------------------------------------------------------

void VKTWordFrequenciesWindowController::updateConcreteEntityFilters()
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    QList<VKTConcreteEntityFilterPointer> filters;
    // Filters of quotations narrow codes only.
    if (controller && !controller->globalFilters().isEmpty() && m_entitySelection
        && m_entitySelection->resultType().entityType == VKTEntityTypeTag) {
        const VKTResultType quotations = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
        for (const VKTEntityFilterPointer &filter : controller->globalFilters()) {
            if (VKTConcreteEntityFilterPointer concrete
                = filter->concreteEntityFilterForResultType(quotations))
                filters.append(concrete);
        }
    }
    if (filters.isEmpty() && m_filters.isEmpty())
        return;
    m_filters = filters;
    updateGlobalFilterEditorArea();
    updateValues();
}

void VKTWordFrequenciesWindowController::updateGlobalFilterEditorArea()
{
    VKTGlobalFilterEditing::showFilters(m_filterEditor, m_mainArea, m_filters);
}

void VKTWordFrequenciesWindowController::updateMinimumSize()
{
    VKTArea *area = m_areaHost ? m_areaHost->area() : nullptr;
    if (!isWindowLoaded() || !area)
        return;
    Platform::Window *window = this->window();
    const QSizeF limit = area->minSize();
    window->setMinimumSize(QSize(minimumSide(limit.width()), minimumSide(limit.height())));
    const QSize grown = window->size().expandedTo(window->minimumSize());
    if (grown != window->size())
        window->resize(grown);
}

void VKTWordFrequenciesWindowController::didEnableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateValues();
}

void VKTWordFrequenciesWindowController::didDisableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateValues();
}

void VKTWordFrequenciesWindowController::didChangeConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateValues();
}

void VKTWordFrequenciesWindowController::didRemoveConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &filter)
{
    VKTGlobalFilterEditing::removeGlobalFilter(projectController().get(), filter);
}

// --- Commands ----------------------------------------------------------------------------------

void VKTWordFrequenciesWindowController::registerCommands()
{
    using C = VKTWordFrequenciesWindowController;
    const std::pair<QString, void (C::*)(QObject *)> commands[] = {
        { CopyFromMenu, &C::copyWords },
        { Copy, &C::copySelectedWords },
        { AddWordsToStopList, &C::addWordsToStopList },
        { RemoveWordsFromGoList, &C::removeWordsFromGoList },
        { Search, &C::search },
        { ExportTable, &C::exportTable },
    };
    VKTWordWindowSupport::addCommandHandlers(this, commands);
}

void VKTWordFrequenciesWindowController::copyToPasteboard(const QList<SummaryPointer> &rows)
{
    if (rows.isEmpty())
        return beep();
    QStringList words;
    for (const SummaryPointer &row : rows)
        words.append(row->word());
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
    pasteboard->declareTypes({ Platform::PasteboardTypeString });
    pasteboard->setString(words.join(u'\n'));
}

QList<VKTWordFrequenciesWindowController::SummaryPointer>
VKTWordFrequenciesWindowController::contextMenuRows() const
{
    return m_tableArea ? m_tableArea->selectedSummaryResultsForContextMenu()
                       : QList<SummaryPointer>();
}

void VKTWordFrequenciesWindowController::copyWords(QObject *)
{
    copyToPasteboard(contextMenuRows());
}

void VKTWordFrequenciesWindowController::copySelectedWords(QObject *)
{
    copyToPasteboard(m_tableArea ? m_tableArea->selectedSummaryResults() : QList<SummaryPointer>());
}

void VKTWordFrequenciesWindowController::addWordsToStopList(QObject *sender)
{
    const QList<SummaryPointer> rows = contextMenuRows();
    VKTWordList *list = wordList();
    if (rows.isEmpty() || !list)
        return beep();
    QList<VKTActionPtr> actions;
    for (const SummaryPointer &row : rows)
        actions.append(std::make_shared<VKTCreateWordAction>(list, row->word()));
    VKTPerformOptions options;
    options.sender = dynamic_cast<Platform::Object *>(sender);
    VKTActions::performActionFromInterface(
        this, std::make_shared<VKTCompoundAction>(actions, false, windowText("Added Words")),
        options);
}

void VKTWordFrequenciesWindowController::removeWordsFromGoList(QObject *sender)
{
    const QList<SummaryPointer> rows = contextMenuRows();
    VKTWordList *list = wordList();
    if (rows.isEmpty() || !list)
        return beep();
    QSet<QString> texts;
    for (const SummaryPointer &row : rows)
        texts.insert(row->word());
    QList<VKTWord *> words;
    for (VKTWord *word : list->words()) {
        if (!word->regularExpressionValue() && texts.contains(word->text()))
            words.append(word);
    }
    if (words.isEmpty())
        return beep();
    VKTPerformOptions options;
    options.sender = dynamic_cast<Platform::Object *>(sender);
    VKTActions::performActionFromInterface(this, std::make_shared<VKTDeleteWordsAction>(words),
                                           options);
}

void VKTWordFrequenciesWindowController::search(QObject *)
{
    const QList<SummaryPointer> rows = contextMenuRows();
    if (rows.isEmpty())
        return beep();
    if (VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(projectController().get()))
        windowed->searchWord(rows.first()->word(), true);
}

void VKTWordFrequenciesWindowController::didDoubleClickSummaryResult(VKTWordFrequenciesTableArea *,
                                                                     const SummaryPointer &summary)
{
    if (VKTWindowedProjectController *windowed
        = VKTWindowedProjectController::from(projectController().get()))
        windowed->searchWord(summary->word(), true);
}

void VKTWordFrequenciesWindowController::exportTable(QObject *sender)
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(controller.get());
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    if (!windowed || !context || !m_result || m_result->summaryResults().isEmpty())
        return beep();
    VKTInfoSheet info;
    info.title = windowText("Tavrel - Word Frequencies Results");
    VKTProject *project = controller->project();
    info.setProject(project);
    info.setUser(project ? project->currentUser() : nullptr);
    info.timestamp = QDateTime::currentDateTime();
    info.setScopeEntities(m_result->entitiesInContext(context.get()));
    info.globalFilter = enabledFilters();
    const VKTWordFrequenciesResult::ExcelXML workbook = m_result->excelXMLWithSeparateByEntity(
        m_separateByEntity, m_threshold, &info, context.get());
    const std::shared_ptr<VKTExcelExport> excel = VKTExcelExport::makeWithXMLString(
        workbook.xml, quint64(std::max<qint64>(workbook.rows, 1)),
        quint64(std::max<qint64>(workbook.columns, 1)));
    if (!excel)
        return beep();
    windowed->exportExcel(excel, sender,
                          VKTAdditions::vkt_filesystemCompatibleString(controller->displayName()),
                          window());
}

bool VKTWordFrequenciesWindowController::validateUserInterfaceItem(
    Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == CopyFromMenu || action == Search)
        return !contextMenuRows().isEmpty();
    if (action == Copy)
        return m_tableArea && !m_tableArea->selectedSummaryResults().isEmpty();
    if (action == AddWordsToStopList || action == RemoveWordsFromGoList) {
        VKTWordList *list = wordList();
        const quint64 type = action == AddWordsToStopList ? 1 : 2;
        return !contextMenuRows().isEmpty() && list && list->typeValue() == type;
    }
    if (action == ExportTable)
        return m_result && !m_result->summaryResults().isEmpty();
    return VKTWindowController::validateUserInterfaceItem(item);
}

// --- State -------------------------------------------------------------------------------------

std::optional<QVariantMap> VKTWordFrequenciesWindowController::stateDataForRestoration() const
{
    QVariantMap state;
    auto *self = const_cast<VKTWordFrequenciesWindowController *>(this);
    Platform::Window *window = isWindowLoaded() ? self->window() : nullptr;
    state.insert(u"Frame"_s, VKTStringFromRect(window ? QRectF(window->geometry()) : QRectF()));
    auto *pinnable = qobject_cast<VKTPinnableWindow *>(window);
    state.insert(u"Pinned"_s, pinnable && pinnable->isPinned());
    if (m_areaHost) {
        if (const std::optional<QVariantMap> host = m_areaHost->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *host);
    }
    return state;
}

void VKTWordFrequenciesWindowController::restoreStateWithData(const QVariantMap &data)
{
    Platform::Window *window = this->window();
    VKTWordWindowSupport::restoreWindowFrame(window, data);
    if (auto *pinnable = qobject_cast<VKTPinnableWindow *>(window)) {
        const QVariant pinned = data.value(u"Pinned"_s);
        pinnable->setPinned(pinned.typeId() == QMetaType::Bool && pinned.toBool());
    }
    const QVariant host = data.value(u"AreaHost"_s);
    if (host.typeId() == QMetaType::QVariantMap && m_areaHost)
        m_areaHost->restoreStateWithData(host.toMap());
}

void VKTWordFrequenciesWindowController::markRestorableStateInvalid()
{
    VKTRestorable::markRestorableStateInvalid(this);
}

void VKTWordFrequenciesWindowController::windowDidMove(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTWordFrequenciesWindowController::windowDidResize(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTWordFrequenciesWindowController::didChangePinned(VKTPinnableWindow *, bool)
{
    markRestorableStateInvalid();
}

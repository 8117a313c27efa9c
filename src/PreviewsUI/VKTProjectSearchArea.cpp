#include "PreviewsUI/VKTProjectSearchArea.h"

#include "ActionsUI/VKTBackgroundWorker.h"
#include "Common/VKTProgressMonitor.h"
#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "InterfaceUI/Search/VKTSearchWorker.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTQuotation+VKTView.h"
#include "PreviewsUI/VKTFindPanel.h"
#include "PreviewsUI/VKTProjectSearchOptions.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The result type of each scope bit, in bit order.
VKTResultType searchScopeResultType(unsigned bit)
{
    switch (bit) {
    case VKTSearchScopeDocuments:
        return VKTResultTypeWithEntityType(VKTEntityType(3));
    case VKTSearchScopeQuotations:
        return VKTResultTypeWithEntityType(VKTEntityType(6));
    case VKTSearchScopeMemos:
        return VKTResultTypeWithEntityType(VKTEntityType(7));
    case VKTSearchScopeCodes:
        return VKTResultTypeWithEntityType(VKTEntityType(8));
    case VKTSearchScopeNetworks:
        return VKTResultTypeWithEntityType(VKTEntityType(12));
    case VKTSearchScopeDocumentGroups:
        return VKTResultTypeWithItemEntityType(VKTEntityType(3));
    case VKTSearchScopeMemoGroups:
        return VKTResultTypeWithItemEntityType(VKTEntityType(7));
    case VKTSearchScopeCodeGroups:
        return VKTResultTypeWithItemEntityType(VKTEntityType(8));
    case VKTSearchScopeNetworkGroups:
        return VKTResultTypeWithItemEntityType(VKTEntityType(12));
    case VKTSearchScopeCodeLinks:
        return VKTResultTypeWithLinkType(VKTLinkType(1));
    default:
        return VKTResultTypeWithLinkType(VKTLinkType(2));
    }
}

// Every entity of a result type, in the order of one fetch of them. When each object the
// store and the pending changes name is loaded already, they are taken by their IDs (the store
// reads no more than the IDs); one fault or unknown ID among them and they are fetched with their
// rows, which fills them all with one query.
QList<Platform::ManagedObject *> searchAreaAllEntities(const VKTResultType &resultType,
                                                       Platform::ManagedObjectContext &context)
{
    Platform::FetchRequest request;
    if (!VKTEntity::fetchRequestWithResultType(resultType, &request))
        return {};
    if (const std::optional<QList<Platform::ObjectID>> ids = context.fetchObjectIDs(request)) {
        QList<Platform::ManagedObject *> objects;
        objects.reserve(ids->size());
        for (const Platform::ObjectID &id : *ids) {
            Platform::ManagedObject *object = context.objectRegisteredForID(id);
            if (!object || object->isFault())
                break;
            objects.append(object);
        }
        if (objects.size() == ids->size())
            return objects;
    }
    // Their keys are read right after: they come back filled, not as faults.
    request.returnsObjectsAsFaults = false;
    return context.fetch(request).value_or(QList<Platform::ManagedObject *>());
}

const Platform::KeyValueAccess &searchAreaKeyValueAccess()
{
    static const Platform::FunctionKeyValueAccess access(
        [](const QVariant &object, const QString &key) {
            Platform::Object *target = Platform::objectFromVariant(object);
            return target ? target->valueForKey(key) : QVariant();
        });
    return access;
}

} // namespace

const Platform::ObjectClass &VKTProjectSearchArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTProjectSearchArea>(u"VKTProjectSearchArea"_s).build();
    return info;
}

VKTProjectSearchArea::VKTProjectSearchArea(VKTProjectController *projectController, QObject *parent)
    : VKTArea(QString(), parent)
{
    TAVREL_PARAMETER_ASSERT(projectController);
    m_projectController = projectController->shared_from_this();
    m_context = projectController->managedObjectContext();
    setTitle(tr("Search"));
    const QString icon
        = Platform::Bundle::mainBundle().pathForResource(u"Icons/VKTLoupeTemplate"_s, u"svg"_s);
    setTitleImage(icon.isEmpty() ? QIcon() : QIcon(QIcon(icon).pixmap(16, 16)));
    setAreaIdentifier(u"Project Search"_s);
    setMinSize(QSizeF(200, 500));
    setCollapsible(true);
    // The Find commands lead into the pane while it is in the responder chain; Copy copies the
    // selected results.
    const QPointer<VKTProjectSearchArea> weak(this);
    for (const QString &selector : { u"performFindPanelAction:"_s, u"performTextFinderAction:"_s })
        addActionHandler(selector, [weak](QObject *) {
            if (weak)
                weak->performFindPanelAction();
        });
    addActionHandler(u"copy:"_s, [weak](QObject *) {
        if (weak)
            weak->copy();
    });
}

VKTProjectSearchArea::~VKTProjectSearchArea()
{
    stopObserving();
    if (m_previewWorker)
        m_previewWorker->cancel();
    if (m_searchWorker)
        m_searchWorker->cancel();
    if (m_filterEditor)
        m_filterEditor->setDelegate(nullptr);
    if (m_outlineView) {
        m_outlineView->setOutlineDataSource(nullptr);
        m_outlineView->setOutlineDelegate(nullptr);
    }
}

std::shared_ptr<VKTProjectController> VKTProjectSearchArea::projectController() const
{
    return m_projectController.lock();
}

Platform::ManagedObjectContext *VKTProjectSearchArea::managedObjectContext() const
{
    return m_context.get();
}

QAbstractScrollArea *VKTProjectSearchArea::scrollView() const
{
    return m_outlineView;
}

// --- Options ---------------------------------------------------------------------------------

void VKTProjectSearchArea::searchWord(const QString &word)
{
    m_searchString = word;
    m_useGrep = false;
    updateView();
    loadSearchStringToPasteboard();
    performSearch();
}

void VKTProjectSearchArea::search()
{
    if (m_searchDelay)
        m_searchDelay->stop();
    m_searchString = m_searchField ? m_searchField->text() : QString();
    markRestorableStateInvalid();
    loadSearchStringToPasteboard();
    performSearch();
}

void VKTProjectSearchArea::changeScope(unsigned bit)
{
    m_searchScope ^= bit;
    markRestorableStateInvalid();
    updateScopeButton();
    performSearch();
}

void VKTProjectSearchArea::changeElements(unsigned bit)
{
    m_searchElements ^= bit;
    markRestorableStateInvalid();
    updateElementsButton();
    performSearch();
}

void VKTProjectSearchArea::changeExtend(quint64 extend)
{
    m_searchExtend = extend;
    markRestorableStateInvalid();
    updateExtendButton();
    performSearch();
}

void VKTProjectSearchArea::changeIgnoreCase(bool on)
{
    m_ignoreCase = on;
    markRestorableStateInvalid();
    loadSearchStringToPasteboard();
    performSearch();
}

void VKTProjectSearchArea::changeUseGrep(bool on)
{
    m_useGrep = on;
    markRestorableStateInvalid();
    performSearch();
}

void VKTProjectSearchArea::updateView()
{
    if (!isViewLoaded())
        return;
    if (m_searchField && m_searchField->text() != m_searchString)
        m_searchField->setText(m_searchString);
    updateScopeButton();
    updateElementsButton();
    updateExtendButton();
    if (m_ignoreCaseButton)
        m_ignoreCaseButton->setChecked(m_ignoreCase);
    if (m_useGrepButton)
        m_useGrepButton->setChecked(m_useGrep);
    updateLayoutAnimated(false);
}

void VKTProjectSearchArea::activate()
{
    if (!m_installed || !m_searchField)
        return;
    // The innermost area around the keyboard: when it is this one, the keyboard stays.
    QWidget *focus = m_searchField->window() ? m_searchField->window()->focusWidget() : nullptr;
    for (QWidget *widget = focus; widget; widget = widget->parentWidget()) {
        auto *platformView = qobject_cast<Platform::View *>(widget);
        auto *owner
            = platformView ? dynamic_cast<VKTArea *>(platformView->viewController()) : nullptr;
        if (owner) {
            if (owner == this)
                return;
            break;
        }
    }
    m_searchField->setFocus(Qt::OtherFocusReason);
}

void VKTProjectSearchArea::performFindPanelAction()
{
    if (m_searchField)
        m_searchField->setFocus(Qt::OtherFocusReason);
}

// --- The entities of a search ----------------------------------------------------------------

QList<Platform::ManagedObject *> VKTProjectSearchArea::entitiesForSearchScope(unsigned scope) const
{
    QList<Platform::ManagedObject *> entities;
    for (unsigned bit = 1; bit <= VKTSearchScopeHyperlinks; bit <<= 1) {
        if (scope & bit)
            entities += entitiesForResultType(searchScopeResultType(bit));
    }
    return entities;
}

QList<Platform::ManagedObject *>
VKTProjectSearchArea::entitiesForResultType(const VKTResultType &resultType) const
{
    Platform::ManagedObjectContext *context = m_context.get();
    if (!context)
        return {};
    std::optional<QSet<VKTEntity *>> passing;
    for (const VKTConcreteEntityFilterPointer &filter : m_filters) {
        if (!filter || !VKTResultTypeEquals(filter->resultType(), resultType))
            continue;
        if (m_filterEditor && !m_filterEditor->isEnableOfConcreteEntityFilter(filter))
            continue;
        const VKTEphemeralQueryTermPointer term = filter->queryTerm();
        if (!term)
            continue;
        const auto computation = term->computationQueryTermForManagedObjectContext(context);
        const QSet<VKTEntity *> result
            = computation ? computation->validResult() : QSet<VKTEntity *>();
        if (passing)
            passing->intersect(result);
        else
            passing = result;
    }
    QList<Platform::ManagedObject *> candidates;
    if (passing) {
        candidates.reserve(passing->size());
        for (VKTEntity *entity : std::as_const(*passing))
            candidates.append(entity);
    } else {
        candidates = searchAreaAllEntities(resultType, *context);
    }
    // Quotations are the most numerous kind by far: their keys are read without the generic
    // key-value path.
    if (resultType.entityType == VKTEntityTypeQuotation) {
        if (std::optional<QList<Platform::ManagedObject *>> sorted
            = VKTQuotationView::sortedBySortableObject(candidates))
            return *sorted;
    }
    QVariantList values;
    values.reserve(candidates.size());
    for (Platform::ManagedObject *object : std::as_const(candidates))
        values.append(Platform::objectVariant(object));
    Platform::SortDescriptor::sortObjects(
        values,
        VKTEntityGroupings::defaultSortDescriptorsForResultType(resultType)
            .value_or(QList<Platform::SortDescriptor>()),
        searchAreaKeyValueAccess());
    QList<Platform::ManagedObject *> entities;
    entities.reserve(values.size());
    for (const QVariant &value : std::as_const(values)) {
        if (auto *object = Platform::objectCast<Platform::ManagedObject>(value))
            entities.append(object);
    }
    return entities;
}

void VKTProjectSearchArea::updateConcreteFilters()
{
    const auto controller = projectController();
    QList<VKTConcreteEntityFilterPointer> filters;
    if (controller) {
        for (const VKTEntityFilterPointer &filter : controller->globalFilters()) {
            if (filter)
                filters += filter->allConcreteEntityFilters();
        }
    }
    m_filters = filters;
    if (m_filterEditor)
        m_filterEditor->setConcreteEntityFilters(filters);
}

// --- The find pasteboard ---------------------------------------------------------------------

void VKTProjectSearchArea::loadSearchStringFromPasteboard()
{
    Platform::Pasteboard *pasteboard
        = Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameFind);
    if (pasteboard->changeCount() == m_lastChangeCountOfPasteboard)
        return;
    const QVariantMap options
        = pasteboard->propertyListForType(Platform::PasteboardTypeFindPanelSearchOptions).toMap();
    if (const auto found = options.constFind(Platform::FindPanelCaseInsensitiveSearch);
        found != options.constEnd() && found->toBool() != m_ignoreCase)
        m_ignoreCase = found->toBool();
    if (pasteboard->types().contains(Platform::PasteboardTypeString)) {
        const QString string = pasteboard->stringForType(Platform::PasteboardTypeString);
        if (string != m_searchString)
            m_searchString = string.isNull() ? u""_s : string;
    }
    m_lastChangeCountOfPasteboard = pasteboard->changeCount();
    updateView();
}

void VKTProjectSearchArea::loadSearchStringToPasteboard()
{
    Platform::Pasteboard *pasteboard
        = Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameFind);
    pasteboard->declareTypes(
        { Platform::PasteboardTypeString, Platform::PasteboardTypeFindPanelSearchOptions });
    pasteboard->setPropertyList(
        QVariantMap { { Platform::FindPanelCaseInsensitiveSearch, m_ignoreCase },
                      { Platform::FindPanelSubstringMatch, true } },
        Platform::PasteboardTypeFindPanelSearchOptions);
    pasteboard->setString(m_searchString);
    m_lastChangeCountOfPasteboard = pasteboard->changeCount();
    Platform::NotificationCenter::defaultCenter().post(VKTFindPasteboardHasChangedNotification,
                                                       this);
}

void VKTProjectSearchArea::loadFromPasteboardWhileKey()
{
    // Qt's application state is not reported everywhere (offscreen never), so the key window
    // decides, as for the find bars.
    if (!isViewLoaded())
        return;
    Platform::Window *key = Platform::Application::shared().keyWindow();
    if (key && key == view()->window())
        loadSearchStringFromPasteboard();
}

// --- Saved state -----------------------------------------------------------------------------

std::optional<QVariantMap> VKTProjectSearchArea::stateDataForRestoration() const
{
    return VKTProjectSearchOptions { m_useGrep, m_searchExtend, m_searchElements, m_searchScope }
        .stateData();
}

void VKTProjectSearchArea::restoreStateWithData(const QVariantMap &data)
{
    const VKTProjectSearchOptions options = VKTProjectSearchOptions::restored(
        { m_useGrep, m_searchExtend, m_searchElements, m_searchScope }, data);
    m_useGrep = options.useGrep;
    m_searchExtend = options.extend;
    m_searchElements = options.elements;
    m_searchScope = options.scope;
    loadSearchStringFromPasteboard();
    updateView();
}

// --- Searching -------------------------------------------------------------------------------

void VKTProjectSearchArea::performSearch()
{
    if (!m_searchWorker)
        return;
    m_searchWorker->setSearchString(m_searchString);
    m_searchWorker->setIgnoreCase(m_ignoreCase);
    m_searchWorker->setUseGrep(m_useGrep);
    m_searchWorker->setExtendType(m_searchExtend);
    m_searchWorker->setElementsType(m_searchElements);
    m_searchWorker->setEntities(entitiesForSearchScope(m_searchScope));
    if (m_previewWorker)
        m_previewWorker->cancel();
    ++m_searchGeneration;
    m_results.reset();
    m_snippets.clear();
    m_snippetsInFlight.clear();
    m_snippetsWaiting.clear();
    m_snippetRunActive = false;
    m_lastOpenedRow = -1;
    if (m_outlineView)
        m_outlineView->reloadOutline();
    const QPointer<VKTProjectSearchArea> self(this);
    m_searchWorker->findResults([self](const VKTSearchWorker::Results &results) {
        if (self)
            self->searchCompleted(results);
    });
}

void VKTProjectSearchArea::searchCompleted(const QList<VKTSearchResult> &results)
{
    m_results = results;
    m_lastOpenedRow = -1;
    if (m_placeholderView) {
        m_placeholderView->setShowProgress(false);
        m_placeholderView->setString(tr("No Results"));
        m_placeholderView->setVisible(results.isEmpty());
    }
    if (!m_outlineView)
        return;
    m_outlineView->reloadOutline();
    m_outlineView->expandItem(nullptr, true);
}

// --- Lifecycle -------------------------------------------------------------------------------

void VKTProjectSearchArea::loadView()
{
    auto *view = new WZView(Platform::Rect(0, 0, 250, 600));
    view->setFlipped(true);
    buildPane(view);
    setView(view);
    view->installEventFilter(this);

    const auto controller = projectController();
    if (controller) {
        m_searchWorker = std::make_unique<VKTSearchWorker>(controller);
        const QPointer<VKTProjectSearchArea> self(this);
        m_searchWorker->setOnStart([self] {
            if (!self || !self->m_placeholderView)
                return;
            self->m_placeholderView->setProgressIndeterminate(true);
            self->m_placeholderView->setShowProgress(true);
            self->m_placeholderView->setString(tr("Searching…"));
            self->m_placeholderView->show();
            self->m_placeholderView->raise();
        });
        m_searchWorker->setOnProgress([self](VKTProgressMonitor &monitor) {
            if (!self || !self->m_placeholderView)
                return;
            if (self->m_placeholderView->progressIndeterminate())
                self->m_placeholderView->setProgressIndeterminate(false);
            const double percent = monitor.progressPercent();
            if (self->m_placeholderView->progress() != percent)
                self->m_placeholderView->setProgress(percent);
        });
        m_searchWorker->setOnFinish([self] {
            if (!self || !self->m_placeholderView)
                return;
            self->m_placeholderView->setShowProgress(false);
            self->m_placeholderView->setString(tr("No Results"));
        });
        m_previewWorker = VKTBackgroundWorker::make(u"Project Search"_s);
        m_previewWorker->setCancelPreviousOperations(false);
        m_previewWorker->setProjectController(controller);
    }
    startObserving();
    loadSearchStringFromPasteboard();
    updateConcreteFilters();
    updateView();
}

void VKTProjectSearchArea::startObserving()
{
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    const QPointer<VKTProjectSearchArea> self(this);
    m_observerTokens << center.addObserver(
        VKTGlobalFiltersDidChangeNotification, nullptr,
        [self](const Platform::Notification &notification) {
            if (!self)
                return;
            const auto controller = self->projectController();
            if (!controller || notification.object != controller.get())
                return;
            self->updateConcreteFilters();
            self->performSearch();
        },
        u"VKTProjectSearchArea"_s);
    m_observerTokens << center.addObserver(
        VKTFindPasteboardHasChangedNotification, nullptr,
        [self](const Platform::Notification &) {
            if (self)
                self->loadSearchStringFromPasteboard();
        },
        u"VKTProjectSearchArea"_s);
    m_observerTokens << center.addObserver(
        Platform::WindowDidBecomeKeyNotification, nullptr,
        [self](const Platform::Notification &) {
            if (self)
                self->loadFromPasteboardWhileKey();
        },
        u"VKTProjectSearchArea"_s);
    // A result row's count (a document's quotations, a code's groundedness) is the last result
    // its computation gave: the rows are drawn again once computations finish, so a count first
    // drawn before its computation ran does not stay behind.
    if (const std::shared_ptr<VKTComputationQueryContext> queries
        = m_context ? VKTComputationQueries::queryContext(m_context.get()) : nullptr) {
        m_observerTokens << center.addObserver(
            VKTComputationQueryContextDidFinishComputation, queries.get(),
            [self](const Platform::Notification &) {
                if (self && self->m_outlineView)
                    self->m_outlineView->viewport()->update();
            },
            u"VKTProjectSearchArea"_s);
    }
    m_applicationState = connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                 [this](Qt::ApplicationState state) {
                                     if (state == Qt::ApplicationActive)
                                         loadFromPasteboardWhileKey();
                                 });
    m_activeObservation = WZBlockObservation::observationWithObject(
        this, u"active"_s, WZKeyValueObservingOptionEqualCheck,
        [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (self && self->isActive())
                self->activate();
        });
    if (m_filterEditor) {
        m_editorSizeObservation = WZBlockObservation::observationWithObject(
            m_filterEditor, u"minSize"_s, WZKeyValueObservingOptionEqualCheck,
            [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                if (self)
                    self->updateLayoutAnimated(false);
            });
    }
}

void VKTProjectSearchArea::stopObserving()
{
    for (const quint64 token : std::as_const(m_observerTokens))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_observerTokens.clear();
    disconnect(m_applicationState);
    if (m_activeObservation)
        m_activeObservation->cancel();
    m_activeObservation.reset();
    if (m_editorSizeObservation)
        m_editorSizeObservation->cancel();
    m_editorSizeObservation.reset();
}

void VKTProjectSearchArea::viewDidInstall()
{
    VKTArea::viewDidInstall();
    m_installed = true;
    updateScopeViewLayout();
    updateElementsViewLayout();
    updateExtendViewLayout();
}

void VKTProjectSearchArea::viewWillUninstall()
{
    VKTArea::viewWillUninstall();
    m_installed = false;
    if (m_previewWorker)
        m_previewWorker->cancel();
    // The cancelled run never reports: its hits are asked for again when shown.
    ++m_searchGeneration;
    m_snippetsInFlight.clear();
    m_snippetsWaiting.clear();
    m_snippetRunActive = false;
}

bool VKTProjectSearchArea::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && isViewLoaded() && watched == view()) {
        updateLayoutAnimated(false);
        updateScopeViewLayout();
        updateElementsViewLayout();
        updateExtendViewLayout();
    }
    return VKTArea::eventFilter(watched, event);
}

void VKTProjectSearchArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    stopObserving();
    if (m_filterEditor && m_filterEditor->isViewLoaded())
        m_filterEditor->view()->setParent(nullptr);
}

// --- The filter editor and headers -----------------------------------------------------------

void VKTProjectSearchArea::didExpand(WZExpandableHeaderView *, bool)
{
    updateLayoutAnimated(true);
}

void VKTProjectSearchArea::didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                                         const VKTConcreteEntityFilterPointer &)
{
    updateConcreteFilters();
    performSearch();
}

void VKTProjectSearchArea::didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                                          const VKTConcreteEntityFilterPointer &)
{
    updateConcreteFilters();
    performSearch();
}

void VKTProjectSearchArea::didRemoveConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &filter)
{
    const auto controller = projectController();
    if (!controller || !filter)
        return;
    QList<VKTEntityFilterPointer> filters = controller->globalFilters();
    const VKTEntityFilterPointer owner = filter->entityFilter();
    filters.removeAll(owner);
    controller->setGlobalFilters(filters);
}

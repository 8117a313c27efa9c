#include "InterfaceUI/Search/VKTSearchWorker.h"

#include "ActionsUI/VKTBackgroundWorker.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "InterfaceUI/InterfaceUILogging.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTPresentationHooks.h"
#include "ModelKit/VKTSharedContextCache.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Platform/Text/RegularExpression.h"
#include "Presentation/VKTComment+VKTView.h"
#include "Presentation/VKTDocument+VKTTextSearch.h"
#include "Presentation/VKTMemo+VKTView.h"
#include "Presentation/VKTQuotation+VKTTextSearch.h"
#include "ProjectController/VKTProjectController.h"

#include <QElapsedTimer>
#include <QMutexLocker>

#include <algorithm>
#include <chrono>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A hit found in the child context, named by IDs until the main context finds it again.
struct SearchWorkerHit
{
    quint64 type = VKTSearchResultLocationTypeName;
    Platform::ObjectID comment;
    Platform::Range range;
    std::shared_ptr<const VKTLocator> locator;
};

struct SearchWorkerFound
{
    Platform::ObjectID entity;
    QList<SearchWorkerHit> hits;
};

// What a run searches, taken on the main thread when it starts.
struct SearchWorkerSnapshot
{
    QString searchString;
    bool ignoreCase = false;
    bool useGrep = false;
    quint64 contextType = 0;
    quint64 extendType = 0;
    unsigned elementsType = 0;
    QList<Platform::ObjectID> entities;
    // The cache the run's child shares with the other runs of the worker.
    std::shared_ptr<VKTModel::ContextCache> cache;
};

unsigned searchWorkerUnit(quint64 type)
{
    return type >= 1 && type <= 6 ? unsigned(type) : 0u;
}

// The display name of an entity that has one, else its name.
QString searchWorkerName(const Platform::ManagedObject &object)
{
    const auto *entity = dynamic_cast<const VKTEntity *>(&object);
    if (!entity)
        return {};
    const VKTPresentationHooks hooks = VKTModelPresentationHooks::installed();
    if (hooks.answersKey && hooks.valueForKey && hooks.answersKey(*entity, u"displayName"_s)) {
        const QString displayName = hooks.valueForKey(*entity, u"displayName"_s).toString();
        if (!displayName.isNull())
            return displayName;
    }
    return entity->name();
}

using SearchWorkerLocators = std::optional<QList<std::shared_ptr<const VKTLocator>>>;

// The locators of the entity's own text; none for entities without text to search.
SearchWorkerLocators searchWorkerContentLocators(Platform::ManagedObject &object,
                                                 const Platform::RegularExpression &expression,
                                                 unsigned context, unsigned extension,
                                                 Platform::Error *error)
{
    if (auto *document = dynamic_cast<VKTDocument *>(&object))
        return VKTDocumentView::locatorsForRegularExpression(document, &expression, context,
                                                             extension, error);
    if (const auto *memo = dynamic_cast<const VKTMemo *>(&object))
        return VKTMemoView::locatorsForRegularExpression(*memo, &expression, context, extension,
                                                         error);
    if (const auto *quotation = dynamic_cast<const VKTQuotation *>(&object))
        return VKTQuotationView::locatorsForRegularExpression(*quotation, &expression, context,
                                                              extension, error);
    return std::nullopt;
}

// A run in progress: what its slices share. Only the slice that runs touches it.
struct SearchWorkerRun
{
    std::shared_ptr<const SearchWorkerSnapshot> snapshot;
    std::optional<Platform::RegularExpression> expression;
    unsigned context = 0;
    unsigned extension = 0;
    // The next entity of the snapshot to search.
    qsizetype next = 0;
    bool begun = false;
    QList<SearchWorkerFound> found;
};

// Searches one entity; false when the engine gave up on a match.
bool searchWorkerSearchEntity(const SearchWorkerRun &run, Platform::ManagedObject &entity,
                              QList<SearchWorkerHit> &hits)
{
    const SearchWorkerSnapshot &snapshot = *run.snapshot;
    const Platform::RegularExpression &expression = *run.expression;
    const unsigned context = run.context;
    const unsigned extension = run.extension;
    if (snapshot.elementsType & VKTSearchElementsTypeNames) {
        Platform::Error nameError;
        VKTAdditions::vkt_enumerateRangesForRegularExpression(
            searchWorkerName(entity), &expression, context, extension,
            [&hits](Platform::Range range) {
                hits.append({ VKTSearchResultLocationTypeName, {}, range, nullptr });
            },
            &nameError);
        if (!nameError.isNull())
            return false;
    }
    if (snapshot.elementsType & VKTSearchElementsTypeContents) {
        Platform::Error contentError;
        const SearchWorkerLocators locators
            = searchWorkerContentLocators(entity, expression, context, extension, &contentError);
        if (!contentError.isNull())
            return false;
        if (locators) {
            for (const auto &locator : *locators)
                hits.append({ VKTSearchResultLocationTypeContents, {}, {}, locator });
        }
    }
    if ((snapshot.elementsType & VKTSearchElementsTypeComments)
        && entity.entity().hasRelationship(u"comments"_s)) {
        for (Platform::ManagedObject *object : entity.toMany(u"comments"_s)) {
            const auto *comment = dynamic_cast<const VKTComment *>(object);
            if (!comment)
                continue;
            Platform::Error commentError;
            const auto locators = VKTCommentView::locatorsForRegularExpression(
                *comment, &expression, context, extension, &commentError);
            if (!commentError.isNull())
                return false;
            if (locators) {
                for (const auto &locator : *locators)
                    hits.append(
                        { VKTSearchResultLocationTypeComment, comment->objectID(), {}, locator });
            }
        }
    }
    return true;
}

enum class SearchWorkerSliceEnd { More, Done, Failed };

// Searches the run's next entities in \a child until the slice's time is up (after at least one
// entity) or all are searched. Failed when the search must end without results: the pattern
// does not compile, or the engine gave up on a match.
SearchWorkerSliceEnd searchWorkerSlice(SearchWorkerRun &run, Platform::ManagedObjectContext &child,
                                       std::chrono::nanoseconds budget)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const SearchWorkerSnapshot &snapshot = *run.snapshot;
    VKTProgressMonitor *monitor = VKTProgressMonitor::currentProgressMonitor();
    if (!run.begun) {
        run.begun = true;
        if (snapshot.cache)
            VKTModel::setCache(&child, snapshot.cache);
        Platform::RegularExpression::Options options
            = Platform::RegularExpression::AnchorsMatchLines;
        if (snapshot.ignoreCase)
            options |= Platform::RegularExpression::CaseInsensitive;
        const QString pattern = snapshot.useGrep
            ? snapshot.searchString
            : Platform::RegularExpression::escapedPattern(snapshot.searchString);
        Platform::Error error;
        run.expression.emplace(pattern, options, &error);
        if (!run.expression->isValid()) {
            TAVREL_LOG(lcInterfaceUI, Warning).noquote()
                << u"Unable to create regular expression: \"%1\", Error: %2"_s.arg(
                       snapshot.searchString, error.localizedDescription());
            return SearchWorkerSliceEnd::Failed;
        }
        run.context = searchWorkerUnit(snapshot.contextType);
        run.extension = searchWorkerUnit(snapshot.extendType);
        if (monitor)
            monitor->beginTask(quint64(snapshot.entities.size()));
    }

    // The slowest entity of this slice so far: the next one is started only when one as slow
    // still fits into the slice.
    qint64 slowest = -1;
    while (run.next < snapshot.entities.size()) {
        if (monitor && monitor->isCancelled())
            return SearchWorkerSliceEnd::Done;
        const qint64 before = elapsed.nsecsElapsed();
        if (slowest >= 0 && before + slowest > budget.count())
            return SearchWorkerSliceEnd::More;
        // Entities deleted since the search started are skipped.
        Platform::ManagedObject *entity
            = child.existingObjectWithID(snapshot.entities.at(run.next++));
        if (entity) {
            QList<SearchWorkerHit> hits;
            if (!searchWorkerSearchEntity(run, *entity, hits)) {
                // The engine has logged a match it gave up on; the run ends as for a pattern
                // that does not compile, since the hits found so far are not all there are.
                run.found.clear();
                if (monitor)
                    monitor->endTask();
                return SearchWorkerSliceEnd::Failed;
            }
            if (!hits.isEmpty())
                run.found.append({ entity->objectID(), std::move(hits) });
        }
        if (monitor && monitor->isCancelled())
            return SearchWorkerSliceEnd::Done;
        if (monitor)
            monitor->updateTask(1);
        slowest = std::max(slowest, elapsed.nsecsElapsed() - before);
    }
    if (monitor)
        monitor->endTask();
    return SearchWorkerSliceEnd::Done;
}

// The results found again in the main context, without what is gone there.
VKTSearchWorker::Results searchWorkerDeliver(const QList<SearchWorkerFound> &found,
                                             Platform::ManagedObjectContext &context)
{
    VKTSearchWorker::Results results;
    for (const SearchWorkerFound &entry : found) {
        Platform::ManagedObject *entity = context.existingObjectWithID(entry.entity);
        if (!entity)
            continue;
        QList<VKTSearchResultLocation> locations;
        for (const SearchWorkerHit &hit : entry.hits) {
            VKTComment *comment = nullptr;
            if (hit.type == VKTSearchResultLocationTypeComment) {
                comment = dynamic_cast<VKTComment *>(context.existingObjectWithID(hit.comment));
                if (!comment)
                    continue;
            }
            locations.append({ hit.type, entity, comment, hit.range, hit.locator });
        }
        if (!locations.isEmpty())
            results.append({ entity, std::move(locations) });
    }
    return results;
}

} // namespace

VKTSearchWorker::VKTSearchWorker(const std::shared_ptr<VKTProjectController> &projectController)
    : m_projectController(projectController)
    , m_self(std::make_shared<VKTSearchWorker *>(this))
{
    TAVREL_PARAMETER_ASSERT(projectController);
    m_backgroundWorker = VKTBackgroundWorker::make(u"Auto Coding Window Controller"_s);
    m_backgroundWorker->setProjectController(projectController);
}

VKTSearchWorker::~VKTSearchWorker()
{
    *m_self = nullptr;
    if (m_contextObserver)
        Platform::NotificationCenter::defaultCenter().removeObserver(m_contextObserver);
}

void VKTSearchWorker::observeContext(const std::shared_ptr<VKTProjectController> &controller)
{
    std::shared_ptr<Platform::ManagedObjectContext> context;
    if (controller)
        context = controller->managedObjectContext();
    if (context.get() == m_observedContext)
        return;
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    if (m_contextObserver)
        center.removeObserver(m_contextObserver);
    m_contextObserver = 0;
    m_sharedCache.reset();
    m_observedContext = context.get();
    if (!context)
        return;
    // Any change of the main context (an edit, a merge of a save) may change a table.
    const std::weak_ptr<VKTSearchWorker *> self = m_self;
    m_contextObserver
        = center.addObserver(Platform::NSManagedObjectContextObjectsDidChangeNotification,
                             context.get(), [self](const Platform::Notification &) {
                                 if (const auto worker = self.lock(); worker && *worker)
                                     (*worker)->m_sharedCache.reset();
                             });
}

VKTSearchWorker::Results VKTSearchWorker::results() const
{
    QMutexLocker locker(&m_resultsMutex);
    return m_results;
}

void VKTSearchWorker::setResults(const Results &results)
{
    QMutexLocker locker(&m_resultsMutex);
    m_results = results;
}

void VKTSearchWorker::setOnStart(std::function<void()> onStart)
{
    m_onStart = onStart;
    m_backgroundWorker->setOnStart(std::move(onStart));
}

void VKTSearchWorker::setOnProgress(std::function<void(VKTProgressMonitor &)> onProgress)
{
    m_onProgress = onProgress;
    m_backgroundWorker->setOnProgress(std::move(onProgress));
}

void VKTSearchWorker::setOnFinish(std::function<void()> onFinish)
{
    m_onFinish = onFinish;
    m_backgroundWorker->setOnFinish(std::move(onFinish));
}

void VKTSearchWorker::findResults(Completion completion)
{
    const std::shared_ptr<VKTProjectController> controller = m_projectController.lock();
    if (m_backgroundWorker->projectController() != controller)
        m_backgroundWorker->setProjectController(controller);

    if (m_searchString.isEmpty()) {
        m_backgroundWorker->cancel();
        setResults({});
        if (completion)
            completion({});
        return;
    }

    auto snapshot = std::make_shared<SearchWorkerSnapshot>();
    snapshot->searchString = m_searchString;
    snapshot->ignoreCase = m_ignoreCase;
    snapshot->useGrep = m_useGrep;
    snapshot->contextType = m_contextType;
    snapshot->extendType = m_extendType;
    snapshot->elementsType = m_elementsType;
    observeContext(controller);
    if (!m_sharedCache) {
        auto cache = std::make_shared<VKTModel::ContextCache>();
        // Tables are entered at the size of their stored archives: a project's texts up to
        // about that much stay decoded between two searches.
        cache->setTotalCostLimit(qint64(256) << 20);
        m_sharedCache = std::move(cache);
    }
    snapshot->cache = std::static_pointer_cast<VKTModel::ContextCache>(m_sharedCache);
    for (Platform::ManagedObject *entity : std::as_const(m_entities)) {
        if (entity)
            snapshot->entities.append(entity->objectID());
    }
    // Read and written by the slices, one after the other; read by the completion, which runs
    // only after the last slice returned.
    auto run = std::make_shared<SearchWorkerRun>();
    run->snapshot = snapshot;
    const std::chrono::nanoseconds budget = m_sliceDuration;
    const std::weak_ptr<VKTSearchWorker *> self = m_self;
    m_backgroundWorker->performSlices(
        [run, budget](Platform::ManagedObjectContext &projectChild,
                      Platform::ManagedObjectContext &) {
            return searchWorkerSlice(*run, projectChild, budget) == SearchWorkerSliceEnd::More;
        },
        [self, run, completion = std::move(completion)](
            const std::shared_ptr<Platform::ManagedObjectContext> &projectContext,
            const std::shared_ptr<Platform::ManagedObjectContext> &) {
            const auto worker = self.lock();
            if (!worker || !*worker || !projectContext)
                return;
            const Results results = searchWorkerDeliver(run->found, *projectContext);
            (*worker)->setResults(results);
            if (completion)
                completion(results);
        });
}

void VKTSearchWorker::cancel()
{
    m_backgroundWorker->cancel();
}

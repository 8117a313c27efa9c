#include "Interface/Search/VKTSearchScan.h"

#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "Common/VKTProgressMonitorBatch.h"
#include "Interface/InterfaceLogging.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/VKTPresentationHooks.h"
#include "ModelKit/VKTSharedContextCache.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/Text/RegularExpression.h"
#include "Presentation/VKTComment+VKTView.h"
#include "Presentation/VKTDocument+VKTTextSearch.h"
#include "Presentation/VKTMemo+VKTView.h"
#include "Presentation/VKTQuotation+VKTTextSearch.h"

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

unsigned searchScanUnit(quint64 type)
{
    return type >= 1 && type <= 6 ? unsigned(type) : 0u;
}

// The display name of an entity that has one, else its name.
QString searchScanName(const Platform::ManagedObject &object)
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

using SearchScanLocators = std::optional<QList<std::shared_ptr<const VKTLocator>>>;

// The locators of the entity's own text; none for entities without text to search.
SearchScanLocators searchScanContentLocators(Platform::ManagedObject &object,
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

// What the slices of one scan share. Only the slice that runs touches it.
struct SearchScanState
{
    VKTSearchScanSettings settings;
    std::optional<Platform::RegularExpression> expression;
    unsigned context = 0;
    unsigned extension = 0;
    // The next entity to search.
    qsizetype next = 0;
    bool begun = false;
    bool failed = false;
    QList<VKTSearchScanFound> found;
};

// Searches one entity with the state's expression; false when the engine gave up on a match.
bool searchScanEntity(const SearchScanState &state, Platform::ManagedObject &entity,
                      QList<VKTSearchScanHit> &hits)
{
    const Platform::RegularExpression &expression = *state.expression;
    const unsigned context = state.context;
    const unsigned extension = state.extension;
    if (state.settings.elementsType & VKTSearchElementsTypeNames) {
        Platform::Error nameError;
        VKTAdditions::vkt_enumerateRangesForRegularExpression(
            searchScanName(entity), &expression, context, extension,
            [&hits](Platform::Range range) {
                hits.append({ VKTSearchResultLocationTypeName, {}, range, nullptr });
            },
            &nameError);
        if (!nameError.isNull())
            return false;
    }
    if (state.settings.elementsType & VKTSearchElementsTypeContents) {
        Platform::Error contentError;
        const SearchScanLocators locators
            = searchScanContentLocators(entity, expression, context, extension, &contentError);
        if (!contentError.isNull())
            return false;
        if (locators) {
            for (const auto &locator : *locators)
                hits.append({ VKTSearchResultLocationTypeContents, {}, {}, locator });
        }
    }
    if ((state.settings.elementsType & VKTSearchElementsTypeComments)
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

using SearchScanStep = VKTSearchScanRun::Step;

// Ends the run as failed: no results.
SearchScanStep searchScanFail(SearchScanState &state, VKTProgressMonitor *monitor)
{
    state.failed = true;
    state.found.clear();
    if (monitor)
        monitor->endTask();
    return SearchScanStep::Failed;
}

// Searches the state's next entities of the \a count that \a entityAt gives (none for one to
// skip) until the slice's time is up (after at least one entity) or all are searched.
SearchScanStep searchScanSlice(SearchScanState &state, qsizetype count,
                               const std::function<Platform::ManagedObject *(qsizetype)> &entityAt,
                               std::chrono::nanoseconds budget)
{
    QElapsedTimer elapsed;
    elapsed.start();
    VKTProgressMonitor *monitor = VKTProgressMonitor::currentProgressMonitor();
    // Each entity opens, advances and closes a few tasks: they reach the monitor's queue
    // together, a few times a slice.
    const VKTProgressMonitorBatch progressBatch(monitor, std::chrono::milliseconds(20));
    if (state.failed)
        return SearchScanStep::Failed;
    if (!state.begun) {
        state.begun = true;
        Platform::RegularExpression::Options options
            = Platform::RegularExpression::AnchorsMatchLines;
        if (state.settings.ignoreCase)
            options |= Platform::RegularExpression::CaseInsensitive;
        const QString pattern = state.settings.useGrep
            ? state.settings.searchString
            : Platform::RegularExpression::escapedPattern(state.settings.searchString);
        Platform::Error error;
        state.expression.emplace(pattern, options, &error);
        if (!state.expression->isValid()) {
            TAVREL_LOG(lcInterface, Warning).noquote()
                << u"Unable to create regular expression: \"%1\", Error: %2"_s.arg(
                       state.settings.searchString, error.localizedDescription());
            state.failed = true;
            state.found.clear();
            return SearchScanStep::Failed;
        }
        state.context = searchScanUnit(state.settings.contextType);
        state.extension = searchScanUnit(state.settings.extendType);
        if (monitor)
            monitor->beginTask(quint64(count));
    }

    // The slowest entity of this slice so far: the next one is started only when one as slow
    // still fits into the slice.
    qint64 slowest = -1;
    const auto cancelled = [monitor] { return monitor && monitor->isCancelled(); };
    while (state.next < count) {
        if (cancelled())
            break;
        const qint64 before = elapsed.nsecsElapsed();
        if (slowest >= 0 && before + slowest > budget.count())
            return SearchScanStep::More;
        if (Platform::ManagedObject *entity = entityAt(state.next++)) {
            QList<VKTSearchScanHit> hits;
            // The engine has logged a match it gave up on; the run ends as for a pattern that
            // does not compile, since the hits found so far are not all there are.
            if (!searchScanEntity(state, *entity, hits))
                return searchScanFail(state, monitor);
            if (!hits.isEmpty())
                state.found.append({ entity->objectID(), std::move(hits) });
        }
        if (cancelled())
            break;
        if (monitor)
            monitor->updateTask(1);
        slowest = std::max(slowest, elapsed.nsecsElapsed() - before);
    }
    if (monitor)
        monitor->endTask();
    return SearchScanStep::Done;
}

} // namespace

bool VKTSearchScan::scan(const VKTSearchScanSettings &settings,
                         const QList<Platform::ManagedObject *> &entities,
                         QList<VKTSearchScanFound> &found)
{
    SearchScanState state;
    state.settings = settings;
    state.found = std::move(found);
    const SearchScanStep step = searchScanSlice(
        state, entities.size(), [&entities](qsizetype i) { return entities.at(i); },
        std::chrono::nanoseconds::max());
    found = std::move(state.found);
    return step != SearchScanStep::Failed;
}

struct VKTSearchScanRun::Data
{
    SearchScanState state;
    QList<Platform::ObjectID> entities;
    std::shared_ptr<VKTModel::ContextCache> cache;
    // The entities before this one are registered in the context (see entityAt()).
    qsizetype registeredUpTo = 0;
    const Platform::ManagedObjectContext *registeredIn = nullptr;

    // The entity \a i in \a context; none when it is gone there. A context that does not hold an
    // object asks its parent for it, on the parent's queue (the main thread, for the children of
    // the main context), and waits: one visit per entity would make the scan wait for the main
    // thread as many times as it has entities. So the entities are first registered as faults a
    // batch at a time, and looking them up then reads them in one visit per batch.
    Platform::ManagedObject *entityAt(Platform::ManagedObjectContext &context, qsizetype i)
    {
        if (registeredIn != &context) {
            registeredIn = &context;
            registeredUpTo = 0;
        }
        if (i >= registeredUpTo) {
            const qsizetype end = std::min(entities.size(), i + RegistrationBatch);
            for (qsizetype j = i; j < end; ++j)
                context.objectWithID(entities.at(j));
            registeredUpTo = end;
        }
        return context.existingObjectWithID(entities.at(i));
    }

    static constexpr qsizetype RegistrationBatch = 256;
};

VKTSearchScanRun::VKTSearchScanRun(VKTSearchScanSettings settings,
                                   QList<Platform::ObjectID> entities,
                                   std::shared_ptr<VKTModel::ContextCache> cache)
    : d(std::make_unique<Data>())
{
    d->state.settings = std::move(settings);
    d->entities = std::move(entities);
    d->cache = std::move(cache);
}

VKTSearchScanRun::~VKTSearchScanRun() = default;

VKTSearchScanRun::Step VKTSearchScanRun::scanSlice(Platform::ManagedObjectContext &context,
                                                   std::chrono::nanoseconds budget)
{
    if (!d->state.begun && d->cache)
        VKTModel::setCache(&context, d->cache);
    return searchScanSlice(
        d->state, d->entities.size(),
        [this, &context](qsizetype i) { return d->entityAt(context, i); }, budget);
}

const QList<VKTSearchScanFound> &VKTSearchScanRun::found() const
{
    return d->state.found;
}

bool VKTSearchScanRun::failed() const
{
    return d->state.failed;
}

namespace {

// Whether a change of the main context may change a table a scan's cache holds. Coding alone
// (quotations, their links to codes, the codes, the layers that hold the quotations and the
// links' relations) changes no document, medium or metadatum, and so no table; any other
// change, a reset among them, may.
bool searchScanChangeMayChangeTables(const Platform::Notification &notification)
{
    if (notification.userInfo.contains(Platform::NSInvalidatedAllObjectsKey))
        return true;
    static const QStringList coding { VKTQuotation::entityName(), VKTTagQuotationLink::entityName(),
                                      VKTTag::entityName(), VKTLayer::entityName(),
                                      VKTRelation::entityName() };
    const auto isCoding = [](const Platform::EntityDescription *entity) {
        for (; entity; entity = entity->superentity())
            if (coding.contains(entity->name()))
                return true;
        return false;
    };
    for (const QString &key : { Platform::NSInsertedObjectsKey, Platform::NSUpdatedObjectsKey,
                                Platform::NSDeletedObjectsKey, Platform::NSRefreshedObjectsKey }) {
        for (Platform::ManagedObject *object : Platform::objectsInNotification(notification, key))
            if (!object || !isCoding(&object->entity()))
                return true;
    }
    return false;
}

} // namespace

struct VKTSearchScanCache::Data
{
    std::shared_ptr<VKTModel::ContextCache> cache;
    const void *observed = nullptr;
    quint64 observer = 0;
};

VKTSearchScanCache::VKTSearchScanCache()
    : d(std::make_shared<Data>())
{ }

VKTSearchScanCache::~VKTSearchScanCache()
{
    if (d->observer)
        Platform::NotificationCenter::defaultCenter().removeObserver(d->observer);
}

std::shared_ptr<VKTModel::ContextCache>
VKTSearchScanCache::cacheFor(const std::shared_ptr<Platform::ManagedObjectContext> &context)
{
    if (context.get() != d->observed) {
        Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
        if (d->observer)
            center.removeObserver(d->observer);
        d->observer = 0;
        d->cache.reset();
        d->observed = context.get();
        if (context) {
            // A change of the main context (an edit, an undo, a merge of a save) other than of
            // coding alone may change a table. A run that took the cache before the change may
            // not have read its documents yet, and its children read them as they are now: it
            // must not find their old tables (kept under their object IDs), so the cache is
            // emptied as well as dropped.
            const std::weak_ptr<Data> data = d;
            d->observer = center.addObserver(
                Platform::NSManagedObjectContextObjectsDidChangeNotification, context.get(),
                [data](const Platform::Notification &notification) {
                    const auto held = data.lock();
                    if (!held || !held->cache || !searchScanChangeMayChangeTables(notification))
                        return;
                    held->cache->removeAll();
                    held->cache.reset();
                });
        }
    }
    if (!context)
        return nullptr;
    // Changes made in this event-loop turn would be reported only once it ends, after the scan
    // has taken the cache: they are reported now, so that their notification drops it first.
    context->processPendingChanges();
    if (!d->cache) {
        d->cache = std::make_shared<VKTModel::ContextCache>();
        // Tables are entered at the size of their stored archives: a project's texts up to about
        // that much stay decoded between two searches.
        d->cache->setTotalCostLimit(qint64(256) << 20);
    }
    return d->cache;
}

/*
 * Runs a search as a snapshot, a series of background slices and a delivery. findResults() copies
 * settings and object IDs into a shared VKTSearchScanRun, which the slices advance and the
 * completion reads, so the slices never touch the worker itself. searchWorkerDeliver() then turns
 * the IDs found into objects of the project's context. The completion reaches the worker only
 * through the cell m_self, and the stored results are accessed under m_resultsMutex.
 */
#include "InterfaceUI/Search/VKTSearchWorker.h"

#include "ActionsUI/VKTBackgroundWorker.h"
#include "Interface/Search/VKTSearchScan.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "ProjectController/VKTProjectController.h"

#include <QMutexLocker>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

using SearchWorkerFound = VKTSearchScanFound;
using SearchWorkerHit = VKTSearchScanHit;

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
            // A comment hit needs its comment as well as its entity; if the comment is gone, only
            // this hit is dropped and the entity's others remain.
            if (hit.type == VKTSearchResultLocationTypeComment) {
                comment = dynamic_cast<VKTComment *>(context.existingObjectWithID(hit.comment));
                if (!comment)
                    continue;
            }
            locations.append({ hit.type, entity, comment, hit.range, hit.locator });
        }
        // Keeps the rule that a delivered result has at least one location, even when all hits of
        // an entity were in deleted comments.
        if (!locations.isEmpty())
            results.append({ entity, std::move(locations) });
    }
    return results;
}

} // namespace

// m_self is a shared cell holding this pointer; runs keep only a weak reference to it. The
// controller is held weakly too, so findResults() has to lock it anew each time.
VKTSearchWorker::VKTSearchWorker(const std::shared_ptr<VKTProjectController> &projectController)
    : m_projectController(projectController)
    , m_self(std::make_shared<VKTSearchWorker *>(this))
    , m_sharedCache(std::make_unique<VKTSearchScanCache>())
{
    TAVREL_PARAMETER_ASSERT(projectController);
    m_backgroundWorker = VKTBackgroundWorker::make(u"Auto Coding Window Controller"_s);
    m_backgroundWorker->setProjectController(projectController);
}

// Cleared before the members are destroyed, so a completion that has already locked the cell reads
// null instead of a dangling pointer.
VKTSearchWorker::~VKTSearchWorker()
{
    *m_self = nullptr;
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

// Copied for the getter first, then moved on to the background worker; in the other order the
// getter would be left with a moved-from function. The two setters below do the same.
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
    // Also passes on null once the project is gone.
    if (m_backgroundWorker->projectController() != controller)
        m_backgroundWorker->setProjectController(controller);

    if (m_searchString.isEmpty()) {
        // Cancelled before the results are cleared, and the results cleared before the completion
        // runs, so that results() agrees with the empty list it receives.
        m_backgroundWorker->cancel();
        m_lastSearchFailed = false;
        setResults({});
        if (completion)
            completion({});
        return;
    }

    VKTSearchScanSettings settings;
    settings.searchString = m_searchString;
    settings.ignoreCase = m_ignoreCase;
    settings.useGrep = m_useGrep;
    settings.contextType = m_contextType;
    settings.extendType = m_extendType;
    settings.elementsType = m_elementsType;
    QList<Platform::ObjectID> entities;
    // Null entries are left out. IDs are taken because the slices work in another context, where
    // the main context's objects must not be used.
    for (Platform::ManagedObject *entity : std::as_const(m_entities)) {
        if (entity)
            entities.append(entity->objectID());
    }
    // Read and written by the slices, one after the other; read by the completion, which runs
    // only after the last slice returned.
    auto run = std::make_shared<VKTSearchScanRun>(
        std::move(settings), std::move(entities),
        m_sharedCache->cacheFor(controller ? controller->managedObjectContext() : nullptr));
    // Copied, like the settings, so that setSliceDuration() affects the next search and not this
    // one.
    const std::chrono::nanoseconds budget = m_sliceDuration;
    const std::weak_ptr<VKTSearchWorker *> self = m_self;
    m_backgroundWorker->performSlices(
        [run, budget](Platform::ManagedObjectContext &projectChild,
                      Platform::ManagedObjectContext &) {
            // True asks for another slice; any step other than More ends the run.
            return run->scanSlice(projectChild, budget) == VKTSearchScanRun::Step::More;
        },
        [self, run, completion = std::move(completion)](
            const std::shared_ptr<Platform::ManagedObjectContext> &projectContext,
            const std::shared_ptr<Platform::ManagedObjectContext> &) {
            // Without a worker or a project context the run ends silently: no results are stored
            // and the caller's completion is not called.
            const auto worker = self.lock();
            if (!worker || !*worker || !projectContext)
                return;
            const Results results = searchWorkerDeliver(run->found(), *projectContext);
            (*worker)->m_lastSearchFailed = run->failed();
            (*worker)->setResults(results);
            // Called last, with the local list, after the failure flag and results are stored: it
            // can read both, and nothing here uses the worker after it.
            if (completion)
                completion(results);
        });
}

std::shared_ptr<Platform::Cache<QString, QVariant>> VKTSearchWorker::sharedCache()
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    return controller ? m_sharedCache->cacheFor(controller->managedObjectContext()) : nullptr;
}

void VKTSearchWorker::cancel()
{
    m_backgroundWorker->cancel();
}

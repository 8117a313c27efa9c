#include "ActionsUI/VKTBackgroundWorker.h"

#include "ActionsUI/ActionsUILogging.h"

#include "Common/VKTProgressMonitor.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/NSError+VKTModel.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Operation.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectController/VKTProjectController.h"

#include <QScopeGuard>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr Platform::Clock::Duration progressInterval = 100ms;
constexpr Platform::Clock::Duration completionDelay = 10ms;

// Permanent IDs for the inserted objects of a main context, on its queue.
bool obtainPermanentIDs(Platform::ManagedObjectContext &context, Platform::Error *error)
{
    return VKTModel::performBlockAndWait(
        &context,
        [&context](Platform::Error *blockError) {
            return VKTModel::obtainPermanentIDsForInsertedObjects(&context, blockError);
        },
        error);
}

std::shared_ptr<VKTManagedObjectContext>
makeChild(const std::shared_ptr<Platform::ManagedObjectContext> &parent, const QString &name)
{
    auto child = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    child->setParentContext(parent);
    child->performAndWait([&] {
        child->setName(name);
        child->setUndoManager(nullptr);
    });
    return child;
}

} // namespace

std::shared_ptr<VKTBackgroundWorker> VKTBackgroundWorker::make(const QString &name)
{
    TAVREL_ASSERT(!name.isEmpty(), Platform::invalidParameterMessage("name.length > 0"));
    return std::shared_ptr<VKTBackgroundWorker>(new VKTBackgroundWorker(name));
}

VKTBackgroundWorker::VKTBackgroundWorker(const QString &name)
    : m_name(name)
{ }

VKTBackgroundWorker::~VKTBackgroundWorker()
{
    stopProgressTimer();
    for (const auto &monitor : std::as_const(m_runMonitors))
        monitor->cancel();
    for (const auto &operation : std::as_const(m_currentOperations))
        operation->cancel();
}

void VKTBackgroundWorker::stopProgressTimer()
{
    if (m_progressTimer)
        m_progressTimer->invalidate();
    m_progressTimer.reset();
}

void VKTBackgroundWorker::performBlock(Work work, Completion completion)
{
    TAVREL_PARAMETER_ASSERT(work);
    performSlices(
        [work = std::move(work)](Platform::ManagedObjectContext &projectChild,
                                 Platform::ManagedObjectContext &libraryChild) {
            work(projectChild, libraryChild);
            return false;
        },
        std::move(completion));
}

void VKTBackgroundWorker::performSlices(SliceWork work, Completion completion)
{
    TAVREL_PARAMETER_ASSERT(work);
    if (m_cancelPreviousOperations) {
        stopProgressTimer();
        for (const auto &earlier : std::as_const(m_runMonitors))
            earlier->cancel();
        m_runMonitors.clear();
        m_currentMonitor.reset();
        for (const auto &operation : std::as_const(m_currentOperations))
            operation->cancel();
        m_currentOperations.clear();
    }

    const std::shared_ptr<VKTProjectController> controller = m_projectController.lock();
    TAVREL_SOFT_ASSERT_MSG(controller, u"Expected project controller"_s, return );
    const std::shared_ptr<Platform::ManagedObjectContext> projectContext
        = controller->managedObjectContext();
    TAVREL_SOFT_ASSERT_MSG(projectContext, u"Missing project context"_s, return );
    const std::shared_ptr<Platform::ManagedObjectContext> libraryContext
        = VKTModel::libraryManagedObjectContext(projectContext.get());
    TAVREL_SOFT_ASSERT_MSG(libraryContext, u"Missing library context"_s, return );

    // The children see the objects inserted since the last save by their permanent IDs.
    Platform::Error error;
    if (!obtainPermanentIDs(*projectContext, &error)
        || !obtainPermanentIDs(*libraryContext, &error)) {
        if (const auto library = VKTProjectLibraryController::sharedProjectLibraryController())
            library->presentError(VKTModel::safeError(error));
        return;
    }

    QUrl dataURL;
    libraryContext->performAndWait([&] { dataURL = VKTModel::dataURL(libraryContext.get()); });
    TAVREL_ASSERT(!dataURL.isEmpty(), u"Missing data URL"_s);
    const auto libraryChild = makeChild(libraryContext, u"Library Child Context of "_s + m_name);
    libraryChild->performAndWait([&] { VKTModel::setDataURL(libraryChild.get(), dataURL); });
    const auto projectChild = makeChild(projectContext, u"Project Child Context of "_s + m_name);
    projectChild->performAndWait(
        [&] { VKTModel::setLibraryManagedObjectContext(projectChild.get(), libraryChild); });

    if (m_onStart)
        m_onStart();

    const auto monitor = std::make_shared<VKTProgressMonitor>();
    if (m_onProgress) {
        stopProgressTimer();
        m_progressTimer = Platform::Timer::make(
            progressInterval, true,
            Platform::Timer::weakly<VKTBackgroundWorker>(
                weak_from_this(), [monitor](VKTBackgroundWorker &worker, Platform::Timer &) {
                    if (worker.m_onProgress)
                        worker.m_onProgress(*monitor);
                }));
        Platform::RunLoop::main().addTimer(
            m_progressTimer, Platform::RunLoopMode::Default | Platform::RunLoopMode::ModalPanel);
    }

    const std::weak_ptr<VKTBackgroundWorker> weakWorker = weak_from_this();
    const QString name = m_name;
    // The queue outlives every operation on it (it waits for the running ones when it goes), so
    // a slice may add the next one to it.
    Platform::OperationQueue *queue = &controller->backgroundOperationQueue();
    // The first operation names the run; it knows itself weakly, as the queue keeps it alive
    // while it runs.
    auto self = std::make_shared<std::weak_ptr<Platform::Operation>>();
    // One slice: the work inside both children, then either the next slice or the end of the run.
    auto slice = std::make_shared<std::function<void(const Platform::Operation &)>>();
    const std::shared_ptr<std::atomic<int>> working = m_working;
    *slice = [=, weakSlice = std::weak_ptr(slice)](const Platform::Operation &running) {
        // Counted before the check: a cancelAndWait() that finds none working has cancelled
        // before any slice that starts later looks.
        working->fetch_add(1);

        const auto notWorking = qScopeGuard([&working] { working->fetch_sub(1); });
        if (running.isCancelled() || monitor->isCancelled())
            return;
        bool more = false;
        // An exception of the work must not end the queue's thread: it is logged, and the run
        // ends like one whose work reported its own failure. The children stop observing on
        // every way out of the last slice.
        try {
            libraryChild->performAndWait([&] {
                projectChild->performAndWait([&] {
                    const auto stop = qScopeGuard([&] {
                        if (more && !monitor->isCancelled())
                            return;
                        VKTModel::stopObservationsIfNecessary(projectChild.get());
                        VKTModel::stopObservationsIfNecessary(libraryChild.get());
                    });
                    monitor->performBlock([&] { more = work(*projectChild, *libraryChild); });
                });
            });
        } catch (const Platform::InternalInconsistency &failure) {
            more = false;
            TAVREL_LOG(lcActionsUI, Warning).noquote()
                << u"Background work of %1 failed: %2"_s.arg(name, failure.reason());
        } catch (const std::exception &failure) {
            more = false;
            TAVREL_LOG(lcActionsUI, Warning).noquote() << u"Background work of %1 failed: %2"_s.arg(
                name, QString::fromUtf8(failure.what()));
        } catch (...) {
            more = false;
            TAVREL_LOG(lcActionsUI, Warning).noquote()
                << u"Background work of %1 failed with an unknown exception"_s.arg(name);
        }
        if (more) {
            // A cancelled run simply stops here: its end was reported when it was cancelled.
            if (monitor->isCancelled())
                return;
            if (const auto next = weakSlice.lock()) {
                queue->addOperation(Platform::Operation::make(
                    [next](const Platform::Operation &nextRunning) { (*next)(nextRunning); }));
                return;
            }
        }
        const std::shared_ptr<Platform::Operation> finished = self->lock();
        Platform::OperationQueue::mainQueue().addOperationWithBlock([=] {
            if (const auto worker = weakWorker.lock())
                worker->runEnded(finished, monitor, completion, projectContext, libraryContext);
        });
    };
    // The operations of the run hold the slice; the slice holds itself only weakly.
    auto operation = Platform::Operation::make(
        [slice](const Platform::Operation &running) { (*slice)(running); });
    *self = operation;
    controller->backgroundOperationQueue().addOperation(operation);
    m_currentOperations.append(operation);
    m_runMonitors.append(monitor);
    m_currentMonitor = monitor;
}

void VKTBackgroundWorker::runEnded(
    const std::shared_ptr<Platform::Operation> &operation,
    const std::shared_ptr<VKTProgressMonitor> &monitor, const Completion &completion,
    const std::shared_ptr<Platform::ManagedObjectContext> &projectContext,
    const std::shared_ptr<Platform::ManagedObjectContext> &libraryContext)
{
    if (monitor->isCancelled())
        return;
    m_runMonitors.removeAll(monitor);
    m_currentOperations.removeAll(operation);
    if (monitor == m_currentMonitor) {
        finish();
    } else {
        // An earlier run of a worker that keeps its runs: the newest one is still queued or
        // working, and its monitor, progress and finish stay its own.
        monitor->cancel();
    }
    if (!completion)
        return;
    // A cancel() while the completion waits for its turn ends this run too.
    const std::weak_ptr<VKTBackgroundWorker> weakWorker = weak_from_this();
    const quint64 cancellations = m_cancellations;
    Platform::Timer::schedule(
        completionDelay, false,
        [weakWorker, cancellations, completion, projectContext, libraryContext](Platform::Timer &) {
            if (const auto worker = weakWorker.lock();
                worker && worker->m_cancellations != cancellations)
                return;
            completion(projectContext, libraryContext);
        });
}

void VKTBackgroundWorker::finish()
{
    stopProgressTimer();
    if (m_currentMonitor)
        m_currentMonitor->cancel();
    if (m_onFinish)
        m_onFinish();
}

void VKTBackgroundWorker::cancel()
{
    ++m_cancellations;
    finish();
    // Every unfinished run, also the earlier ones a worker that keeps its runs still has.
    for (const auto &monitor : std::as_const(m_runMonitors))
        monitor->cancel();
    m_runMonitors.clear();
    for (const auto &operation : std::as_const(m_currentOperations))
        operation->cancel();
    m_currentOperations.clear();
}

void VKTBackgroundWorker::cancelAndWait()
{
    const QList<std::shared_ptr<Platform::Operation>> operations = m_currentOperations;
    cancel();
    // The runs' first operations leave the queue (one not started finishes once a thread takes
    // it), and no later slice is working.
    const auto stopped = [&] {
        return m_working->load() == 0
            && std::all_of(operations.cbegin(), operations.cend(),
                           [](const auto &operation) { return operation->isFinished(); });
    };
    while (!stopped())
        Platform::RunLoop::main().runOnceWithoutUserInputFor(Platform::RunLoopMode::Default, 10ms);
}

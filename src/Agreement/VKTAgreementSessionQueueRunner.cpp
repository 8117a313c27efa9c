/*
 * Runs one piece of background work at a time and reports its end on the main thread. start() ends
 * the run before it, makes a child context, keeps a new Run in m_current and queues the work; the
 * queue block then posts a main-thread block that finishes the run and calls its completion. The
 * Run is shared with those blocks, and m_current tells a late one whether its run is still the
 * current one.
 */
#include "Agreement/VKTAgreementSessionQueueRunner.h"

#include "Agreement/AgreementLogging.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <atomic>
#include <chrono>

struct VKTAgreementSessionQueueRunner::Run
{
    Callbacks callbacks;
    std::function<void()> completion;
    std::shared_ptr<VKTProgressMonitor> monitor = std::make_shared<VKTProgressMonitor>();
    std::shared_ptr<Platform::Timer> timer;
    // Written on the main thread and read on the queue's thread, hence atomic; finished is touched
    // on the main thread alone and can be a plain bool.
    std::atomic<bool> cancelled { false };
    bool finished = false;
};

VKTAgreementSessionQueueRunner::VKTAgreementSessionQueueRunner(
    std::shared_ptr<Platform::ManagedObjectContext> mainContext, Platform::OperationQueue &queue)
    : m_main(std::move(mainContext))
    , m_queue(queue)
{
    TAVREL_PARAMETER_ASSERT(m_main);
}

VKTAgreementSessionQueueRunner::~VKTAgreementSessionQueueRunner()
{
    cancel();
}

void VKTAgreementSessionQueueRunner::finishRun(const std::shared_ptr<Run> &run)
{
    if (run->finished)
        return;
    run->finished = true;
    if (run->timer)
        run->timer->invalidate();
    if (run->callbacks.onFinish)
        run->callbacks.onFinish();
}

void VKTAgreementSessionQueueRunner::cancel()
{
    if (!m_current)
        return;
    // m_current is emptied before onFinish is called, so an onFinish that calls cancel() or
    // start() finds no run to end a second time.
    const std::shared_ptr<Run> run = std::exchange(m_current, nullptr);
    run->cancelled = true;
    run->monitor->cancel();
    finishRun(run);
}

void VKTAgreementSessionQueueRunner::start(const QString &name, Work work,
                                           std::function<void()> completion, Callbacks callbacks)
{
    cancel();
    // The child sees the objects inserted since the last save by their permanent IDs.
    Platform::Error error;
    if (!VKTModel::obtainPermanentIDsForInsertedObjects(m_main.get(), &error)) {
        TAVREL_LOG(lcAgreement, Warning).noquote()
            << QStringLiteral("Cannot start %1: %2").arg(name, error.localizedDescription());
        // No callback and no completion is called on this path, though the run before has already
        // been cancelled.
        return;
    }
    auto child = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    child->setParentContext(m_main);
    child->performAndWait([&] {
        child->setName(QStringLiteral("Project Child Context of ") + name);
        child->setUndoManager(nullptr);
    });

    auto run = std::make_shared<Run>();
    run->callbacks = std::move(callbacks);
    run->completion = std::move(completion);
    m_current = run;
    if (run->callbacks.onStart)
        run->callbacks.onStart();
    if (run->callbacks.onProgress) {
        // The run owns the timer, so a strong capture in the timer's block would tie the two into
        // a cycle.
        const std::weak_ptr<Run> weakRun = run;
        run->timer = Platform::Timer::schedule(
            std::chrono::milliseconds(100), true, [weakRun](Platform::Timer &) {
                if (const auto run = weakRun.lock())
                    if (!run->finished)
                        run->callbacks.onProgress(run->monitor->progressPercent());
            });
    }
    // The queue block uses run, child and work alone; the runner itself is first used on the main
    // thread, after alive has been checked there.
    const std::weak_ptr<bool> alive = m_alive;
    m_queue.addOperationWithBlock([this, alive, run, child, work]() {
        if (!run->cancelled)
            child->performAndWait([&] { run->monitor->performBlock([&] { work(*child); }); });
        Platform::DispatchQueue::main().async([this, alive, run]() {
            // A cancelled run (or one whose runner has gone) was finished at its cancellation.
            if (alive.expired() || run->cancelled || m_current != run)
                return;
            // Cleared first, so an onFinish that starts a new run does not cancel this one, and
            // this completion still follows.
            m_current.reset();
            finishRun(run);
            if (run->completion)
                run->completion();
        });
    });
}

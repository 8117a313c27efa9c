#include "AgreementUI/VKTAgreementSessionWorkerRunner.h"

#include "ActionsUI/VKTBackgroundWorker.h"
#include "Common/VKTProgressMonitor.h"

struct VKTAgreementSessionWorkerRunner::Run
{
    Callbacks callbacks;
    bool finished = false;
    bool cancelled = false;
};

VKTAgreementSessionWorkerRunner::VKTAgreementSessionWorkerRunner(
    const std::shared_ptr<VKTProjectController> &projectController)
    : m_worker(VKTBackgroundWorker::make(QStringLiteral("Intercoder Agreement")))
{
    m_worker->setProjectController(projectController);
}

VKTAgreementSessionWorkerRunner::~VKTAgreementSessionWorkerRunner()
{
    cancel();
}

void VKTAgreementSessionWorkerRunner::start(const QString &, Work work,
                                            std::function<void()> completion, Callbacks callbacks)
{
    cancel();
    auto run = std::make_shared<Run>();
    run->callbacks = std::move(callbacks);
    m_current = run;
    // The worker's hooks belong to the newest run; an earlier one has finished by now.
    m_worker->setOnStart([run] {
        if (run->callbacks.onStart)
            run->callbacks.onStart();
    });
    m_worker->setOnProgress([run](VKTProgressMonitor &monitor) {
        if (!run->finished && run->callbacks.onProgress)
            run->callbacks.onProgress(monitor.progressPercent());
    });
    m_worker->setOnFinish([run] {
        if (run->finished)
            return;
        run->finished = true;
        if (run->callbacks.onFinish)
            run->callbacks.onFinish();
    });
    m_worker->performBlock(
        [work = std::move(work)](Platform::ManagedObjectContext &projectChild,
                                 Platform::ManagedObjectContext &) { work(projectChild); },
        [run, completion = std::move(completion)](
            const std::shared_ptr<Platform::ManagedObjectContext> &,
            const std::shared_ptr<Platform::ManagedObjectContext> &) {
            // A run cancelled after its work ended still had its completion scheduled.
            if (!run->cancelled && completion)
                completion();
        });
}

void VKTAgreementSessionWorkerRunner::cancel()
{
    const std::shared_ptr<Run> run = std::exchange(m_current, nullptr);
    if (!run)
        return;
    run->cancelled = true;
    if (!run->finished) {
        m_worker->cancel();
        // The worker's finish reached this run's onFinish; a worker that had nothing running
        // did not.
        if (!run->finished) {
            run->finished = true;
            if (run->callbacks.onFinish)
                run->callbacks.onFinish();
        }
    }
}

#pragma once

#include "Agreement/VKTAgreementSessionRunner.h"

#include <memory>

class VKTBackgroundWorker;
class VKTProjectController;

/*!
    \brief The agreement session's runner over a background worker of the project: each run's
    work gets the worker's project child context (its monitor current), onStart, onProgress
    (every 0.1 s, the monitor's progress), onFinish and the completion run on the main thread.

    start() cancels the run before it, whose onFinish is then called once and whose completion
    never runs; cancel() does the same for the current run. A run the worker cannot start (no
    project, no permanent IDs) delivers nothing.

    \note Main thread, except the work.
*/
class VKTAgreementSessionWorkerRunner : public VKTAgreementSessionRunner
{
public:
    explicit VKTAgreementSessionWorkerRunner(
        const std::shared_ptr<VKTProjectController> &projectController);
    ~VKTAgreementSessionWorkerRunner() override;

    void start(const QString &name, Work work, std::function<void()> completion,
               Callbacks callbacks) override;
    void cancel() override;

    const std::shared_ptr<VKTBackgroundWorker> &worker() const { return m_worker; }

private:
    struct Run;

    std::shared_ptr<VKTBackgroundWorker> m_worker;
    std::shared_ptr<Run> m_current;
};

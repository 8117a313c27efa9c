#pragma once

#include "Agreement/VKTAgreementSessionRunner.h"

#include <memory>

namespace Platform {
class OperationQueue;
class Timer;
} // namespace Platform
class VKTProgressMonitor;

/*!
    \brief The session runner over an operation queue (the project controller's background
    queue): each run's work runs there in a private child of the main context, made on the main
    thread after the main context's inserted objects got permanent IDs, with a progress monitor
    of its own current; onProgress every 0.1 s from a main-run-loop timer; the completion is
    posted to the main thread and skipped when the run was cancelled meanwhile.

    \note Main thread, except the work. The queue must outlive the runner's runs.
*/
class VKTAgreementSessionQueueRunner : public VKTAgreementSessionRunner
{
public:
    VKTAgreementSessionQueueRunner(std::shared_ptr<Platform::ManagedObjectContext> mainContext,
                                   Platform::OperationQueue &queue);
    ~VKTAgreementSessionQueueRunner() override;

    void start(const QString &name, Work work, std::function<void()> completion,
               Callbacks callbacks) override;
    void cancel() override;

private:
    struct Run;
    void finishRun(const std::shared_ptr<Run> &run);

    std::shared_ptr<Platform::ManagedObjectContext> m_main;
    Platform::OperationQueue &m_queue;
    std::shared_ptr<Run> m_current;
    // Main-thread steps of runs that outlive the runner check it first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

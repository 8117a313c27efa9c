#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace Platform {
class ManagedObjectContext;
class Operation;
class Timer;
} // namespace Platform
class VKTProgressMonitor;
class VKTProjectController;

/*!
    \brief Runs read-only computations of a view of an open project on the project's background
    queue, in two private child contexts made for each run, and hands the result back on the main
    thread.

    A run reads through a project child and a library child (named "Project Child Context of " and
    "Library Child Context of " followed by the worker's name) with its own progress monitor
    current; nothing is saved, and the children go with the run. By default a new run cancels the
    runs still queued (they never start) and asks the running one to stop (its monitor is
    cancelled; the work polls it). A run may also be done in slices (performSlices()), each an
    operation of its own, so that a long computation does not hold the queue. onStart is called when
   a run is handed to the queue, onProgress every 0.1 s while it is in progress, onFinish when it
   ends or is cancelled, then the completion (0.01 s later) with the main contexts, unless the run
   was cancelled.

    A worker that does not cancel earlier runs (cancelPreviousOperations() false) completes every
    run in turn: the end of an earlier run leaves the newest run's monitor, progress timer and
    onFinish alone, so the newest run is not taken for cancelled and still completes.

    The worker never waits: the work runs on the background thread inside the children's queues,
    and the main-thread step at the end is queued, not awaited. Its operations hold it weakly, so
    a worker may go away with runs outstanding; their completions are then skipped.

    \note Main thread, except the work. Held by std::shared_ptr.
*/
class VKTBackgroundWorker : public std::enable_shared_from_this<VKTBackgroundWorker>
{
public:
    using Work = std::function<void(Platform::ManagedObjectContext &projectChild,
                                    Platform::ManagedObjectContext &libraryChild)>;
    // One slice of a run done in slices: true while more remains, and the next slice is then
    // queued behind whatever else waits on the project's queue.
    using SliceWork = std::function<bool(Platform::ManagedObjectContext &projectChild,
                                         Platform::ManagedObjectContext &libraryChild)>;
    using Completion = std::function<void(
        const std::shared_ptr<Platform::ManagedObjectContext> &projectContext,
        const std::shared_ptr<Platform::ManagedObjectContext> &libraryContext)>;

    // Hard assertion "Invalid parameter not satisfying: name.length > 0" for an empty name.
    [[nodiscard]] static std::shared_ptr<VKTBackgroundWorker> make(const QString &name);
    ~VKTBackgroundWorker();
    VKTBackgroundWorker(const VKTBackgroundWorker &) = delete;
    VKTBackgroundWorker &operator=(const VKTBackgroundWorker &) = delete;

    // Starts a run and returns at once. A worker without a project controller, or a project
    // without its main context or library context, is a soft assertion and starts nothing; when
    // permanent IDs cannot be obtained in a main context the error is presented and nothing starts.
    void performBlock(Work work, Completion completion = {});
    // As performBlock(), for work done in slices: each slice is an operation of its own on the
    // project's queue, and the next one is added when the slice before it asks for more, so the
    // operations other callers add meanwhile (an action's steps) run between two slices. All
    // slices of a run share its children and monitor; the run ends (onFinish, the completion)
    // after its last slice. A cancelled run queues no further slice.
    void performSlices(SliceWork work, Completion completion = {});
    // Ends the newest run as cancelled (onFinish is called) and cancels every unfinished run:
    // none of them completes, also one that has ended and whose completion has not been
    // handed over yet.
    void cancel();
    // As cancel(), then waits until no work of this worker's runs is left running, the main
    // loop turning meanwhile without user input (the work may wait for a main-thread context).
    // For an owner that lets go of the project next: the queue's own wait when the project goes
    // may not turn the loop.
    void cancelAndWait();
    // Stops the progress timer, cancels the newest run's monitor and calls onFinish.
    void finish();

    QString name() const { return m_name; }
    std::shared_ptr<VKTProjectController> projectController() const
    {
        return m_projectController.lock();
    }
    void setProjectController(const std::shared_ptr<VKTProjectController> &controller)
    {
        m_projectController = controller;
    }
    bool cancelPreviousOperations() const { return m_cancelPreviousOperations; }
    void setCancelPreviousOperations(bool cancel) { m_cancelPreviousOperations = cancel; }
    void setOnStart(std::function<void()> onStart) { m_onStart = std::move(onStart); }
    void setOnProgress(std::function<void(VKTProgressMonitor &)> onProgress)
    {
        m_onProgress = std::move(onProgress);
    }
    void setOnFinish(std::function<void()> onFinish) { m_onFinish = std::move(onFinish); }
    const QList<std::shared_ptr<Platform::Operation>> &currentOperations() const
    {
        return m_currentOperations;
    }
    std::shared_ptr<VKTProgressMonitor> currentMonitor() const { return m_currentMonitor; }
    std::shared_ptr<Platform::Timer> progressTimer() const { return m_progressTimer; }

private:
    explicit VKTBackgroundWorker(const QString &name);
    void stopProgressTimer();
    void runEnded(const std::shared_ptr<Platform::Operation> &operation,
                  const std::shared_ptr<VKTProgressMonitor> &monitor, const Completion &completion,
                  const std::shared_ptr<Platform::ManagedObjectContext> &projectContext,
                  const std::shared_ptr<Platform::ManagedObjectContext> &libraryContext);

    const QString m_name;
    std::weak_ptr<VKTProjectController> m_projectController;
    bool m_cancelPreviousOperations = true;
    std::function<void()> m_onStart;
    std::function<void(VKTProgressMonitor &)> m_onProgress;
    std::function<void()> m_onFinish;
    QList<std::shared_ptr<Platform::Operation>> m_currentOperations;
    std::shared_ptr<VKTProgressMonitor> m_currentMonitor;
    // The monitors of the unfinished runs, oldest first (the newest is m_currentMonitor).
    QList<std::shared_ptr<VKTProgressMonitor>> m_runMonitors;
    std::shared_ptr<Platform::Timer> m_progressTimer;
    // Counts cancel(): a completion still waiting for its turn is dropped when it changed.
    quint64 m_cancellations = 0;
    // The slices of this worker's runs that are working now, on whichever thread.
    std::shared_ptr<std::atomic<int>> m_working = std::make_shared<std::atomic<int>>(0);
};

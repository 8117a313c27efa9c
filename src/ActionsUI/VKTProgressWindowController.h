#pragma once

#include "Platform/Foundation/Clock.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class VKTPanel;
class VKTProgressMonitor;
namespace Platform {
class OperationQueue;
class Window;
} // namespace Platform

/*!
    \brief Runs one long callback on a serial background queue while the main thread keeps
    turning, and shows a progress panel (a sheet on a window, or a free panel) only when the
    callback takes longer than 0.4 s.

    The panel shows the task name, a progress bar and a Cancel button, fed by a progress monitor
    made for each run, which is the worker thread's current monitor while the callback runs. While
    a run is in progress the main thread turns its run loop only in the modal-panel mode, in steps
    of at most 0.1 s, so default-mode timers wait; the main dispatch queue still runs. Once shown,
    the panel stays at least 0.5 s; its views are refreshed every 0.2 s, each only when its value
    changed, and the bar never moves back within a run.

    Background code hands callbacks to the main thread with performBlockWithoutProgress (returns at
    once) or performBlockAndWaitWithoutProgress (waits): they run while no panel is in front, the
    panel reappearing afterwards without a new delay. Only a run takes callbacks from the pending
    list: a waiting hand-over with no run in progress is a soft assertion and returns at once
    without running the callback (it would otherwise wait for ever), and callbacks still pending
    when a run ends run before it returns, so no waiter is left blocked.

    The controller neither catches nor reports failures of the callback: an exception of the
    callback is carried to the main thread and rethrown from performBlock once the run has ended.
    An exception of a hand-over is kept apart from the run: a waiting hand-over rethrows it on the
    waiting thread; one of a hand-over that nobody waits for is rethrown from performBlock once the
    run has ended (after the callback's own, which comes first).

    \note Runs start and end on the main thread. Times are read from Platform::Clock::current();
    the rest of the 0.5 s minimum showing is slept through setSleepFunction's function (tests
    advance a manual clock there).
*/
class VKTProgressWindowController : public QObject
{
    Q_OBJECT

public:
    VKTProgressWindowController();
    ~VKTProgressWindowController() override;

    // Created on first use. Main thread.
    static VKTProgressWindowController &sharedInstance();
    // Makes the shared controller the action contexts' user-interaction handler.
    static void installAsUserInteractionHandler();

    // Runs \a block (required) on \a queue (the controller's own when null; at most one operation
    // at a time and not suspended: hard assertions "Operation queue needs to serialized",
    // "Background queue is suspended") and returns once it has returned; shows the panel on
    // \a window (a free panel when null) after 0.4 s unless \a suppressDialog. Main thread; the
    // panel must not be visible.
    void performBlock(const std::function<void()> &block, Platform::Window *window = nullptr,
                      Platform::OperationQueue *queue = nullptr, bool suppressDialog = false);
    // Appends \a block (required) to the pending list; it runs on the main thread at the next
    // opportunity of the run in progress. Any thread.
    void performBlockWithoutProgress(std::function<void()> block);
    // Hands \a block (required) to the main thread and waits until it has run. Not on the main
    // thread ("Method should not be called on main thread").
    void performBlockAndWaitWithoutProgress(const std::function<void()> &block);
    // The Cancel button: sets the run's cancel flag.
    void cancel();

    // Whether a run is in progress. Any thread.
    bool isRunning() const { return m_running; }
    // The monitor of the run in progress; null between runs.
    VKTProgressMonitor *monitor() const { return m_monitor.get(); }

    VKTPanel *window() const { return m_panel.get(); }
    QLabel *textField() const { return m_textField; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    QPushButton *button() const { return m_button; }
    // The bar's value, 0.0 to 1.0.
    double progressValue() const;

    // Copies the monitor's state into the views.
    void updateView();

    using SleepFunction = std::function<void(Platform::Clock::Duration)>;
    void setSleepFunction(SleepFunction sleep) { m_sleep = std::move(sleep); }

private:
    void runModalProgressDialogUsingWindowForSheet(Platform::Window *window);
    void runPendingBlocks(bool throughMonitor);
    std::function<void()> takePendingBlock();
    bool hasPendingBlocks() const;

    std::unique_ptr<VKTPanel> m_panel;
    QLabel *m_imageView = nullptr;
    QLabel *m_textField = nullptr;
    QProgressBar *m_progressIndicator = nullptr;
    QPushButton *m_button = nullptr;
    std::shared_ptr<VKTProgressMonitor> m_monitor;
    std::unique_ptr<Platform::OperationQueue> m_operationQueue;
    std::shared_ptr<std::atomic_bool> m_started;
    std::shared_ptr<std::atomic_bool> m_finished;
    std::atomic_bool m_running { false };
    // The first exception of a hand-over that nobody waits for in the run in progress.
    std::exception_ptr m_handOverFailure;
    mutable QMutex m_pendingMutex;
    QList<std::function<void()>> m_blocksWithoutProgress;
    SleepFunction m_sleep;
};

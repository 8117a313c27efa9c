#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoopMode.h"

#include <functional>
#include <memory>

class QObject;

namespace Platform {

class Timer;

// The result of a modal loop or session: the code given to stopModalWithCode(), one of the
// values below, or for alerts ModalResponseFirstButton plus the index of the chosen button.
using ModalResponse = long;
inline constexpr ModalResponse ModalResponseOK = 1;
inline constexpr ModalResponse ModalResponseCancel = 0;
inline constexpr ModalResponse ModalResponseStop = -1000;
inline constexpr ModalResponse ModalResponseAbort = -1001;
inline constexpr ModalResponse ModalResponseContinue = -1002;
inline constexpr ModalResponse ModalResponseFirstButton = 1000;

/*!
    \brief The main thread's run loop: modes, timers, delayed performs and modal sessions, on
    top of the Qt event loop.

    Qt delivers timer events in every nested event loop, so the modes are kept here: the loop
    keeps a stack of the modes it runs in (runOnce(), modal sessions and loops, ModeScope), and a
    timer only fires while the innermost mode is one of its own. The application's event loop
    outside any of these runs in the default mode. So while a modal panel runs, default-mode
    timers wait; they fire on the first pass after the panel has ended.

    A nested Qt loop that the run loop does not start itself (QDialog::exec(), QMenu::exec(), a
    QEventLoop of some caller) runs in whatever mode is current: wrap it in a ModeScope of the
    mode it stands for, or run the dialog with runModal(), so that default-mode timers wait.

    Work posted with the Qt event loop (posted events, queued calls: the main dispatch queue,
    the main operation queue) is not a timer and runs in every mode.

    Timers use Clock::current(). With a ManualClock the loop never waits in real time: due
    timers fire when the test advances the clock and pumps the event loop.

    \note Everything here runs on the main thread (hard assertion elsewhere), except addTimer()
    and perform(), which may be called from any thread.
*/
class RunLoop
{
public:
    // A modal session begun by beginModalSession(); 0 is never a session.
    using ModalSession = quint64;

    // The run loop of the main thread. The Qt application object must exist.
    static RunLoop &main();

    // The innermost mode the loop runs in; the default mode when nothing else runs.
    RunLoopMode currentMode() const;

    // Schedules \a timer in \a modes (in addition to the modes it already has). An invalid
    // timer is ignored. Any thread.
    void addTimer(const std::shared_ptr<Timer> &timer, RunLoopModes modes);

    // Runs \a work on the main thread on a later pass of the loop in one of \a modes (never
    // inside the caller), after \a delay. Any thread. The returned timer cancels the work when
    // invalidated before it ran.
    std::shared_ptr<Timer> perform(std::function<void()> work,
                                   RunLoopModes modes = CommonRunLoopModes);
    std::shared_ptr<Timer> perform(std::function<void()> work, Clock::Duration delay,
                                   RunLoopModes modes);

    /*!
        Runs the loop once in \a mode: fires the due timers of that mode, then handles the
        pending events, waiting for the first one until \a until at the latest (no waiting with a
        manual clock or when \a until has passed). Returns true.
    */
    bool runOnce(RunLoopMode mode, Clock::TimePoint until);
    bool runOnceFor(RunLoopMode mode, Clock::Duration maxWait)
    {
        return runOnce(mode, Clock::currentTime() + maxWait);
    }
    /*!
        As runOnceFor(), but the window system's user input (keys, mouse) stays queued, in its
        order, for a later pass that takes it: for a wait that shows nothing to interact with.
    */
    bool runOnceWithoutUserInputFor(RunLoopMode mode, Clock::Duration maxWait);

    // Keeps the loop in \a mode for its lifetime: event tracking while a tracking loop follows
    // a mouse drag, the modal-panel mode around a Qt dialog's own exec().
    class ModeScope
    {
    public:
        explicit ModeScope(RunLoopMode mode);
        ~ModeScope();
        ModeScope(const ModeScope &) = delete;
        ModeScope &operator=(const ModeScope &) = delete;
    };

    /*!
        Modal sessions. A session stands for one modal window (\a window may be null); sessions
        nest, and only the innermost one may be run or ended (hard assertion otherwise).

            auto session = runLoop.beginModalSession(panel);
            while (runLoop.runModalSession(session) == Platform::ModalResponseContinue
                   && !finished)
                runLoop.runOnceFor(Platform::RunLoopMode::ModalPanel, 100ms);
            runLoop.endModalSession(session);

        runModalSession() runs the loop once in the modal-panel mode without waiting and
        answers ModalResponseContinue until stopModal(), stopModalWithCode() or abortModal()
        stopped the session; it then answers that code once.
    */
    ModalSession beginModalSession(QObject *window);
    ModalResponse runModalSession(ModalSession session);
    void endModalSession(ModalSession session);

    // Runs a modal loop for \a window (may be null) in the modal-panel mode until it is stopped;
    // returns the stop code. Modal loops nest.
    ModalResponse runModal(QObject *window);
    // Stop the innermost modal loop or session: with ModalResponseStop, the given code, or
    // ModalResponseAbort. The loop returns once the current callback has returned. Without a
    // modal loop or session, nothing happens.
    void stopModal();
    void stopModalWithCode(ModalResponse code);
    void abortModal();
    // Ends the modal loop or session of \a window with \a code, wherever it stands in the stack
    // (a sheet under another ends first when its parent's sheet ends); false when none runs for
    // it.
    bool stopModalForWindow(QObject *window, ModalResponse code);
    // Ends every modal loop and session with ModalResponseAbort, the innermost first (the
    // application is quitting: each runModal() returns as its caller unwinds).
    void abortAllModal();

    // Whether a modal loop or session runs, and its window (null when it has none or the window
    // is gone).
    bool isModalWindowShowing() const;
    QObject *modalWindow() const;

private:
    RunLoop();
    ~RunLoop();
    friend class Timer;
    void removeTimer(Timer *timer);

    struct Private;
    std::unique_ptr<Private> const d;
};

} // namespace Platform

/*
 * Fires timers by mode and runs nested modal loops on top of Qt's event loop. A mode stack decides
 * which timers count: a single Qt timer is armed for the earliest fire date in the innermost mode,
 * and when it expires the due callbacks run and the next date is armed. Modal sessions sit on a
 * second stack; a stop records a code and tells that session's event loop, if it has one, to exit,
 * and the code is read where the session is run. Timers may come from other threads, so their list
 * has a mutex, always taken before a timer's own.
 */
#include "Platform/Foundation/RunLoop.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/PlatformLogging.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <optional>
#include <vector>

namespace Platform {

namespace {

// Wakes the main thread when the earliest timer of the current mode is due. One Qt timer at a
// time; it is killed before any callback runs, so a callback that runs a nested event loop gets
// a fresh Qt timer for that loop (Qt does not re-enter the handler of a timer that is firing).
class Driver : public QObject
{
public:
    std::function<void()> onTimeout;
    int timerId = 0;

    // Must run on the driver's thread, because Qt starts and kills an object's timers only from
    // the thread it lives in.
    void rearm(std::optional<std::chrono::milliseconds> delay)
    {
        if (timerId != 0) {
            killTimer(timerId);
            timerId = 0;
        }
        if (delay)
            timerId = startTimer(*delay, Qt::PreciseTimer);
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        // An event left over from a Qt timer that has since been replaced must not run callbacks
        // or disturb the current one.
        if (event->timerId() != timerId) {
            killTimer(event->timerId());
            return;
        }
        killTimer(timerId);
        timerId = 0;
        onTimeout();
    }
};

} // namespace

struct RunLoop::Private
{
    struct Session
    {
        ModalSession id = 0;
        QPointer<QObject> window;
        std::optional<ModalResponse> stopCode;
        QEventLoop *loop = nullptr; // set while runModal() runs this session
    };

    QMutex mutex; // guards timers and nextSequence; everything else is main-thread only
    std::vector<std::shared_ptr<Timer>> timers;
    quint64 nextSequence = 1;

    std::vector<RunLoopMode> modeStack;
    std::vector<Session> sessions;
    ModalSession nextSession = 1;
    Driver *driver = nullptr;

    RunLoopMode currentMode() const
    {
        return modeStack.empty() ? RunLoopMode::Default : modeStack.back();
    }

    // The timers of \a mode that are due at \a now, earliest first.
    std::vector<std::shared_ptr<Timer>> dueTimers(RunLoopMode mode, Clock::TimePoint now)
    {
        // A snapshot, because callbacks add and remove timers while the caller walks it; the
        // shared pointers keep removed ones alive.
        std::vector<std::shared_ptr<Timer>> due;
        QMutexLocker locker(&mutex);
        for (const auto &timer : timers) {
            QMutexLocker timerLocker(&timer->m_mutex);
            if (timer->m_modes.testFlag(mode) && timer->m_fireDate <= now)
                due.push_back(timer);
        }
        // Timers due at the same moment fire in the order they were added.
        std::sort(due.begin(), due.end(), [](const auto &a, const auto &b) {
            return std::pair(a->m_fireDate, a->m_sequence)
                < std::pair(b->m_fireDate, b->m_sequence);
        });
        return due;
    }

    // Runs callbacks with neither mutex held, so they may add or invalidate timers and run nested
    // loops. The time and the list are taken once: a zero-delay timer added by a callback waits
    // for the next pass, so work that reschedules itself cannot keep this loop going forever.
    void fireDueTimers()
    {
        const RunLoopMode mode = currentMode();
        const Clock::TimePoint now = Clock::currentTime();
        for (const std::shared_ptr<Timer> &timer : dueTimers(mode, now)) {
            // An earlier callback may have invalidated it or run a nested loop that fired it.
            if (!timer->isValid() || currentMode() != mode)
                continue;
            std::shared_ptr<const Timer::Callback> callback;
            {
                QMutexLocker timerLocker(&timer->m_mutex);
                // Checked again because a nested loop in an earlier callback may have fired this
                // repeating timer and moved its date past now.
                if (timer->m_fireDate > now || !timer->m_modes.testFlag(mode))
                    continue;
                if (timer->m_repeats) {
                    // Skips missed periods instead of firing once for each. With an interval of
                    // 100 ms and a timer 250 ms late, 250 / 100 + 1 = 3 intervals are added, so
                    // the next date is 50 ms after now. The date moves before the callback runs,
                    // so a nested loop does not fire the same occurrence again.
                    const auto late = now - timer->m_fireDate;
                    timer->m_fireDate += timer->m_interval * (late / timer->m_interval + 1);
                }
                callback = timer->m_callback;
            }
            // A one-shot timer is retired before its callback for the same reason; the local
            // reference keeps the callback alive.
            if (!timer->m_repeats)
                timer->invalidate();
            if (callback)
                (*callback)(*timer);
        }
    }

    // Arms the driver for the earliest timer of the current mode. Main thread.
    void rearm()
    {
        const RunLoopMode mode = currentMode();
        std::optional<Clock::TimePoint> earliest;
        {
            QMutexLocker locker(&mutex);
            for (const auto &timer : timers) {
                QMutexLocker timerLocker(&timer->m_mutex);
                if (timer->m_modes.testFlag(mode) && (!earliest || timer->m_fireDate < *earliest))
                    earliest = timer->m_fireDate;
            }
        }
        if (!earliest) {
            driver->rearm(std::nullopt);
            return;
        }
        const std::shared_ptr<Clock> clock = Clock::current();
        const Clock::Duration wait = *earliest - clock->now();
        if (wait <= Clock::Duration::zero()) {
            // Even an overdue timer goes through the event loop, so addTimer() never runs a
            // callback inside its caller.
            driver->rearm(std::chrono::milliseconds(0));
        } else if (clock->isRealTime()) {
            // Rounded up, so 2.3 ms becomes 3 ms; rounding down would wake the loop early, with
            // nothing due yet.
            driver->rearm(std::chrono::ceil<std::chrono::milliseconds>(wait));
        } else {
            // A manual clock: nothing is due until it advances, and its listener rearms us.
            driver->rearm(std::nullopt);
        }
    }

    // Rearms now on the main thread, or soon from another thread.
    void rearmFromAnyThread()
    {
        if (isMainThread())
            rearm();
        else
            QMetaObject::invokeMethod(
                driver, [this] { rearm(); }, Qt::QueuedConnection);
    }

    // Each push needs one popMode(), in reverse order. Both rearm because the pending Qt timer was
    // chosen for the mode that was innermost before.
    void pushMode(RunLoopMode mode)
    {
        modeStack.push_back(mode);
        rearm();
    }

    void popMode()
    {
        modeStack.pop_back();
        rearm();
    }

    // Null once the session has ended. The pointer leads into a vector, so it holds only until a
    // session begins or ends; look it up again after running callbacks.
    Session *findSession(ModalSession id)
    {
        for (Session &session : sessions) {
            if (session.id == id)
                return &session;
        }
        return nullptr;
    }

    // A session without a loop keeps the code until its next runModalSession() call.
    void stopInnermost(ModalResponse code)
    {
        TAVREL_ASSERT_MAIN_THREAD();
        if (sessions.empty())
            return;
        Session &session = sessions.back();
        session.stopCode = code;
        // Not -1, which runModal() takes to mean that the application is quitting.
        if (session.loop)
            session.loop->exit(0);
    }

    void stopAll(ModalResponse code)
    {
        TAVREL_ASSERT_MAIN_THREAD();
        for (auto session = sessions.rbegin(); session != sessions.rend(); ++session) {
            session->stopCode = code;
            if (session->loop)
                session->loop->exit(0);
        }
    }

    // One non-blocking pass in \a mode.
    void runPass(RunLoopMode mode, std::optional<Clock::TimePoint> until,
                 QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
};

void RunLoop::Private::runPass(RunLoopMode mode, std::optional<Clock::TimePoint> until,
                               QEventLoop::ProcessEventsFlags flags)
{
    pushMode(mode);
    struct PopMode
    {
        Private *d;
        ~PopMode() { d->popMode(); }
    } popOnExit { this };

    fireDueTimers();
    // The callbacks may have moved fire dates since pushMode() armed the driver, and the wait
    // below relies on it to wake for the next timer.
    rearm();
    const std::shared_ptr<Clock> clock = Clock::current();
    const Clock::Duration wait = until ? *until - clock->now() : Clock::Duration::zero();
    if (clock->isRealTime() && wait > Clock::Duration::zero()) {
        // Waits for the first event; the wake-up timer bounds the wait.
        QTimer wakeUp;
        wakeUp.setSingleShot(true);
        wakeUp.setTimerType(Qt::PreciseTimer);
        wakeUp.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
        QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
    } else {
        QCoreApplication::processEvents(flags);
    }
    // Catches timers that fell due while events were awaited or handled.
    fireDueTimers();
}

RunLoop::RunLoop()
    : d(std::make_unique<Private>())
{
    QCoreApplication *app = QCoreApplication::instance();
    TAVREL_ASSERT(app != nullptr, QStringLiteral("The run loop needs the application object"));
    d->driver = new Driver;
    // main() may be called first from another thread, whose event loop would otherwise be the one
    // to serve the driver's timers.
    if (d->driver->thread() != app->thread())
        d->driver->moveToThread(app->thread());
    d->driver->onTimeout = [this] {
        d->fireDueTimers();
        d->rearm();
    };
    // Under a manual clock this is what gets future timers fired, since rearm() sets no Qt timer
    // for them. Capturing this is sound because main() never destroys the loop.
    Clock::addAdvanceListener([this] {
        QMetaObject::invokeMethod(
            d->driver, [this] { d->rearm(); },
            isMainThread() ? Qt::DirectConnection : Qt::QueuedConnection);
    });
}

RunLoop::~RunLoop() = default;

RunLoop &RunLoop::main()
{
    // Leaked on purpose, like the application's own loop it lives until the process ends.
    static RunLoop *loop = new RunLoop;
    return *loop;
}

RunLoopMode RunLoop::currentMode() const
{
    return d->currentMode();
}

void RunLoop::addTimer(const std::shared_ptr<Timer> &timer, RunLoopModes modes)
{
    TAVREL_PARAMETER_ASSERT(timer != nullptr);
    if (!timer->isValid() || !modes)
        return;
    {
        QMutexLocker locker(&d->mutex);
        QMutexLocker timerLocker(&timer->m_mutex);
        // Another thread may have invalidated the timer since the first check. invalidate() clears
        // the flag before it asks for the list's mutex, so either the change is seen here or the
        // removal comes later and finds the timer in the list.
        if (!timer->isValid())
            return;
        // No modes yet means not in the list. Adding a Default timer (0x1) again for ModalPanel
        // (0x2) only widens its modes to 0x3; it keeps its single entry and its sequence number.
        if (!timer->m_modes) {
            timer->m_sequence = d->nextSequence++;
            d->timers.push_back(timer);
        }
        timer->m_modes |= modes;
    }
    d->rearmFromAnyThread();
}

// Does nothing for a timer that was never added. The driver stays armed; if it expires with
// nothing due, it just rearms.
void RunLoop::removeTimer(Timer *timer)
{
    std::shared_ptr<Timer> released;
    {
        QMutexLocker locker(&d->mutex);
        auto it = std::find_if(d->timers.begin(), d->timers.end(),
                               [timer](const auto &t) { return t.get() == timer; });
        if (it == d->timers.end())
            return;
        released = std::move(*it);
        d->timers.erase(it);
    }
    // The last reference may go here, outside the lock.
}

std::shared_ptr<Timer> RunLoop::perform(std::function<void()> work, RunLoopModes modes)
{
    return perform(std::move(work), Clock::Duration::zero(), modes);
}

std::shared_ptr<Timer> RunLoop::perform(std::function<void()> work, Clock::Duration delay,
                                        RunLoopModes modes)
{
    TAVREL_PARAMETER_ASSERT(work);
    std::shared_ptr<Timer> timer
        = Timer::make(delay, false, [work = std::move(work)](Timer &) { work(); });
    addTimer(timer, modes);
    return timer;
}

bool RunLoop::runOnce(RunLoopMode mode, Clock::TimePoint until)
{
    TAVREL_ASSERT_MAIN_THREAD();
    d->runPass(mode, until);
    return true;
}

bool RunLoop::runOnceWithoutUserInputFor(RunLoopMode mode, Clock::Duration maxWait)
{
    TAVREL_ASSERT_MAIN_THREAD();
    d->runPass(mode, Clock::currentTime() + maxWait, QEventLoop::ExcludeUserInputEvents);
    return true;
}

RunLoop::ModeScope::ModeScope(RunLoopMode mode)
{
    TAVREL_ASSERT_MAIN_THREAD();
    RunLoop::main().d->pushMode(mode);
}

// Pops whichever mode is innermost, so scopes must end in the reverse order of their start.
RunLoop::ModeScope::~ModeScope()
{
    RunLoop::main().d->popMode();
}

// Enters no mode: runModalSession() pushes the modal-panel mode for its one pass, and between
// passes the surrounding mode is current again.
RunLoop::ModalSession RunLoop::beginModalSession(QObject *window)
{
    TAVREL_ASSERT_MAIN_THREAD();
    Private::Session session;
    session.id = d->nextSession++;
    session.window = window;
    d->sessions.push_back(session);
    TAVREL_LOG(lcPlatformRunLoop, Debug) << "began modal session" << session.id << window;
    return session.id;
}

ModalResponse RunLoop::runModalSession(ModalSession session)
{
    TAVREL_ASSERT_MAIN_THREAD();
    TAVREL_ASSERT(!d->sessions.empty() && d->sessions.back().id == session,
                  QStringLiteral("Only the innermost modal session can be run"));
    // A stop recorded since the last call is answered without running a pass, and cleared so that
    // it is answered once.
    if (const std::optional<ModalResponse> code = std::exchange(d->sessions.back().stopCode, {}))
        return *code;
    d->runPass(RunLoopMode::ModalPanel, std::nullopt);
    // The pass may have stopped the session (a timer or an event that ended the panel).
    Private::Session *current = d->findSession(session);
    // Looked up afresh, as callbacks may have begun sessions, which can move the vector's
    // elements, or ended this one.
    if (current && current->stopCode)
        return *std::exchange(current->stopCode, {});
    return ModalResponseContinue;
}

void RunLoop::endModalSession(ModalSession session)
{
    TAVREL_ASSERT_MAIN_THREAD();
    TAVREL_ASSERT(!d->sessions.empty() && d->sessions.back().id == session,
                  QStringLiteral("Only the innermost modal session can be ended"));
    d->sessions.pop_back();
    TAVREL_LOG(lcPlatformRunLoop, Debug) << "ended modal session" << session;
}

ModalResponse RunLoop::runModal(QObject *window)
{
    TAVREL_ASSERT_MAIN_THREAD();
    const ModalSession session = beginModalSession(window);
    QEventLoop loop;
    // Lets stop calls reach this loop. It is a local, so the pointer is cleared again before
    // returning.
    d->sessions.back().loop = &loop;
    d->pushMode(RunLoopMode::ModalPanel);
    d->fireDueTimers();
    d->rearm();
    for (;;) {
        Private::Session *current = d->findSession(session);
        // Checked before each exec(), because a timer fired above may already have stopped the
        // session, and exit() has no effect on a loop that is not running yet.
        if (!current || current->stopCode)
            break;
        // -1: the application's event loop was told to exit, and every nested loop returns at
        // once from now on; waiting again would spin.
        if (loop.exec() == -1) {
            // A stop code that is already recorded wins over the abort.
            if (current = d->findSession(session); current && !current->stopCode)
                current->stopCode = ModalResponseAbort;
            break;
        }
    }
    d->popMode();
    Private::Session *current = d->findSession(session);
    const ModalResponse code
        = current && current->stopCode ? *current->stopCode : ModalResponseAbort;
    if (current)
        current->loop = nullptr;
    endModalSession(session);
    return code;
}

void RunLoop::stopModal()
{
    d->stopInnermost(ModalResponseStop);
}

void RunLoop::stopModalWithCode(ModalResponse code)
{
    d->stopInnermost(code);
}

bool RunLoop::stopModalForWindow(QObject *window, ModalResponse code)
{
    TAVREL_ASSERT_MAIN_THREAD();
    // Sessions without a window, or whose window is gone, also hold null and must not match.
    if (!window)
        return false;
    // If two sessions share the window, the inner one is stopped.
    for (auto session = d->sessions.rbegin(); session != d->sessions.rend(); ++session) {
        if (session->window != window)
            continue;
        session->stopCode = code;
        if (session->loop)
            session->loop->exit(0);
        return true;
    }
    return false;
}

void RunLoop::abortAllModal()
{
    d->stopAll(ModalResponseAbort);
}

void RunLoop::abortModal()
{
    d->stopInnermost(ModalResponseAbort);
}

bool RunLoop::isModalWindowShowing() const
{
    return !d->sessions.empty();
}

QObject *RunLoop::modalWindow() const
{
    return d->sessions.empty() ? nullptr : d->sessions.back().window.data();
}

} // namespace Platform

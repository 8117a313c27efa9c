/*
 * Runs the application's life cycle, finds the receivers of actions and keeps track of its
 * windows. Quit events, termination signals, the session's end and the "terminate:" action all
 * lead to terminate(), which asks the delegate until it has approved once. Actions are looked up
 * along responder chains from the key window through the main window to the application and its
 * delegate. The windows report when they come forward, leave or are destroyed; the front-to-back
 * list, the key window and the main window are updated from those reports. A window that leaves
 * the screen hands its status on to a visible one.
 */
#include "Platform/AppKit/Application.h"

#include "Platform/AppKit/BlockedRequests_p.h"
#include "Platform/AppKit/PlatformUILogging.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowDelegate.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSet>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

ApplicationDelegate::~ApplicationDelegate() = default;

// Without an override the error is presented unchanged.
Error ApplicationDelegate::willPresentError(const Error &error)
{
    return error;
}
BeepSink::~BeepSink() = default;

namespace {
// Global because a signal handler gets no context pointer. It is -1 while there is no pipe, and
// the handler then does nothing.
int g_signalWriteFd = -1;

void terminationSignalHandler(int)
{
    // Only async-signal-safe work here: one byte into the pipe; the main thread does the rest.
    if (g_signalWriteFd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(g_signalWriteFd, &byte, 1);
    }
}
} // namespace

// A connected socket pair: the signal handler writes to fds[0], and the notifier watches fds[1] on
// the main thread.
struct Application::SignalPipe
{
    int fds[2] = { -1, -1 };
    std::unique_ptr<QSocketNotifier> notifier;

    ~SignalPipe()
    {
        // The order matters: the handler must stop seeing the descriptor before it is closed, or
        // it could write to a number that has been reused, and the notifier must go before the
        // descriptor it watches.
        g_signalWriteFd = -1;
        notifier.reset();
        for (int fd : fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
};

Application &Application::shared()
{
    TAVREL_ASSERT(qApp != nullptr, QStringLiteral("The application object must exist"));
    // Becomes null when the QApplication deletes its child, so a later QApplication in the same
    // process gets a new instance.
    static QPointer<Application> instance;
    if (!instance) {
        instance = new Application;
        // Goes with the QApplication, which outlives every window.
        instance->setParent(qApp);
    }
    return *instance;
}

Application::Application()
{
    // Closing the last window does not end the program; quitting goes through terminate().
    QGuiApplication::setQuitOnLastWindowClosed(false);
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        // The session ends: the delegate may still refuse, as with any quit.
        if (!terminate(nullptr))
            manager.cancel();
    });
    addActionHandler(QStringLiteral("terminate:"), [this](QObject *sender) { terminate(sender); });
    // A close request of a window that a sheet or modal window blocks waits for it.
    BlockedRequests::installCloseRequestFilter();
}

Application::~Application()
{
    // As a child of the application object this may be destroyed when qApp is already null.
    if (qApp)
        qApp->removeEventFilter(this);
}

void Application::finishLaunching()
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (m_launchStarted)
        return;
    m_launchStarted = true;
    if (m_delegate)
        m_delegate->willFinishLaunching();
    // The delegate may have terminated from willFinishLaunching(); the launch then stops here.
    if (m_terminationApproved)
        return;
    // Posted rather than called, so that the delegate's second step waits for the run loop's
    // default mode.
    RunLoop::main().perform(
        [this] {
            // Checked again because termination may have been approved between posting and
            // running. The second flag keeps the step from running twice when two such calls are
            // queued, as after resetLaunchState().
            if (m_terminationApproved || m_didFinishLaunching)
                return;
            m_didFinishLaunching = true;
            if (m_delegate)
                m_delegate->didFinishLaunching();
        },
        RunLoopMode::Default);
}

int Application::run()
{
    finishLaunching();
    // A termination approved during launch found m_running false and asked no loop to exit.
    // Entering exec() now would start a loop that nobody ends.
    if (m_terminationApproved)
        return 0;
    m_running = true;
    const int code = QCoreApplication::exec();
    m_running = false;
    m_exitingLoop = false;
    return code;
}

// Returns true when termination is approved and false when it is refused or already being asked
// about. After an approval, later calls skip the delegate and return true.
bool Application::terminate(QObject *)
{
    TAVREL_ASSERT_MAIN_THREAD();
    // The delegate may spin an event loop while it decides, for example with an alert, and another
    // quit request can arrive there. It is refused rather than asked a second time.
    if (m_askingTermination)
        return false;
    if (!m_terminationApproved) {
        m_askingTermination = true;
        const TerminateReply reply
            = m_delegate ? m_delegate->shouldTerminate() : TerminateReply::TerminateNow;
        m_askingTermination = false;
        if (reply != TerminateReply::TerminateNow) {
            TAVREL_LOG(lcPlatformUI, Debug) << "termination cancelled by the delegate";
            return false;
        }
        // Set before willTerminate(), so that a quit request from inside it does not ask again.
        m_terminationApproved = true;
        if (m_delegate)
            m_delegate->willTerminate();
    }
    // Outside run() there is no loop to leave, and the flag keeps a repeated call from aborting
    // the modal loops and exiting twice.
    if (m_running && !m_exitingLoop) {
        // exit() rather than quit(): quit() would come back here as a quit event. Modal loops
        // (an alert, a sheet run modally) end first: each returns as its caller unwinds, and
        // none waits again on a loop that can no longer run.
        m_exitingLoop = true;
        RunLoop::main().abortAllModal();
        QCoreApplication::exit(0);
    }
    return true;
}

void Application::resetLaunchState()
{
    // Forgetting the approval under a running loop would mix two launches, so the call is ignored
    // then.
    TAVREL_SOFT_ASSERT(!m_running, return );
    m_launchStarted = false;
    m_didFinishLaunching = false;
    m_askingTermination = false;
    m_terminationApproved = false;
    m_exitingLoop = false;
}

void Application::installTerminationSignalHandler()
{
    if (m_signalPipe)
        return;
    auto pipe = std::make_unique<SignalPipe>();
    // Non-blocking on both ends: a full buffer cannot stall the signal handler, and the draining
    // read in signalArrived() ends when nothing is left. Close-on-exec keeps the descriptors out
    // of programs started by exec.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipe->fds) != 0) {
        TAVREL_LOG(lcPlatformUI, Warning) << "cannot create the termination signal pipe";
        return;
    }
    pipe->notifier = std::make_unique<QSocketNotifier>(pipe->fds[1], QSocketNotifier::Read);
    connect(pipe->notifier.get(), &QSocketNotifier::activated, this, [this] { signalArrived(); });
    // The write end is published and the pipe stored before the handlers are installed, so the
    // first signal already has somewhere to go.
    g_signalWriteFd = pipe->fds[0];
    m_signalPipe = std::move(pipe);

    struct sigaction action = {};
    action.sa_handler = terminationSignalHandler;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are restarted where the system supports it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void Application::signalArrived()
{
    char buffer[64];
    // Empties the socket before asking to terminate: the notifier keeps firing while bytes remain.
    // Several signals that arrived together become one request.
    while (::read(m_signalPipe->fds[1], buffer, sizeof buffer) > 0) { }
    terminate(nullptr);
}

void Application::openFiles(const QStringList &paths)
{
    if (m_delegate && !paths.isEmpty())
        m_delegate->openFiles(paths);
}

// Brings one window forward and then tells the delegate whether any window is visible. While
// something is modal, the delegate is not told.
void Application::reopen()
{
    const auto shows = [](const QWidget *window) { return window && window->isVisible(); };
    if (isModalWindowShowing()) {
        // Only the window that takes the input comes forward (a modal session's window, else
        // the active modal widget: an alert, a panel); raising another would cover it.
        QWidget *modal = qobject_cast<QWidget *>(RunLoop::main().modalWindow());
        if (!shows(modal))
            modal = QApplication::activeModalWidget();
        if (shows(modal)) {
            modal->raise();
            modal->activateWindow();
            if (auto *window = qobject_cast<Window *>(modal))
                makeKeyWindow(window);
        }
        return;
    }
    const QList<Window *> windows = orderedWindows();
    // The visible key window is preferred, then the visible main window, then the frontmost
    // visible one. With none visible nothing is raised and the delegate gets false.
    Window *front = shows(keyWindow()) ? keyWindow() : mainWindow();
    if (!shows(front)) {
        const auto first = std::find_if(windows.begin(), windows.end(), shows);
        front = first != windows.end() ? *first : nullptr;
    }
    if (shows(front)) {
        front->raise();
        front->activateWindow();
        makeKeyWindow(front);
    }
    if (m_delegate)
        m_delegate->shouldHandleReopen(std::any_of(windows.begin(), windows.end(), shows));
}

bool Application::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::Quit) {
        // QCoreApplication::quit(), the window system or the session: ask first. An approved
        // termination ends the loop through exit(), so the quit event itself is always eaten.
        terminate(nullptr);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Front to back, as windowDidOrderFront() keeps them, without those destroyed in the meantime. The
// result is a copy, so callers may reorder windows while they walk it.
QList<Window *> Application::orderedWindows() const
{
    QList<Window *> windows;
    for (const QPointer<Window> &window : m_windows) {
        if (window)
            windows.append(window);
    }
    return windows;
}

Window *Application::keyWindow() const
{
    return m_keyWindow;
}

Window *Application::mainWindow() const
{
    return m_mainWindow;
}

// Null does not mean that nothing is modal: a QMessageBox is a modal widget but no Window.
// isModalWindowShowing() covers that case.
Window *Application::modalWindow() const
{
    if (auto *window = qobject_cast<Window *>(RunLoop::main().modalWindow()))
        return window;
    return qobject_cast<Window *>(QApplication::activeModalWidget());
}

bool Application::isModalWindowShowing() const
{
    return RunLoop::main().isModalWindowShowing() || QApplication::activeModalWidget() != nullptr;
}

ModalResponse Application::runModalForWindow(Window *window)
{
    TAVREL_PARAMETER_ASSERT(window != nullptr);
    // The window has to be shown first, since runModal() returns only when the modal session has
    // ended.
    window->makeKeyAndOrderFront();
    return RunLoop::main().runModal(window);
}

void Application::stopModal()
{
    RunLoop::main().stopModal();
}

void Application::stopModalWithCode(ModalResponse code)
{
    RunLoop::main().stopModalWithCode(code);
}

void Application::abortModal()
{
    RunLoop::main().abortModal();
}

// Walks from start towards the end of the chain and stops at a responder already seen, which ends
// cycles and avoids walking a shared tail twice. At each step the responder itself comes before
// its supplemental target.
Responder *Application::targetInChain(const QString &selector, Responder *start, QObject *sender,
                                      QSet<const Responder *> &seen)
{
    for (Responder *responder = start; responder && !seen.contains(responder);
         responder = responder->nextResponder()) {
        seen.insert(responder);
        if (responder->respondsToAction(selector))
            return responder;
        if (Responder *supplemental = responder->supplementalTargetForAction(selector, sender))
            return supplemental;
    }
    return nullptr;
}

Responder *Application::targetForAction(const QString &selector, Responder *target, QObject *sender)
{
    if (selector.isEmpty())
        return nullptr;
    // An explicit target is final: either it or its supplemental target takes the action, and the
    // chains are not searched.
    if (target) {
        if (target->respondsToAction(selector))
            return target;
        return target->supplementalTargetForAction(selector, sender);
    }
    // Shared by all the walks below, so a responder that belongs to several chains is asked once.
    QSet<const Responder *> seen;
    const auto windowChain = [&](Window *window) -> Responder * {
        if (!window)
            return nullptr;
        if (Responder *found = targetInChain(selector, window->firstResponder(), sender, seen))
            return found;
        // The delegate, when it is a responder outside the chain just walked.
        if (auto *delegate = dynamic_cast<Responder *>(window->delegate())) {
            if (!seen.contains(delegate)) {
                seen.insert(delegate);
                if (delegate->respondsToAction(selector))
                    return delegate;
            }
        }
        return nullptr;
    };
    if (Responder *found = windowChain(keyWindow()))
        return found;
    // Often one window is both key and main; its chain is then searched only once.
    if (mainWindow() != keyWindow()) {
        if (Responder *found = windowChain(mainWindow()))
            return found;
    }
    if (Responder *found = targetInChain(selector, this, sender, seen))
        return found;
    // The last resort, unless the delegate was already met in one of the chains.
    if (auto *delegate = dynamic_cast<Responder *>(m_delegate)) {
        if (!seen.contains(delegate) && delegate->respondsToAction(selector))
            return delegate;
    }
    return nullptr;
}

bool Application::sendAction(const QString &selector, Responder *target, QObject *sender)
{
    TAVREL_ASSERT_MAIN_THREAD();
    Responder *receiver = targetForAction(selector, target, sender);
    // False when there is no receiver as well as when the receiver's performAction() returns
    // false. Exceptions from the action pass to the caller.
    return receiver && receiver->performAction(selector, sender);
}

// For actions started by an event: Qt does not support exceptions passing through its event
// handling, so they are caught and reported here, and the action counts as not performed.
bool Application::sendActionFromEvent(const QString &selector, Responder *target, QObject *sender)
{
    try {
        return sendAction(selector, target, sender);
    } catch (const std::exception &exception) {
        reportException(selector, &exception);
    } catch (...) {
        reportException(selector, nullptr);
    }
    return false;
}

void Application::setExceptionHandler(ExceptionHandler handler)
{
    m_exceptionHandler = std::move(handler);
}

// A null exception stands for one not derived from std::exception, which is logged as "unknown".
// With a handler that returns normally, nothing is logged here.
void Application::reportException(const QString &what, const std::exception *exception)
{
    if (m_exceptionHandler) {
        try {
            m_exceptionHandler(what, exception);
            return;
        } catch (...) {
            // The handler failed as well: the line below is all that is left.
        }
    }
    TAVREL_LOG(lcPlatformUI, Error).noquote()
        << QStringLiteral("Exception in %1: %2")
               .arg(what,
                    exception ? QString::fromUtf8(exception->what()) : QStringLiteral("unknown"));
}

Error Application::willPresentError(const Error &error) const
{
    return m_delegate ? m_delegate->willPresentError(error) : error;
}

void Application::beep()
{
    if (m_beepSink)
        m_beepSink->beep();
    else
        QApplication::beep();
}

void Application::windowDidOrderFront(Window *window)
{
    // Removed before it is put in front, so a window is listed once: with A, B, C in the list,
    // bringing C forward gives C, A, B. Removing null drops the entries of destroyed windows.
    m_windows.removeAll(window);
    m_windows.removeAll(nullptr);
    m_windows.prepend(window);
}

void Application::windowDidOrderOut(Window *window)
{
    m_windows.removeAll(window);
    m_windows.removeAll(nullptr);
    // The key status is handed on first. makeKeyWindow() may make the next window main as well,
    // and the main test below then finds nothing left to do.
    if (m_keyWindow == window)
        handToNextKeyWindow(window);
    if (m_mainWindow == window)
        handToNextMainWindow(window);
}

// For a window being destroyed: it is only forgotten. Unlike windowDidOrderOut(), this sends it no
// notification and picks no successor.
void Application::windowWillGoAway(Window *window)
{
    m_windows.removeAll(window);
    if (m_keyWindow == window)
        m_keyWindow = nullptr;
    if (m_mainWindow == window)
        m_mainWindow = nullptr;
    m_windows.removeAll(nullptr);
}

void Application::handToNextMainWindow(Window *leaving)
{
    // Cleared before the notification, so that mainWindow() no longer names the leaving window,
    // and makeMainWindow() finds no previous one to notify a second time. Without a suitable
    // candidate it stays null.
    m_mainWindow = nullptr;
    leaving->noteResignedMain();
    for (Window *candidate : orderedWindows()) {
        if (candidate->isVisible() && candidate->canBecomeMainWindow()) {
            makeMainWindow(candidate);
            return;
        }
    }
}

void Application::handToNextKeyWindow(Window *leaving)
{
    m_keyWindow = nullptr;
    leaving->noteResignedKey();
    Window *next = nullptr;
    // The main window is the first choice, so closing a panel returns the keys to the window it
    // worked with. Otherwise the frontmost visible window that can become key takes over.
    if (m_mainWindow && m_mainWindow != leaving && m_mainWindow->isVisible()
        && m_mainWindow->canBecomeKeyWindow()) {
        next = m_mainWindow;
    } else {
        for (Window *candidate : orderedWindows()) {
            if (candidate != leaving && candidate->isVisible() && candidate->canBecomeKeyWindow()) {
                next = candidate;
                break;
            }
        }
    }
    if (!next)
        return;
    makeKeyWindow(next);
    // The window system's activation goes with the key status when the leaving window had it
    // (or nobody has it now): without a window manager to hand it on, keys would reach no
    // window. The next window gives the focus back to the widget that had it there.
    QWidget *active = QApplication::activeWindow();
    QWidget *modal = QApplication::activeModalWidget();
    // An active, visible window other than the leaving one keeps the activation, and so does a
    // modal widget other than the leaving window.
    if ((!active || active == leaving || !active->isVisible()) && (!modal || modal == leaving))
        next->activateWindow();
}

void Application::makeKeyWindow(Window *window)
{
    if (!window || window == m_keyWindow || !window->canBecomeKeyWindow())
        return;
    // Guarded, because the notifications below run window code that may destroy windows.
    QPointer<Window> previous = m_keyWindow;
    // Stored before both notifications, so that code run by them already sees the new key window.
    // The old window is told before the new one.
    m_keyWindow = window;
    if (previous)
        previous->noteResignedKey();
    window->noteBecameKey();
    // A window that can be key but not main, such as a panel, leaves the main window as it is.
    if (window->canBecomeMainWindow())
        makeMainWindow(window);
}

void Application::makeMainWindow(Window *window)
{
    if (!window || window == m_mainWindow || !window->canBecomeMainWindow())
        return;
    QPointer<Window> previous = m_mainWindow;
    // Same order as in makeKeyWindow(): the new state first, then the old window's notification,
    // then the new one's.
    m_mainWindow = window;
    if (previous)
        previous->noteResignedMain();
    window->noteBecameMain();
}

} // namespace Platform

#pragma once

#include "Platform/AppKit/Responder.h"
#include "Platform/Foundation/RunLoop.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

namespace Platform {

class Error;
class Window;

// The delegate's answer to a request to quit, given synchronously.
enum class TerminateReply : int { TerminateCancel = 0, TerminateNow = 1 };

/*!
    \brief The application delegate: launch and termination, files to open.

    Every member has a default: the delegate answers TerminateNow and opens nothing. A delegate
    that is also a Responder (through multiple inheritance) is the last link of the responder
    chain.
*/
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate();

    virtual void willFinishLaunching() { }
    virtual void didFinishLaunching() { }
    // Asked by every quit path (the "terminate:" action, a quit event, SIGTERM, the end of the
    // session). TerminateCancel keeps the application running.
    virtual TerminateReply shouldTerminate() { return TerminateReply::TerminateNow; }
    // After TerminateNow, just before the event loop is told to end.
    virtual void willTerminate() { }
    // Files given on the command line or forwarded by a second instance (absolute paths).
    virtual void openFiles(const QStringList &paths) { }
    // The application was started again while it runs (see Application::reopen()), after it was
    // activated; \a hasVisibleWindows tells whether any of its windows shows. The answer is
    // whether the delegate handled it.
    virtual bool shouldHandleReopen(bool hasVisibleWindows) { return true; }
    // The last chance to replace an error the application presents (see
    // Application::willPresentError()); the error itself by default.
    virtual Error willPresentError(const Error &error);
};

// Where the system beep goes: QApplication::beep() by default; tests install a counter.
class BeepSink
{
public:
    virtual ~BeepSink();
    virtual void beep() = 0;
};

/*!
    \brief The application object over QApplication: the launch and termination lifecycle, the
    key and main windows, the current modal window, and the end of the responder chain.

        Platform::Application &app = Platform::Application::shared();
        app.setDelegate(&delegate);
        return app.run();           // will/did finish launching, then the event loop

    The application keeps running with no window open (quit-on-last-window-closed is off).
    Every way to quit goes through terminate(), which asks the delegate and ends the loop only on
    TerminateNow: the "terminate:" action, QCoreApplication::quit() and the quit event a session
    or the window system sends, and SIGTERM once installTerminationSignalHandler() ran. A
    termination approved before the event loop runs (a failing launch step) makes run() return
    without entering it.

    The key window receives key events and starts the action chain; the main window is the
    document window the user works in. Panels never become main. When the key window orders
    out, key status goes to the main window when it is still visible, else to the frontmost
    visible window that can be key.

    \note Main thread only. The QApplication must exist before shared() is first called; the
    application object lives until the QApplication goes.
*/
class Application : public QObject, public Responder
{
    Q_OBJECT

public:
    static Application &shared();

    QObject *responderObject() override { return this; }

    ApplicationDelegate *delegate() const { return m_delegate; }
    // Not owned; the delegate must outlive the application or be cleared first.
    void setDelegate(ApplicationDelegate *delegate) { m_delegate = delegate; }

    // Tells the delegate will-finish-launching now and did-finish-launching on the first pass of
    // the event loop; run() calls it. Once only.
    void finishLaunching();
    // finishLaunching(), then the event loop unless termination was already approved. Returns
    // the exit code (0 after an approved termination).
    int run();
    bool isRunning() const { return m_running; }
    bool isLaunched() const { return m_didFinishLaunching; }

    // Asks the delegate; on TerminateNow tells it willTerminate and ends the event loop (or,
    // before the loop runs, makes run() return at once). Returns whether termination was
    // approved. Re-entry while a termination is being asked answers false.
    bool terminate(QObject *sender = nullptr);
    bool isTerminationApproved() const { return m_terminationApproved; }

    // Forgets a finished launch and an approved termination, so that the launch chain can run
    // again in the same process (the headless launcher, tests). Not while run() runs.
    void resetLaunchState();

    // Routes SIGTERM (and SIGINT) to terminate() through a self-pipe, so the delegate is asked
    // on the main thread. Idempotent.
    void installTerminationSignalHandler();

    // The open-file entry: hands \a paths to the delegate.
    void openFiles(const QStringList &paths);
    // The reopen entry, for a start of the application while it runs: the application is
    // activated (the modal window, else the key window, else the main window, else the
    // frontmost visible window is ordered front and made key), then, unless a modal window is
    // up, the delegate is asked shouldHandleReopen() with whether any window shows.
    void reopen();

    // Windows, front to back, as far as the application has seen them ordered.
    QList<Window *> orderedWindows() const;
    Window *keyWindow() const;
    Window *mainWindow() const;
    // The window of the innermost modal loop or session, else the active Qt modal widget when
    // it is one of ours; null when nothing modal runs.
    Window *modalWindow() const;
    // Whether any modal loop, session or application-modal Qt dialog is up.
    bool isModalWindowShowing() const;

    // Runs a modal loop for \a window (shown and made key first) until stopModal...() ends it;
    // returns the stop code. The window stays visible.
    ModalResponse runModalForWindow(Window *window);
    void stopModal();
    void stopModalWithCode(ModalResponse code);
    void abortModal();

    // The target that would receive \a selector: \a target itself when given (and it answers it
    // or names a supplemental target), else the first answering responder of the key window's
    // chain (then the window's delegate), then of the main window's, then the application's own
    // chain, then the delegate. Each responder may name a supplemental target.
    Responder *targetForAction(const QString &selector, Responder *target = nullptr,
                               QObject *sender = nullptr);
    // Sends \a selector to targetForAction(); false when nobody performed it.
    bool sendAction(const QString &selector, Responder *target, QObject *sender);
    // sendAction() from an event handler (a menu item, a key equivalent, a button): an exception
    // the receiver throws goes to the exception handler instead of crossing the event loop, and
    // the result is false.
    bool sendActionFromEvent(const QString &selector, Responder *target, QObject *sender);
    // Reports an exception caught at an event handler; \a what names the command or event.
    // Without a handler the exception is logged as an Error line.
    using ExceptionHandler
        = std::function<void(const QString &what, const std::exception *exception)>;
    void setExceptionHandler(ExceptionHandler handler);
    void reportException(const QString &what, const std::exception *exception);

    // The error the application presents in place of \a error: the delegate's answer, or the
    // error itself without a delegate.
    Error willPresentError(const Error &error) const;

    // Sounds the beep through the current sink.
    void beep();
    // Not owned; null restores QApplication::beep().
    void setBeepSink(BeepSink *sink) { m_beepSink = sink; }

    // Window bookkeeping, called by Platform::Window.
    void windowDidOrderFront(Window *window);
    void windowDidOrderOut(Window *window);
    void windowWillGoAway(Window *window);
    void makeKeyWindow(Window *window);
    void makeMainWindow(Window *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Application();
    ~Application() override;

    Responder *targetInChain(const QString &selector, Responder *start, QObject *sender,
                             QSet<const Responder *> &seen);
    void handToNextKeyWindow(Window *leaving);
    void handToNextMainWindow(Window *leaving);
    void signalArrived();

    ApplicationDelegate *m_delegate = nullptr;
    BeepSink *m_beepSink = nullptr;
    ExceptionHandler m_exceptionHandler;
    QList<QPointer<Window>> m_windows; // front to back
    QPointer<Window> m_keyWindow;
    QPointer<Window> m_mainWindow;
    bool m_launchStarted = false;
    bool m_didFinishLaunching = false;
    bool m_running = false;
    bool m_askingTermination = false;
    bool m_terminationApproved = false;
    bool m_exitingLoop = false;
    struct SignalPipe;
    std::unique_ptr<SignalPipe> m_signalPipe;
};

} // namespace Platform

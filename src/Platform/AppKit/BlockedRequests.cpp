/*
 * Holds back actions that arrive while a modal window or sheet is in the way, and sends them once
 * it has gone. enqueue() adds to one process-wide queue and starts a repeating timer; its tick
 * calls runBlockedRequests(), which leaves the queue alone while something still blocks and
 * otherwise empties it through the application's action dispatch. A native X11 event filter feeds
 * the queue with close messages. The queue has no lock, so its users must share one thread.
 */
#include "Platform/AppKit/BlockedRequests_p.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/PlatformUILogging.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>

namespace Platform::BlockedRequests {

namespace {

struct BlockedRequest
{
    QString selector;
    QPointer<Window> window;
    QPointer<QObject> sender;
    // Tells a request made without a window from one whose window has since been destroyed; the
    // QPointer is null in both.
    bool hasWindow = false;
};

struct BlockedQueue
{
    QList<BlockedRequest> requests;
    std::shared_ptr<Timer> timer;
};

BlockedQueue &blockedQueue()
{
    static BlockedQueue queue;
    return queue;
}

void runBlockedRequests()
{
    BlockedQueue &queue = blockedQueue();
    if (isBlocked())
        return;
    // One window that still has a sheet holds up the whole queue, which keeps the requests in
    // order of arrival.
    for (const BlockedRequest &request : std::as_const(queue.requests)) {
        if (request.window && request.window->attachedSheet())
            return;
    }
    // Timer and list are taken out before an action runs, so an action that enqueues again starts
    // a new list and timer and does not change the list being walked.
    if (queue.timer)
        std::exchange(queue.timer, nullptr)->invalidate();
    const QList<BlockedRequest> requests = std::exchange(queue.requests, {});
    for (const BlockedRequest &request : requests) {
        if (request.hasWindow) {
            // A window destroyed or hidden while the request waited is skipped, since ordering it
            // front would bring a hidden one back.
            if (!request.window || !request.window->isVisible())
                continue;
            request.window->makeKeyAndOrderFront();
        }
        Application::shared().sendActionFromEvent(request.selector, request.window, request.sender);
    }
}

// The window manager's close requests of blocked windows, which Qt would drop.
class BlockedCloseRequestFilter : public QAbstractNativeEventFilter
{
public:
    BlockedCloseRequestFilter(xcb_atom_t protocols, xcb_atom_t deleteWindow)
        : m_protocols(protocols)
        , m_deleteWindow(deleteWindow)
    { }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !message)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks an event sent by another client, as a window manager's messages are,
        // and is masked off to compare the type.
        if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
        if (client->format != 32 || client->type != m_protocols
            || client->data.data32[0] != m_deleteWindow)
            return false;
        Window *window = windowWithNativeId(client->window);
        if (!window || !isBlocked(window))
            return false;
        enqueue(QStringLiteral("performClose:"), window, nullptr);
        // True takes the message from Qt; the false returns above let an unblocked window close
        // the usual way.
        return true;
    }

private:
    static Window *windowWithNativeId(xcb_window_t id)
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = dynamic_cast<Window *>(widget);
            // internalWinId() does not create a native window as winId() would, so the search
            // leaves widgets without one as they are.
            if (window && window->windowHandle() && window->internalWinId() == WId(id))
                return window;
        }
        return nullptr;
    }

    xcb_atom_t m_protocols;
    xcb_atom_t m_deleteWindow;
};

xcb_atom_t blockedInternAtom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

bool isBlocked(const Window *window)
{
    Application &application = Application::shared();
    if (window && window->attachedSheet())
        return true;
    // With nothing modal up, a given window without a sheet is free; a null window asks about the
    // application as a whole, which counts as blocked while the active window is a sheet.
    if (!application.isModalWindowShowing()) {
        auto *active = dynamic_cast<Window *>(QApplication::activeWindow());
        return !window && active && active->isSheet();
    }
    // The modal window itself is not blocked.
    return !window
        || (QApplication::activeModalWidget() != window
            && RunLoop::main().modalWindow() != static_cast<const QObject *>(window));
}

void enqueue(const QString &selector, Window *window, QObject *sender)
{
    BlockedQueue &queue = blockedQueue();
    // A repeated request, such as a second click on the close button, is kept once, with the first
    // sender.
    for (const BlockedRequest &waiting : std::as_const(queue.requests)) {
        if (waiting.selector == selector && waiting.window == window)
            return;
    }
    TAVREL_LOG(lcPlatformUI, Info).noquote()
        << QStringLiteral("%1 waits until the modal window has gone").arg(selector);
    queue.requests.append({ selector, window, sender, window != nullptr });
    if (!queue.timer)
        queue.timer = Timer::schedule(std::chrono::milliseconds(100), true,
                                      [](Timer &) { runBlockedRequests(); });
}

bool isTurningLoop()
{
    return RunLoop::main().currentMode() == RunLoopMode::ModalPanel
        && !Application::shared().isModalWindowShowing();
}

bool waitsForTheTurningLoop(const QString &selector, QObject *sender)
{
    // Close is validated off then (the window the run works for must stay); its key waits
    // through the main menu's key filter.
    if (selector != QLatin1String("terminate:") || !isTurningLoop())
        return false;
    // No window is tied to the request, so the action looks for its target when it is finally
    // sent; true tells the caller it has been queued.
    enqueue(selector, nullptr, sender);
    return true;
}

int waitingCount()
{
    return int(blockedQueue().requests.size());
}

void installCloseRequestFilter()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    // Set once a connection exists, so a call made before the application object does not stop a
    // later one from installing the filter.
    installed = true;
    xcb_connection_t *connection = x11->connection();
    const xcb_atom_t protocols = blockedInternAtom(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = blockedInternAtom(connection, "WM_DELETE_WINDOW");
    if (protocols == XCB_ATOM_NONE || deleteWindow == XCB_ATOM_NONE)
        return;
    // Kept for the process: the filter must outlive every event the dispatcher delivers.
    static BlockedCloseRequestFilter filter(protocols, deleteWindow);
    qApp->installNativeEventFilter(&filter);
}

} // namespace Platform::BlockedRequests

#pragma once

#include <QString>

class QObject;

namespace Platform {

class Window;

/*!
    Requests that a sheet, an alert or a modal run blocks: Qt drops a shortcut or a close request
    of a blocked window, so Quit and Close (the key equivalents and the window manager's close
    button) would be lost while, say, an import's progress sheet is up. They wait here instead
    and run, each once, from a default-mode timer (which never fires inside a modal run or a
    progress loop) when nothing modal is up and their window has no sheet any more.

    \note Main thread.
*/
namespace BlockedRequests {

// Whether a sheet or a modal window is up, so that Qt blocks \a window (null: any window).
bool isBlocked(const Window *window = nullptr);
// Queues \a selector for \a window (its target; null: the key window's chain) with \a sender;
// a request already waiting is not queued again.
void enqueue(const QString &selector, Window *window, QObject *sender);
// Whether the main loop turns in the modal-panel mode with nothing modal up: an action's
// progress loop before its panel shows, or one that shows none.
bool isTurningLoop();
// Quit ("terminate:") chosen while a loop turns in the modal-panel mode with nothing modal up
// (an action's progress loop before its panel shows, when Qt still matches shortcuts): queued as
// while blocked, since quitting there would end the process under the running action. False
// (nothing queued) for any other selector or moment; Close is validated off then.
bool waitsForTheTurningLoop(const QString &selector, QObject *sender);
// The number of requests waiting (tests).
int waitingCount();
// On the xcb platform: the window manager's close request ("WM_DELETE_WINDOW") of a blocked
// window is queued as "performClose:" instead of being dropped. Idempotent; nothing elsewhere.
void installCloseRequestFilter();

} // namespace BlockedRequests

} // namespace Platform

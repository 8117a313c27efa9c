#pragma once

#include "Platform/AppKit/Alert.h"
#include "Platform/Foundation/RunLoop.h"

#include <QStringList>

#include <functional>
#include <memory>

/*!
    Alerts shown as sheets with blocks, and the program's standard alert: other buttons in
    order, an optional cancel button last, and an optional suppression check box whose choice is
    remembered in the standard user defaults so that the alert is not shown again.

    Responses are ModalResponseFirstButton plus the button's index. Handlers run from a
    zero-second timer after the sheet has gone (default and modal-panel modes).

    A remembered choice N answers at once, without an alert: with a cancel button, N at or past
    the number of other titles (as an unsigned number, so also any negative N) means cancel;
    otherwise onDismiss gets N, clamped to the other buttons (an out-of-range stored value never
    reaches onDismiss). A sheet that ends without a button (aborted) calls onCancel when there is
    a cancel button and nothing otherwise; it stores no choice.

    \note Main thread only: the standard alert asserts it ("Method should be called from the main
    thread"), and so does the synchronous sheet, whose modal loop must run on the main thread.
*/
namespace Blocks {

using DismissHandler = std::function<void(qint64 otherButtonIndex)>;
using CancelHandler = std::function<void()>;
using SheetHandler = std::function<void(Platform::ModalResponse response)>;

// The standard alert. Hard assertions on \a window, \a message and \a text (null strings).
// Returns the alert that is shown (kept alive until its sheet has ended), or null when a
// remembered choice answered at once.
std::shared_ptr<Platform::Alert>
showSheetModalForWindow(Platform::Window *window, const QString &message, const QString &text,
                        Platform::AlertStyle style, const QString &suppressionTitle,
                        const QString &suppressionDefaultsKey, const QString &cancelButtonTitle,
                        const QStringList &otherButtonTitles, DismissHandler onDismiss,
                        CancelHandler onCancel);
// The same without a suppression check box.
std::shared_ptr<Platform::Alert>
showSheetModalForWindow(Platform::Window *window, const QString &message, const QString &text,
                        Platform::AlertStyle style, const QString &cancelButtonTitle,
                        const QStringList &otherButtonTitles, DismissHandler onDismiss,
                        CancelHandler onCancel);

// Hard parameter assertion "window".
void wz_beginSheetModalForWindow(Platform::Alert &alert, Platform::Window *window,
                                 SheetHandler handler);
// Shows the alert as a sheet (application-modally when \a window is null) and runs a modal loop
// until it ends; the handler runs after this returns.
void wz_beginSheetApplicationModalForWindow(Platform::Alert &alert, Platform::Window *window,
                                            SheetHandler handler);
// Shows the alert as a sheet on \a window with no handler: whoever needs the answer reads it
// another way (the synchronous form below stops its modal loop with it).
void vkt_beginSheetModalForWindow(Platform::Alert &alert, Platform::Window *window);
// Shows the alert as a sheet on \a window, waits for it to end and returns the response. Hard
// assertion (main thread) when called from another thread.
Platform::ModalResponse vkt_runSheetModalForWindow(Platform::Alert &alert,
                                                   Platform::Window *window);

// A handler parked on the alert for whoever wants to keep one with it; the sheet functions here
// neither read nor call it. It goes with the alert.
SheetHandler completionHandler(const Platform::Alert &alert);
void setCompletionHandler(Platform::Alert &alert, SheetHandler handler);

} // namespace Blocks

/*
 * Shows alerts as sheets and reports the chosen button through handlers, optionally remembering
 * the answer in the user defaults. The long showSheetModalForWindow() looks for a stored answer
 * first and, if it finds one, calls the matching handler without building an alert. Otherwise it
 * builds the alert and turns the sheet's response into a button index that selects the handler.
 * The wz_ and vkt_ functions work on an alert the caller made, and some of them block in a modal
 * loop. A side table keeps completion handlers by alert address.
 */
#include "Externals/WZFoundation/Sheet/NSAlert+Blocks.h"

#include "Externals/WZFoundation/Sheet/WZSheetSupport_p.h"
#include "Platform/AppKit/SheetCompletion.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MainThread.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Blocks {

std::shared_ptr<Platform::Alert>
showSheetModalForWindow(Platform::Window *window, const QString &message, const QString &text,
                        Platform::AlertStyle style, const QString &suppressionTitle,
                        const QString &suppressionDefaultsKey, const QString &cancelButtonTitle,
                        const QStringList &otherButtonTitles, DismissHandler onDismiss,
                        CancelHandler onCancel)
{
    TAVREL_ASSERT(Platform::isMainThread(), u"Method should be called from the main thread"_s);
    TAVREL_PARAMETER_ASSERT(window);
    // Null and empty differ here: QString() fails the assertion, while QString("") passes.
    const bool hasMessage = !message.isNull();
    TAVREL_PARAMETER_ASSERT(hasMessage);
    const bool hasText = !text.isNull();
    TAVREL_PARAMETER_ASSERT(hasText);

    // A null title means there is no cancel button, and then onCancel is not called on any path.
    const bool hasCancel = !cancelButtonTitle.isNull();
    const qint64 otherCount = otherButtonTitles.size();
    const bool remembers = !suppressionDefaultsKey.isEmpty();
    Platform::UserDefaults &defaults = Platform::UserDefaults::standardUserDefaults();

    if (remembers) {
        const QVariant stored = defaults.objectForKey(suppressionDefaultsKey);
        if (stored.isValid()) {
            const qint64 n = stored.toLongLong();
            // Stored values are button indexes with cancel last. With two other buttons, 0 and 1
            // are theirs and 2 or more means cancel. The unsigned comparison turns a negative
            // value into a huge one, so it counts as cancel too.
            if (hasCancel && quint64(n) >= quint64(otherCount)) {
                if (onCancel)
                    onCancel();
            } else if (onDismiss) {
                // The clamp matters when there is no cancel button: with two other buttons a
                // stored 7 becomes 1 and -1 becomes 0. With no buttons in the list the index is 0.
                onDismiss(std::clamp<qint64>(n, 0, std::max<qint64>(otherCount - 1, 0)));
            }
            // Null tells the caller that no sheet was opened. On this path the handler has already
            // run before the function returns.
            return nullptr;
        }
    }

    auto alert = std::make_shared<Platform::Alert>();
    alert->setMessageText(message);
    alert->setInformativeText(text);
    alert->setAlertStyle(style);
    // The checkbox needs both a title and a key. With a key alone, an existing stored answer is
    // still used above, but no new one can be saved.
    const bool suppressible = !suppressionTitle.isNull() && remembers;
    alert->setShowsSuppressionButton(suppressible);
    if (suppressible) {
        alert->setSuppressionButtonTitle(suppressionTitle);
        alert->setSuppressionButtonChecked(false);
    }
    for (const QString &title : otherButtonTitles)
        alert->addButton(title);
    // Cancel is added last so that the index of every other button equals its position in
    // otherButtonTitles.
    if (hasCancel)
        alert->addButton(cancelButtonTitle);
    const qint64 buttonCount = alert->buttonTitles().size();

    // The handler holds the alert until the sheet has ended.
    wz_beginSheetModalForWindow(*alert, window,
                                [alert, suppressible, key = suppressionDefaultsKey, hasCancel,
                                 buttonCount, onDismiss = std::move(onDismiss),
                                 onCancel = std::move(onCancel)](Platform::ModalResponse response) {
                                    // Responses count up from the first button's code, so buttons
                                    // A, B and Cancel give the indexes 0, 1 and 2.
                                    const qint64 index
                                        = qint64(response) - Platform::ModalResponseFirstButton;
                                    if (index < 0 || index >= buttonCount) {
                                        // Ended without a button: no choice to remember or to
                                        // report as one.
                                        if (hasCancel && onCancel)
                                            onCancel();
                                        return;
                                    }
                                    if (suppressible && alert->isSuppressionButtonChecked()) {
                                        Platform::UserDefaults &defaults
                                            = Platform::UserDefaults::standardUserDefaults();
                                        // Cancel is remembered as well: with two other buttons its
                                        // index 2 is stored, and the next call takes the cancel
                                        // branch because 2 >= 2. A stored index is only meaningful
                                        // for the same button list, so changing the buttons calls
                                        // for a different key.
                                        defaults.setInteger(index, key);
                                        defaults.synchronize();
                                    }
                                    // With a cancel button present, the last index belongs to it;
                                    // without one, the last button is an ordinary choice.
                                    if (hasCancel && index + 1 == buttonCount) {
                                        if (onCancel)
                                            onCancel();
                                    } else if (onDismiss) {
                                        onDismiss(index);
                                    }
                                });
    return alert;
}

std::shared_ptr<Platform::Alert>
showSheetModalForWindow(Platform::Window *window, const QString &message, const QString &text,
                        Platform::AlertStyle style, const QString &cancelButtonTitle,
                        const QStringList &otherButtonTitles, DismissHandler onDismiss,
                        CancelHandler onCancel)
{
    // The null suppression title and key switch off both the lookup of a stored answer and the
    // checkbox.
    return showSheetModalForWindow(window, message, text, style, QString(), QString(),
                                   cancelButtonTitle, otherButtonTitles, std::move(onDismiss),
                                   std::move(onCancel));
}

void wz_beginSheetModalForWindow(Platform::Alert &alert, Platform::Window *window,
                                 SheetHandler handler)
{
    TAVREL_PARAMETER_ASSERT(window);
    // The alert defers the handler to the zero-second timer itself.
    alert.beginSheetModalForWindow(window, std::move(handler));
}

void wz_beginSheetApplicationModalForWindow(Platform::Alert &alert, Platform::Window *window,
                                            SheetHandler handler)
{
    // With no window to attach to, the alert runs modally on its own, and its response is passed
    // on together with the handler.
    if (!window) {
        const Platform::ModalResponse response = alert.runModal();
        Platform::callSheetHandlerLater(std::move(handler), response);
        return;
    }
    // The sheet must be started before the loop, since runModal() blocks until the loop is
    // stopped, which is the job of the wrapped handler.
    alert.beginSheetModalForWindow(window, WZSheetSupport::stoppingModalLoop(std::move(handler)));
    Platform::RunLoop::main().runModal(nullptr);
}

void vkt_beginSheetModalForWindow(Platform::Alert &alert, Platform::Window *window)
{
    // No handler is passed, so the caller is not told which button ended the sheet.
    alert.beginSheetModalForWindow(window, nullptr);
}

Platform::ModalResponse vkt_runSheetModalForWindow(Platform::Alert &alert, Platform::Window *window)
{
    // The modal loop below can only run on the main thread's event loop.
    TAVREL_ASSERT(Platform::isMainThread(), u"Method should be called from the main thread"_s);
    TAVREL_PARAMETER_ASSERT(window);
    Platform::RunLoop &runLoop = Platform::RunLoop::main();
    // The sheet's response becomes the stop code of the loop, and runModal() below returns that
    // code to the caller.
    alert.beginSheetModalForWindow(window, [&runLoop](Platform::ModalResponse response) {
        runLoop.stopModalWithCode(response);
    });
    return runLoop.runModal(nullptr);
}

namespace {

WZSheetSupport::ParkedHandlers &alertHandlers()
{
    // Created on first use and shared by the getter and setter below.
    static WZSheetSupport::ParkedHandlers handlers;
    return handlers;
}

} // namespace

SheetHandler completionHandler(const Platform::Alert &alert)
{
    return alertHandlers().get(&alert);
}

void setCompletionHandler(Platform::Alert &alert, SheetHandler handler)
{
    // The key is a bare address, which a later alert may reuse, so the entry carries a test of
    // whether its own alert still exists. The test captures the lifetime token and not the alert,
    // so it can be called after the alert is gone.
    alertHandlers().set(
        &alert, [lifetime = alert.lifetime()] { return !lifetime.expired(); }, std::move(handler));
}

} // namespace Blocks

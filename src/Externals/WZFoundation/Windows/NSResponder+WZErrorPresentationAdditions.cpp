/*
 * Shows an error and reports whether recovery succeeded. Both presentError() forms meet in one
 * function, which hands over to the installed presenter or, without one, to
 * presentErrorWithAlert(). The alert gets its buttons in the order of the recovery options, and
 * attemptRecovery() relies on that order to turn a button back into an option.
 */
#include "Externals/WZFoundation/Windows/NSResponder+WZErrorPresentationAdditions.h"

#include "Platform/AppKit/Alert.h"
#include "Platform/Foundation/Error.h"

#include <QCoreApplication>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<Platform::Alert> alertForError(const Platform::Error &error)
{
    auto alert = std::make_shared<Platform::Alert>();
    alert->setMessageText(error.localizedDescription());
    alert->setInformativeText(error.localizedRecoverySuggestion());
    alert->setAlertStyle(Platform::AlertStyle::Warning);
    const QStringList options = error.localizedRecoveryOptions();
    if (options.isEmpty()) {
        alert->addButton(QCoreApplication::translate("WZErrorPresentation", "OK"));
    } else {
        for (const QString &option : options)
            alert->addButton(option);
    }
    return alert;
}

// The recovery for the button that ended the alert: the attempter's answer for its option.
bool attemptRecovery(const Platform::Error &error, Platform::ModalResponse response)
{
    const QStringList options = error.localizedRecoveryOptions();
    const Platform::ErrorRecoveryAttempterPtr attempter = error.recoveryAttempter();
    // Responses count up from the first button, so the second of two options gives index 1. The OK
    // button gives 0 with an empty option list, which the range check below turns into false.
    const qint64 index = qint64(response) - Platform::ModalResponseFirstButton;
    if (!attempter || index < 0 || index >= options.size())
        return false;
    return attempter->attemptRecovery(error, int(index));
}

} // namespace

namespace WZErrorPresentationAdditions {

void presentError(Platform::Responder *receiver, const Platform::Error &error,
                  Platform::Window *window)
{
    presentError(receiver, error, window, {});
}

namespace {

ApplicationPresenter &installedApplicationPresenter()
{
    // Made on first use and empty until a presenter is set; setting an empty function brings the
    // kit's alert back.
    static ApplicationPresenter presenter;
    return presenter;
}

} // namespace

void presentError(Platform::Responder *, const Platform::Error &error, Platform::Window *window,
                  std::function<void(bool didRecover)> completion)
{
    if (const ApplicationPresenter &presenter = installedApplicationPresenter()) {
        // The presenter now owns the completion and has to call it. To show the kit's alert it
        // must use presentErrorWithAlert(), as presentError() would lead back to it.
        presenter(error, window, std::move(completion));
        return;
    }
    presentErrorWithAlert(error, window, std::move(completion));
}

void setApplicationPresenter(ApplicationPresenter presenter)
{
    installedApplicationPresenter() = std::move(presenter);
}

void presentErrorWithAlert(const Platform::Error &error, Platform::Window *window,
                           std::function<void(bool didRecover)> completion)
{
    std::shared_ptr<Platform::Alert> alert = alertForError(error);
    if (!window) {
        const bool didRecover = attemptRecovery(error, alert->runModal());
        if (completion)
            completion(didRecover);
        return;
    }
    // The handler keeps the alert alive until the sheet has gone.
    alert->beginSheetModalForWindow(
        window, [alert, error, completion = std::move(completion)](Platform::ModalResponse r) {
            // Works on the captured copy of the error, since the caller's reference may be gone
            // when the sheet ends.
            const bool didRecover = attemptRecovery(error, r);
            if (completion)
                completion(didRecover);
        });
}

} // namespace WZErrorPresentationAdditions

/*
 * Presents an error as an alert, as a sheet or in the shared conversion report window. Conversion
 * errors are sorted out before an alert is built and always count as not recovered; for the others
 * the user's answer is passed to attemptRecovery(). One report controller serves all conversion
 * errors: presentConversionReport() makes it on first use and refills it afterwards, and a post
 * routine deletes it when the application object goes.
 */
#include "InterfaceUI/NSError+VKTErrorPresentation.h"

#include "Externals/WZFoundation/Windows/NSResponder+WZErrorPresentationAdditions.h"
#include "InterfaceUI/Conversion/VKTConversionReportWindowController.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Error.h"
#include "Shell/VKTConstants.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

namespace VKTErrorPresentation {

namespace {

// Returns a reference so that presentConversionReport() can store the new controller in it. The
// QPointer turns null if the controller is deleted elsewhere, and the next report then makes a new
// one.
QPointer<VKTConversionReportWindowController> &errorPresentationReportController()
{
    static QPointer<VKTConversionReportWindowController> controller;
    return controller;
}

// The report window goes while the application can still take windows down; as a child of the
// application object it would be deleted after the application tore down its widgets.
void deleteErrorPresentationReportController()
{
    // Deleting null does nothing, so this may run after the controller has gone, or more than
    // once.
    delete errorPresentationReportController().data();
}

std::shared_ptr<Platform::Alert> errorPresentationAlert(const Platform::Error &error)
{
    std::shared_ptr<Platform::Alert> alert = WZErrorPresentationAdditions::alertForError(error);
    const QVariant accessory = error.userInfoValue(VKTErrorAccessoryViewControllerKey);
    // An error without the key, or with an object of another type, gives null here and the alert
    // stays without an accessory view.
    if (auto *controller = qobject_cast<Platform::ViewController *>(accessory.value<QObject *>()))
        alert->setAccessoryView(controller->view());
    return alert;
}

// The detailed errors of a report: a list of errors (an error that combines several) or a
// variant list of them (an import's error); a variant list does not convert to the former.
QList<Platform::Error> detailedErrorsOfError(const Platform::Error &error)
{
    const QVariant detailed = error.userInfoValue(VKTDetailedErrorsKey);
    // For any other type, value() gives an empty list when it cannot convert, which also covers an
    // error without the key.
    if (detailed.typeId() != QMetaType::QVariantList)
        return detailed.value<QList<Platform::Error>>();
    QList<Platform::Error> errors;
    for (const QVariant &item : detailed.toList()) {
        // Items that are no errors are skipped: a list of an error, a string and an error gives
        // two.
        if (item.canConvert<Platform::Error>())
            errors.append(item.value<Platform::Error>());
    }
    return errors;
}

} // namespace

// The presence of the key decides, not its value: an empty summary still opens the report window,
// just without rows.
bool isConversionError(const Platform::Error &error)
{
    return !error.isNull() && error.userInfo().contains(VKTConversionSummaryKey);
}

bool presentError(const Platform::Error &error)
{
    if (isConversionError(error)) {
        presentConversionReport(error);
        return false;
    }
    const std::shared_ptr<Platform::Alert> alert = errorPresentationAlert(error);
    return WZErrorPresentationAdditions::attemptRecovery(error, alert->runModal());
}

// The completion is called once on each path, but at different times: before this returns for a
// conversion error or without a window, and after the sheet has ended otherwise. Callers must not
// count on either.
void presentModalForWindow(const Platform::Error &error, Platform::Window *window,
                           std::function<void(bool didRecover)> completion)
{
    if (isConversionError(error)) {
        presentConversionReport(error);
        if (completion)
            completion(false);
        return;
    }
    if (!window) {
        const bool didRecover = presentError(error);
        if (completion)
            completion(didRecover);
        return;
    }
    // The handler below also copies the error, because the caller's reference may no longer be
    // valid when the sheet ends.
    std::shared_ptr<Platform::Alert> alert = errorPresentationAlert(error);
    // The handler keeps the alert alive until its sheet has ended.
    alert->beginSheetModalForWindow(
        window, [alert, error, completion = std::move(completion)](Platform::ModalResponse r) {
            const bool didRecover = WZErrorPresentationAdditions::attemptRecovery(error, r);
            if (completion)
                completion(didRecover);
        });
}

void presentConversionReport(const Platform::Error &error)
{
    // Leaves a report that is already showing untouched when the error carries no summary.
    if (!isConversionError(error))
        return;
    QPointer<VKTConversionReportWindowController> &controller = errorPresentationReportController();
    if (!controller) {
        controller = new VKTConversionReportWindowController();
        qAddPostRoutine(deleteErrorPresentationReportController);
    }
    // Replaces all four properties, so nothing of an earlier report stays behind. They are set
    // before showWindow(), so the window appears with its final content.
    controller->setReportTitle(error.localizedDescription());
    controller->setReportDescription(error.localizedRecoverySuggestion());
    controller->setReportData(error.userInfoValue(VKTConversionSummaryKey));
    controller->setDetailedErrors(detailedErrorsOfError(error));
    controller->showWindow(nullptr);
}

// Null until the first conversion error has been presented.
VKTConversionReportWindowController *conversionReportWindowController()
{
    return errorPresentationReportController();
}

void bringShownConversionReportToFront()
{
    VKTConversionReportWindowController *report = errorPresentationReportController();
    // Only a report that is already visible is raised; one that was closed or never loaded is not
    // opened by this.
    if (report && report->isWindowLoaded() && report->window()->isVisible()) {
        report->window()->raise();
        report->window()->makeKeyAndOrderFront();
    }
}

} // namespace VKTErrorPresentation

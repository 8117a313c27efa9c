#include "InterfaceUI/NSError+VKTErrorPresentation.h"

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

QPointer<VKTConversionReportWindowController> &errorPresentationReportController()
{
    static QPointer<VKTConversionReportWindowController> controller;
    return controller;
}

// The report window goes while the application can still take windows down; as a child of the
// application object it would be deleted after the application tore down its widgets.
void deleteErrorPresentationReportController()
{
    delete errorPresentationReportController().data();
}

std::shared_ptr<Platform::Alert> errorPresentationAlert(const Platform::Error &error)
{
    auto alert = std::make_shared<Platform::Alert>();
    alert->setMessageText(error.localizedDescription());
    alert->setInformativeText(error.localizedRecoverySuggestion());
    alert->setAlertStyle(Platform::AlertStyle::Warning);
    const QStringList options = error.localizedRecoveryOptions();
    if (options.isEmpty()) {
        alert->addButton(QCoreApplication::translate("VKTErrorPresentation", "OK"));
    } else {
        for (const QString &option : options)
            alert->addButton(option);
    }
    const QVariant accessory = error.userInfoValue(VKTErrorAccessoryViewControllerKey);
    if (auto *controller = qobject_cast<Platform::ViewController *>(accessory.value<QObject *>()))
        alert->setAccessoryView(controller->view());
    return alert;
}

// The attempter's answer for the button that ended the alert; false without recovery options.
bool errorPresentationRecover(const Platform::Error &error, Platform::ModalResponse response)
{
    const QStringList options = error.localizedRecoveryOptions();
    const Platform::ErrorRecoveryAttempterPtr attempter = error.recoveryAttempter();
    const qint64 index = qint64(response) - Platform::ModalResponseFirstButton;
    if (!attempter || index < 0 || index >= options.size())
        return false;
    return attempter->attemptRecovery(error, int(index));
}

} // namespace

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
    return errorPresentationRecover(error, alert->runModal());
}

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
    std::shared_ptr<Platform::Alert> alert = errorPresentationAlert(error);
    // The handler keeps the alert alive until its sheet has ended.
    alert->beginSheetModalForWindow(
        window, [alert, error, completion = std::move(completion)](Platform::ModalResponse r) {
            const bool didRecover = errorPresentationRecover(error, r);
            if (completion)
                completion(didRecover);
        });
}

void presentConversionReport(const Platform::Error &error)
{
    if (!isConversionError(error))
        return;
    QPointer<VKTConversionReportWindowController> &controller = errorPresentationReportController();
    if (!controller) {
        controller = new VKTConversionReportWindowController();
        qAddPostRoutine(deleteErrorPresentationReportController);
    }
    controller->setReportTitle(error.localizedDescription());
    controller->setReportDescription(error.localizedRecoverySuggestion());
    controller->setReportData(error.userInfoValue(VKTConversionSummaryKey));
    controller->setDetailedErrors(
        error.userInfoValue(VKTDetailedErrorsKey).value<QList<Platform::Error>>());
    controller->showWindow(nullptr);
}

VKTConversionReportWindowController *conversionReportWindowController()
{
    return errorPresentationReportController();
}

} // namespace VKTErrorPresentation

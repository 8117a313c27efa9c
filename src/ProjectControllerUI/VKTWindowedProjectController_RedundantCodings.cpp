// Tools > Redundant Codings: the project's redundant-codings window, whose module registers its
// kind; the window does not work on the codings of several coders.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/ModifierSource.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"

#include <QCoreApplication>

void VKTWindowedProjectController::openRedundantCodingsAnalyzer(QObject *sender)
{
    // An unregistered kind has no window to offer, so this check comes before any lookup or
    // creation.
    if (!VKTProjectWindowKinds::isRegistered("VKTRedundantCodingsAnalyzerWindowController"))
        return Platform::Application::shared().beep();
    // Without a project the mode check is skipped and the method goes on. In Intercoder Agreement
    // mode the modal alert is all that happens, even if a window is already open.
    if (VKTProject *current = project(); current && current->isInIntercoderAgreementMode()) {
        Platform::Alert alert;
        alert.setAlertStyle(Platform::AlertStyle::Critical);
        alert.setMessageText(QCoreApplication::translate(
            "VKTProjectController", "Could not open the Redundant Codings tool."));
        alert.setInformativeText(QCoreApplication::translate(
            "VKTProjectController", "This tool does not support Intercoder Agreement mode."));
        alert.addButton(QCoreApplication::translate("Localizable", "OK"));
        alert.runModal();
        return;
    }
    VKTWindowController *controller = nullptr;
    // Holding Option skips the search for an active window, so controller stays null and another
    // window is created beside the existing one. Without Option, one is created only if none is
    // active.
    if (!Platform::ModifierSource::currentFlags().testFlag(Platform::ModifierFlag::Option))
        controller = activeRedundantCodingsAnalyzerWindowController();
    if (!controller)
        controller = createRedundantCodingsAnalyzerWindowController();
    // Creation may give null, and then nothing is shown.
    if (controller)
        controller->showWindow(sender);
}

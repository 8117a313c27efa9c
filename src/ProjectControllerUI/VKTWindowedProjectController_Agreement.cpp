// The project's intercoder agreement mode command: its confirmation sheet and the switch, both
// made by the agreement module that installs them; the command that opens the agreement window.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "ProjectControllerUI/VKTIntercoderAgreementModeSwitching.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"

#include <QPointer>

namespace {

// Switches the project into or out of the intercoder agreement mode and opens the agreement
// window. One switching object, shared by all controllers and held in a function-local static,
// supplies both the confirmation sheet and the action; until one is installed, the mode command
// only beeps. Toggling has two stages: the command shows the sheet, and an accepted answer later
// runs a handler that reads the project again before it performs the action. The window command
// works only while the project is already in the mode.
std::shared_ptr<VKTIntercoderAgreementModeSwitching> &installedSwitching()
{
    static std::shared_ptr<VKTIntercoderAgreementModeSwitching> switching;
    return switching;
}

} // namespace

void VKTWindowedProjectController::setIntercoderAgreementModeSwitching(
    std::shared_ptr<VKTIntercoderAgreementModeSwitching> value)
{
    installedSwitching() = std::move(value);
}

VKTIntercoderAgreementModeSwitching *
VKTWindowedProjectController::intercoderAgreementModeSwitching()
{
    return installedSwitching().get();
}

void VKTWindowedProjectController::toggleIntercoderAgreementMode(QObject *sender)
{
    // This copy of the shared pointer is also captured by the handler below, so the object
    // outlives a replacement installed while the sheet is open.
    const std::shared_ptr<VKTIntercoderAgreementModeSwitching> switching = installedSwitching();
    Platform::Window *window = windowForSheet();
    if (!switching || !project() || !window)
        return Platform::Application::shared().beep();
    VKTWindowController *sheet = customSheet(CustomSheet::ChangeInterCoderAgreementMode);
    // The sheet is made on first use and stored under its kind, so that a later toggle can find it
    // again.
    if (!sheet) {
        sheet = switching->makeSheet(*this);
        setCustomSheet(CustomSheet::ChangeInterCoderAgreementMode, sheet);
    }
    // A sheet that is still on screen is refused, so repeating the command cannot show it twice.
    if (!sheet || (sheet->isWindowLoaded() && sheet->window()->isVisible()))
        return Platform::Application::shared().beep();
    const QPointer<QObject> guardedSender(sender);
    const std::function<void(int)> confirmed
        = guardedSheetHandler([this, switching, guardedSender](int) {
              VKTProject *current = project();
              if (!current)
                  return;
              // The mode is read when the answer arrives, not when the sheet opened, so the action
              // reverses the state of that moment.
              const bool inMode = current->isInIntercoderAgreementMode();
              if (inMode) {
                  if (VKTWindowController *agreement = activeIntercoderAgreementWindowController();
                      agreement && agreement->isWindowLoaded()) {
                      // Leaving the mode first asks the agreement window to close. If it is still
                      // visible afterwards, the close did not go through and the project stays in
                      // the mode.
                      agreement->window()->performClose(guardedSender.data());
                      if (agreement->window()->isVisible())
                          return;
                  }
              }
              const VKTActionPtr action = switching->makeAction(current, !inMode);
              if (action)
                  performCommandAction(action, guardedSender.data());
          });
    switching->showSheet(sheet, window, [confirmed](bool accepted) {
        if (accepted)
            confirmed(1);
    });
}

void VKTWindowedProjectController::calculateIntercoderAgreement(QObject *sender)
{
    VKTProject *current = project();
    if (!current || !current->isInIntercoderAgreementMode()
        || !VKTProjectWindowKinds::isRegistered("VKTAgreementWindowController"))
        return Platform::Application::shared().beep();
    VKTWindowController *controller = activeIntercoderAgreementWindowController();
    // An agreement window that is already active is shown again; a new one is created only when
    // there is none.
    if (!controller)
        controller = createIntercoderAgreementWindowController();
    if (controller)
        controller->showWindow(sender);
}

#include "AgreementUI/VKTAgreementUI.h"

#include "Agreement/VKTChangeIntercoderAgreementModeAction.h"
#include "AgreementUI/General/VKTAgreementWindowController.h"
#include "AgreementUI/VKTChangeIntercoderAgreementModeWindowController.h"
#include "ProjectControllerUI/VKTIntercoderAgreementModeSwitching.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

namespace {

class AgreementModeSwitching : public VKTIntercoderAgreementModeSwitching
{
public:
    VKTWindowController *makeSheet(VKTWindowedProjectController &projectController) override
    {
        return new VKTChangeIntercoderAgreementModeWindowController(&projectController);
    }
    void showSheet(VKTWindowController *sheet, Platform::Window *window,
                   std::function<void(bool confirmed)> done) override
    {
        auto *change = qobject_cast<VKTChangeIntercoderAgreementModeWindowController *>(sheet);
        if (!change || !window) {
            if (done)
                done(false);
            return;
        }
        change->showWindowForWindow(window, [done = std::move(done)](bool confirmed) {
            if (done)
                done(confirmed);
        });
    }
    VKTActionPtr makeAction(VKTProject *project, bool enable) override
    {
        if (!project)
            return nullptr;
        return std::make_shared<VKTChangeIntercoderAgreementModeAction>(project, enable);
    }
};

} // namespace

void VKTAgreementUI::install()
{
    VKTWindowedProjectController::setIntercoderAgreementModeSwitching(
        std::make_shared<AgreementModeSwitching>());
    VKTAgreementWindowController::install();
}

void VKTAgreementUI::uninstall()
{
    VKTWindowedProjectController::setIntercoderAgreementModeSwitching(nullptr);
    VKTAgreementWindowController::uninstall();
}

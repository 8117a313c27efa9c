#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "InterfaceUI/VKTWindowController.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"

#include "Actions/VKTActionContext.h"
#include "Externals/WZFoundation/Sheet/NSAlert+Blocks.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Window.h"
#include "ProjectExchange/VKTExportProjectAction.h"
#include "WordFrequencies/VKTProjectStopLists.h"
#include "WordFrequencies/VKTStopList.h"

#include <QCoreApplication>

VKTWindowedProjectController::VKTWindowedProjectController(VKTProjectProxy *projectProxy,
                                                           VKTProjectControllerOptions options)
    : VKTProjectController(projectProxy, options)
{
    registerProjectCommands();
}

VKTWindowedProjectController::~VKTWindowedProjectController()
{
    // Window controllers that outlive the project must not forward to it any more.
    for (VKTWindowController *controller : windowControllers()) {
        if (controller->nextResponder() == this)
            controller->setNextResponder(nullptr);
    }
}

void VKTWindowedProjectController::install()
{
    VKTProjectWindowKinds::registerProjectWindowKind();
    // The REFI-QDA export asks before it replaces a media folder that holds files: a warning
    // sheet on the action's window (application-modal without one); "Cancel Export" keeps it.
    VKTExportProjectAction::setExternalMediaQuestion([](VKTActionContext &context) {
        const auto text = [](const char *english) {
            return QCoreApplication::translate("VKTExportProjectAction", english);
        };
        Platform::Alert alert;
        alert.setAlertStyle(Platform::AlertStyle::Warning);
        alert.setMessageText(text("External media folder already exists."));
        alert.setInformativeText(text("Do you want to overwrite the contents of the folder?"));
        alert.addButton(text("Overwrite"));
        const int cancel = alert.addButton(text("Cancel Export"));
        // Escape, or the alert closed any other way, keeps the folder.
        alert.setKeyEquivalent(cancel, QStringLiteral("\x1b"));
        auto *window = qobject_cast<Platform::Window *>(context.window());
        const Platform::ModalResponse response
            = window ? Blocks::vkt_runSheetModalForWindow(alert, window) : alert.runModal();
        return response == Platform::Alert::responseForButton(0);
    });
    VKTProjectController::setMaker(
        [](VKTProjectProxy *projectProxy, VKTProjectControllerOptions options) {
            return new VKTWindowedProjectController(projectProxy, options);
        });
}

VKTWindowedProjectController *VKTWindowedProjectController::from(VKTProjectController *controller)
{
    return dynamic_cast<VKTWindowedProjectController *>(controller);
}

std::shared_ptr<VKTProjectController> VKTWindowedProjectController::projectController() const
{
    return std::const_pointer_cast<VKTProjectController>(shared_from_this());
}

namespace {

QUrl windowedProjectStopListURL(const VKTProjectController &controller)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    VKTProjectProxy *proxy = controller.projectProxy();
    return resources.workingCopyStoplistURLforProjectID(proxy ? proxy->UUID() : QUuid(),
                                                        resources.applicationDataURL());
}

} // namespace

std::shared_ptr<const VKTStopList> VKTWindowedProjectController::stopList() const
{
    return VKTProjectStopLists::stopList(shared_from_this(), windowedProjectStopListURL(*this));
}

bool VKTWindowedProjectController::setStopList(std::shared_ptr<const VKTStopList> list,
                                               Platform::Error *error)
{
    return VKTProjectStopLists::replaceStopList(shared_from_this(), std::move(list),
                                                windowedProjectStopListURL(*this), error);
}

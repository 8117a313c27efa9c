#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "InterfaceUI/VKTWindowController.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"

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

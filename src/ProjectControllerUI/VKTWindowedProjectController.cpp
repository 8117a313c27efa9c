#include "ProjectControllerUI/VKTWindowedProjectController.h"

VKTWindowedProjectController::VKTWindowedProjectController(VKTProjectProxy *projectProxy,
                                                           VKTProjectControllerOptions options)
    : VKTProjectController(projectProxy, options)
{ }

VKTWindowedProjectController::~VKTWindowedProjectController() = default;

void VKTWindowedProjectController::install()
{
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

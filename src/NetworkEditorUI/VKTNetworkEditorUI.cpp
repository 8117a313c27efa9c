/*
 * Registers a maker with VKTEditorAreas that builds a VKTNetworkEditorArea for a network and its
 * project controller, or returns nullptr when either is missing.
 */
#include "NetworkEditorUI/VKTNetworkEditorUI.h"

#include "NetworkEditorUI/VKTNetworkEditorArea.h"

void VKTNetworkEditorUI::install()
{
    VKTEditorAreas::registerNetworkEditorMaker(
        [](VKTNetwork *network, VKTWindowedProjectController *projectController) -> VKTArea * {
            if (!network || !projectController)
                return nullptr;
            return new VKTNetworkEditorArea(network, projectController);
        });
}

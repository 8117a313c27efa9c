#include "PagedEditorsUI/VKTPagedEditorsUI.h"

#include "ModelKit/Model/VKTModelTypes.h"
#include "PagedEditorsUI/VKTImageDocumentEditorArea.h"
#include "ProjectControllerUI/VKTEditorAreas.h"

void VKTPagedEditorsUI::install()
{
    VKTEditorAreas::registerDocumentEditorMaker(
        VKTRendererTypeImage,
        [](VKTDocument *document, VKTWindowedProjectController *projectController,
           Platform::Error *error) -> VKTArea * {
            return VKTImageDocumentEditorArea::make(document, projectController, error);
        });
}

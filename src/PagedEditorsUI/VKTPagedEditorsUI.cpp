#include "PagedEditorsUI/VKTPagedEditorsUI.h"

#include "ModelKit/Model/VKTModelTypes.h"
#include "PagedEditorsUI/VKTImageDocumentEditorArea.h"
#include "PagedEditorsUI/VKTPDFDocumentEditorArea.h"
#include "ProjectControllerUI/VKTEditorAreas.h"

void VKTPagedEditorsUI::install()
{
    VKTEditorAreas::registerDocumentEditorMaker(
        VKTRendererTypeImage,
        [](VKTDocument *document, VKTWindowedProjectController *projectController,
           Platform::Error *error) -> VKTArea * {
            return VKTImageDocumentEditorArea::make(document, projectController, error);
        });
    VKTEditorAreas::registerDocumentEditorMaker(
        VKTRendererTypePDF,
        [](VKTDocument *document, VKTWindowedProjectController *projectController,
           Platform::Error *error) -> VKTArea * {
            return VKTPDFDocumentEditorArea::make(document, projectController, error);
        });
}

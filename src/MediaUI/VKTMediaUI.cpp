#include "MediaUI/VKTMediaUI.h"

#include "MediaUI/VKTMultimediaDocumentEditorArea.h"
#include "MediaUI/VKTMultimediaPreviewScreenView.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ProjectControllerUI/VKTEditorAreas.h"

void VKTMediaUI::install()
{
    const auto maker = [](VKTDocument *document, VKTWindowedProjectController *projectController,
                          Platform::Error *error) -> VKTArea * {
        return VKTMultimediaDocumentEditorArea::make(document, projectController, error);
    };
    VKTEditorAreas::registerDocumentEditorMaker(VKTRendererTypeAudio, maker);
    VKTEditorAreas::registerDocumentEditorMaker(VKTRendererTypeVideo, maker);
    VKTMultimediaPreviewView::setMaker(
        [](const std::shared_ptr<Platform::MediaAsset> &asset) -> VKTMultimediaPreviewView * {
            return new VKTMultimediaPreviewScreenView(asset);
        });
}

#include "MediaUI/VKTMediaUI.h"

#include "MediaUI/VKTMultimediaPreviewScreenView.h"

void VKTMediaUI::install()
{
    VKTMultimediaPreviewView::setMaker(
        [](const std::shared_ptr<Platform::MediaAsset> &asset) -> VKTMultimediaPreviewView * {
            return new VKTMultimediaPreviewScreenView(asset);
        });
}

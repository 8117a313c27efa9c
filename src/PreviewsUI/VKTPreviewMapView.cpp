#include "PreviewsUI/VKTPreviewMapView.h"

namespace {

VKTPreviewMapView::Maker &previewMapMaker()
{
    static VKTPreviewMapView::Maker maker;
    return maker;
}

} // namespace

VKTPreviewMapView::~VKTPreviewMapView() = default;

void VKTPreviewMapView::setMaker(Maker maker)
{
    previewMapMaker() = std::move(maker);
}

std::unique_ptr<VKTPreviewMapView> VKTPreviewMapView::make()
{
    const Maker &maker = previewMapMaker();
    return maker ? maker() : nullptr;
}

/*
 * Draws a map with red pins and registers that drawing as the document view's renderer for geo
 * content. Once install() has run, the view's positions are copied into the map rules' type and
 * passed to imageForPositions(), which widens the map area to the image's proportions before
 * rendering.
 */
#include "PagedEditors/VKTGeoContentImage.h"

#include "Platform/Map/MapData.h"
#include "Platform/Map/MapRenderer.h"
#include "Presentation/VKTDocument+VKTContent.h"

#include <cmath>

namespace VKTGeoContentImage {

QImage imageForPositions(const QList<VKTMapRules::Position> &positions, const QSize &size)
{
    Platform::MapRenderRequest request;
    request.pixelSize = size;
    request.mapRect = Platform::Map::mapRectFittingAspect(
        VKTMapRules::mapRectForPositions(positions), QSizeF(size));
    // A position with NaN for either coordinate gets no pin, but it is still in the list from
    // which the map area was computed.
    for (const VKTMapRules::Position &position : positions) {
        if (!std::isnan(position.latitude) && !std::isnan(position.longitude))
            request.pins.append(
                { { position.latitude, position.longitude }, QColor(0xd0, 0x2a, 0x2a) });
    }
    const std::shared_ptr<const Platform::MapData> data = Platform::MapData::shared();
    return Platform::MapRenderer::render(*data, nullptr, request);
}

void install()
{
    VKTDocumentView::setGeoContentImageRenderer(
        [](const QList<VKTDocumentView::GeoContentPosition> &positions) {
            QList<VKTMapRules::Position> converted;
            for (const VKTDocumentView::GeoContentPosition &position : positions)
                converted.append({ position.latitude, position.longitude, position.distance });
            return imageForPositions(converted);
        });
}

} // namespace VKTGeoContentImage

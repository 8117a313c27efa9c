#pragma once

#include "PagedEditors/VKTMapRules.h"

#include <QImage>
#include <QList>
#include <QSize>

/*!
    \brief The map image of a geographic document's positions (thumbnails, quotation images, the
    entity preview's picture): the offline map of the region that shows them, standard type, a
    red pin at each. install() hands it to the document content of Presentation.

    \note Any thread.
*/
namespace VKTGeoContentImage {

inline constexpr QSize DefaultSize { 600, 400 };

QImage imageForPositions(const QList<VKTMapRules::Position> &positions,
                         const QSize &size = DefaultSize);
void install();

} // namespace VKTGeoContentImage

/*
 * Cuts by drawing the whole image, shifted, onto a transparent canvas of the rectangle's size.
 */
#include "Common/NSImage+VKTSubImage.h"

#include <QPainter>

#include <cmath>

namespace VKTSubImage {

QImage subImageWithRect(const QImage &image, const Platform::Rect &rect, bool flipped)
{
    // The negated comparisons also turn away NaN, which would pass a plain "<= 0" test.
    if (image.isNull() || !(rect.size.width > 0) || !(rect.size.height > 0))
        return QImage();
    const double ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    const double pixelWidth = std::ceil(rect.size.width * ratio);
    const double pixelHeight = std::ceil(rect.size.height * ratio);
    if (!(pixelWidth <= 32768) || !(pixelHeight <= 32768) || !std::isfinite(rect.origin.x)
        || !std::isfinite(rect.origin.y))
        return QImage();
    QImage result(int(pixelWidth), int(pixelHeight), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return QImage();
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    // Unflipped, an image 100 points high cut at y 10 with height 30 gives top = 10 + 30 - 100 =
    // -60, so the image starts 60 points above the canvas.
    const double height = image.height() / ratio; // the receiver's height in points
    // Where the receiver's top left corner lies in the new image, y down.
    const double top = flipped ? -rect.origin.y : rect.origin.y + rect.size.height - height;
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QPointF(-rect.origin.x, top), image);
    painter.end();
    return result;
}

} // namespace VKTSubImage

/*
 * Draws an image onto a larger transparent canvas; a refused size or failed allocation gives a
 * null image.
 */
#include "Common/NSImage+VKTPadding.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace VKTPadding {

QImage imageWithEdgeInsets(const QImage &image, const Platform::EdgeInsets &insets, bool)
{
    if (image.isNull())
        return QImage();
    // NaN and infinite insets count as 0 as well, which keeps the sizes below finite.
    auto inset = [](double value) { return std::isfinite(value) ? std::max(0.0, value) : 0.0; };
    const double top = inset(insets.top), left = inset(insets.left);
    const double bottom = inset(insets.bottom), right = inset(insets.right);
    const double ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    // At ratio 2 an image 100 pixels wide with 5 points on each side becomes 100 + 10 × 2 = 120
    // pixels wide.
    const double width = std::ceil(image.width() + (left + right) * ratio);
    const double height = std::ceil(image.height() + (top + bottom) * ratio);
    if (width > 32768 || height > 32768)
        return QImage();
    QImage result(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return QImage();
    // Must be set before painting, so that (left, top) counts in points.
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPointF(left, top), image);
    painter.end();
    return result;
}

} // namespace VKTPadding

/*
 * Renders a view at one pixel per point, whatever its backing scale, and encodes images as PNG;
 * the area is checked before any memory is taken for the bitmap.
 */
#include "InterfaceUI/NSView+VKTScreenshot.h"

#include "InterfaceUI/InterfaceUILogging.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Log.h"

#include <QBuffer>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace VKTScreenshot {

bool screenshotSizeAllowed(quint64 width, quint64 height)
{
    // The comparison is strict: 16000 x 16000 is 256,000,000 and passes, 16001 x 16000 is refused.
    return width * height < VKTScreenshotAreaLimit;
}

QImage screenshot(Platform::View *view)
{
    if (!view)
        return {};
    const Platform::Rect frame = view->frame();
    // Negative sizes become 0 first, since converting a negative double to an unsigned type is
    // undefined; fractions are dropped.
    const auto width = quint64(std::max(0.0, frame.width()));
    const auto height = quint64(std::max(0.0, frame.height()));
    if (!screenshotSizeAllowed(width, height)) {
        TAVREL_LOG(lcInterfaceUI, Warning).noquote()
            << u"View size %1 pt × %2 pt exceeds limit for screenshot size, returning nil."_s
                   .arg(width)
                   .arg(height);
        return {};
    }
    // An empty view passes the area check and ends here, with a null image and no warning.
    if (width == 0 || height == 0)
        return {};
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QByteArray screenshotPNGData(Platform::View *view)
{
    return PNGDataForImage(screenshot(view));
}

QByteArray PNGDataForImage(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

} // namespace VKTScreenshot

/*
 * Renders an image into a new ARGB bitmap, encodes it in memory and passes the finished bytes to
 * an atomic file write. Padding is added before scaling, so it grows with the image. Failures to
 * render or encode share one export error, and the target is touched only after encoding has
 * succeeded.
 */
#include "Common/NSImage+VKTWriting.h"

#include "Common/NSImage+VKTPadding.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace VKTWriting {

namespace {

// Gives the format name for QImageWriter. A value outside the enumeration falls through to PNG;
// whether Qt can write the format shows only when the writer runs.
const char *bitmapWritingFormat(BitmapImageFileType type)
{
    switch (type) {
    case BitmapImageFileType::TIFF:
        return "tiff";
    case BitmapImageFileType::BMP:
        return "bmp";
    case BitmapImageFileType::GIF:
        return "gif";
    case BitmapImageFileType::JPEG:
        return "jpeg";
    case BitmapImageFileType::PNG:
        return "png";
    case BitmapImageFileType::JPEG2000:
        return "jp2";
    }
    return "png";
}

// Passes on the result of setError(), so a failing branch can report and return in one statement.
bool bitmapWritingFailed(Platform::Error *error)
{
    return Platform::setError(
        error,
        Platform::Error::make(
            VKTErrorDomain, VKTErrorCodeImageExportFailed,
            VKTLocalization::VKTLocalizedString("NSImage+VKTWriting_.Could not export image",
                                                QStringLiteral("Could not export image"))));
}

} // namespace

bool saveBitmapImageWithType(const QImage &image, BitmapImageFileType type, quint64 scale,
                             double padding, const QUrl &url, Platform::Error *error)
{
    const double ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    QImage bitmap;
    double dotsPerPoint = 1;
    // This branch skips padding and scale, so a scale of 0 is accepted here and dotsPerPoint stays
    // 1.
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        bitmap = QImage(1, 1, QImage::Format_ARGB32);
        bitmap.fill(Qt::transparent);
    } else {
        QImage base = image;
        if (padding != 0)
            base = VKTPadding::imageWithEdgeInsets(image, { 0, padding, 0, padding }, false);
        // The padded image keeps the ratio of the original, so one ratio serves both. 64 pixels at
        // ratio 2 are 32 points, which scale 3 turns into 96 pixels.
        const double width = base.width() / ratio, height = base.height() / ratio;
        const double pixelWidth = std::ceil(width * double(scale));
        const double pixelHeight = std::ceil(height * double(scale));
        // The padding step returns a null image for a size it refuses. The limits are tested on
        // doubles, before the casts to int.
        if (base.isNull() || scale == 0 || !(pixelWidth >= 1) || !(pixelHeight >= 1)
            || pixelWidth > 32768 || pixelHeight > 32768)
            return bitmapWritingFailed(error);
        bitmap = QImage(int(pixelWidth), int(pixelHeight), QImage::Format_ARGB32);
        if (bitmap.isNull())
            return bitmapWritingFailed(error);
        bitmap.fill(Qt::transparent);
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, pixelWidth, pixelHeight), base);
        painter.end();
        dotsPerPoint = double(scale);
    }
    // The size in points is the pixel size at 72 dots per inch per point of scale.
    const int dotsPerMeter = int(std::lround(72.0 * dotsPerPoint / 0.0254));
    // Scale 2 gives 144 / 0.0254 = 5669.3, stored as 5669 dots per meter.
    bitmap.setDotsPerMeterX(dotsPerMeter);
    bitmap.setDotsPerMeterY(dotsPerMeter);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, bitmapWritingFormat(type));
    // JPEG has no alpha channel, so the bitmap goes to the writer in an opaque format.
    if (!writer.write(type == BitmapImageFileType::JPEG
                          ? bitmap.convertToFormat(QImage::Format_RGB32)
                          : bitmap))
        return bitmapWritingFailed(error);
    // Tested after encoding, so an image that cannot be rendered reports the export error whatever
    // the URL is.
    if (!url.isLocalFile()) {
        return Platform::setError(error,
                                  Platform::Error(Platform::CocoaErrorDomain,
                                                  Platform::FileWriteUnknownError,
                                                  { { Platform::URLErrorKey, url } }));
    }
    return Platform::FileSystem::writeDataAtomically(data, url.toLocalFile(), error);
}

} // namespace VKTWriting

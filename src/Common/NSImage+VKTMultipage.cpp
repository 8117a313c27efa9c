#include "Common/NSImage+VKTMultipage.h"

#include "Common/KitLogging.h"
#include "Platform/Foundation/Log.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTransform>

namespace VKTMultipage {

namespace {

// The orientation tag value of the reader's transformation (Qt reads the tag into it).
int multipageOrientationOfTransformation(QImageIOHandler::Transformations transformation)
{
    switch (int(transformation)) {
    case QImageIOHandler::TransformationMirror:
        return 2;
    case QImageIOHandler::TransformationRotate180:
        return 3;
    case QImageIOHandler::TransformationFlip:
        return 4;
    case QImageIOHandler::TransformationFlipAndRotate90:
        return 5;
    case QImageIOHandler::TransformationRotate90:
        return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90:
        return 7;
    case QImageIOHandler::TransformationRotate270:
        return 8;
    default:
        return 1;
    }
}

bool multipageSizeIsDecodable(const QSize &size)
{
    // An unknown size (a handler that cannot tell before decoding) is left to the allocation
    // limit of the reader.
    if (!size.isValid())
        return true;
    return size.width() <= VKTMultipageMaximumImageSide
        && size.height() <= VKTMultipageMaximumImageSide
        && qint64(size.width()) * size.height() <= VKTMultipageMaximumImagePixels;
}

void multipagePrepareReader(QImageReader &reader)
{
    reader.setAutoTransform(false);
    // Four bytes a pixel of the largest page, in megabytes.
    reader.setAllocationLimit(int(VKTMultipageMaximumImagePixels * 4 / (1024 * 1024)));
}

} // namespace

qint64 rotationForOrientation(int orientation)
{
    switch (orientation) {
    case 3:
    case 4:
        return 180;
    case 5:
    case 6:
        return 90;
    case 7:
    case 8:
        return 270;
    default:
        return 0;
    }
}

bool flippedForOrientation(int orientation)
{
    return orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7;
}

QImage imageTurnedUpright(const QImage &image, int orientation)
{
    if (image.isNull())
        return image;
    QImage turned;
    switch (orientation) {
    case 2: // mirrored left to right
        turned = image.mirrored(true, false);
        break;
    case 3:
        turned = image.transformed(QTransform().rotate(180));
        break;
    case 4: // mirrored top to bottom
        turned = image.mirrored(false, true);
        break;
    case 5: // transposed: the top left corner stays, the top edge becomes the left edge
        turned = image.transformed(QTransform().rotate(90)).mirrored(true, false);
        break;
    case 6:
        turned = image.transformed(QTransform().rotate(90));
        break;
    case 7: // transversed: the top left corner goes to the bottom right
        turned = image.transformed(QTransform().rotate(90)).mirrored(false, true);
        break;
    case 8:
        turned = image.transformed(QTransform().rotate(270));
        break;
    default:
        return image;
    }
    // Redrawn into 8-bit RGBA with premultiplied alpha, as an upright bitmap is; in place where
    // the turned copy's pixels allow it (an opaque photo's), which spares a copy of the page.
    return std::move(turned).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

qint64 numberOfImagesFromData(const QByteArray &data)
{
    if (data.isEmpty())
        return 0;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    multipagePrepareReader(reader);
    if (!reader.canRead())
        return 0;
    // A handler that cannot count its images holds one.
    const int count = reader.imageCount();
    if (count > VKTMultipageMaximumImageCount) {
        TAVREL_LOG(lcKit, Warning) << "Image data with" << count << "images refused";
        return 0;
    }
    return count <= 0 ? 1 : count;
}

QList<QImage> imagesFromData(const QByteArray &data,
                             const std::optional<Platform::IndexSet> &indexes, qint64 *rotation,
                             bool *flipped, bool rotate)
{
    const qint64 count = numberOfImagesFromData(data);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    multipagePrepareReader(reader);
    const int orientation
        = count > 0 ? multipageOrientationOfTransformation(reader.transformation()) : 1;
    if (rotation)
        *rotation = rotationForOrientation(orientation);
    if (flipped)
        *flipped = flippedForOrientation(orientation);

    QList<qint64> wanted;
    if (indexes) {
        indexes->enumerateIndexes([&](qint64 index, bool *stop) {
            if (index >= count) {
                *stop = true;
                return;
            }
            if (index >= 0)
                wanted.append(index);
        });
    } else {
        for (qint64 index = 0; index < count; ++index)
            wanted.append(index);
    }

    QList<QImage> images;
    images.reserve(wanted.size());
    for (qint64 index : wanted) {
        // A reader per page: Qt's handlers cannot jump to another image after reading one.
        QBuffer pageBuffer;
        pageBuffer.setData(data);
        pageBuffer.open(QIODevice::ReadOnly);
        QImageReader pageReader(&pageBuffer);
        multipagePrepareReader(pageReader);
        if (index > 0 && !pageReader.jumpToImage(int(index))) {
            TAVREL_LOG(lcKit, Warning) << "Image" << index << "of" << count << "cannot be reached";
            continue;
        }
        if (!multipageSizeIsDecodable(pageReader.size())) {
            TAVREL_LOG(lcKit, Warning)
                << "Image" << index << "of the size" << pageReader.size() << "refused";
            continue;
        }
        QImage image = pageReader.read();
        if (image.isNull()) {
            TAVREL_LOG(lcKit, Warning)
                << "Image" << index << "cannot be decoded:" << pageReader.errorString();
            continue;
        }
        if (!multipageSizeIsDecodable(image.size())) {
            TAVREL_LOG(lcKit, Warning)
                << "Image" << index << "of the size" << image.size() << "refused";
            continue;
        }
        image.setDevicePixelRatio(1);
        images.append(rotate ? imageTurnedUpright(image, orientation) : image);
    }
    return images;
}

QList<QSize> imageSizesFromData(const QByteArray &data, bool rotate)
{
    const qint64 count = numberOfImagesFromData(data);
    QList<QSize> sizes;
    if (count <= 0)
        return sizes;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    multipagePrepareReader(reader);
    const int orientation = multipageOrientationOfTransformation(reader.transformation());
    const bool transposed = rotate && rotationForOrientation(orientation) % 180 != 0;
    sizes.reserve(count);
    for (qint64 index = 0; index < count; ++index) {
        // A reader per page, as decoding reads them (a reader does not jump back reliably).
        QBuffer pageBuffer;
        pageBuffer.setData(data);
        pageBuffer.open(QIODevice::ReadOnly);
        QImageReader pageReader(&pageBuffer);
        multipagePrepareReader(pageReader);
        if (index > 0 && !pageReader.jumpToImage(int(index))) {
            sizes.append(QSize(0, 0));
            continue;
        }
        const QSize size = pageReader.size();
        if (!size.isValid())
            sizes.append(QSize());
        else if (size.isEmpty() || !multipageSizeIsDecodable(size))
            sizes.append(QSize(0, 0));
        else
            sizes.append(transposed ? size.transposed() : size);
    }
    return sizes;
}

QList<QImage> rotatedImagesFromData(const QByteArray &data, qint64 *rotation, bool *flipped)
{
    return imagesFromData(data, std::nullopt, rotation, flipped, true);
}

QList<QImage> imagesFromData(const QByteArray &data, qint64 *rotation, bool *flipped)
{
    return imagesFromData(data, std::nullopt, rotation, flipped, false);
}

} // namespace VKTMultipage

#pragma once

#include "Platform/Foundation/IndexSet.h"

#include <QByteArray>
#include <QImage>
#include <QList>

#include <optional>

/*!
    Decoding the pages of an image file held in memory (every page of a multi-page TIFF, the one
    frame of a PNG or JPEG), optionally turned upright by the orientation tag of the file's first
    image, which applies to every page.

    Stored bytes are outside input: data that is no readable image gives no pages; a page that
    does not decode (a file cut short) is left out of the result with a warning; files of more
    than 4,096 pages and pages beyond 32,768 pixels a side or 2^27 pixels in all are refused
    before anything is allocated. Pages have a size in points equal to their size in pixels.
    Any thread.
*/
namespace VKTMultipage {

// The most pages, the longest side and the most pixels of one page that are decoded.
inline constexpr qint64 VKTMultipageMaximumImageCount = 4096;
inline constexpr int VKTMultipageMaximumImageSide = 32768;
inline constexpr qint64 VKTMultipageMaximumImagePixels = qint64(1) << 27;

// The number of images in \a data; 0 when it is no readable image file (or has too many).
qint64 numberOfImagesFromData(const QByteArray &data);

// One image per index of \a indexes (every page when none) that is below the page count, in
// ascending order; \a rotation (clockwise degrees) and \a flipped, when given, receive the
// orientation of the first image whether or not the pages are turned; with \a rotate the pages
// are turned upright.
QList<QImage> imagesFromData(const QByteArray &data,
                             const std::optional<Platform::IndexSet> &indexes, qint64 *rotation,
                             bool *flipped, bool rotate);
// The size of every page, in page order, as imagesFromData() would decode it (turned upright
// with \a rotate), read from the file's headers without decoding: an empty size for a page that
// cannot be reached or is refused by the limits, an invalid size (-1 × -1) for one whose reader
// tells its size only by decoding. Empty for data that is no readable image.
QList<QSize> imageSizesFromData(const QByteArray &data, bool rotate);
// Every page, turned upright.
QList<QImage> rotatedImagesFromData(const QByteArray &data, qint64 *rotation, bool *flipped);
// Every page as stored.
QList<QImage> imagesFromData(const QByteArray &data, qint64 *rotation, bool *flipped);

// The rotation (clockwise degrees) and flip that an orientation tag value reports; 0 and false
// for 1 and every value outside 2 to 8.
qint64 rotationForOrientation(int orientation);
bool flippedForOrientation(int orientation);
// \a image turned upright as the orientation tag value \a orientation asks.
QImage imageTurnedUpright(const QImage &image, int orientation);

} // namespace VKTMultipage

#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QImage>

namespace Platform {

/*!
    \brief Decoding of HEIF and HEIC images through libheif (private to PlatformCore); Qt has no
    reader of them here.

    The bytes are outside input: libheif's own limits on image size and item counts apply, the
    picture may have at most 16,384 pixels a side and 2^28 pixels in all, every HEVC or AV1
    stream the decoding reaches (tiles and alpha image included) must declare its own item's
    picture (an AV1 stream's every frame within it), and
    every grid and overlay its own size, within the same limits, with no item listed twice and
    derived and alpha images nested at most 32 deep — checked before anything is decoded, as the
    decoder sizes its pictures by those alone and goes down its stack for each level — and
    damaged, truncated or hostile bytes give a null image with Cocoa error 259, never a crash.

    \note Any thread; nothing is shared between calls.
*/
namespace HEIFImage {

// The primary image of \a data, upright (the file's rotation and mirroring applied), as an
// RGBA8888 image (or RGB888 without alpha). Null with \a error for bytes that are no readable
// HEIF image.
QImage imageFromData(const QByteArray &data, Error *error = nullptr);
// As imageFromData(), for the file at \a path (read only when it is a regular file of at most
// 1 GiB).
QImage imageFromFile(const QString &path, Error *error = nullptr);

} // namespace HEIFImage

} // namespace Platform

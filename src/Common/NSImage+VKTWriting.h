#pragma once

#include <QImage>
#include <QUrl>

namespace Platform {
class Error;
}

// The code of VKTErrorDomain for an image that cannot be rendered for writing.
inline constexpr qint64 VKTErrorCodeImageExportFailed = 173;

/*!
    Writing an image as a bitmap file at a chosen scale (the icons of hierarchical reports).
    Any thread.
*/
namespace VKTWriting {

// The bitmap file types, numbered as the platform's bitmap representations number them.
enum class BitmapImageFileType { TIFF = 0, BMP = 1, GIF = 2, JPEG = 3, PNG = 4, JPEG2000 = 5 };

/*
    Writes \a image to the file URL \a url, atomically: padded left and right by \a padding
    points (transparent), drawn at \a scale pixels a point, with the file's resolution saying
    the image's size in points (72 × scale dots per inch). An image of width or height 0 is
    written as one transparent pixel. False with \a error: "Could not export image" (173 of
    VKTErrorDomain) when the image cannot be drawn (a scale of 0, a result beyond 32,768
    pixels a side, a file type Qt cannot write), else the write error.
*/
bool saveBitmapImageWithType(const QImage &image, BitmapImageFileType type, quint64 scale,
                             double padding, const QUrl &url, Platform::Error *error = nullptr);

} // namespace VKTWriting

#pragma once

#include "Platform/Foundation/Rect.h"

#include <QImage>

/*!
    Cutting a rectangle out of an image (the image content of rectangle quotations). Sizes and
    rectangles are in points: an image's size in points is its pixel size divided by its device
    pixel ratio. Any thread (the drawing is into a new image of its own).
*/
namespace VKTSubImage {

// A new image of \a rect's size (at the receiver's device pixel ratio) showing that part of
// \a image; with \a flipped the rectangle's y counts from the top edge of the image, else from
// its bottom edge. Parts outside the image are transparent. A null image for a rectangle whose
// width or height is 0 or less (or not a number), for a null image and for a rectangle beyond
// 32,768 pixels a side.
QImage subImageWithRect(const QImage &image, const Platform::Rect &rect, bool flipped);

} // namespace VKTSubImage

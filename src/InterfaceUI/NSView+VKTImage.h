#pragma once

#include "Platform/Foundation/Size.h"

#include <QImage>
#include <QString>

namespace Platform {
class View;
} // namespace Platform

namespace VKTImage {

// A picture of a view: its bitmap (device pixels, at most 8192 in each direction, so a larger
// view is cropped) and the size in points the picture stands for.
struct ViewImage
{
    QImage bitmap;
    Platform::Size size;
    bool isNull() const { return bitmap.isNull(); }
};

inline constexpr int VKTImageMaximumPixels = 8192;

// The view drawn at its backing scale, or at \a scale.
ViewImage imageOfView(Platform::View *view);
ViewImage imageOfView(Platform::View *view, double scale);
// A report, one line per view and indented by nesting, of whether each view of the tree can
// draw: " ZERO SCALED SIZE", " EXCEPTION WHEN DRAWING: ...", or nothing when it can.
QString vkt_recursiveCanDraw(Platform::View *view);

} // namespace VKTImage

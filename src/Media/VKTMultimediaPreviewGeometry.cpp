/*
 * Sizes the floating preview and places it beside a point. Callers first get the screen from
 * screenFor, then pass its size to placement, which adds the play-head line's length on one side
 * and returns the view's frame with the line's frame inside it. Neither function keeps state.
 */
#include "Media/VKTMultimediaPreviewGeometry.h"

#include <algorithm>
#include <cmath>

namespace VKTMultimediaPreviewGeometry {

namespace {

double previewSnapped(double value, double devicePixelRatio)
{
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    return std::round(value * ratio) / ratio;
}

} // namespace

Screen screenFor(const Platform::Size &videoSize, const Platform::Size &maximum)
{
    double wide = maximum.width / videoSize.width;
    double high = maximum.height / videoSize.height;
    // Audio has a zero size, so the divisions give infinity or NaN; scale 1 then keeps the picture
    // at zero.
    if (!std::isfinite(wide) || !std::isfinite(high))
        wide = high = 1;
    // The smaller factor keeps the proportions: 1920 × 1080 in 240 × 160 scales by 0.125 to 240 ×
    // 135.
    const double scale = std::min(wide, high);
    double w = std::floor(videoSize.width * scale);
    double h = std::floor(videoSize.height * scale);
    if (!std::isfinite(w) || w < 0)
        w = 0;
    if (!std::isfinite(h) || h < 0)
        h = 0;
    Screen screen;
    screen.picture = Platform::Size(w, h);
    // That 240 × 135 picture gets a screen of 248 × 151; without a picture it is 60 × 12.
    screen.screen = Platform::Size(std::max(MinimumScreenWidth, w + 8),
                                   LabelHeight + h + 1 + (h > 0 ? 4 : 0));
    screen.videoFrame = Platform::Rect(4, LabelHeight, w, h);
    // Without a picture the label moves up by 1, centred in the height of 12.
    screen.labelFrame = Platform::Rect(0, h > 0 ? 0 : 1, screen.screen.width, LabelHeight);
    return screen;
}

Placement placement(const Platform::Point &point, Edge edge, double length,
                    const Platform::Size &screenSize, double devicePixelRatio)
{
    const double w = screenSize.width;
    const double h = screenSize.height;
    const double x = point.x;
    const double y = point.y;
    Placement result;
    Platform::Point origin;
    Platform::Size size;
    // For Left and Bottom the line lies before the screen, so the padding tells how far the screen
    // is shifted inside the view. For Right and Top the line follows the screen and the padding
    // keeps its default.
    switch (edge) {
    case Edge::Left:
        result.leftBottomPadding = Platform::Size(length, 0);
        origin = Platform::Point(x, y - h / 2);
        size = Platform::Size(w + length, h);
        result.playheadFrame = Platform::Rect(0, h / 2, length, 1);
        break;
    case Edge::Bottom:
        result.leftBottomPadding = Platform::Size(0, length);
        origin = Platform::Point(x - w / 2, y - length);
        size = Platform::Size(w, h + length);
        result.playheadFrame = Platform::Rect(w / 2, 0, 1, length);
        break;
    case Edge::Right:
        origin = Platform::Point(x - w, y - h / 2);
        size = Platform::Size(w + length, h);
        result.playheadFrame = Platform::Rect(w, h / 2, length, 1);
        break;
    case Edge::Top:
        origin = Platform::Point(x - w / 2, y - h);
        size = Platform::Size(w, h + length);
        result.playheadFrame = Platform::Rect(w / 2, h, 1, length);
        break;
    }
    // Only origins are snapped, the view's and the line's each on its own; sizes pass through
    // unrounded.
    result.viewFrame
        = Platform::Rect(previewSnapped(origin.x, devicePixelRatio),
                         previewSnapped(origin.y, devicePixelRatio), size.width, size.height);
    result.playheadFrame.origin
        = Platform::Point(previewSnapped(result.playheadFrame.origin.x, devicePixelRatio),
                          previewSnapped(result.playheadFrame.origin.y, devicePixelRatio));
    return result;
}

} // namespace VKTMultimediaPreviewGeometry

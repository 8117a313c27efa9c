/*
 * Computes where the media editor's picture, bars and scrubber marks stand, from plain numbers and
 * without stored state. The layout function places the picture and the split view in one pass, and
 * the other functions each answer one scrubber or margin question. Scrubber positions are shares
 * of the duration multiplied by a width, and scrubberTimeAt runs that mapping backwards. Zero or
 * undefined divisors are handled here, by a zero, an empty optional or the unchanged input, so
 * that callers need no checks before the division.
 */
#include "Media/VKTMultimediaFrameLayout.h"

#include <cmath>

namespace VKTMultimediaFrameLayout {

namespace {

// A ratio that is zero, negative or NaN counts as 1. At ratio 2, 10.7 becomes floor(21.4) / 2 =
// 10.5.
double frameLayoutSnappedDown(double value, double devicePixelRatio)
{
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    return std::floor(value * ratio) / ratio;
}

double frameLayoutSnappedNearest(double value, double devicePixelRatio)
{
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    return std::round(value * ratio) / ratio;
}

double frameLayoutShare(double part, double whole)
{
    const double share = part / whole;
    // Only 0 ÷ 0 and NaN operands become 0; a nonzero part of a zero whole stays infinite, so
    // callers must rule that out or test the result.
    return std::isnan(share) ? 0.0 : share;
}

} // namespace

Frames layout(const Input &input)
{
    Frames frames;
    const double a = input.mainSize.width - RulerWidth;
    const double c = input.containerHeight;
    frames.availableWidth = a;
    double width = input.videoSize.width * input.magnification;
    double height = input.videoSize.height * input.magnification;
    // std::min would pass a NaN first argument through, so NaN is tested first and falls back to
    // the full room.
    width = std::isnan(width) ? a : std::min(width, a);
    height = std::isnan(height) ? c : std::min(height, c);
    const double x = frameLayoutSnappedDown((a - width) / 2, input.devicePixelRatio);
    const double y = frameLayoutSnappedDown((c - height) / 2, input.devicePixelRatio);
    frames.videoFrame = Platform::Rect(x, y, width, height);
    // With the bar at y 80 and 30 high, top is 113, and a main view 600 high leaves 487 for the
    // split view.
    const double top = input.actionBarY + input.actionBarHeight + 3.0;
    frames.splitViewFrame = Platform::Rect(0, top, a, input.mainSize.height - top);
    frames.actionBarWidth = a;
    frames.scrubberWidth = a;
    return frames;
}

double secondsInMarginForHeight(double seconds, double lastHeight, double newHeight)
{
    // The negated test also catches a NaN height, which a plain <= 0 would let through.
    if (!(lastHeight > 0))
        return seconds;
    const double ratio = newHeight / lastHeight;
    if (ratio == 1 || !std::isfinite(ratio))
        return seconds;
    return seconds * ratio;
}

Platform::Rect rectForTimeRangeInScrubber(const Platform::MediaTimeRange &range, double duration,
                                          double width, double height)
{
    const double barHeight = height - 2 * ScrubberBarInset;
    if (duration == 0 || !range.isValid())
        return Platform::Rect(0, ScrubberBarInset, 0, barHeight);
    // A range from 30 s to 60 s in a 120 s medium, on a width of 400, gives x 100 and w 100.
    const double x = frameLayoutShare(range.start().seconds(), duration) * width;
    const double w = frameLayoutShare(range.duration().seconds(), duration) * width;
    return Platform::Rect(x, ScrubberBarInset, w, barHeight);
}

std::optional<Curtains> curtains(double windowStart, double windowEnd, double duration,
                                 double width, double height)
{
    const double a = windowStart / duration;
    const double b = windowEnd / duration;
    // For a window of 30 s to 60 s in 120 s at width 400, the left curtain covers 0 to 100 and the
    // right one 200 to 400.
    if (!std::isfinite(a) || !std::isfinite(b))
        return std::nullopt;
    Curtains result;
    result.left = Platform::Rect(0, 0, a * width, height);
    result.right = Platform::Rect(b * width, 0, width - b * width, height);
    return result;
}

std::optional<Platform::Point> inPointIndicatorOrigin(double inPointSeconds, double duration,
                                                      double containerWidth, double scrubberTop,
                                                      const Platform::Size &indicatorSize,
                                                      double devicePixelRatio)
{
    if (duration == 0 || std::isnan(duration))
        return std::nullopt;
    const double ratio = frameLayoutShare(inPointSeconds, duration);
    const double x = ratio * containerWidth - std::floor(indicatorSize.width / 2);
    // With y growing upwards, a mark 12 high over a top edge at 80 starts at 69 and ends at 81.
    const double y = scrubberTop - indicatorSize.height + 1;
    return Platform::Point(frameLayoutSnappedDown(x, devicePixelRatio),
                           frameLayoutSnappedNearest(y, devicePixelRatio));
}

double scrubberTimeAt(double x, double width, double duration)
{
    // The result isn't limited to the medium: an x left of the scrubber gives a negative time, one
    // beyond its width a time past the end.
    const double share = frameLayoutShare(x, width);
    const double time = duration * share;
    return std::isfinite(time) ? time : 0.0;
}

} // namespace VKTMultimediaFrameLayout

#pragma once

#include "Platform/Foundation/MediaTimeRange.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/Size.h"

#include <optional>

/*!
    \brief The arithmetic of the media editor's document side: where the picture stands in its
    container, the frames of the split view, action bar and scrubber, the time scale kept when
    the height changes, and the scrubber's quotation bars, curtains and in-point mark.

    Coordinates are the platform's: y grows upwards, origins at the bottom left (the views
    convert at the widget boundary). Pure functions; thread: any.
*/
namespace VKTMultimediaFrameLayout {

constexpr double RulerWidth = 50.0;
constexpr double ScrubberHeight = 80.0;
constexpr double ScrubberBarInset = 10.0;

struct Input
{
    // The main view's bounds size (width includes the ruler).
    Platform::Size mainSize;
    // The document container's bounds height (the picture's room).
    double containerHeight = 0;
    // The picture's display size (zero for audio) and its magnification.
    Platform::Size videoSize;
    double magnification = 1.0;
    // The action bar's frame origin y and height.
    double actionBarY = 0;
    double actionBarHeight = 0;
    double devicePixelRatio = 1.0;
};

struct Frames
{
    // The width left of the ruler.
    double availableWidth = 0;
    // The picture in the document container: scaled, limited to the room and centred, its
    // origin snapped down to device pixels.
    Platform::Rect videoFrame;
    // The split view of picture and transcript: from 3 points above the action bar to the top.
    Platform::Rect splitViewFrame;
    // The widths of the action bar and the scrubber.
    double actionBarWidth = 0;
    double scrubberWidth = 0;
};

Frames layout(const Input &input);

// The seconds in the margin after the main view's height went from \a lastHeight to
// \a newHeight, so that the pixels per second stay: s × new ÷ last; \a seconds unchanged while
// no height is recorded (\a lastHeight 0) or the ratio is 1.
double secondsInMarginForHeight(double seconds, double lastHeight, double newHeight);

// A quotation's bar in the scrubber's quotation layer of \a width × \a height for a medium of
// \a duration seconds: its share of the width, 10 points free at the top and the bottom.
Platform::Rect rectForTimeRangeInScrubber(const Platform::MediaTimeRange &range, double duration,
                                          double width, double height);

// The two curtains that veil the medium outside the margin's window [start, end] (seconds) on
// a scrubber of \a width × \a height; none when the shares are not finite (a zero duration).
struct Curtains
{
    Platform::Rect left;
    Platform::Rect right;
};
std::optional<Curtains> curtains(double windowStart, double windowEnd, double duration,
                                 double width, double height);

// The in-point mark's origin over the scrubber: centred at the in-point's share of
// \a containerWidth (x snapped down), its top 1 point above the scrubber's top edge
// \a scrubberTop (y to the nearest pixel). None for a zero duration.
std::optional<Platform::Point> inPointIndicatorOrigin(double inPointSeconds, double duration,
                                                      double containerWidth, double scrubberTop,
                                                      const Platform::Size &indicatorSize,
                                                      double devicePixelRatio = 1.0);

// The time under the pointer at \a x over a scrubber \a width wide: the duration × x ÷ width
// (0 when that is not a number).
double scrubberTimeAt(double x, double width, double duration);

} // namespace VKTMultimediaFrameLayout

#pragma once

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/Size.h"

/*!
    \brief The sizes of the floating media preview: the picture fitted into the largest screen
    (240 × 160, scaled up or down), the screen around it with the time label, and where the view
    and its play-head line stand for each edge the line leaves from. Platform coordinates (y up);
    pure functions; thread: any.
*/
namespace VKTMultimediaPreviewGeometry {

constexpr double LabelHeight = 11.0;
constexpr double MinimumScreenWidth = 60.0;
const Platform::Size MaximumScreenSize(240, 160);

struct Screen
{
    // The picture's size (zero for audio only).
    Platform::Size picture;
    // The screen's size: max(60, w + 8) wide, label + h + 1 (+ 4 with a picture) high.
    Platform::Size screen;
    // The picture and the label inside the screen.
    Platform::Rect videoFrame;
    Platform::Rect labelFrame;
};
Screen screenFor(const Platform::Size &videoSize,
                 const Platform::Size &maximum = MaximumScreenSize);

enum class Edge { Left = 0, Bottom = 1, Right = 2, Top = 3 };

struct Placement
{
    // Room for the play head beside the screen.
    Platform::Size leftBottomPadding;
    // The view's frame in its superview and the play head's in the view.
    Platform::Rect viewFrame;
    Platform::Rect playheadFrame;
};
// The view for a screen of \a screenSize whose play head of \a length reaches \a point from
// \a edge; origins snapped to whole device pixels.
Placement placement(const Platform::Point &point, Edge edge, double length,
                    const Platform::Size &screenSize, double devicePixelRatio = 1.0);

} // namespace VKTMultimediaPreviewGeometry

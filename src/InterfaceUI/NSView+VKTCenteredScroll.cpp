/*
 * Scrolls the nearest enclosing clip view so that a rectangle sits in the middle, leaving the
 * arithmetic to a function that needs no view.
 */
#include "InterfaceUI/NSView+VKTCenteredScroll.h"

#include "Platform/AppKit/ClipView.h"
#include "Platform/AppKit/View.h"

#include <algorithm>

namespace VKTCenteredScroll {

void scrollRectToVisibleCenteredOn(Platform::View *view, const Platform::Rect &rect, bool animated)
{
    Platform::ClipView *clip = nullptr;
    // The search starts at the view itself, so a clip view passed in is its own scroller.
    for (QWidget *widget = view; widget && !clip; widget = widget->parentWidget())
        clip = qobject_cast<Platform::ClipView *>(widget);
    if (!clip)
        return;
    // All three rectangles must be in the clip view's coordinates; standardizing makes width and
    // height non-negative before they are compared and halved.
    const std::optional<Platform::Point> origin = centeredScrollOrigin(
        clip->bounds(), clip->documentRect(), clip->convertRectFromView(rect, view).standardized());
    if (!origin)
        return;
    if (animated)
        clip->animateScrollToPoint(*origin);
    else
        clip->scrollToPoint(*origin);
}

std::optional<Platform::Point> centeredScrollOrigin(const Platform::Rect &visible,
                                                    const Platform::Rect &document,
                                                    const Platform::Rect &wanted)
{
    const Platform::Size size(std::max(visible.width(), wanted.width()),
                              std::max(visible.height(), wanted.height()));
    const Platform::Point origin(wanted.origin.x + wanted.width() * 0.5 - size.width * 0.5,
                                 wanted.origin.y + wanted.height() * 0.5 - size.height * 0.5);
    // Cutting to the document pulls a negative overhang back to its edge. With 100 x 100 visible
    // and a 20 x 20 rectangle at (10, 200), the origin is (-30, 160); in a document starting at
    // (0, 0) it becomes (0, 160).
    const Platform::Rect shown = Platform::Rect(origin, size).intersected(document);
    if (shown.isNull())
        return std::nullopt;
    return shown.origin;
}

} // namespace VKTCenteredScroll

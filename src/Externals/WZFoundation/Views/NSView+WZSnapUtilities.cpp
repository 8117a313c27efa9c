/*
 * Snaps points, sizes and rectangles on the pixel grid of a view's screen. Each snap call first
 * settles whether half points apply, then converts the value to backing coordinates, runs the snap
 * function there and converts the result back. The transform functions can be used alone with any
 * block.
 */
#include "Externals/WZFoundation/Views/NSView+WZSnapUtilities.h"

#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

#include <QScreen>

using Platform::Point;
using Platform::Rect;
using Platform::Size;
using Platform::View;

namespace WZSnapUtilities {

namespace {

bool effectiveHalfPoints(const View *view, bool halfPoints)
{
    // Half points are dropped at a scale of 2 or more. At 1, or at 0 when the view has no window,
    // the caller's choice stands.
    return windowScreenBackingScaleFactor(view) >= 2.0 ? false : halfPoints;
}

} // namespace

double windowScreenBackingScaleFactor(const View *view)
{
    const Platform::Window *window = view->platformWindow();
    // Zero means that no scale is known, so callers must not divide by the result unchecked.
    if (!window)
        return 0;
    const QScreen *screen = window->screen();
    return screen ? screen->devicePixelRatio() : 0;
}

Point transformPointInBacking(const View *view, Point point, const WZPointTransformBlock &block)
{
    // An empty block is refused here, since calling an empty std::function would throw.
    TAVREL_PARAMETER_ASSERT(block);
    return view->convertPointFromBacking(block(view->convertPointToBacking(point)));
}

Size transformSizeInBacking(const View *view, Size size, const WZSizeTransformBlock &block)
{
    TAVREL_PARAMETER_ASSERT(block);
    return view->convertSizeFromBacking(block(view->convertSizeToBacking(size)));
}

Rect transformRectInBacking(const View *view, Rect rect, const WZRectTransformBlock &block)
{
    TAVREL_PARAMETER_ASSERT(block);
    return view->convertRectFromBacking(block(view->convertRectToBacking(rect)));
}

Point snapPointInBacking(const View *view, Point point, WZSnapMode mode, bool halfPoints)
{
    const bool half = effectiveHalfPoints(view, halfPoints);
    return transformPointInBacking(view, point,
                                   [=](Point p) { return WZSnapPoint(p, mode, half); });
}

Size snapSizeInBacking(const View *view, Size size, WZSnapMode mode, bool halfPoints)
{
    const bool half = effectiveHalfPoints(view, halfPoints);
    return transformSizeInBacking(view, size, [=](Size s) { return WZSnapSize(s, mode, half); });
}

Rect snapRectInBacking(const View *view, Rect rect, WZSnapMode mode, bool halfPoints)
{
    const bool half = effectiveHalfPoints(view, halfPoints);
    return transformRectInBacking(view, rect, [=](Rect r) { return WZSnapRect(r, mode, half); });
}

} // namespace WZSnapUtilities

#pragma once

#include "Externals/WZFoundation/Common/WZSnapUtilities.h"

namespace Platform {
class View;
}

/*!
    Snapping in a view's own coordinates onto the pixel grid of its backing store: the value is
    converted to backing pixels (View::convertPointToBacking() and its twins), transformed there
    and converted back.

    The snap functions read the backing scale factor of the screen of the view's window (0 for a
    view outside a window, or a window without a screen); at a factor of 2 or more halfPoints is
    dropped, because the half point is already a pixel edge there.

    \note Main thread, with the rest of the view work.
*/
namespace WZSnapUtilities {

// An empty block: hard parameter assertion "Invalid parameter not satisfying: block".
Platform::Point transformPointInBacking(const Platform::View *view, Platform::Point point,
                                        const WZPointTransformBlock &block);
Platform::Size transformSizeInBacking(const Platform::View *view, Platform::Size size,
                                      const WZSizeTransformBlock &block);
Platform::Rect transformRectInBacking(const Platform::View *view, Platform::Rect rect,
                                      const WZRectTransformBlock &block);

Platform::Point snapPointInBacking(const Platform::View *view, Platform::Point point,
                                   WZSnapMode mode, bool halfPoints);
Platform::Size snapSizeInBacking(const Platform::View *view, Platform::Size size, WZSnapMode mode,
                                 bool halfPoints);
Platform::Rect snapRectInBacking(const Platform::View *view, Platform::Rect rect, WZSnapMode mode,
                                 bool halfPoints);

// The backing scale factor the snap functions use (see above).
double windowScreenBackingScaleFactor(const Platform::View *view);

} // namespace WZSnapUtilities

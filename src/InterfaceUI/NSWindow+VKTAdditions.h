#pragma once

#include "Platform/Foundation/Point.h"

#include <QRect>

namespace Platform {
class Window;
} // namespace Platform

/*!
    Window additions: point conversion between a window and the screen, and the pause of the
    kit's delayed invocations while a window animates in or out.

    Window coordinates have their origin at the bottom left of the window, y upwards; screen
    coordinates are Qt's global ones (top left of the virtual desktop, y downwards).

    Ordering: once installOrderingPause() ran, showing or hiding a window (not spontaneously)
    that has a frame and whose animation behaviour is not None first calls
    WZDelayedInvocationAddPauseForWindowAnimation(), so that invocations waiting for the end of
    an animation grouping wait for the window too. A frameless window (popovers, drag images,
    overlays) never pauses them.

    \note Main thread only.
*/
namespace VKTAdditions {

// The platform's values; only None (2) changes what ordering does.
enum class WindowAnimationBehavior : int { Default = 0, None = 2 };

Platform::Point vkt_convertPointToScreen(const Platform::Window &window,
                                         const Platform::Point &point);
Platform::Point vkt_convertPointFromScreen(const Platform::Window &window,
                                           const Platform::Point &point);

// The window's animation behaviour, Default until set.
WindowAnimationBehavior animationBehavior(const Platform::Window &window);
void setAnimationBehavior(Platform::Window &window, WindowAnimationBehavior behavior);

// Whether ordering \a window in or out pauses the delayed invocations.
bool pausesDelayedInvocationsWhenOrdered(const Platform::Window &window);

// A restored window frame (Qt's screen coordinates) placed where the user can reach it: a frame
// that meets no screen's available area moves to the top left of the primary screen's, its size
// bounded by that area; any other frame, or one without a primary screen, is kept.
QRect frameOnSomeScreen(const QRect &frame);

// Watches every window of the application for ordering. Once per process; later calls do
// nothing.
void installOrderingPause();

} // namespace VKTAdditions

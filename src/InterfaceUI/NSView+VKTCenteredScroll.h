#pragma once

#include "Platform/Foundation/Rect.h"

namespace Platform {
class View;
} // namespace Platform

namespace VKTCenteredScroll {
// Scrolls the enclosing scroll view so that \a rect (the view's coordinates) is centred, the
// visible part staying inside the document; animated through the clip view's animation.
void scrollRectToVisibleCenteredOn(Platform::View *view, const Platform::Rect &rect, bool animated);
} // namespace VKTCenteredScroll

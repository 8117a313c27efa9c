#pragma once

#include "Platform/Foundation/Rect.h"

#include <optional>

namespace Platform {
class View;
} // namespace Platform

namespace VKTCenteredScroll {
// Scrolls the enclosing scroll view so that \a rect (the view's coordinates) is centred, the
// visible part staying inside the document; animated through the clip view's animation.
void scrollRectToVisibleCenteredOn(Platform::View *view, const Platform::Rect &rect, bool animated);
// The origin to scroll to so that \a wanted is centred in a visible rectangle of \a visible's
// size (grown to \a wanted's where that is larger), the visible part staying inside
// \a document; none when it would show nothing of the document. Any views that scroll by their
// own means (a web page) centre with it.
std::optional<Platform::Point> centeredScrollOrigin(const Platform::Rect &visible,
                                                    const Platform::Rect &document,
                                                    const Platform::Rect &wanted);
} // namespace VKTCenteredScroll

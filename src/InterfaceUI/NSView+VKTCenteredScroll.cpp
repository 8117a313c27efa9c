#include "InterfaceUI/NSView+VKTCenteredScroll.h"

#include "Platform/AppKit/ClipView.h"
#include "Platform/AppKit/View.h"

#include <algorithm>

namespace VKTCenteredScroll {

void scrollRectToVisibleCenteredOn(Platform::View *view, const Platform::Rect &rect, bool animated)
{
    Platform::ClipView *clip = nullptr;
    for (QWidget *widget = view; widget && !clip; widget = widget->parentWidget())
        clip = qobject_cast<Platform::ClipView *>(widget);
    if (!clip)
        return;
    const Platform::Rect clipBounds = clip->bounds();
    const Platform::Rect document = clip->documentRect();
    const Platform::Rect wanted = clip->convertRectFromView(rect, view).standardized();
    const Platform::Size size(std::max(clipBounds.width(), wanted.width()),
                              std::max(clipBounds.height(), wanted.height()));
    const Platform::Point origin(wanted.origin.x + wanted.width() * 0.5 - size.width * 0.5,
                                 wanted.origin.y + wanted.height() * 0.5 - size.height * 0.5);
    const Platform::Rect shown = Platform::Rect(origin, size).intersected(document);
    if (shown.isNull())
        return;
    if (animated)
        clip->animateScrollToPoint(shown.origin);
    else
        clip->scrollToPoint(shown.origin);
}

} // namespace VKTCenteredScroll

/*
 * Works out a divider's place from the current subview frames on each call; nothing is cached or
 * moved.
 */
#include "Areas/NSSplitView+VKTPosition.h"

#include "Platform/AppKit/SplitView.h"
#include "Platform/Foundation/Assertions.h"

namespace VKTPosition {

double positionOfDividerAtIndex(const Platform::SplitView *splitView, qint64 dividerIndex)
{
    TAVREL_PARAMETER_ASSERT(splitView);
    const QList<Platform::View *> subviews = splitView->subviews();
    // Both at() calls below rely on this bound.
    TAVREL_ASSERT(dividerIndex >= 0 && dividerIndex + 1 < subviews.size(),
                  Platform::invalidParameterMessage("dividerIndex < [subviews count] - 1"));
    const Platform::Rect next = subviews.at(dividerIndex + 1)->frame();
    const double origin = splitView->isVertical() ? next.origin.x : next.origin.y;
    // With the next origin at 201 and a thickness of 1, this gives 200, or 201 after a collapsed
    // subview.
    return splitView->isSubviewCollapsed(subviews.at(dividerIndex))
        ? origin
        : origin - splitView->dividerThickness();
}

} // namespace VKTPosition

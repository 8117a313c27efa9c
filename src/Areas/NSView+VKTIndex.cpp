/*
 * Moves a view to a place in another view's stacking order, with the position counted in the list
 * as it stood before the call.
 */
#include "Areas/NSView+VKTIndex.h"

#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

namespace VKTIndex {

void insertView(Platform::View *receiver, Platform::View *view, qint64 index)
{
    TAVREL_PARAMETER_ASSERT(receiver && view);
    const QList<Platform::View *> subviews = receiver->subviews();
    TAVREL_SOFT_ASSERT_MSG(!subviews.isEmpty() || index == 0,
                           u"Invalid index for view: %1"_s.arg(index), return );
    TAVREL_SOFT_ASSERT_MSG(index >= 0 && index <= subviews.size(),
                           u"Invalid index for view: %1"_s.arg(index), return );
    if (index < subviews.size() && subviews.at(index) == view)
        return;
    view->removeFromSuperview();
    receiver->addSubview(view);
    view->raise();
    if (index == subviews.size())
        return;
    // In front of the view that held the index: just below its successor.
    const QList<Platform::View *> now = receiver->subviews();
    const qsizetype anchor = now.indexOf(subviews.at(index));
    // With subviews A, B, C and C wanted at 0, the list is again A, B, C after the append; A is
    // the anchor and B its successor, so C goes under B and the order becomes A, C, B.
    if (anchor >= 0 && anchor + 1 < now.size() && now.at(anchor + 1) != view)
        view->stackUnder(now.at(anchor + 1));
}

} // namespace VKTIndex

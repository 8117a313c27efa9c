/*
 * Turns the limits and priorities of a list of items into divider limits and subview frames for
 * one split view. Items and subviews are paired by index alone, so both lists must have the same
 * order. A changed item list or a changed item limit ends in updateItems(), which runs the layout
 * in resizeSubviewsWithOldSize(); the split view reaches the same method through its delegate
 * call. While a divider is dragged, the two constrain methods narrow the proposed range from the
 * items on either side. Resize and divider-hiding messages also go to the receiver, whereas
 * constraining and collapsing are decided here from the items.
 */
#include "Externals/WZFoundation/SplitView/WZPrioritySplitViewDelegate.h"

#include "Externals/WZFoundation/Common/WZLayoutUtilities.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/SplitView/NSSplitView+WZPriority.h"
#include "Externals/WZFoundation/SplitView/WZItemObservations_p.h"

#include "Externals/WZFoundation/Views/KitUILogging.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

WZPrioritySplitViewDelegateObject::WZPrioritySplitViewDelegateObject(Platform::SplitView *splitView)
{
    TAVREL_PARAMETER_ASSERT(splitView);
    m_splitView = splitView;
    // The callbacks capture this weak pointer instead of the object, because the delayed
    // invocation is shared and may outlive it.
    const QPointer<WZPrioritySplitViewDelegateObject> guard(this);
    // Item list changes lay out once per burst; limit changes at once.
    m_updateItemsInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [guard] {
            if (guard)
                guard->updateItems();
        },
        u"WZPrioritySplitViewDelegate updateItems"_s);
    m_itemObservations = std::make_unique<WZItemObservations>([guard] {
        if (guard)
            guard->updateItems();
    });
}

WZPrioritySplitViewDelegateObject::~WZPrioritySplitViewDelegateObject()
{
    // Both sources of callbacks are stopped by hand: a QPointer to this object clears only in
    // ~QObject, after the members declared here are gone, so the guard alone would still let a
    // call through during teardown.
    m_itemObservations->removeAll();
    m_updateItemsInvocation->cancel();
}

void WZPrioritySplitViewDelegateObject::setItems(const QList<WZPrioritySplitViewItemPtr> &items)
{
    // Compares shared pointers, so a list with the same items in the same order is ignored, while
    // a mere reordering counts as a change and schedules a layout.
    if (items == m_items)
        return;
    // The previous list is kept so that the observations can be moved from the old items to the
    // new ones.
    const QList<WZPrioritySplitViewItemPtr> old = m_items;
    m_items = items;
    (void)m_itemObservations->update(old, items);
    m_updateItemsInvocation->schedule();
}

Platform::SplitViewDelegate *WZPrioritySplitViewDelegateObject::receiver() const
{
    // A receiver that was a QObject and has been destroyed leaves m_receiver dangling; the flag
    // tells that case from a receiver that never was a QObject, for which m_receiverObject is null
    // as well.
    if (m_receiverIsObject && !m_receiverObject)
        return nullptr;
    return m_receiver;
}

void WZPrioritySplitViewDelegateObject::setReceiver(Platform::SplitViewDelegate *receiver)
{
    m_receiver = receiver;
    // The cast finds the QObject side of the receiver, if it has one. Other receivers cannot be
    // tracked, so they must be reset with setReceiver(nullptr) before they die. A null receiver
    // leaves the flag false, and receiver() then returns null.
    m_receiverObject = dynamic_cast<QObject *>(receiver);
    m_receiverIsObject = m_receiverObject != nullptr;
}

namespace {

struct Span
{
    double origin;
    double farEdge;
};

Span spanOf(const Platform::SplitView &splitView, const Platform::View &view)
{
    const Platform::Rect f = view.frame();
    return splitView.isVertical() ? Span { f.minX(), f.maxX() } : Span { f.minY(), f.maxY() };
}

} // namespace

double WZPrioritySplitViewDelegateObject::constrainMinCoordinate(Platform::SplitView *splitView,
                                                                 double proposedMinimum,
                                                                 qint64 dividerIndex)
{
    return constrainCoordinate(splitView, proposedMinimum, dividerIndex, true);
}

double WZPrioritySplitViewDelegateObject::constrainMaxCoordinate(Platform::SplitView *splitView,
                                                                 double proposedMaximum,
                                                                 qint64 dividerIndex)
{
    return constrainCoordinate(splitView, proposedMaximum, dividerIndex, false);
}

double WZPrioritySplitViewDelegateObject::constrainCoordinate(Platform::SplitView *splitView,
                                                              double proposed, qint64 dividerIndex,
                                                              bool minimum) const
{
    const QList<Platform::View *> views = splitView->subviews();
    const WZPrioritySplitViewItem *first = itemForViewIndex(dividerIndex);
    const WZPrioritySplitViewItem *second = itemForViewIndex(dividerIndex + 1);
    // Without an item and a view on both sides of the divider there are no limits to apply, so the
    // proposal stands.
    if (!first || !second || dividerIndex + 1 >= views.size())
        return proposed;
    const Span a = spanOf(*splitView, *views.at(dividerIndex));
    const Span b = spanOf(*splitView, *views.at(dividerIndex + 1));
    const double thickness = splitView->dividerThickness();
    // The lower limit: a at its minimum or b at its maximum; the upper one the other way round.
    if (minimum)
        return std::max({ proposed, a.origin + first->minLength(),
                          b.farEdge - second->maxLength() - thickness });
    return std::min(
        { proposed, a.origin + first->maxLength(), b.farEdge - second->minLength() - thickness });
}

bool WZPrioritySplitViewDelegateObject::resizeSubviewsWithOldSize(Platform::SplitView *splitView,
                                                                  const Platform::Size &oldSize)
{
    const auto passOn = [&] {
        if (Platform::SplitViewDelegate *target = receiver())
            target->resizeSubviewsWithOldSize(splitView, oldSize);
    };
    const QList<Platform::View *> views = splitView->subviews();
    if (views.isEmpty()) {
        passOn();
        return false;
    }
    // Items and views are matched by position, so unequal counts leave no valid pairing; returning
    // false here comes before any frame is touched.
    if (views.size() != m_items.size()) {
        const QString message
            = QStringLiteral("Warning: Mismatch between the number of views %1 and items %2 exists")
                  .arg(views.size())
                  .arg(m_items.size());
        TAVREL_LOG(lcKitUI, Warning).noquote() << message;
        // Reported, not fatal: the split view keeps its own layout.
        Platform::softAssertionFailed(__FILE__, __LINE__, message);
        passOn();
        return false;
    }

    const bool vertical = splitView->isVertical();
    const double thickness = splitView->dividerThickness();
    const Platform::Rect b = splitView->bounds();
    qint64 space
        = WZPriority::convertLengthToBacking(*splitView, vertical ? b.width() : b.height());
    const size_t count = size_t(m_items.size());
    // Parallel arrays: entry k of each describes item k and subview k. Lengths are held as whole
    // backing units, so the space is shared out in integers.
    std::vector<qint64> sizes(count), minimums(count), maximums(count);
    std::vector<quint64> priorities(count);
    qint64 counted = 0;
    for (size_t k = 0; k < count; ++k) {
        const WZPrioritySplitViewItem *item = m_items.at(qsizetype(k)).get();
        // Equal limits are allowed and fix the pane's length. The check precedes the first frame
        // change.
        if (item->maxLength() < item->minLength()) {
            Platform::raiseInternalInconsistency(
                __FILE__, __LINE__, Q_FUNC_INFO,
                QString::asprintf(
                    "Minimum length is not equal or smaller the maximum length: %f > %f",
                    item->minLength(), item->maxLength()));
        }
        minimums[k] = WZPriority::convertLengthToBacking(*splitView, item->minLength());
        maximums[k] = WZPriority::convertLengthToBacking(*splitView, item->maxLength());
        priorities[k] = item->priorityIndex();
        const Platform::Rect f = views.at(qsizetype(k))->frame();
        // A pane shorter than its minimum is counted at the minimum from the start: a frame of 80
        // with minimum 100 takes 100 out of the space, and the other panes have to make up the 20.
        sizes[k] = std::max(
            WZPriority::convertLengthToBacking(*splitView, vertical ? f.width() : f.height()),
            minimums[k]);
        // A collapsed subview keeps its length but takes no room.
        if (!splitView->isSubviewCollapsed(views.at(qsizetype(k)))) {
            space -= sizes[k];
            ++counted;
        }
    }
    // What is left after the panes and the dividers between visible ones; negative when panes must
    // shrink. With one backing unit per point, bounds of 501 and panes of 100 and 300 leave 101,
    // and one divider of 1 makes it 100. With no visible pane the divider term is skipped, since
    // counted - 1 would be -1 and add a thickness.
    const qint64 delta
        = counted > 0 ? qint64(double(space) - double(counted - 1) * thickness) : space;
    (void)WZDistributeSpace(sizes.data(), minimums.data(), maximums.data(), priorities.data(),
                            count, delta);
    // Runs before the frames are written, so that the priority layout below has the last word.
    splitView->adjustSubviews();
    double p = 0;
    for (size_t k = 0; k < count; ++k) {
        Platform::View *view = views.at(qsizetype(k));
        const double length = WZPriority::convertLengthFromBacking(*splitView, sizes[k]);
        const Platform::Rect frame = vertical ? Platform::Rect(p, b.origin.y, length, b.height())
                                              : Platform::Rect(b.origin.x, p, b.width(), length);
        if (!(view->frame() == frame))
            view->setFrame(frame);
        // Only a visible pane moves the position on: after a pane of 100 and a divider of 1 the
        // next starts at 101, while the pane after a collapsed one starts where that one does.
        if (!splitView->isSubviewCollapsed(view))
            p += length + thickness;
    }
    passOn();
    return true;
}

bool WZPrioritySplitViewDelegateObject::canCollapseSubview(Platform::SplitView *splitView,
                                                           Platform::View *subview)
{
    // A view that is not a subview gives index -1, for which itemForViewIndex() returns null and
    // the answer is false.
    const WZPrioritySplitViewItem *item = itemForViewIndex(splitView->subviews().indexOf(subview));
    return item && item->isCollapsible();
}

std::optional<bool>
WZPrioritySplitViewDelegateObject::shouldHideDividerAtIndex(Platform::SplitView *splitView,
                                                            qint64 dividerIndex)
{
    if (Platform::SplitViewDelegate *target = receiver()) {
        // Tests whether the receiver answered at all, not what it said, so an explicit false is
        // returned and does not fall through to the default.
        if (const std::optional<bool> answer
            = target->shouldHideDividerAtIndex(splitView, dividerIndex))
            return answer;
    }
    return true;
}

void WZPrioritySplitViewDelegateObject::splitViewDidResizeSubviews(Platform::SplitView *splitView)
{
    if (Platform::SplitViewDelegate *target = receiver())
        target->splitViewDidResizeSubviews(splitView);
}

void WZPrioritySplitViewDelegateObject::adjustSubviews()
{
    if (!m_splitView || m_splitView->subviews().isEmpty())
        return;
    resizeSubviewsWithOldSize(m_splitView, Platform::Size());
    m_splitView->adjustSubviews();
}

WZPrioritySplitViewItem *WZPrioritySplitViewDelegateObject::itemForViewIndex(qint64 index) const
{
    // The range check lets callers pass -1 or the index after the last divider. The pointer
    // returned is owned by m_items and must not be kept beyond a change of the list.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.at(index).get();
}

QList<WZPrioritySplitViewItemPtr>
WZPrioritySplitViewDelegateObject::sortedItemsByAscendingPriority() const
{
    // Positions in the sorted list are not subview indexes; m_items keeps the order that pairs
    // items with views.
    return WZSortedItemsByAscendingPriority(m_items);
}

QList<WZPrioritySplitViewItemPtr>
WZPrioritySplitViewDelegateObject::sortedItemsByDescendingPriority() const
{
    return WZSortedItemsByDescendingPriority(m_items);
}

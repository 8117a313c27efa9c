/*
 * Lays out panes along one axis with thin dividers between them, and lets the mouse move dividers,
 * collapse panes and bring them back. Whether a pane is collapsed is read from its view's parent,
 * so layout, divider counts and limits all derive from the item list plus the widget tree. Layout
 * shares the free length by priority, writes the frames, then repaints and realigns the
 * transparent hit areas on top. A drag turns pointer positions into a wanted divider position,
 * clamps it to limits cached in m_drag and lays out both sides again; pulled far enough past a
 * limit, it switches an item's state and reads the limits again.
 */
#include "Externals/WZFoundation/SplitView/WZPrioritySplitView.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Common/WZLayoutUtilities.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/SplitView/NSSplitView+WZPriority.h"
#include "Externals/WZFoundation/SplitView/WZItemObservations_p.h"
#include "Externals/WZFoundation/SplitView/WZWindowActivityWatch_p.h"

#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// How far the divider's hit area reaches into each neighbouring pane (points).
constexpr double cursorMargin = 2.0;

// Being noreturn, it lets callers use the checked pointer or index right after the test. The file
// and line reported are those of this helper, so the caller is identified by the function argument
// alone.
[[noreturn]] void failParameter(const char *condition, const char *function)
{
    Platform::raiseInternalInconsistency(__FILE__, __LINE__, function,
                                         Platform::invalidParameterMessage(condition));
}

// An arrow pointing one way from a short bar, drawn once per direction.
QCursor oneWayCursor(Qt::ArrowType direction)
{
    QPixmap pixmap(17, 17);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the pixmap's centre, so the shape below is drawn once pointing right and
    // turned about that centre. Positive angles turn clockwise on screen: one quarter turn points
    // down, two point left, three point up.
    painter.translate(8.5, 8.5);
    const int turns = direction == Qt::RightArrow ? 0
        : direction == Qt::DownArrow              ? 1
        : direction == Qt::LeftArrow              ? 2
                                                  : 3;
    painter.rotate(90.0 * turns);
    // The wide white strokes go first and the thin black ones over them, which leaves a light rim
    // that keeps the lines visible on dark content.
    painter.setPen(QPen(Qt::white, 3));
    painter.drawLine(QPointF(-6, -5), QPointF(-6, 5));
    painter.drawLine(QPointF(-6, 0), QPointF(5, 0));
    painter.setPen(QPen(Qt::black, 1.2));
    painter.drawLine(QPointF(-6, -5), QPointF(-6, 5));
    painter.drawLine(QPointF(-6, 0), QPointF(5, 0));
    painter.setBrush(Qt::black);
    painter.drawPolygon(QPolygonF({ QPointF(7, 0), QPointF(2, -4), QPointF(2, 4) }));
    // Painting has to end before the pixmap is handed to the cursor. The hot spot (8, 8) is the
    // middle pixel of the 17 by 17 image.
    painter.end();
    return QCursor(pixmap, 8, 8);
}

} // namespace

// The other virtuals are defined inside the class, so this one out-of-line definition is what ties
// the vtable to this translation unit on common ABIs.
WZPrioritySplitViewDelegate::~WZPrioritySplitViewDelegate() = default;

const Platform::ObjectClass &WZPrioritySplitView::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<WZPrioritySplitView>(u"WZPrioritySplitView"_s).build();
    return info;
}

/*
    The hit area of one divider: a transparent child raised above the panes, so that clicks within
    2 points of the divider start a drag instead of reaching the pane, and the pointer shows the
    divider's resize cursor there.
*/
class WZPrioritySplitView::DividerHandle : public QWidget
{
public:
    explicit DividerHandle(WZPrioritySplitView *splitView)
        : QWidget(splitView)
        , m_splitView(splitView)
    {
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // Reassigned by resetCursorRects(), also in the middle of a drag when panes collapse. It is
    // therefore read only at the press; the running drag goes by the item index in m_drag.
    qint64 dividerIndex = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // A press that cannot start a drag is ignored, so Qt offers it to the split view, whose
        // own handler declines it by the same two conditions and passes it to WZView.
        if (event->button() != Qt::LeftButton || m_splitView->m_drag) {
            event->ignore();
            return;
        }
        m_splitView->beginDrag(m_splitView->boundsPoint(mapTo(m_splitView, event->position())),
                               dividerIndex);
        // Remembered so that resetCursorRects() does not hide this widget while it holds the
        // mouse, and so that moveDrag() can change the cursor the user actually sees.
        m_splitView->m_dragHandle = this;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_splitView->m_drag)
            m_splitView->continueDrag(
                m_splitView->boundsPoint(mapTo(m_splitView, event->position())));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_splitView->m_drag || event->button() != Qt::LeftButton)
            return;
        // The release position counts as a last move, so the divider ends where the button went up
        // even if no move event reported that point.
        m_splitView->continueDrag(m_splitView->boundsPoint(mapTo(m_splitView, event->position())));
        m_splitView->endDrag();
    }

private:
    WZPrioritySplitView *m_splitView;
};

WZPrioritySplitView::WZPrioritySplitView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    // Flipped coordinates make y grow downwards, which the stacked layout relies on: the first
    // item gets the smallest y, as it gets the smallest x when vertical.
    setFlipped(true);
    // The layout block belongs to a shared invocation that can outlive the view, so it holds a
    // guarded pointer and does nothing once the view is gone. The activity watch is owned by the
    // view alone and captures it directly.
    const QPointer<WZPrioritySplitView> guard(this);
    m_adjustSubviewsInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [guard] {
            if (guard)
                guard->adjustSubviews();
        },
        u"WZPrioritySplitView adjustSubviewsInvocation"_s);
    m_activityWatch = std::make_unique<WZWindowActivityWatch>(this, [this] { windowDidChange(); });
    // A change of an item's limits lays out once, on a later pass.
    m_itemObservations = std::make_unique<WZItemObservations>([guard] {
        if (guard)
            guard->m_adjustSubviewsInvocation->schedule();
    });
}

WZPrioritySplitView::~WZPrioritySplitView()
{
    // Observations go first: a limit change reported after the cancel could schedule another
    // layout pass for a view under destruction.
    m_itemObservations->removeAll();
    m_adjustSubviewsInvocation->cancel();
}

// --- Items -------------------------------------------------------------------------------------

void WZPrioritySplitView::setItems(const QList<WZPrioritySplitViewItemPtr> &items)
{
    if (items == m_items)
        return;
    // The former list is needed for the comparison, and it also holds on to the removed items
    // while their views are taken out further down.
    const QList<WZPrioritySplitViewItemPtr> old = m_items;
    m_items = items;
    const WZItemObservations::Difference difference = m_itemObservations->update(old, items);
    // Only newly added items get their views inserted. An item present in both lists keeps its
    // state, so a collapsed pane stays collapsed when the list is reordered or extended.
    for (WZPrioritySplitViewItem *item : difference.added) {
        if (Platform::View *view = item->view())
            addSubview(view);
    }
    for (WZPrioritySplitViewItem *item : difference.removed) {
        // The parent is checked because a collapsed item's view is not in here, and it may
        // meanwhile have been placed in another widget that must keep it.
        if (Platform::View *view = item->view(); view && view->parentWidget() == this)
            view->removeFromSuperview();
    }
    adjustSubviews();
    resetCursorRects();
}

WZPrioritySplitViewDelegate *WZPrioritySplitView::delegate() const
{
    // A null QPointer alone cannot tell a destroyed QObject delegate from one that never was a
    // QObject; the flag separates the two. For a plain delegate the raw pointer is returned as
    // stored, so its owner must call setDelegate(nullptr) before destroying it.
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void WZPrioritySplitView::setDelegate(WZPrioritySplitViewDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

qint64 WZPrioritySplitView::numberOfDividers() const
{
    qint64 uncollapsed = 0;
    for (const WZPrioritySplitViewItemPtr &item : m_items)
        uncollapsed += isItemCollapsed(item.get()) ? 0 : 1;
    return uncollapsed > 0 ? uncollapsed - 1 : 0;
}

bool WZPrioritySplitView::isItemCollapsed(const WZPrioritySplitViewItem *item) const
{
    if (!item)
        failParameter("item", Q_FUNC_INFO);
    const Platform::View *view = item->view();
    return !view || view->parentWidget() != this;
}

bool WZPrioritySplitView::isCounted(const WZPrioritySplitViewItem &item) const
{
    // Decides what the four position limits include. It differs from the test used by layout: an
    // item that is not collapsible but has no view is skipped when panes are placed, yet its
    // lengths still enter the limits.
    return !(item.isCollapsible() && isItemCollapsed(&item));
}

bool WZPrioritySplitView::_collapseItem(WZPrioritySplitViewItem *item)
{
    if (!item)
        failParameter("item", Q_FUNC_INFO);
    if (!item->isCollapsible())
        failParameter("item.collapsible", Q_FUNC_INFO);
    if (isItemCollapsed(item))
        return false;
    // The view is non-null here, since an item without one already counts as collapsed. It must
    // leave before the layout, because adjustSubviews() sees the new state only through the view's
    // parent.
    item->view()->removeFromSuperview();
    adjustSubviews();
    return true;
}

bool WZPrioritySplitView::_uncollapseItem(WZPrioritySplitViewItem *item)
{
    if (!item)
        failParameter("item", Q_FUNC_INFO);
    // An item without a view cannot be brought back, so the answer is false and nothing is laid
    // out. Unlike collapsing, this does not require the item to be collapsible.
    if (!isItemCollapsed(item) || !item->view())
        return false;
    // The view comes back with the frame it had: the layout starts from its old length.
    addSubview(item->view());
    adjustSubviews();
    return true;
}

void WZPrioritySplitView::collapseItem(WZPrioritySplitViewItem *item)
{
    if (_collapseItem(item)) {
        // The delegate is fetched after the layout, not before, so a QObject delegate destroyed
        // meanwhile is seen as null. Cursors are refreshed after the callback and so reflect
        // changes the delegate made in it.
        if (WZPrioritySplitViewDelegate *target = delegate())
            target->didCollapseItem(this, item);
    }
    resetCursorRects();
}

void WZPrioritySplitView::uncollapseItem(WZPrioritySplitViewItem *item)
{
    if (_uncollapseItem(item)) {
        if (WZPrioritySplitViewDelegate *target = delegate())
            target->didUncollapseItem(this, item);
    }
    resetCursorRects();
}

// --- Positions ---------------------------------------------------------------------------------

double WZPrioritySplitView::boundsLength() const
{
    return m_vertical ? bounds().width() : bounds().height();
}

double WZPrioritySplitView::frameLength(const Platform::View *view) const
{
    if (!view)
        return 0;
    return m_vertical ? view->frame().size.width : view->frame().size.height;
}

double WZPrioritySplitView::positionOfDividerAtIndex(qint64 dividerIndex) const
{
    if (dividerIndex < 0 || dividerIndex >= numberOfDividers())
        failParameter("dividerIndex < [self numberOfDividers]", Q_FUNC_INFO);
    // A divider is addressed through the item index right behind the pane in front of it; the
    // geometry and the limits all work on item indexes.
    return positionOfItemAtIndex(itemIndexOfDividerAtIndex(dividerIndex));
}

void WZPrioritySplitView::setPositionOfDividerAtIndex(double position, qint64 dividerIndex)
{
    if (dividerIndex < 0 || dividerIndex >= numberOfDividers())
        failParameter("dividerIndex < [self numberOfDividers]", Q_FUNC_INFO);
    setPositionOfItemAtIndex(position, itemIndexOfDividerAtIndex(dividerIndex));
}

double WZPrioritySplitView::positionOfItemAtIndex(qint64 itemIndex) const
{
    // Adds one divider after each uncollapsed item before the index and takes the last one off
    // again, which gives the start of the divider. With panes of 100 and 200 and a thickness of 1,
    // index 2 gives 100 + 1 + 200 + 1 - 1 = 301.
    double sum = 0;
    const qint64 end = std::min<qint64>(itemIndex, m_items.size());
    for (qint64 k = 0; k < end; ++k) {
        const WZPrioritySplitViewItem *item = m_items.at(k).get();
        if (!isItemCollapsed(item))
            sum += frameLength(item->view()) + m_dividerThickness;
    }
    return sum > 0 ? sum - m_dividerThickness : 0;
}

qint64 WZPrioritySplitView::dividerIndexOfItemIndex(qint64 itemIndex) const
{
    qint64 uncollapsed = 0;
    const qint64 end = std::min<qint64>(itemIndex, m_items.size());
    for (qint64 k = 0; k < end; ++k)
        uncollapsed += isItemCollapsed(m_items.at(k).get()) ? 0 : 1;
    // Several item indexes can share one divider. With items A, B, C and B collapsed, indexes 1
    // and 2 both have one uncollapsed item before them and both answer 0.
    if (itemIndex == 0 || uncollapsed == 0)
        return Platform::NotFound;
    return uncollapsed - 1;
}

// Inverse of dividerIndexOfItemIndex() only up to collapsed items: with A, B, C and B collapsed,
// divider 0 gives 1, the index of B, and not that of C. Asked for the last uncollapsed item it
// still answers k + 1, although no divider follows, so range checks against numberOfDividers() are
// up to the callers.
qint64 WZPrioritySplitView::itemIndexOfDividerAtIndex(qint64 dividerIndex) const
{
    qint64 seen = 0;
    for (qint64 k = 0; k < m_items.size(); ++k) {
        if (isItemCollapsed(m_items.at(k).get()))
            continue;
        if (seen == dividerIndex)
            return k + 1;
        ++seen;
    }
    return Platform::NotFound;
}

// The lowest position at which the items before the divider still keep their minimums. Minimums of
// 100 and 50 with a thickness of 1 give 100 + 50 + 1 = 151; the divider being positioned is not
// part of the sum.
double WZPrioritySplitView::lowerCompressionPositionForItemAtIndex(qint64 itemIndex) const
{
    double sum = 0;
    qint64 counted = 0;
    for (qint64 k = 0; k < std::min<qint64>(itemIndex, m_items.size()); ++k) {
        if (isCounted(*m_items.at(k))) {
            sum += m_items.at(k)->minLength();
            ++counted;
        }
    }
    return sum + double(std::max<qint64>(counted - 1, 0)) * m_dividerThickness;
}

double WZPrioritySplitView::lowerHuggingPositionForItemAtIndex(qint64 itemIndex) const
{
    double sum = 0;
    qint64 counted = 0;
    for (qint64 k = 0; k < std::min<qint64>(itemIndex, m_items.size()); ++k) {
        if (isCounted(*m_items.at(k))) {
            sum += m_items.at(k)->maxLength();
            ++counted;
        }
    }
    // Items with a huge maximum would put this limit far outside the view, so it is capped at the
    // length of the bounds.
    return std::min(boundsLength(),
                    sum + double(std::max<qint64>(counted - 1, 0)) * m_dividerThickness);
}

double WZPrioritySplitView::upperCompressionPositionForItemAtIndex(qint64 itemIndex) const
{
    double sum = 0;
    qint64 counted = 0;
    for (qint64 k = std::max<qint64>(itemIndex, 0); k < m_items.size(); ++k) {
        if (isCounted(*m_items.at(k))) {
            sum += m_items.at(k)->minLength();
            ++counted;
        }
    }
    // Here each counted item brings a divider, because the one being positioned lies between this
    // position and the first of them. In bounds of 1000, one trailing item with minimum 100 gives
    // 1000 - (100 + 1) = 899.
    return boundsLength() - (sum + double(counted) * m_dividerThickness);
}

double WZPrioritySplitView::upperHuggingPositionForItemAtIndex(qint64 itemIndex) const
{
    double sum = 0;
    qint64 counted = 0;
    for (qint64 k = std::max<qint64>(itemIndex, 0); k < m_items.size(); ++k) {
        if (isCounted(*m_items.at(k))) {
            sum += m_items.at(k)->maxLength();
            ++counted;
        }
    }
    // Below this position the trailing items would have to exceed their maximums. A maximum of 400
    // in bounds of 1000 gives 599; an unbounded one would go negative and is raised to 0. With no
    // counted trailing item the result is the full length, so the divider sits at the far end.
    return std::max(0.0, boundsLength() - (sum + double(counted) * m_dividerThickness));
}

double WZPrioritySplitView::minPositionForItemAtIndex(qint64 itemIndex) const
{
    // Both sides restrict the divider. With a leading item of minimum 300 and no upper bound, a
    // trailing one of 100 to 400, a thickness of 1 and bounds of 1000, the range is max(300, 599)
    // = 599 to min(1000, 899) = 899.
    return std::max(lowerCompressionPositionForItemAtIndex(itemIndex),
                    upperHuggingPositionForItemAtIndex(itemIndex));
}

double WZPrioritySplitView::maxPositionForItemAtIndex(qint64 itemIndex) const
{
    return std::min(lowerHuggingPositionForItemAtIndex(itemIndex),
                    upperCompressionPositionForItemAtIndex(itemIndex));
}

void WZPrioritySplitView::setPositionOfItemAtIndex(double position, qint64 itemIndex)
{
    // The nesting is deliberate about limits that cross, as in a view too short for all minimums;
    // std::clamp is undefined when its lower bound exceeds the upper one.
    position = std::max(minPositionForItemAtIndex(itemIndex),
                        std::min(maxPositionForItemAtIndex(itemIndex), position));
    const Platform::Rect b = bounds();
    const double length = boundsLength();
    // Cuts the bounds into leading part, divider and trailing part. Position 700 of 1000 with a
    // thickness of 1 gives 700, 1 and 299; at position 1000 the gap shrinks to 0, so that the
    // trailing length does not become negative.
    const double lead = std::clamp(position, 0.0, length);
    const double gap = std::min(m_dividerThickness, length - lead);
    const double rest = length - lead - gap;
    Platform::Rect leading;
    Platform::Rect trailing;
    if (m_vertical) {
        leading = Platform::Rect(b.origin.x, b.origin.y, lead, b.height());
        trailing = Platform::Rect(b.origin.x + lead + gap, b.origin.y, rest, b.height());
    } else {
        leading = Platform::Rect(b.origin.x, b.origin.y, b.width(), lead);
        trailing = Platform::Rect(b.origin.x, b.origin.y + lead + gap, b.width(), rest);
    }
    // An index at either end leaves one range empty, which adjustSubviewsInRange() skips. Each
    // side shares its own length by priority, so moving one divider can also resize panes that do
    // not touch it.
    const qint64 split = std::clamp<qint64>(itemIndex, 0, m_items.size());
    adjustSubviewsInRange(Platform::Range(0, split), leading);
    adjustSubviewsInRange(Platform::Range(split, m_items.size() - split), trailing);
    updateDividers();
}

// --- Layout ------------------------------------------------------------------------------------

qint64 WZPrioritySplitView::convertLengthToBacking(double length) const
{
    return WZPriority::convertLengthToBacking(*this, m_vertical, length);
}

double WZPrioritySplitView::convertLengthFromBacking(qint64 length) const
{
    return WZPriority::convertLengthFromBacking(*this, m_vertical, length);
}

void WZPrioritySplitView::adjustSubviews()
{
    adjustSubviewsInRange(Platform::Range(0, m_items.size()), bounds());
    updateDividers();
}

// Works in two passes: the first gathers the uncollapsed items of the range with their current
// lengths and limits, the second writes frames after the difference has been shared out. The old
// frames are thus input, and the same rectangle can give different lengths depending on what was
// there before.
void WZPrioritySplitView::adjustSubviewsInRange(const Platform::Range &range,
                                                const Platform::Rect &rect)
{
    if (range.isEmpty() || m_items.isEmpty())
        return;
    qint64 space = convertLengthToBacking(m_vertical ? rect.width() : rect.height());
    std::vector<WZPrioritySplitViewItem *> placed;
    std::vector<qint64> sizes;
    std::vector<qint64> minimums;
    std::vector<qint64> maximums;
    std::vector<quint64> priorities;
    const qint64 end = std::min<qint64>(range.location + range.length, m_items.size());
    for (qint64 k = std::max<qint64>(range.location, 0); k < end; ++k) {
        WZPrioritySplitViewItem *item = m_items.at(k).get();
        if (isItemCollapsed(item))
            continue;
        // Raised in the gathering pass, before this call has changed a frame, so a bad item does
        // not leave the range half laid out.
        if (item->maxLength() < item->minLength()) {
            Platform::raiseInternalInconsistency(
                __FILE__, __LINE__, Q_FUNC_INFO,
                QString::asprintf(
                    "Minimum length is not equal or smaller the maximum length: %f > %f",
                    item->minLength(), item->maxLength()));
        }
        const qint64 minimum = convertLengthToBacking(item->minLength());
        const qint64 maximum = convertLengthToBacking(item->maxLength());
        // An empty (never shown) pane starts at its minimum; the maximum wins over the minimum.
        const qint64 current = std::min(
            std::max(convertLengthToBacking(frameLength(item->view())), minimum), maximum);
        placed.push_back(item);
        sizes.push_back(current);
        minimums.push_back(minimum);
        maximums.push_back(maximum);
        priorities.push_back(item->priorityIndex());
        space -= current;
    }
    if (placed.empty())
        return;
    // The length still to hand out, negative when the panes must shrink. With one unit per point,
    // a length of 1000, panes at 600 and 300 and a thickness of 1, space is 100 and delta 99. A
    // fractional thickness is truncated towards zero here.
    const qint64 delta = qint64(double(space) - double(placed.size() - 1) * m_dividerThickness);
    // What the limits cannot place is dropped: a gap or an overflow at the far end.
    (void)WZDistributeSpace(sizes.data(), minimums.data(), maximums.data(), priorities.data(),
                            placed.size(), delta);
    double p = m_vertical ? rect.origin.x : rect.origin.y;
    for (size_t k = 0; k < placed.size(); ++k) {
        const double length = convertLengthFromBacking(sizes[k]);
        const Platform::Rect frame = m_vertical
            ? Platform::Rect(p, rect.origin.y, length, rect.height())
            : Platform::Rect(rect.origin.x, p, rect.width(), length);
        // Never null: an item without a view counts as collapsed and was not added to placed.
        Platform::View *view = placed[k]->view();
        // Panes whose frame is unchanged are left alone, which spares them a needless geometry
        // update on each mouse move of a drag.
        if (!(view->frame() == frame))
            view->setFrame(frame);
        p += length + m_dividerThickness;
    }
}

QList<WZPrioritySplitViewItemPtr> WZPrioritySplitView::sortedItemsByAscendingPriority() const
{
    return WZSortedItemsByAscendingPriority(m_items);
}

QList<WZPrioritySplitViewItemPtr> WZPrioritySplitView::sortedItemsByDescendingPriority() const
{
    return WZSortedItemsByDescendingPriority(m_items);
}

// --- Dividers ----------------------------------------------------------------------------------

Platform::Rect WZPrioritySplitView::rectForDividerAtIndex(qint64 dividerIndex) const
{
    const double s = positionOfDividerAtIndex(dividerIndex);
    const Platform::Rect b = bounds();
    return m_vertical ? Platform::Rect(s, b.origin.y, m_dividerThickness, b.height())
                      : Platform::Rect(b.origin.x, s, b.width(), m_dividerThickness);
}

QColor WZPrioritySplitView::dividerColor() const
{
    if (m_dividerColor.isValid())
        return m_dividerColor;
    const Platform::Window *window = platformWindow();
    const bool active = window && (window->isKeyWindow() || window->isMainWindow());
    // A level without a colour yields an invalid QColor, which drawRect() takes as the sign to
    // paint no dividers.
    return VKTInterfaceColor::separatorColorForLevel(m_level, active).value_or(QColor());
}

void WZPrioritySplitView::updateDividers()
{
    // The repaint moves the drawn lines and the second call moves the hit areas; with only one of
    // them, the line seen and the area that can be grabbed would drift apart.
    update();
    resetCursorRects();
}

void WZPrioritySplitView::windowDidChange()
{
    // The separator colour depends on whether the window is key or main, so a change of that state
    // needs a repaint even though no pane has moved.
    updateDividers();
}

void WZPrioritySplitView::drawRect(QPainter &painter, const Platform::Rect &dirtyRect)
{
    WZView::drawRect(painter, dirtyRect);
    const QColor color = dividerColor();
    if (!color.isValid())
        return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (qint64 d = 0; d < numberOfDividers(); ++d)
        painter.fillRect(rectForDividerAtIndex(d).toQRectF(), color);
}

void WZPrioritySplitView::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    adjustSubviews();
}

void WZPrioritySplitView::viewWillMoveToWindow(Platform::Window *newWindow)
{
    WZView::viewWillMoveToWindow(newWindow);
    m_activityWatch->moveToWindow(platformWindow(), newWindow);
}

void WZPrioritySplitView::viewDidMoveToWindow()
{
    WZView::viewDidMoveToWindow();
    // Lengths are rounded to units of the window's coordinates, so a new window can call for
    // different frames. Leaving a window brings nothing to lay out against and is skipped.
    if (platformWindow())
        adjustSubviews();
}

// --- Dragging ----------------------------------------------------------------------------------

Platform::Rect WZPrioritySplitView::cursorRectForDividerAtIndex(qint64 dividerIndex) const
{
    // Widened only across the divider: for a vertical view with the divider at 700 and a thickness
    // of 1, the result runs from 698 to 703 and keeps the full height.
    const Platform::Rect r = rectForDividerAtIndex(dividerIndex);
    return m_vertical ? Platform::Rect(r.origin.x - cursorMargin, r.origin.y,
                                       r.width() + 2 * cursorMargin, r.height())
                      : Platform::Rect(r.origin.x, r.origin.y - cursorMargin, r.width(),
                                       r.height() + 2 * cursorMargin);
}

WZResizeCursor WZPrioritySplitView::cursorForItemAtIndex(qint64 itemIndex) const
{
    const double position = positionOfItemAtIndex(itemIndex);
    const double minimum = minPositionForItemAtIndex(itemIndex);
    const double maximum = maxPositionForItemAtIndex(itemIndex);
    const bool canShrink = position > minimum;
    const bool canGrow = position < maximum;
    // With a range of 599 to 899, a divider at 899 can only shrink and gets the left arrow, at 599
    // the right one, and at 700 the two-way cursor.
    if (canShrink == canGrow) // free both ways, or stuck both ways
        return m_vertical ? WZResizeCursor::LeftRight : WZResizeCursor::UpDown;
    if (canShrink)
        return m_vertical ? WZResizeCursor::Left : WZResizeCursor::Up;
    return m_vertical ? WZResizeCursor::Right : WZResizeCursor::Down;
}

WZResizeCursor WZPrioritySplitView::cursorForDividerAtIndex(qint64 dividerIndex) const
{
    return cursorForItemAtIndex(itemIndexOfDividerAtIndex(dividerIndex));
}

QCursor WZPrioritySplitView::cursor(WZResizeCursor cursor)
{
    switch (cursor) {
    case WZResizeCursor::LeftRight:
        return QCursor(Qt::SplitHCursor);
    case WZResizeCursor::UpDown:
        return QCursor(Qt::SplitVCursor);
    case WZResizeCursor::Left: {
        // Each arrow is drawn at its first use and then reused. A static built at program start
        // would come too early, since a QPixmap needs the application object.
        static const QCursor left = oneWayCursor(Qt::LeftArrow);
        return left;
    }
    case WZResizeCursor::Right: {
        static const QCursor right = oneWayCursor(Qt::RightArrow);
        return right;
    }
    case WZResizeCursor::Up: {
        static const QCursor up = oneWayCursor(Qt::UpArrow);
        return up;
    }
    case WZResizeCursor::Down: {
        static const QCursor down = oneWayCursor(Qt::DownArrow);
        return down;
    }
    }
    return QCursor(Qt::ArrowCursor);
}

void WZPrioritySplitView::resetCursorRects()
{
    const qint64 dividers = numberOfDividers();
    // Hit areas are created on demand and kept for reuse; surplus ones are hidden rather than
    // deleted. As child widgets they are destroyed with the split view.
    while (m_handles.size() < dividers)
        m_handles.append(new DividerHandle(this));
    const QTransform toWidget = boundsTransform();
    for (qint64 d = 0; d < m_handles.size(); ++d) {
        DividerHandle *handle = m_handles.at(d);
        if (d >= dividers) {
            // The handle a drag started on keeps the mouse until the button goes up.
            if (handle != m_dragHandle)
                handle->hide();
            continue;
        }
        handle->dividerIndex = d;
        handle->setGeometry(toWidget.mapRect(cursorRectForDividerAtIndex(d).toQRectF()).toRect());
        handle->setCursor(cursor(cursorForDividerAtIndex(d)));
        handle->show();
        // Views added later stack above existing children, so after an item is inserted or brought
        // back the handle has to be raised again or the pane would take the clicks.
        handle->raise();
    }
}

QWidget *WZPrioritySplitView::hitTest(const Platform::Point &point)
{
    // Dividers are tested before children, since their widened rectangles overlap the panes. Past
    // that, a point inside the widget with no child under it yields the split view; null means the
    // point lies outside.
    for (qint64 d = 0; d < numberOfDividers(); ++d) {
        if (cursorRectForDividerAtIndex(d).contains(point))
            return this;
    }
    const QPoint widgetPoint = boundsTransform().map(point.toQPointF()).toPoint();
    if (!rect().contains(widgetPoint))
        return nullptr;
    QWidget *child = childAt(widgetPoint);
    return child ? child : this;
}

namespace {

// The first (lowest-index) collapsible item in [begin, end) whose collapsed state is
// \a collapsed, with the smallest (or greatest) priority index.
template<class IsCollapsed>
WZPrioritySplitViewItem *candidate(const QList<WZPrioritySplitViewItemPtr> &items, qint64 begin,
                                   qint64 end, bool collapsed, bool smallestPriority,
                                   const IsCollapsed &isCollapsed)
{
    WZPrioritySplitViewItem *best = nullptr;
    for (qint64 k = std::max<qint64>(begin, 0); k < std::min<qint64>(end, items.size()); ++k) {
        WZPrioritySplitViewItem *item = items.at(k).get();
        if (!item->isCollapsible() || isCollapsed(item) != collapsed)
            continue;
        if (!best
            || (smallestPriority ? item->priorityIndex() < best->priorityIndex()
                                 : item->priorityIndex() > best->priorityIndex()))
            best = item;
    }
    return best;
}

} // namespace

WZPrioritySplitViewItem *WZPrioritySplitView::lowerUncollapsedItemForItemAtIndex(qint64 i) const
{
    // Open items are searched for the smallest priority index and collapsed ones for the greatest.
    // With priorities 1 and 3 on one side, 1 collapses first and 3 second, and 3 is the first to
    // come back, so reversing the drag undoes the steps in opposite order.
    return candidate(m_items, 0, i, false, true,
                     [this](const auto *item) { return isItemCollapsed(item); });
}

WZPrioritySplitViewItem *WZPrioritySplitView::upperUncollapsedItemForItemAtIndex(qint64 i) const
{
    return candidate(m_items, i, m_items.size(), false, true,
                     [this](const auto *item) { return isItemCollapsed(item); });
}

WZPrioritySplitViewItem *WZPrioritySplitView::lowerCollapsedItemForItemAtIndex(qint64 i) const
{
    return candidate(m_items, 0, i, true, false,
                     [this](const auto *item) { return isItemCollapsed(item); });
}

WZPrioritySplitViewItem *WZPrioritySplitView::upperCollapsedItemForItemAtIndex(qint64 i) const
{
    return candidate(m_items, i, m_items.size(), true, false,
                     [this](const auto *item) { return isItemCollapsed(item); });
}

Platform::Point WZPrioritySplitView::boundsPoint(const QPointF &widgetPoint) const
{
    return Platform::Point(boundsTransform().inverted().map(widgetPoint));
}

double WZPrioritySplitView::axisCoordinate(const Platform::Point &point) const
{
    return m_vertical ? point.x : point.y;
}

void WZPrioritySplitView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_drag) {
        const Platform::Point point = boundsPoint(event->position());
        // Starts the same drag for presses delivered to the split view itself. No handle is
        // involved then, so m_dragHandle stays null and the cursor is set on this widget alone.
        for (qint64 d = 0; d < numberOfDividers(); ++d) {
            if (cursorRectForDividerAtIndex(d).contains(point)) {
                beginDrag(point, d);
                return;
            }
        }
    }
    WZView::mousePressEvent(event);
}

void WZPrioritySplitView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag) {
        continueDrag(boundsPoint(event->position()));
        return;
    }
    WZView::mouseMoveEvent(event);
}

void WZPrioritySplitView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_drag && event->button() == Qt::LeftButton) {
        continueDrag(boundsPoint(event->position()));
        endDrag();
        return;
    }
    WZView::mouseReleaseEvent(event);
}

// Takes a snapshot of the limits for the dragged index. They depend on which items count, so the
// snapshot has to be renewed after each collapse or return during the drag.
void WZPrioritySplitView::readDragLimits()
{
    const qint64 i = m_drag->itemIndex;
    m_drag->lowerHugging = lowerHuggingPositionForItemAtIndex(i);
    m_drag->lowerCompression = lowerCompressionPositionForItemAtIndex(i);
    m_drag->upperHugging = upperHuggingPositionForItemAtIndex(i);
    m_drag->upperCompression = upperCompressionPositionForItemAtIndex(i);
}

double WZPrioritySplitView::clampedDragPosition(double wanted) const
{
    const Drag &drag = *m_drag;
    // Evaluated from the inside out: the upper limits are applied first and the lower ones last,
    // so the lower ones win when they cross, as in setPositionOfItemAtIndex().
    return std::max(drag.upperHugging,
                    std::max(drag.lowerCompression,
                             std::min(drag.lowerHugging, std::min(drag.upperCompression, wanted))));
}

void WZPrioritySplitView::moveDrag(double position)
{
    // Pointer moves that end at the same clamped position, such as pushing on against a limit,
    // cause neither a layout nor a delegate call.
    if (position == m_drag->position)
        return;
    const qint64 i = m_drag->itemIndex;
    setPositionOfItemAtIndex(position, i);
    // Chosen after the layout, because the arrow depends on where the divider now stands. It goes
    // on both widgets, as a handle with its own cursor would otherwise keep showing the old one.
    const QCursor shape = cursor(cursorForItemAtIndex(i));
    setCursor(shape);
    if (m_dragHandle)
        m_dragHandle->setCursor(shape);
    m_drag->position = position;
    // The divider index is computed anew for each call, since panes collapsed during the drag
    // shift it while the item index stays fixed.
    if (WZPrioritySplitViewDelegate *target = delegate())
        target->didChangePositionOfDividerAtIndex(this, dividerIndexOfItemIndex(i));
}

void WZPrioritySplitView::beginDrag(const Platform::Point &point, qint64 dividerIndex)
{
    Drag drag;
    drag.itemIndex = itemIndexOfDividerAtIndex(dividerIndex);
    drag.position = positionOfItemAtIndex(drag.itemIndex);
    // Keeps the distance between pointer and divider so the divider does not jump at the press.
    // Pressed at 701.5 with the divider at 700, the offset is 1.5, and a move to 751.5 asks for
    // position 750.
    drag.offset = axisCoordinate(point) - drag.position;
    m_drag = drag;
    // Must follow the assignment above, because the limits are written into m_drag.
    readDragLimits();
}

void WZPrioritySplitView::continueDrag(const Platform::Point &point)
{
    if (!m_drag)
        return;
    const qint64 i = m_drag->itemIndex;
    // Rounding to whole points keeps the divider off fractional positions. The value stays
    // unclamped, since its distance from the clamped one decides below whether an item switches.
    const double wanted = std::round(axisCoordinate(point) - m_drag->offset);
    double n = clampedDragPosition(wanted);
    moveDrag(n);
    if (n > wanted) {
        // Beyond the lower limit: the items before the divider at their minimums give one up,
        // or the items from it on at their maximums take a collapsed one back.
        if (m_drag->lowerCompression >= m_drag->upperHugging) {
            WZPrioritySplitViewItem *c = lowerUncollapsedItemForItemAtIndex(i);
            // Half the item's minimum is the threshold. With n at 300 and a collapsible item of
            // minimum 100, a wanted position of 250 changes nothing and 249 collapses it. The
            // return ends this event's work, because n no longer matches the new limits.
            if (c && n - c->minLength() / 2 > wanted) {
                switchItemDuringDrag(c, true, wanted);
                return;
            }
        }
        if (m_drag->upperHugging >= m_drag->lowerCompression) {
            WZPrioritySplitViewItem *c = upperCollapsedItemForItemAtIndex(i);
            if (c && n - c->minLength() / 2 > wanted)
                switchItemDuringDrag(c, false, wanted);
        }
    } else if (wanted > n) {
        // Beyond the upper limit, the same the other way round; after a collapse the next rule
        // runs with the new limits.
        if (m_drag->lowerHugging >= m_drag->upperCompression) {
            WZPrioritySplitViewItem *c = upperUncollapsedItemForItemAtIndex(i);
            // With bounds of 1000, a thickness of 1 and a trailing item of 100 to 400, n stops at
            // 899: wanted 949 holds, 950 collapses the item. If it was the only trailing one, the
            // divider goes to 1000, and pulling back to 949 returns the item, since 1000 - 50 is
            // then greater than wanted.
            if (c && wanted > n + c->minLength() / 2)
                n = switchItemDuringDrag(c, true, wanted);
        }
        if (m_drag->upperCompression >= m_drag->lowerHugging) {
            WZPrioritySplitViewItem *c = lowerCollapsedItemForItemAtIndex(i);
            if (c && wanted > n + c->minLength() / 2)
                switchItemDuringDrag(c, false, wanted);
        }
    }
}

double WZPrioritySplitView::switchItemDuringDrag(WZPrioritySplitViewItem *item, bool collapse,
                                                 double wanted)
{
    // The underscore variants are used so that the delegate hears of the switch only after the
    // divider has its new position; a change of position is therefore reported before the collapse
    // or return that caused it.
    if (collapse)
        _collapseItem(item);
    else
        _uncollapseItem(item);
    // Has to come between the switch and the clamp: with the old limits the divider would stay
    // held at the position the switched item had imposed.
    readDragLimits();
    const double position = clampedDragPosition(wanted);
    moveDrag(position);
    if (WZPrioritySplitViewDelegate *target = delegate()) {
        if (collapse)
            target->didCollapseItem(this, item);
        else
            target->didUncollapseItem(this, item);
    }
    return position;
}

void WZPrioritySplitView::endDrag()
{
    // Both drag fields are cleared before the hit areas are rebuilt. Otherwise a handle whose
    // divider vanished during the drag would still be spared from hiding and would linger over the
    // pane.
    m_drag.reset();
    m_dragHandle = nullptr;
    // Drops the cursor moveDrag() put on the split view; the handles receive theirs from the next
    // call.
    unsetCursor();
    resetCursorRects();
}

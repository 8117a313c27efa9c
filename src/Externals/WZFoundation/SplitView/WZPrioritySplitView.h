#pragma once

#include "Externals/WZFoundation/SplitView/WZPrioritySplitViewItem.h"

#include "Externals/WZFoundation/Views/WZView.h"

#include "Platform/Foundation/Range.h"

#include <QColor>
#include <QCursor>
#include <QHash>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class WZItemObservations;
class WZDelayedInvocation;
class WZPrioritySplitView;
class WZWindowActivityWatch;

/*!
    \brief What a priority split view tells its delegate. Every member has an empty default.
*/
class WZPrioritySplitViewDelegate
{
public:
    virtual ~WZPrioritySplitViewDelegate();

    // After collapseItem() or a drag collapsed \a item.
    virtual void didCollapseItem(WZPrioritySplitView *splitView, WZPrioritySplitViewItem *item) { }
    // After uncollapseItem() or a drag brought \a item back.
    virtual void didUncollapseItem(WZPrioritySplitView *splitView, WZPrioritySplitViewItem *item) {
    }
    // After a drag moved a divider; \a dividerIndex may be Platform::NotFound when no
    // uncollapsed item precedes the dragged one any more.
    virtual void didChangePositionOfDividerAtIndex(WZPrioritySplitView *splitView,
                                                   qint64 dividerIndex)
    { }
};

// The resize cursor a divider shows: both ways, or only the way it can still move.
enum class WZResizeCursor { LeftRight, Left, Right, UpDown, Up, Down };

/*!
    \brief The kit's split view: panes side by side (vertical) or stacked from the top, with a
    thin divider between neighbours, sharing length by priority.

    \code
    auto document = WZPrioritySplitViewItem::prioritySplitViewItemWithMinLength(
        300, WZPrioritySplitViewItem::unboundedLength, 0, false);
    document->setView(documentView);
    auto margin = WZPrioritySplitViewItem::prioritySplitViewItemWithMinLength(100, 400, 1, true);
    margin->setView(marginView);
    splitView->setVertical(true);
    splitView->setItems({ document, margin });
    \endcode

    Layout moves only the difference between the available length and the panes' current
    lengths: on a resize the items with the greatest priority index take the change first, within
    their limits, and priority 0 changes last. Lengths are shared in whole units of the window's
    coordinates (convertLengthToBacking()); a remainder the limits cannot place is left as a gap
    or an overflow at the far end. An item is collapsed exactly when its view is not a subview of
    the split view (an item without a view counts as collapsed).

    Positions are coordinates along the split axis from the leading edge (x = 0 or y = 0), in
    points; the view is flipped. Dividers are dragged with the mouse within 2 points on each side
    of them; pulling a divider past its limit by more than half a collapsible item's minimum
    collapses that item, and pulling further the other way brings a collapsed one back.

    The setters of vertical, dividerThickness, level and dividerColor only store: set them before
    the items, or lay out afterwards. A change of an item's limits lays out once on a later pass
    of the run loop ("WZPrioritySplitView adjustSubviewsInvocation").

    Broken preconditions throw Platform::InternalInconsistency: a null item ("item"), collapsing
    an item that is not collapsible ("item.collapsible"), a divider index out of range
    ("dividerIndex < [self numberOfDividers]") and, during layout, an item whose maximum is below
    its minimum.

    \note Main thread only.
*/
class WZPrioritySplitView : public WZView
{
    Q_OBJECT
    TAVREL_OBJECT(WZPrioritySplitView, WZView)

public:
    explicit WZPrioritySplitView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZPrioritySplitView() override;

    QList<WZPrioritySplitViewItemPtr> items() const { return m_items; }
    // Items not in the old list get observed and their views become subviews (uncollapsed);
    // items no longer in it lose their observations and their views leave the split view. Then
    // the split view lays out. Setting the same list again does nothing.
    void setItems(const QList<WZPrioritySplitViewItemPtr> &items);

    bool isVertical() const { return m_vertical; }
    void setVertical(bool vertical) { m_vertical = vertical; }
    double dividerThickness() const { return m_dividerThickness; }
    void setDividerThickness(double thickness) { m_dividerThickness = thickness; }
    // The interface level (0, 1 or 2) whose separator colour the dividers take.
    quint64 level() const { return m_level; }
    void setLevel(quint64 level) { m_level = level; }
    // The explicit colour when set (valid), else the level's separator colour, active while the
    // window is key or main.
    QColor dividerColor() const;
    void setDividerColor(const QColor &color) { m_dividerColor = color; }

    // Not owned; a delegate that is a QObject is dropped when it is destroyed.
    WZPrioritySplitViewDelegate *delegate() const;
    void setDelegate(WZPrioritySplitViewDelegate *delegate);

    WZDelayedInvocation *adjustSubviewsInvocation() const
    {
        return m_adjustSubviewsInvocation.get();
    }

    // Uncollapsed items minus 1, or 0 when there is none.
    qint64 numberOfDividers() const;

    bool isItemCollapsed(const WZPrioritySplitViewItem *item) const;
    // Collapses (removes the view and lays out) and tells the delegate when the state changed.
    void collapseItem(WZPrioritySplitViewItem *item);
    void uncollapseItem(WZPrioritySplitViewItem *item);
    // The same without the delegate; true when the item changed state.
    bool _collapseItem(WZPrioritySplitViewItem *item);
    bool _uncollapseItem(WZPrioritySplitViewItem *item);

    double positionOfDividerAtIndex(qint64 dividerIndex) const;
    void setPositionOfDividerAtIndex(double position, qint64 dividerIndex);
    // The coordinate at which the divider before item \a itemIndex begins, from the views' current
    // frames; 0 when no uncollapsed item precedes it.
    double positionOfItemAtIndex(qint64 itemIndex) const;
    // Clamps \a position to the item's limits (the minimum wins when they cross) and lays out the
    // items before it in front of that position and the others behind it. The delegate is not told.
    void setPositionOfItemAtIndex(double position, qint64 itemIndex);
    // Uncollapsed items before \a itemIndex minus 1, or NotFound.
    qint64 dividerIndexOfItemIndex(qint64 itemIndex) const;
    // 1 + the index of the (dividerIndex+1)-th uncollapsed item, or NotFound.
    qint64 itemIndexOfDividerAtIndex(qint64 dividerIndex) const;

    // Position limits of an item; items that are collapsible and collapsed do not count.
    double lowerCompressionPositionForItemAtIndex(qint64 itemIndex) const;
    double lowerHuggingPositionForItemAtIndex(qint64 itemIndex) const;
    double upperCompressionPositionForItemAtIndex(qint64 itemIndex) const;
    double upperHuggingPositionForItemAtIndex(qint64 itemIndex) const;
    double minPositionForItemAtIndex(qint64 itemIndex) const;
    double maxPositionForItemAtIndex(qint64 itemIndex) const;

    // Lays out all items in the bounds, then updateDividers().
    void adjustSubviews();
    // Lays out the items of \a range (item indexes) in \a rect (bounds coordinates).
    void adjustSubviewsInRange(const Platform::Range &range, const Platform::Rect &rect);

    Platform::Rect rectForDividerAtIndex(qint64 dividerIndex) const;
    // Redraws the dividers and brings the divider hit areas in line.
    void updateDividers();
    void windowDidChange();

    // Lengths in whole units of the window's coordinates and back; beyond +/-1,000,000 the
    // largest integer (or double) stands for no limit.
    qint64 convertLengthToBacking(double length) const;
    double convertLengthFromBacking(qint64 length) const;

    // By priority index, smaller first, later item first among equals; and the exact reverse.
    QList<WZPrioritySplitViewItemPtr> sortedItemsByAscendingPriority() const;
    QList<WZPrioritySplitViewItemPtr> sortedItemsByDescendingPriority() const;

    // --- Dragging --------------------------------------------------------------------------

    // The divider's rectangle widened by 2 points on each side across the divider.
    Platform::Rect cursorRectForDividerAtIndex(qint64 dividerIndex) const;
    WZResizeCursor cursorForItemAtIndex(qint64 itemIndex) const;
    WZResizeCursor cursorForDividerAtIndex(qint64 dividerIndex) const;
    static QCursor cursor(WZResizeCursor cursor);
    // Rebuilds the divider hit areas and their cursors, one per divider in order.
    void resetCursorRects();
    // The split view itself for a point (bounds coordinates) within a divider's cursor
    // rectangle, else the deepest pane widget there (or null).
    QWidget *hitTest(const Platform::Point &point);
    // Collapse and uncollapse candidates for a drag of the divider before \a itemIndex.
    WZPrioritySplitViewItem *lowerUncollapsedItemForItemAtIndex(qint64 itemIndex) const;
    WZPrioritySplitViewItem *upperUncollapsedItemForItemAtIndex(qint64 itemIndex) const;
    WZPrioritySplitViewItem *lowerCollapsedItemForItemAtIndex(qint64 itemIndex) const;
    WZPrioritySplitViewItem *upperCollapsedItemForItemAtIndex(qint64 itemIndex) const;

    void viewWillMoveToWindow(Platform::Window *newWindow) override;
    void viewDidMoveToWindow() override;

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    class DividerHandle;
    friend class DividerHandle;

    struct Drag
    {
        qint64 itemIndex = 0;
        double offset = 0;
        double position = 0;
        double lowerHugging = 0;
        double lowerCompression = 0;
        double upperHugging = 0;
        double upperCompression = 0;
    };

    double boundsLength() const;
    double frameLength(const Platform::View *view) const;
    bool isCounted(const WZPrioritySplitViewItem &item) const;

    void beginDrag(const Platform::Point &point, qint64 dividerIndex);
    void continueDrag(const Platform::Point &point);
    void endDrag();
    void readDragLimits();
    double clampedDragPosition(double wanted) const;
    void moveDrag(double position);
    // Collapses (or brings back) \a item, moves the divider to \a wanted under the new limits
    // and tells the delegate; answers the new position.
    double switchItemDuringDrag(WZPrioritySplitViewItem *item, bool collapse, double wanted);
    double axisCoordinate(const Platform::Point &point) const;
    Platform::Point boundsPoint(const QPointF &widgetPoint) const;

    QList<WZPrioritySplitViewItemPtr> m_items;
    bool m_vertical = false;
    double m_dividerThickness = 1.0;
    quint64 m_level = 0;
    QColor m_dividerColor;
    WZPrioritySplitViewDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    std::shared_ptr<WZDelayedInvocation> m_adjustSubviewsInvocation;
    std::unique_ptr<WZItemObservations> m_itemObservations;
    std::unique_ptr<WZWindowActivityWatch> m_activityWatch;
    QList<DividerHandle *> m_handles;
    // The hit area a drag began on (it has the mouse until the button goes up), or null.
    DividerHandle *m_dragHandle = nullptr;
    std::optional<Drag> m_drag;
};

#pragma once

#include "Areas/VKTTabbedItemView.h"
#include "Externals/WZFoundation/TabBar/WZBar.h"
#include "Platform/AppKit/DraggingSource.h"
#include "Platform/Foundation/Range.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMouseEvent;
class QToolButton;
class VKTTabbedBar;
class VKTTabbedItem;

namespace Platform {
class DraggingSession;
class Menu;
class MouseTrackingLoop;
} // namespace Platform

// The pasteboard type of a tab dragged out of its bar: a keyed archive of one unsigned number,
// the tab's index in the bar's items (the child's index in its tab area).
extern const QString VKTTabbedBarPboardType;

// What a tabbed bar reports to its owner, the tab area; every operation is optional.
class VKTTabbedBarDelegate
{
public:
    virtual ~VKTTabbedBarDelegate();
    virtual void didClickItem(VKTTabbedBar *bar, VKTTabbedItem *item) { }
    virtual bool shouldSelectItem(VKTTabbedBar *bar, VKTTabbedItem *item) { return true; }
    virtual void willSelectItem(VKTTabbedBar *bar, VKTTabbedItem *item) { }
    virtual void didSelectItem(VKTTabbedBar *bar, VKTTabbedItem *item) { }
    virtual void didSelectCloseItem(VKTTabbedBar *bar, VKTTabbedItem *item) { }
    virtual void draggedItemToPosition(VKTTabbedBar *bar, VKTTabbedItem *item, quint64 position) { }
    virtual bool shouldAllowToLeaveItem(VKTTabbedBar *bar, VKTTabbedItem *item) { return true; }
    // The drag out of the bar: points in screen coordinates; the tab's rectangle in the bar's
    // coordinates, the grab offset from the tab's top-left corner.
    virtual void draggedItemBeganAt(VKTTabbedBar *bar, VKTTabbedItem *item,
                                    const Platform::Point &screenPoint, const QImage &tabImage,
                                    const Platform::Rect &tabRect,
                                    const Platform::Point &dragOffset)
    { }
    virtual void draggedItemMovedTo(VKTTabbedBar *bar, VKTTabbedItem *item,
                                    const Platform::Point &screenPoint)
    { }
    virtual void draggedItemEndedAt(VKTTabbedBar *bar, VKTTabbedItem *item,
                                    const Platform::Point &screenPoint,
                                    Platform::DragOperation operation)
    { }
    virtual void didSelectMoveItemToNewWindow(VKTTabbedBar *bar, VKTTabbedItem *item) { }
    virtual void didSelectCloseAllItemsExcept(VKTTabbedBar *bar, VKTTabbedItem *item) { }
    virtual void didSelectDuplicateItem(VKTTabbedBar *bar, VKTTabbedItem *item, quint64 side) { }
};

/*!
    \brief The tab strip of a tab area: one tab view per item, all of one width between 90 and
    1000 points. When the tabs do not fit, only a run of them shows (always with the selected
    tab) and a disclosure pull-down at the right end offers all of them. A click selects a tab,
    a tab's close button asks to close it, and a secondary click offers the tab commands; every
    request goes to the delegate. The bar is flipped.

    Tabs outside the run keep their slots at alpha 0 (they take no clicks); the container's
    bounds origin moves so that the run starts at the bar's left edge. Tabs are moved in an
    animation group of 0.2 s and faded in one of 0.3 s (AnimationContext).

    Dragging: a press on the selected tab (after its click) tracks the mouse
    (Platform::MouseTrackingLoop). Within the bar the tab follows the pointer horizontally and
    the others make room; the release moves the item and tells the delegate. Leaving the bar
    (when the delegate allows it) starts a system drag from the bar (Platform::DraggingSession)
    with the tab's index under VKTTabbedBarPboardType; the bar is the drag's source and passes
    its begin, moves and end on to the delegate. The tab stays transparent and its slot closed
    until the drag ends.

    \note Main thread.
*/
class VKTTabbedBar : public WZBar, public VKTTabbedItemViewDelegate, public Platform::DraggingSource
{
    Q_OBJECT
    TAVREL_OBJECT(VKTTabbedBar, WZBar)

public:
    static constexpr double TabMinWidth = 90;
    static constexpr double TabMaxWidth = 1000;
    static constexpr double DisclosureWidth = 24;

    explicit VKTTabbedBar(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTTabbedBar() override;

    using ItemList = QList<std::shared_ptr<VKTTabbedItem>>;
    ItemList items() const { return m_items; }
    void setItems(const ItemList &items);
    VKTTabbedItem *selectedItem() const { return m_selectedItem.get(); }
    void setSelectedItem(const std::shared_ptr<VKTTabbedItem> &item);
    // Platform::NotFound without a selected item.
    qint64 selectedItemIndex() const;
    bool isActive() const { return m_active; }
    void setActive(bool active);
    // Not owned.
    VKTTabbedBarDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTTabbedBarDelegate *delegate) { m_delegate = delegate; }

    QList<VKTTabbedItemView *> itemViews() const { return m_itemViews; }
    Platform::Range visibleItemRange() const { return m_visibleItemRange; }
    double tabWidth() const { return m_tabWidth; }
    WZView *tabbedItemViewContainer() const { return m_container; }
    QToolButton *disclosureButton() const { return m_disclosureButton; }
    Platform::Menu *disclosureMenu() const { return m_disclosureMenu; }
    bool isDisclosureShown() const { return m_disclosureShown; }

    VKTTabbedItemView *tabbedItemViewForItem(const VKTTabbedItem *item) const;
    // The disclosure pull-down's action: menu entry \a menuIndex (0 is the title entry).
    void chooseTabbedItem(int menuIndex);
    // The tab commands for \a item; the caller owns the menu.
    Platform::Menu *menuForItem(const std::shared_ptr<VKTTabbedItem> &item);
    // A press on the tab of \a item.
    void clickItem(const std::shared_ptr<VKTTabbedItem> &item);

    void tabbedItemViewDidSelectClose(VKTTabbedItemView *view) override;

    void updateVisibleItemRangeWithDisclosure(bool disclosure);

    // Drag state.
    bool isDragging() const { return m_dragging; }
    bool isDragOutside() const { return m_dragOutside; }
    quint64 dragTargetPositionIndex() const { return m_dragTargetPositionIndex; }
    VKTTabbedItem *draggedTabbedBarItem() const { return m_draggedItem.get(); }
    QImage draggedTabbedBarItemImage() const { return m_draggedItemImage; }
    Platform::Rect draggedTabbedBarItemFrame() const { return m_draggedItemFrame; }
    Platform::Point relativeDragPoint() const { return m_relativeDragPoint; }
    Platform::MouseTrackingLoop *trackingLoop() const { return m_trackingLoop.get(); }

    // The pasteboard data for the tab at \a index, and the index read back: only a keyed archive
    // (read with the bounded unarchiver) of a whole non-negative number below 2^63.
    static QByteArray pasteboardDataForIndex(quint64 index);
    static std::optional<quint64> indexFromPasteboardData(const QByteArray &data);

    // Runs the system drag of a tab leaving the bar and returns when it ended; tests replace it
    // (an empty runner restores DraggingSession::run()).
    using DragRunner = std::function<void(Platform::DraggingSession &session, VKTTabbedBar *bar)>;
    static void setDragRunner(DragRunner runner);

    // The system drag's source.
    Platform::DragOperation
    sourceOperationMaskForDraggingContext(Platform::DraggingSession &session,
                                          Platform::DraggingContext context) override;
    void draggingSessionWillBeginAt(Platform::DraggingSession &session,
                                    const Platform::Point &screenPoint) override;
    void draggingSessionMovedTo(Platform::DraggingSession &session,
                                const Platform::Point &screenPoint) override;
    void draggingSessionEndedAt(Platform::DraggingSession &session,
                                const Platform::Point &screenPoint,
                                Platform::DragOperation operation) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateItemViews();
    void updateDisclosureMenu();
    void updateSelectedItemIndex();
    void updateTabWidth(bool disclosure, bool allItems);
    void layoutItemViews();
    std::shared_ptr<VKTTabbedItem> itemOfView(const QObject *view) const;
    void beginItemDrag(const QMouseEvent &press, const std::shared_ptr<VKTTabbedItem> &item);
    void itemDragMoved(const QPointF &location);
    void itemDragFinished(bool released);
    void dragItemOutOfBar();
    Platform::Point containerPoint(const QPointF &location) const;
    // The items in the order the tabs show now: the dragged one at its target slot inside the
    // bar, left out while it is outside.
    QList<qsizetype> displayOrder() const;

    ItemList m_items;
    std::shared_ptr<VKTTabbedItem> m_selectedItem;
    bool m_active = false;
    VKTTabbedBarDelegate *m_delegate = nullptr;
    QList<VKTTabbedItemView *> m_itemViews;
    Platform::Range m_visibleItemRange { 0, 0 };
    double m_tabWidth = TabMinWidth;
    WZView *m_container = nullptr;
    QToolButton *m_disclosureButton = nullptr;
    Platform::Menu *m_disclosureMenu = nullptr;
    bool m_disclosureShown = false;

    bool m_dragging = false;
    bool m_dragOutside = false;
    quint64 m_dragTargetPositionIndex = 0;
    qsizetype m_dragSourceIndex = -1;
    std::shared_ptr<VKTTabbedItem> m_draggedItem;
    QImage m_draggedItemImage;
    Platform::Rect m_draggedItemFrame;
    Platform::Point m_relativeDragPoint;
    std::unique_ptr<Platform::MouseTrackingLoop> m_trackingLoop;
};

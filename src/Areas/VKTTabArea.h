#pragma once

#include "Areas/VKTCompoundArea.h"
#include "Areas/VKTTabbedBar.h"
#include "Externals/WZFoundation/TabBar/WZTabBar.h"

#include <QHash>
#include <QImage>
#include <QMargins>
#include <QPointer>

#include <memory>

class VKTAreaContainerView;
class VKTDragEffectManager;
class WZActionBar;
class WZView;
class WZActionBarItem;
class WZTabBarItem;

namespace Platform {
class Menu;
struct Rect;
} // namespace Platform

/*!
    \brief A compound area that shows one of its children at a time (the selected area) and
    offers all of them as tabs: style 0 a tabbed bar in an action bar with the optional split
    buttons, style 1 the kit's tab bar, style 2 no strip. The strip is 23 points high and adds
    to the area's limits.

    Every way of closing a child commits its pending edits first and closes it only when that
    succeeds: the close button, the tab menu's "Close" and "Close Other Tabs", which commits and
    closes one child after the other and stops at the first failure. Saved state adds
    "SelectedAreaIndex"; a saved index that is not a whole non-negative number below the number
    of children is ignored.

    Dragging a tab out of the strip (style 0): the host decides whether the child may leave; the
    tab area then posts VKTAreaWillStartDraggingNotification with the child, floats a picture of
    the child with its tab (VKTDragEffectManager) that follows the pointer, covers the child's
    place with a white placeholder ("DragPlaceholderView") and keeps itself alive (retained)
    until the drag ends. At the end it posts VKTAreaDidEndDraggingNotification with the child on
    every path; a drag no target took slides back when released over the tab area's own window,
    or, released elsewhere, asks the host to let the child leave at the screen rectangle where
    the child's view would be (Qt's screen coordinates, top-left origin) and then tells it so.
    On Wayland (clients cannot place windows) QDrag shows the picture and nothing slides back.

    "selectedArea" is key-value observable. The style is read when the view is made.

    \note Main thread.
*/
class VKTTabArea : public VKTCompoundArea, public VKTTabbedBarDelegate, public WZTabBarDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTTabArea, VKTCompoundArea)

public:
    static constexpr double StripHeight = 23;
    static constexpr double SplitButtonWidth = 18;
    static constexpr double SplitButtonHeight = 21;

    explicit VKTTabArea(QObject *parent = nullptr);
    ~VKTTabArea() override;

    quint64 style() const { return m_style; }
    void setStyle(quint64 style) { m_style = style; }
    bool isInactive() const { return m_inactive; }
    void setInactive(bool inactive) { m_inactive = inactive; }
    bool showAddSplitButton() const { return m_showAddSplitButton; }
    void setShowAddSplitButton(bool show);
    bool showRemoveSplitButton() const { return m_showRemoveSplitButton; }
    void setShowRemoveSplitButton(bool show);

    VKTArea *selectedArea() const;
    void setSelectedArea(VKTArea *area);
    bool isSelectedAreaActive() const;

    VKTTabbedBar *tabbedBar() const;
    WZTabBar *tabBar() const;
    WZActionBar *actionBar() const;
    VKTAreaContainerView *containerView() const;
    Platform::Menu *tabMenu() const { return m_tabMenu; }
    WZActionBarItem *addSplitActionItem() const { return m_addSplitActionItem.get(); }
    WZActionBarItem *removeSplitActionItem() const { return m_removeSplitActionItem.get(); }
    VKTTabbedItem *tabbedItemForArea(const VKTArea *area) const;
    WZTabBarItem *tabBarItemForArea(const VKTArea *area) const;

    void showArea(VKTArea *area) override;
    QList<VKTArea *> visibleAreas() const override;
    void detachArea(VKTArea *area) override;
    void reattachArea(VKTArea *area) override;
    // Asks the host; when allowed, tells it before and after the child leaves.
    void closeArea(VKTArea *area);
    void updateSizes() override;
    QStringList descriptionComponents() const override;
    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

    // Actions.
    void selectMaximize();
    void selectMinimize();
    // Commits the selected child's edits, then closes it.
    void selectClose();
    void addSplit();
    void removeSplit();
    // Whether the action \a selector ("selectMaximize:", ...) is enabled now.
    bool validateAction(const QString &selector) const;

    // Tabbed bar answers.
    void didClickItem(VKTTabbedBar *bar, VKTTabbedItem *item) override;
    bool shouldSelectItem(VKTTabbedBar *bar, VKTTabbedItem *item) override;
    void didSelectItem(VKTTabbedBar *bar, VKTTabbedItem *item) override;
    void didSelectCloseItem(VKTTabbedBar *bar, VKTTabbedItem *item) override;
    void didSelectCloseAllItemsExcept(VKTTabbedBar *bar, VKTTabbedItem *item) override;
    void didSelectDuplicateItem(VKTTabbedBar *bar, VKTTabbedItem *item, quint64 side) override;
    void didSelectMoveItemToNewWindow(VKTTabbedBar *bar, VKTTabbedItem *item) override;
    void draggedItemToPosition(VKTTabbedBar *bar, VKTTabbedItem *item, quint64 position) override;
    bool shouldAllowToLeaveItem(VKTTabbedBar *bar, VKTTabbedItem *item) override;
    void draggedItemBeganAt(VKTTabbedBar *bar, VKTTabbedItem *item,
                            const Platform::Point &screenPoint, const QImage &tabImage,
                            const Platform::Rect &tabRect,
                            const Platform::Point &dragOffset) override;
    void draggedItemMovedTo(VKTTabbedBar *bar, VKTTabbedItem *item,
                            const Platform::Point &screenPoint) override;
    void draggedItemEndedAt(VKTTabbedBar *bar, VKTTabbedItem *item,
                            const Platform::Point &screenPoint,
                            Platform::DragOperation operation) override;
    // Whether \a screenPoint lies outside the tab area's window.
    bool shouldAllowToDragItemToPoint(VKTTabbedBar *bar, VKTTabbedItem *item,
                                      const Platform::Point &screenPoint) const;

    // The geometry a window's content must get (Qt's screen coordinates, the window manager
    // adds its frame) for this tab area's child to lie on \a screenRect, when this tab area sits
    // in the new window's content as it sits in its own; the zero rectangle without a window.
    Platform::Rect windowFrameRectForArea(const Platform::Rect &screenRect) const;

    // Drag state.
    VKTArea *draggedArea() const { return m_draggedArea; }
    QImage dragImage() const { return m_dragImage; }
    VKTDragEffectManager *dragEffectManager() const { return m_dragEffectManager; }
    // The grab point from the child view's top-left corner.
    QPointF dragAreaOffset() const { return m_dragAreaOffset; }
    bool retainedAreaForDrag() const { return m_retainedAreaForDrag; }
    WZView *dragPlaceholderView() const { return m_dragPlaceholderView; }
    // Whether drags use QDrag's picture and the compositor places windows (Wayland).
    static bool windowsArePlacedByCompositor();
    // Kit tab bar answers.
    bool shouldSelectItem(WZTabBar *tabBar, WZTabBarItem *item) override;
    void didSelectItem(WZTabBar *tabBar, WZTabBarItem *item) override;

    // Commits \a area's pending edits, then closes it when that succeeded.
    void commitAndCloseArea(VKTArea *area);
    // Closes \a areas one after the other, each after its commit, stopping at the first failure.
    void commitAndCloseAreas(const QList<VKTArea *> &areas);

protected:
    void loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updatedAreas();
    void updateSelectedArea();
    void updateContainer();
    void updateActionBarButtons();
    void observeChildren();
    VKTArea *areaOfTabbedItem(const VKTTabbedItem *item) const;
    VKTArea *areaOfTabBarItem(const WZTabBarItem *item) const;
    bool commitSelectedArea() const;

    quint64 m_style = 0;
    bool m_inactive = false;
    bool m_showAddSplitButton = false;
    bool m_showRemoveSplitButton = false;
    bool m_updatingAreas = false;
    QPointer<VKTArea> m_selectedArea;
    QPointer<VKTTabbedBar> m_tabbedBar;
    QPointer<WZTabBar> m_tabBar;
    QPointer<WZActionBar> m_actionBar;
    QPointer<VKTAreaContainerView> m_containerView;
    Platform::Menu *m_tabMenu = nullptr;
    std::shared_ptr<WZActionBarItem> m_tabbedBarActionItem;
    std::shared_ptr<WZActionBarItem> m_addSplitActionItem;
    std::shared_ptr<WZActionBarItem> m_removeSplitActionItem;
    // The strip items of the children, by child.
    QHash<const VKTArea *, std::shared_ptr<VKTTabbedItem>> m_tabbedItems;
    QHash<const VKTArea *, std::shared_ptr<WZTabBarItem>> m_tabBarItems;

    void endDrag();
    QPointer<VKTArea> m_draggedArea;
    bool m_dragInProgress = false;
    QImage m_dragImage;
    VKTDragEffectManager *m_dragEffectManager = nullptr;
    QPointF m_dragAreaOffset;
    bool m_retainedAreaForDrag = false;
    QPointer<WZView> m_dragPlaceholderView;
    QMargins m_dragPlaceholderMargins;
};

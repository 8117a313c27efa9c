#pragma once

#include "Areas/VKTTabbedItemView.h"
#include "Externals/WZFoundation/TabBar/WZBar.h"
#include "Platform/Foundation/Range.h"

#include <QPointer>

#include <memory>

class QToolButton;
class VKTTabbedBar;
class VKTTabbedItem;

namespace Platform {
class Menu;
} // namespace Platform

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
    animation group of 0.2 s and faded in one of 0.3 s (AnimationContext). Dragging tabs is not
    part of this bar yet.

    \note Main thread.
*/
class VKTTabbedBar : public WZBar, public VKTTabbedItemViewDelegate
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
};

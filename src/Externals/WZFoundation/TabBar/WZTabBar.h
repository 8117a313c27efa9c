#pragma once

#include "Externals/WZFoundation/Observations/WZCancellable.h"
#include "Externals/WZFoundation/TabBar/WZBar.h"
#include "Externals/WZFoundation/TabBar/WZTabBarItem.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <memory>

class WZTabBar;
class WZTabBarMatrix;

/*!
    \brief What a tab bar asks and tells about the user's choice of a tab, in this order. Every
    member has a default: allow, and do nothing.
*/
class WZTabBarDelegate
{
public:
    virtual ~WZTabBarDelegate();

    // False refuses the choice: the previous tab stays selected and nothing more is sent.
    virtual bool shouldSelectItem(WZTabBar *tabBar, WZTabBarItem *item);
    virtual void willSelectItem(WZTabBar *tabBar, WZTabBarItem *item);
    virtual void didSelectItem(WZTabBar *tabBar, WZTabBarItem *item);
};

/*!
    \brief A row of square image buttons, 32 points wide each and centred in the bar, of which
    exactly one is selected (while there are items).

        tabBar->setItems({ std::make_shared<WZTabBarItem>(codesImage, 0),
                           std::make_shared<WZTabBarItem>(memosImage, 1) });
        tabBar->setDelegate(this);

    The buttons are the cells of a one-row radio matrix (matrix()), made while the bar is
    installed and rebuilt whenever the items or the style change, or an item's image, tool tip,
    key equivalent, modifier mask or enabled state change. A user's choice (mouse down on a tab,
    or its key equivalent) asks the delegate first and tells it before and after; setting
    selectedItem() in code selects the matching button and tells the delegate nothing. When the
    items change so that the selected item is gone, the first item is selected (none for an empty
    list). The matrix is `bounds height - 1` high: the bottom point is the bar's hairline.

    Items are held strongly, the selected item and the delegate weakly.

    \note Main thread only.
*/
class WZTabBar : public WZBar
{
public:
    using ItemList = QList<std::shared_ptr<WZTabBarItem>>;

    explicit WZTabBar(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZTabBar() override;

    WZTabBarMatrix *matrix() const { return m_matrix; }

    ItemList items() const { return m_items; }
    void setItems(const ItemList &items);
    // Null when there are no items (or the selected one went away).
    WZTabBarItem *selectedItem() const;
    void setSelectedItem(WZTabBarItem *item);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    WZTabBarDelegate *delegate() const { return m_delegate; }
    // Not owned.
    void setDelegate(WZTabBarDelegate *delegate) { m_delegate = delegate; }

    void viewDidInstall() override;
    void viewWillUninstall() override;

    // The matrix's action: the user selected a button.
    void selectBarButton();
    void startObservationOfItem(WZTabBarItem *item);
    void stopObservationOfItem(WZTabBarItem *item);
    void updateButtons();
    void updateButtonState();
    void updateButtonStyle();
    void adjustSubviews();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void styleDidChange() override;

private:
    qsizetype indexOfItem(const WZTabBarItem *item) const;
    void stopObservingAll();

    WZTabBarMatrix *m_matrix = nullptr; // child
    ItemList m_items;
    std::weak_ptr<WZTabBarItem> m_selectedItem;
    bool m_enabled = true;
    WZTabBarDelegate *m_delegate = nullptr;
    QHash<WZTabBarItem *, QList<WZCancellablePtr>> m_itemObservations;
};

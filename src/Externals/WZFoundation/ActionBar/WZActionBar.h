#pragma once

#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/Observations/WZCancellable.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/Foundation/EdgeInsets.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QList>
#include <QMetaObject>
#include <QVariant>

#include <memory>

class WZDelayedInvocation;

// Bar styles: which border lines the bar draws, and how its separators look.
inline constexpr quint64 WZActionBarStylePlain = 0; // no border; separators are solid
inline constexpr quint64 WZActionBarStyleTop = 1; // top line while the toolbar shows, bottom line
inline constexpr quint64 WZActionBarStyleBar = 2; // bottom line in the bar border colours
// The rule rows of the rule editor, which draw themselves: no border from the bar.
inline constexpr quint64 WZActionBarStyleRule = 3;

/*!
    \brief A horizontal strip of small controls described by WZActionBarItem models.

        auto add = std::make_shared<WZActionBarItem>();
        add->setImage(plusImage);
        add->setAction(u"addEntry:"_s);
        add->setMinSize({24, 0});
        add->setMaxSize({24, 0});
        bar->setItems({add, space, remove});

    While installed (in a window) the bar builds one control per item — a WZActionBarButton, a
    WZActionBarCheckboxButton, a WZActionBarPopupButton for an item with a menu, a
    WZActionBarSeparator, or the item's own view — keeps each control in step with its item, and
    lays them out from left to right. Widths are shared with WZDistributeSpace in whole backing
    pixels by each item's minimum and maximum width and priority; heights and positions are points
    in the bar's unflipped coordinates (y up from the bottom edge). A control's frame is written
    only when it changes. Items are validated like menu items through the responder chain: 0.1 s
    after a major user event, and at once on "WZValidateItemsNotification".

    Nothing is built before the bar is installed. Uninstalling drops every observation and the
    pending validation; the controls stay until the next install rebuilds them.

    Controls made by the bar are owned by it; an item's own view is never deleted by the bar (it
    is handed back to no parent when the bar lets it go or is destroyed).

    \note Main thread only.
*/
class WZActionBar : public WZView
{
    TAVREL_OBJECT(WZActionBar, WZView)

public:
    using ItemList = QList<std::shared_ptr<WZActionBarItem>>;

    explicit WZActionBar(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZActionBar() override;

    ItemList items() const { return m_items; }
    // A different list (by identity, element by element) rebuilds the controls while installed.
    void setItems(const ItemList &items);
    Platform::EdgeInsets edgeInsets() const { return m_edgeInsets; }
    // Stores and lays the controls out at once.
    void setEdgeInsets(const Platform::EdgeInsets &insets);
    quint64 style() const { return m_style; }
    // Redraws (and restyles the separators) while installed.
    void setStyle(quint64 style);
    QList<Platform::View *> itemViews() const;
    void setItemViews(const QList<Platform::View *> &views);
    std::shared_ptr<WZDelayedInvocation> validateItemsInvocation() const
    {
        return m_validateItemsInvocation;
    }
    void setValidateItemsInvocation(std::shared_ptr<WZDelayedInvocation> invocation);

    void viewDidInstall() override;
    void viewWillUninstall() override;

    // Rebuilds every control from the items.
    virtual void updateItemViews();
    // Lays the existing controls out; nothing when there are no items or the controls do not
    // match them.
    virtual void adjustSubviews();
    // Sets `enabled` of every autovalidating item now.
    virtual void validateItems();
    // Lays out again: the widths are shared in the new backing pixels.
    void viewDidChangeBackingProperties() override;

    // Points to whole backing pixels (rounded to nearest), and back.
    qint64 convertWidthToBacking(double width) const;
    double convertWidthFromBacking(qint64 pixels) const;

    // Whether the bar's window is key or main.
    bool isActive() const;
    QColor topBorderColor() const;
    QColor bottomBorderColor() const;
    // Whether the window shows a tool bar (the condition of the style-1 top line).
    bool isWindowToolbarVisible() const;

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    virtual void drawTopBorderInBounds(QPainter &painter, const Platform::Rect &bounds);
    virtual void drawBottomBorderInBounds(QPainter &painter, const Platform::Rect &bounds);
    void resizeEvent(QResizeEvent *event) override;

private:
    Platform::View *makeControl(WZActionBarItem &item);
    void observeItem(WZActionBarItem *item);
    void releaseControl(Platform::View *view);
    void cancelItemObservations();
    void cancelBarObservations();

    // What key-value observers of "items" and "edgeInsets" read: the items' addresses, and the
    // four insets (top, left, bottom, right).
    QVariantList itemsValue() const;
    QVariantList edgeInsetsValue() const;

    ItemList m_items;
    Platform::EdgeInsets m_edgeInsets;
    quint64 m_style = WZActionBarStylePlain;
    QList<QPointer<Platform::View>> m_itemViews;
    // The controls the bar made (the rest are items' own views).
    QList<QPointer<Platform::View>> m_ownControls;
    // Replaced controls waiting for their deferred deletion.
    QList<QPointer<Platform::View>> m_retiredControls;
    std::shared_ptr<WZDelayedInvocation> m_validateItemsInvocation;
    QList<WZCancellablePtr> m_barObservations;
    QList<WZCancellablePtr> m_itemObservations;
    Platform::NotificationCenter::ObserverToken m_validateToken = 0;
    QList<QMetaObject::Connection> m_connections;
};

#include "Areas/VKTTabbedBar.h"

#include "Areas/VKTTabbedItem.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

VKTTabbedBarDelegate::~VKTTabbedBarDelegate() = default;

namespace {

QString tabbedBarText(const char *text)
{
    return QCoreApplication::translate("VKTTabbedBar", text);
}

} // namespace

const Platform::ObjectClass &VKTTabbedBar::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTTabbedBar>(u"VKTTabbedBar"_s)
                                 .readOnly(u"selectedItemIndex"_s, &VKTTabbedBar::selectedItemIndex)
                                 .readOnly(u"active"_s, &VKTTabbedBar::isActive)
                                 .build();
    return info;
}

VKTTabbedBar::VKTTabbedBar(const Platform::Rect &frame, QWidget *parent)
    : WZBar(frame, parent)
{
    setStyle(2);
    m_disclosureMenu = new Platform::Menu({}, this);
    m_disclosureButton = new QToolButton(this);
    m_disclosureButton->setPopupMode(QToolButton::InstantPopup);
    m_disclosureButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_disclosureButton->setAutoRaise(true);
    m_disclosureButton->setStyleSheet(u"QToolButton::menu-indicator { image: none; }"_s);
    const QString image
        = Platform::Bundle::mainBundle().pathForResource(u"Icons/VKTTabDisclosure"_s, u"svg"_s);
    if (!image.isEmpty())
        m_disclosureButton->setIcon(QIcon(image));
    m_disclosureButton->setMenu(m_disclosureMenu);
    m_disclosureButton->hide();
    connect(m_disclosureMenu, &QMenu::triggered, this, [this](QAction *action) {
        chooseTabbedItem(int(m_disclosureMenu->actions().indexOf(action)));
    });
    m_container = new WZView(bounds());
    addSubview(m_container);
    m_container->setFlipped(true);
    m_container->setGeometry(rect());
    m_container->raise();
    updateItemViews();
    updateDisclosureMenu();
    updateSelectedItemIndex();
}

VKTTabbedBar::~VKTTabbedBar()
{
    for (VKTTabbedItemView *view : std::as_const(m_itemViews))
        view->setDelegate(nullptr);
}

void VKTTabbedBar::setItems(const ItemList &items)
{
    if (items == m_items)
        return;
    m_items = items;
    if (m_selectedItem && !m_items.contains(m_selectedItem))
        m_selectedItem.reset();
    updateItemViews();
    updateDisclosureMenu();
    updateSelectedItemIndex();
}

void VKTTabbedBar::setSelectedItem(const std::shared_ptr<VKTTabbedItem> &item)
{
    if (m_selectedItem == item)
        return;
    changeValueForKey(u"selectedItemIndex"_s, [&] { m_selectedItem = item; });
    updateSelectedItemIndex();
}

qint64 VKTTabbedBar::selectedItemIndex() const
{
    const qsizetype index = m_selectedItem ? m_items.indexOf(m_selectedItem) : -1;
    return index < 0 ? Platform::NotFound : index;
}

void VKTTabbedBar::setActive(bool active)
{
    if (m_active == active)
        return;
    changeValueForKey(u"active"_s, [&] { m_active = active; });
    for (VKTTabbedItemView *view : std::as_const(m_itemViews))
        view->setActive(active);
}

VKTTabbedItemView *VKTTabbedBar::tabbedItemViewForItem(const VKTTabbedItem *item) const
{
    for (VKTTabbedItemView *view : m_itemViews) {
        if (view->item() == item)
            return view;
    }
    return nullptr;
}

std::shared_ptr<VKTTabbedItem> VKTTabbedBar::itemOfView(const QObject *view) const
{
    for (qsizetype i = 0; i < m_itemViews.size(); ++i) {
        if (m_itemViews.at(i) == view && i < m_items.size())
            return m_items.at(i);
    }
    return {};
}

void VKTTabbedBar::updateItemViews()
{
    QList<VKTTabbedItemView *> views;
    for (const std::shared_ptr<VKTTabbedItem> &item : std::as_const(m_items)) {
        VKTTabbedItemView *view = tabbedItemViewForItem(item.get());
        if (!view) {
            view = new VKTTabbedItemView(Platform::Rect());
            view->setDelegate(this);
            view->setItem(item);
            view->setActive(m_active);
            view->installEventFilter(this);
            m_container->addSubview(view);
            view->show();
        }
        view->setSelected(item == m_selectedItem);
        views << view;
    }
    for (VKTTabbedItemView *view : std::as_const(m_itemViews)) {
        if (!views.contains(view)) {
            view->setDelegate(nullptr);
            view->removeEventFilter(this);
            view->removeFromSuperview();
            view->deleteLater();
        }
    }
    m_itemViews = views;
    updateVisibleItemRangeWithDisclosure(false);
}

void VKTTabbedBar::updateDisclosureMenu()
{
    m_disclosureMenu->clear();
    // The pull-down's title entry.
    m_disclosureMenu->addAction(QString());
    for (const std::shared_ptr<VKTTabbedItem> &item : std::as_const(m_items)) {
        QAction *entry = m_disclosureMenu->addAction(item->title());
        entry->setCheckable(true);
        if (!item->image().isNull())
            entry->setIcon(QIcon(item->image().pixmap(QSize(16, 16))));
    }
}

void VKTTabbedBar::updateSelectedItemIndex()
{
    const qint64 selected = selectedItemIndex();
    for (qsizetype i = 0; i < m_itemViews.size(); ++i)
        m_itemViews.at(i)->setSelected(i == selected);
    updateVisibleItemRangeWithDisclosure(false);
    const QList<QAction *> entries = m_disclosureMenu->actions();
    for (qsizetype i = 1; i < entries.size(); ++i)
        entries.at(i)->setChecked(i - 1 == selected);
}

void VKTTabbedBar::updateTabWidth(bool disclosure, bool allItems)
{
    const double available = bounds().width() - (disclosure ? DisclosureWidth : 0.0);
    const qint64 count = allItems ? qint64(m_items.size()) : m_visibleItemRange.length;
    double width = m_tabWidth;
    if (count != 0)
        width = std::floor(available / double(count));
    m_tabWidth = std::max(TabMinWidth, std::min(TabMaxWidth, width));
}

void VKTTabbedBar::updateVisibleItemRangeWithDisclosure(bool disclosure)
{
    updateTabWidth(disclosure, true);
    const qint64 n = m_itemViews.size();
    const double available = bounds().width() - (disclosure ? DisclosureWidth : 0.0);
    if (n == 0) {
        m_visibleItemRange = { 0, 0 };
        layoutItemViews();
        return;
    }
    qint64 loc = m_visibleItemRange.location;
    qint64 len = m_visibleItemRange.length;
    if (loc >= n)
        loc = n - 1;
    if (loc + len > n)
        len = n - loc;
    const qint64 selected = selectedItemIndex() == Platform::NotFound ? n - 1 : selectedItemIndex();
    if (selected < loc) {
        len += loc - selected;
        loc = selected;
    } else if (selected >= loc + len) {
        len = selected - loc + 1;
    }
    const double w = m_tabWidth;
    double total = double(len) * w;
    while (total > available && loc + len - 1 > selected) {
        --len;
        total -= w;
    }
    while (total > available && loc < selected) {
        ++loc;
        --len;
        total -= w;
    }
    while (available > total && loc + len < n && total + w <= available) {
        ++len;
        total += w;
    }
    while (available > total && loc > 0 && total + w <= available) {
        --loc;
        ++len;
        total += w;
    }
    const Platform::Range run(loc, len);
    TAVREL_SOFT_ASSERT_MSG(run.max() <= n,
                           u"Incorrect visible range: %1 (max=%2)"_s.arg(run.toString()).arg(n),
                           return );
    m_visibleItemRange = run;
    if (!disclosure && len < n) {
        updateVisibleItemRangeWithDisclosure(true);
        return;
    }
    Platform::AnimationContext::runAnimationGroup([&](Platform::AnimationContext &context) {
        context.setDuration(0.3);
        for (qint64 i = 0; i < n; ++i)
            m_itemViews.at(i)->setAlphaValue(run.contains(i) ? 1.0 : 0.0);
    });
    // In item order, the selected tab on top.
    for (VKTTabbedItemView *view : std::as_const(m_itemViews))
        view->raise();
    if (selected >= 0 && selected < n && selectedItemIndex() != Platform::NotFound)
        m_itemViews.at(selected)->raise();
    updateTabWidth(disclosure, false);
    layoutItemViews();
}

void VKTTabbedBar::layoutItemViews()
{
    const qint64 n = m_itemViews.size();
    const bool disclosure = m_visibleItemRange.length < n;
    Platform::Rect r = bounds();
    m_disclosureShown = disclosure;
    if (disclosure) {
        r.size.width -= DisclosureWidth;
        // Flipped: moved one point up means a smaller y.
        m_disclosureButton->setGeometry(
            QRect(int(r.maxX()), int(r.minY()) - 1, int(DisclosureWidth), int(r.height())));
        m_disclosureButton->show();
        m_disclosureButton->lower();
    } else {
        m_disclosureButton->hide();
    }
    QList<Platform::Rect> slots;
    double x = r.minX();
    for (qint64 i = 0; i < n; ++i) {
        double width = m_tabWidth;
        if (i == n - 1 && x + width < r.maxX())
            width = r.maxX() - x;
        slots << Platform::Rect(x, r.minY(), width, r.height());
        x += width;
    }
    // The run of visible tabs starts at the bar's left edge.
    const qint64 first = m_visibleItemRange.location;
    m_container->setBoundsOrigin(first < n ? slots.at(first).origin : r.origin);
    const Platform::Point shift = m_container->bounds().origin;
    Platform::AnimationContext::runAnimationGroup([&](Platform::AnimationContext &context) {
        context.setDuration(0.2);
        for (qint64 i = 0; i < n; ++i) {
            const Platform::Rect &slot = slots.at(i);
            VKTTabbedItemView *view = m_itemViews.at(i);
            if (view->targetFrame() == Platform::Rect()) {
                view->setFrame(slot);
            } else if (view->targetFrame() != slot) {
                // Qt's geometry of the slot in the flipped, shifted container.
                context.animate(view, "geometry",
                                QRect(int(slot.origin.x - shift.x), int(slot.origin.y - shift.y),
                                      int(slot.width()), int(slot.height())));
            }
            view->setTargetFrame(slot);
        }
    });
}

void VKTTabbedBar::resizeEvent(QResizeEvent *event)
{
    WZBar::resizeEvent(event);
    m_container->setGeometry(rect());
    updateVisibleItemRangeWithDisclosure(false);
}

void VKTTabbedBar::chooseTabbedItem(int menuIndex)
{
    const int index = menuIndex - 1;
    if (index < 0 || index >= m_items.size())
        return;
    setSelectedItem(m_items.at(index));
    if (m_delegate)
        m_delegate->didSelectItem(this, m_selectedItem.get());
}

void VKTTabbedBar::clickItem(const std::shared_ptr<VKTTabbedItem> &item)
{
    if (!item)
        return;
    const qsizetype index = m_items.indexOf(item);
    if (index < 0 || !m_visibleItemRange.contains(index))
        return;
    if (m_delegate)
        m_delegate->didClickItem(this, item.get());
    if (item != m_selectedItem) {
        if (m_delegate && !m_delegate->shouldSelectItem(this, item.get()))
            return;
        if (m_delegate)
            m_delegate->willSelectItem(this, item.get());
        setSelectedItem(item);
        if (m_delegate)
            m_delegate->didSelectItem(this, item.get());
    }
    updateVisibleItemRangeWithDisclosure(false);
}

Platform::Menu *VKTTabbedBar::menuForItem(const std::shared_ptr<VKTTabbedItem> &item)
{
    auto *menu = new Platform::Menu;
    const std::weak_ptr<VKTTabbedItem> weak = item;
    QPointer<VKTTabbedBar> self(this);
    const auto add = [&](const char *title, std::function<void(VKTTabbedItem *)> action) {
        QAction *entry = menu->addAction(tabbedBarText(title));
        connect(entry, &QAction::triggered, this, [self, weak, action] {
            if (const auto target = weak.lock(); self && target)
                action(target.get());
        });
    };
    add("Close Tab", [this](VKTTabbedItem *target) {
        if (m_delegate)
            m_delegate->didSelectCloseItem(this, target);
    });
    add("Close Other Tabs", [this](VKTTabbedItem *target) {
        if (m_delegate)
            m_delegate->didSelectCloseAllItemsExcept(this, target);
    });
    add("Move Tab to New Window", [this](VKTTabbedItem *target) {
        if (m_delegate)
            m_delegate->didSelectMoveItemToNewWindow(this, target);
    });
    menu->addSeparator();
    add("Duplicate Tab", [this](VKTTabbedItem *target) {
        if (m_delegate)
            m_delegate->didSelectDuplicateItem(this, target, 3);
    });
    return menu;
}

void VKTTabbedBar::tabbedItemViewDidSelectClose(VKTTabbedItemView *view)
{
    if (m_delegate && view)
        m_delegate->didSelectCloseItem(this, view->item());
}

bool VKTTabbedBar::eventFilter(QObject *watched, QEvent *event)
{
    // Presses that reach a tab view itself (its close button takes its own) are the bar's.
    if (event->type() == QEvent::MouseButtonPress) {
        if (const auto item = itemOfView(watched)) {
            clickItem(item);
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu) {
        if (const auto item = itemOfView(watched)) {
            std::unique_ptr<Platform::Menu> menu(menuForItem(item));
            menu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
    }
    return WZBar::eventFilter(watched, event);
}

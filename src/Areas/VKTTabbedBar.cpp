/*
 * Keeps a strip of tab views in step with an item list and decides which of them fit, where they
 * sit and how presses and drags on them are handled. The tab views, the disclosure menu and the
 * item list are parallel: position i in the views is item i, and menu entry i + 1. Changes to
 * items or selection pass through the update methods, which pick the visible run, then the tab
 * width, then the frames. A left press on the selected tab starts a tracked drag that ends either
 * in a reorder or in a system drag, and the drag fields steer the layout until that end clears
 * them.
 */
#include "Areas/VKTTabbedBar.h"

#include "Areas/VKTTabbedItem.h"
#include "InterfaceUI/NSView+VKTImage.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/DraggingSession.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/MouseTrackingLoop.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QMutex>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

VKTTabbedBarDelegate::~VKTTabbedBarDelegate() = default;

const QString VKTTabbedBarPboardType = u"com.tavrel.Tavrel.VKTTabbedBarPboardType"_s;

namespace {

// Guards g_dragRunner. The runner is copied under the lock and called after it is released, so a
// runner may itself call setDragRunner() without deadlocking.
QMutex g_dragRunnerMutex;
VKTTabbedBar::DragRunner g_dragRunner;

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
    // The entry's position in the menu is its only link to an item, so the menu must be rebuilt
    // whenever the item order changes. An action that is not found gives -1, which
    // chooseTabbedItem() rejects.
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
    m_trackingLoop.reset();
    // The tab views are child widgets and outlive this destructor's body, so they must no longer
    // point at the bar as their delegate.
    for (VKTTabbedItemView *view : std::as_const(m_itemViews))
        view->setDelegate(nullptr);
}

void VKTTabbedBar::setItems(const ItemList &items)
{
    // Items compare by pointer, so the same objects in the same order count as no change and
    // nothing is rebuilt.
    if (items == m_items)
        return;
    m_items = items;
    // A selection that left the list is dropped, and no neighbour is picked in its place.
    if (m_selectedItem && !m_items.contains(m_selectedItem))
        m_selectedItem.reset();
    // The order matters: updateSelectedItemIndex() marks views and menu entries by index, so both
    // must already match the new list.
    updateItemViews();
    updateDisclosureMenu();
    updateSelectedItemIndex();
}

void VKTTabbedBar::setSelectedItem(const std::shared_ptr<VKTTabbedItem> &item)
{
    if (m_selectedItem == item)
        return;
    // The item is not checked against the list. With one that is not in it, selectedItemIndex()
    // gives Platform::NotFound and no tab is marked.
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

// Reuses the view of each item that stays, matched by item pointer, and creates views for new
// items only. The result is built in item order, which keeps the index pairing that itemOfView()
// and the layout rely on.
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
            // The view lives on until the event loop deletes it, so it is cut off from the bar
            // first. Deletion is deferred because the removal may come from a click inside this
            // very view, such as on its close button.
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
    // Starts at 1 to pass over the title entry: item 2 is entry 3.
    for (qsizetype i = 1; i < entries.size(); ++i)
        entries.at(i)->setChecked(i - 1 == selected);
}

// Shares the width out evenly, rounded down and held between the two limits. With a 500 point bar
// and 8 tabs, all items give 62, raised to 90. Counting only the 5 that fit beside the disclosure
// button then gives floor(476 / 5) = 95.
void VKTTabbedBar::updateTabWidth(bool disclosure, bool allItems)
{
    const double available = bounds().width() - (disclosure ? DisclosureWidth : 0.0);
    const qint64 count = allItems ? qint64(m_items.size()) : m_visibleItemRange.length;
    double width = m_tabWidth;
    // With a count of zero the previous width is kept, which also avoids dividing by zero.
    if (count != 0)
        width = std::floor(available / double(count));
    m_tabWidth = std::max(TabMinWidth, std::min(TabMaxWidth, width));
}

// Adjusts the previous run instead of computing a new one, so the strip scrolls no further than
// needed. The run is clipped to the list, stretched to reach the selected tab, shrunk until it
// fits, then grown into free space. Example: 476 points, 90 per tab, run 0 to 4 and tab 6
// selected: it stretches to 0 to 6 (630 points), then loses tabs 0 and 1 and ends as 2 to 6 (450
// points).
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
    // After removals the old run may lie past the end: location 5, length 3 with 4 tabs left
    // becomes location 3, length 1.
    if (loc >= n)
        loc = n - 1;
    if (loc + len > n)
        len = n - loc;
    // Without a selection the last tab serves as the one that must stay visible.
    const qint64 selected = selectedItemIndex() == Platform::NotFound ? n - 1 : selectedItemIndex();
    if (selected < loc) {
        len += loc - selected;
        loc = selected;
    } else if (selected >= loc + len) {
        len = selected - loc + 1;
    }
    const double w = m_tabWidth;
    double total = double(len) * w;
    // Tabs right of the selected one go first, then those left of it. Neither loop drops the
    // selected tab, so one tab remains even in a bar narrower than a tab.
    while (total > available && loc + len - 1 > selected) {
        --len;
        total -= w;
    }
    while (total > available && loc < selected) {
        ++loc;
        --len;
        total -= w;
    }
    // Free space is filled to the right first, and to the left only when the right end of the list
    // is reached or no further tab fits.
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
    // The first pass assumes no disclosure button. If some tabs do not fit, the whole calculation
    // runs once more with the button's width taken off, starting from the run just stored. The
    // second pass cannot recurse again, and fading and layout happen only in the final pass.
    if (!disclosure && len < n) {
        updateVisibleItemRangeWithDisclosure(true);
        return;
    }
    Platform::AnimationContext::runAnimationGroup([&](Platform::AnimationContext &context) {
        context.setDuration(0.3);
        for (qint64 i = 0; i < n; ++i) {
            // A tab dragged out of the bar stays transparent until its drag ends.
            if (m_dragOutside && i == m_dragSourceIndex)
                continue;
            m_itemViews.at(i)->setAlphaValue(run.contains(i) ? 1.0 : 0.0);
        }
    });
    // In item order, the selected tab on top.
    for (VKTTabbedItemView *view : std::as_const(m_itemViews))
        view->raise();
    if (selected >= 0 && selected < n && selectedItemIndex() != Platform::NotFound)
        m_itemViews.at(selected)->raise();
    // The run was chosen with the width for all tabs; now the shown tabs are widened to fill the
    // bar. This must come before the layout, which reads m_tabWidth.
    updateTabWidth(disclosure, false);
    layoutItemViews();
}

QList<qsizetype> VKTTabbedBar::displayOrder() const
{
    QList<qsizetype> order;
    for (qsizetype i = 0; i < m_itemViews.size(); ++i) {
        if (i != m_dragSourceIndex || !m_dragging)
            order << i;
    }
    // The target counts positions in the list without the dragged tab. Four tabs with source 0 and
    // target 2 give 1, 2, 3 and then 1, 2, 0, 3. The target is capped because an insert past the
    // end of the list is not allowed.
    if (m_dragging && m_dragSourceIndex >= 0 && m_dragSourceIndex < m_itemViews.size()
        && !m_dragOutside)
        order.insert(std::min<qsizetype>(qsizetype(m_dragTargetPositionIndex), order.size()),
                     m_dragSourceIndex);
    return order;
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
    // Slots by position in the order the tabs show: during a drag the dragged tab takes its
    // target slot (inside the bar) or none (outside), and it follows the pointer, not a slot.
    const QList<qsizetype> order = displayOrder();
    const qint64 m = order.size();
    QList<Platform::Rect> slots;
    double x = r.minX();
    for (qint64 i = 0; i < m; ++i) {
        double width = m_tabWidth;
        // The last tab takes what rounding left over: three tabs in 500 points are 166, 166 and
        // 168 wide.
        if (i == m - 1 && x + width < r.maxX())
            width = r.maxX() - x;
        slots << Platform::Rect(x, r.minY(), width, r.height());
        x += width;
    }
    // The run of visible tabs starts at the bar's left edge.
    const qint64 first = m_visibleItemRange.location;
    // The origin stays put during a drag, because the grab offset and the bounds captured in
    // beginItemDrag() are in container coordinates. Outside a drag the display order equals the
    // item order, so the run's location can index the slots directly.
    if (!m_dragging)
        m_container->setBoundsOrigin(first < m ? slots.at(first).origin : r.origin);
    const Platform::Point shift = m_container->bounds().origin;
    Platform::AnimationContext::runAnimationGroup([&](Platform::AnimationContext &context) {
        context.setDuration(0.2);
        for (qint64 j = 0; j < m; ++j) {
            const qsizetype i = order.at(j);
            if (m_dragging && i == m_dragSourceIndex)
                continue;
            const Platform::Rect &slot = slots.at(j);
            VKTTabbedItemView *view = m_itemViews.at(i);
            // A hidden tab is placed at once: its frame would not follow an animated geometry
            // until shown, and the container's next bounds change would put it back.
            if (view->targetFrame() == Platform::Rect() || !view->isVisible()) {
                view->setFrame(slot);
            } else if (view->targetFrame() != slot) {
                // Qt's geometry of the slot in the flipped, shifted container.
                context.animate(view, "geometry",
                                QRect(int(slot.origin.x - shift.x), int(slot.origin.y - shift.y),
                                      int(slot.width()), int(slot.height())));
            }
            // Records where the tab will come to rest, even while its animation is still running.
            // itemDragMoved() tests against this frame, so tabs in motion do not disturb it.
            view->setTargetFrame(slot);
        }
    });
}

void VKTTabbedBar::resizeEvent(QResizeEvent *event)
{
    WZBar::resizeEvent(event);
    // The container must have its new size before the run is laid out again. Starting without the
    // disclosure button lets it disappear once the bar is wide enough.
    m_container->setGeometry(rect());
    updateVisibleItemRangeWithDisclosure(false);
}

// Selects without asking shouldSelectItem() or announcing willSelectItem(); the delegate hears
// only didSelectItem(). The title entry becomes index -1 and is ignored.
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
    // Tabs outside the run still have a view and a slot, so they are turned away here.
    if (index < 0 || !m_visibleItemRange.contains(index))
        return;
    // Reported for the tab that is already selected too; the selection callbacks below are for a
    // change only.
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
    // The entries hold the item weakly and check the bar as well, so a menu that outlives either
    // one does nothing when used.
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
            const auto *press = static_cast<QMouseEvent *>(event);
            // The click comes first because it may select the tab, which makes it draggable with
            // the same press. The local shared pointer keeps the item alive through the delegate
            // calls.
            clickItem(item);
            // The selected tab can be dragged (a refused selection leaves nothing to drag).
            if (press->button() == Qt::LeftButton && item == m_selectedItem && !m_dragging)
                beginItemDrag(*press, item);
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

// Dragging tabs.

QByteArray VKTTabbedBar::pasteboardDataForIndex(quint64 index)
{
    return Platform::KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(index), true);
}

std::optional<quint64> VKTTabbedBar::indexFromPasteboardData(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    Platform::Error error;
    const QVariant root = Platform::KeyedUnarchiver::unarchivedObject(data, true, {}, &error);
    if (!error.isNull() || !root.isValid())
        return std::nullopt;
    // A whole number only: no text, no fraction, nothing negative or beyond 2^63.
    switch (root.typeId()) {
    // Other types are refused rather than converted, since QVariant would turn a text such as "2"
    // into a number.
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: {
        const qint64 value = root.toLongLong();
        if (value < 0)
            return std::nullopt;
        return quint64(value);
    }
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const quint64 value = root.toULongLong();
        // Keeps the result within the signed 64-bit range, so a cast to a signed index cannot turn
        // it negative.
        if (value > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value;
    }
    default:
        return std::nullopt;
    }
}

void VKTTabbedBar::setDragRunner(DragRunner runner)
{
    QMutexLocker locker(&g_dragRunnerMutex);
    g_dragRunner = std::move(runner);
}

// Maps from the screen to the container widget, then undoes the scroll of its bounds. With the run
// starting at x = 190, a pointer 10 points from the container's left edge gives x = 200.
Platform::Point VKTTabbedBar::containerPoint(const QPointF &global) const
{
    const QPointF local = m_container->mapFromGlobal(global);
    const QPointF point = m_container->boundsTransform().inverted().map(local);
    return Platform::Point(point.x(), point.y());
}

void VKTTabbedBar::beginItemDrag(const QMouseEvent &press,
                                 const std::shared_ptr<VKTTabbedItem> &item)
{
    const qsizetype s = m_items.indexOf(item);
    // The index is looked up afresh, as the delegate calls made during the click may have changed
    // the items.
    if (s < 0 || s >= m_itemViews.size())
        return;
    VKTTabbedItemView *view = m_itemViews.at(s);
    m_draggedItem = item;
    m_dragSourceIndex = s;
    // Source and target start out equal, so a press released without a move reorders nothing.
    m_dragTargetPositionIndex = quint64(s);
    m_dragging = true;
    m_dragOutside = false;
    view->raise();
    const Platform::Point down = containerPoint(press.globalPosition());
    m_relativeDragPoint
        = Platform::Point(down.x - view->frame().origin.x, down.y - view->frame().origin.y);
    const Platform::Rect bounds = m_container->bounds();
    // Moves go to the pressed tab view (Qt's implicit grab): the loop follows that view.
    QPointer<VKTTabbedItemView> tab(view);
    m_trackingLoop = std::make_unique<Platform::MouseTrackingLoop>(
        view,
        Platform::MouseTrackingLoop::Handlers {
            [this, tab, bounds](const QPointF &location) {
                if (!tab || !m_dragging || m_dragOutside)
                    return;
                const Platform::Point q = containerPoint(tab->mapToGlobal(location));
                // When the delegate refuses to let the tab leave, control falls through to
                // itemDragMoved(), which holds the tab at the bar's edge.
                if (!bounds.contains(q)
                    && (!m_delegate
                        || m_delegate->shouldAllowToLeaveItem(this, m_draggedItem.get()))) {
                    dragItemOutOfBar();
                    return;
                }
                itemDragMoved(QPointF(q.x, q.y));
            },
            [this](Platform::MouseTrackingLoop::Outcome outcome, const QPointF &) {
                // Once the tab is outside, the end of the dragging session clears the state
                // instead.
                if (m_dragging && !m_dragOutside)
                    itemDragFinished(outcome != Platform::MouseTrackingLoop::Outcome::Cancelled);
            } });
    m_trackingLoop->begin(press);
}

void VKTTabbedBar::itemDragMoved(const QPointF &location)
{
    const qsizetype s = m_dragSourceIndex;
    if (s < 0 || s >= m_itemViews.size())
        return;
    VKTTabbedItemView *view = m_itemViews.at(s);
    const Platform::Rect b = m_container->bounds();
    const Platform::Rect frame = view->frame();
    const double w = frame.width();
    double x = location.x() - m_relativeDragPoint.x;
    // Keeps the whole tab inside the container: 500 points wide, a 100 point tab grabbed at 30 and
    // the pointer at 460 give 430, limited to 400.
    x = std::max(b.minX(), std::min(x, b.maxX() - w));
    x = std::round(x);
    const Platform::Rect moved(x, frame.origin.y, w, frame.height());
    view->setFrame(moved);
    view->setTargetFrame(moved);
    const double c = x + w / 2.0;
    for (qsizetype k = 0; k < m_itemViews.size(); ++k) {
        if (k == s)
            continue;
        const Platform::Rect target = m_itemViews.at(k)->targetFrame();
        if (target.minX() > c || c > target.maxX())
            continue;
        const auto t = qsizetype(m_dragTargetPositionIndex);
        // Turns item index k into the slot where that tab shows now. With source 0 and target 2,
        // tab 2 has moved to slot 1, so the dragged tab's centre over it makes 1 the new target.
        // With source 3 and target 1, tab 1 shows in slot 2.
        qsizetype slot = k;
        if (t <= k && k < s)
            slot = k + 1;
        else if (s < k && k <= t)
            slot = k - 1;
        if (slot != t) {
            m_dragTargetPositionIndex = quint64(slot);
            layoutItemViews();
        }
        break;
    }
}

void VKTTabbedBar::itemDragFinished(bool released)
{
    const std::shared_ptr<VKTTabbedItem> item = m_draggedItem;
    const qsizetype s = m_dragSourceIndex;
    const qsizetype t = released ? qsizetype(m_dragTargetPositionIndex) : s;
    // The drag state is cleared before setItems(), whose layout would otherwise still leave out
    // the tab at the old source index.
    m_draggedItem.reset();
    m_dragging = false;
    m_dragSourceIndex = -1;
    if (item && t != s && s >= 0 && s < m_items.size() && t >= 0 && t < m_items.size()) {
        ItemList items = m_items;
        // The target is the final index after removal, matching the order shown during the drag: A
        // B C D with source 0 and target 2 becomes B C A D.
        items.move(s, t);
        setItems(items);
        if (m_delegate)
            m_delegate->draggedItemToPosition(this, item.get(), quint64(t));
    }
    // Needed without a reorder as well: it returns the tab from under the pointer to its slot.
    updateVisibleItemRangeWithDisclosure(false);
}

void VKTTabbedBar::dragItemOutOfBar()
{
    const qsizetype s = m_dragSourceIndex;
    if (s < 0 || s >= m_itemViews.size())
        return;
    VKTTabbedItemView *view = m_itemViews.at(s);
    Platform::Pasteboard *pasteboard
        = Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameDrag);
    pasteboard->clearContents();
    pasteboard->setData(pasteboardDataForIndex(quint64(s)), VKTTabbedBarPboardType);
    // The system drag takes the mouse from here.
    m_dragOutside = true;
    m_dragTargetPositionIndex = quint64(s);
    if (m_trackingLoop)
        m_trackingLoop->cancel();
    // The picture is taken before the tab turns transparent.
    m_draggedItemFrame = m_container->convertRectToView(view->frame(), this);
    m_draggedItemImage = VKTImage::imageOfView(view).bitmap;
    view->setAlphaValue(0.0);
    updateVisibleItemRangeWithDisclosure(false);

    // The drag calls the delegate, which may delete the bar, so members are read afterwards only
    // if this pointer still holds.
    QPointer<VKTTabbedBar> self(this);
    DragRunner runner;
    {
        QMutexLocker locker(&g_dragRunnerMutex);
        runner = g_dragRunner;
    }
    Platform::DraggingSession session(this, pasteboard, this);
    if (runner)
        runner(session, this);
    else
        session.run(this);
    if (self && m_dragOutside && session.state() != Platform::DraggingSession::State::Ended) {
        // A runner that never ended the drag: end it as cancelled, so the state is cleared.
        session.cancel();
    }
}

Platform::DragOperation
VKTTabbedBar::sourceOperationMaskForDraggingContext(Platform::DraggingSession &,
                                                    Platform::DraggingContext)
{
    return Platform::DragOperationMove;
}

void VKTTabbedBar::draggingSessionWillBeginAt(Platform::DraggingSession &,
                                              const Platform::Point &screenPoint)
{
    // The picture, frame and grab offset were stored before the session was created, so they are
    // ready here.
    if (m_delegate && m_draggedItem)
        m_delegate->draggedItemBeganAt(this, m_draggedItem.get(), screenPoint, m_draggedItemImage,
                                       m_draggedItemFrame, m_relativeDragPoint);
}

void VKTTabbedBar::draggingSessionMovedTo(Platform::DraggingSession &,
                                          const Platform::Point &screenPoint)
{
    if (m_delegate && m_draggedItem)
        m_delegate->draggedItemMovedTo(this, m_draggedItem.get(), screenPoint);
}

void VKTTabbedBar::draggingSessionEndedAt(Platform::DraggingSession &,
                                          const Platform::Point &screenPoint,
                                          Platform::DragOperation operation)
{
    // Everything is copied and reset before the delegate is called, since it may change the items
    // or delete the bar. The tab's alpha is restored first for the same reason: afterwards the
    // index could belong to another tab.
    const std::shared_ptr<VKTTabbedItem> item = m_draggedItem;
    const qsizetype s = m_dragSourceIndex;
    m_draggedItem.reset();
    m_dragging = false;
    m_dragOutside = false;
    m_dragSourceIndex = -1;
    if (s >= 0 && s < m_itemViews.size())
        m_itemViews.at(s)->setAlphaValue(1.0);
    QPointer<VKTTabbedBar> self(this);
    if (m_delegate && item)
        m_delegate->draggedItemEndedAt(this, item.get(), screenPoint, operation);
    // With the drag state cleared, this layout opens the tab's slot again if its item is still in
    // the list.
    if (self)
        updateVisibleItemRangeWithDisclosure(false);
}

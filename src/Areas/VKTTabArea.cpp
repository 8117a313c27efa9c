/*
 * Shows one child area at a time and keeps the strip of tabs, the container and the selection in
 * step with the child list. loadView() builds one of two kinds of strip, or none; updatedAreas()
 * matches strip items to children and picks a selection, and updateSelectedArea() puts the chosen
 * child on screen and tells the host. User actions in the strip return through delegate methods to
 * the selection, the child list or the host. A drag out of the strip runs from
 * shouldAllowToLeaveItem() through draggedItemBeganAt() and draggedItemMovedTo() to
 * draggedItemEndedAt(), and the members it shares are cleared in endDrag().
 */
#include "Areas/VKTTabArea.h"

#include "Areas/AreasLogging.h"
#include "Areas/NSView+VKTIdentifier.h"
#include "Areas/VKTArea+VKTIdentifier.h"
#include "Areas/VKTAreaContainerView.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTDragEffectManager.h"
#include "Areas/VKTTabbedItem.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/TabBar/WZTabBarItem.h"
#include "Externals/WZFoundation/Windows/NSObject+WZEditorAdditions.h"
#include "InterfaceUI/NSView+VKTImage.h"
#include "Platform/AppKit/DraggingSession.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
const int VKTTabAreaChildContextValue = 0;
// Only the address identifies the context. The list observation and the observations of the
// children share it, so they are removed together.
const void *const VKTTabAreaChildContext = &VKTTabAreaChildContextValue;

QString tabAreaText(const char *text)
{
    return QCoreApplication::translate("VKTTabArea", text);
}

QImage tabAreaImage(const QString &name)
{
    const QString path
        = Platform::Bundle::mainBundle().pathForResource(u"Icons/"_s + name, u"svg"_s);
    // A missing resource gives a null image, so the button is still made, just without a picture.
    return path.isEmpty() ? QImage() : QIcon(path).pixmap(QSize(16, 16)).toImage();
}
} // namespace

const Platform::ObjectClass &VKTTabArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTTabArea>(u"VKTTabArea"_s)
              .property(u"selectedArea"_s, &VKTTabArea::selectedArea, &VKTTabArea::setSelectedArea)
              .build();
    return info;
}

VKTTabArea::VKTTabArea(QObject *parent)
    : VKTCompoundArea({}, parent)
{
    // Without children this is the observation of the child list alone.
    observeChildren();
    updateSizes();
}

VKTTabArea::~VKTTabArea()
{
    // A drag cut short by the tab area going still ends for every host: no overlay stays up.
    if (m_dragInProgress) {
        // The notification goes out even if the dragged child is already gone; its object is then
        // null, so observers must not rely on it.
        m_dragInProgress = false;
        Platform::NotificationCenter::defaultCenter().post(
            VKTAreaDidEndDraggingNotification, static_cast<const void *>(m_draggedArea.data()));
    }
    // Both are made without a parent, so this object has to delete them. They are null if they
    // were never made.
    delete m_dragEffectManager;
    delete m_tabMenu;
    // The callbacks capture this object and must be gone before the container is emptied.
    WZObservations::removeAllObservationsForContext(this, VKTTabAreaChildContext);
    if (m_tabbedBar)
        m_tabbedBar->setDelegate(nullptr);
    if (m_tabBar)
        m_tabBar->setDelegate(nullptr);
    if (m_containerView) {
        // The container is told while it still has its area, so this precedes setArea(nullptr).
        if (m_containerView->isInstalled())
            m_containerView->viewWillUninstall();
        m_containerView->setArea(nullptr);
    }
}

void VKTTabArea::observeChildren()
{
    // Remade whole on every change of the list: the list observation lives in the same context.
    WZObservations::removeAllObservationsForContext(this, VKTTabAreaChildContext);
    WZObservations::addObservationWithObject(
        this, this, u"areas"_s, WZKeyValueObservingOptionEqualCheck,
        [this](auto &, const auto &) {
            // This replaces the very observation whose callback is running, and starts observing
            // new children before their tabs are made.
            observeChildren();
            updatedAreas();
        },
        VKTTabAreaChildContext);
    for (VKTArea *child : areas()) {
        WZObservations::addObservationWithObject(
            this, child, QStringList { u"minSize"_s, u"maxSize"_s, u"collapsible"_s },
            WZKeyValueObservingOptionEqualCheck, [this](auto &, const auto &) { updateSizes(); },
            VKTTabAreaChildContext);
        // Kept apart from the limits above: a new title refreshes the tabs without recomputing
        // sizes, and a new limit leaves the tabs alone.
        WZObservations::addObservationWithObject(
            this, child, QStringList { u"title"_s, u"titleImage"_s },
            WZKeyValueObservingOptionEqualCheck, [this](auto &, const auto &) { updatedAreas(); },
            VKTTabAreaChildContext);
    }
}

VKTArea *VKTTabArea::selectedArea() const
{
    return m_selectedArea;
}

void VKTTabArea::setSelectedArea(VKTArea *area)
{
    // Nothing below runs for the same area, so callers that want the host told again have to do it
    // themselves, as didSelectItem() does. Membership is not checked here; showArea() checks it
    // before calling.
    if (m_selectedArea == area)
        return;
    // The assignment happens inside the call so that observers of "selectedArea" are notified of
    // it. The container and the strip follow afterwards.
    changeValueForKey(u"selectedArea"_s, [&] { m_selectedArea = area; });
    updateSelectedArea();
}

bool VKTTabArea::isSelectedAreaActive() const
{
    return m_selectedArea && m_selectedArea->isActive();
}

VKTTabbedBar *VKTTabArea::tabbedBar() const
{
    return m_tabbedBar;
}

WZTabBar *VKTTabArea::tabBar() const
{
    return m_tabBar;
}

WZActionBar *VKTTabArea::actionBar() const
{
    return m_actionBar;
}

VKTAreaContainerView *VKTTabArea::containerView() const
{
    return m_containerView;
}

void VKTTabArea::setShowAddSplitButton(bool show)
{
    if (m_showAddSplitButton == show)
        return;
    // The flag is kept even when there is no action bar yet; loadView() applies it at its end.
    m_showAddSplitButton = show;
    updateActionBarButtons();
}

void VKTTabArea::setShowRemoveSplitButton(bool show)
{
    if (m_showRemoveSplitButton == show)
        return;
    m_showRemoveSplitButton = show;
    updateActionBarButtons();
}

void VKTTabArea::loadView()
{
    auto *view = new WZView(Platform::Rect(0, 0, 250, 250));
    VKTIdentifier::vkt_setIdentifier(view, areaIdentifier());
    // Styles 0 and 1 have a strip. With any other value the container gets the whole view.
    const bool strip = m_style == 0 || m_style == 1;
    const Platform::Rect b = view->bounds();
    const Platform::Rect content(b.origin.x, b.origin.y, b.width(),
                                 b.height() - (strip ? StripHeight : 0));
    if (m_style == 0) {
        auto *bar = new WZActionBar(Platform::Rect(0, content.maxY(), b.width(), StripHeight));
        view->addSubview(bar);
        m_actionBar = bar;
        auto *tabbed = new VKTTabbedBar(bar->bounds());
        tabbed->setDelegate(this);
        m_tabbedBar = tabbed;
        m_tabbedBarActionItem = std::make_shared<WZActionBarItem>();
        m_tabbedBarActionItem->setView(tabbed);
        // The tabs may shrink to nothing, while the two buttons get equal minimum and maximum
        // widths below and so keep their width.
        m_tabbedBarActionItem->setMinSize({ 0, 0 });
        m_addSplitActionItem = std::make_shared<WZActionBarItem>();
        m_addSplitActionItem->setImage(tabAreaImage(u"VKTSplitAdd"_s));
        m_addSplitActionItem->setTarget(this);
        m_addSplitActionItem->setAction(u"addSplit:"_s);
        m_addSplitActionItem->setToolTip(tabAreaText("Add new split area"));
        m_addSplitActionItem->setKeyEquivalent(u"r"_s);
        m_removeSplitActionItem = std::make_shared<WZActionBarItem>();
        m_removeSplitActionItem->setImage(tabAreaImage(u"VKTSplitRemove"_s));
        m_removeSplitActionItem->setTarget(this);
        m_removeSplitActionItem->setAction(u"removeSplit:"_s);
        m_removeSplitActionItem->setToolTip(tabAreaText("Remove split area"));
        for (const auto &item : { m_addSplitActionItem, m_removeSplitActionItem }) {
            item->setMinSize({ SplitButtonWidth, SplitButtonHeight });
            item->setMaxSize({ SplitButtonWidth, 0 });
        }
    } else if (m_style == 1) {
        auto *bar = new WZTabBar(Platform::Rect(0, content.maxY(), b.width(), StripHeight));
        bar->setStyle(1);
        bar->setDelegate(this);
        view->addSubview(bar);
        m_tabBar = bar;
    }
    auto *container = new VKTAreaContainerView(content);
    view->addSubview(container);
    m_containerView = container;
    m_tabMenu = new Platform::Menu;
    // These names must match the actions set on the buttons and menu entries, because the action
    // string is the only link between them.
    addActionHandler(u"selectMaximize:"_s, [this](QObject *) { selectMaximize(); });
    addActionHandler(u"selectMinimize:"_s, [this](QObject *) { selectMinimize(); });
    addActionHandler(u"selectClose:"_s, [this](QObject *) { selectClose(); });
    addActionHandler(u"addSplit:"_s, [this](QObject *) { addSplit(); });
    addActionHandler(u"removeSplit:"_s, [this](QObject *) { removeSplit(); });
    m_tabMenu->addItemWithTitle(tabAreaText("Maximize"), u"selectMaximize:"_s);
    m_tabMenu->addItemWithTitle(tabAreaText("Minimize"), u"selectMinimize:"_s);
    m_tabMenu->addSeparatorItem();
    m_tabMenu->addItemWithTitle(tabAreaText("Close"), u"selectClose:"_s);
    setView(view);
    // The strip and the container keep to the view's size.
    view->installEventFilter(this);
    // Children, selection and button flags may have been set before the view existed, so all three
    // are applied now. updateSelectedArea() is called separately because updatedAreas() leaves an
    // unchanged selection alone.
    updatedAreas();
    updateSelectedArea();
    updateActionBarButtons();
}

bool VKTTabArea::eventFilter(QObject *watched, QEvent *event)
{
    // isViewLoaded() comes first so that asking for view() here cannot load it.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize) {
        const Platform::Rect b = view()->bounds();
        // Looks at the bars that were really built rather than at m_style, so the layout matches
        // the existing views.
        const bool strip = m_actionBar || m_tabBar;
        const Platform::Rect content(b.origin.x, b.origin.y, b.width(),
                                     b.height() - (strip ? StripHeight : 0));
        if (m_containerView)
            m_containerView->setFrame(content);
        if (m_actionBar) {
            m_actionBar->setFrame(
                Platform::Rect(b.origin.x, content.maxY(), b.width(), StripHeight));
            // Only as the sole item may the tab strip fill the whole bar; beside split buttons it
            // would cover them.
            if (m_tabbedBar && m_actionBar->items().size() == 1)
                m_tabbedBar->setFrame(m_actionBar->bounds());
        }
        if (m_tabBar)
            m_tabBar->setFrame(Platform::Rect(b.origin.x, content.maxY(), b.width(), StripHeight));
        // The placeholder keeps its distances to the view's edges.
        if (m_dragPlaceholderView)
            m_dragPlaceholderView->setGeometry(
                view()->rect().marginsRemoved(m_dragPlaceholderMargins));
    }
    return VKTCompoundArea::eventFilter(watched, event);
}

void VKTTabArea::updateActionBarButtons()
{
    // Only style 0 builds an action bar; in the other styles the button flags have no visible
    // effect.
    if (!m_actionBar)
        return;
    // The list is rebuilt whole, so the order is tabs, add, remove, whichever button was switched
    // on first.
    WZActionBar::ItemList items { m_tabbedBarActionItem };
    if (m_showAddSplitButton)
        items << m_addSplitActionItem;
    if (m_showRemoveSplitButton)
        items << m_removeSplitActionItem;
    m_actionBar->setItems(items);
}

void VKTTabArea::updateContainer()
{
    if (!m_containerView)
        return;
    // A detached child can stay selected while its view is shown elsewhere; the container is then
    // empty.
    VKTArea *shown
        = (m_selectedArea && !m_selectedArea->isDetached()) ? m_selectedArea.data() : nullptr;
    if (m_containerView->area() != shown)
        m_containerView->setArea(shown);
}

void VKTTabArea::updatedAreas()
{
    // Replacing the strip's items can make the strip call its delegate. While this flag is set,
    // shouldSelectItem() agrees without committing an edit and didSelectItem() does nothing, so a
    // rebuild cannot change the selection. The guard resets it on every way out.
    m_updatingAreas = true;
    const auto done = qScopeGuard([this] { m_updatingAreas = false; });
    const QList<VKTArea *> children = areas();
    // If the selected child has left, the first one takes over: with A, B, C and B selected,
    // removing B selects A. An empty list clears the selection.
    if (!m_selectedArea || !children.contains(m_selectedArea))
        setSelectedArea(children.isEmpty() ? nullptr : children.first());
    // Needed even after the lines above, because setSelectedArea() is skipped when the selection
    // still stands.
    updateContainer();
    if (m_tabbedBar) {
        QHash<const VKTArea *, std::shared_ptr<VKTTabbedItem>> items;
        VKTTabbedBar::ItemList list;
        for (VKTArea *child : children) {
            // An item is reused while its child stays, so pointers held by the strip and compared
            // with selectedItem() remain meaningful. Title and image are refreshed either way.
            std::shared_ptr<VKTTabbedItem> item = m_tabbedItems.value(child);
            if (!item) {
                item = std::make_shared<VKTTabbedItem>();
                item->setRepresentedObject(child);
            }
            item->setImage(child->titleImage());
            item->setTitle(child->title());
            items.insert(child, item);
            list << item;
        }
        // Replaced before the strip gets the list, because delegate calls look children up in this
        // table. Items of children that left drop out with the old table.
        m_tabbedItems = items;
        m_tabbedBar->setItems(list);
        m_tabbedBar->setSelectedItem(m_tabbedItems.value(m_selectedArea));
    } else if (m_tabBar) {
        QHash<const VKTArea *, std::shared_ptr<WZTabBarItem>> items;
        WZTabBar::ItemList list;
        for (VKTArea *child : children) {
            std::shared_ptr<WZTabBarItem> item = m_tabBarItems.value(child);
            if (!item)
                item = std::make_shared<WZTabBarItem>();
            item->setImage(child->titleImage().pixmap(QSize(16, 16)).toImage());
            item->setToolTip(child->title());
            item->setAccessibilityIdentifier(VKTIdentifier::vkt_identifier(child));
            items.insert(child, item);
            list << item;
        }
        m_tabBarItems = items;
        m_tabBar->setItems(list);
        // Selects only when the strip shows something else.
        if (const auto selected = m_tabBarItems.value(m_selectedArea);
            selected && m_tabBar->selectedItem() != selected.get())
            m_tabBar->setSelectedItem(selected.get());
    }
}

void VKTTabArea::updateSelectedArea()
{
    updateContainer();
    if (m_tabbedBar) {
        const auto item = m_tabbedItems.value(m_selectedArea);
        // Without a selected child the item is null, which clears the strip's selection.
        if (m_tabbedBar->selectedItem() != item.get())
            m_tabbedBar->setSelectedItem(item);
        m_tabbedBar->setActive(isSelectedAreaActive());
    } else if (m_tabBar) {
        if (const auto item = m_tabBarItems.value(m_selectedArea))
            m_tabBar->setSelectedItem(item.get());
    }
    // The selected index is part of the saved state, so every change of selection makes that state
    // out of date.
    markRestorableStateInvalid();
    if (m_selectedArea && areaHost())
        areaHost()->didSelectArea(m_selectedArea);
}

VKTTabbedItem *VKTTabArea::tabbedItemForArea(const VKTArea *area) const
{
    TAVREL_PARAMETER_ASSERT(area);
    // The pointer is borrowed: m_tabbedItems shares ownership of the item, and updatedAreas() lets
    // go of it once the child has left. Null when the child has no tab, as before the view is
    // loaded.
    return m_tabbedItems.value(area).get();
}

WZTabBarItem *VKTTabArea::tabBarItemForArea(const VKTArea *area) const
{
    TAVREL_PARAMETER_ASSERT(area);
    return m_tabBarItems.value(area).get();
}

namespace {

// The child whose strip item is \a item, or null.
template<class Item>
VKTArea *tabAreaChildOfItem(const QHash<const VKTArea *, std::shared_ptr<Item>> &items,
                            const Item *item)
{
    // The table is keyed by child, so the way back is a search through its values. The const_cast
    // is sound because updatedAreas() puts in only non-const children; the keys are const just for
    // lookup.
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        if (it.value().get() == item)
            return const_cast<VKTArea *>(it.key());
    }
    return nullptr;
}

// The text of the item-to-child mapping for the soft assertions of a missing child.
template<class Item>
QString tabAreaItemsText(const QHash<const VKTArea *, std::shared_ptr<Item>> &items)
{
    // Lists the entries in the table's own order, which QHash leaves unspecified, so two texts of
    // the same tabs may differ in order.
    QStringList entries;
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        entries << u"0x%1 = %2"_s.arg(QString::number(quintptr(it.value().get()), 16),
                                      it.key()->description());
    return u"{%1}"_s.arg(entries.join(u"; "_s));
}

} // namespace

VKTArea *VKTTabArea::areaOfTabbedItem(const VKTTabbedItem *item) const
{
    return tabAreaChildOfItem(m_tabbedItems, item);
}

VKTArea *VKTTabArea::areaOfTabBarItem(const WZTabBarItem *item) const
{
    return tabAreaChildOfItem(m_tabBarItems, item);
}

void VKTTabArea::showArea(VKTArea *area)
{
    // An area that is not a child is ignored without an assertion, unlike in the split area.
    if (areas().contains(area))
        setSelectedArea(area);
}

QList<VKTArea *> VKTTabArea::visibleAreas() const
{
    return m_selectedArea ? QList<VKTArea *> { m_selectedArea.data() } : QList<VKTArea *>();
}

void VKTTabArea::detachArea(VKTArea *area)
{
    // The selection is left as it is. Once the flag below is set, updateContainer() keeps the
    // container empty until reattachArea() clears it.
    if (area == m_selectedArea && m_containerView)
        m_containerView->setArea(nullptr);
    area->setDetached(true);
}

void VKTTabArea::reattachArea(VKTArea *area)
{
    area->setDetached(false);
    if (area == m_selectedArea && m_containerView)
        m_containerView->setArea(area);
}

void VKTTabArea::closeArea(VKTArea *area)
{
    if (!area || !areas().contains(area))
        return;
    VKTAreaHost *host = areaHost();
    // The host may refuse. Without a host the child is closed unasked.
    if (host && !host->shouldCloseArea(area))
        return;
    if (host)
        host->willCloseArea(area);
    // The child list changes here, and its observation leads to updatedAreas(), which picks a new
    // selection if the closed child was selected.
    area->removeFromParentArea();
    // The child is still alive during this call, because it is only released below and then
    // through deleteLater(). A host that wants to keep it has to take it over by then.
    if (host)
        host->didCloseArea(area);
    // The closed child goes now, unless someone took it over.
    if (!area->parent() && !area->parentArea() && !area->areaHost())
        area->deleteLater();
}

void VKTTabArea::commitAndCloseArea(VKTArea *area)
{
    commitAndCloseAreas(area ? QList<VKTArea *> { area } : QList<VKTArea *>());
}

void VKTTabArea::commitAndCloseAreas(const QList<VKTArea *> &list)
{
    // Ends the chain: each completed close calls this method again with what is left.
    if (list.isEmpty())
        return;
    // The commit may complete later, when this tab area or a listed child may be gone, so
    // everything carried over is a guarded pointer.
    QPointer<VKTTabArea> self(this);
    QPointer<VKTArea> first(list.first());
    QList<QPointer<VKTArea>> rest;
    for (qsizetype i = 1; i < list.size(); ++i)
        rest << list.at(i);
    if (!first)
        return;
    // An editor's pending text would be dropped with its tab: commit, then close.
    WZEditorAdditions::commitEditingWithCompletion(*first, [self, first, rest](bool didCommit) {
        // One refused commit stops the rest. With A, B, C and B refusing, A is closed while B and
        // C stay open.
        if (!self || !first || !didCommit)
            return;
        // A child the host refuses to close stays, and the chain goes on with the next one.
        self->closeArea(first);
        QList<VKTArea *> next;
        for (const QPointer<VKTArea> &area : rest) {
            if (area)
                next << area;
        }
        self->commitAndCloseAreas(next);
    });
}

void VKTTabArea::updateSizes()
{
    // The strip's height is added to whatever the children need.
    const double h = (m_style == 0 || m_style == 1) ? StripHeight : 0;
    const QList<VKTArea *> children = areas();
    if (children.isEmpty()) {
        const QSizeF dmin = defaultMinSize();
        const QSizeF dmax = defaultMaxSize();
        // With no children the default limits apply, but neither height may be less than the
        // strip's.
        setMinSize(forceMinSize().value_or(QSizeF(dmin.width(), std::max(dmin.height(), h))));
        setMaxSize(forceMaxSize().value_or(QSizeF(dmax.width(), std::max(dmax.height(), h))));
        setPriorityIndex(forcePriorityIndex().value_or(defaultPriorityIndex()));
        setCollapsible(forceCollapsible().value_or(isDefaultCollapsible()));
        return;
    }
    constexpr double largest = std::numeric_limits<double>::max();
    double minWidth = 0, minHeight = 0, maxWidth = largest, maxHeight = largest;
    quint64 priority = VKTPriorityDefault;
    bool allCollapsible = true;
    // Every child counts, not just the visible one, so the limits do not jump when the selection
    // changes. The largest minimum and the smallest maximum win: minimums of 100 × 50 and 80 × 120
    // give 100 × 120, plus the strip.
    for (const VKTArea *child : children) {
        minWidth = std::max(minWidth, child->minSize().width());
        minHeight = std::max(minHeight, child->minSize().height());
        maxWidth = std::min(maxWidth, child->maxSize().width());
        maxHeight = std::min(maxHeight, child->maxSize().height());
        priority = std::max(priority, child->priorityIndex());
        allCollapsible = allCollapsible && child->isCollapsible();
    }
    setMinSize(forceMinSize().value_or(QSizeF(minWidth, minHeight + h)));
    // An unbounded height stays exactly the largest double, which is the value tested for "no
    // limit"; the strip is added only to a real limit.
    setMaxSize(
        forceMaxSize().value_or(QSizeF(maxWidth, maxHeight >= largest ? largest : maxHeight + h)));
    setPriorityIndex(forcePriorityIndex().value_or(priority));
    setCollapsible(forceCollapsible().value_or(isDefaultCollapsible() && allCollapsible));
}

QStringList VKTTabArea::descriptionComponents() const
{
    const qsizetype index = m_selectedArea ? areas().indexOf(m_selectedArea) : -1;
    // indexOf() gives -1 when nothing is selected, and that is printed as Platform::NotFound.
    return VKTCompoundArea::descriptionComponents()
        << u"selectedAreaIndex=%1"_s.arg(index < 0 ? Platform::NotFound : index);
}

std::optional<QVariantMap> VKTTabArea::stateDataForRestoration() const
{
    QVariantMap state = VKTCompoundArea::stateDataForRestoration().value_or(QVariantMap());
    const qsizetype index = m_selectedArea ? areas().indexOf(m_selectedArea) : -1;
    // Without a selection no key is written, and restoring such a state leaves the current
    // selection alone.
    if (index >= 0)
        state.insert(u"SelectedAreaIndex"_s, QVariant::fromValue(quint64(index)));
    return state;
}

void VKTTabArea::restoreStateWithData(const QVariantMap &data)
{
    // The base class goes first, so the index is checked against the children present after its
    // restoring.
    VKTCompoundArea::restoreStateWithData(data);
    const QVariant value = data.value(u"SelectedAreaIndex"_s);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        break;
    default:
        return;
    }
    // Only whole, finite, non-negative numbers below the number of children.
    const double number = value.toDouble();
    // With three children 2 is accepted, while 3, -1, 1.5 and NaN leave the selection as it was.
    // The cast below relies on this check.
    if (!std::isfinite(number) || number < 0 || number != std::floor(number)
        || number >= double(areas().size()))
        return;
    setSelectedArea(areas().at(qsizetype(number)));
}

bool VKTTabArea::commitSelectedArea() const
{
    // With nothing selected there is nothing to commit, which counts as success.
    return !m_selectedArea || m_selectedArea->commitEditing();
}

void VKTTabArea::selectMaximize()
{
    // Maximizing, minimizing and splitting are carried out by the host; this class only passes the
    // request on, and without a host nothing happens.
    if (VKTAreaHost *host = areaHost())
        host->didMaximizeArea(this);
}

void VKTTabArea::selectMinimize()
{
    if (VKTAreaHost *host = areaHost(); host && host->isMaximizedArea(this))
        host->didMinimizeArea(this);
}

void VKTTabArea::selectClose()
{
    // Closes the selected child, not the tab area. A null selection becomes an empty list and does
    // nothing.
    commitAndCloseArea(m_selectedArea);
}

void VKTTabArea::addSplit()
{
    if (VKTAreaHost *host = areaHost())
        host->didAddSplitArea(this);
}

void VKTTabArea::removeSplit()
{
    if (VKTAreaHost *host = areaHost())
        host->didRemoveSplitArea(this);
}

bool VKTTabArea::validateAction(const QString &selector) const
{
    VKTAreaHost *host = areaHost();
    auto *self = const_cast<VKTTabArea *>(this);
    // Maximizing and minimizing need a host; closing can do without one. At most one of the first
    // two is enabled, depending on whether this area is maximized.
    if (selector == u"selectMaximize:"_s)
        return host && !host->isMaximizedArea(this) && host->shouldMaximizeArea(self);
    if (selector == u"selectMinimize:"_s)
        return host && host->isMaximizedArea(this);
    if (selector == u"selectClose:"_s)
        return m_selectedArea && m_selectedArea->isCloseable()
            && (!host || host->shouldCloseArea(self));
    // Selectors not handled above, such as "addSplit:", are always enabled.
    return true;
}

void VKTTabArea::didClickItem(VKTTabbedBar *, VKTTabbedItem *item)
{
    VKTArea *child = areaOfTabbedItem(item);
    // Only a click on the tab of the child already selected activates it; choosing another tab is
    // handled by the selection methods.
    if (child && child == m_selectedArea && child->isActivatable() && areaHost())
        areaHost()->makeAreaActive(child);
}

bool VKTTabArea::shouldSelectItem(VKTTabbedBar *, VKTTabbedItem *)
{
    // Pending edits of the current child are committed before another tab is chosen, and a failed
    // commit keeps the current one. During updatedAreas() the strip is only following the code, so
    // nothing is committed.
    return m_updatingAreas || commitSelectedArea();
}

void VKTTabArea::didSelectItem(VKTTabbedBar *, VKTTabbedItem *item)
{
    if (m_updatingAreas)
        return;
    VKTArea *child = areaOfTabbedItem(item);
    // setSelectedArea() does nothing for the child already selected, so in that case the host is
    // told directly.
    if (child && child != m_selectedArea)
        setSelectedArea(child);
    else if (child && areaHost())
        areaHost()->didSelectArea(child);
}

void VKTTabArea::didSelectCloseItem(VKTTabbedBar *, VKTTabbedItem *item)
{
    // An unknown item gives a null child, which ends in an empty list and closes nothing.
    commitAndCloseArea(areaOfTabbedItem(item));
}

void VKTTabArea::didSelectCloseAllItemsExcept(VKTTabbedBar *, VKTTabbedItem *item)
{
    VKTArea *kept = areaOfTabbedItem(item);
    TAVREL_SOFT_ASSERT_MSG(kept, u"Missing area in %1"_s.arg(tabAreaItemsText(m_tabbedItems)),
                           return );
    // Collected before any closing starts, because each close changes areas().
    QList<VKTArea *> others;
    for (VKTArea *child : areas()) {
        if (child != kept)
            others << child;
    }
    commitAndCloseAreas(others);
}

void VKTTabArea::didSelectDuplicateItem(VKTTabbedBar *, VKTTabbedItem *item, quint64 side)
{
    VKTArea *child = areaOfTabbedItem(item);
    TAVREL_SOFT_ASSERT_MSG(child, u"Missing area in %1"_s.arg(tabAreaItemsText(m_tabbedItems)),
                           return );
    if (VKTAreaHost *host = areaHost())
        host->duplicateArea(child, side);
}

void VKTTabArea::didSelectMoveItemToNewWindow(VKTTabbedBar *, VKTTabbedItem *item)
{
    VKTArea *child = areaOfTabbedItem(item);
    VKTAreaHost *host = areaHost();
    if (!child || !host)
        return;
    // Qt's screen coordinates grow down-right: the new window cascades from the old one.
    QPoint origin(0, 0);
    // A view that has not been placed in a window is its own window(), so the comparison rules
    // that out and the origin stays at 0, 0.
    if (isViewLoaded())
        if (QWidget *window = view()->window(); window && window != view())
            origin = window->geometry().topLeft();
    const Platform::Size size = child->view()->frame().size;
    // A window at 300, 200 gives a new one at 320, 220. The size is at least 1 × 1 even if the
    // child has not been laid out.
    const Platform::Rect frame(origin.x() + 20, origin.y() + 20, std::max(1.0, size.width),
                               std::max(1.0, size.height));
    host->moveAreaToNewWindow(child, frame);
}

void VKTTabArea::draggedItemToPosition(VKTTabbedBar *, VKTTabbedItem *item, quint64 position)
{
    VKTArea *child = areaOfTabbedItem(item);
    if (!child)
        return;
    QList<VKTArea *> list = areas();
    list.removeAll(child);
    // The position counts in the list without the dragged child: moving A in A, B, C to 2 gives B,
    // C, A, and to 1 gives B, A, C. Larger values mean the end; comparing unsigned keeps a huge
    // one from turning negative in the cast.
    list.insert(qsizetype(std::min<quint64>(position, quint64(list.size()))), child);
    setAreas(list);
    if (child != m_selectedArea)
        setSelectedArea(child);
}

bool VKTTabArea::shouldSelectItem(WZTabBar *, WZTabBarItem *)
{
    return m_updatingAreas || commitSelectedArea();
}

void VKTTabArea::didSelectItem(WZTabBar *, WZTabBarItem *item)
{
    if (m_updatingAreas)
        return;
    VKTArea *child = areaOfTabBarItem(item);
    // An item without a child clears the selection rather than leaving the strip and the container
    // showing different things.
    TAVREL_SOFT_ASSERT_MSG(child, u"Missing area in %1"_s.arg(tabAreaItemsText(m_tabBarItems)), {
        setSelectedArea(nullptr);
        return;
    });
    setSelectedArea(child);
}

// Dragging tabs out of the strip.

bool VKTTabArea::windowsArePlacedByCompositor()
{
    // Wayland does not let a client choose the screen position of its top-level windows, so the
    // floating window cannot follow the pointer there.
    return QGuiApplication::platformName().startsWith(u"wayland"_s);
}

bool VKTTabArea::shouldAllowToLeaveItem(VKTTabbedBar *, VKTTabbedItem *item)
{
    VKTArea *child = areaOfTabbedItem(item);
    if (!child)
        return false;
    if (VKTAreaHost *host = areaHost(); host && !host->shouldDragAreaToLeaveTabArea(child, this))
        return false;
    // Set before the notification. Once it is posted an end notification is owed, which
    // draggedItemEndedAt() sends or, failing that, the destructor.
    m_draggedArea = child;
    m_dragInProgress = true;
    Platform::NotificationCenter::defaultCenter().post(VKTAreaWillStartDraggingNotification,
                                                       static_cast<const void *>(child));
    return true;
}

void VKTTabArea::draggedItemBeganAt(VKTTabbedBar *bar, VKTTabbedItem *,
                                    const Platform::Point &screenPoint, const QImage &tabImage,
                                    const Platform::Rect &tabRect,
                                    const Platform::Point &dragOffset)
{
    VKTArea *child = m_draggedArea;
    // Without both views there is no picture. m_dragImage then stays null and draggedItemMovedTo()
    // does nothing, but the end of the drag is still handled.
    if (!child || !isViewLoaded() || !child->isViewLoaded() || !bar)
        return;
    Platform::View *tabView = view();
    Platform::View *childView = child->view();
    // Rectangles in the tab area view's own Qt coordinates (top-left origin), so that the grab
    // offsets count from the picture's top-left corner.
    const QRect tab(bar->mapTo(tabView, QPoint(int(tabRect.minX()), int(tabRect.minY()))),
                    QSize(int(tabRect.width()), int(tabRect.height())));
    const QRect content(childView->mapTo(tabView, QPoint(0, 0)), childView->size());
    // One unit more on each side, leaving room for the border around the content.
    const QRect framed = content.adjusted(-1, -1, 1, 1);
    const QRect whole = tab.united(framed);
    // The pointer's place in the whole picture. Take a tab at 40, 0, content at 0, 24 and a drag
    // offset of 10, 5: the picture starts at -1, 0, so the grab point is 40 + 1 + 10 = 51 across
    // and 5 down.
    const QPoint grab(tab.x() - whole.x() + int(dragOffset.x),
                      tab.y() - whole.y() + int(dragOffset.y));
    // The pointer relative to the content's corner, used at the end to place the child. In the
    // same example the content sits at 1, 24 in the picture, which gives 50, -19; negative because
    // the tab lies above the content.
    m_dragAreaOffset = QPointF(grab - (content.topLeft() - whole.topLeft()));

    const qreal scale = tabView->devicePixelRatioF();
    // Sized in device pixels, then marked with the ratio so that painting stays in the view's
    // units: a width of 252 at a scale of 2 makes 504 pixels.
    QImage picture((QSizeF(whole.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels, and the area beside the tab is not painted.
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is copied and handed on.
        QPainter painter(&picture);
        const QPoint origin = whole.topLeft();
        const QRectF frame(framed.translated(-origin));
        painter.fillRect(frame, VKTInterfaceColor::white());
        QPen pen(VKTInterfaceColor::calibratedWhite_0_416_alpha_1_0());
        pen.setWidthF(1);
        painter.setPen(pen);
        // A line one unit wide is centred on its path; moving the path in by half a unit keeps the
        // whole line inside the frame.
        painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.drawImage(QRectF(tab.translated(-origin)), tabImage);
        painter.drawImage(QRectF(content.translated(-origin)),
                          VKTImage::imageOfView(childView).bitmap);
    }
    m_dragImage = picture;

    // Made at the first drag and kept: the end of a drag only hides it.
    if (!m_dragPlaceholderView) {
        m_dragPlaceholderView = new WZView;
        m_dragPlaceholderView->setBackgroundColor(VKTInterfaceColor::white());
        VKTIdentifier::vkt_setIdentifier(m_dragPlaceholderView, u"DragPlaceholderView"_s);
        tabView->addSubview(m_dragPlaceholderView);
    }
    // QRect::right() and bottom() name the last column and row, hence the extra 1. For content
    // from 0 to 249 in a view 250 wide, the margin is 250 - 249 - 1 = 0. eventFilter() uses these
    // margins when the view is resized.
    m_dragPlaceholderMargins
        = QMargins(content.left(), content.top(), tabView->width() - content.right() - 1,
                   tabView->height() - content.bottom() - 1);
    m_dragPlaceholderView->setGeometry(content);
    m_dragPlaceholderView->show();
    // Raised over the container, so it covers the child's place while the picture is being
    // dragged.
    m_dragPlaceholderView->raise();

    if (windowsArePlacedByCompositor()) {
        // QDrag shows the picture; a client cannot place a window of its own there.
        if (Platform::DraggingSession *session = Platform::DraggingSession::current())
            session->setDragImage(QPixmap::fromImage(picture), grab);
    } else {
        // The manager is kept for later drags and deleted with the tab area.
        if (!m_dragEffectManager)
            m_dragEffectManager = new VKTDragEffectManager;
        m_dragEffectManager->startDrag(
            Platform::Rect(screenPoint.x, screenPoint.y, whole.width(), whole.height()),
            QPointF(screenPoint.x, screenPoint.y), QSizeF(grab.x(), grab.y()), picture);
    }
    m_retainedAreaForDrag = true;
    // Paired with setRetained(false) in endDrag(). The tab area may leave its tree while the drag
    // goes on, yet it still has to receive the drag's end.
    setRetained(true);
}

void VKTTabArea::draggedItemMovedTo(VKTTabbedBar *, VKTTabbedItem *, const Platform::Point &)
{
    // The image is null before a drag has properly begun and after it has ended, so stray moves
    // are ignored.
    if (m_dragEffectManager && !windowsArePlacedByCompositor() && !m_dragImage.isNull())
        m_dragEffectManager->updatePositionWithImage(m_dragImage);
}

void VKTTabArea::draggedItemEndedAt(VKTTabbedBar *, VKTTabbedItem *,
                                    const Platform::Point &screenPoint,
                                    Platform::DragOperation operation)
{
    // A guarded copy, because the host calls below may delete the child.
    QPointer<VKTArea> child = m_draggedArea;
    // Cleared before the notification, so that the destructor cannot announce the same end a
    // second time.
    m_dragInProgress = false;
    Platform::NotificationCenter::defaultCenter().post(VKTAreaDidEndDraggingNotification,
                                                       static_cast<const void *>(child.data()));
    if (m_dragPlaceholderView)
        m_dragPlaceholderView->hide();
    const bool placedByCompositor = windowsArePlacedByCompositor();
    // No drop target took the tab. Released inside its own window it slides back; released
    // outside, it leaves if the host agrees and slides back if not.
    if (operation == Platform::DragOperationNone) {
        // A view taken out of its window (or out of the window's host) is in none of the
        // program's windows.
        auto *window
            = isViewLoaded() ? qobject_cast<Platform::Window *>(view()->window()) : nullptr;
        const bool inWindow = window != nullptr;
        bool slideBack = true;
        bool leave = false;
        Platform::Rect where;
        TAVREL_SOFT_ASSERT_MSG(inWindow, u"Missing window instance"_s, slideBack = false);
        if (inWindow && child && child->isViewLoaded()) {
            // Subtracting the offset gives the child's top-left corner: a release at 400, 300 with
            // an offset of 50, -19 puts it at 350, 319.
            const QSize size = child->view()->size();
            where
                = Platform::Rect(screenPoint.x - m_dragAreaOffset.x(),
                                 screenPoint.y - m_dragAreaOffset.y(), size.width(), size.height());
            // Rounded down because screen coordinates can be negative on a display left of or
            // above the main one: -0.5 has to become -1, where a plain cast would give 0.
            const QPoint point(int(std::floor(screenPoint.x)), int(std::floor(screenPoint.y)));
            if (!window->frameGeometry().contains(point)) {
                VKTAreaHost *host = areaHost();
                leave = !host || host->shouldDragAreaToLeaveAtRect(child, where);
                slideBack = !leave;
            }
        }
        if (placedByCompositor)
            slideBack = false;
        // The picture starts to go before the host moves the child, so the two steps do not wait
        // for each other.
        if (m_dragEffectManager && !placedByCompositor)
            m_dragEffectManager->endDragWithSlideBack(slideBack);
        // Checked again, because the host was called in between and the child may have gone.
        if (leave && child) {
            if (VKTAreaHost *host = areaHost())
                host->didDragAreaToLeaveAtRect(child, where);
        }
    } else if (m_dragEffectManager && !placedByCompositor) {
        // The drop was accepted, so the child belongs somewhere else now and the picture fades
        // where it is instead of sliding back.
        m_dragEffectManager->endDragWithSlideBack(false);
    }
    endDrag();
}

void VKTTabArea::endDrag()
{
    // The shared drag members are cleared before the tab area is released.
    m_draggedArea = nullptr;
    m_dragImage = QImage();
    m_retainedAreaForDrag = false;
    // Last: a tab area that left its tree during the drag goes at the end of this turn.
    setRetained(false);
}

bool VKTTabArea::shouldAllowToDragItemToPoint(VKTTabbedBar *, VKTTabbedItem *,
                                              const Platform::Point &screenPoint) const
{
    // With no window around the view there is nothing to stay inside of, so every point is
    // allowed.
    if (!isViewLoaded())
        return true;
    Platform::View *own = const_cast<VKTTabArea *>(this)->view();
    QWidget *window = own->window();
    if (!window || window == own)
        return true;
    // Only points outside the window's frame are allowed.
    return !window->frameGeometry().contains(
        QPoint(int(std::floor(screenPoint.x)), int(std::floor(screenPoint.y))));
}

Platform::Rect VKTTabArea::windowFrameRectForArea(const Platform::Rect &screenRect) const
{
    // Without a surrounding window there are no insets to measure, and the result is an empty
    // rectangle.
    if (!isViewLoaded())
        return Platform::Rect();
    Platform::View *own = const_cast<VKTTabArea *>(this)->view();
    QWidget *window = own->window();
    if (!window || window == own)
        return Platform::Rect();
    // Insets are measured from the content view where there is one, otherwise from the window
    // itself.
    QWidget *content = window;
    if (auto *platformWindow = qobject_cast<Platform::Window *>(window);
        platformWindow && platformWindow->contentView())
        content = platformWindow->contentView();
    // Insets of this view in the content, in Qt's orientation (y down).
    const QRect area(own->mapTo(content, QPoint(0, 0)), own->size());
    const QRect bounds = content->rect();
    // Works backwards from where the child should appear to the rectangle the whole content needs.
    // Without a strip, a view at 200, 0 that fills the rest of an 800 × 600 content has a left
    // inset of 200 and no others, so a child wanted at 500, 100 with 600 × 400 gives 300, 100 with
    // 800 × 400.
    const double left = area.left() - bounds.left();
    double top = area.top() - bounds.top();
    // Both edges are inclusive, so the difference is exact without the extra 1 that the
    // placeholder margins need.
    const double right = bounds.right() - area.right();
    const double bottom = bounds.bottom() - area.bottom();
    double y = screenRect.minY();
    if (m_style == 0 || m_style == 1) {
        // The strip lies above the child, and the child one point lower.
        top += StripHeight;
        y += 1;
    }
    return Platform::Rect(screenRect.minX() - left, y - top, screenRect.width() + left + right,
                          screenRect.height() + top + bottom);
}

/*
 * Keeps the items of a priority split view in step with a list of child areas. A change of the
 * list, seen through observation, runs updatedAreas(), which reuses the items of children that
 * stay, makes items for new ones, then renews the observations and adds up the limits. Before the
 * view is loaded the lookups find no item and the children count as uncollapsed. Collapse changes
 * come back through the delegate methods, which recompute the limits and tell the host. Saved
 * state names children by their place in the list, so it fits only the same order.
 */
#include "Areas/VKTSplitArea.h"

#include "Areas/NSView+VKTIdentifier.h"
#include "Areas/VKTAreaContainerView.h"
#include "Areas/VKTAreaHost.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/ObjectValue.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
const int VKTSplitAreaItemContextValue = 0;
// The address is the context, not the value, so the two constants must stay separate objects.
// Removing by this context drops the child-list observation and the per-item ones together.
const void *const VKTSplitAreaItemContext = &VKTSplitAreaItemContextValue;
const int VKTSplitAreaSizeContextValue = 0;
// Separate from the item context, so that observeChildrenSizes() can replace its own observations
// without losing the one on the child list.
const void *const VKTSplitAreaSizeContext = &VKTSplitAreaSizeContextValue;
// The associated value of an item: the area it stands for (not owned; the split area owns it).
const int VKTSplitAreaItemAreaKeyValue = 0;
const void *const VKTSplitAreaItemAreaKey = &VKTSplitAreaItemAreaKeyValue;

VKTArea *splitAreaOfItem(const WZPrioritySplitViewItem *item)
{
    return item ? Platform::objectCast<VKTArea>(item->associatedValue(VKTSplitAreaItemAreaKey))
                : nullptr;
}

// A saved number that may stand for a position or a length: finite and not negative.
std::optional<double> splitAreaSavedNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        break;
    default:
        return std::nullopt;
    }
    const double number = value.toDouble();
    // NaN needs the explicit test: it compares false with 0 and would slip past the second
    // condition.
    if (!std::isfinite(number) || number < 0)
        return std::nullopt;
    return number;
}
} // namespace

const Platform::ObjectClass &VKTSplitArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTSplitArea>(u"VKTSplitArea"_s).build();
    return info;
}

VKTSplitArea::VKTSplitArea(QObject *parent)
    : VKTCompoundArea({}, parent)
{
    // Without a view this is the observation of the child list alone.
    observeItems();
    // There are no children yet, so this ends in the base class's updateSizes().
    updateSizes();
}

VKTSplitArea::~VKTSplitArea()
{
    // The callbacks capture this object, so they go before the containers are emptied below.
    WZObservations::removeAllObservationsForContext(this, VKTSplitAreaItemContext);
    WZObservations::removeAllObservationsForContext(this, VKTSplitAreaSizeContext);
    if (m_splitView) {
        m_splitView->setDelegate(nullptr);
        // The containers let go of the children's views before the split view goes.
        for (const WZPrioritySplitViewItemPtr &item : m_splitView->items()) {
            if (auto *container = qobject_cast<VKTAreaContainerView *>(item->view())) {
                // viewWillUninstall() has to run while the container still has its area, hence
                // before setArea(nullptr), and only for a container that is installed.
                if (container->isInstalled())
                    container->viewWillUninstall();
                container->setArea(nullptr);
            }
        }
    }
}

void VKTSplitArea::loadView()
{
    auto *view = new WZPrioritySplitView(Platform::Rect(0, 0, 250, 250));
    // Set the orientation before the view is loaded: the split view gets it only here, while
    // axis() and across() read m_vertical at each call.
    view->setVertical(m_vertical);
    view->setLevel(m_separatorLevel);
    view->setDelegate(this);
    VKTIdentifier::vkt_setIdentifier(view, areaIdentifier());
    m_splitView = view;
    setView(view);
    // Comes after m_splitView is set, because updatedAreas() returns at once without it. This
    // makes the items for children added before the view existed.
    updatedAreas();
}

WZPrioritySplitView *VKTSplitArea::splitView()
{
    // Called for its side effect: loading the view runs loadView(), which fills m_splitView.
    view();
    return m_splitView;
}

void VKTSplitArea::observeChildrenSizes()
{
    // Clearing the whole context first drops children that have left and keeps those that stayed
    // from being observed twice.
    WZObservations::removeAllObservationsForContext(this, VKTSplitAreaSizeContext);
    for (VKTArea *child : areas()) {
        WZObservations::addObservationWithObject(
            this, child,
            QStringList { u"minSize"_s, u"maxSize"_s, u"collapsible"_s, u"priorityIndex"_s },
            WZKeyValueObservingOptionEqualCheck, [this](auto &, const auto &) { updateSizes(); },
            VKTSplitAreaSizeContext);
    }
}

void VKTSplitArea::observeItems()
{
    // The item observations share the context of the child-list observation: re-made whole.
    WZObservations::removeAllObservationsForContext(this, VKTSplitAreaItemContext);
    WZObservations::addObservationWithObject(
        this, this, u"areas"_s, WZKeyValueObservingOptionEqualCheck,
        [this](auto &, const auto &) {
            // Size observations are renewed even without a view, items only with one.
            // updatedAreas() ends in observeItems(), so this observation is removed and made again
            // while its own callback runs.
            observeChildrenSizes();
            if (m_splitView)
                updatedAreas();
        },
        VKTSplitAreaItemContext);
    if (!m_splitView)
        return;
    for (const WZPrioritySplitViewItemPtr &item : m_splitView->items()) {
        VKTArea *child = splitAreaOfItem(item.get());
        if (!child)
            continue;
        // Weak references, so that the observation neither keeps a dropped item alive nor touches
        // a deleted child.
        std::weak_ptr<WZPrioritySplitViewItem> weakItem = item;
        QPointer<VKTArea> weakChild(child);
        WZObservations::addObservationWithObject(
            this, child,
            QStringList { u"minSize"_s, u"maxSize"_s, u"collapsible"_s, u"priorityIndex"_s },
            WZKeyValueObservingOptionEqualCheck,
            [this, weakItem, weakChild](auto &, const auto &) {
                const auto item = weakItem.lock();
                if (!item || !weakChild)
                    return;
                // Only lengths along the split axis reach the item. In a vertical split a child
                // with a minimum of 120 × 80 gives 120; the 80 counts only in updateSizes().
                item->setMinLength(axis(weakChild->minSize()));
                item->setMaxLength(axis(weakChild->maxSize()));
                item->setPriorityIndex(weakChild->priorityIndex());
                item->setCollapsible(weakChild->isCollapsible());
            },
            VKTSplitAreaItemContext);
    }
}

WZPrioritySplitViewItem *VKTSplitArea::existingItemForArea(const VKTArea *area) const
{
    // Does not load the view, so size and visibility queries stay cheap and work early. Callers
    // must accept null and read it as "not collapsed".
    if (!m_splitView)
        return nullptr;
    for (const WZPrioritySplitViewItemPtr &item : m_splitView->items()) {
        if (splitAreaOfItem(item.get()) == area)
            return item.get();
    }
    return nullptr;
}

WZPrioritySplitViewItem *VKTSplitArea::prioritySplitViewItemForArea(VKTArea *area)
{
    splitView();
    return existingItemForArea(area);
}

void VKTSplitArea::updatedAreas()
{
    if (!m_splitView)
        return;
    QList<WZPrioritySplitViewItemPtr> current = m_splitView->items();
    const QList<VKTArea *> children = areas();
    // Runs backwards so that a removal does not shift the indexes still to be visited.
    for (qsizetype i = current.size() - 1; i >= 0; --i) {
        VKTArea *child = splitAreaOfItem(current.at(i).get());
        TAVREL_SOFT_ASSERT_MSG(child, u"Missing area"_s, {
            current.removeAt(i);
            continue;
        });
        // Only the copy shrinks. The split view keeps the leaving items until setItems(), which is
        // how the later loop still finds their containers.
        if (!children.contains(child))
            current.removeAt(i);
    }
    // The result follows the order of areas(). If the children go from A, B, C to C, A, D, the
    // items of C and A are reused in that order, D gets a new one and B's container is released.
    QList<WZPrioritySplitViewItemPtr> items;
    for (VKTArea *child : children) {
        const auto found = std::find_if(current.begin(), current.end(), [child](const auto &item) {
            return splitAreaOfItem(item.get()) == child;
        });
        if (found != current.end()) {
            items << *found;
            continue;
        }
        auto *container = new VKTAreaContainerView(Platform::Rect(child->view()->bounds()));
        container->setArea(child);
        auto item = WZPrioritySplitViewItem::prioritySplitViewItemWithMinLength(
            axis(child->minSize()), axis(child->maxSize()), child->priorityIndex(),
            child->isCollapsible());
        // splitAreaOfItem() reads this back. An item without it would be dropped as "Missing area"
        // on the next run.
        item->setAssociatedValue(VKTSplitAreaItemAreaKey, Platform::objectVariant(child));
        item->setView(container);
        items << item;
    }
    // Containers of items that leave let go of their children's views.
    for (const WZPrioritySplitViewItemPtr &item : m_splitView->items()) {
        if (!items.contains(item)) {
            if (auto *container = qobject_cast<VKTAreaContainerView *>(item->view())) {
                if (container->isInstalled())
                    container->viewWillUninstall();
                container->setArea(nullptr);
            }
        }
    }
    // The order matters: leaving containers are emptied before their items can go, observeItems()
    // reads the list set here, and updateSizes() asks the split view about those same items.
    m_splitView->setItems(items);
    observeItems();
    updateSizes();
}

void VKTSplitArea::detachArea(VKTArea *area)
{
    WZPrioritySplitViewItem *item = existingItemForArea(area);
    if (!item)
        return;
    // Only the container is emptied. The item stays in the split view, so the child keeps its
    // place and reattachArea() can fill the same container. Without an item nothing happens, and
    // the detached flag is not touched either.
    if (auto *container = qobject_cast<VKTAreaContainerView *>(item->view()))
        container->setArea(nullptr);
    area->setDetached(true);
}

void VKTSplitArea::reattachArea(VKTArea *area)
{
    WZPrioritySplitViewItem *item = existingItemForArea(area);
    if (!item)
        return;
    if (auto *container = qobject_cast<VKTAreaContainerView *>(item->view()))
        container->setArea(area);
    area->setDetached(false);
}

void VKTSplitArea::showArea(VKTArea *area)
{
    TAVREL_SOFT_ASSERT_MSG(areas().contains(area), u"Compound area doesn't contain area"_s,
                           return );
    // Children of a split are on screen unless collapsed, so showing one means uncollapsing it.
    uncollapseArea(area, area != firstArea());
}

void VKTSplitArea::collapseArea(VKTArea *area, bool)
{
    setAreaCollapsed(area, true);
}

void VKTSplitArea::uncollapseArea(VKTArea *area, bool)
{
    setAreaCollapsed(area, false);
}

void VKTSplitArea::setAreaCollapsed(VKTArea *area, bool collapsed)
{
    // Loads the view if needed, because the collapsed state is held by the split view alone. An
    // unknown area or a state already reached ends the call.
    WZPrioritySplitViewItem *item = prioritySplitViewItemForArea(area);
    if (!item || m_splitView->isItemCollapsed(item) == collapsed)
        return;
    if (collapsed)
        m_splitView->collapseItem(item);
    else
        m_splitView->uncollapseItem(item);
    // The split view has the last word on a collapse, so the result is read back instead of
    // assumed.
    TAVREL_SOFT_ASSERT_MSG(
        m_splitView->isItemCollapsed(item) == collapsed,
        collapsed ? u"Unable to collapse area"_s : u"Unable to uncollapse area"_s, return );
}

bool VKTSplitArea::isAreaCollapsed(VKTArea *area)
{
    // A query must not load the view; without an item the answer is false.
    WZPrioritySplitViewItem *item = existingItemForArea(area);
    return item && m_splitView->isItemCollapsed(item);
}

QList<VKTArea *> VKTSplitArea::visibleAreas() const
{
    QList<VKTArea *> shown;
    for (VKTArea *child : areas()) {
        WZPrioritySplitViewItem *item = existingItemForArea(child);
        if (!item || !m_splitView->isItemCollapsed(item))
            shown << child;
    }
    return shown;
}

void VKTSplitArea::updateSizes()
{
    ++m_updateSizesCount;
    const QList<VKTArea *> children = areas();
    if (children.isEmpty()) {
        VKTCompoundArea::updateSizes();
        return;
    }
    constexpr double largest = std::numeric_limits<double>::max();
    QList<VKTArea *> shown;
    // Collapsed children take no room and are left out of the limits. Children without an item are
    // counted.
    for (VKTArea *child : children) {
        WZPrioritySplitViewItem *item = existingItemForArea(child);
        if (!item || !m_splitView->isItemCollapsed(item))
            shown << child;
    }
    const double thickness = m_splitView ? m_splitView->dividerThickness() : 1.0;
    // n shown children have n - 1 dividers between them. With a thickness of 1 and minimum widths
    // of 100, 150 and 200, a vertical split needs 450 + 2 = 452; its minimum height is the largest
    // of the three.
    const double gaps = shown.size() >= 2 ? double(shown.size() - 1) * thickness : 0.0;
    double minAxis = 0, minAcross = 0, maxAxis = 0, maxAcross = largest;
    bool unboundedAxis = false;
    for (const VKTArea *child : std::as_const(shown)) {
        minAxis += axis(child->minSize());
        minAcross = std::max(minAcross, across(child->minSize()));
        // One unbounded child makes the whole axis unbounded. A flag records this because adding
        // two such maxima would overflow to infinity.
        if (axis(child->maxSize()) >= largest)
            unboundedAxis = true;
        else
            maxAxis += axis(child->maxSize());
        maxAcross = std::min(maxAcross, across(child->maxSize()));
    }
    if (!shown.isEmpty()) {
        minAxis += gaps;
        maxAxis = unboundedAxis ? largest : maxAxis + gaps;
    }
    const auto size = [this](double alongAxis, double acrossAxis) {
        return m_vertical ? QSizeF(alongAxis, acrossAxis) : QSizeF(acrossAxis, alongAxis);
    };
    // Unlike the sizes, priority and collapsibility take in collapsed children too. The priority
    // is the highest found, and at least the default.
    quint64 priority = defaultPriorityIndex();
    bool allCollapsible = true;
    for (const VKTArea *child : children) {
        priority = std::max(priority, child->priorityIndex());
        allCollapsible = allCollapsible && child->isCollapsible();
    }
    // A forced value replaces the computed one, for each property on its own.
    setMinSize(forceMinSize().value_or(size(minAxis, minAcross)));
    setMaxSize(forceMaxSize().value_or(size(maxAxis, maxAcross)));
    setPriorityIndex(forcePriorityIndex().value_or(priority));
    setCollapsible(forceCollapsible().value_or(allCollapsible && isDefaultCollapsible()));
}

void VKTSplitArea::didCollapseItem(WZPrioritySplitView *, WZPrioritySplitViewItem *)
{
    collapseReport();
}

void VKTSplitArea::didUncollapseItem(WZPrioritySplitView *, WZPrioritySplitViewItem *)
{
    collapseReport();
}

void VKTSplitArea::collapseReport()
{
    // Without a host the recorded set is left as it was, so the difference is still there to
    // report at the next collapse change that finds a host.
    VKTAreaHost *host = areaHost();
    if (!host)
        return;
    updateSizes();
    // Compares the last reported set with the present state. If {0} was reported and now child 0
    // is open and child 2 collapsed, the host hears of 0, then of 2, and the set becomes {2}. The
    // member is written after the loop, so a host that reads it during a call sees the old set.
    Platform::IndexSet collapsed = m_collapsedAreaIndexes;
    const QList<VKTArea *> children = areas();
    for (qsizetype i = 0; i < children.size(); ++i) {
        WZPrioritySplitViewItem *item = existingItemForArea(children.at(i));
        if (!item)
            continue;
        const bool isCollapsed = m_splitView->isItemCollapsed(item);
        if (!isCollapsed && collapsed.containsIndex(i)) {
            collapsed.removeIndex(i);
            host->didUncollapseArea(children.at(i));
        } else if (isCollapsed && !collapsed.containsIndex(i)) {
            collapsed.addIndex(i);
            host->didCollapseArea(children.at(i));
        }
    }
    m_collapsedAreaIndexes = collapsed;
    markRestorableStateInvalid();
}

void VKTSplitArea::didChangePositionOfDividerAtIndex(WZPrioritySplitView *, qint64)
{
    markRestorableStateInvalid();
}

void VKTSplitArea::pruneUnnecessaryAreas()
{
    VKTCompoundArea::pruneUnnecessaryAreas();
    VKTAreaHost *host = areaHost();
    if (!host)
        return;
    QList<VKTArea *> list;
    // A nested split with one child or none is replaced in place by what it holds: A, split(B), C
    // becomes A, B, C, and an empty split vanishes.
    for (VKTArea *child : areas()) {
        auto *split = qobject_cast<VKTSplitArea *>(child);
        if (split && split->areas().size() < 2 && host->shouldPruneArea(split))
            list << split->areas();
        else
            list << child;
    }
    // Takes out one empty child per pass, so that the count is checked again before each removal
    // and the last entry is kept even if it is empty.
    while (list.size() >= 2) {
        const auto empty = std::find_if(list.begin(), list.end(), [host](VKTArea *child) {
            auto *compound = qobject_cast<VKTCompoundArea *>(child);
            return compound && compound->areas().isEmpty() && host->shouldPruneArea(compound);
        });
        if (empty == list.end())
            break;
        list.erase(empty);
    }
    // An unchanged list is not set again, which spares the observers a needless round.
    if (list != areas())
        setAreas(list);
}

QStringList VKTSplitArea::descriptionComponents() const
{
    QStringList positions;
    if (m_splitView) {
        for (qint64 i = 0; i < m_splitView->numberOfDividers(); ++i)
            positions << QString::number(m_splitView->positionOfDividerAtIndex(i), 'f', 6);
    }
    return { u"vertical=%1"_s.arg(int(m_vertical)),
             u"dividerPositions="_s + positions.join(u", "_s) };
}

std::optional<QVariantMap> VKTSplitArea::stateDataForRestoration() const
{
    QVariantMap state = VKTCompoundArea::stateDataForRestoration().value_or(QVariantMap());
    const QList<VKTArea *> children = areas();
    if (!children.isEmpty()) {
        QVariantList collapsed;
        // Without a view no item is found, so an empty list is saved for the children.
        for (qsizetype i = 0; i < children.size(); ++i) {
            WZPrioritySplitViewItem *item = existingItemForArea(children.at(i));
            if (item && m_splitView->isItemCollapsed(item))
                collapsed << QVariant::fromValue(quint64(i));
        }
        state.insert(u"CollapsedItems"_s, collapsed);
    }
    // With no divider the key is left out, and restoring then falls back to a plain layout.
    if (m_splitView && m_splitView->numberOfDividers() > 0) {
        QVariantList positions;
        for (qint64 i = 0; i < m_splitView->numberOfDividers(); ++i)
            positions << m_splitView->positionOfDividerAtIndex(i);
        state.insert(u"Positions"_s, positions);
    }
    return state;
}

void VKTSplitArea::restoreStateWithData(const QVariantMap &data)
{
    // Loads the view first, since collapsed items and dividers exist only there.
    WZPrioritySplitView *split = splitView();
    const QList<VKTArea *> children = areas();
    const QVariant collapsed = data.value(u"CollapsedItems"_s);
    if (collapsed.typeId() == QMetaType::QVariantList) {
        for (const QVariant &entry : collapsed.toList()) {
            const std::optional<double> number = splitAreaSavedNumber(entry);
            // The number must be whole and below the child count: with three children 2 is used,
            // while 3 and 1.5 are skipped. A bad entry here does not affect the others.
            if (!number || *number != std::floor(*number) || *number >= double(children.size()))
                continue;
            WZPrioritySplitViewItem *item = existingItemForArea(children.at(qsizetype(*number)));
            if (item && item->isCollapsible() && !split->isItemCollapsed(item))
                split->collapseItem(item);
        }
    }
    // All positions or none: a single bad one (NaN, infinite, negative) would break the layout.
    bool applied = false;
    const QVariant positions = data.value(u"Positions"_s);
    if (positions.typeId() == QMetaType::QVariantList) {
        const QVariantList list = positions.toList();
        QList<double> values;
        for (const QVariant &entry : list) {
            if (const std::optional<double> number = splitAreaSavedNumber(entry))
                values << *number;
        }
        // A rejected entry makes the first comparison fail; a layout saved with another number of
        // dividers fails the second.
        if (values.size() == list.size() && values.size() == split->numberOfDividers()) {
            for (qsizetype i = 0; i < values.size(); ++i)
                split->setPositionOfDividerAtIndex(values.at(i), i);
            applied = true;
        }
    }
    if (!applied)
        split->adjustSubviews();
    VKTCompoundArea::restoreStateWithData(data);
}

#include "Externals/WZFoundation/SplitView/WZItemObservations_p.h"

#include "Externals/WZFoundation/Observations/WZBlockObservation.h"

#include <algorithm>

using namespace Qt::StringLiterals;

WZItemObservations::WZItemObservations(std::function<void()> limitsChanged)
    : m_limitsChanged(std::move(limitsChanged))
{ }

WZItemObservations::~WZItemObservations()
{
    removeAll();
}

WZItemObservations::Difference
WZItemObservations::update(const QList<WZPrioritySplitViewItemPtr> &old,
                           const QList<WZPrioritySplitViewItemPtr> &items)
{
    Difference difference;
    for (const WZPrioritySplitViewItemPtr &item : items) {
        if (!old.contains(item) && !difference.added.contains(item.get()))
            difference.added.append(item.get());
    }
    for (const WZPrioritySplitViewItemPtr &item : old) {
        if (!items.contains(item) && !difference.removed.contains(item.get()))
            difference.removed.append(item.get());
    }
    for (WZPrioritySplitViewItem *item : std::as_const(difference.added)) {
        QList<std::shared_ptr<WZBlockObservation>> &observations = m_observations[item];
        for (const QString &keyPath :
             { u"minLength"_s, u"maxLength"_s, u"priorityIndex"_s, u"collapsible"_s }) {
            observations.append(WZBlockObservation::observationWithObject(
                item, keyPath, WZKeyValueObservingOptionEqualCheck,
                [changed = m_limitsChanged](
                    WZBlockObservation &, const Platform::KeyValueChangeRecord &) { changed(); }));
        }
    }
    for (const WZPrioritySplitViewItem *item : std::as_const(difference.removed)) {
        for (const std::shared_ptr<WZBlockObservation> &observation : m_observations.take(item))
            observation->cancel();
    }
    return difference;
}

void WZItemObservations::removeAll()
{
    for (const auto &observations : std::as_const(m_observations)) {
        for (const std::shared_ptr<WZBlockObservation> &observation : observations)
            observation->cancel();
    }
    m_observations.clear();
}

QList<WZPrioritySplitViewItemPtr>
WZSortedItemsByAscendingPriority(const QList<WZPrioritySplitViewItemPtr> &items)
{
    QList<WZPrioritySplitViewItemPtr> sorted(items.crbegin(), items.crend());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        return a->priorityIndex() < b->priorityIndex();
    });
    return sorted;
}

QList<WZPrioritySplitViewItemPtr>
WZSortedItemsByDescendingPriority(const QList<WZPrioritySplitViewItemPtr> &items)
{
    const QList<WZPrioritySplitViewItemPtr> ascending = WZSortedItemsByAscendingPriority(items);
    return QList<WZPrioritySplitViewItemPtr>(ascending.crbegin(), ascending.crend());
}

#pragma once

#include "Externals/WZFoundation/SplitView/WZPrioritySplitViewItem.h"

#include <QHash>
#include <QList>

#include <functional>
#include <memory>

class WZBlockObservation;

// The observations a split view keeps on its items' four limits ("minLength", "maxLength",
// "priorityIndex", "collapsible", with the equality check), following changes of its item list.
// Main thread.
class WZItemObservations
{
public:
    explicit WZItemObservations(std::function<void()> limitsChanged);
    ~WZItemObservations(); // cancels everything

    WZItemObservations(const WZItemObservations &) = delete;
    WZItemObservations &operator=(const WZItemObservations &) = delete;

    struct Difference
    {
        QList<WZPrioritySplitViewItem *> added;
        QList<WZPrioritySplitViewItem *> removed;
    };

    // Observes the items of \a items that \a old lacks and stops on those \a items lacks;
    // returns both, each in list order, without repeats.
    Difference update(const QList<WZPrioritySplitViewItemPtr> &old,
                      const QList<WZPrioritySplitViewItemPtr> &items);
    void removeAll();

private:
    std::function<void()> m_limitsChanged;
    QHash<const WZPrioritySplitViewItem *, QList<std::shared_ptr<WZBlockObservation>>>
        m_observations;
};

// By priority index, smaller first, the later item first among equals; and the exact reverse.
QList<WZPrioritySplitViewItemPtr>
WZSortedItemsByAscendingPriority(const QList<WZPrioritySplitViewItemPtr> &items);
QList<WZPrioritySplitViewItemPtr>
WZSortedItemsByDescendingPriority(const QList<WZPrioritySplitViewItemPtr> &items);

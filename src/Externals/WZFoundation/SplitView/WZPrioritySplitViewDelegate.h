#pragma once

#include "Externals/WZFoundation/SplitView/WZPrioritySplitViewItem.h"
#include "Platform/AppKit/SplitView.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class WZItemObservations;
class WZDelayedInvocation;

/*!
    \brief The priority rules of WZPrioritySplitView for a plain Platform::SplitView: installed
    as the split view's delegate, it keeps dividers within the neighbours' minimum and maximum
    lengths, resizes the subviews by priority when the split view changes size, allows collapsing
    only for collapsible items, and passes every other delegate message on to the receiver.

    (Its natural name is that of the priority split view's delegate protocol; C++ cannot hold
    both, so the class carries the suffix "Object".)

    \code
    auto rules = std::make_unique<WZPrioritySplitViewDelegateObject>(splitView);
    splitView->setDelegate(rules.get());
    rules->setItems({ sourceItem, detailItem }); // item i belongs to subview i
    rules->setReceiver(this);
    \endcode

    It does not make itself the split view's delegate. Items' views are not used. A change of
    an item's limits lays out at once; a change of the item list lays out once per burst, on a
    later pass of the run loop. A split view whose subviews do not match the items in number is
    reported (a Warning line and a soft assertion) and left to its own layout.

    \note Main thread only. The split view and the receiver are held weakly (a receiver that is a
    QObject is dropped when it is destroyed).
*/
class WZPrioritySplitViewDelegateObject : public QObject, public Platform::SplitViewDelegate
{
    Q_OBJECT

public:
    // Hard parameter assertion "splitView".
    explicit WZPrioritySplitViewDelegateObject(Platform::SplitView *splitView);
    ~WZPrioritySplitViewDelegateObject() override;

    Platform::SplitView *splitView() const { return m_splitView; }
    QList<WZPrioritySplitViewItemPtr> items() const { return m_items; }
    void setItems(const QList<WZPrioritySplitViewItemPtr> &items);
    Platform::SplitViewDelegate *receiver() const;
    void setReceiver(Platform::SplitViewDelegate *receiver);

    double constrainMinCoordinate(Platform::SplitView *splitView, double proposedMinimum,
                                  qint64 dividerIndex) override;
    double constrainMaxCoordinate(Platform::SplitView *splitView, double proposedMaximum,
                                  qint64 dividerIndex) override;
    bool resizeSubviewsWithOldSize(Platform::SplitView *splitView,
                                   const Platform::Size &oldSize) override;
    bool canCollapseSubview(Platform::SplitView *splitView, Platform::View *subview) override;
    // The receiver's answer, or true when it has none.
    std::optional<bool> shouldHideDividerAtIndex(Platform::SplitView *splitView,
                                                 qint64 dividerIndex) override;
    void splitViewDidResizeSubviews(Platform::SplitView *splitView) override;

    // The priority layout with a zero old size, then the split view's own adjustSubviews().
    void adjustSubviews();
    void updateItems() { adjustSubviews(); }
    // The item at \a index, or null.
    WZPrioritySplitViewItem *itemForViewIndex(qint64 index) const;
    // By priority index, smaller first, later item first among equals; and the exact reverse.
    QList<WZPrioritySplitViewItemPtr> sortedItemsByAscendingPriority() const;
    QList<WZPrioritySplitViewItemPtr> sortedItemsByDescendingPriority() const;

private:
    double constrainCoordinate(Platform::SplitView *splitView, double proposed, qint64 dividerIndex,
                               bool minimum) const;

    QPointer<Platform::SplitView> m_splitView;
    QList<WZPrioritySplitViewItemPtr> m_items;
    Platform::SplitViewDelegate *m_receiver = nullptr;
    QPointer<QObject> m_receiverObject;
    bool m_receiverIsObject = false;
    std::shared_ptr<WZDelayedInvocation> m_updateItemsInvocation;
    std::unique_ptr<WZItemObservations> m_itemObservations;
};

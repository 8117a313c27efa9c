/*
 * Keeps one section per distinct item and stacks the sections vertically. setItems works out what
 * changed, updatedItemWithAddedItems creates or deletes sections together with their observations
 * of the hidden property, and layoutSubviews sorts, resizes and places them. Toggles, hidden
 * changes and outside resizes all lead back to layoutSubviews, while m_settingFrame keeps the
 * container's own resize from starting another pass.
 */
#include "Externals/WZFoundation/ExpandableView/WZExpandableContainerView.h"

#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Views/WZKitViewSupport_p.h"

#include <QAbstractScrollArea>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;
using Platform::Rect;

WZExpandableContainerView::WZExpandableContainerView(const Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{ }

WZExpandableContainerView::~WZExpandableContainerView()
{
    if (isInstalled())
        viewWillUninstall();
    // Takes every section down.
    setItems({});
}

void WZExpandableContainerView::setItems(const ItemList &items)
{
    // Items compare by pointer, so an equal list means the same objects in the same order.
    if (items == m_items)
        return;
    // m_items must be replaced before any layout runs, since the sort reads the order from it.
    const ItemList old = std::exchange(m_items, items);
    // Going from [A, B] to [B, C, C] adds [C] and removes [A]; the second check in each loop keeps
    // a repeated item from getting two sections.
    ItemList added;
    ItemList removed;
    for (const auto &item : std::as_const(m_items)) {
        if (!old.contains(item) && !added.contains(item))
            added.append(item);
    }
    for (const auto &item : old) {
        if (!m_items.contains(item) && !removed.contains(item))
            removed.append(item);
    }
    if (added.isEmpty() && removed.isEmpty()) {
        layoutSubviews(); // a new order
        return;
    }
    updatedItemWithAddedItems(added, removed);
}

void WZExpandableContainerView::updatedItemWithAddedItems(const ItemList &added,
                                                          const ItemList &removed)
{
    // Edited as a copy and stored at the end. Until then m_expandableViews can still list deleted
    // views, so nothing in between may start a layout pass.
    QList<WZExpandableView *> views = m_expandableViews;
    for (const auto &item : removed) {
        if (WZCancellablePtr observation = m_hiddenObservations.take(item.get()))
            observation->cancel();
        // Walks backwards so that removeAt does not shift the entries still to be visited.
        for (qsizetype i = views.size() - 1; i >= 0; --i) {
            WZExpandableView *view = views[i];
            if (view->item() != item)
                continue;
            // Cleared first, so the section cannot call back into the container while it is taken
            // down.
            view->setDelegate(nullptr);
            view->removeFromSuperview();
            views.removeAt(i);
            delete view;
        }
    }
    QPointer<WZExpandableContainerView> self(this);
    for (const auto &item : added) {
        m_hiddenObservations.insert(
            item.get(),
            WZBlockObservation::observationWithObject(
                item.get(), u"hidden"_s, WZKeyValueObservingOptionEqualCheck,
                [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
                    // The QPointer turns null when the container is destroyed, so a late
                    // notification does nothing.
                    if (self)
                        self->layoutSubviews();
                }));
        auto *view = new WZExpandableView(Rect(0, 0, bounds().size.width, NewSectionHeight));
        view->setItem(item);
        view->setDelegate(this);
        addSubview(view);
        views.append(view);
    }
    m_expandableViews = views;
    layoutSubviews();
}

void WZExpandableContainerView::updateBounds()
{
    double total = 0;
    for (const WZExpandableView *view : std::as_const(m_expandableViews))
        total += view->preferredHeight();
    double width = bounds().size.width;
    // Inside a scroll area the viewport (its clip view) gives the width.
    if (QWidget *viewport = parentWidget()) {
        // A scroll area's widget is a child of the viewport, so the scroll area itself is the
        // grandparent.
        if (qobject_cast<QAbstractScrollArea *>(viewport->parentWidget()))
            width = viewport->width();
    }
    const Rect frame(this->frame().origin, Platform::Size(width, total));
    if (frame.size == this->frame().size)
        return;
    // No layout pass for this resize: the caller is laying out already.
    m_settingFrame = true;
    setFrame(frame);
    m_settingFrame = false;
}

void WZExpandableContainerView::layoutSubviews()
{
    // A section whose item is not in m_items sorts last; the stable sort keeps such sections in
    // their existing order.
    const auto position = [this](const WZExpandableView *view) {
        const qsizetype index = m_items.indexOf(view->item());
        return index < 0 ? std::numeric_limits<qsizetype>::max() : index;
    };
    std::stable_sort(m_expandableViews.begin(), m_expandableViews.end(),
                     [&](const WZExpandableView *a, const WZExpandableView *b) {
                         return position(a) < position(b);
                     });
    // Must come before bounds() is read, because it can change the width that the sections are
    // given.
    updateBounds();
    const Rect b = bounds();
    double y = b.origin.y;
    // With heights 100, 60 and 40 and the middle one hidden, the sections start at 0, 100 and 100.
    // The container is still 200 high, which leaves 60 blank at the end.
    for (WZExpandableView *view : std::as_const(m_expandableViews)) {
        const bool hidden = view->item() && view->item()->isHidden();
        if (view->isHidden() != hidden)
            view->setHidden(hidden);
        const double height = view->preferredHeight();
        const Rect frame(b.origin.x, y, b.size.width, height);
        WZKitViewSupport::setFrameIfChanged(view, frame);
        if (!hidden)
            y += height;
    }
}

void WZExpandableContainerView::didExpand(WZExpandableView *, bool)
{
    layoutSubviews();
}

void WZExpandableContainerView::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    if (!m_settingFrame)
        layoutSubviews();
}

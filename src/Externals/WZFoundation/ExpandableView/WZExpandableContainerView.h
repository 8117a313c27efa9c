#pragma once

#include "Externals/WZFoundation/ExpandableView/WZExpandableItem.h"
#include "Externals/WZFoundation/ExpandableView/WZExpandableView.h"
#include "Externals/WZFoundation/Observations/WZCancellable.h"
#include "Externals/WZFoundation/Views/WZView.h"

#include <QHash>
#include <QList>

#include <memory>

/*!
    \brief A vertical stack of expandable sections, one per item, in item order, visible ones
    stacked from the top without gaps. Flipped.

    Replacing `items` keeps the sections of the items that stay (a reordered list reorders them
    at the next layout without rebuilding them); a new item gets a new section 100 points high to
    start with, a removed one loses its section. Hiding an item hides its section and closes the
    gap. The container sizes itself to the sum of the sections' preferred heights — hidden
    sections included, so hiding leaves blank space at the end — and to the width of the enclosing
    scroll area's viewport when there is one, so that it can serve as a scroll area's widget.

    The container does not watch the sections' heights: a body that changes its own height needs
    a layout pass (a resize, a toggle, a change of `items` or of an item's `hidden`).

    \note Main thread only.
*/
class WZExpandableContainerView : public WZView, public WZExpandableViewDelegate
{
public:
    using ItemList = QList<std::shared_ptr<WZExpandableItem>>;

    static constexpr double NewSectionHeight = 100;

    explicit WZExpandableContainerView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZExpandableContainerView() override;

    bool isFlipped() const override { return true; }

    QList<WZExpandableView *> expandableViews() const { return m_expandableViews; }
    void setExpandableViews(const QList<WZExpandableView *> &views) { m_expandableViews = views; }
    ItemList items() const { return m_items; }
    void setItems(const ItemList &items);

    void updatedItemWithAddedItems(const ItemList &added, const ItemList &removed);
    void updateBounds();
    void layoutSubviews();
    void didExpand(WZExpandableView *view, bool expanded) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<WZExpandableView *> m_expandableViews; // children
    ItemList m_items;
    QHash<WZExpandableItem *, WZCancellablePtr> m_hiddenObservations;
    bool m_settingFrame = false;
};

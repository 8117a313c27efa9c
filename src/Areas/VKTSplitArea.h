#pragma once

#include "Areas/VKTCompoundArea.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitView.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitViewItem.h"
#include "Platform/Foundation/IndexSet.h"

#include <QPointer>

/*!
    \brief A compound area that lays its children out in the kit's priority split view: side by
    side ("vertical") or stacked. Each child is one split-view item (its limits along the split
    axis, priority and collapsibility) whose view is a container showing the child.

    Its own limits aggregate the uncollapsed children's (plus the dividers); collapse changes are
    reported to the host in child order; pruning lifts the children of a nested split with fewer
    than two children and drops empty compound children while two or more are left, each with
    the host's consent. Saved state adds "CollapsedItems" (child positions) and "Positions" (the
    divider positions); restoring ignores entries that are not finite non-negative numbers and
    applies the positions only when all of them are good and their count matches the dividers.

    "vertical" and "separatorLevel" are read when the view is made.

    \note Main thread.
*/
class VKTSplitArea : public VKTCompoundArea, public WZPrioritySplitViewDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTSplitArea, VKTCompoundArea)

public:
    explicit VKTSplitArea(QObject *parent = nullptr);
    ~VKTSplitArea() override;

    // The split view, loading the view when needed.
    WZPrioritySplitView *splitView();
    bool isVertical() const { return m_vertical; }
    void setVertical(bool vertical) { m_vertical = vertical; }
    quint64 separatorLevel() const { return m_separatorLevel; }
    void setSeparatorLevel(quint64 level) { m_separatorLevel = level; }
    Platform::IndexSet collapsedAreaIndexes() const { return m_collapsedAreaIndexes; }

    void detachArea(VKTArea *area) override;
    void reattachArea(VKTArea *area) override;
    void showArea(VKTArea *area) override;
    void collapseArea(VKTArea *area, bool direction);
    void uncollapseArea(VKTArea *area, bool direction);
    bool isAreaCollapsed(VKTArea *area);
    void pruneUnnecessaryAreas() override;
    QList<VKTArea *> visibleAreas() const override;
    QStringList descriptionComponents() const override;
    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

    void updatedAreas();
    // The item standing for \a area, making the view first; null for an area that has none.
    WZPrioritySplitViewItem *prioritySplitViewItemForArea(VKTArea *area);
    void updateSizes() override;

    void didCollapseItem(WZPrioritySplitView *splitView, WZPrioritySplitViewItem *item) override;
    void didUncollapseItem(WZPrioritySplitView *splitView, WZPrioritySplitViewItem *item) override;
    void didChangePositionOfDividerAtIndex(WZPrioritySplitView *splitView,
                                           qint64 dividerIndex) override;

    // How many times updateSizes() ran; a seam for the tests of the change checks.
    int updateSizesCount() const { return m_updateSizesCount; }

protected:
    void loadView() override;

private:
    void collapseReport();
    void setAreaCollapsed(VKTArea *area, bool collapsed);
    void observeChildrenSizes();
    void observeItems();
    WZPrioritySplitViewItem *existingItemForArea(const VKTArea *area) const;
    double axis(const QSizeF &size) const { return m_vertical ? size.width() : size.height(); }
    double across(const QSizeF &size) const { return m_vertical ? size.height() : size.width(); }

    QPointer<WZPrioritySplitView> m_splitView;
    Platform::IndexSet m_collapsedAreaIndexes;
    quint64 m_separatorLevel = 0;
    bool m_vertical = false;
    int m_updateSizesCount = 0;
};

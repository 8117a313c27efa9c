// VKTSplitArea. Cases: the aggregated limits of three side-by-side children (all shown, one and
// all collapsed, one without maximum), forced and default priority and collapsibility; collapse
// reports; saved state with too few, bad and good "Positions" and a non-collapsible child in
// "CollapsedItems"; what is saved without dividers or children; pruning.

#include "Areas/VKTSplitArea.h"
#include "Areas/AreaTestSupport.h"
#include "Areas/VKTAreaHost.h"
#include "TestSupport/TavrelTest.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Checks how a split area turns its children's limits, priority and collapsibility into its own,
// and how it collapses, saves, restores and prunes them. The fixture puts three leaves with
// different limits into a split area and hands that to a host, whose delegate records collapse
// reports and decides on pruning. Tests change a leaf or call the split area, then read the
// outcome from the split area, its split view or the delegate. Two tests do without the fixture
// and build their own split areas.
constexpr double VKTSplitAreaTestLargest = std::numeric_limits<double>::max();

class SplitAreaTestDelegate : public VKTAreaHostDelegate
{
public:
    void didCollapseArea(VKTAreaHost *, VKTArea *area) override { collapsed << area; }
    void didUncollapseArea(VKTAreaHost *, VKTArea *area) override { uncollapsed << area; }
    // Answers yes unless the area is listed in keep, so with the list empty the delegate never
    // stands in the way of pruning.
    bool shouldPruneArea(VKTAreaHost *, VKTArea *area) override { return !keep.contains(area); }
    QList<VKTArea *> collapsed;
    QList<VKTArea *> uncollapsed;
    QList<VKTArea *> keep;
};

class VKTSplitAreaTest : public ::testing::Test
{
protected:
    // The limits differ per leaf so that a child left out of a sum shows in the result: widths run
    // from 100 to 200 for a, 200 to 400 for b and 300 to 600 for c. The frame width of 900 lies
    // between the two sums with dividers, 602 and 1202.
    void SetUp() override
    {
        split->setVertical(true);
        double width = 100;
        for (AreaTestLeaf *child : { a, b, c }) {
            child->setMinSize(QSizeF(width, 20));
            child->setMaxSize(QSizeF(width * 2, 500));
            child->setCollapsible(true);
            width += 100;
        }
        split->setAreas({ a, b, c });
        split->splitView()->setFrameSize(Platform::Size(900, 300));
        host.setDelegate(&delegate);
        host.setArea(split);
    }
    void TearDown() override
    {
        // The host must let go of the split area before the delete below, or it would be left with
        // a pointer to freed memory.
        host.setArea(nullptr);
        host.setDelegate(nullptr);
        delete split;
    }

    // Declared before the host and so destroyed after it.
    SplitAreaTestDelegate delegate;
    VKTAreaHost host { QRect(0, 0, 900, 300) };
    VKTSplitArea *split = new VKTSplitArea;
    AreaTestLeaf *a = new AreaTestLeaf(u"a"_s);
    AreaTestLeaf *b = new AreaTestLeaf(u"b"_s);
    AreaTestLeaf *c = new AreaTestLeaf(u"c"_s);
};

TEST_F(VKTSplitAreaTest, LimitsSumAlongTheAxisWithTheDividers)
{
    // 100 + 200 + 300 plus two dividers of 1 each. Across the axis nothing is added: the height
    // stays the 20 that the leaves share.
    EXPECT_EQ(split->minSize(), QSizeF(602, 20));
    EXPECT_EQ(split->maxSize(), QSizeF(200 + 400 + 600 + 2, 500));
    split->collapseArea(b, true);
    EXPECT_TRUE(split->isAreaCollapsed(b));
    // Collapsing b takes away its 200 and one divider: 100 + 300 + 1 = 401.
    EXPECT_EQ(split->minSize(), QSizeF(401, 20));
    EXPECT_EQ(split->visibleAreas(), QList<VKTArea *>({ a, c }));

    // A child without a maximum makes the whole split area unlimited along the axis. The sum must
    // stay at the largest double, whatever the other child and the divider add.
    c->setMaxSize(QSizeF(VKTSplitAreaTestLargest, 500));
    EXPECT_EQ(split->maxSize().width(), VKTSplitAreaTestLargest);
    split->collapseArea(a, false);
    split->collapseArea(c, false);
    // With all children collapsed there is nothing left to sum, so the width is fixed at 0 while
    // the height becomes unlimited.
    EXPECT_EQ(split->minSize(), QSizeF(0, 0));
    EXPECT_EQ(split->maxSize(), QSizeF(0, VKTSplitAreaTestLargest));
}

TEST_F(VKTSplitAreaTest, PriorityAndCollapsibilityFromChildrenDefaultsAndForcedValues)
{
    b->setPriorityIndex(VKTPriorityWorkArea);
    EXPECT_EQ(split->priorityIndex(), VKTPriorityWorkArea);
    // A forced priority wins over the one that b still supplies.
    split->setForcePriorityIndex(3);
    EXPECT_EQ(split->priorityIndex(), 3u);

    EXPECT_FALSE(split->isCollapsible()) << "default collapsible is NO";
    // The default gives way to the children: it yields true only while each child is collapsible,
    // and b alone is enough to turn the answer to false.
    split->setDefaultCollapsible(true);
    EXPECT_TRUE(split->isCollapsible());
    b->setCollapsible(false);
    EXPECT_FALSE(split->isCollapsible());
    // b is made collapsible again first, so that the last false can only come from the forced
    // value.
    b->setCollapsible(true);
    split->setForceCollapsible(false);
    EXPECT_FALSE(split->isCollapsible());
}

TEST_F(VKTSplitAreaTest, CollapsingReportsOnceAndShowingUncollapses)
{
    split->collapseArea(a, false);
    // The repeated call changes nothing, so the delegate's list must still hold a single entry.
    split->collapseArea(a, false);
    EXPECT_EQ(delegate.collapsed, QList<VKTArea *>({ a }));
    EXPECT_TRUE(split->collapsedAreaIndexes().containsIndex(0));
    // The request comes from the child, yet it has to reach the split area, which shows the child
    // again and reports it.
    a->makeAreaVisible();
    EXPECT_FALSE(split->isAreaCollapsed(a));
    EXPECT_EQ(delegate.uncollapsed, QList<VKTArea *>({ a }));
}

TEST_F(VKTSplitAreaTest, SavedStateHoldsCollapsedItemsAndPositions)
{
    split->collapseArea(b, true);
    const QVariantMap state = split->stateDataForRestoration().value();
    // Collapsed children are saved by their index among all children, so b is 1.
    EXPECT_EQ(state.value(u"CollapsedItems"_s).toList(), QVariantList({ quint64(1) }));
    // Positions follow the visible layout: with b collapsed, a and c have one divider between
    // them. The areas are saved for all three children, collapsed or not.
    EXPECT_EQ(state.value(u"Positions"_s).toList().size(), 1);
    EXPECT_EQ(state.value(u"Areas"_s).toList().size(), 3);
}

struct SplitPositionsCase
{
    const char *name;
    QVariantList positions;
    bool applied;
};

class VKTSplitAreaPositionsTest : public VKTSplitAreaTest,
                                  public ::testing::WithParamInterface<SplitPositionsCase>
{
};

// Restores only positions and watches the first divider. A list with one bad entry must leave it
// exactly where it was, even if the entry for that divider is good, as in the cases where a later
// value is not finite.
TEST_P(VKTSplitAreaPositionsTest, AllGoodPositionsOrNone)
{
    // The fourth leaf brings the dividers to three, the number of entries in each case but the
    // short one.
    auto *d = new AreaTestLeaf(u"d"_s);
    d->setMinSize(QSizeF(50, 0));
    split->addArea(d);
    split->splitView()->adjustSubviews();
    ASSERT_EQ(split->splitView()->numberOfDividers(), 3);
    const double before = split->splitView()->positionOfDividerAtIndex(0);
    split->restoreStateWithData({ { u"Positions"_s, GetParam().positions } });
    const double after = split->splitView()->positionOfDividerAtIndex(0);
    // Checked on its own because NaN is unequal to everything and would pass the comparison below
    // as a moved divider.
    EXPECT_TRUE(std::isfinite(after));
    if (GetParam().applied)
        EXPECT_NE(after, before);
    else
        EXPECT_EQ(after, before);
}

// The good positions respect the limits in a width of 900 with dividers of 1: a gets 150, b 451 -
// 151 = 300, c 800 - 452 = 348 and d the remaining 99, above its minimum of 50. The text case
// matters because QVariant would convert "150" to a number if asked, so the type has to be
// checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, VKTSplitAreaPositionsTest,
    ::testing::Values(SplitPositionsCase { "Good", { 150.0, 451.0, 800.0 }, true },
                      SplitPositionsCase { "TwoForThree", { 150.0, 451.0 }, false },
                      SplitPositionsCase { "NaN", { 150.0, std::nan(""), 800.0 }, false },
                      SplitPositionsCase { "Infinite", { 150.0, 451.0, HUGE_VAL }, false },
                      SplitPositionsCase { "Negative", { -150.0, 451.0, 800.0 }, false },
                      SplitPositionsCase { "Text", { u"150"_s, 451.0, 800.0 }, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VKTSplitAreaTest, CollapsedItemsSkipWhatCannotCollapseOrIsNoChild)
{
    // Unlike positions, entries are judged one by one: 1 is b, which now refuses, 2 is c and is
    // applied, and the rest name no child. The text "0" would collapse a if it were converted to a
    // number.
    b->setCollapsible(false);
    split->restoreStateWithData(
        { { u"CollapsedItems"_s, QVariantList { 1, 2, 7, -1, 0.5, u"0"_s, std::nan("") } } });
    EXPECT_FALSE(split->isAreaCollapsed(b));
    EXPECT_TRUE(split->isAreaCollapsed(c));
    EXPECT_FALSE(split->isAreaCollapsed(a));
}

TEST(VKTSplitAreaStateTest, NoPositionsWithoutDividersNoCollapsedItemsWithoutChildren)
{
    VKTSplitArea split;
    EXPECT_FALSE(split.stateDataForRestoration()->contains(u"CollapsedItems"_s));
    split.addArea(new AreaTestLeaf);
    split.splitView();
    const QVariantMap state = split.stateDataForRestoration().value();
    // One child is enough for the key to be saved, even though nothing is collapsed, but it makes
    // no divider and so no positions.
    EXPECT_TRUE(state.contains(u"CollapsedItems"_s));
    EXPECT_FALSE(state.contains(u"Positions"_s));
}

TEST_F(VKTSplitAreaTest, PruningLiftsASingleChildAndDropsEmptyCompounds)
{
    auto *inner = new VKTSplitArea;
    auto *grandchild = new AreaTestLeaf(u"grandchild"_s);
    inner->addArea(grandchild);
    auto *empty = new AreaTestCompound(u"empty"_s);
    split->setAreas({ a, inner, empty });
    host.pruneUnnecessaryAreas();
    // The inner split area had one child, which takes its place in the order. The empty compound
    // disappears without a replacement.
    EXPECT_EQ(split->areas(), QList<VKTArea *>({ a, grandchild }));

    auto *kept = new AreaTestCompound(u"kept"_s);
    delegate.keep << kept;
    split->setAreas({ kept, a });
    host.pruneUnnecessaryAreas();
    EXPECT_EQ(split->areas(), QList<VKTArea *>({ kept, a })) << "the host refused";

    // The delegate no longer refuses, so what keeps the empty compound now is the number of
    // children.
    delegate.keep.clear();
    split->setAreas({ kept });
    host.pruneUnnecessaryAreas();
    EXPECT_EQ(split->areas(), QList<VKTArea *>({ kept })) << "fewer than two left";
}

} // namespace

namespace {

TEST(VKTSplitAreaSizesTest, LeafChangeUpdatesEachAncestorOnceAndRepeatsNothing)
{
    VKTSplitArea outer;
    auto *inner = new VKTSplitArea;
    auto *leaf = new AreaTestLeaf;
    inner->addArea(leaf);
    outer.setAreas({ inner, new AreaTestLeaf });
    // The counts are read after the tree is built, so updates caused by building it do not matter.
    // From here a change must climb from the leaf through the inner to the outer split area, with
    // exactly one update in each.
    const int outerBefore = outer.updateSizesCount();
    const int innerBefore = inner->updateSizesCount();
    leaf->setMinSize(QSizeF(40, 10));
    EXPECT_EQ(inner->updateSizesCount(), innerBefore + 1);
    EXPECT_EQ(outer.updateSizesCount(), outerBefore + 1);
    leaf->setMinSize(QSizeF(40, 10));
    EXPECT_EQ(inner->updateSizesCount(), innerBefore + 1) << "no change, no update";
    EXPECT_EQ(outer.updateSizesCount(), outerBefore + 1);
}

} // namespace

// Inserting areas beside a target or into its tabs. Cases: side 3 of an area in a side-by-side
// split, side 0 of the same area, a tab area inserted without a wrapper, side 4 of a root leaf,
// the old tab area left empty; and the refusals that leave the tree as it was: a side outside
// 0 to 4, the target itself, an ancestor of the target, a target in no tree of this host.

#include "Areas/AreaTestSupport.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Calls host.insertArea() on a small tree and compares pointers afterwards, which shows that
// existing areas are moved and not copied. As the tests use it, side 0 puts the area above the
// target, 2 before it, 3 after it and 4 among its tabs. Inserting does not tidy up: an emptied tab
// area stays until pruneUnnecessaryAreas(). The refusal class runs the same tree through a table
// of calls that must change nothing and report one diagnostic each.
class InsertingAreasBySideTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        split->setVertical(true);
        leftTabs->setAreas({ a });
        rightTabs->setAreas({ b });
        split->setAreas({ leftTabs, rightTabs });
        host.setArea(split);
    }
    void TearDown() override
    {
        // Taken before the tree goes: a leaf that was inserted can be destroyed by the next two
        // lines, and the raw member would then dangle while this pointer reads null.
        QPointer<VKTArea> kept(inserted);
        host.setArea(nullptr);
        QCoreApplication::processEvents(); // the let-go tree goes
        if (kept && !kept->parent())
            delete kept.data(); // refused, so never adopted
    }

    VKTAreaHost host { QRect(0, 0, 600, 400) };
    VKTSplitArea *split = new VKTSplitArea;
    VKTTabArea *leftTabs = new VKTTabArea;
    VKTTabArea *rightTabs = new VKTTabArea;
    AreaTestLeaf *a = new AreaTestLeaf(u"a"_s);
    AreaTestLeaf *b = new AreaTestLeaf(u"b"_s);
    AreaTestLeaf *inserted = new AreaTestLeaf(u"inserted"_s);
};

TEST_F(InsertingAreasBySideTest, RightSideInASideBySideSplitAddsATabAreaAfterTheTarget)
{
    host.insertArea(inserted, leftTabs, 3);
    ASSERT_EQ(split->areas().size(), 3);
    EXPECT_EQ(split->areas().at(0), leftTabs);
    auto *wrapper = qobject_cast<VKTTabArea *>(split->areas().at(1));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->areas(), QList<VKTArea *>({ inserted }));
}

TEST_F(InsertingAreasBySideTest, TopSideMakesAStackedSplitInTheTargetsPlace)
{
    // The outer split lies side by side, so a place above the target needs the other orientation.
    // A new split takes index 0, and leftTabs moves down into it as the second child.
    host.insertArea(inserted, leftTabs, 0);
    auto *stacked = qobject_cast<VKTSplitArea *>(split->areas().at(0));
    ASSERT_NE(stacked, nullptr);
    EXPECT_FALSE(stacked->isVertical());
    ASSERT_EQ(stacked->areas().size(), 2);
    EXPECT_EQ(qobject_cast<VKTTabArea *>(stacked->areas().at(0))->areas(),
              QList<VKTArea *>({ inserted }));
    EXPECT_EQ(stacked->areas().at(1), leftTabs);
    EXPECT_EQ(leftTabs->areaHost(), &host);
}

TEST_F(InsertingAreasBySideTest, TabAreaIsInsertedWithoutWrapper)
{
    auto *tabs = new VKTTabArea;
    tabs->addArea(inserted);
    // Side 2 takes the target's own index, 1, and pushes rightTabs to 2.
    host.insertArea(tabs, rightTabs, 2);
    EXPECT_EQ(split->areas(), QList<VKTArea *>({ leftTabs, tabs, rightTabs }));
}

TEST_F(InsertingAreasBySideTest, IntoTheTabsOfARootLeafMakesATabAreaTheRoot)
{
    AreaTestLeaf *root = new AreaTestLeaf(u"root"_s);
    host.setArea(root);
    host.insertArea(inserted, root, 4);
    auto *tabs = qobject_cast<VKTTabArea *>(host.area());
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->areas(), QList<VKTArea *>({ root, inserted }));
    // setArea(root) replaced this split as the root, and TearDown only lets go of the root that is
    // current by then.
    delete split;
}

TEST_F(InsertingAreasBySideTest, OnlyChildLeavesItsTabAreaEmptyUntilPruned)
{
    host.insertArea(a, rightTabs, 4);
    EXPECT_TRUE(leftTabs->areas().isEmpty());
    EXPECT_EQ(rightTabs->areas(), QList<VKTArea *>({ b, a }));
    host.pruneUnnecessaryAreas();
    EXPECT_EQ(split->areas(), QList<VKTArea *>({ rightTabs }));
}

struct InsertRefusalCase
{
    const char *name;
    int area; // 0: leftTabs, 1: a, 2: split, 3: a leaf in no tree
    int target;
    VKTAreaSide side;
};

class InsertingAreasRefusalTest : public InsertingAreasBySideTest,
                                  public ::testing::WithParamInterface<InsertRefusalCase>
{
protected:
    // The host is its QObject parent and frees it, but it is never set as root or added to an
    // area, so it stays outside the tree.
    AreaTestLeaf *outside = new AreaTestLeaf(u"outside"_s, &host);
};

TEST_P(InsertingAreasRefusalTest, NothingChanges)
{
    const QList<VKTArea *> areas { leftTabs, a, split, outside };
    Platform::CapturingDiagnosticsSink sink;
    host.insertArea(areas.at(GetParam().area), areas.at(GetParam().target), GetParam().side);
    EXPECT_EQ(sink.events().size(), 1);
    EXPECT_EQ(host.area(), split);
    EXPECT_EQ(split->areas(), QList<VKTArea *>({ leftTabs, rightTabs }));
    EXPECT_EQ(leftTabs->areas(), QList<VKTArea *>({ a }));
}

// Each row reads as area, target, side. { 1, 0, 5 } moves a next to leftTabs with a side one past
// the last, and quint64(-1) is the largest 64-bit value. { 0, 1, 2 } would put leftTabs beside its
// own child a, and { 2, 1, 4 } the root split into tabs below itself; either would make a cycle.
// The last two rows share one outside target, with side 3 for a place beside it and side 4 for its
// tabs.
INSTANTIATE_TEST_SUITE_P(Cases, InsertingAreasRefusalTest,
                         ::testing::Values(InsertRefusalCase { "SideFive", 1, 0, 5 },
                                           InsertRefusalCase { "HugeSide", 1, 0, quint64(-1) },
                                           InsertRefusalCase { "TheTargetItself", 1, 1, 3 },
                                           InsertRefusalCase { "AnAncestorOfTheTarget", 0, 1, 2 },
                                           InsertRefusalCase { "TheRootIntoItsOwnTabs", 2, 1, 4 },
                                           InsertRefusalCase { "ATargetOutsideTheTree", 1, 3, 3 },
                                           InsertRefusalCase { "IntoTabsOutsideTheTree", 1, 3, 4 }),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

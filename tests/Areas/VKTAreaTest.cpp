// VKTArea: the node of an area tree. Cases: the defaults of a fresh area; the index paths and
// ancestry of a small tree (root with three children, the third holding a grandchild); an area
// without parent; the active area when a host changes and when it moves between two areas whose
// "active" is observed; a press on the area's own view against one a child view took.

#include "Areas/VKTArea.h"
#include "Areas/AreaTestSupport.h"
#include "Areas/VKTAreaHost.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Platform/Foundation/Object.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QMouseEvent>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Exercises area trees built in memory, without a window. The first tests read single areas. One
// fixture then hangs heap-made children under a root that is its own member, and the next puts a
// host above that root. Which area is active is decided through the host, and the areas report it
// back through isActive() and their observers. Tests hide children through the compound's hidden
// set and read from its shownAreas which ones it was asked to show.
constexpr double VKTAreaTestLargest = std::numeric_limits<double>::max();

TEST(VKTAreaTest, FreshAreaHasNoLimitsPriorityOrFlags)
{
    AreaTestLeaf area;
    EXPECT_EQ(area.minSize(), QSizeF(0, 0));
    EXPECT_EQ(area.maxSize(), QSizeF(VKTAreaTestLargest, VKTAreaTestLargest));
    EXPECT_EQ(area.priorityIndex(), VKTPriorityDefault);
    EXPECT_FALSE(area.isCollapsible());
    EXPECT_FALSE(area.isCloseable());
    EXPECT_FALSE(area.isActivatable());
    EXPECT_FALSE(area.isDetached());
    EXPECT_FALSE(area.isActive());
    EXPECT_EQ(VKTPriorityWorkArea, 100u);
}

TEST(VKTAreaTest, AreaWithoutParentIsVisibleAndHasNoPath)
{
    AreaTestLeaf area;
    EXPECT_TRUE(area.isVisible());
    EXPECT_FALSE(area.indexPathForArea().has_value());
    // With no parent there is nobody to ask, so both calls must pass without effect and without
    // throwing.
    area.removeFromParentArea();
    area.makeAreaVisible();
    EXPECT_EQ(area.parentArea(), nullptr);
}

class VKTAreaTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order given here fixes the indices in the expected paths: third is child 2 of the
        // root.
        root.setAreas({ first, second, third });
        third->setAreas({ grandchild });
    }

    AreaTestCompound root;
    AreaTestLeaf *first = new AreaTestLeaf(u"first"_s);
    AreaTestLeaf *second = new AreaTestLeaf(u"second"_s);
    AreaTestCompound *third = new AreaTestCompound(u"third"_s);
    AreaTestLeaf *grandchild = new AreaTestLeaf(u"grandchild"_s);
};

TEST_F(VKTAreaTreeTest, IndexPathsCountFromTheRootsChildren)
{
    EXPECT_EQ(third->indexPathForArea(), VKTIndexPath({ 2 }));
    EXPECT_EQ(grandchild->indexPathForArea(), VKTIndexPath({ 2, 0 }));
    // The root gets no path at all, which callers must tell apart from an empty one.
    EXPECT_FALSE(root.indexPathForArea().has_value());
}

TEST_F(VKTAreaTreeTest, AncestryLeavesOutTheAreaItselfAndItsSiblings)
{
    EXPECT_TRUE(grandchild->hasParentArea(third));
    EXPECT_TRUE(grandchild->hasParentArea(&root));
    EXPECT_FALSE(grandchild->hasParentArea(grandchild));
    EXPECT_FALSE(first->hasParentArea(second));
    EXPECT_THROW(first->hasParentArea(nullptr), Platform::InternalInconsistency);
}

TEST_F(VKTAreaTreeTest, VisibilityAndShowingFollowEveryParentOnTheWay)
{
    third->hidden.insert(grandchild);
    EXPECT_FALSE(grandchild->isVisible());
    root.hidden.insert(third);
    // Leaves the grandchild visible in its own parent, so only the hidden third, one level up, can
    // make it count as hidden.
    third->hidden.clear();
    EXPECT_FALSE(grandchild->isVisible()) << "a hidden ancestor hides the subtree";

    grandchild->makeAreaVisible();
    // Each parent is asked to show its own child on the way up, so the root is asked for third and
    // never for the grandchild.
    EXPECT_EQ(third->shownAreas, QList<VKTArea *>({ grandchild }));
    EXPECT_EQ(root.shownAreas, QList<VKTArea *>({ third }));
    EXPECT_TRUE(grandchild->isVisible());
}

TEST_F(VKTAreaTreeTest, DescriptionListsTheSetValues)
{
    first->setTitle(u"Notes"_s);
    first->setMinSize(QSizeF(10, 20.5));
    first->setCloseable(true);
    const QString text = first->description();
    EXPECT_TRUE(text.startsWith(u"VKTArea: 0x"_s)) << qPrintable(text);
    // The text before this part holds an address, so start and end are compared separately. Flags
    // print as 0 or 1, unset ones included, and an unlimited size prints as the largest double.
    EXPECT_TRUE(text.endsWith(
        u"{identifier=first, title=Notes, minSize={10, 20.5}, "
        "maxSize={1.7976931348623157e+308, 1.7976931348623157e+308}, priority=0, collapsible=0, "
        "closeable=1, activatable=0}"_s))
        << qPrintable(text);
}

class VKTAreaActivationTest : public VKTAreaTreeTest
{
protected:
    void SetUp() override
    {
        // The tree has to be complete before the host receives its root, so the base class's part
        // runs first.
        VKTAreaTreeTest::SetUp();
        first->setActivatable(true);
        grandchild->setActivatable(true);
        host.setArea(&root);
    }
    // The host is destroyed before the root, which is a member of the base class. A host adopts a
    // root without owner, so it must let go of this one while both still exist.
    void TearDown() override { host.setArea(nullptr); }

    VKTAreaHost host { QRect(0, 0, 300, 200) };
};

TEST_F(VKTAreaActivationTest, NewHostClearsTheOldActiveArea)
{
    host.makeAreaActive(grandchild);
    ASSERT_TRUE(grandchild->isActive());
    VKTAreaHost other;
    // Only this one area gets the new host; the old host has to drop its active area even though
    // the rest of the tree stays.
    grandchild->setAreaHost(&other);
    EXPECT_EQ(host.activeArea(), nullptr);
    EXPECT_FALSE(grandchild->isActive());
}

TEST_F(VKTAreaActivationTest, ActiveObserversOfBothAreasAreTold)
{
    host.makeAreaActive(first);
    Platform::Object owner;
    static const int context = 0;
    QStringList told;
    for (VKTArea *area : QList<VKTArea *> { first, grandchild }) {
        // Registered after first became active, so that change is not recorded. The switch below
        // turns first off and the grandchild on, one notice each, and the order between them is
        // left open.
        WZObservations::addObservationWithObject(
            &owner, area, u"active"_s, WZKeyValueObservingOptionEqualCheck,
            [&told, area](auto &, const auto &) { told << area->areaIdentifier(); }, &context);
    }
    host.makeAreaActive(grandchild);
    EXPECT_THAT(told, ::testing::UnorderedElementsAre(u"first"_s, u"grandchild"_s));
    // The callbacks hold a reference to the local list, so they are removed before it goes out of
    // scope.
    WZObservations::removeAllObservationsForContext(&owner, &context);
}

TEST_F(VKTAreaActivationTest, HostRefusesAreasOfOtherTreesAndInactivatableOnes)
{
    AreaTestLeaf stranger;
    stranger.setActivatable(true);
    // The stranger is activatable, so its tree is the reason for the refusal; second is in the
    // right tree and fails only for not being activatable.
    EXPECT_THROW(host.makeAreaActive(&stranger), Platform::InternalInconsistency);
    EXPECT_THROW(host.makeAreaActive(second), Platform::InternalInconsistency);
    EXPECT_EQ(host.activeArea(), nullptr);
}

TEST_F(VKTAreaActivationTest, PressOnTheOwnViewActivatesAndStops)
{
    Platform::View *view = first->view();
    auto *child = new Platform::View(view);
    child->setGeometry(0, 0, 10, 10);
    view->resize(100, 100);

    // A press the child accepts stays the child's.
    child->setAttribute(Qt::WA_NoMousePropagation);
    QMouseEvent onChild(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(child, &onChild);
    EXPECT_EQ(host.activeArea(), nullptr);

    QMouseEvent onView(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(50, 50), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    // A mouse event starts out accepted. Ignoring it first means that the acceptance checked below
    // can only come from handling the press.
    onView.ignore();
    QApplication::sendEvent(view, &onView);
    EXPECT_EQ(host.activeArea(), first);
    EXPECT_TRUE(onView.isAccepted());

    QMouseEvent onInactivatable(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(second->view(), &onInactivatable);
    EXPECT_EQ(host.activeArea(), first);
}

} // namespace

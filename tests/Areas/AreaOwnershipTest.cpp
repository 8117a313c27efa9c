// Who owns what in a live area tree: a window with a host whose root is a side-by-side split of
// two tab areas { a, b } and { c }. Cases: maximised and hover areas when the host goes; a
// maximised tab area taken out of the tree; closing a tab; an area deleted while in the tree;
// remove-then-insert across tab areas; the window closing with a maximised area; a collapsed
// child when its tree goes; another host's root joining a tree.

#include "Areas/AreaTestSupport.h"
#include "Areas/VKTAreaContainerView.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Window.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Ends the life or changes the place of one piece of a shown tree, then reads from QPointers what
// went and what stayed. The fixture waits until the host is installed before a test starts. Areas
// may go by deferred deletion, so tests act first, call endTurn() and only then look for what must
// be gone; what must outlive the host is checked before that call. The last two tests build their
// own trees, one with a collapsed child, one with two hosts and no window.
class OwnershipTestDelegate : public VKTAreaHostDelegate
{
public:
    void didCloseArea(VKTAreaHost *, VKTArea *area) override
    {
        // Reads the identifier through the pointer at the moment of the call, so the host must
        // tell its delegate before the area is destroyed. A null area is noted as a null string.
        closedWhileAlive << (area ? area->areaIdentifier() : QString());
    }
    QStringList closedWhileAlive;
};

class AreaOwnershipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::AnimationContext::setDurationScale(0);
        left->setAreas({ a, b });
        right->setAreas({ c });
        split->setVertical(true);
        split->setAreas({ left, right });
        for (AreaTestLeaf *leaf : { a, b, c }) {
            leaf->setCloseable(true);
            leaf->setActivatable(true);
        }
        window = new Platform::Window;
        host = new VKTAreaHost(QRect(0, 0, 600, 400));
        window->setContentView(host);
        window->resize(600, 400);
        host->setDelegate(&delegate);
        host->setArea(split);
        window->show();
        ASSERT_TRUE(TavrelTest::processEventsUntil([this] { return host && host->isInstalled(); }));
    }
    void TearDown() override
    {
        // A test may already have deleted the host or the window, hence the check here and the
        // delete that does nothing on null. The delegate is a member of the fixture and is
        // unhooked first, so the host's teardown calls nothing on it.
        if (host)
            host->setDelegate(nullptr);
        delete window.data();
        QCoreApplication::processEvents();
    }
    static void endTurn()
    {
        // With no event loop running around it, processEvents() can leave objects queued by
        // deleteLater() waiting, so the deferred deletions are then sent by hand. Otherwise a
        // QPointer could still be set although its object's deletion was queued.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QPointer<Platform::Window> window;
    QPointer<VKTAreaHost> host;
    OwnershipTestDelegate delegate;
    VKTSplitArea *split = new VKTSplitArea;
    VKTTabArea *left = new VKTTabArea;
    VKTTabArea *right = new VKTTabArea;
    AreaTestLeaf *a = new AreaTestLeaf(u"a"_s);
    AreaTestLeaf *b = new AreaTestLeaf(u"b"_s);
    AreaTestLeaf *c = new AreaTestLeaf(u"c"_s);
};

TEST_F(AreaOwnershipTest, HostGoingAwayLeavesTheMaximisedViewToItsArea)
{
    host->didMaximizeArea(left);
    QPointer<Platform::View> view(left->view());
    QPointer<VKTArea> area(left);
    host->setDelegate(nullptr);
    delete host.data();
    // The host is gone but deferred deletions have not been sent yet, so this check and the two
    // after endTurn() bracket the moment at which left takes its view along.
    EXPECT_FALSE(view.isNull()) << "a host never deletes an area's view";
    endTurn();
    EXPECT_TRUE(area.isNull());
    EXPECT_TRUE(view.isNull()) << "it goes with its area";
}

TEST_F(AreaOwnershipTest, HostGoingAwayLeavesTheHoverViewToItsArea)
{
    host->showHoverArea(right, false);
    QPointer<Platform::View> view(right->view());
    host->setDelegate(nullptr);
    delete host.data();
    EXPECT_FALSE(view.isNull()) << "a host never deletes an area's view";
    endTurn();
    EXPECT_TRUE(view.isNull());
}

TEST_F(AreaOwnershipTest, MaximisedAreaTakenOutOfTheTreeLeavesNoViewBehind)
{
    host->didMaximizeArea(left);
    QPointer<Platform::View> view(left->view());
    split->removeArea(left);
    endTurn();
    EXPECT_EQ(host->maximizedArea(), nullptr);
    // Two outcomes pass: the view went with its area, or it lives on but no longer sits directly
    // in the host.
    EXPECT_TRUE(view.isNull() || view->superview() != host.data());
}

TEST_F(AreaOwnershipTest, ClosingDeletesTheChildAfterTheHostIsTold)
{
    QPointer<VKTArea> closed(a);
    left->closeArea(a);
    EXPECT_EQ(delegate.closedWhileAlive, QStringList({ u"a"_s }));
    endTurn();
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(left->areas(), QList<VKTArea *>({ b }));
    EXPECT_EQ(left->selectedArea(), b);
}

TEST_F(AreaOwnershipTest, AreaDeletedInTheTreeLeavesIt)
{
    host->makeAreaActive(b);
    delete b;
    EXPECT_EQ(left->areas(), QList<VKTArea *>({ a }));
    EXPECT_EQ(host->activeArea(), nullptr);
    const QVariantMap state = host->stateDataForRestoration().value();
    EXPECT_TRUE(state.contains(u"Area"_s));
    delete right;
    EXPECT_EQ(split->areas(), QList<VKTArea *>({ left }));
    endTurn();
}

TEST_F(AreaOwnershipTest, RemoveThenInsertKeepsTheArea)
{
    QPointer<VKTArea> moved(b);
    // Side 3 puts b in a new tab area, so the split grows from two children to three. Side 4 then
    // moves b into right's own tabs, which leaves that third tab area empty until the prune. The
    // turn ended after each move would run any deletion queued for b when it left its old parent.
    host->insertArea(b, right, 3);
    endTurn();
    ASSERT_FALSE(moved.isNull());
    EXPECT_EQ(split->areas().size(), 3);
    host->insertArea(b, right, 4);
    host->pruneUnnecessaryAreas();
    endTurn();
    ASSERT_FALSE(moved.isNull());
    EXPECT_EQ(right->areas(), QList<VKTArea *>({ c, b }));
    right->showArea(b);
    EXPECT_EQ(b->view()->superview(), right->containerView());
}

TEST_F(AreaOwnershipTest, WindowClosingWithAMaximisedAreaTearsDownCleanly)
{
    host->didMaximizeArea(right);
    host->showHoverArea(left, true);
    host->setDelegate(nullptr);
    delete window.data();
    endTurn();
    EXPECT_TRUE(host.isNull());
}

} // namespace

namespace {

TEST(AreaOwnershipSplitTest, CollapsedChildsViewGoesWithItsArea)
{
    auto *split = new VKTSplitArea;
    auto *shown = new AreaTestLeaf(u"shown"_s);
    auto *collapsed = new AreaTestLeaf(u"collapsed"_s);
    collapsed->setCollapsible(true);
    split->setAreas({ shown, collapsed });
    auto *window = new Platform::Window;
    auto *host = new VKTAreaHost(QRect(0, 0, 400, 300));
    window->setContentView(host);
    window->resize(400, 300);
    host->setArea(split);
    window->show();
    ASSERT_TRUE(TavrelTest::processEventsUntil([host] { return host->isInstalled(); }));
    // Both views are noted before the collapse, while the child's view still has its superview. A
    // null container here would let the last check pass without testing anything.
    QPointer<Platform::View> view(collapsed->view());
    QPointer<Platform::View> container(view->superview());
    ASSERT_FALSE(container.isNull());
    split->collapseArea(collapsed, true);
    ASSERT_TRUE(split->isAreaCollapsed(collapsed));
    QPointer<VKTArea> area(collapsed);
    delete window;
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.isNull());
    EXPECT_TRUE(view.isNull());
    EXPECT_TRUE(container.isNull());
}

} // namespace

namespace {

TEST(AreaOwnershipRootTest, AnotherHostsRootJoiningATreeLeavesThatHost)
{
    VKTAreaHost first(QRect(0, 0, 300, 200));
    VKTAreaHost second(QRect(0, 0, 300, 200));
    auto *tabs = new VKTTabArea;
    tabs->addArea(new AreaTestLeaf(u"x"_s));
    first.setArea(tabs);
    auto *split = new VKTSplitArea;
    split->addArea(new AreaTestLeaf(u"y"_s));
    second.setArea(split);
    QPointer<VKTArea> moved(tabs);
    split->addArea(tabs);
    QCoreApplication::processEvents();
    ASSERT_FALSE(moved.isNull());
    EXPECT_EQ(first.area(), nullptr) << "no host keeps an area of another tree as its root";
    EXPECT_FALSE(first.stateDataForRestoration()->contains(u"Area"_s));
    EXPECT_EQ(tabs->areaHost(), &second);
    EXPECT_EQ(tabs->parent(), split);
    // The host is on the stack and outlives the split, so it lets go of its root first. Deleting
    // at once works even if a deferred deletion is queued, because a QObject's destructor drops
    // its posted events.
    second.setArea(nullptr);
    delete split;
}

} // namespace

// VKTAreaHost. Cases: the root shown by one host at a time and the ownership of a root without
// owner; activation with a focused editor that refuses to let go; following the focus (another
// host's area, the nearest activatable area on the chain); the saved "ActiveArea" and bad values
// of it; maximising; the hover area (its frame and decorations, the width of one out of its
// parent's view, a sheet, the skip line, leaving and coming back, a second hover area); the
// delegate's defaults.

#include "Areas/VKTAreaHost.h"
#include "Areas/AreaTestSupport.h"
#include "Areas/VKTAreaContainerView.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "InterfaceUI/VKTGradientView.h"
#include "InterfaceUI/VKTWindowNotifications.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "TestSupport/TavrelTest.h"

#include <memory>

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// A focusable view; refuses to give up the focus while "editing".
class AreaHostTestEditor : public Platform::View
{
public:
    bool acceptsFirstResponder() const override { return true; }
    // The answer follows the flag at the moment of asking, so a test takes the focus first and
    // sets the flag afterwards to pin it.
    bool resignFirstResponder() override { return !editing; }
    bool editing = false;
};

// Keeps the calls in order of arrival, so a test can also see that a refused or repeated step
// reported nothing. The yes-or-no questions are not overridden here and get the base class's
// answers.
class AreaHostTestDelegate : public VKTAreaHostDelegate
{
public:
    void didMakeAreaActive(VKTAreaHost *, VKTArea *area) override { activated << area; }
    void areaHostDidShowHoverArea(VKTAreaHost *, bool left) override { shown << left; }
    void areaHostDidHideHoverArea(VKTAreaHost *, bool left) override { hidden << left; }
    QList<VKTArea *> activated;
    QList<bool> shown;
    QList<bool> hidden;
};

// A window with a host whose root holds two compounds of two leaves each:
// root { left { a, b }, right { c, d } }.
class VKTAreaHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With a scale of 0 animations take no time, so frames and hover state can be read
        // straight after the call that changes them.
        Platform::AnimationContext::setDurationScale(0);
        left->setAreas({ a, b });
        right->setAreas({ c, d });
        root->setAreas({ left, right });
        for (VKTArea *area : { a, b, c, d })
            area->setActivatable(true);
        host = new VKTAreaHost(QRect(0, 0, 400, 300));
        window.setContentView(host);
        window.resize(400, 300);
        window.show();
        host->setDelegate(&delegate);
        host->setArea(root);
        // Installation is waited for by running events; the tests then count on the root's view
        // already being in the container.
        ASSERT_TRUE(TavrelTest::processEventsUntil([this] { return host->isInstalled(); }));
    }
    // Members are destroyed in reverse order, so the delegate goes before the window that shows
    // the host. Clearing it here keeps the host from calling a dead object.
    void TearDown() override { host->setDelegate(nullptr); }

    void postFocus(Platform::Responder *responder)
    {
        // Posts the notification by hand and leaves the real focus alone, so a test can name any
        // responder, even one that is not in this window.
        Platform::NotificationCenter::defaultCenter().post(
            VKTWindowDidMakeFirstResponderNotification, &window,
            { { VKTWindowFirstResponderKey,
                QVariant::fromValue<QObject *>(responder->responderObject()) } });
    }
    // Puts \a area's view into \a parent's view, as a layout would.
    static void nest(VKTArea *area, VKTArea *parent)
    {
        parent->view()->addSubview(area->view());
        area->view()->setFrame(Platform::Rect(0, 0, 100, 100));
    }

    Platform::Window window;
    VKTAreaHost *host = nullptr;
    AreaHostTestDelegate delegate;
    // Made without an owner on purpose: setArea() then adopts the root, and the first test below
    // depends on that.
    AreaTestCompound *root = new AreaTestCompound(u"root"_s);
    AreaTestCompound *left = new AreaTestCompound(u"left"_s);
    AreaTestCompound *right = new AreaTestCompound(u"right"_s);
    AreaTestLeaf *a = new AreaTestLeaf(u"a"_s);
    AreaTestLeaf *b = new AreaTestLeaf(u"b"_s);
    AreaTestLeaf *c = new AreaTestLeaf(u"c"_s);
    AreaTestLeaf *d = new AreaTestLeaf(u"d"_s);
};

TEST_F(VKTAreaHostTest, RootIsShownInTheContainerAndTheTreeHasTheHost)
{
    EXPECT_EQ(host->containerView()->area(), root);
    EXPECT_EQ(root->view()->superview(), host->containerView());
    EXPECT_EQ(d->areaHost(), host);
    EXPECT_EQ(root->parent(), host) << "a root without owner is adopted";

    VKTAreaHost second(QRect(0, 0, 10, 10));
    // Nothing is called on the first host: showing the root elsewhere must be enough to empty it
    // and to change the host seen by a leaf two levels down.
    second.setArea(root);
    EXPECT_EQ(host->area(), nullptr);
    EXPECT_EQ(d->areaHost(), &second);
    second.setArea(nullptr);
    EXPECT_EQ(d->areaHost(), nullptr);
    // The root is still alive at this point, so the guarded pointer can be taken. It turns null
    // once the next events destroy the root, after which the fixture's area pointers must not be
    // used.
    QPointer<VKTArea> released(root);
    QCoreApplication::processEvents();
    EXPECT_TRUE(released.isNull()) << "let go by its owner, it goes at the end of the turn";
}

TEST_F(VKTAreaHostTest, RootWithAnOwnerStaysWithIt)
{
    QObject owner;
    auto *pane = new AreaTestLeaf(u"pane"_s, &owner);
    host->setArea(pane);
    host->setArea(nullptr);
    // Runs events so that a deferred deletion would take place now; reading the pane afterwards
    // then shows that it outlived its time in the host.
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->parent(), &owner);
    EXPECT_EQ(pane->view()->parentWidget(), nullptr) << "the view goes back to its area";
}

TEST_F(VKTAreaHostTest, RefusedResignationKeepsTheOldArea)
{
    nest(a, left);
    auto *editor = new AreaHostTestEditor;
    a->view()->addSubview(editor);
    host->makeAreaActive(a);
    ASSERT_TRUE(window.makeFirstResponder(editor));
    // Set only after the editor has the focus. From here the window cannot take the focus away,
    // and making another area active depends on that.
    editor->editing = true;
    host->makeAreaActive(c);
    EXPECT_EQ(host->activeArea(), a);
    editor->editing = false;
    host->makeAreaActive(c);
    EXPECT_EQ(host->activeArea(), c);
    // The refused attempt left no entry: c appears once, for the second call, although it was
    // asked for twice.
    EXPECT_EQ(delegate.activated, QList<VKTArea *>({ a, c }));
}

TEST_F(VKTAreaHostTest, FocusInAnotherHostsTreeIsIgnored)
{
    host->makeAreaActive(b);
    VKTAreaHost other;
    AreaTestLeaf stranger;
    stranger.setActivatable(true);
    other.setArea(&stranger);
    // The notification names this host's own window, so only the responder's place in another tree
    // can tell the host to ignore it.
    postFocus(&stranger);
    EXPECT_EQ(host->activeArea(), b);
    // Locals are destroyed in reverse order, so stranger would go while the other host still
    // showed it; it is taken out first.
    other.setArea(nullptr);
}

TEST_F(VKTAreaHostTest, FocusActivatesTheNearestActivatableAreaOnTheChain)
{
    // Builds the chain editor, a, left, root through the views; without the nesting the walk up
    // from the editor would not get beyond a.
    nest(left, root);
    nest(a, left);
    auto *editor = new AreaHostTestEditor;
    a->view()->addSubview(editor);
    // SetUp made the leaves activatable and left the compounds as they were. Turning this round
    // makes the walk pass over a and stop at left.
    a->setActivatable(false);
    left->setActivatable(true);
    postFocus(editor);
    EXPECT_EQ(host->activeArea(), left);

    left->setActivatable(false);
    host->makeAreaActive(c);
    postFocus(editor);
    // The root was not made activatable either, so the walk finds no candidate. Keeping c shows
    // that this case does not clear the active area.
    EXPECT_EQ(host->activeArea(), c) << "no activatable area on the chain: the active area stays";
}

TEST_F(VKTAreaHostTest, ActiveAreaRoundTripsThroughTheSavedState)
{
    host->makeAreaActive(b);
    const QVariantMap state = host->stateDataForRestoration().value();
    // The path counts from the root's children: left is child 0 of the root and b is child 1 of
    // left, giving "0,1".
    EXPECT_EQ(state.value(u"ActiveArea"_s), QVariant(u"0,1"_s));
    EXPECT_TRUE(state.value(u"Area"_s).toMap().contains(u"Areas"_s));

    host->makeAreaActive(nullptr);
    // Hiding b and clearing the active area beforehand gives the restore two things to do, so
    // neither result can be left over from before.
    left->hidden.insert(b);
    host->restoreStateWithData(state);
    EXPECT_EQ(host->activeArea(), b);
    EXPECT_TRUE(b->isVisible()) << "made visible first";
}

class VKTAreaHostActiveAreaTextTest : public VKTAreaHostTest,
                                      public ::testing::WithParamInterface<const char *>
{
};

TEST_P(VKTAreaHostActiveAreaTextTest, BadPathsChangeNothing)
{
    // Starts from an active area that no path in the table names, so a path wrongly accepted and a
    // path that clears the active area would both be noticed.
    host->makeAreaActive(d);
    host->restoreStateWithData({ { u"ActiveArea"_s, QString::fromUtf8(GetParam()) } });
    EXPECT_EQ(host->activeArea(), d);
}

// Some values fail as text, others only against the tree. "5" is a proper number, but the root has
// two children. "0,0,0" passes through the leaf a, which has none. "0,1x" and "0, 1" would name b
// if the extra character were overlooked, so the whole text has to match.
INSTANTIATE_TEST_SUITE_P(Cases, VKTAreaHostActiveAreaTextTest,
                         ::testing::Values("0,,1", "-1", "99999999999", "a", "0,1x", "", "5",
                                           "0,0,0", "0, 1"));

TEST_F(VKTAreaHostTest, ActiveAreaOfTheWrongKindIsIgnored)
{
    host->makeAreaActive(d);
    // The list holds the numbers that would lead to b, yet the saved form is text. The second
    // entry is text where a dictionary belongs, and restoring has to get past both.
    host->restoreStateWithData(
        { { u"ActiveArea"_s, QVariantList { 0, 1 } }, { u"Area"_s, u"not a dictionary"_s } });
    EXPECT_EQ(host->activeArea(), d);
}

TEST_F(VKTAreaHostTest, MaximisingDetachesAndMinimisingReattaches)
{
    host->didMaximizeArea(c);
    EXPECT_TRUE(host->isMaximizedArea(c));
    EXPECT_TRUE(c->isDetached());
    // A maximised area's view sits directly in the host, not in the container, and covers the
    // whole host.
    EXPECT_EQ(c->view()->superview(), host);
    EXPECT_EQ(c->view()->geometry(), host->rect());
    host->didMaximizeArea(d);
    EXPECT_FALSE(c->isDetached()) << "the previous one is taken back";
    // By now c has been taken back in favour of d, so minimising it breaks the precondition that
    // the area is the maximised one.
    EXPECT_THROW(host->didMinimizeArea(c), Platform::InternalInconsistency);
    host->didMinimizeArea(d);
    EXPECT_EQ(host->maximizedArea(), nullptr);
    EXPECT_FALSE(d->isDetached());
}

TEST_F(VKTAreaHostTest, HoverAreaLiesAtItsEdgeWithSeparatorAndShadow)
{
    nest(d, right);
    d->view()->setFrame(Platform::Rect(0, 0, 120, 50));
    host->showHoverArea(d, false);
    EXPECT_EQ(host->hoverArea(), d);
    EXPECT_TRUE(d->isDetached());
    // Only the width comes from the old frame; the height is the host's. At the right edge x is
    // 400 - 120 = 280, the separator takes the column before it at 279, and the shadow runs from
    // 270 up to 280, over that same column.
    EXPECT_EQ(d->view()->geometry(), QRect(280, 0, 120, 300));
    EXPECT_EQ(host->hoverSeparator()->geometry(), QRect(279, 0, 1, 300));
    EXPECT_EQ(host->hoverShadowView()->geometry(), QRect(270, 0, 10, 300));
    EXPECT_EQ(host->hoverShadowView()->angle(), 180);
    ASSERT_NE(host->hoverTrackingArea(), nullptr);
    EXPECT_EQ(delegate.shown, QList<bool>({ false }));

    host->resize(500, 300);
    // The position is worked out again from the new width: 500 - 120 = 380.
    EXPECT_EQ(d->view()->geometry(), QRect(380, 0, 120, 300)) << "it keeps to its edge";
}

// A collapsed child of a split is out of the split's view, with the frame it had there.
TEST_F(VKTAreaHostTest, AHoverAreaOutOfItsParentsViewShowsAtItsOwnWidth)
{
    d->view()->setFrame(Platform::Rect(0, 0, 120, 50));
    ASSERT_EQ(d->view()->superview(), nullptr);
    host->showHoverArea(d, true);
    EXPECT_EQ(d->view()->geometry(), QRect(0, 0, 120, 300));
    // At the left edge the order is mirrored: the view covers 0 to 119 and the separator follows
    // at 120.
    EXPECT_EQ(host->hoverSeparator()->geometry(), QRect(120, 0, 1, 300));
}

TEST_F(VKTAreaHostTest, SecondHoverAreaReturnsTheFirst)
{
    host->showHoverArea(a, true);
    host->showHoverArea(c, false);
    EXPECT_FALSE(a->isDetached());
    EXPECT_EQ(host->hoverArea(), c);
    // One entry, true for the left edge where a was shown; c is still up and has reported no
    // hiding.
    EXPECT_EQ(delegate.hidden, QList<bool>({ true }));
}

TEST_F(VKTAreaHostTest, HidingAnotherAreaLogsTheSkipLineAndASheetKeepsIt)
{
    host->showHoverArea(a, true);
    {
        // The sink lives in its own block so that it captures just the one refused call. The
        // messages hold addresses, which is why only their fixed parts are compared.
        Platform::CapturingDiagnosticsSink sink;
        host->hideHoverArea(b, false);
        EXPECT_EQ(host->hoverArea(), a);
        ASSERT_EQ(sink.lines().size(), 1);
        EXPECT_TRUE(sink.lines().at(0).message.startsWith(u"Skip area VKTArea: 0x"_s));
        EXPECT_TRUE(sink.lines().at(0).message.contains(u" is not the hover area VKTArea: 0x"_s));
    }
    // An ended sheet is a window of its own again: the test keeps it.
    auto sheet = std::make_unique<Platform::Window>();
    window.beginSheet(sheet.get());
    host->hideHoverArea(a, false);
    EXPECT_EQ(host->hoverArea(), a) << "the hover area stays while a sheet is up";
    window.endSheet(sheet.get());
    // The same call as before the sheet ended now succeeds, so the sheet alone was holding the
    // area.
    host->hideHoverArea(a, false);
    EXPECT_EQ(host->hoverArea(), nullptr);
    EXPECT_FALSE(a->isDetached());
    EXPECT_EQ(host->hoverSeparator(), nullptr);
    EXPECT_EQ(host->hoverTrackingArea(), nullptr);
}

TEST_F(VKTAreaHostTest, LeavingSchedulesTheHideAndComingBackCancelsIt)
{
    host->showHoverArea(a, true);
    // With true the hide is only scheduled and the area stays up; false, as in the tests around
    // this one, hides without waiting.
    host->hideHoverArea(a, true);
    WZDelayedInvocation *hide = host->hideHoverInvocation();
    ASSERT_NE(hide, nullptr);
    EXPECT_TRUE(hide->isPending());
    EXPECT_EQ(hide->name(), u"VKTAreaHost hideHoverInvocation"_s);
    EXPECT_EQ(hide->delay(), VKTAreaHost::HoverHideDelay);
    host->showHoverArea(a, true); // the mouse came back over it: the hide is cancelled
    // The host is asked for the invocation again instead of using the earlier pointer, which may
    // no longer be the current one.
    EXPECT_FALSE(host->hideHoverInvocation()->isPending());

    host->hideHoverArea(a, true);
    // Fires the invocation directly, so the test does not have to wait for the delay to run out.
    host->hideHoverInvocation()->invoke(); // a second later
    EXPECT_EQ(host->hoverArea(), nullptr);
}

TEST_F(VKTAreaHostTest, FocusedHoverAreaStays)
{
    auto *editor = new AreaHostTestEditor;
    a->view()->addSubview(editor);
    // The area has to be shown before the focus is taken: its view was not nested in the window,
    // so until now the editor was in no window either.
    host->showHoverArea(a, true);
    ASSERT_TRUE(window.makeFirstResponder(editor));
    host->hideHoverArea(a, false);
    EXPECT_EQ(host->hoverArea(), a);
}

TEST_F(VKTAreaHostTest, QuestionsAnswerYesWithoutDelegateAnswers)
{
    EXPECT_TRUE(host->shouldCloseArea(a));
    EXPECT_TRUE(host->shouldPruneArea(a));
    EXPECT_TRUE(host->shouldDragAreaToLeaveTabArea(a, left));
    EXPECT_TRUE(host->shouldDuplicateArea(a, 3));
    // The answers above came from the delegate's base class. Without any delegate the host must
    // say yes by itself.
    host->setDelegate(nullptr);
    EXPECT_TRUE(host->shouldMaximizeArea(a));
    // The rect has a height but a width of 0, and the call throws instead of quietly doing
    // nothing.
    EXPECT_THROW(host->moveAreaToNewWindow(a, Platform::Rect(0, 0, 0, 10)),
                 Platform::InternalInconsistency);
}

TEST_F(VKTAreaHostTest, WalkStartsAtTheRootAndStopsWhenAsked)
{
    QStringList walked;
    host->enumerateAreaWithOptions(0, [&walked](VKTArea *area, bool *stop) {
        walked << area->areaIdentifier();
        *stop = area->areaIdentifier() == u"b"_s;
    });
    // Parents come before their children, and the first branch is finished before the next begins.
    // The stop set at b ends the whole walk, not just its level, so right, c and d are missing.
    EXPECT_EQ(walked, QStringList({ u"root"_s, u"left"_s, u"a"_s, u"b"_s }));
}

} // namespace

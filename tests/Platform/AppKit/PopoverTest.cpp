// Popovers. The close rules are a table of behaviour against where the user acts (a press in
// the popover, in the positioning view's window, in another window, Escape), since a wrong rule
// either loses the user's edits or leaves a popover that cannot be dismissed. The other cases:
// a delegate's refusal, the order of the will/did calls, the content view surviving the close
// to be shown again, a positioning view that goes, and placement on the screen (the preferred
// side, the opposite side without room, and minimum y of an unflipped view below the anchor).

#include "Platform/AppKit/Popover.h"

#include "AppKitFixtures.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Drives a popover with synthetic mouse and key events and compares whether it is still shown with
// what its delegate was told. The recording delegate logs each call by name and answers the close
// question with allowClose, so tests can check how often it was asked and in what order.
// PopoverFixture supplies a positioning window, a second window and the content, and is joined to
// a GoogleTest base by the close rules and by the single tests. Placement is tested apart from all
// this, as a calculation on rectangles.
class RecordingPopoverDelegate : public PopoverDelegate
{
public:
    bool popoverShouldClose(Popover &) override
    {
        log.append(u"shouldClose"_s);
        return allowClose;
    }
    void popoverWillShow(Popover &) override { log.append(u"willShow"_s); }
    void popoverDidShow(Popover &) override { log.append(u"didShow"_s); }
    void popoverWillClose(Popover &) override { log.append(u"willClose"_s); }
    void popoverDidClose(Popover &) override { log.append(u"didClose"_s); }
    bool allowClose = true;
    QStringList log;
};

// Does not derive from testing::Test, so it can be combined with TestWithParam as well as with
// Test. Deriving here would give the parameterized class two Test bases.
class PopoverFixture
{
protected:
    PopoverFixture()
    {
        window.resize(300, 200);
        window.move(100, 100);
        anchor = new QWidget(&window);
        anchor->setGeometry(10, 10, 40, 20);
        window.show();
        other.resize(100, 100);
        other.move(500, 100);
        other.show();
        auto *view = new View;
        view->setFrameSize(Size(120, 60));
        controller.setView(view);
        popover.setContentViewController(&controller);
        popover.setDelegate(&delegate);
        // The tests read isShown and the delegate's log right after showing or closing, with no
        // wait for an animation to end.
        popover.setAnimates(false);
    }
    void show() { popover.showRelativeToRect(Rect(), anchor, RectEdge::MaxX); }
    // sendEvent delivers at once, through the application's event filters first, and does not take
    // over the event, so it can live on the stack. The press carries both the local and the global
    // position.
    static void press(QWidget *widget)
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(1, 1),
                          widget->mapToGlobal(QPointF(1, 1)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
        QCoreApplication::processEvents(); // one decision per press
    }
    // Unlike press, this runs no event loop afterwards, so Escape has to take effect while the key
    // event is being delivered.
    static void escape(QWidget *widget)
    {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    // Members are destroyed in reverse order. The popover goes first, while its delegate,
    // controller and windows still exist, and the application scope goes last, after every widget.
    // Keep this order when adding members.
    AppKitTest::ApplicationScope scope;
    QWidget window;
    // A child of window, which deletes it. A test that deletes it earlier sets the pointer to
    // null.
    QWidget *anchor = nullptr;
    QWidget other;
    ViewController controller;
    RecordingPopoverDelegate delegate;
    Popover popover;
};

enum class Action { PressInside, PressInPositioningWindow, PressInOtherWindow, Escape };

struct CloseCase
{
    const char *name;
    PopoverBehavior behavior;
    Action action;
    bool closes;
};

class PopoverCloseRules : public PopoverFixture, public ::testing::TestWithParam<CloseCase>
{
};

TEST_P(PopoverCloseRules, ClosesOnlyWhereTheBehaviourSays)
{
    const CloseCase &c = GetParam();
    popover.setBehavior(c.behavior);
    show();
    // Without this stop, a popover that never opened would pass every row that expects it to
    // close.
    ASSERT_TRUE(popover.isShown());
    QWidget *content = controller.view();
    switch (c.action) {
    case Action::PressInside:
        press(content);
        break;
    case Action::PressInPositioningWindow:
        press(anchor);
        break;
    case Action::PressInOtherWindow:
        press(&other);
        break;
    case Action::Escape:
        escape(content);
        break;
    }
    EXPECT_EQ(popover.isShown(), !c.closes);
    // Zero calls show that the action was not treated as a reason to close at all, which differs
    // from a delegate that refuses. Exactly one call also catches a press that is handled twice.
    EXPECT_EQ(delegate.log.count(u"shouldClose"_s), c.closes ? 1 : 0);
}

// Semitransient differs from Transient in one row: a press in another window leaves it open.
// ApplicationDefined stays open for the press and for Escape alike.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopoverCloseRules,
    ::testing::Values(
        CloseCase { "TransientPressInside", PopoverBehavior::Transient, Action::PressInside,
                    false },
        CloseCase { "TransientPressInPositioningWindow", PopoverBehavior::Transient,
                    Action::PressInPositioningWindow, true },
        CloseCase { "TransientPressInOtherWindow", PopoverBehavior::Transient,
                    Action::PressInOtherWindow, true },
        CloseCase { "TransientEscape", PopoverBehavior::Transient, Action::Escape, true },
        CloseCase { "SemitransientPressInPositioningWindow", PopoverBehavior::Semitransient,
                    Action::PressInPositioningWindow, true },
        CloseCase { "SemitransientPressInOtherWindow", PopoverBehavior::Semitransient,
                    Action::PressInOtherWindow, false },
        CloseCase { "SemitransientEscape", PopoverBehavior::Semitransient, Action::Escape, true },
        CloseCase { "ApplicationDefinedPress", PopoverBehavior::ApplicationDefined,
                    Action::PressInPositioningWindow, false },
        CloseCase { "ApplicationDefinedEscape", PopoverBehavior::ApplicationDefined, Action::Escape,
                    false }),
    [](const auto &info) { return std::string(info.param.name); });

class PopoverTest : public PopoverFixture, public ::testing::Test
{
};

TEST_F(PopoverTest, RefusalKeepsItOpenAndCloseDoesNotAsk)
{
    popover.setBehavior(PopoverBehavior::Transient);
    delegate.allowClose = false;
    show();
    press(anchor);
    popover.performClose();
    EXPECT_TRUE(popover.isShown());
    // The press asked once and performClose asked again, and both were refused. The plain close
    // below goes through while the delegate still refuses, and the count stays at 2.
    EXPECT_EQ(delegate.log.count(u"shouldClose"_s), 2);
    popover.close();
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(delegate.log.count(u"shouldClose"_s), 2);
}

TEST_F(PopoverTest, CallsComeInOrderAndContentSurvivesToBeShownAgain)
{
    QStringList signals;
    // Ends the connections when the test returns. The popover is a fixture member, outlives these
    // locals and is still shown at the end, so a late signal could otherwise append to a destroyed
    // list. The context is declared after signals so that it goes first.
    QObject context;
    QObject::connect(&popover, &Popover::didShow, &context, [&] { signals.append(u"didShow"_s); });
    QObject::connect(&popover, &Popover::didClose, &context,
                     [&] { signals.append(u"didClose"_s); });
    show();
    show(); // moves, does not show twice
    // QPointer turns null when its object is deleted, which is how the test later tells the
    // surviving content from the window that is gone.
    QPointer<View> content = controller.view();
    EXPECT_EQ(content->window(), popover.popoverWindow());
    QPointer<Window> shownIn = popover.popoverWindow();
    popover.performClose();
    EXPECT_EQ(delegate.log,
              (QStringList { u"willShow"_s, u"didShow"_s, u"shouldClose"_s, u"willClose"_s,
                             u"didClose"_s }));
    EXPECT_EQ(signals, (QStringList { u"didShow"_s, u"didClose"_s }));
    // Objects given to deleteLater are freed only when their DeferredDelete event is delivered. An
    // ordinary processEvents call may leave that event waiting, so it is sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shownIn.isNull());
    ASSERT_FALSE(content.isNull());
    // The content must have been taken out of the window before the window was deleted, since a
    // QWidget deletes its children.
    EXPECT_EQ(content->parentWidget(), nullptr);
    show();
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(content->window(), popover.popoverWindow());
}

TEST_F(PopoverTest, ClosesWithoutAskingWhenThePositioningViewGoes)
{
    show();
    // No events are processed after this, so the popover has to notice the destruction and finish
    // closing before delete returns.
    delete anchor;
    anchor = nullptr;
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(delegate.log.count(u"shouldClose"_s), 0);
    EXPECT_EQ(delegate.log.last(), u"didClose"_s);
}

TEST_F(PopoverTest, MinimumYOfAnUnflippedViewOpensBelowTheRectangle)
{
    auto *view = new View(&window);
    view->setFrame(Rect(0, 0, 300, 200));
    // The window is already visible, and a child added to a visible window stays hidden until it
    // is shown itself.
    view->show();
    popover.showRelativeToRect(Rect(100, 100, 20, 10), view, RectEdge::MinY);
    ASSERT_TRUE(popover.isShown());
    // (100, 100) to (120, 110) from the bottom is y 90 to 100 from the top of the view.
    const QPoint anchorBottom = view->mapToGlobal(QPoint(0, 100));
    EXPECT_EQ(popover.popoverWindow()->geometry().top(), anchorBottom.y());
}

struct PlacementCase
{
    const char *name;
    QRect anchor;
    ScreenSide side;
    QRect expected;
};

class PopoverPlacement : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(PopoverPlacement, OpensOnTheSideWithRoom)
{
    const PlacementCase &c = GetParam();
    // The screen rectangle is passed in, so the results do not depend on the display the tests run
    // on.
    EXPECT_EQ(Popover::frameForAnchor(c.anchor, QSize(100, 50), c.side, QRect(0, 0, 800, 600)),
              c.expected);
}

// With room, x is 100 + 40 = 140 and y is centred at 100 + (20 - 50) / 2 = 85. At x 720 the right
// side would end at 860, past 800, so it goes to 720 - 100 = 620. Below 570 it would end at 640,
// past 600, so it goes up to 520. At the corner, the centred y of -15 is moved to 0. In the last
// row left would start at -100 and right would end at 880, so the preferred left side is kept and
// x is moved to 0.
INSTANTIATE_TEST_SUITE_P(Cases, PopoverPlacement,
                         ::testing::Values(PlacementCase { "RightWithRoom",
                                                           { 100, 100, 40, 20 },
                                                           ScreenSide::Right,
                                                           { 140, 85, 100, 50 } },
                                           PlacementCase { "RightWithoutRoomGoesLeft",
                                                           { 720, 100, 40, 20 },
                                                           ScreenSide::Right,
                                                           { 620, 85, 100, 50 } },
                                           PlacementCase { "BottomWithoutRoomGoesUp",
                                                           { 100, 570, 40, 20 },
                                                           ScreenSide::Bottom,
                                                           { 70, 520, 100, 50 } },
                                           PlacementCase { "AlongTheEdgeKeptOnScreen",
                                                           { 0, 0, 40, 20 },
                                                           ScreenSide::Right,
                                                           { 40, 0, 100, 50 } },
                                           PlacementCase { "NoRoomEitherSideStaysPreferredOnScreen",
                                                           { 0, 100, 780, 20 },
                                                           ScreenSide::Left,
                                                           { 0, 85, 100, 50 } }),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

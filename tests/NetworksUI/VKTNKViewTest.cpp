// The kit view's interaction reports under synthetic mouse events (press, drag steps, release,
// the right and Meta presses that begin no interaction), its frame reports around animations,
// and the resize cursors' directions and arrow.

#include "NetworksUI/VKTNKView.h"

#include "NetworksUI/VKTResizeCursor.h"
#include "NetworksUI/VKTViewDraggingDelegate.h"
#include "NetworksUI/VKTViewInteractionDelegate.h"

#include "TestSupport/TavrelTest.h"

#include "Platform/AppKit/DraggingDestination.h"

#include <QApplication>
#include <QMouseEvent>

#include <vector>

namespace {

// Every report as a line: "began 15,17", "drag 25,17 +10,+0", …
struct Recorder : VKTViewInteractionDelegate
{
    // One list for all callbacks, so comparing it whole checks the order of the reports and also
    // that no unexpected one came in between.
    std::vector<std::string> calls;
    static std::string at(const QPointF &p)
    {
        // The conversion to int cuts towards zero: 25.7 prints as 25 and a step of -0.7 as 0,
        // without a sign.
        return std::to_string(int(p.x())) + "," + std::to_string(int(p.y()));
    }
    void interactionBeganAtPoint(VKTNKView *, const QPointF &point, QInputEvent *) override
    {
        calls.push_back("began " + at(point));
    }
    void interactionDraggedToPoint(VKTNKView *, const QPointF &point, const QSizeF &delta,
                                   QInputEvent *) override
    {
        // The delta is wrapped in a point just to be printed by the same function.
        calls.push_back("drag " + at(point) + " by " + at(QPointF(delta.width(), delta.height())));
    }
    void interactionEndedAtPoint(VKTNKView *, const QPointF &point, QInputEvent *) override
    {
        calls.push_back("ended " + at(point));
    }
    void willBeginDraggingFromPoint(VKTNKView *, const QPointF &point) override
    {
        calls.push_back("willBegin " + at(point));
    }
    void viewDidEndDragging(VKTNKView *) override { calls.push_back("didEnd"); }
    void cancelDraggingForView(VKTNKView *) override { calls.push_back("cancel"); }
};

// A kit view at (5, 7) in a parent: reported points are the parent's.
class KitView : public ::testing::Test
{
protected:
    KitView()
    {
        parent.resize(200, 200);
        // The parent owns the view and deletes it, so the fixture has no delete of its own. The
        // offset makes local (10, 10) appear as 15,17 in the reports.
        view = new VKTNKView(Platform::Rect(5, 7, 100, 100), &parent);
        view->setInteractionDelegate(&recorder);
    }

    // As in Qt, button is the one that changed and buttons are those held after the event: a press
    // has its button in both, a move has no changed button but the left one held, and a release
    // leaves none held.
    void send(QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, local, view->mapToGlobal(local), button, buttons, modifiers);
        // sendEvent delivers at once and does not take the event over, so it can live on the stack
        // and the reports are in the recorder when this returns.
        QApplication::sendEvent(view, &event);
    }
    void press(QPointF p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {})
    {
        send(QEvent::MouseButtonPress, p, b, b, m);
    }
    void drag(QPointF p) { send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF p, Qt::MouseButton b = Qt::LeftButton)
    {
        send(QEvent::MouseButtonRelease, p, b, Qt::NoButton);
    }

    QWidget parent;
    VKTNKView *view = nullptr;
    Recorder recorder;
};

TEST_F(KitView, PressDragsAndReleaseAreReportedWithStepDeltas)
{
    press({ 10, 10 });
    EXPECT_TRUE(view->inInteraction());
    // The fraction shows that positions go through the recorder's cut: 5 + 20.7 = 25.7 is listed
    // as 25, and the next step back to 25 as 0.
    drag({ 20.7, 10 });
    drag({ 20, 15 });
    release({ 20, 15 });
    // The drag begins with the first move but is reported at the point of the press, and that
    // move's delta counts from there as well. Later deltas count from the previous move. On
    // release the drag ends before the interaction does.
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string> { "began 15,17", "willBegin 15,17", "drag 25,17 by 10,0",
                                          "drag 25,22 by 0,5", "didEnd", "ended 25,22" }));
    EXPECT_FALSE(view->inInteraction());
    EXPECT_FALSE(view->isDragging());
}

TEST_F(KitView, ClickWithoutMovingStartsNoDrag)
{
    press({ 10, 10 });
    release({ 10, 10 });
    // Since the drag waits for a move, a plain click yields neither "willBegin" nor "didEnd".
    EXPECT_EQ(recorder.calls, (std::vector<std::string> { "began 15,17", "ended 15,17" }));
}

TEST_F(KitView, RightPressIsReportedButBeginsNoInteraction)
{
    press({ 10, 10 }, Qt::RightButton);
    EXPECT_FALSE(view->inInteraction());
    // The release is reported too, although no interaction was running.
    release({ 10, 10 }, Qt::RightButton);
    EXPECT_EQ(recorder.calls, (std::vector<std::string> { "began 15,17", "ended 15,17" }));
}

TEST_F(KitView, MetaPressThenDragBeginsAtTheFirstDragPoint)
{
    press({ 10, 10 }, Qt::LeftButton, Qt::MetaModifier);
    EXPECT_FALSE(view->inInteraction());
    drag({ 30, 10 });
    // The Meta press gives the first "began" without starting anything. The move with the left
    // button held then starts the interaction itself, hence a second "began" at 35,17, and since
    // its own point is the starting point, its delta is 0,0 and not the 20 points from the press.
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string> { "began 15,17", "began 35,17", "willBegin 35,17",
                                          "drag 35,17 by 0,0" }));
}

TEST_F(KitView, CancelledDragStartsAgainFromThePress)
{
    press({ 10, 10 });
    drag({ 20, 10 });
    // Cancelling drops the drag but keeps the interaction, as the button is still held.
    view->cancelInteractions();
    EXPECT_TRUE(view->inInteraction());
    EXPECT_FALSE(view->isDragging());
    drag({ 30, 10 });
    // The delegate hears "cancel" in place of "didEnd", and no new "began" follows. The second
    // drag is again announced at the press point 15,17, but its delta counts from the last move:
    // 35 - 25 = 10, not 20.
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string> { "began 15,17", "willBegin 15,17", "drag 25,17 by 10,0",
                                          "cancel", "willBegin 15,17", "drag 35,17 by 10,0" }));
}

TEST_F(KitView, AnimatedFrameChangeLeavesReportsAsTheyWere)
{
    // Two rounds, starting from off and from on, show that finalize puts back the setting found by
    // prepare. Simply switching the notifications on or off at the end would fail one of them.
    view->prepareForAnimatedFrameChange();
    view->finalizeAnimatedFrameChange();
    EXPECT_FALSE(view->postsFrameChangedNotifications());
    view->setPostsFrameChangedNotifications(true);
    view->prepareForAnimatedFrameChange();
    EXPECT_FALSE(view->postsFrameChangedNotifications());
    view->finalizeAnimatedFrameChange();
    EXPECT_TRUE(view->postsFrameChangedNotifications());
}

// Drops go to the dragging delegate with the view first; without one the view refuses them.
TEST_F(KitView, DragDestinationCallsGoToTheDraggingDelegate)
{
    // Overrides two of the calls and leaves the others to the interface's defaults.
    struct Dropper : VKTViewDraggingDelegate
    {
        std::vector<std::string> calls;
        VKTNKView *seen = nullptr;
        Platform::DragOperation draggingEntered(VKTNKView *view, Platform::DraggingInfo &) override
        {
            seen = view;
            calls.push_back("entered");
            return Platform::DragOperationCopy;
        }
        bool performDragOperation(VKTNKView *, Platform::DraggingInfo &) override
        {
            calls.push_back("perform");
            return true;
        }
    };
    Platform::DraggingInfo info;
    // Before a delegate is set, the answers must be a refusal and not a call through a null
    // pointer.
    EXPECT_EQ(view->draggingEntered(info), Platform::DragOperationNone);
    EXPECT_FALSE(view->prepareForDragOperation(info));
    EXPECT_FALSE(view->performDragOperation(info));
    Dropper dropper;
    view->setDraggingDelegate(&dropper);
    view->registerForDraggedTypes({ QStringLiteral("public.text") });
    EXPECT_EQ(view->draggingEntered(info), Platform::DragOperationCopy);
    EXPECT_EQ(dropper.seen, view);
    // Dropper does not override this one, so the interface's default answers with no operation,
    // and nothing is added to the list compared below.
    EXPECT_EQ(view->draggingUpdated(info), Platform::DragOperationNone);
    EXPECT_TRUE(view->performDragOperation(info));
    EXPECT_EQ(dropper.calls, (std::vector<std::string> { "entered", "perform" }));
    // QWidget's own flag, without which Qt delivers no drag and drop events to a widget.
    EXPECT_TRUE(view->acceptDrops());
}

TEST(VKTResizeCursor, DirectionsByZoneAndTheArrowForNone)
{
    // With true the name is that of the one side or corner, with false that of the whole axis:
    // zone 4 is the corner opposite zone 0, so both lie on the northwest-southeast diagonal. Zone
    // 8 is past the last one and has no name.
    EXPECT_EQ(VKTResizeCursor::directionForResizingZone(0, true), QStringLiteral("northwest"));
    EXPECT_EQ(VKTResizeCursor::directionForResizingZone(4, false),
              QStringLiteral("northwestsoutheast"));
    EXPECT_EQ(VKTResizeCursor::directionForResizingZone(7, true), QStringLiteral("west"));
    EXPECT_TRUE(VKTResizeCursor::directionForResizingZone(8, true).isEmpty());
    // The shape must not depend on either flag, so all four combinations are run. Zone -1 stands
    // for no zone and gives the arrow.
    for (bool restricted : { false, true }) {
        for (bool high : { false, true }) {
            EXPECT_EQ(VKTResizeCursor::cursorForResizingZone(-1, restricted, high).shape(),
                      Qt::ArrowCursor);
            // No art in the resources: Qt's size cursor of the zone's axis.
            EXPECT_EQ(VKTResizeCursor::cursorForResizingZone(0, restricted, high).shape(),
                      Qt::SizeFDiagCursor);
            // Zone 5 is the middle of the bottom side, which moves up and down.
            EXPECT_EQ(VKTResizeCursor::cursorForResizingZone(5, restricted, high).shape(),
                      Qt::SizeVerCursor);
        }
    }
}

} // namespace

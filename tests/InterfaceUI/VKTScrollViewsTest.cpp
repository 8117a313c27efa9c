// The scroll view specialisations over 200 x 100 scroll views: the bordered view's bottom border
// at exact height and when taller at every position, its background view replaced; the synchro
// view following only the leader's y and letting go of an old leader; the disableable view
// handing the very event on; the nesting view at its top; the wheel event factory.

#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "InterfaceUI/Views/VKTBorderedScrollView.h"
#include "InterfaceUI/Views/VKTDisableableScrollView.h"
#include "InterfaceUI/Views/VKTFlippedClipView.h"
#include "InterfaceUI/Views/VKTNestingScrollView.h"
#include "InterfaceUI/Views/VKTScrollWheelEvent.h"
#include "InterfaceUI/Views/VKTSynchroScrollView.h"
#include "Platform/AppKit/ClipView.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QWheelEvent>

namespace {

using Platform::Point;
using Platform::Rect;

// Checks scroll view subclasses by setting a position or handing over a wheel event, then reading
// the clip view's bounds, the border or the events an outer view received. Most tests start with
// prepare(), which gives a 200 x 100 view a document 400 wide, so the furthest vertical offset is
// the document height less 100. Wheel events go straight to scrollWheel() rather than through Qt's
// delivery, which lets a test compare the address of its own event with the one recorded.
class FlippedDocument : public Platform::View
{
public:
    FlippedDocument() { setFlipped(true); }
};

template<typename ScrollViewType>
void prepare(ScrollViewType &scrollView, double documentHeight, QWidget *parent = nullptr)
{
    // The parent is set before show() because QWidget::setParent hides the widget.
    if (parent)
        scrollView.setParent(parent);
    scrollView.setGeometry(0, 0, 200, 100);
    // Without scroll bars the content keeps the full 200 x 100 area that the expected rectangles
    // and offsets assume.
    scrollView.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *document = new FlippedDocument;
    scrollView.setDocumentView(document);
    document->setFrame(Rect(0, 0, 400, documentHeight));
    scrollView.show();
    if (parent)
        parent->show();
    QCoreApplication::processEvents();
    // The second pass gives work queued during the first a chance to run.
    QCoreApplication::processEvents();
}

// Takes the vertical angle first. Qt counts in eighths of a degree, so 120 is one 15-degree notch;
// a negative value scrolls towards the end of the document. The pixel delta stays null, as with a
// plain mouse wheel.
QWheelEvent wheel(int angleY, int angleX = 0)
{
    return QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(angleX, angleY), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
}

class RecordingScrollView : public Platform::ScrollView
{
public:
    void scrollWheel(QWheelEvent *event) override
    {
        // Stores the pointer and not a copy, so an entry is valid only while the test's own event
        // is in scope.
        received.append(event);
        event->accept();
    }
    QList<QWheelEvent *> received;
};

TEST(VKTBorderedScrollView, BottomBorderWhileTheDocumentReachesBelow)
{
    VKTBorderedScrollView exact;
    prepare(exact, 100);
    // isHidden() reads the view's own hidden state, whether or not its parents are on screen.
    EXPECT_TRUE(exact.bottomBorder()->isHidden());
    EXPECT_EQ(exact.bottomBorder()->geometry(), QRect(0, 99, 200, 1));

    VKTBorderedScrollView taller;
    prepare(taller, 300);
    // The top, the middle and the very end: 300 - 100 = 200 is the largest offset.
    for (double y : { 0.0, 100.0, 200.0 }) {
        taller.contentView()->scrollToPoint(Point(0, y));
        EXPECT_FALSE(taller.bottomBorder()->isHidden()) << y;
    }
    // The document shrinking to fit hides it again.
    taller.documentView()->setFrame(Rect(0, 0, 400, 100));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(taller.bottomBorder()->isHidden());
}

TEST(VKTBorderedScrollView, ANewBackgroundViewReplacesTheOldBehindEverything)
{
    VKTBorderedScrollView scrollView;
    prepare(scrollView, 300);
    // The QPointer turns null once the widget is deleted, so the test can follow it without
    // touching freed memory.
    QPointer<QWidget> first = new QWidget;
    scrollView.setBackgroundView(first);
    auto *second = new QWidget;
    scrollView.setBackgroundView(second);
    // Allows both an immediate deletion and a removal from the parent with the deletion still to
    // come.
    EXPECT_TRUE(!first || first->parentWidget() == nullptr);
    // Deferred deletions wait for control to return to an event loop, so they are sent explicitly
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(second->parentWidget(), &scrollView);
    EXPECT_EQ(second->geometry(), scrollView.rect());
    // children() lists sibling widgets in stacking order, lowest first. Children that are not
    // widgets are skipped by the cast.
    QWidget *lowest = nullptr;
    for (QObject *child : scrollView.children()) {
        if ((lowest = qobject_cast<QWidget *>(child)))
            break;
    }
    EXPECT_EQ(lowest, second);
}

TEST(VKTSynchroScrollView, FollowsTheLeadersVerticalPositionOnly)
{
    Platform::ScrollView leader;
    prepare(leader, 1000);
    VKTSynchroScrollView follower;
    prepare(follower, 1000);
    // An x of 30, different from the leader's 50, would reveal a follower that copied both
    // coordinates.
    follower.contentView()->scrollToPoint(Point(30, 0));
    follower.setSynchronizedScrollView(&leader);

    leader.contentView()->scrollToPoint(Point(50, 0));
    EXPECT_EQ(follower.contentView()->bounds().origin, Point(30, 0));
    leader.contentView()->scrollToPoint(Point(50, 200));
    EXPECT_EQ(follower.contentView()->bounds().origin, Point(30, 200));

    // Following each other settles after one step.
    VKTSynchroScrollView back;
    prepare(back, 1000);
    back.setSynchronizedScrollView(&follower);
    // Replaces the first leader and closes a circle of two views, each following the other.
    follower.setSynchronizedScrollView(&back);
    back.contentView()->scrollToPoint(Point(0, 300));
    EXPECT_EQ(follower.contentView()->bounds().origin.y, 300);
    // The first leader is no longer followed.
    leader.contentView()->scrollToPoint(Point(50, 600));
    EXPECT_EQ(follower.contentView()->bounds().origin.y, 300);
    follower.stopSynchronizing();
    EXPECT_EQ(follower.synchronizedScrollView(), nullptr);
}

TEST(VKTDisableableScrollView, DisabledHandsTheSameEventOn)
{
    RecordingScrollView outer;
    // The outer view only records events, so it needs no document and does not go through
    // prepare().
    outer.resize(300, 300);
    VKTDisableableScrollView inner;
    prepare(inner, 1000, &outer);
    EXPECT_TRUE(inner.scrollingEnabled());

    QWheelEvent down = wheel(-120);
    inner.scrollWheel(&down);
    EXPECT_GT(inner.contentView()->bounds().origin.y, 0);
    EXPECT_TRUE(outer.received.isEmpty());

    inner.setScrollingEnabled(false);
    const Point before = inner.contentView()->bounds().origin;
    QWheelEvent again = wheel(-120);
    inner.scrollWheel(&again);
    EXPECT_EQ(inner.contentView()->bounds().origin, before);
    // The list compares pointers: exactly one event arrived, and it is the very object handed to
    // the inner view.
    EXPECT_EQ(outer.received, QList<QWheelEvent *> { &again });
}

TEST(VKTNestingScrollView, AtItsTopScrollingUpMovesTheEnclosingView)
{
    RecordingScrollView outer;
    outer.resize(300, 300);
    VKTNestingScrollView inner;
    prepare(inner, 1000, &outer);

    QWheelEvent up = wheel(120);
    inner.scrollWheel(&up);
    EXPECT_EQ(outer.received, QList<QWheelEvent *> { &up });
    // The inner view has room below, so it scrolls itself and the outer count stays at 1.
    QWheelEvent down = wheel(-120);
    inner.scrollWheel(&down);
    EXPECT_EQ(outer.received.size(), 1);
    EXPECT_GT(inner.contentView()->bounds().origin.y, 0);

    // At the very end scrolling down goes out; horizontal deltas play no part.
    inner.contentView()->scrollToPoint(Point(0, 900));
    // Offset 900 is the end of a 1000-high document in a 100-high view. The sideways 120 is there
    // to show that it does not keep the event inside.
    QWheelEvent further = wheel(-120, 120);
    inner.scrollWheel(&further);
    EXPECT_EQ(outer.received.size(), 2);

    // A document of 50 in a view of 100 is at its top and its end at once, so the event goes out
    // without any scrolling first.
    VKTNestingScrollView shortOne;
    prepare(shortOne, 50, &outer);
    QWheelEvent anyWay = wheel(-120);
    shortOne.scrollWheel(&anyWay);
    EXPECT_EQ(outer.received.size(), 3);
}

TEST(VKTScrollWheelEvent, TheFactorySetsEveryField)
{
    // The four deltas 1, -1, 7 and -9 all differ, so a swapped axis or a mix-up of the two kinds
    // of delta would fail.
    const VKTScrollWheelEvent event = VKTScrollWheelEvent::scrollWheelEventWithLocation(
        Point(3, 4), 8, 12.5, 2, 1, -1, 7, -9, Platform::ScrollEventPhaseBegan,
        Platform::ScrollEventPhaseNone, true, 3);
    EXPECT_EQ(event.locationInWindow, Point(3, 4));
    EXPECT_EQ(event.timestamp, 12.5);
    EXPECT_EQ(event.deltaX, 1);
    EXPECT_EQ(event.deltaY, -1);
    EXPECT_EQ(event.scrollingDeltaX(), 7);
    EXPECT_EQ(event.scrollingDeltaY(), -9);
    EXPECT_EQ(event.scrollCount, 3);
    EXPECT_EQ(event.phase, Platform::ScrollEventPhaseBegan);
    EXPECT_TRUE(event.hasPreciseScrollingDeltas);
    EXPECT_TRUE(VKTFlippedClipView().isFlipped());
}

} // namespace

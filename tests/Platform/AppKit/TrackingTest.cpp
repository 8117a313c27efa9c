// Mouse tracking: tracking areas, cursor rectangles and drag loops, driven by real input through
// the window-system layer. Tracking areas are checked for the order of their reports when the
// mouse crosses from one area into a neighbour and out of the view, for the activity rule of the
// kit's option sets (0x221 and 545: active in the key window, in the visible rectangle), for
// the visible rectangle following a resize and the clipping by the superview, for moves only
// where asked, and for silence during a drag. Cursor rectangles are checked for a single rebuild
// after several invalidations and for which rectangle wins. The drag-loop table holds one row
// per way a loop can end; the timer case checks that a default-mode timer waits for the end.

#include "Platform/AppKit/TrackingArea.h"

#include "AppKitFixtures.h"
#include "InputFixtures.h"
#include "Platform/AppKit/Cursor.h"
#include "Platform/AppKit/CursorRects.h"
#include "Platform/AppKit/MouseTrackingLoop.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Logs "<name>+", "<name>-" and "<name>@x,y" for entries, exits and moves of its areas.
class LoggingOwner : public TrackingAreaOwner
{
public:
    explicit LoggingOwner(QStringList *log)
        : log(log)
    { }
    void mouseEntered(const TrackingEvent &e) override { log->append(name(e) + u'+'); }
    void mouseExited(const TrackingEvent &e) override { log->append(name(e) + u'-'); }
    void mouseMoved(const TrackingEvent &e) override
    {
        log->append(name(e) + u'@' + QString::number(e.location.x()) + u','
                    + QString::number(e.location.y()));
    }
    // The name is the user info that `addArea` hands to the `TrackingArea` constructor, so one
    // owner can serve several areas and the log still tells them apart.
    static QString name(const TrackingEvent &e) { return e.area->userInfo().toString(); }
    // Not owned. The list has to outlive this owner and each area that may still report to it.
    QStringList *log;
};

// A 100 x 100 view at (0, 0) of a 200 x 200 key window.
class TrackingTest : public ::testing::Test
{
protected:
    TrackingTest()
        : owner(&log)
    {
        // The window is the parent and deletes the view, so no test deletes it.
        view = new QWidget(active.window.get());
        view->setGeometry(0, 0, 100, 100);
        // A child added to a window that is already on screen stays hidden until it is shown
        // itself, and a hidden view would report no entries.
        view->show();
    }

    // Most callers drop the returned pointer and still expect reports, so they rely on `addToView`
    // keeping its own reference to the area. A caller keeps the pointer only to query or remove
    // the area later.
    std::shared_ptr<TrackingArea> addArea(const QString &name, const QRectF &rect,
                                          TrackingAreaOptions options)
    {
        auto area = std::make_shared<TrackingArea>(rect, options, &owner, name);
        TrackingArea::addToView(view, area);
        return area;
    }

    // The point is in window coordinates. They equal the view's coordinates because the view sits
    // at (0, 0). The move goes to the window's handle rather than to the widget, so the usual
    // delivery decides which widget is under the mouse.
    void moveTo(int x, int y) { QTest::mouseMove(active.window->windowHandle(), QPoint(x, y)); }

    // The owner outlives the window, whose closing may still report an exit.
    QStringList log;
    LoggingOwner owner;
    AppKitTest::ApplicationScope scope;
    // Declared last of the objects with destructors, so it is destroyed first, then `scope`,
    // `owner` and `log`. Moving it above `owner` or `log` would let a closing window report into
    // objects that are already gone.
    InputTest::ActiveWindow active;
    QWidget *view = nullptr;
};

constexpr auto EnteredExited = TrackingAreaOption::MouseEnteredAndExited;
// 0x221 is 0x200 + 0x20 + 0x1, or 512 + 32 + 1 = 545, the decimal spelling compared with it below.
const TrackingAreaOptions KitOptions = TrackingAreaOptions(0x221);

// The areas are A over x 0 to 50, B over x 50 to 100, and Both over the two. At x = 25 A and Both
// are entered, in the order they were added. At 49 nothing changes. At 50 A is left before B is
// entered, although Both stays inside throughout. At 150 B and Both are left.
TEST_F(TrackingTest, CrossingIntoANeighbourExitsBeforeItEnters)
{
    ASSERT_TRUE(active.isActive());
    addArea(u"A"_s, QRectF(0, 0, 50, 100), EnteredExited | TrackingAreaOption::ActiveAlways);
    addArea(u"B"_s, QRectF(50, 0, 50, 100), EnteredExited | TrackingAreaOption::ActiveAlways);
    addArea(u"Both"_s, QRectF(0, 0, 100, 100), EnteredExited | TrackingAreaOption::ActiveAlways);

    // Parks the mouse outside the view, so that the next move is a real entry wherever the pointer
    // was before. Other tests here start the same way.
    moveTo(150, 150);
    moveTo(25, 10);
    moveTo(49, 10);
    moveTo(50, 10); // the right edge belongs to the neighbour
    moveTo(150, 10);

    EXPECT_EQ(log, (QStringList { u"A+"_s, u"Both+"_s, u"A-"_s, u"B+"_s, u"B-"_s, u"Both-"_s }));
}

TEST_F(TrackingTest, KitOptionsReportOnlyInTheKeyWindowAndFollowTheViewsSize)
{
    EXPECT_EQ(TrackingAreaOptions(545), KitOptions);
    ASSERT_TRUE(active.isActive());
    // An empty rectangle would never contain the mouse, so the entry expected below shows that the
    // area works from the view's visible rectangle instead.
    auto area = addArea(u"K"_s, QRectF(), KitOptions); // the rectangle is ignored
    Window other;
    other.resize(50, 50);

    moveTo(150, 150);
    moveTo(20, 20);
    EXPECT_EQ(log, QStringList { u"K+"_s });

    // No mouse move follows before the log is compared, so the change of key window has to report
    // the exit by itself.
    other.makeKeyAndOrderFront(); // the view's window resigns key: the area goes quiet
    EXPECT_EQ(log, (QStringList { u"K+"_s, u"K-"_s }));
    moveTo(30, 30);
    EXPECT_EQ(log.size(), 2);

    // The mouse still rests at (30, 30) inside the view, so becoming key again must report an
    // entry without waiting for a move.
    active.window->makeKeyWindow();
    EXPECT_EQ(log, (QStringList { u"K+"_s, u"K-"_s, u"K+"_s }));

    view->resize(140, 100);
    moveTo(120, 30); // inside only since the resize
    // Going from x = 30 to x = 120 stays inside the view, now 140 wide, so nothing is added. An
    // area still 100 wide would have logged an exit and made this 4.
    EXPECT_EQ(log.size(), 3);
    EXPECT_TRUE(area->isInside());
    other.closeWindow();
}

TEST_F(TrackingTest, VisibleRectIsClippedBySuperviews)
{
    auto *child = new QWidget(view);
    child->setGeometry(60, 60, 80, 80); // sticks out of its 100 x 100 superview
    // The child spans 60 to 140 in its superview, which ends at 100, so 100 - 60 = 40 remain in
    // each direction. The result is in the child's own coordinates and therefore starts at (0, 0).
    EXPECT_EQ(TrackingArea::visibleRect(child), QRectF(0, 0, 40, 40));
    EXPECT_EQ(TrackingArea::visibleRect(view), QRectF(0, 0, 100, 100));
}

// M asks only for moves and E only for entries and exits, over the same rectangle. The move to
// (10, 10) is both an entry and a move, and the entry is logged first even though M was added
// first. The move to (70, 70) lies outside, so it gives E its exit and M nothing.
TEST_F(TrackingTest, MovesAreReportedOnlyWhereAskedAndOnlyInside)
{
    addArea(u"M"_s, QRectF(0, 0, 50, 50),
            TrackingAreaOption::MouseMoved | TrackingAreaOption::ActiveAlways);
    addArea(u"E"_s, QRectF(0, 0, 50, 50), EnteredExited | TrackingAreaOption::ActiveAlways);

    moveTo(150, 150);
    moveTo(10, 10);
    moveTo(20, 30);
    moveTo(70, 70);

    EXPECT_EQ(log, (QStringList { u"E+"_s, u"M@10,10"_s, u"M@20,30"_s, u"E-"_s }));
}

TEST_F(TrackingTest, DragSilencesAreasUnlessEnabledDuringDrag)
{
    addArea(u"Quiet"_s, QRectF(50, 0, 50, 100), EnteredExited | TrackingAreaOption::ActiveAlways);
    addArea(u"Drag"_s, QRectF(50, 0, 50, 100),
            EnteredExited | TrackingAreaOption::ActiveAlways
                | TrackingAreaOption::EnabledDuringMouseDrag);
    QWindow *handle = active.window->windowHandle();

    moveTo(10, 10);
    // The press lands at x = 10, outside both areas, so the drag crosses into them with the button
    // already down.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 10));
    moveTo(70, 10);
    EXPECT_EQ(log, QStringList { u"Drag+"_s });
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(70, 10));
    // With the button up, the quiet area catches up on the entry it held back. The other area is
    // already inside and must not report a second one.
    moveTo(71, 10);
    EXPECT_EQ(log, (QStringList { u"Drag+"_s, u"Quiet+"_s }));
}

TEST_F(TrackingTest, HidingTheViewExitsAndRemovedAreasStaySilent)
{
    auto kept = addArea(u"Kept"_s, QRectF(0, 0, 100, 100),
                        EnteredExited | TrackingAreaOption::ActiveAlways);
    auto removed = addArea(u"Removed"_s, QRectF(0, 0, 100, 100),
                           EnteredExited | TrackingAreaOption::ActiveAlways);
    moveTo(150, 150);
    moveTo(10, 10);
    // The mouse is inside at this moment, yet removal reports no exit. The local pointer keeps the
    // removed area alive, so its silence below comes from the removal and not from its
    // destruction.
    TrackingArea::removeFromView(view, removed.get());
    EXPECT_EQ(TrackingArea::areasOfView(view), QList<std::shared_ptr<TrackingArea>> { kept });

    // Hiding has to report the exit at once: no mouse move and no pass of the event loop comes
    // before the comparison.
    view->hide();
    EXPECT_EQ(log, (QStringList { u"Kept+"_s, u"Removed+"_s, u"Kept-"_s }));
}

TEST_F(TrackingTest, UpdateHandlerRunsWhenTheViewResizes)
{
    int updates = 0;
    TrackingArea::setUpdateHandler(view, [&] { ++updates; });
    view->resize(120, 100);
    // Checked straight after the resize, so the handler must run within it, and just once.
    EXPECT_EQ(updates, 1);
}

TEST_F(TrackingTest, AnAreaRemadeOverTheBoundsIsTheViewsOnlyOneAtEverySize)
{
    ASSERT_TRUE(active.isActive());
    std::shared_ptr<TrackingArea> area;
    // Serves both as the first setup, when `area` is still null, and as the resize handler.
    // `replaceWithBoundsArea` updates `area` in place, so each run can take the previous area off
    // the view before adding the new one.
    const auto remake = [&] {
        TrackingArea::replaceWithBoundsArea(
            view, area, EnteredExited | TrackingAreaOption::ActiveAlways, &owner);
    };
    remake();
    TrackingArea::setUpdateHandler(view, remake);
    // Holding the first area keeps its address in use. Without this reference the new area could
    // be allocated at the same address and the inequality below would prove nothing.
    const std::shared_ptr<TrackingArea> first = area;
    view->resize(140, 100);

    ASSERT_EQ(TrackingArea::areasOfView(view).size(), 1);
    EXPECT_EQ(TrackingArea::areasOfView(view).first(), area);
    EXPECT_NE(area, first);
    EXPECT_EQ(area->rect(), QRectF(0, 0, 140, 100));
    moveTo(150, 150);
    moveTo(120, 30); // inside only since the resize
    EXPECT_TRUE(area->isInside());
    // The handler refers to locals of this test, while the view lives until the fixture is torn
    // down, so it is cleared before they go.
    TrackingArea::setUpdateHandler(view, {});
}

TEST_F(TrackingTest, CursorRectsRebuildOnceLaterAndTheLastAddedWins)
{
    int resets = 0;
    // The handler supplies the complete set of rectangles on each rebuild. The small one is added
    // last and overlaps the large one, which is what makes the order matter below.
    CursorRects::setResetHandler(view, [&] {
        ++resets;
        CursorRects::add(view, QRectF(0, 0, 100, 100), Cursor::resizeLeftRightCursor());
        CursorRects::add(view, QRectF(0, 0, 20, 20), Cursor::pointingHandCursor());
    });
    CursorRects::invalidate(view);
    CursorRects::invalidate(view);
    // Neither setting the handler nor invalidating may call it directly. The rebuild waits for the
    // event loop, where the two invalidations become one call.
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(CursorRects::isInvalid(view));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !CursorRects::isInvalid(view); }));
    EXPECT_EQ(resets, 1);

    // (10, 10) lies in both rectangles and gets the one added last, (50, 10) lies only in the
    // large one, and x = 100 is already past the right edge, so there is no cursor.
    EXPECT_EQ(CursorRects::cursorAt(view, QPointF(10, 10)), Cursor::pointingHandCursor());
    EXPECT_EQ(CursorRects::cursorAt(view, QPointF(50, 10)), Cursor::resizeLeftRightCursor());
    EXPECT_EQ(CursorRects::cursorAt(view, QPointF(100, 10)), std::nullopt);

    moveTo(10, 10);
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
    moveTo(50, 10);
    EXPECT_EQ(view->cursor().shape(), Qt::SplitHCursor);

    // Clearing the handler must also drop the rectangles and take back the cursor set on the
    // widget, which is what the `WA_SetCursor` attribute records.
    CursorRects::setResetHandler(view, {});
    EXPECT_TRUE(CursorRects::rectsOfView(view).isEmpty());
    EXPECT_FALSE(view->testAttribute(Qt::WA_SetCursor));
}

struct CursorCase
{
    const char *name;
    Cursor cursor;
    Qt::CursorShape shape;
};

class StandardCursorTest : public ::testing::TestWithParam<CursorCase>
{
};

TEST_P(StandardCursorTest, HasItsShape)
{
    const CursorCase &c = GetParam();
    const QCursor cursor = c.cursor.qCursor();
    EXPECT_EQ(cursor.shape(), c.shape);
    // A bitmap shape says only that the cursor is a custom picture, so these rows also need a
    // picture and its hot spot. The test after this one tells the pictures apart.
    if (c.shape == Qt::BitmapCursor) {
        EXPECT_FALSE(cursor.pixmap().isNull());
        EXPECT_EQ(cursor.hotSpot(), QPoint(12, 12));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardCursorTest,
    ::testing::Values(CursorCase { "PointingHand", Cursor::pointingHandCursor(),
                                   Qt::PointingHandCursor },
                      CursorCase { "LeftRight", Cursor::resizeLeftRightCursor(), Qt::SplitHCursor },
                      CursorCase { "UpDown", Cursor::resizeUpDownCursor(), Qt::SplitVCursor },
                      CursorCase { "Left", Cursor::resizeLeftCursor(), Qt::BitmapCursor },
                      CursorCase { "Right", Cursor::resizeRightCursor(), Qt::BitmapCursor },
                      CursorCase { "Up", Cursor::resizeUpCursor(), Qt::BitmapCursor },
                      CursorCase { "Down", Cursor::resizeDownCursor(), Qt::BitmapCursor }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StandardCursorTest, OneWayCursorsPointFourDifferentWays)
{
    const QList<Cursor> oneWay { Cursor::resizeLeftCursor(), Cursor::resizeRightCursor(),
                                 Cursor::resizeUpCursor(), Cursor::resizeDownCursor() };
    // Compares each unordered pair once, 3 + 2 + 1 = 6 in all. The images are compared because the
    // four cursors share the shape `Qt::BitmapCursor`.
    for (int i = 0; i < oneWay.size(); ++i) {
        for (int j = i + 1; j < oneWay.size(); ++j)
            EXPECT_NE(oneWay.at(i).qCursor().pixmap().toImage(),
                      oneWay.at(j).qCursor().pixmap().toImage())
                << i << " " << j;
    }
}

// A view whose presses start its tracking loop.
class DragView : public QWidget
{
public:
    // The first callback logs each drag step and the second the end, with the outcome as a number.
    // Both record only x. They hold the `log` pointer itself, so the list must exist for as long
    // as the loop can still call them.
    explicit DragView(QWidget *parent, QStringList *log)
        : QWidget(parent)
        , loop(this,
               { [log](const QPointF &p) { log->append(u"drag "_s + QString::number(p.x())); },
                 [log](MouseTrackingLoop::Outcome outcome, const QPointF &p) {
                     log->append(u"end "_s + QString::number(int(outcome)) + u' '
                                 + QString::number(p.x()));
                 } })
    {
        setFocusPolicy(Qt::StrongFocus);
    }
    MouseTrackingLoop loop;
    // Counts moves that reach the widget's own handler, and so stays 0 as long as the loop takes
    // them first.
    int movesSeen = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override { loop.begin(*event); }
    void mouseMoveEvent(QMouseEvent *) override { ++movesSeen; }
};

// The moves are named by their x. Both go to y = 12, so `MoveTo30` is still a real move from the
// press at (30, 10).
enum class Step { MoveTo30, MoveTo32, Release, Escape, Hide };

struct DragCase
{
    const char *name;
    int threshold;
    QList<Step> steps;
    QStringList expected;
};

class DragLoopTest : public ::testing::TestWithParam<DragCase>
{
protected:
    AppKitTest::ApplicationScope scope;
    InputTest::ActiveWindow active;
};

TEST_P(DragLoopTest, EndsAsTheInputDecides)
{
    const DragCase &c = GetParam();
    QStringList log;
    // The window owns the view, which therefore outlives the local `log`. The loop has to be
    // finished by the end of the test, so that closing the window has no end left to report.
    auto *view = new DragView(active.window.get(), &log);
    view->setGeometry(0, 0, 100, 100);
    view->show();
    view->setFocus();
    view->loop.setDragThreshold(c.threshold);
    QWindow *handle = active.window->windowHandle();

    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(30, 10));
    ASSERT_EQ(view->loop.state(), MouseTrackingLoop::State::Pressed);
    // While the button is held the main run loop is in event tracking mode, which keeps
    // default-mode work waiting. Each way of ending has to restore the default mode, as checked
    // after the steps.
    EXPECT_EQ(RunLoop::main().currentMode(), RunLoopMode::EventTracking);
    // Follows the mouse, so that a release happens where the last move left it.
    QPoint at(30, 10);
    for (Step step : c.steps) {
        switch (step) {
        case Step::MoveTo30:
            // Two units from the press: within a threshold of 3, so no drag is logged and a
            // release is still a click. With a threshold of 0 the same move is logged as "drag
            // 30".
            at = QPoint(30, 12);
            QTest::mouseMove(handle, at);
            break;
        case Step::MoveTo32:
            // 2 across and 2 down from the press. Added up that is 4 and passes a threshold of 3,
            // whereas the straight line of about 2.83 would not.
            at = QPoint(32, 12);
            QTest::mouseMove(handle, at);
            break;
        case Step::Release:
            QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
            break;
        case Step::Escape:
            QTest::keyClick(handle, Qt::Key_Escape);
            break;
        case Step::Hide:
            // Hiding carries no mouse position, so the end is expected at the last known point, x
            // = 30 when nothing has moved since the press.
            view->hide();
            break;
        }
    }
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(view->loop.state(), MouseTrackingLoop::State::Finished);
    EXPECT_EQ(RunLoop::main().currentMode(), RunLoopMode::Default);
    EXPECT_EQ(view->movesSeen, 0); // the loop took the moves
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at); // a later release changes nothing
    EXPECT_EQ(log, c.expected);
}

// Outcomes: 1 Clicked, 2 Dragged, 3 Cancelled.
INSTANTIATE_TEST_SUITE_P(
    Cases, DragLoopTest,
    ::testing::Values(DragCase { "Click", 0, { Step::Release }, { u"end 1 30"_s } },
                      DragCase { "Drag",
                                 0,
                                 { Step::MoveTo30, Step::MoveTo32, Step::Release },
                                 { u"drag 30"_s, u"drag 32"_s, u"end 2 32"_s } },
                      DragCase { "MoveWithinThresholdIsAClick",
                                 3,
                                 { Step::MoveTo30, Step::Release },
                                 { u"end 1 30"_s } },
                      DragCase { "ThresholdPassed",
                                 3,
                                 { Step::MoveTo30, Step::MoveTo32, Step::Release },
                                 { u"drag 32"_s, u"end 2 32"_s } },
                      DragCase { "EscapeCancels",
                                 0,
                                 { Step::MoveTo32, Step::Escape },
                                 { u"drag 32"_s, u"end 3 32"_s } },
                      DragCase { "HidingCancels", 0, { Step::Hide }, { u"end 3 30"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TrackingTest, DefaultModeTimerWaitsForTheDragToEnd)
{
    QStringList dragLog;
    auto *dragView = new DragView(active.window.get(), &dragLog);
    // Clear of the fixture's own view, which covers 0 to 100, so the press at (150, 150) reaches
    // this one.
    dragView->setGeometry(100, 100, 100, 100);
    dragView->show();
    QWindow *handle = active.window->windowHandle();
    bool fired = false;
    bool firedInCommonModes = false;

    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(150, 150));
    // With no delay this would run on the next pass in default mode. Only the tracking mode begun
    // by the press holds it back.
    auto held = RunLoop::main().perform([&] { fired = true; }, std::chrono::milliseconds(0),
                                        RunLoopMode::Default);
    // Given no mode, this one is expected to run during the drag. Its arrival proves that the loop
    // is turning, so the other's absence is due to its mode and not to a stalled loop.
    auto common = RunLoop::main().perform([&] { firedInCommonModes = true; });
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return firedInCommonModes; }));
    // Succeeds by timing out: the loop runs for 50 ms more and the held call must still not come.
    EXPECT_FALSE(
        TavrelTest::processEventsUntil([&] { return fired; }, std::chrono::milliseconds(50)));

    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return fired; }));
}

} // namespace

namespace {

// Counts the override cursors by popping them, so it also leaves the application without any.
// Returns 0 when none was set.
int overrideCursorDepth()
{
    int depth = 0;
    while (QGuiApplication::overrideCursor()) {
        QGuiApplication::restoreOverrideCursor();
        ++depth;
    }
    return depth;
}

} // namespace

// Typing hides the pointer until the mouse moves: the first move or press over any widget shows
// it again, a key does not, hiding twice puts up one blank cursor, and a cursor another part of
// the program puts over the hidden one is left alone.
TEST(HiddenCursor, ShowsAgainAtTheNextMouseMoveOrPress)
{
    QWidget widget;
    widget.resize(100, 100);
    // Delivers an event straight to the widget, which is never shown. A press carries the left
    // button and a move carries none, so the move is not taken for a drag.
    const auto send = [&widget](QEvent::Type type) {
        if (type == QEvent::KeyPress) {
            QKeyEvent key(type, Qt::Key_A, Qt::NoModifier, u"a"_s);
            QCoreApplication::sendEvent(&widget, &key);
            return;
        }
        const bool press = type == QEvent::MouseButtonPress;
        QMouseEvent mouse(type, QPointF(10, 10), widget.mapToGlobal(QPointF(10, 10)),
                          press ? Qt::LeftButton : Qt::NoButton,
                          press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &mouse);
    };
    for (const QEvent::Type type : { QEvent::MouseMove, QEvent::MouseButtonPress }) {
        SCOPED_TRACE(int(type));
        ASSERT_FALSE(Cursor::isHiddenUntilMouseMoves());
        Cursor::setHiddenUntilMouseMoves();
        // If the second call pushed another blank cursor, the single move or press below would
        // take down one and leave a depth of 1.
        Cursor::setHiddenUntilMouseMoves();
        ASSERT_TRUE(QGuiApplication::overrideCursor());
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
        send(QEvent::KeyPress);
        EXPECT_TRUE(Cursor::isHiddenUntilMouseMoves()) << "a key leaves it hidden";
        send(type);
        EXPECT_FALSE(Cursor::isHiddenUntilMouseMoves());
        EXPECT_EQ(overrideCursorDepth(), 0) << "one blank cursor, taken down";
    }

    Cursor::setHiddenUntilMouseMoves();
    // The override cursors form a stack, now blank below and wait on top. Popping on the next move
    // without looking would remove the wait cursor and leave the blank one showing.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    send(QEvent::MouseMove);
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor) << "the other one stays";
    QGuiApplication::restoreOverrideCursor();
    // With the wait cursor gone the blank one is on top again, so this move can take it down. The
    // earlier move must not have made the program forget that it was hidden.
    send(QEvent::MouseMove);
    EXPECT_FALSE(Cursor::isHiddenUntilMouseMoves());
    EXPECT_EQ(overrideCursorDepth(), 0);
}

// Drag sessions driven by injected events. The table covers how a release ends: the
// destination's answer masked by the source's mask and the modifiers, and a refusal at each of
// entering, preparing and performing, with the destination calls that must (and must not)
// come. The other cases are the ones a real drag produces out of order: leaving before the
// drop, a destination that is not registered for the pasteboard's types, a destination that
// goes away mid-drag, a cancel, events after the end, a drop in another program, and the Qt
// drop-event adapter fed synthetic events from "another program".

#include "Platform/AppKit/DraggingSession.h"

#include "Platform/AppKit/DropTarget.h"
#include "Platform/AppKit/Pasteboard.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Drives a DraggingSession with hand-fed pointer moves and endings, then compares what the two
// sides recorded with an exact order of calls. The recording destination and source take their
// answers from public fields, which a test sets before the event that reads them. The fixture puts
// one type on the drag pasteboard, the same type the destination registers for, so the first move
// over it is enough to enter it. The adapter tests leave the session out of sight and send Qt drag
// events to a widget instead, and the final test goes through run() and QDrag.
const QString ObjectsType = u"com.tavrel.VKTPasteboardTypeManagedObjects"_s;

// The fields are read when a call arrives, so a test may change an answer between two moves of the
// same drag. Each logging method records its name before it answers, which is why a refused step
// still shows up in the log.
class RecordingDestination : public DraggingDestination
{
public:
    // The object is the one whose deletion ends the destination's part in a drag. With the default
    // null the session still enters and calls the destination, as the release table shows.
    explicit RecordingDestination(QObject *object = nullptr)
        : object(object)
    {
        registerForDraggedTypes({ ObjectsType });
    }
    QObject *destinationObject() override { return object; }
    DragOperation draggingEntered(DraggingInfo &info) override
    {
        log.append(u"entered"_s);
        // Taken on entering only, so it shows the mask for the modifiers held at that first move
        // and not for later ones.
        seenMask = info.draggingSourceOperationMask();
        return answer;
    }
    DragOperation draggingUpdated(DraggingInfo &info) override
    {
        log.append(u"updated"_s);
        // Falling back to the base class is the way to exercise the default behaviour of
        // draggingUpdated; with the flag set, the current value of answer is given at every move.
        return overridesUpdated ? answer : DraggingDestination::draggingUpdated(info);
    }
    void draggingExited(DraggingInfo &) override { log.append(u"exited"_s); }
    bool prepareForDragOperation(DraggingInfo &) override
    {
        log.append(u"prepare"_s);
        return prepares;
    }
    bool performDragOperation(DraggingInfo &info) override
    {
        log.append(u"perform"_s);
        // Read through the info object during the perform step, so the bytes are those the drag
        // offers to the destination and not what a test might find on a pasteboard of its own.
        droppedData = info.draggingPasteboard()->dataForType(ObjectsType);
        return performs;
    }
    void concludeDragOperation(DraggingInfo &) override { log.append(u"conclude"_s); }
    void draggingEnded(DraggingInfo &) override { log.append(u"ended"_s); }

    QObject *object;
    DragOperation answer = DragOperationCopy;
    bool overridesUpdated = true;
    bool prepares = true;
    bool performs = true;
    DragOperation seenMask = DragOperationNone;
    QByteArray droppedData;
    QStringList log;
};

// Endings and moves are kept as lists rather than as last values: a session that ended twice would
// leave two entries and fail a comparison with a one-element list.
class RecordingSource : public DraggingSource
{
public:
    DragOperation sourceOperationMaskForDraggingContext(DraggingSession &,
                                                        DraggingContext context) override
    {
        // The two masks differ by default: everything is allowed inside the application, only a
        // copy outside it.
        return context == DraggingContext::WithinApplication ? within : outside;
    }
    void draggingSessionMovedTo(DraggingSession &, const Point &point) override
    {
        moves.append(QPointF(point.x, point.y));
    }
    void draggingSessionEndedAt(DraggingSession &, const Point &point,
                                DragOperation operation) override
    {
        endings.append(operation);
        endPoint = QPointF(point.x, point.y);
    }
    DragOperation within = DragOperationEvery;
    DragOperation outside = DragOperationCopy;
    QList<DragOperation> endings;
    QList<QPointF> moves;
    QPointF endPoint;
};

// Not derived from a GoogleTest class, so that it can be combined with TestWithParam for the table
// and with Test for the single cases without a second Test base.
class DraggingFixture
{
protected:
    DraggingFixture()
    {
        // The pasteboard is looked up by name, not owned here, so it is emptied before the type is
        // set. This body runs after the member initialisers: the session already exists when the
        // data arrives, and the types only have to be in place by the first move.
        pasteboard->clearContents();
        pasteboard->setData("uri", ObjectsType);
        // The height of 100 is what the bottom-left coordinate test subtracts from.
        window.resize(200, 100);
    }
    Pasteboard *pasteboard = Pasteboard::pasteboardWithName(PasteboardNameDrag);
    RecordingSource source;
    QWidget window;
    // Declared last because it takes the address of source and the pasteboard pointer, which must
    // be initialised by then. It is also destroyed first, while the source and the window still
    // exist.
    DraggingSession session { &source, pasteboard };
};

// One row of the release table: what the source allows, what the destination answers and which
// keys are held, followed by the operation and the destination calls that must result.
struct ReleaseCase
{
    const char *name;
    DragOperation sourceMask;
    DragOperation answer;
    Qt::KeyboardModifiers modifiers;
    bool prepares;
    bool performs;
    DragOperation expected;
    QStringList calls;
};

class DragRelease : public DraggingFixture, public ::testing::TestWithParam<ReleaseCase>
{
};

TEST_P(DragRelease, EndsWithNegotiatedOperation)
{
    const ReleaseCase &c = GetParam();
    RecordingDestination destination;
    source.within = c.sourceMask;
    destination.answer = c.answer;
    destination.prepares = c.prepares;
    destination.performs = c.performs;

    // A single move, so the destination is entered but never updated, and the answer given on
    // entering is the one the release acts on.
    session.moveOver(&destination, &window, QPointF(10, 10), c.modifiers);
    session.release();

    EXPECT_EQ(session.endedOperation(), c.expected);
    // Comparing the whole list checks both the operation and that the source was told exactly
    // once.
    EXPECT_EQ(source.endings, QList<DragOperation> { c.expected });
    EXPECT_EQ(destination.log, c.calls);
    EXPECT_EQ(session.state(), DraggingSession::State::Ended);
}

// The calls of a drop that succeeds after one move. There is no exit in it: a destination that
// takes the drop is concluded and ended, not left.
const QStringList Performed { u"entered"_s, u"prepare"_s, u"perform"_s, u"conclude"_s, u"ended"_s };

// The result is the source mask, narrowed by the modifiers, and the answer combined. Alt leaves
// Copy, so Copy|Move with an answer of Every gives Copy, while a source allowing just Move is left
// with None. Control leaves Generic, which an answer of Copy|Generic contains. When the result is
// None, the release exits the destination without preparing it. A refusal in prepare or perform
// comes after that point, so those rows have no exit, and no conclude either, but still an ended
// call.
INSTANTIATE_TEST_SUITE_P(
    Cases, DragRelease,
    ::testing::Values(ReleaseCase { "CopyAccepted",
                                    DragOperationEvery,
                                    DragOperationCopy,
                                    {},
                                    true,
                                    true,
                                    DragOperationCopy,
                                    Performed },
                      ReleaseCase { "AnswerOutsideSourceMaskRefused",
                                    DragOperationCopy,
                                    DragOperationMove,
                                    {},
                                    true,
                                    true,
                                    DragOperationNone,
                                    { u"entered"_s, u"exited"_s, u"ended"_s } },
                      ReleaseCase { "NoneAnswerRefused",
                                    DragOperationEvery,
                                    DragOperationNone,
                                    {},
                                    true,
                                    true,
                                    DragOperationNone,
                                    { u"entered"_s, u"exited"_s, u"ended"_s } },
                      ReleaseCase { "AltNarrowsToCopy", DragOperationCopy | DragOperationMove,
                                    DragOperationEvery, Qt::AltModifier, true, true,
                                    DragOperationCopy, Performed },
                      ReleaseCase { "ControlNarrowsToGeneric", DragOperationEvery,
                                    DragOperationCopy | DragOperationGeneric, Qt::ControlModifier,
                                    true, true, DragOperationGeneric, Performed },
                      ReleaseCase { "ModifierAsksForWhatSourceForbids",
                                    DragOperationMove,
                                    DragOperationEvery,
                                    Qt::AltModifier,
                                    true,
                                    true,
                                    DragOperationNone,
                                    { u"entered"_s, u"exited"_s, u"ended"_s } },
                      ReleaseCase { "PrepareRefuses",
                                    DragOperationEvery,
                                    DragOperationMove,
                                    {},
                                    false,
                                    true,
                                    DragOperationNone,
                                    { u"entered"_s, u"prepare"_s, u"ended"_s } },
                      ReleaseCase { "PerformFails",
                                    DragOperationEvery,
                                    DragOperationLink,
                                    {},
                                    true,
                                    false,
                                    DragOperationNone,
                                    { u"entered"_s, u"prepare"_s, u"perform"_s, u"ended"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

class DraggingSessionTest : public DraggingFixture, public ::testing::Test
{
};

TEST_F(DraggingSessionTest, DestinationSeesSourceMaskForItsContextNarrowedByModifiers)
{
    RecordingDestination destination;
    // Set before the first move, because that is when the mask is handed to the destination. Meta
    // leaves Link, so of Copy|Link the destination sees Link alone.
    source.within = DragOperationCopy | DragOperationLink;
    session.moveOver(&destination, &window, QPointF(1, 1), Qt::MetaModifier);
    EXPECT_EQ(destination.seenMask, DragOperationLink);
}

TEST_F(DraggingSessionTest, LeavingBeforeTheDropPerformsNothing)
{
    RecordingDestination destination;
    session.moveOver(&destination, &window, QPointF(10, 10));
    session.moveOver(&destination, &window, QPointF(12, 10));
    // A null destination stands for a place in the window that takes no drops. The destination
    // entered before is exited, and the release that follows finds nobody to ask, so neither
    // prepare nor ended appears in the log.
    session.moveOver(nullptr, &window, QPointF(150, 10));
    session.release();
    EXPECT_EQ(destination.log, (QStringList { u"entered"_s, u"updated"_s, u"exited"_s }));
    EXPECT_EQ(source.endings, QList<DragOperation> { DragOperationNone });
}

TEST_F(DraggingSessionTest, MovingToAnotherDestinationExitsTheFirst)
{
    RecordingDestination first;
    RecordingDestination second;
    session.moveOver(&first, &window, QPointF(10, 10));
    // Moving straight from one destination to the other, with no null in between, must still exit
    // the first. The first gets no ended call, since the drag is no longer over it when the
    // release comes.
    session.moveOver(&second, &window, QPointF(100, 10));
    session.release();
    EXPECT_EQ(first.log, (QStringList { u"entered"_s, u"exited"_s }));
    EXPECT_EQ(second.log, Performed);
}

TEST_F(DraggingSessionTest, UpdatedRepeatsTheEnteredAnswerByDefault)
{
    RecordingDestination destination;
    // Sends draggingUpdated to the base class, whose answer is the subject here.
    destination.overridesUpdated = false;
    destination.answer = DragOperationLink;
    session.moveOver(&destination, &window, QPointF(10, 10));
    destination.answer = DragOperationNone; // not asked again: updated keeps the last answer
    session.moveOver(&destination, &window, QPointF(11, 10));
    EXPECT_EQ(session.currentOperation(), DragOperationLink);
}

TEST_F(DraggingSessionTest, DestinationWithoutMatchingTypeIsNotEntered)
{
    RecordingDestination destination;
    // Takes away the type registered by the constructor. What remains is the file URL type, which
    // the fixture's pasteboard does not offer, so nothing matches.
    destination.unregisterDraggedTypes();
    destination.registerForDraggedTypes({ PasteboardTypeFileURL });
    session.moveOver(&destination, &window, QPointF(10, 10));
    session.release();
    EXPECT_TRUE(destination.log.isEmpty());
    // The source still hears about the end, with None, although no destination was ever entered.
    EXPECT_EQ(source.endings, QList<DragOperation> { DragOperationNone });
}

TEST_F(DraggingSessionTest, DestinationThatGoesMidDragGetsNoMoreCalls)
{
    // Only the object goes away in this test; the destination itself stays on the stack, so its
    // log can still be read afterwards.
    auto *view = new QObject;
    RecordingDestination destination(view);
    session.moveOver(&destination, &window, QPointF(10, 10));
    delete view;
    // The session must notice the deletion at once, not at the next event. The release then ends
    // with None and does not even send an exit, as the log keeps its single entry.
    EXPECT_EQ(session.currentDestination(), nullptr);
    session.release();
    EXPECT_EQ(destination.log, QStringList { u"entered"_s });
    EXPECT_EQ(source.endings, QList<DragOperation> { DragOperationNone });
}

TEST_F(DraggingSessionTest, CancelExitsAndEndsOnceIgnoringLaterEvents)
{
    RecordingDestination destination;
    session.moveOver(&destination, &window, QPointF(10, 10));
    session.cancel();
    // Without the check for an ended session this move would enter the destination again, and the
    // release or the second cancel would add another ending to the source's list.
    session.moveOver(&destination, &window, QPointF(11, 10));
    session.release();
    session.cancel();
    EXPECT_EQ(destination.log, (QStringList { u"entered"_s, u"exited"_s }));
    EXPECT_EQ(source.endings, QList<DragOperation> { DragOperationNone });
}

TEST_F(DraggingSessionTest, DropInAnotherProgramIsMaskedByTheOutsideMask)
{
    source.outside = DragOperationCopy;
    session.moveOutside(QPointF(500, 500));
    // The operation reported by the other program is masked too: Move against an outside mask of
    // Copy leaves None.
    session.endOutside(DragOperationMove);
    EXPECT_EQ(source.endings, QList<DragOperation> { DragOperationNone });

    // An ended session ignores further events, so the accepted case needs a new one. It shares the
    // source, whose list already holds the first ending, and is therefore checked through its own
    // endedOperation().
    DraggingSession second(&source, pasteboard);
    second.moveOutside(QPointF(500, 500));
    second.endOutside(DragOperationCopy);
    EXPECT_EQ(second.endedOperation(), DragOperationCopy);
}

TEST_F(DraggingSessionTest, LocationIsInWindowCoordinatesFromTheBottomLeft)
{
    // Replaces the recording version of draggingEntered, so this destination logs no entry and
    // keeps just the location.
    struct LocationDestination : RecordingDestination
    {
        DragOperation draggingEntered(DraggingInfo &info) override
        {
            location = info.draggingLocation();
            return DragOperationCopy;
        }
        Point location;
    } destination;
    auto *child = new QWidget(&window);
    child->setGeometry(20, 30, 50, 50);
    // The point is given in the child's coordinates. With the child at (20, 30), (5, 10) is (25,
    // 40) from the window's top left, and in a window 100 high that is 60 from the bottom.
    session.moveOver(&destination, child, QPointF(5, 10));
    EXPECT_EQ(destination.location, Point(25, 100 - 40));
}

TEST(DragOperationConversions, QtActionsRoundTripThroughOperations)
{
    // The mapping loses detail in this direction: Every yields just the three Qt actions, and
    // Generic becomes a move, which converts back to Move and not to Generic.
    EXPECT_EQ(dropActionsForOperation(DragOperationEvery),
              Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    EXPECT_EQ(dropActionsForOperation(DragOperationGeneric), Qt::DropActions(Qt::MoveAction));
    // Qt wants one action, so a mask with several needs an order of preference: a move goes before
    // a link, and an operation without a Qt counterpart becomes IgnoreAction.
    EXPECT_EQ(preferredDropAction(DragOperationLink | DragOperationMove), Qt::MoveAction);
    EXPECT_EQ(preferredDropAction(DragOperationPrivate), Qt::IgnoreAction);
    EXPECT_EQ(operationForDropAction(Qt::MoveAction), DragOperationMove);
}

TEST(DropTargetTest, DropFromAnotherProgramReachesTheDestination)
{
    QWidget widget;
    widget.resize(100, 100);
    RecordingDestination destination(&widget);
    destination.answer = DragOperationCopy | DragOperationMove;
    // Constructing the target is enough to turn on acceptDrops, which Qt requires before it
    // delivers drags to a widget.
    new DropTarget(&widget, &destination);
    EXPECT_TRUE(widget.acceptDrops());

    QMimeData mime;
    mime.setData(ObjectsType, "dropped");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The enter event offered a copy or a move, this one offers a move alone. The answer stays
    // Copy|Move, so the action set on the event must come from what is offered now.
    QDragMoveEvent move(QPoint(11, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::MoveAction);
    QDropEvent drop(QPointF(11, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
    // The bytes are those of the event's mime data, so the destination's pasteboard has to show
    // the other program's data during the drop.
    EXPECT_EQ(destination.droppedData, "dropped");
    // Three events give one entered and two updated before prepare: the destination is asked again
    // ahead of the drop, not only while the pointer moves.
    EXPECT_EQ(destination.log,
              (QStringList { u"entered"_s, u"updated"_s, u"updated"_s, u"prepare"_s, u"perform"_s,
                             u"conclude"_s, u"ended"_s }));
}

TEST(DropTargetTest, UnregisteredTypeIsIgnoredAndRefusedMoveIsNotAccepted)
{
    QWidget widget;
    RecordingDestination destination(&widget);
    new DropTarget(&widget, &destination);
    QMimeData other;
    other.setText(u"plain"_s);
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    EXPECT_FALSE(enter.isAccepted());

    QMimeData mime;
    mime.setData(ObjectsType, "x");
    // The type matches but the answer does not, which separates the two kinds of refusal: the
    // enter event is accepted, the move is not.
    destination.answer = DragOperationLink; // the other program allows only a copy
    QDragEnterEvent again(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &again);
    // Qt sends no move events to a widget that ignored the enter event. Accepting it on the type
    // alone lets the destination change its mind at a later position.
    EXPECT_TRUE(again.isAccepted());
    QDragMoveEvent move(QPoint(2, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    EXPECT_FALSE(move.isAccepted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(&widget, &leave);
    EXPECT_EQ(destination.log.last(), u"exited"_s);
}

} // namespace

namespace {

// QDrag's loop reports nothing while the pointer is over no window of the program: the session's
// timer step reports each new position there, and only there. An overlay window (transparent for
// input, like a floating drag picture) does not count as a window under the pointer.
TEST_F(DraggingSessionTest, PointerOverNoWindowIsReportedOncePerNewPosition)
{
    window.setGeometry(100, 100, 200, 100);
    // Shown, because the poll looks for a window under the pointer. It covers x 100 to 299 and y
    // 100 to 199, so (150, 150) is over it and (1000, 1000) is not.
    window.show();
    QWidget overlay;
    overlay.setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    overlay.setGeometry(1500, 1500, 64, 64);
    overlay.show();
    RecordingDestination destination;
    session.moveOver(&destination, &window, QPointF(10, 10));
    // The move over the destination may have been reported already, so the steps count from here.
    const qsizetype before = source.moves.size();

    struct Step
    {
        QPoint pointer;
        bool reported;
    };
    const Step steps[] = {
        { QPoint(1000, 1000), true }, // outside every window
        { QPoint(1000, 1000), false }, // the same position again
        { QPoint(150, 150), false }, // over the program's window: its drop events report it
        { QPoint(1510, 1510), true }, // over the overlay only
    };
    qsizetype expected = before;
    for (const Step &step : steps) {
        QCursor::setPos(step.pointer);
        // Called directly in place of the timer, so each step makes exactly one poll.
        session.pollPointerOutside();
        if (step.reported)
            ++expected;
        // Stops at the first wrong count, since the later steps build on it.
        ASSERT_EQ(source.moves.size(), expected) << step.pointer.x() << "," << step.pointer.y();
        // Positions outside are reported in Qt's global coordinates, unchanged, with no flip to a
        // bottom-left origin.
        if (step.reported)
            EXPECT_EQ(source.moves.last(), QPointF(step.pointer));
    }
    // Outside, the destination was left and the drop would be what the outside mask allows.
    EXPECT_EQ(destination.log.last(), u"exited"_s);
    EXPECT_EQ(session.currentDestination(), nullptr);
    session.cancel();
    // A position not used before, so that only the ended session, and not the rule about repeated
    // positions, can keep this poll silent.
    QCursor::setPos(2000, 2000);
    session.pollPointerOutside();
    EXPECT_EQ(source.moves.size(), expected);
}

// A drag the window system ends outside the program ends where the pointer is then, and Qt is
// given a blank picture unless the source set one while the drag began.
TEST(DraggingSessionRunTest, EndsOutsideAtThePointerAndTakesTheSourcesPicture)
{
    class PictureSource : public RecordingSource
    {
    public:
        void draggingSessionWillBeginAt(DraggingSession &session, const Point &) override
        {
            // Checked inside the callback, because current() refers to the session only while it
            // runs; after run() it must be null again.
            sawCurrent = DraggingSession::current() == &session;
            // A null picture is not passed on, so the run without one leaves the session's own
            // image unset.
            if (!picture.isNull())
                session.setDragImage(picture, QPoint(3, 4));
        }
        QPixmap picture;
        bool sawCurrent = false;
    };
    Pasteboard *pasteboard = Pasteboard::pasteboardWithName(PasteboardNameDrag);
    pasteboard->clearContents();
    pasteboard->setData("uri", ObjectsType);
    QWidget widget;
    widget.resize(50, 50);
    widget.show();
    // Both runs make a new source and session, so the list of endings starts empty and one entry
    // is expected each time.
    for (const bool withPicture : { false, true }) {
        PictureSource source;
        if (withPicture) {
            source.picture = QPixmap(20, 10);
            source.picture.fill(Qt::red);
        }
        DraggingSession session(&source, pasteboard);
        // Placed before run(), which returns without any further pointer event: the end point can
        // only come from where the cursor is.
        QCursor::setPos(321, 123);
        // Offscreen, QDrag ends at once without a drop.
        session.run(&widget);
        EXPECT_TRUE(source.sawCurrent);
        EXPECT_EQ(session.state(), DraggingSession::State::Ended);
        ASSERT_EQ(source.endings.size(), 1);
        EXPECT_EQ(source.endPoint, QPointF(321, 123));
        // The session reports the source's picture alone; the blank one handed to Qt does not show
        // here.
        EXPECT_EQ(session.dragImage().isNull(), !withPicture);
        if (withPicture)
            EXPECT_EQ(session.dragImage().size(), QSize(20, 10));
        EXPECT_EQ(DraggingSession::current(), nullptr);
    }
}

} // namespace

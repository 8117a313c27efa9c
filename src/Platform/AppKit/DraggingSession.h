#pragma once

#include "Platform/AppKit/DraggingDestination.h"
#include "Platform/AppKit/DraggingSource.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>

namespace Platform {

class Pasteboard;

/*!
    \brief One drag, as a state machine driven by injected events, plus the QDrag that drives it
    for real.

    Idle → begin() → Dragging → release() or cancel() or endOutside() → Ended. While dragging,
    moveOver() names the destination under the pointer (null: over nothing that takes drops)
    and moveOutside() says the pointer left the program's windows. The session sends the
    destination calls in the order DraggingDestination describes and tells the source once,
    at the end, which operation was performed.

    Negotiation: the source's mask for the context (within the program for a destination, else
    outside), narrowed by the modifiers, is what destinations see; the operation of the drag is
    the destination's answer masked by it. A release over no destination, with the operation
    none, or where preparing or performing fails, performs none.

    A destination whose destinationObject() goes during the drag gets no more calls, and a
    source whose source object goes is not told the end. Events after the end are ignored.

    run() starts a real drag with QDrag; DropTarget feeds the session the drop events of the
    program's widgets, and the result of QDrag::exec() ends a drag that left the program.
    QDrag's own loop tells the source nothing while the pointer is over no window of the
    program, so during exec() a timer of OutsidePollInterval ms reads the pointer and reports
    each new position there with moveOutside() (pollPointerOutside()); a drag that ends outside
    ends at the pointer's position then. Without an image (or one set by the source in
    draggingSessionWillBeginAt() with setDragImage()) Qt draws a blank 1 × 1 pixmap, so that
    the source can float a picture of its own.
    Sessions for drags from other programs have no source: their mask is what the other
    program allows.

    \note Main thread only. The pasteboard is not owned and must outlive the session.
*/
class DraggingSession : public QObject
{
    Q_OBJECT

public:
    enum class State { Idle, Dragging, Ended };

    DraggingSession(DraggingSource *source, Pasteboard *pasteboard, QObject *sourceObject = nullptr,
                    QObject *parent = nullptr);
    // A drag from another program: no source, \a mask allowed everywhere.
    DraggingSession(Pasteboard *pasteboard, DragOperation mask, QObject *parent = nullptr);
    ~DraggingSession() override;

    State state() const { return m_state; }
    Pasteboard *draggingPasteboard() const { return m_pasteboard; }
    int draggingSequenceNumber() const { return m_sequenceNumber; }
    DraggingDestination *currentDestination() const;
    // The operation a release now would perform (before preparing and performing).
    DragOperation currentOperation() const;
    // What the drag performed; none until it ended.
    DragOperation endedOperation() const { return m_endedOperation; }

    void begin(const QPointF &screenPoint);
    // The pointer is at \a widgetPoint of \a widget, over \a destination (null: none there).
    void moveOver(DraggingDestination *destination, QWidget *widget, const QPointF &widgetPoint,
                  Qt::KeyboardModifiers modifiers = {});
    void moveOutside(const QPointF &screenPoint, Qt::KeyboardModifiers modifiers = {});
    // The destination \a destination stopped being under the pointer (a leave event).
    void exitDestination(DraggingDestination *destination);
    void release();
    void cancel();
    // Ends a drag released outside the program with what the other program did (masked by the
    // source's outside mask).
    void endOutside(DragOperation operation);

    // Starts a drag with QDrag from \a sourceWidget and returns once it ended.
    // The session must be Idle.
    DragOperation run(QWidget *sourceWidget, const QPixmap &image = {}, const QPoint &hotSpot = {});
    // The session run() is running (from the source's will-begin call on), or null.
    static DraggingSession *current();
    // The picture QDrag shows for run(), with the pointer at \a hotSpot of it; a source may set
    // it while run() tells it the drag begins.
    void setDragImage(const QPixmap &image, const QPoint &hotSpot);
    QPixmap dragImage() const { return m_dragImage; }

    // The step of run()'s timer: when the pointer moved since the last step (or since the drag
    // began) and lies over no window of the program, moveOutside() with its position.
    void pollPointerOutside();
    // Whether \a screenPoint lies on a shown top-level window of the program that takes input
    // (overlay windows let the pointer through and do not count).
    static bool isOverProgramWindow(const QPoint &screenPoint);
    static constexpr int OutsidePollInterval = 16;

private:
    DragOperation maskFor(DraggingContext context, Qt::KeyboardModifiers modifiers);
    bool destinationAlive() const;
    void leaveDestination();
    void finish(DragOperation operation);

    DraggingSource *m_source = nullptr;
    QPointer<QObject> m_sourceObject;
    bool m_sourceHasObject = false;
    bool m_external = false;
    DragOperation m_externalMask = DragOperationNone;
    Pasteboard *m_pasteboard = nullptr;
    int m_sequenceNumber = 0;
    State m_state = State::Idle;
    DraggingDestination *m_destination = nullptr;
    QPointer<QObject> m_destinationObject;
    bool m_destinationHasObject = false;
    DraggingInfo m_info;
    QPointF m_screenPoint;
    QPoint m_polledPoint;
    QPixmap m_dragImage;
    QPoint m_dragHotSpot;
    DragOperation m_endedOperation = DragOperationNone;
};

} // namespace Platform

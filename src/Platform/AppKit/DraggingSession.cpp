/*
 * Drives one drag from its first event to its end, passing pointer events on to the source and to
 * the destination under the pointer. One DraggingInfo, m_info, is handed to each destination call,
 * and its position and mask are refreshed before the entered and updated calls. The ways to end a
 * drag meet in finish(), which stores the result and tells the source. Source and destination
 * handlers can end the session or destroy objects, so state and lifetimes are checked again after
 * several of them. run() puts the same state machine behind QDrag's blocking loop and publishes
 * the session through g_current meanwhile.
 */
#include "Platform/AppKit/DraggingSession.h"

#include "Platform/AppKit/Pasteboard.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MainThread.h"

#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace Platform {

namespace {

// Each constructed session takes the next number, even if it never begins. The counter has no
// lock, so sessions must be created on one thread.
int g_nextSequenceNumber = 1;
// A QPointer, so current() gives null rather than a dangling pointer when a session is deleted
// while it runs.
QPointer<DraggingSession> g_current;

Point toPoint(const QPointF &point)
{
    return Point(point.x(), point.y());
}

} // namespace

DraggingDestination::~DraggingDestination() = default;

DragOperation DraggingDestination::draggingEntered(DraggingInfo &)
{
    return DragOperationNone;
}

DragOperation DraggingDestination::draggingUpdated(DraggingInfo &info)
{
    // Repeating the answer lets a destination that overrides just draggingEntered() keep its
    // operation while the pointer moves.
    return info.lastDestinationOperation();
}

void DraggingDestination::draggingExited(DraggingInfo &) { }

bool DraggingDestination::prepareForDragOperation(DraggingInfo &)
{
    return true;
}

bool DraggingDestination::performDragOperation(DraggingInfo &)
{
    return false;
}

void DraggingDestination::concludeDragOperation(DraggingInfo &) { }
void DraggingDestination::draggingEnded(DraggingInfo &) { }

void DraggingDestination::registerForDraggedTypes(const QStringList &types)
{
    for (const QString &type : types) {
        if (!m_registeredTypes.contains(type))
            m_registeredTypes.append(type);
    }
}

bool DraggingDestination::acceptsPasteboard(const Pasteboard *pasteboard) const
{
    return pasteboard && pasteboard->canReadItemWithDataConformingToTypes(m_registeredTypes);
}

Point DraggingInfo::draggingLocation() const
{
    const double height = m_window ? m_window->height() : 0.0;
    // Flips y from Qt's top-left origin to a bottom-left one: in a window 300 high, a point at y =
    // 40 gives 260.
    return Point(m_windowTopLeftPoint.x(), height - m_windowTopLeftPoint.y());
}

QPointF DraggingInfo::locationInWidget(const QWidget *widget) const
{
    if (!widget || !m_window)
        return m_windowTopLeftPoint;
    return widget->mapFrom(m_window.data(), m_windowTopLeftPoint);
}

DraggingSource::~DraggingSource() = default;

DragOperation DraggingSource::sourceOperationMaskForDraggingContext(DraggingSession &,
                                                                    DraggingContext)
{
    return DragOperationCopy;
}

void DraggingSource::draggingSessionWillBeginAt(DraggingSession &, const Point &) { }
void DraggingSource::draggingSessionMovedTo(DraggingSession &, const Point &) { }
void DraggingSource::draggingSessionEndedAt(DraggingSession &, const Point &, DragOperation) { }

DraggingSession::DraggingSession(DraggingSource *source, Pasteboard *pasteboard,
                                 QObject *sourceObject, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_sourceObject(sourceObject)
    , m_sourceHasObject(sourceObject != nullptr)
    , m_pasteboard(pasteboard)
    , m_sequenceNumber(g_nextSequenceNumber++)
{
    TAVREL_PARAMETER_ASSERT(pasteboard != nullptr);
    m_info.m_pasteboard = pasteboard;
    // This QPointer is what destinations see as the source. It stays null for external drags,
    // which pass no object through the delegating constructor.
    m_info.m_source = sourceObject;
    m_info.m_sequenceNumber = m_sequenceNumber;
}

DraggingSession::DraggingSession(Pasteboard *pasteboard, DragOperation mask, QObject *parent)
    : DraggingSession(nullptr, pasteboard, nullptr, parent)
{
    m_external = true;
    m_externalMask = mask;
}

DraggingSession::~DraggingSession() = default;

DraggingDestination *DraggingSession::currentDestination() const
{
    return destinationAlive() ? m_destination : nullptr;
}

DragOperation DraggingSession::currentOperation() const
{
    if (m_state != State::Dragging || !currentDestination())
        return DragOperationNone;
    // An answer of Copy | Move (17) against a mask of Copy (1) leaves Copy. The mask is the one
    // from the latest move, so a modifier change counts from the next event on.
    return m_info.m_lastAnswer & m_info.m_sourceMask;
}

void DraggingSession::begin(const QPointF &screenPoint)
{
    if (m_state != State::Idle)
        return;
    m_state = State::Dragging;
    m_screenPoint = screenPoint;
    if (m_source)
        m_source->draggingSessionWillBeginAt(*this, toPoint(screenPoint));
}

void DraggingSession::moveOver(DraggingDestination *destination, QWidget *widget,
                               const QPointF &widgetPoint, Qt::KeyboardModifiers modifiers)
{
    // A first event may arrive without begin(), so the session starts here. The widget is tested
    // first because it is needed to map the point.
    if (m_state == State::Idle && widget)
        begin(widget->mapToGlobal(widgetPoint));
    if (m_state != State::Dragging)
        return;
    TAVREL_PARAMETER_ASSERT(widget != nullptr);
    if (destination && !destination->acceptsPasteboard(m_pasteboard))
        destination = nullptr;
    // The old destination is left before m_info changes, so its draggingExited() still sees the
    // last position and mask it was given. Moving within the same destination skips this.
    if (destination != currentDestination())
        leaveDestination();

    QWidget *window = widget->window();
    m_info.m_window = window;
    m_info.m_windowTopLeftPoint = widget->mapTo(window, widgetPoint);
    m_info.m_modifiers = modifiers;
    m_info.m_sourceMask = maskFor(DraggingContext::WithinApplication, modifiers);
    m_screenPoint = widget->mapToGlobal(widgetPoint);
    if (m_source)
        m_source->draggingSessionMovedTo(*this, toPoint(m_screenPoint));
    // The source's handler may have cancelled the drag, in which case no destination may be
    // entered any more.
    if (m_state != State::Dragging || !destination)
        return;

    // No current destination means this one is new, or was just left; otherwise the pointer moved
    // within it and it gets an update instead.
    if (!currentDestination()) {
        m_destination = destination;
        m_destinationObject = destination->destinationObject();
        m_destinationHasObject = !m_destinationObject.isNull();
        // Cleared before the call, so that a destination reading the last answer while it decides
        // finds none.
        m_info.m_lastAnswer = DragOperationNone;
        m_info.m_lastAnswer = destination->draggingEntered(m_info);
    } else {
        m_info.m_lastAnswer = destination->draggingUpdated(m_info);
    }
}

void DraggingSession::moveOutside(const QPointF &screenPoint, Qt::KeyboardModifiers modifiers)
{
    if (m_state == State::Idle)
        begin(screenPoint);
    if (m_state != State::Dragging)
        return;
    leaveDestination();
    m_info.m_modifiers = modifiers;
    m_info.m_sourceMask = maskFor(DraggingContext::OutsideApplication, modifiers);
    m_screenPoint = screenPoint;
    if (m_source)
        m_source->draggingSessionMovedTo(*this, toPoint(screenPoint));
}

void DraggingSession::exitDestination(DraggingDestination *destination)
{
    // A leave event can arrive after moveOver() has already switched to another destination.
    // Comparing with the current one keeps such a late event from exiting the new destination.
    if (m_state == State::Dragging && destination && destination == currentDestination())
        leaveDestination();
}

void DraggingSession::release()
{
    if (m_state != State::Dragging)
        return;
    DraggingDestination *destination = currentDestination();
    // Taken before any handler runs, so the operation reported at the end is the one negotiated at
    // the moment of release.
    const DragOperation operation = currentOperation();
    if (!destination) {
        finish(DragOperationNone);
        return;
    }
    if (operation == DragOperationNone) {
        destination->draggingExited(m_info);
        // draggingExited() may have destroyed the destination's object, so it is checked again
        // before the next call.
        if (destinationAlive())
            destination->draggingEnded(m_info);
        m_destination = nullptr;
        finish(DragOperationNone);
        return;
    }
    bool performed = destination->prepareForDragOperation(m_info);
    // Each step runs only if the one before succeeded and the destination survived it. If the
    // object goes during performDragOperation(), the drop still counts as performed, but the
    // conclude and ended calls are skipped.
    performed = performed && destinationAlive() && destination->performDragOperation(m_info);
    if (performed && destinationAlive())
        destination->concludeDragOperation(m_info);
    if (destinationAlive())
        destination->draggingEnded(m_info);
    // Cleared directly instead of through leaveDestination(), which would send a draggingExited()
    // after a completed drop.
    m_destination = nullptr;
    finish(performed ? operation : DragOperationNone);
}

void DraggingSession::cancel()
{
    // Cancelling a session that never began passes through Dragging so that finish() still runs.
    // The source then hears the end without a will-begin call.
    if (m_state == State::Idle)
        m_state = State::Dragging;
    if (m_state != State::Dragging)
        return;
    leaveDestination();
    finish(DragOperationNone);
}

void DraggingSession::endOutside(DragOperation operation)
{
    if (m_state != State::Dragging)
        return;
    leaveDestination();
    // The modifiers are those of the last move event, and the other program's result is cut to
    // what the source allows outside. A reported Move (16) against a Copy mask (1) ends as none.
    finish(operation & maskFor(DraggingContext::OutsideApplication, m_info.m_modifiers));
}

DragOperation DraggingSession::run(QWidget *sourceWidget, const QPixmap &image,
                                   const QPoint &hotSpot)
{
    TAVREL_ASSERT_MAIN_THREAD();
    TAVREL_PARAMETER_ASSERT(sourceWidget != nullptr);
    TAVREL_PARAMETER_ASSERT(m_state == State::Idle);
    // Handlers and QDrag's event loop may delete this session. After they return, no member may be
    // touched until self has been tested.
    QPointer<DraggingSession> self(this);
    QPointer<DraggingSession> previous = g_current;
    g_current = this;
    m_dragImage = image;
    m_dragHotSpot = hotSpot;
    m_polledPoint = QCursor::pos();
    begin(m_polledPoint);
    if (!self)
        return DragOperationNone;
    // The source ended the drag from its will-begin handler, so no QDrag is started and the
    // previous session becomes current again.
    if (m_state != State::Dragging) {
        g_current = previous;
        return m_endedOperation;
    }
    // Asked without modifiers because the held keys can change during the drag. Qt is offered the
    // union of both masks, and moveOver() narrows the mask for each event.
    const DragOperation within = maskFor(DraggingContext::WithinApplication, {});
    const DragOperation outside = maskFor(DraggingContext::OutsideApplication, {});
    // Qt deletes the QDrag after exec() (and with its widget); it owns the mime data.
    auto *drag = new QDrag(sourceWidget);
    drag->setMimeData(m_pasteboard->makeMimeData());
    if (m_dragImage.isNull()) {
        // A blank picture: without one Qt draws a default picture of its own.
        QPixmap blank(1, 1);
        blank.fill(Qt::transparent);
        drag->setPixmap(blank);
        drag->setHotSpot(QPoint(0, 0));
    } else {
        drag->setPixmap(m_dragImage);
        drag->setHotSpot(m_dragHotSpot);
    }
    QTimer poll;
    poll.setInterval(OutsidePollInterval);
    connect(&poll, &QTimer::timeout, this, &DraggingSession::pollPointerOutside);
    poll.start();
    // Blocks until the drag ends. The poll timer and the program's drop events are served from
    // inside this call.
    const Qt::DropAction action
        = drag->exec(dropActionsForOperation(within | outside), preferredDropAction(within));
    if (!self)
        return DragOperationNone;
    poll.stop();
    g_current = previous;
    // A drop on one of the program's destinations ended the session already; one elsewhere
    // ends where the pointer is now.
    if (m_state == State::Dragging) {
        m_screenPoint = QCursor::pos();
        endOutside(operationForDropAction(action));
    }
    return m_endedOperation;
}

void DraggingSession::setDragImage(const QPixmap &image, const QPoint &hotSpot)
{
    m_dragImage = image;
    m_dragHotSpot = hotSpot;
}

void DraggingSession::pollPointerOutside()
{
    if (m_state != State::Dragging)
        return;
    const QPoint point = QCursor::pos();
    // run() stores the starting position first, so a pointer that has not moved since the drag
    // began produces no report.
    if (point == m_polledPoint)
        return;
    m_polledPoint = point;
    if (!isOverProgramWindow(point))
        moveOutside(point, QGuiApplication::queryKeyboardModifiers());
}

bool DraggingSession::isOverProgramWindow(const QPoint &screenPoint)
{
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    for (const QWindow *window : windows) {
        if (window->isVisible() && !window->flags().testFlag(Qt::WindowTransparentForInput)
            && window->frameGeometry().contains(screenPoint))
            return true;
    }
    return false;
}

DraggingSession *DraggingSession::current()
{
    return g_current.data();
}

DragOperation DraggingSession::maskFor(DraggingContext context, Qt::KeyboardModifiers modifiers)
{
    DragOperation mask = m_externalMask;
    // An external drag uses its fixed mask in both contexts. Without a source the default is copy,
    // the same as DraggingSource's own default.
    if (!m_external)
        mask = m_source ? m_source->sourceOperationMaskForDraggingContext(*this, context)
                        : DragOperationCopy;
    return dragOperationMaskForModifiers(mask, modifiers);
}

bool DraggingSession::destinationAlive() const
{
    // A null QPointer could mean that the object was destroyed or that none was ever given; the
    // flag tells these apart. A destination without an object counts as alive until it is left, so
    // it must be exited before it is destroyed.
    return m_destination && (!m_destinationHasObject || !m_destinationObject.isNull());
}

void DraggingSession::leaveDestination()
{
    DraggingDestination *destination = currentDestination();
    // The members are cleared before the handler runs, so a call back into the session from
    // draggingExited() finds no destination and cannot exit it twice. The last answer is reset
    // afterwards, so the handler can still read it.
    m_destination = nullptr;
    m_destinationObject = nullptr;
    m_destinationHasObject = false;
    if (destination)
        destination->draggingExited(m_info);
    m_info.m_lastAnswer = DragOperationNone;
}

void DraggingSession::finish(DragOperation operation)
{
    // State and result are set before the source is told, so its handler can read
    // endedOperation(), and further events it sends are ignored.
    m_state = State::Ended;
    m_endedOperation = operation;
    if (m_source && (!m_sourceHasObject || !m_sourceObject.isNull()))
        m_source->draggingSessionEndedAt(*this, toPoint(m_screenPoint), operation);
}

} // namespace Platform

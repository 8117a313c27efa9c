/*
 * Turns the Qt drag events of one widget into calls on a DraggingSession and writes the session's
 * result back into the Qt event. Enter, move and drop pick a session through sessionFor(), move it
 * over the destination and reply, mostly through answer(). A session made here for an outside drag
 * is kept from event to event together with the pasteboard it reads, until a leave, a drop or the
 * next enter discards both.
 */
#include "Platform/AppKit/DropTarget.h"

#include "Platform/AppKit/DraggingSession.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/Foundation/Assertions.h"

#include <QDropEvent>
#include <QWidget>

namespace Platform {

DropTarget::DropTarget(QWidget *widget, DraggingDestination *destination)
    : QObject(widget)
    , m_widget(widget)
    , m_destination(destination)
{
    TAVREL_PARAMETER_ASSERT(widget != nullptr && destination != nullptr);
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

// Defined here because the unique_ptr members need the complete Pasteboard and DraggingSession
// types to delete them.
DropTarget::~DropTarget() = default;

bool DropTarget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drop = static_cast<QDropEvent *>(event);
        // An enter starts a new drag, so a session left over from an earlier one must not be
        // reused with its old data.
        if (event->type() == QEvent::DragEnter)
            dropExternalSession();
        DraggingSession *session = sessionFor(drop);
        session->moveOver(m_destination, m_widget, drop->position(), drop->modifiers());
        if (event->type() == QEvent::DragEnter) {
            // Entered even with none, so that later moves can still find an operation.
            if (session->currentDestination() == m_destination) {
                drop->setDropAction(Qt::IgnoreAction);
                drop->accept();
                if (session->currentOperation() != DragOperationNone)
                    answer(drop, session, true);
            } else {
                drop->ignore();
            }
        } else {
            answer(drop, session, session->currentOperation() != DragOperationNone);
        }
        return true;
    }
    case QEvent::DragLeave:
        // A leave event carries no source or MIME data, so sessionFor() cannot be used; an
        // existing external session decides instead.
        if (DraggingSession *session
            = m_externalSession ? m_externalSession.get() : DraggingSession::current())
            session->exitDestination(m_destination);
        dropExternalSession();
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        DraggingSession *session = sessionFor(drop);
        session->moveOver(m_destination, m_widget, drop->position(), drop->modifiers());
        session->release();
        answer(drop, session, session->endedOperation() != DragOperationNone);
        // Only after answer(), which still reads the session that this may delete.
        dropExternalSession();
        return true;
    }
    default:
        return false;
    }
}

DraggingSession *DropTarget::sessionFor(QDropEvent *event)
{
    if (event->source() && DraggingSession::current())
        return DraggingSession::current();
    if (!m_externalSession) {
        // The pasteboard comes first, as the session is given a plain pointer to it.
        m_externalPasteboard = Pasteboard::fromMimeData(event->mimeData());
        m_externalSession = std::make_unique<DraggingSession>(
            m_externalPasteboard.get(), operationForDropActions(event->possibleActions()));
    }
    return m_externalSession.get();
}

void DropTarget::answer(QDropEvent *event, DraggingSession *session, bool accepted)
{
    const DragOperation operation = session->state() == DraggingSession::State::Ended
        ? session->endedOperation()
        : session->currentOperation();
    const Qt::DropAction action
        = preferredDropAction(operation & operationForDropActions(event->possibleActions()));
    if (!accepted || action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void DropTarget::dropExternalSession()
{
    // The session goes before the pasteboard it points to.
    m_externalSession.reset();
    m_externalPasteboard.reset();
}

} // namespace Platform

#pragma once

#include "Platform/AppKit/DragOperation.h"
#include "Platform/Foundation/Point.h"

#include <QPointF>
#include <QPointer>
#include <QStringList>

class QObject;
class QWidget;

namespace Platform {

class DraggingSession;
class Pasteboard;

/*!
    \brief What a destination learns about the drag over it.

    The location is in window coordinates (origin at the bottom-left corner of the destination's
    top-level widget, as Platform::View expects them); locationInWidget() gives it in a widget's
    own Qt coordinates. The source operation mask is the source's mask for the destination's
    context, narrowed by the held modifiers. The source is null for drags from other programs.
*/
class DraggingInfo
{
public:
    Pasteboard *draggingPasteboard() const { return m_pasteboard; }
    Point draggingLocation() const;
    QPointF locationInWidget(const QWidget *widget) const;
    DragOperation draggingSourceOperationMask() const { return m_sourceMask; }
    QObject *draggingSource() const { return m_source; }
    int draggingSequenceNumber() const { return m_sequenceNumber; }
    Qt::KeyboardModifiers modifiers() const { return m_modifiers; }
    // What the destination answered last in this drag (entered or updated).
    DragOperation lastDestinationOperation() const { return m_lastAnswer; }

private:
    friend class DraggingSession;
    Pasteboard *m_pasteboard = nullptr;
    QPointer<QWidget> m_window;
    QPointF m_windowTopLeftPoint; // in the top-level widget's Qt coordinates
    DragOperation m_sourceMask = DragOperationNone;
    QPointer<QObject> m_source;
    int m_sequenceNumber = 0;
    Qt::KeyboardModifiers m_modifiers;
    DragOperation m_lastAnswer = DragOperationNone;
};

/*!
    \brief A drop destination: registered types and the calls a drag makes over it.

    A drag enters a destination only when its pasteboard holds one of the registered types.
    Calls, in order: draggingEntered() when the drag comes over it, draggingUpdated() as it
    moves or the modifiers change, draggingExited() when it leaves, is cancelled or is
    released where the last answer was none; on a release with an operation,
    prepareForDragOperation(), then performDragOperation() when preparing agreed, then
    concludeDragOperation() when performing succeeded, and draggingEnded() after every release
    over it (refused, failed or performed).

    The operation answered is masked by the source's mask; none refuses the drop.

    Defaults: entered answers none, updated repeats the last answer, prepare agrees, perform
    fails; the rest do nothing. Implementers provide at least draggingEntered() and
    performDragOperation().
*/
class DraggingDestination
{
public:
    virtual ~DraggingDestination();

    // The object whose destruction ends the destination's part in a drag (a view), or null.
    virtual QObject *destinationObject() { return nullptr; }

    virtual DragOperation draggingEntered(DraggingInfo &info);
    virtual DragOperation draggingUpdated(DraggingInfo &info);
    virtual void draggingExited(DraggingInfo &info);
    virtual bool prepareForDragOperation(DraggingInfo &info);
    virtual bool performDragOperation(DraggingInfo &info);
    virtual void concludeDragOperation(DraggingInfo &info);
    virtual void draggingEnded(DraggingInfo &info);

    void registerForDraggedTypes(const QStringList &types);
    void unregisterDraggedTypes() { m_registeredTypes.clear(); }
    QStringList registeredDraggedTypes() const { return m_registeredTypes; }
    // Whether a drag with \a pasteboard may enter: it holds one of the registered types.
    bool acceptsPasteboard(const Pasteboard *pasteboard) const;

private:
    QStringList m_registeredTypes;
};

} // namespace Platform

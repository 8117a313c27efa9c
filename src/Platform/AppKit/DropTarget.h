#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QDropEvent;
class QWidget;

namespace Platform {

class DraggingDestination;
class DraggingSession;
class Pasteboard;

/*!
    \brief Connects a widget's Qt drop events to a DraggingDestination.

    Made with the widget as parent; it turns on the widget's accepting of drops and watches its
    drag-enter, drag-move, drag-leave and drop events. A drag that the program started with
    DraggingSession::run() is fed to that session; a drag from another program gets a session
    of its own over a copy of its MIME data (Pasteboard::fromMimeData()) for as long as it is
    over the widget. The enter event is accepted whenever the pasteboard holds a registered
    type, so that the destination hears every move; move and drop events are accepted with the
    negotiated operation as the drop action, or ignored for none.

    \note Main thread only. The destination is not owned and must outlive the target, or name
    its QObject in destinationObject().
*/
class DropTarget : public QObject
{
    Q_OBJECT

public:
    DropTarget(QWidget *widget, DraggingDestination *destination);
    ~DropTarget() override;

    QWidget *widget() const { return m_widget; }
    DraggingDestination *destination() const { return m_destination; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DraggingSession *sessionFor(QDropEvent *event);
    void answer(QDropEvent *event, DraggingSession *session, bool performed);
    void dropExternalSession();

    QPointer<QWidget> m_widget;
    DraggingDestination *m_destination = nullptr;
    std::unique_ptr<Pasteboard> m_externalPasteboard;
    std::unique_ptr<DraggingSession> m_externalSession;
};

} // namespace Platform

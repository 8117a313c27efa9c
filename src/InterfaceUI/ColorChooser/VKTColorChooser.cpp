/*
 * Forwards the control's state to one embedded cell and turns a left click into an action message.
 * Each setter that changes what is drawn schedules a repaint, and those that can change the
 * resolved colour also refresh the tool tip. Painting, colour look-up and hit testing are the
 * cell's work.
 */
#include "InterfaceUI/ColorChooser/VKTColorChooser.h"

#include "ModelKit/Model/VKTColor.h"
#include "Platform/AppKit/Application.h"

#include <QMouseEvent>

VKTColorChooser::VKTColorChooser(QWidget *parent)
    : Platform::View(parent)
{
    m_cell.setControlView(this);
}

VKTColorChooser::~VKTColorChooser() = default;

void VKTColorChooser::setObjectValue(const QVariant &value)
{
    m_cell.setObjectValue(value);
    updateToolTip();
    update();
}

void VKTColorChooser::setShowsLabel(bool shows)
{
    m_cell.setShowsLabel(shows);
    update();
}

void VKTColorChooser::setManagedObjectContext(Platform::ManagedObjectContext *context)
{
    m_cell.setManagedObjectContext(context);
    update();
    updateToolTip();
}

void VKTColorChooser::setControlSize(Platform::ControlSize size)
{
    m_cell.setControlSize(size);
    update();
}

Platform::Responder *VKTColorChooser::target() const
{
    // m_target is a plain pointer, so it is handed out only while the QPointer shows that its
    // object still exists; after that the result is null.
    return m_targetObject ? m_target : nullptr;
}

void VKTColorChooser::setTarget(Platform::Responder *target)
{
    m_target = target;
    m_targetObject = target ? target->responderObject() : nullptr;
}

void VKTColorChooser::updateToolTip()
{
    // The name is copied at this moment, so a later renaming shows only after another call.
    VKTColor *color = m_cell.resolvedColor();
    setToolTip(color ? color->name() : QString());
}

void VKTColorChooser::drawRect(QPainter &painter, const Platform::Rect &)
{
    m_cell.setBackgroundStyle(m_cell.backgroundStyle());
    m_cell.drawInteriorWithFrame(painter, bounds(), this);
}

void VKTColorChooser::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes Qt deliver the matching release here instead of offering the press
    // to the parent widget.
    event->accept();
}

void VKTColorChooser::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    // The event's own coordinates: this control's window, whichever it is.
    const QPointF point = boundsTransform().inverted().map(event->position());
    const Platform::Point location(point.x(), point.y());
    if (!m_cell.hitTestForEvent(location, bounds(), this) || m_action.isEmpty())
        return;
    Platform::Application::shared().sendActionFromEvent(m_action, target(), this);
}

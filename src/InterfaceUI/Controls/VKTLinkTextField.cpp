/*
 * Turns mouse events into link tracking or text editing and leaves geometry, drawing and the
 * pressed look to the cell. A left press on the button starts tracking, which later moves and the
 * release follow; a press elsewhere may open a line editor, whose end stores the text and sends
 * the ordinary action. Hit tests also set the state of the cell's button, so the next repaint
 * shows the outcome of the latest one.
 */
#include "InterfaceUI/Controls/VKTLinkTextField.h"

#include "Platform/AppKit/Application.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

VKTLinkTextField::VKTLinkTextField(QWidget *parent)
    : Platform::View(parent)
{
    m_cell.setControlView(this);
    m_previousLinkVisible = m_cell.isLinkVisible();
    // The handler is not told which setting changed, so remembered copies are compared to pick the
    // signal. A copy is updated before its signal goes out: a slot that sets the same value again
    // causes no second signal.
    m_cell.setChangeHandler([this] {
        if (m_previousLinkVisible != m_cell.isLinkVisible()) {
            m_previousLinkVisible = m_cell.isLinkVisible();
            update();
            Q_EMIT linkVisibleChanged();
        }
        if (m_previousLinkAction != m_cell.linkAction()) {
            m_previousLinkAction = m_cell.linkAction();
            Q_EMIT linkActionChanged();
        }
    });
}

VKTLinkTextField::~VKTLinkTextField()
{
    // m_cell is declared first and so destroyed last; the handler captures this field and reads
    // members that are gone by then.
    m_cell.setChangeHandler({});
}

void VKTLinkTextField::setObjectValue(const QVariant &value)
{
    m_cell.setObjectValue(value);
    update();
}

Platform::Responder *VKTLinkTextField::target() const
{
    // The QPointer turns null when the target's QObject is destroyed, which keeps the raw pointer
    // from being handed out afterwards.
    return m_targetObject ? m_target : nullptr;
}

void VKTLinkTextField::setTarget(Platform::Responder *target)
{
    m_target = target;
    m_targetObject = target ? target->responderObject() : nullptr;
}

void VKTLinkTextField::drawRect(QPainter &painter, const Platform::Rect &)
{
    m_cell.drawWithFrame(painter, bounds(), this);
}

Platform::Point VKTLinkTextField::locationOf(QMouseEvent *event) const
{
    // Widget coordinates go back through the inverse of the bounds transform, because the cell's
    // rectangles are computed from bounds().
    const QPointF point = boundsTransform().inverted().map(event->position());
    return Platform::Point(point.x(), point.y());
}

bool VKTLinkTextField::hitsLink(const Platform::Point &location)
{
    return m_cell.hitTestForEvent(location, bounds(), this)
        == (Platform::CellHitContentArea | Platform::CellHitTrackableArea);
}

void VKTLinkTextField::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        Platform::View::mousePressEvent(event);
        return;
    }
    const Platform::Point location = locationOf(event);
    if (hitsLink(location)) {
        m_trackingLink = true;
        m_lastHitLink = true;
        update();
        event->accept();
        return;
    }
    if (m_cell.isEditable())
        beginEditing();
    event->accept();
}

void VKTLinkTextField::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_trackingLink) {
        Platform::View::mouseMoveEvent(event);
        return;
    }
    const bool hit = hitsLink(locationOf(event));
    if (hit != m_lastHitLink) {
        m_lastHitLink = hit;
        update();
    }
}

void VKTLinkTextField::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_trackingLink || event->button() != Qt::LeftButton) {
        Platform::View::mouseReleaseEvent(event);
        return;
    }
    m_trackingLink = false;
    const bool hit = hitsLink(locationOf(event));
    // Called only for its side effect: a point far outside the frame switches the button off
    // before the repaint. The real hit was taken just before.
    m_cell.hitTestForEvent(Platform::Point(-1e9, -1e9), bounds(), this); // released
    update();
    if (!hit)
        return;
    if (m_cell.linkAction().isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    Platform::Application::shared().sendActionFromEvent(m_cell.linkAction(), target(), this);
}

void VKTLinkTextField::beginEditing()
{
    if (m_editor)
        return;
    auto *editor = new QLineEdit(this);
    m_editor = editor;
    m_cell.editWithFrame(bounds(), this, editor);
    connect(editor, &QLineEdit::editingFinished, this, [this] { endEditing(); });
}

void VKTLinkTextField::endEditing()
{
    QLineEdit *editor = m_editor.data();
    if (!editor)
        return;
    // Cleared before hide(), since losing focus can emit editingFinished again; the nested call
    // then finds no editor and returns, so the action is sent once.
    m_editor = nullptr;
    m_cell.setObjectValue(editor->text());
    editor->hide();
    editor->deleteLater();
    update();
    if (!m_action.isEmpty())
        Platform::Application::shared().sendActionFromEvent(m_action, target(), this);
}

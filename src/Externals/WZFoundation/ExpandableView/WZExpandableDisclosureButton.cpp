/*
 * Draws a disclosure triangle and toggles it on a click. A left release inside the widget calls
 * performClick, which changes the state before it runs the action, so the action sees the new
 * value. setState alone only repaints.
 */
#include "Externals/WZFoundation/ExpandableView/WZExpandableDisclosureButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

WZExpandableDisclosureButton::WZExpandableDisclosureButton(const Platform::Rect &frame,
                                                           QWidget *parent)
    : Platform::View(frame, parent)
{ }

WZExpandableDisclosureButton::~WZExpandableDisclosureButton() = default;

void WZExpandableDisclosureButton::setState(int state)
{
    if (m_state == state)
        return;
    m_state = state;
    update();
}

void WZExpandableDisclosureButton::performClick()
{
    if (!isEnabled())
        return;
    // Any non-zero state counts as open, so a state of 2 also goes to 0.
    setState(m_state ? 0 : 1);
    if (m_action)
        m_action();
}

void WZExpandableDisclosureButton::drawRect(QPainter &painter, const Platform::Rect &)
{
    // Drawn in widget pixels, whatever the view's orientation.
    painter.save();
    painter.resetTransform();
    const QRectF area(rect());
    // At most 9 pixels, less in a small widget: 20 by 6 gives 6.
    const double side = std::min(9.0, std::min(area.width(), area.height()));
    const QPointF c = area.center();
    QPolygonF triangle;
    if (m_state) {
        // Open points down, since y grows downwards in widget pixels. With a side of 9 it runs
        // from 2.25 above the centre to 4.5 below it.
        triangle << QPointF(c.x() - side / 2, c.y() - side / 4)
                 << QPointF(c.x() + side / 2, c.y() - side / 4) << QPointF(c.x(), c.y() + side / 2);
    } else {
        triangle << QPointF(c.x() - side / 4, c.y() - side / 2)
                 << QPointF(c.x() - side / 4, c.y() + side / 2) << QPointF(c.x() + side / 2, c.y());
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x60, 0x60, 0x60));
    painter.drawPolygon(triangle);
    painter.restore();
}

void WZExpandableDisclosureButton::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from the parent widget and makes the matching release arrive
    // here.
    event->accept();
}

void WZExpandableDisclosureButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Letting go outside the widget cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        performClick();
}

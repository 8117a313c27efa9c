/*
 * Draws a small pin, a circle with a stem, and keeps it in an overlay window that
 * updateWithPoint() moves into place. The window gives its one child view its whole area on every
 * resize, so the drawing follows the frame.
 */
#include "Areas/VKTTabbedInsertionPointWindow.h"

#include "Areas/AreasLogging.h"
#include "Common/VKTInterfaceColor.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Rect.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

VKTTabbedInsertionPointView::VKTTabbedInsertionPointView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VKTTabbedInsertionPointView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(VKTInterfaceColor::alternateSelectedControl());
    pen.setWidthF(2);
    painter.setPen(pen);
    const double side = width();
    // The pen is 2 wide and reaches 1 to each side of the outline, so the circle is inset by 1 to
    // stay inside the view: at width 8 it runs from 1 to 7.
    const QRectF circle(1, 1, side - 2, side - 2);
    painter.drawEllipse(circle);
    const double x = side / 2.0;
    painter.drawLine(QPointF(x, circle.bottom()), QPointF(x, height()));
}

VKTTabbedInsertionPointWindow::VKTTabbedInsertionPointWindow(QWidget *parent)
    : Platform::Window(parent)
{
    setLevel(Platform::WindowLevel::Overlay);
    setExcludedFromWindowsMenu(true);
    setObjectName(u"VKTTabbedInsertionPointWindow"_s);
    resize(InitialWidth, InitialHeight);
    m_view = new VKTTabbedInsertionPointView(this);
    m_view->setGeometry(rect());
}

void VKTTabbedInsertionPointWindow::resizeEvent(QResizeEvent *event)
{
    Platform::Window::resizeEvent(event);
    m_view->setGeometry(rect());
}

void VKTTabbedInsertionPointWindow::updateWithPoint(const QPointF &point, double height)
{
    // Point (100, 50) with height 16 gives the frame (96, 46, 8, 20).
    const QRect frame(int(point.x() - 4), int(point.y() - 4), InitialWidth, int(height + 4));
    setGeometry(frame);
    update();
    if (!isVisible())
        show();
    raise();
    const Platform::Rect logged(frame.x(), frame.y(), frame.width(), frame.height());
    TAVREL_LOG(lcAreas, Info).noquote()
        << u"insertion point window.frame=%1"_s.arg(logged.toString());
}

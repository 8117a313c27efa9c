#include "Externals/WZFoundation/Views/WZTitleBarButton.h"

#include <QEnterEvent>

WZTitleBarButton::WZTitleBarButton(QWidget *parent)
    : QToolButton(parent)
{
    setCheckable(true);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A disabled widget still hears the mouse enter and leave.
    setAttribute(Qt::WA_Hover);
}

void WZTitleBarButton::enterEvent(QEnterEvent *event)
{
    QToolButton::enterEvent(event);
    // Tracking runs only while the window is key.
    if (window()->isActiveWindow())
        setEnabled(true);
}

void WZTitleBarButton::leaveEvent(QEvent *event)
{
    QToolButton::leaveEvent(event);
    setEnabled(isChecked());
}

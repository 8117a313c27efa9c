/*
 * Adds a hover box to the switch button. Entering and leaving the widget set one flag, and
 * drawRect() paints the box between two drawings of the image while that flag is set; the click,
 * toggle and alternate image come from the base class.
 */
#include "Externals/WZFoundation/ActionBar/WZActionBarCheckboxButton.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Window.h"

#include <QPainter>
#include <QPainterPath>

WZActionBarCheckboxButton::WZActionBarCheckboxButton(const Platform::Rect &frame, QWidget *parent)
    : WZActionBarButton(frame, parent)
{
    setButtonType(Switch);
}

WZActionBarCheckboxButton::~WZActionBarCheckboxButton() = default;

void WZActionBarCheckboxButton::setMouseInside(bool inside)
{
    if (m_mouseInside == inside)
        return;
    m_mouseInside = inside;
    update();
}

void WZActionBarCheckboxButton::enterEvent(QEnterEvent *event)
{
    WZActionBarButton::enterEvent(event);
    // Tracked only in the key window, as the hover of an inactive window means nothing.
    const Platform::Window *window = platformWindow();
    // A button without a platform window is treated as if it were in the key one. The key state is
    // read once, on entry.
    if (!window || window->isKeyWindow())
        setMouseInside(true);
}

void WZActionBarCheckboxButton::leaveEvent(QEvent *event)
{
    WZActionBarButton::leaveEvent(event);
    setMouseInside(false);
}

void WZActionBarCheckboxButton::drawRect(QPainter &painter, const Platform::Rect &)
{
    const Platform::Rect area = bounds();
    drawImage(painter, area);
    if (m_mouseInside) {
        // A 24 by 24 area gives a 20 by 20 box starting at 2, 2; the 1 point stroke is centred on
        // that outline.
        const QRectF box = area.standardized().toQRectF().adjusted(2, 2, -2, -2);
        QPainterPath path;
        path.addRoundedRect(box, 4, 4);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, VKTInterfaceColor::calibratedWhite_0_925_alpha_1_0());
        painter.setPen(QPen(VKTInterfaceColor::calibratedWhite_0_85_alpha_1_0(), 1.0));
        painter.drawPath(path);
        painter.restore();
        // The image lies on top of the box.
        drawImage(painter, area);
    }
    drawPressedWash(painter, area);
}

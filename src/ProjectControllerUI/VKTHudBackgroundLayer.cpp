/*
 * Fills a rounded rectangle with translucent black; painting uses the target its caller has
 * already mapped to widget coordinates, not the stored frame, which is in y-up coordinates.
 */
#include "ProjectControllerUI/VKTHudBackgroundLayer.h"

#include "Common/VKTInterfaceColor.h"

#include <QPainter>
#include <QPainterPath>

VKTHudBackgroundLayer::VKTHudBackgroundLayer(const Platform::Rect &frame)
    : m_frame(frame)
{ }

QColor VKTHudBackgroundLayer::backgroundColor() const
{
    QColor color = VKTInterfaceColor::black();
    color.setAlphaF(alpha);
    return color;
}

void VKTHudBackgroundLayer::paint(QPainter &painter, const QRectF &target) const
{
    QPainterPath path;
    path.addRoundedRect(target, cornerRadius, cornerRadius);
    painter.fillPath(path, backgroundColor());
}

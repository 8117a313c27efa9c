#include "Externals/WZFoundation/TabBar/WZTabBarButtonCell.h"

#include "Externals/WZFoundation/Common/WZKitColors_p.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

using Platform::Rect;

WZTabBarButtonCell::WZTabBarButtonCell() = default;

Rect WZTabBarButtonCell::bezelRectForFrame(const Rect &frame)
{
    return Rect(frame.origin.x + 2, frame.origin.y + 2, frame.size.width - 4,
                frame.size.height - 4);
}

void WZTabBarButtonCell::drawWithFrame(QPainter &painter, const Rect &frame) const
{
    // No highlighting: the pressed look is the on state's box.
    if (bordered) {
        drawBezelWithFrame(painter, frame);
        drawInterior(painter, frame);
    } else {
        drawInterior(painter, frame.offsetBy(0, -1));
    }
}

void WZTabBarButtonCell::drawBezelWithFrame(QPainter &painter, const Rect &frame) const
{
    if (state != 1)
        return;
    static const QColor fill = WZKitColors::calibratedWhite(0.0, 0.1);
    const Rect box = bezelRectForFrame(frame);
    if (box.size.width <= 0 || box.size.height <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box.toQRectF(), 3.5, 3.5);
    painter.fillPath(path, fill);
    painter.restore();
}

void WZTabBarButtonCell::drawInterior(QPainter &painter, const Rect &frame) const
{
    const QImage &shown = (state == 1 && !alternateImage.isNull()) ? alternateImage : image;
    if (shown.isNull() || frame.size.width <= 0 || frame.size.height <= 0)
        return;
    const QSizeF natural = shown.deviceIndependentSize();
    const double scale = std::min({ 1.0, frame.size.width / natural.width(),
                                    frame.size.height / natural.height() });
    const QSizeF size = natural * scale;
    const QRectF area = frame.toQRectF();
    const QRectF target(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2,
                        size.width(), size.height());
    painter.save();
    if (!enabled && imageDimsWhenDisabled)
        painter.setOpacity(0.5);
    painter.drawImage(target, shown);
    painter.restore();
}

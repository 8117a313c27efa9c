/*
 * Draws one tab in layers: the box of the on state first, then the image on top. The cell holds no
 * link to its matrix, so the frame and the effective enabled state must be supplied by the caller
 * at each draw.
 */
#include "Externals/WZFoundation/TabBar/WZTabBarButtonCell.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Views/WZKitViewSupport_p.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using Platform::Rect;

WZTabBarButtonCell::WZTabBarButtonCell() = default;

Rect WZTabBarButtonCell::bezelRectForFrame(const Rect &frame)
{
    // A 32 x 24 frame at the origin gives a 28 x 20 box at (2, 2).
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
    static const QColor fill = VKTInterfaceColor::calibratedWhite_0_0_alpha_0_1();
    const Rect box = bezelRectForFrame(frame);
    // A frame 4 points or less in either direction leaves no room for the box.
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
    // The alternate image replaces the normal one only while the cell is on, and only if there is
    // one.
    const QImage &shown = (state == 1 && !alternateImage.isNull()) ? alternateImage : image;
    if (shown.isNull())
        return;
    const QRectF target
        = WZKitViewSupport::imageRectScaledDown(shown.deviceIndependentSize(), frame.toQRectF());
    if (target.isEmpty())
        return;
    painter.save();
    // The opacity is set between save() and restore(), so it does not carry over to the next cell
    // drawn with the same painter.
    if (!enabled && imageDimsWhenDisabled)
        painter.setOpacity(0.5);
    painter.drawImage(target, shown);
    painter.restore();
}

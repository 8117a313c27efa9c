#include "QueryEditorsUI/VKTRuleButtonCell.h"

#include <QMouseEvent>
#include <QPainter>

VKTRuleButtonCell::VKTRuleButtonCell(const Platform::Rect &frame, QWidget *parent)
    : Platform::Button(frame, parent)
{ }

VKTRuleButtonCell::~VKTRuleButtonCell() = default;

Platform::Rect VKTRuleButtonCell::imageRect() const
{
    const Platform::Rect b = bounds();
    const QSizeF size = image().deviceIndependentSize();
    return Platform::Rect(b.origin.x + (b.size.width - size.width()) / 2,
                          b.origin.y + (b.size.height - size.height()) / 2 - 0.5, size.width(),
                          size.height());
}

void VKTRuleButtonCell::drawRect(QPainter &painter, const Platform::Rect &)
{
    const QImage shown = displayedImage();
    if (shown.isNull())
        return;
    const Platform::Rect r = imageRect();
    painter.save();
    if (isHighlighted())
        painter.setOpacity(0.5);
    // The painter counts y upwards (unflipped); images are drawn the right way up in widget
    // coordinates.
    const QRectF target = painter.transform().mapRect(r.toQRectF());
    painter.resetTransform();
    painter.drawImage(target, shown);
    painter.restore();
}

void VKTRuleButtonCell::mousePressEvent(QMouseEvent *event)
{
    if (m_sendsOnMouseDown && event->button() == Qt::LeftButton && isEnabled()) {
        event->accept();
        performClick();
        return;
    }
    Platform::Button::mousePressEvent(event);
}

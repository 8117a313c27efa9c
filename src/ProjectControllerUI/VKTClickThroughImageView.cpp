/*
 * Shows an image centred in the view and emits clicked() for a left press and release that both
 * land on the view. setImage() stores the image and schedules the repaint; m_pressed carries the
 * press over to the release.
 */
#include "ProjectControllerUI/VKTClickThroughImageView.h"

#include <QMouseEvent>
#include <QPainter>

VKTClickThroughImageView::VKTClickThroughImageView(QWidget *parent)
    : Platform::View(parent)
{ }

VKTClickThroughImageView::~VKTClickThroughImageView() = default;

void VKTClickThroughImageView::setImage(const QImage &image)
{
    if (image == m_image)
        return;
    m_image = image;
    update();
}

bool VKTClickThroughImageView::acceptsFirstMouse(const QEvent *) const
{
    // Qt hands the press that activates a window to the widget under it; the view acts on it.
    return true;
}

void VKTClickThroughImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    // A 400x200 image at pixel ratio 2 counts as 200x100 here; in a view 100 wide and 100 high it
    // shrinks to 100x50 and starts at y 25.
    QSizeF size = m_image.deviceIndependentSize();
    if (size.width() > width() || size.height() > height())
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                        size);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

void VKTClickThroughImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        Platform::View::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    event->accept();
}

void VKTClickThroughImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        Platform::View::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    event->accept();
    // A release outside the view ends the press without a signal.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

#include "PreviewsUI/VKTPreviewImageView.h"

#include <QPainter>

VKTPreviewImageView::VKTPreviewImageView(QWidget *parent)
    : Platform::View(parent)
{ }

VKTPreviewImageView::~VKTPreviewImageView() = default;

void VKTPreviewImageView::setImage(const QPixmap &image)
{
    m_image = image;
    update();
}

QRectF VKTPreviewImageView::imageRect() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return {};
    const QSizeF drawn
        = QSizeF(m_image.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn);
}

void VKTPreviewImageView::drawRect(QPainter &painter, const Platform::Rect &)
{
    if (m_image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(imageRect(), m_image, QRectF(m_image.rect()));
}

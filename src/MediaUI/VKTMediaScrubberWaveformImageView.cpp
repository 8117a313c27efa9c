#include "MediaUI/VKTMediaScrubberWaveformImageView.h"

#include <QPainter>

#include <cmath>

VKTMediaScrubberWaveformImageView::VKTMediaScrubberWaveformImageView(const Platform::Rect &frame,
                                                                     QWidget *parent)
    : Platform::View(frame, parent)
{
    setFlipped(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

VKTMediaScrubberWaveformImageView::~VKTMediaScrubberWaveformImageView() = default;

void VKTMediaScrubberWaveformImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void VKTMediaScrubberWaveformImageView::setHorizontalStretch(double stretch)
{
    const double usable = std::isfinite(stretch) && stretch > 0 ? stretch : 1.0;
    if (usable == m_stretch)
        return;
    m_stretch = usable;
    update();
}

void VKTMediaScrubberWaveformImageView::drawRect(QPainter &painter, const Platform::Rect &)
{
    if (m_image.isNull())
        return;
    // Flipped: the image's top row is the strip's top.
    const double ratio = m_image.devicePixelRatio() > 0 ? m_image.devicePixelRatio() : 1.0;
    painter.drawImage(QRectF(0, 0, m_image.width() / ratio * m_stretch, m_image.height() / ratio),
                      m_image);
}

/*
 * Turns a drawing handler into pixmaps and keeps the results for reuse. draw() picks the size,
 * pixel ratio and palette colour and hands them to pixmap(), which answers from the cache or has
 * render() run the handler on a transparent pixmap. The setters clear the cache where a change
 * would leave stale or unwanted entries.
 */
#include "Platform/AppKit/TemplateImage.h"

#include <QPainter>

#include <cmath>

namespace Platform {

TemplateImage::TemplateImage(const QSizeF &size, DrawingHandler handler)
    : m_size(size)
    , m_handler(std::move(handler))
{ }

void TemplateImage::setTemplate(bool isTemplate)
{
    // The key does not record the template flag, so entries made under the other setting must go.
    if (m_template != isTemplate)
        m_cache.clear();
    m_template = isTemplate;
}

void TemplateImage::setCacheMode(CacheMode mode)
{
    m_cacheMode = mode;
    if (mode == CacheMode::Never)
        m_cache.clear();
}

QPixmap TemplateImage::pixmap(const QSizeF &size, double devicePixelRatio, const QColor &tint)
{
    if (size.isEmpty() || !m_handler || devicePixelRatio <= 0)
        return {};
    // Rounded up so that a fraction of a pixel is not cut off: 10.5 points at ratio 1.5 is 15.75,
    // giving 16 pixels.
    const QSize pixels(int(std::ceil(size.width() * devicePixelRatio)),
                       int(std::ceil(size.height() * devicePixelRatio)));
    const QColor color = m_template ? tint : QColor();
    if (m_cacheMode == CacheMode::Never)
        return render(pixels, devicePixelRatio, color);
    const QString key = QStringLiteral("%1x%2@%3:%4")
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(devicePixelRatio)
                            .arg(color.isValid() ? color.rgba() : 0u);
    auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd())
        return cached.value();
    const QPixmap rendered = render(pixels, devicePixelRatio, color);
    // A null result is stored too, so a handler that answered false is not asked again for this
    // key until the cache is cleared.
    m_cache.insert(key, rendered);
    return rendered;
}

void TemplateImage::draw(QPainter &painter, const QRectF &rect, const QPalette &palette,
                         QPalette::ColorGroup group, QPalette::ColorRole role)
{
    if (rect.isEmpty())
        return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rendered at the image's own size and stretched, so a cached rendering serves every rect.
    const QSizeF size = m_size.isEmpty() ? rect.size() : m_size;
    const QPixmap image = pixmap(size, ratio, palette.color(group, role));
    // The source rectangle counts device pixels, not points: 20x10 points at ratio 2 is taken
    // whole as 40x20.
    if (!image.isNull())
        painter.drawPixmap(rect, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
}

QPixmap TemplateImage::render(const QSize &pixels, double devicePixelRatio,
                              const QColor &tint) const
{
    QPixmap image(pixels);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    bool drew = false;
    {
        // The inner scope ends the painter before the pixmap is returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        drew = m_handler(painter, QRectF(QPointF(0, 0), image.deviceIndependentSize()));
        if (drew && tint.isValid()) {
            // Keep the handler's alpha, take the colour from the palette.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), tint);
        }
    }
    return drew ? image : QPixmap();
}

} // namespace Platform

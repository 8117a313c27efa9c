#pragma once

#include <QColor>
#include <QHash>
#include <QPalette>
#include <QPixmap>
#include <QSizeF>

#include <functional>

class QPainter;

namespace Platform {

/*!
    \brief An image drawn by a handler, optionally a template tinted from the palette, and
    cached by size.

    The handler draws the image into a rectangle of the size asked for (points, origin top-left)
    and answers whether it drew. A template image uses only the alpha of what the handler drew:
    it is filled with the colour it is drawn in (by default the palette's window-text colour for
    the widget's state), so it follows the theme and the disabled state.

    Cache modes as AppKit numbers them: default (0) and always (1) keep one rendering per pixel
    size and colour, by-size (2) the same, never (3) draws on every use. A cached rendering is
    reused until invalidate().

    \note Main thread only (QPixmap).
*/
class TemplateImage
{
public:
    using DrawingHandler = std::function<bool(QPainter &painter, const QRectF &rect)>;
    enum class CacheMode : int { Default = 0, Always = 1, BySize = 2, Never = 3 };

    TemplateImage() = default;
    TemplateImage(const QSizeF &size, DrawingHandler handler);

    QSizeF size() const { return m_size; }
    bool isTemplate() const { return m_template; }
    void setTemplate(bool isTemplate);
    CacheMode cacheMode() const { return m_cacheMode; }
    void setCacheMode(CacheMode mode);
    void invalidate() { m_cache.clear(); }

    // The image at \a size points and \a devicePixelRatio, tinted with \a tint when it is a
    // template (ignored otherwise). Null when the handler drew nothing or the size is empty.
    QPixmap pixmap(const QSizeF &size, double devicePixelRatio, const QColor &tint = {});
    // Draws the image scaled into \a rect (both axes independently), at the painter's device
    // pixel ratio, in \a palette's \a role colour of \a group.
    void draw(QPainter &painter, const QRectF &rect, const QPalette &palette,
              QPalette::ColorGroup group = QPalette::Active,
              QPalette::ColorRole role = QPalette::WindowText);

private:
    QPixmap render(const QSize &pixels, double devicePixelRatio, const QColor &tint) const;

    QSizeF m_size;
    DrawingHandler m_handler;
    bool m_template = true;
    CacheMode m_cacheMode = CacheMode::Default;
    QHash<QString, QPixmap> m_cache;
};

} // namespace Platform

/*
 * Paints a separator in one of three ways chosen by the style number. setStyle() stores the number
 * and schedules a repaint, and drawRect() then branches on it with the current bounds. The style-1
 * image is kept between draws and outlives a change of style, while the other branches compute
 * everything afresh on each draw.
 */
#include "Externals/WZFoundation/ActionBar/WZActionBarSeparator.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Window.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

using Platform::Rect;

namespace {

// The fading line, shared by every separator.
const QGradientStops &lineStops()
{
    static const QGradientStops stops = {
        { 0.0, VKTInterfaceColor::calibratedWhite_0_5_alpha_0_25() },
        { 0.5, VKTInterfaceColor::calibratedWhite_0_5_alpha_1_0() },
        { 1.0, VKTInterfaceColor::calibratedWhite_0_5_alpha_0_0() },
    };
    return stops;
}

} // namespace

WZActionBarSeparator::WZActionBarSeparator(const Rect &frame, QWidget *parent)
    : Platform::View(frame, parent)
{ }

WZActionBarSeparator::~WZActionBarSeparator() = default;

void WZActionBarSeparator::setStyle(quint64 style)
{
    if (m_style == style)
        return;
    m_style = style;
    update();
}

bool WZActionBarSeparator::isActive() const
{
    const Platform::Window *window = platformWindow();
    return window && (window->isKeyWindow() || window->isMainWindow());
}

Rect WZActionBarSeparator::lineRectForBounds(const Rect &bounds)
{
    // Flooring keeps the 1-unit line on a whole coordinate: bounds at x 0 and 9 wide give
    // floor(4.5) = 4, so the line covers 4 to 5.
    return Rect(std::floor(bounds.origin.x + bounds.size.width * 0.5), bounds.origin.y + 1, 1,
                bounds.size.height - 1);
}

void WZActionBarSeparator::drawRect(QPainter &painter, const Rect &)
{
    const Rect area = bounds();
    if (m_style == 0) {
        painter.fillRect(
            area.toQRectF(),
            VKTInterfaceColor::separatorColorForLevel(0, isActive()).value_or(QColor()));
        return;
    }
    if (m_style == 1) {
        // The size test holds the image back until the bounds are at least 1 x 1, so a draw during
        // an empty layout does not fix its size.
        if (m_image.isNull() && area.size.width >= 1 && area.size.height >= 1) {
            m_image = QImage(int(std::ceil(area.size.width)), int(std::ceil(area.size.height)),
                             QImage::Format_ARGB32_Premultiplied);
            // A new QImage has uninitialised pixels, so the rows left out of the bar must be
            // cleared first.
            m_image.fill(Qt::transparent);
            QPainter imagePainter(&m_image);
            imagePainter.fillRect(QRectF(0, 1, m_image.width(), m_image.height() - 2),
                                  VKTInterfaceColor::black());
        }
        if (!m_image.isNull())
            painter.drawImage(area.toQRectF(), m_image);
        return;
    }
    const Rect line = lineRectForBounds(area);
    QLinearGradient gradient(QPointF(line.origin.x, line.minY()),
                             QPointF(line.origin.x, line.maxY()));
    gradient.setStops(lineStops());
    painter.fillRect(line.toQRectF(), gradient);
}

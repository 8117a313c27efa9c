/*
 * Paints the background and hairline from the current style and window state, and asks for a
 * redraw when either changes. The redraw connections belong to the current window and are replaced
 * at each move. Subclasses hook into style changes through styleDidChange() and can paint the
 * shared noise tile over their own content.
 */
#include "Externals/WZFoundation/TabBar/WZBar.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Random.h"

#include <QGuiApplication>
#include <QPainter>

using Platform::Rect;

WZBar::WZBar(const Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{ }

WZBar::~WZBar()
{
    dropRedrawTriggers();
}

void WZBar::setStyle(quint64 style)
{
    // Setting the same style again neither redraws nor reaches the subclass hook.
    if (m_style == style)
        return;
    m_style = style;
    styleDidChange();
}

void WZBar::styleDidChange()
{
    update();
}

void WZBar::dropRedrawTriggers()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_redrawTriggers))
        QObject::disconnect(connection);
    m_redrawTriggers.clear();
}

void WZBar::viewWillMoveToWindow(Platform::Window *newWindow)
{
    WZView::viewWillMoveToWindow(newWindow);
    // Must come before the null check, so that leaving a window also ends the old connections.
    dropRedrawTriggers();
    if (!newWindow)
        return;
    const auto redraw = [this] { update(); };
    m_redrawTriggers.append(
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, redraw));
    m_redrawTriggers.append(
        QObject::connect(newWindow, &Platform::Window::didBecomeKey, this, redraw));
    m_redrawTriggers.append(
        QObject::connect(newWindow, &Platform::Window::didResignKey, this, redraw));
}

void WZBar::drawRect(QPainter &painter, const Rect &)
{
    if (m_style == 2)
        return;
    const Rect b = bounds();
    if (m_style == 0)
        painter.fillRect(b.toQRectF(), VKTInterfaceColor::control());
    const Platform::Window *window = platformWindow();
    // Both colours are looked up at the first draw that gets here and then shared by all bars.
    static const QColor active = VKTInterfaceColor::barBorderBottomActive();
    static const QColor inactive = VKTInterfaceColor::barBorderBottomInactive();
    // The view is flipped, so the greatest y is the bottom. With a height of 25 the line is
    // centred on 24.5, and its 1-point pen covers exactly 24 to 25.
    const double y = b.origin.y + b.size.height - 0.5;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(window && window->isKeyWindow() ? active : inactive, 1.0, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(b.origin.x, y), QPointF(b.origin.x + b.size.width, y));
    painter.restore();
}

const QImage &WZBar::noiseImage()
{
    static const QImage image = [] {
        QImage noise(128, 128, QImage::Format_Grayscale8);
        // The fixed seed and the row-by-row order make the tile the same in every run.
        Platform::RandSequence sequence(124);
        for (int y = 0; y < noise.height(); ++y) {
            uchar *line = noise.scanLine(y);
            // The cast truncates: 66 * 0.015 = 0.99 gives 0, 67 * 0.015 = 1.005 gives 1, and 255
            // gives 3.
            for (int x = 0; x < noise.width(); ++x)
                line[x] = uchar(int((sequence.next() % 256) * 0.015));
        }
        return noise;
    }();
    return image;
}

void WZBar::drawNoisePattern(QPainter &painter)
{
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    // The last argument is the offset into the tile. Using the bounds' origin ties the pattern to
    // coordinate zero: bounds starting at x = 10 begin with tile column 10.
    painter.drawTiledPixmap(bounds().toQRectF(), QPixmap::fromImage(noiseImage()),
                            bounds().toQRectF().topLeft());
    painter.restore();
}

#include "MarginUI/VKTTextOverlayView.h"

#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTTextOverlayView::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTTextOverlayView>(u"VKTTextOverlayView"_s).build();
    return info;
}

VKTTextOverlayView::VKTTextOverlayView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{ }

VKTTextOverlayView::~VKTTextOverlayView() = default;

void VKTTextOverlayView::setMarkStart(bool mark)
{
    if (m_markStart == mark)
        return;
    m_markStart = mark;
    setNeedsDisplay();
}

void VKTTextOverlayView::setMarkEnd(bool mark)
{
    if (m_markEnd == mark)
        return;
    m_markEnd = mark;
    setNeedsDisplay();
}

void VKTTextOverlayView::setMarkColor(const QColor &color)
{
    if (m_markColor == color)
        return;
    m_markColor = color;
    setNeedsDisplay();
}

double VKTTextOverlayView::tickLength() const
{
    return bounds().height() / 20 * 10;
}

void VKTTextOverlayView::drawRect(QPainter &painter, const Platform::Rect &dirtyRect)
{
    const QColor fill = backgroundColor();
    if (fill.isValid()) {
        painter.setCompositionMode(fill.alphaF() == 1.0 ? QPainter::CompositionMode_Source
                                                        : QPainter::CompositionMode_SourceOver);
        painter.fillRect(dirtyRect.toQRectF(), fill);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (!m_markColor.isValid() || (!m_markStart && !m_markEnd))
        return;
    // One window point in the view's units, for both axes.
    const double unit = std::abs(convertRectFromView(Platform::Rect(0, 0, 1, 1), nullptr).width());
    const double w = unit > 0 ? unit : 1;
    const double h = w / 2;
    const double tick = tickLength();
    QPen pen(m_markColor, w);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    const Platform::Rect b = bounds();
    if (m_markStart) {
        painter.drawLine(QPointF(b.minX() + h, b.minY() + h), QPointF(b.minX() + h, b.maxY() - h));
        painter.drawLine(QPointF(b.minX() + h, b.maxY() - h),
                         QPointF(b.minX() + h + tick, b.maxY() - h));
    }
    if (m_markEnd) {
        painter.drawLine(QPointF(b.maxX() - h, b.minY() + h), QPointF(b.maxX() - h, b.maxY() - h));
        painter.drawLine(QPointF(b.maxX() - h, b.minY() + h),
                         QPointF(b.maxX() - h - tick, b.minY() + h));
    }
}

#include "MarginUI/VKTSynchroListEntryTextOverlayView.h"

#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTInterfaceColor.h"
#include "Margin/VKTOverlayGeometry.h"
#include "Platform/AppKit/TextFieldCell.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

VKTSynchroListEntryTextOverlayView::VKTSynchroListEntryTextOverlayView(
    const Platform::Rect &caretRect, const Platform::MediaTime &time, QWidget *parent)
    : Platform::View(frameForCaretRect(caretRect, Platform::MediaTime(), false), parent)
    , m_time(time)
    , m_caretRect(caretRect)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

VKTSynchroListEntryTextOverlayView::~VKTSynchroListEntryTextOverlayView() = default;

void VKTSynchroListEntryTextOverlayView::redraw()
{
    ++m_redraws;
    update();
}

void VKTSynchroListEntryTextOverlayView::setBackgroundColor(const QColor &color)
{
    if (m_backgroundColor == color)
        return;
    m_backgroundColor = color;
    redraw();
}

void VKTSynchroListEntryTextOverlayView::setBorderColor(const QColor &color)
{
    if (m_borderColor == color)
        return;
    m_borderColor = color;
    redraw();
}

void VKTSynchroListEntryTextOverlayView::setShowTime(bool show)
{
    if (m_showTime == show)
        return;
    m_showTime = show;
    setFrame(frameForCaretRect(m_caretRect, m_time, m_showTime));
}

void VKTSynchroListEntryTextOverlayView::setTime(const Platform::MediaTime &time)
{
    m_time = time;
    redraw();
}

void VKTSynchroListEntryTextOverlayView::setCaretRect(const Platform::Rect &rect)
{
    if (m_caretRect == rect)
        return;
    m_caretRect = rect;
    setFrame(frameForCaretRect(m_caretRect, m_time, m_showTime));
    redraw();
}

QFont VKTSynchroListEntryTextOverlayView::labelFont()
{
    return Platform::systemFontForControlSize(Platform::ControlSize::Small);
}

QString VKTSynchroListEntryTextOverlayView::stringForTime(const Platform::MediaTime &time)
{
    return VKTAdditions::vkt_stringForTime(time, true, false);
}

Platform::Size VKTSynchroListEntryTextOverlayView::labelSizeForString(const QString &text)
{
    const QFontMetricsF metrics(labelFont());
    return Platform::Size(std::ceil(metrics.horizontalAdvance(text)) + 2, metrics.height());
}

Platform::Rect VKTSynchroListEntryTextOverlayView::frameForCaretRect(
    const Platform::Rect &caretRect, const Platform::MediaTime &time, bool showTime)
{
    std::optional<Platform::Size> label;
    if (showTime)
        label = labelSizeForString(stringForTime(time));
    return VKTOverlayGeometry::timestampFrame(caretRect, label);
}

void VKTSynchroListEntryTextOverlayView::drawRect(QPainter &painter, const Platform::Rect &)
{
    const double height = bounds().height();
    QPen pen(m_borderColor, 1);
    pen.setCapStyle(Qt::SquareCap);
    double top = height - 5;
    if (m_showTime) {
        const QString text = stringForTime(m_time);
        const Platform::Size size = labelSizeForString(text);
        const QRectF box(0.5, height - size.height - 0.5, size.width, size.height);
        QPainterPath path;
        path.addRoundedRect(box, 2, 2);
        if (m_backgroundColor.isValid())
            painter.fillPath(path, m_backgroundColor);
        if (m_borderColor.isValid()) {
            painter.setPen(pen);
            painter.drawPath(path);
        }
        painter.save();
        // Unflipped view: the text is drawn upright in a flipped local frame at the box origin.
        const double textX = std::ceil(box.x()) + 1;
        const double textY = std::ceil(box.y());
        painter.translate(textX, textY + size.height);
        painter.scale(1, -1);
        painter.setFont(labelFont());
        painter.setPen(VKTInterfaceColor::text());
        painter.drawText(QRectF(0, 0, size.width, size.height), Qt::AlignLeft | Qt::AlignVCenter,
                         text);
        painter.restore();
        top = height - size.height - 0.5;
    } else if (m_borderColor.isValid()) {
        QPainterPath dot;
        dot.addEllipse(QRectF(5, height - 5, 5, 5));
        painter.fillPath(dot, m_borderColor);
    }
    if (m_borderColor.isValid()) {
        painter.setPen(pen);
        painter.drawLine(QPointF(7.5, 0.5), QPointF(7.5, top - 0.5));
    }
}

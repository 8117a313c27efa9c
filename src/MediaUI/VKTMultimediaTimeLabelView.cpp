#include "MediaUI/VKTMultimediaTimeLabelView.h"

#include "Common/NSString+VKTAdditions.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

VKTMultimediaTimeLabelView::VKTMultimediaTimeLabelView(QWidget *parent)
    : Platform::View(Platform::Rect(0, 0, 61, 11), parent)
    , m_borderColor(QColor::fromRgbF(0.384f, 0.471f, 0.580f, 1.0f))
    , m_text(u"00:00.000"_s)
    , m_time(Platform::MediaTime::zero())
{
    // Clicks go to the handle or the margin beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

VKTMultimediaTimeLabelView::~VKTMultimediaTimeLabelView() = default;

QFont VKTMultimediaTimeLabelView::labelFont()
{
    // Digits of one width, so that a running time does not shake.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(9.0);
    font.setWeight(QFont::Normal);
    return font;
}

QString VKTMultimediaTimeLabelView::stringForTime(const Platform::MediaTime &time)
{
    const bool hours = time.isNumeric() && time >= Platform::MediaTime::make(3600, 1);
    return VKTAdditions::vkt_stringForTime(time, hours, true);
}

void VKTMultimediaTimeLabelView::setTime(const Platform::MediaTime &time)
{
    m_time = time.isNumeric() && time >= Platform::MediaTime::zero() ? time
                                                                     : Platform::MediaTime::zero();
    m_text = stringForTime(m_time);
    if (m_forcedWidth == 0)
        resizeToText();
    update();
}

double VKTMultimediaTimeLabelView::labelWidth() const
{
    // The text and the two points of inset a text field keeps on either side.
    return std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(m_text)) + 4;
}

void VKTMultimediaTimeLabelView::resizeToText()
{
    const Platform::Rect old = frame();
    setFrameSize(Platform::Size(m_forcedWidth > 0 ? m_forcedWidth : labelWidth(), old.size.height));
    setPosition(m_position);
}

void VKTMultimediaTimeLabelView::setPosition(const Platform::Point &position)
{
    m_position = position;
    const Platform::Size size = frame().size;
    setFrameOrigin(Platform::Point(std::round(position.x - size.width / 2),
                                   std::round(position.y - size.height / 2)));
}

void VKTMultimediaTimeLabelView::forceWidth(double width)
{
    m_forcedWidth = width;
    resizeToText();
}

void VKTMultimediaTimeLabelView::setBorderColor(const QColor &color)
{
    if (color == m_borderColor)
        return;
    m_borderColor = color;
    update();
}

void VKTMultimediaTimeLabelView::drawRect(QPainter &painter, const Platform::Rect &dirtyRect)
{
    Q_UNUSED(dirtyRect);
    const QRectF box(0.5, 0.5, bounds().size.width - 1, bounds().size.height - 1);
    QPainterPath outline;
    outline.addRoundedRect(box, 2.5, 2.5);
    QLinearGradient gradient(0, 0, 0, bounds().size.height);
    gradient.setColorAt(0.0, QColor::fromRgbF(0.9f, 0.9f, 0.9f));
    gradient.setColorAt(1.0, QColor::fromRgbF(0.99f, 0.99f, 0.99f));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline, gradient);
    painter.setPen(QPen(m_borderColor, 1.0));
    painter.drawPath(outline);
    // The text stands upright: the painter maps the unflipped bounds, so it is turned back.
    painter.save();
    painter.translate(0, bounds().size.height);
    painter.scale(1, -1);
    painter.setFont(labelFont());
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, 0, bounds().size.width - 2, bounds().size.height),
                     Qt::AlignRight | Qt::AlignVCenter, m_text);
    painter.restore();
}

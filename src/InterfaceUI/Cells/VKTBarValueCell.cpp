/*
 * Draws a value as right-aligned text with a bar to its left showing its share of a maximum. The
 * object value must be a list of two, the value and then the maximum. drawInteriorWithFrame() has
 * layoutForFrame() work out all the geometry and then only paints it. One inner text cell serves
 * both to measure the two numbers and to draw the value, so its font must be set before measuring
 * and its string before drawing.
 */
#include "InterfaceUI/Cells/VKTBarValueCell.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Drawing.h"

#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace {

struct BarColors
{
    QColor filled;
    QColor unfilled;
    QColor outline;
};

// Normal background (0), and any other style (the selected row's).
const BarColors &barColors(bool dark)
{
    static const BarColors normal {
        VKTInterfaceColor::calibratedRed_0_155_green_0_343_blue_0_941_alpha_1_0(),
        VKTInterfaceColor::calibratedWhite_0_5_alpha_0_2(),
        VKTInterfaceColor::calibratedWhite_0_45_alpha_1_0(),
    };
    // The filled part is clear, so the row's own background shows there and only the rest is
    // tinted.
    static const BarColors selected {
        VKTInterfaceColor::clear(),
        VKTInterfaceColor::calibratedWhite_1_0_alpha_0_4(),
        VKTInterfaceColor::white(),
    };
    return dark ? selected : normal;
}

// Rounds halves away from zero.
double roundHalfAway(double value)
{
    return std::round(value);
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

} // namespace

VKTBarValueCell::VKTBarValueCell()
    : m_textFieldCell(std::make_unique<Platform::TextFieldCell>())
{
    setStringValue(QString());
    m_textFieldCell->setStringValue(QString());
    m_textFieldCell->setBordered(false);
    m_textFieldCell->setBezeled(false);
    // Colour, control size and font are replaced by this cell's own in prepareNumberCell(); the
    // border, alignment and clipping settings stay.
    m_textFieldCell->setTextColor(VKTInterfaceColor::controlText());
    m_textFieldCell->setControlSize(Platform::ControlSize::Small);
    // Qt has no switch for monospaced digits: the system font, right-aligned.
    m_textFieldCell->setFont(Platform::systemFontForControlSize(Platform::ControlSize::Small));
    m_textFieldCell->setAlignment(Platform::TextAlignment::Right);
    m_textFieldCell->setLineBreakMode(Platform::LineBreakMode::ByClipping);
}

VKTBarValueCell::~VKTBarValueCell() = default;

void VKTBarValueCell::setTextFieldCell(std::unique_ptr<Platform::TextFieldCell> cell)
{
    // Null is ignored, so the other methods can use the inner cell without a test. A new cell does
    // not get the constructor's settings; the caller must make them.
    if (cell)
        m_textFieldCell = std::move(cell);
}

QString VKTBarValueCell::textOfNumber(const QVariant &number) const
{
    return number.toString();
}

void VKTBarValueCell::prepareNumberCell()
{
    // Must run before cellSize() is asked, as the font and control size decide the widths
    // measured.
    m_textFieldCell->setHighlighted(isHighlighted());
    m_textFieldCell->setBackgroundStyle(backgroundStyle());
    m_textFieldCell->setFont(font());
    m_textFieldCell->setTextColor(textColor());
    m_textFieldCell->setControlSize(controlSize());
    m_textFieldCell->setControlView(controlView());
}

// Example: a frame 100 wide, a maximum of 200 whose text is 17.2 wide and a value of 50. The text
// takes 18, the bar area 82, and the filled width is 50 * 82 / 200 = 20.5, rounded to 21.
VKTBarValueCell::Layout VKTBarValueCell::layoutForFrame(const Platform::Rect &frame,
                                                        double backingScale)
{
    Layout layout;
    const QVariant value = objectValue();
    // Anything but a two-element list returns before drawn is set, and nothing is painted.
    if (value.typeId() != QMetaType::QVariantList)
        return layout;
    const QVariantList pair = value.toList();
    if (pair.size() != 2)
        return layout;
    layout.drawn = true;
    const double v = isNumber(pair[0]) ? pair[0].toDouble() : 0;
    const double m = isNumber(pair[1]) ? pair[1].toDouble() : 0;
    prepareNumberCell();

    // The bar's length depends on the maximum's text, not the value's, so rows of equal width with
    // the same maximum and font get bars of equal length.
    m_textFieldCell->setStringValue(textOfNumber(pair[1]));
    const double maxWidth = std::ceil(m_textFieldCell->cellSize().width);
    const Platform::Rect f = frame.standardized();
    layout.barArea
        = Platform::Rect(f.minX(), f.minY(), std::max(0.0, f.width() - maxWidth), f.height());

    layout.valueText = textOfNumber(pair[0]);
    m_textFieldCell->setStringValue(layout.valueText);
    const Platform::Size valueSize = m_textFieldCell->cellSize();
    const double valueWidth = std::ceil(valueSize.width);
    const double valueHeight = std::ceil(valueSize.height);
    // A value wider than the maximum widens only the text, at most to the frame's width; the bar
    // area stays as it is.
    const double textWidth = std::min(f.width(), std::max(maxWidth, valueWidth));
    Platform::Rect text(f.maxX() - textWidth, f.minY(), textWidth, f.height());
    // Centres the text on a whole offset: height 20 and text height 13 give floor(3.5) = 3.
    if (text.height() > valueHeight) {
        text.origin.y += std::floor((text.height() - valueHeight) / 2);
        text.size.height = valueHeight;
    }
    layout.textRect = text;

    const Platform::Rect &area = layout.barArea;
    // Puts the centre on a half unit: a top of 0 and height 20 give round(10.5) - 0.5 = 10.5, so
    // the bar runs from 7.5 to 13.5. A one-unit line along those edges then fills whole pixel rows
    // at scale 1.
    const double cy = roundHalfAway(area.minY() + area.height() / 2 + 0.5) - 0.5;
    layout.barRect = Platform::Rect(area.minX() + 0.5, cy - 3, std::max(0.0, area.width() - 1), 6);
    // An empty bar for a value above the maximum, no maximum, a negative value or no number.
    if (m > 0 && v >= 0 && v <= m)
        layout.filledWidth = std::min(area.width(), roundHalfAway(v * area.width() / m));
    layout.outlineClipped = backingScale > 1;
    return layout;
}

void VKTBarValueCell::drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                                            Platform::View *view)
{
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const Layout layout = layoutForFrame(frame, scale);
    if (!layout.drawn)
        return;
    // The same cell also measured the maximum, so the value's text must be in it before it draws.
    m_textFieldCell->setStringValue(layout.valueText);
    m_textFieldCell->drawInteriorWithFrame(painter, layout.textRect, view);

    const BarColors &colors = barColors(backgroundStyle() != Platform::CellBackgroundStyleNormal);
    const QPainterPath bar = Platform::roundedRectPath(layout.barRect.toQRectF(), 3, 3);
    const QRectF area = layout.barArea.toQRectF();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Both parts fill the same rounded path, each clipped to its side of the filled width, so the
    // outer ends stay round and neither colour lies over the other.
    if (layout.filledWidth > 0) {
        Platform::PainterStateScope scope(painter);
        painter.setClipRect(QRectF(area.left(), area.top(), layout.filledWidth, area.height()),
                            Qt::IntersectClip);
        painter.fillPath(bar, colors.filled);
    }
    const double unfilled = area.width() - layout.filledWidth;
    if (unfilled != 0) {
        // Each scope undoes its clip. Otherwise this one would be intersected with the filled
        // part's and leave nothing to paint.
        Platform::PainterStateScope scope(painter);
        painter.setClipRect(
            QRectF(area.left() + layout.filledWidth, area.top(), unfilled, area.height()),
            Qt::IntersectClip);
        painter.fillPath(bar, colors.unfilled);
    }
    // The outline comes last, over both fills; without NoBrush drawPath() could fill the bar
    // again.
    painter.setPen(Platform::thinnestLinePen(colors.outline));
    painter.setBrush(Qt::NoBrush);
    // A stroke lies half on each side of its path, so clipping to the bar leaves just the inner
    // half, a finer line on dense displays.
    if (layout.outlineClipped) {
        Platform::PainterStateScope scope(painter);
        painter.setClipPath(bar, Qt::IntersectClip);
        painter.drawPath(bar);
    } else {
        painter.drawPath(bar);
    }
    painter.restore();
}

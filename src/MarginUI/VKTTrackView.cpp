#include "MarginUI/VKTTrackView.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Views/WZVerticalCenteredTextFieldCell.h"
#include "MarginUI/VKTMarginColor_p.h"

#include <QFontMetricsF>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// The text field cell's padding at either end of its line.
constexpr double StripTextPadding = 2.0;

} // namespace

const Platform::ObjectClass &VKTTrackView::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTTrackView>(u"VKTTrackView"_s).build();
    return info;
}

VKTTrackView::VKTTrackView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
    , m_cell(std::make_unique<WZVerticalCenteredTextFieldCell>())
{
    setBackgroundColor(VKTInterfaceColor::calibratedRed_0_764_green_0_845_blue_0_931_alpha_1_0());
    setCornerRadius(2.0);
    m_cell->setBordered(false);
    m_cell->setBackgroundStyle(Platform::CellBackgroundStyleNormal);
    m_cell->setUsesSingleLineMode(true);
    m_cell->setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
    m_cell->setWraps(false);
    m_cell->setControlSize(Platform::ControlSize::Mini);
    m_cell->setFont(Platform::systemFontForControlSize(Platform::ControlSize::Mini));
    updateSelection();
}

VKTTrackView::~VKTTrackView() = default;

void VKTTrackView::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    setNeedsDisplay();
    setToolTip(name);
}

void VKTTrackView::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    updateSelection();
}

void VKTTrackView::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    updateSelection();
}

void VKTTrackView::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    updateSelection();
}

void VKTTrackView::updateSelection()
{
    const QColor base = m_color.isValid()
        ? m_color
        : VKTInterfaceColor::calibratedRed_0_055_green_0_380_blue_0_725_alpha_1_0();
    QColor background;
    if (m_selected)
        background = base;
    else if (m_highlighted)
        background = VKTMarginColor::highlight(base, 0.5);
    else
        background = VKTMarginColor::highlight(base, 0.75);
    if (background != backgroundColor())
        setBackgroundColor(background);
}

void VKTTrackView::drawRect(QPainter &painter, const Platform::Rect &dirtyRect)
{
    WZView::drawRect(painter, dirtyRect);
    const Platform::Rect b = bounds();
    painter.save();
    // Turned a quarter clockwise about the top-left corner, so the text runs downwards.
    painter.translate(b.minX(), b.minY() + b.height());
    painter.rotate(-90);
    m_cell->setStringValue(m_name);
    // A strip too short for the name's first character and an ellipsis (a one-line passage)
    // shows the beginning of its name, "1:4", not a lone ellipsis, which reads as a colon on
    // its side.
    const QFontMetricsF metrics(m_cell->font());
    const double length = b.height() - 2 * StripTextPadding;
    const bool roomForEllipsis = metrics.horizontalAdvance(m_name) <= length
        || metrics.elidedText(m_name, Qt::ElideRight, length).size() > 1;
    m_cell->setLineBreakMode(roomForEllipsis ? Platform::LineBreakMode::ByTruncatingTail
                                             : Platform::LineBreakMode::ByClipping);
    m_cell->setTextColor(m_selected ? VKTInterfaceColor::white() : VKTInterfaceColor::text());
    m_cell->drawWithFrame(painter, Platform::Rect(0, 0, b.height(), b.width()), this);
    painter.restore();
}

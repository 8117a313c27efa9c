/*
 * Draws a project's two text lines, bold name above smaller detail, centred as a block in the row.
 * The background style set beforehand picks dark or light text colours.
 */
#include "ShellUI/VKTProjectLibraryTableCellView.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

// Inner margins of a project cell, in points.
constexpr double HorizontalMargin = 14;
// The vertical gap between the name and the detail line.
constexpr double LineGap = 2;

} // namespace

QColor VKTProjectLibraryTableCellView::textColor() const
{
    return m_style == VKTProjectLibraryTableRowView::BackgroundStyle::Normal
        ? QColor(0, 0, 0)
        : QColor(255, 255, 255);
}

QColor VKTProjectLibraryTableCellView::secondaryTextColor() const
{
    return m_style == VKTProjectLibraryTableRowView::BackgroundStyle::Normal
        ? QColor(110, 110, 110)
        : QColor(235, 235, 235);
}

void VKTProjectLibraryTableCellView::draw(QPainter &painter, const QRectF &rect,
                                          const QFont &font) const
{
    painter.save();
    QFont nameFont = font;
    nameFont.setBold(true);
    QFont detailFont = font;
    detailFont.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() - 1 : font.pointSizeF());
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF detailMetrics(detailFont);
    // Both lines and the gap are centred as one block. With line heights of 17 and 15 the block is
    // 34 high, so in a row of 46 it starts 6 below the top.
    const double height = nameMetrics.height() + LineGap + detailMetrics.height();
    const double top = rect.top() + (rect.height() - height) / 2;
    // The margin comes off both sides: a row 460 wide leaves 432 for text, and longer texts are
    // elided at the right.
    const double width = rect.width() - 2 * HorizontalMargin;
    const QRectF nameRect(rect.left() + HorizontalMargin, top, width, nameMetrics.height());
    const QRectF detailRect(nameRect.left(), nameRect.bottom() + LineGap, width,
                            detailMetrics.height());
    painter.setFont(nameFont);
    painter.setPen(textColor());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_text, Qt::ElideRight, width));
    painter.setFont(detailFont);
    painter.setPen(secondaryTextColor());
    painter.drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter,
                     detailMetrics.elidedText(m_secondaryText, Qt::ElideRight, width));
    painter.restore();
}

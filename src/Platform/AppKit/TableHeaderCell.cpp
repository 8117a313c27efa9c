/*
 * Draws one column header with QPainter: a flat background with two hairlines, the title, and a
 * small triangle for the primary sort column. setSortState() only stores its values;
 * drawWithFrame() reads them at the next paint, so the repaint has to be asked for elsewhere.
 * highlight() runs the same drawing and shades the result. The colours come from the control
 * view's palette, so that view is set before drawing.
 */
#include "Platform/AppKit/TableHeaderCell.h"

#include "Platform/AppKit/TableView.h"
#include "Platform/Text/AttributedString.h"

#include <QPainter>
#include <QPainterPath>

namespace Platform {

TableHeaderCell::TableHeaderCell()
{
    setFont(systemFontForControlSize(ControlSize::Small));
    setDrawsBackground(true);
}

TableHeaderCell::~TableHeaderCell() = default;

void TableHeaderCell::setSortState(bool sortable, bool showIndicator, bool ascending, int priority,
                                   bool)
{
    m_sortable = sortable;
    m_showIndicator = showIndicator;
    m_ascending = ascending;
    m_priority = priority;
}

TableHeaderView *TableHeaderCell::headerView() const
{
    return qobject_cast<TableHeaderView *>(controlView());
}

void TableHeaderCell::drawWithFrame(QPainter &painter, const Rect &frame, View *view)
{
    const QRectF rect = frame.toQRectF();
    const QPalette palette = controlView() ? controlView()->palette() : QPalette();
    painter.fillRect(
        rect, backgroundColor().isValid() ? backgroundColor() : palette.color(QPalette::Button));
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1),
                     palette.color(QPalette::Mid));
    painter.fillRect(QRectF(rect.right() - 1, rect.top() + 3, 1, rect.height() - 6),
                     palette.color(QPalette::Mid));
    Rect title = frame.insetBy(4, 0);
    // The primary column's title gives up 12 points for the indicator. In a 100-point frame the
    // title runs from 4 to 84 and the triangle from 89 to 96.
    if (m_showIndicator && m_priority == 0)
        title.size.width = std::max(0.0, title.size.width - 12);
    // Moves only the top edge, so that a 16-point line sits centred: in a 24-point header the text
    // starts 4 points down.
    const QRectF line = title.toQRectF().adjusted(0, (rect.height() - 16) / 2, 0, 0);
    // An attributed title (a picture, as some columns show) draws with its attachments, in the
    // whole width inside the header's inset: the text cell pads a line by 2 at each side, which
    // would leave a narrow column's picture (14 points in a 22-point column) an ellipsis.
    if (objectValue().metaType() == QMetaType::fromType<AttributedString>())
        drawInteriorWithFrame(painter, Rect(line.adjusted(-2, 0, 2, 0)), view);
    else
        drawText(painter, stringValue(), line, view);
    if (m_showIndicator && m_priority == 0)
        drawSortIndicatorWithFrame(painter, frame, view, m_ascending, m_priority);
}

void TableHeaderCell::highlight(bool flag, QPainter &painter, const Rect &frame, View *view)
{
    // The shade goes over the finished drawing, so the title and the indicator darken together
    // with the background.
    drawWithFrame(painter, frame, view);
    if (flag)
        painter.fillRect(frame.toQRectF(), QColor(0, 0, 0, 25));
}

Rect TableHeaderCell::sortIndicatorRectForBounds(const Rect &bounds) const
{
    return Rect(bounds.maxX() - 11, bounds.minY(), 7, bounds.height());
}

void TableHeaderCell::drawSortIndicatorWithFrame(QPainter &painter, const Rect &frame, View *,
                                                 bool ascending, int)
{
    const QRectF strip = sortIndicatorRectForBounds(frame).toQRectF();
    const double midY = strip.center().y();
    QPainterPath triangle;
    // y grows downwards: a base at midY + 2 with its tip at midY - 2 points up.
    if (ascending) {
        triangle.moveTo(strip.left(), midY + 2);
        triangle.lineTo(strip.right(), midY + 2);
        triangle.lineTo(strip.center().x(), midY - 2);
    } else {
        triangle.moveTo(strip.left(), midY - 2);
        triangle.lineTo(strip.right(), midY - 2);
        triangle.lineTo(strip.center().x(), midY + 2);
    }
    triangle.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(triangle, effectiveTextColor());
    painter.restore();
}

} // namespace Platform
